// The demo trust anchors of this build tree: the embedded master keys are the
// public halves of the private scalars the generator left in the build tree,
// so a signature made with those scalars verifies against the embedded keys.
#include "lumo_test_util.h"

#include "test_signer.h"

#include <fstream>

namespace lumo_test
{
namespace
{

using nvs::testsigner::ByteOrder;
using nvs::testsigner::SigningKey;

#ifdef LUMO_DEMO_ANCHORS_DIR
Bytes ReadPrivate(const std::string& stem)
{
    std::ifstream in(std::string(LUMO_DEMO_ANCHORS_DIR) + "/" + stem + ".private");
    std::string hex;
    in >> hex;
    return hexBytes(hex);
}

TEST(LumoDemoAnchors, EmbeddedKeysAreThePublicHalves)
{
    const struct
    {
        LUMO_GOST kind;
        const char* curve;
        ByteOrder order;
        const char* stem;
    } kCases[] = {
        {LUMO_GOST_2001, "GOST2001-test", ByteOrder::BigEndian, "gost2001-master-key"},
        {LUMO_GOST_2012, "GOST2012-256-A", ByteOrder::Component, "gost2012-master-key"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.stem);
        Instance instance = MakeInstance(c.kind);
        const std::uint8_t* blob = nullptr;
        std::uint32_t size = 0;
        ASSERT_EQ(LUMO_GetMasterKey(instance.get(), &blob, &size), LUMO_ERR_OK);
        const Bytes embedded(blob + 40, blob + 104);
        SigningKey key = SigningKey::fromPrivate(c.curve, ReadPrivate(c.stem));
        EXPECT_EQ(key.publicKey(c.order), embedded);
        const Bytes hash = Pattern(32, 3);
        const Bytes sign = key.sign(hash, c.order);
        EXPECT_EQ(LUMO_GetGostTraits(instance.get())
                      ->CheckSign(instance.get(), sign.data(), 64, hash.data(), 32, embedded.data(), 64),
                  LUMO_ERR_OK);
    }
}
#endif

}  // namespace
}  // namespace lumo_test
