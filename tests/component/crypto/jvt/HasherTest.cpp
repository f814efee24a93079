// Hashers of the container-signature library: the published GOST R
// 34.11-2012 examples, the finalisation state, the finalize-with-additional-
// content form, the initialisation gate and the identifier mapping.
#include "jvt_crypto.h"

#include "GostR3411Examples.h"
#include "HexBytes.h"
#include "gostprim.h"
#include "well_known_oids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;
using nvs_test::hexBytes;

using Example = gost_examples::StreebogExample;
using gost_examples::kStreebogExamples;
using gost_examples::streebogMessage;

// Any bit size other than 512 maps to the 256-bit identifier.
JvtHashAlgorithmId algorithmOf(const Example& ex)
{
    return ex.bits == 512 ? jvtGost3411_2012_512 : jvtGost3411_2012_256;
}

// Streebog straight from the primitives component, for the expected values
// of composed digests.
Bytes componentDigest(unsigned bits, const Bytes& data)
{
    // A call with no context buffer and no handle reports the needed context size through size and
    // returns GOST_ERR_BUFFER_SIZE; the second call uses a buffer of that size.
    size_t size = 0;
    EXPECT_EQ(Gost_R34_11_2012_init(nullptr, &size, bits, nullptr), GOST_ERR_BUFFER_SIZE);
    Bytes context(size);
    GOST_R34_11_HANDLE handle = nullptr;
    // 256 bits give 32 bytes and 512 give 64.
    Bytes digest(bits / 8);
    EXPECT_EQ(Gost_R34_11_2012_init(context.data(), &size, bits, &handle), GOST_OK);
    EXPECT_EQ(Gost_R34_11_update(handle, data.data(), data.size()), GOST_OK);
    EXPECT_EQ(Gost_R34_11_final(handle, digest.data(), digest.size()), GOST_OK);
    Gost_R34_11_clear(handle);
    return digest;
}

// The library initialised for the length of each test.
class JvtHasherTest : public ::testing::Test
{
protected:
    // A failed initialisation stops the test before its body runs.
    void SetUp() override { ASSERT_EQ(JvtInitializeLibrary(), jvtOk); }
    void TearDown() override { JvtDeInitializeLibrary(); }
};

// Owns one hasher.
struct Hasher
{
    // Null until JvtCreateHasher or JvtCloneHasher fills it; the default constructor leaves it
    // null for a clone.
    JvtHasher* h = nullptr;
    explicit Hasher(JvtHashAlgorithmId id) { EXPECT_EQ(JvtCreateHasher(id, &h), jvtOk); }
    Hasher() = default;
    // Runs at the end of the test body, before TearDown deinitialises the library, so the deletion
    // still happens while the library is initialised.
    ~Hasher()
    {
        if (h != nullptr)
            JvtDeleteHasher(h);
    }
    // Copying would have two owners delete the same hasher.
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    Bytes final()
    {
        // The buffer takes the hasher's own digest size, so one helper serves both algorithms.
        Bytes out(JvtGetHashDigestSize(h));
        EXPECT_EQ(JvtFinalizeHasher(h, out.data(), out.size()), jvtOk);
        return out;
    }
};

TEST_F(JvtHasherTest, PublishedExamples)
{
    for (const Example& ex : kStreebogExamples)
    {
        SCOPED_TRACE(ex.name);
        const Bytes m = streebogMessage(ex);
        const Bytes expected = hexBytes(ex.digest);

        Hasher whole(algorithmOf(ex));
        EXPECT_EQ(JvtGetHashAlgorithmIdentifier(whole.h), algorithmOf(ex));
        EXPECT_EQ(JvtGetHashDigestSize(whole.h), expected.size());
        ASSERT_EQ(JvtUpdateHasher(whole.h, m.data(), m.size()), jvtOk);
        // A clone made before finalising carries the same state.
        Hasher clone;
        // The clone is taken after the update but before finalising, so both have to reach the
        // same digest independently.
        ASSERT_EQ(JvtCloneHasher(whole.h, &clone.h), jvtOk);
        EXPECT_EQ(whole.final(), expected);
        EXPECT_EQ(clone.final(), expected);

        Hasher pieces(algorithmOf(ex));
        // Splitting at 10 bytes requires each example message to have at least 10 bytes, or
        // m.size() - 10 wraps around.
        ASSERT_EQ(JvtUpdateHasher(pieces.h, m.data(), 10), jvtOk);
        // A null pointer with size 0 is accepted and changes nothing.
        ASSERT_EQ(JvtUpdateHasher(pieces.h, nullptr, 0), jvtOk);
        ASSERT_EQ(JvtUpdateHasher(pieces.h, m.data() + 10, m.size() - 10), jvtOk);
        EXPECT_EQ(pieces.final(), expected);

        Hasher bytewise(algorithmOf(ex));
        for (uint8_t b : m)
            ASSERT_EQ(JvtUpdateHasher(bytewise.h, &b, 1), jvtOk);
        EXPECT_EQ(bytewise.final(), expected);

        // After a reset the hasher starts over, whatever it held.
        ASSERT_EQ(JvtResetHasher(whole.h), jvtOk);
        ASSERT_EQ(JvtUpdateHasher(whole.h, m.data(), m.size()), jvtOk);
        EXPECT_EQ(whole.final(), expected);
    }
}

TEST_F(JvtHasherTest, EmptyMessageAgreesWithTheComponent)
{
    for (JvtHashAlgorithmId id : {jvtGost3411_2012_256, jvtGost3411_2012_512})
    {
        SCOPED_TRACE(id);
        Hasher h(id);
        // The empty input goes straight to the component's final step with no update data.
        EXPECT_EQ(h.final(), componentDigest(id == jvtGost3411_2012_256 ? 256 : 512, Bytes()));
    }
}

// H(H(data) || extra), computed here with the component.
TEST_F(JvtHasherTest, FinalizeWithAdditionalContent)
{
    // The first published example message serves as the data.
    const Bytes data = streebogMessage(kStreebogExamples[0]);
    // The mixed file name of "a.exe": UTF-16 code units and a zero unit.
    const Bytes name = hexBytes("61 00 2e 00 65 00 78 00 65 00 00 00");
    // Each algorithm is run with the name as extra content and with an empty extra.
    for (JvtHashAlgorithmId id : {jvtGost3411_2012_256, jvtGost3411_2012_512})
    {
        const unsigned bits = id == jvtGost3411_2012_256 ? 256 : 512;
        for (const Bytes& extra : {name, Bytes()})
        {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << extra.size() << " extra bytes");
            Bytes inner = componentDigest(bits, data);
            Bytes outerInput = inner;
            // The outer input is the inner digest followed by the extra bytes: 32 + 12 bytes in
            // the 256-bit case with the name.
            outerInput.insert(outerInput.end(), extra.begin(), extra.end());
            const Bytes expected = componentDigest(bits, outerInput);
            // An empty extra content still hashes twice: not H(data).
            ASSERT_NE(expected, inner);

            Hasher h(id);
            ASSERT_EQ(JvtUpdateHasher(h.h, data.data(), data.size()), jvtOk);
            Bytes out(bits / 8);
            // An empty extra is passed as a null pointer with size 0, the pairing the library
            // accepts; null with size 1 is refused in Arguments.
            ASSERT_EQ(JvtFinalizeHasherWithAdditionalContent(h.h, extra.empty() ? nullptr : extra.data(), extra.size(),
                                                             out.data(), out.size()),
                      jvtOk);
            EXPECT_EQ(out, expected);
            // Finalised: no more data until a reset.
            EXPECT_EQ(JvtUpdateHasher(h.h, data.data(), 1), jvtErrInvalidState);
            // A second finalisation of either kind is refused in the same way.
            EXPECT_EQ(JvtFinalizeHasherWithAdditionalContent(h.h, nullptr, 0, out.data(), out.size()),
                      jvtErrInvalidState);
        }
    }
}

TEST_F(JvtHasherTest, FinalisationState)
{
    Hasher h(jvtGost3411_2012_256);
    Bytes digest(32);
    // 64 bytes is the wrong size for a 256-bit hasher, which needs 32.
    Bytes wrong(64);
    const uint8_t byte = 0x61;
    // A buffer of the wrong size is refused and the hasher stays usable.
    EXPECT_EQ(JvtFinalizeHasher(h.h, wrong.data(), wrong.size()), jvtErrInvalidArgument);
    // 31 bytes is refused as well, so the buffer must match the digest size exactly.
    EXPECT_EQ(JvtFinalizeHasherWithAdditionalContent(h.h, nullptr, 0, wrong.data(), 31), jvtErrInvalidArgument);
    ASSERT_EQ(JvtUpdateHasher(h.h, &byte, 1), jvtOk);
    ASSERT_EQ(JvtFinalizeHasher(h.h, digest.data(), digest.size()), jvtOk);
    // The earlier refusals consumed nothing: the digest is that of the single byte.
    EXPECT_EQ(digest, componentDigest(256, Bytes{byte}));

    // Finalising twice is refused.
    EXPECT_EQ(JvtFinalizeHasher(h.h, digest.data(), digest.size()), jvtErrInvalidState);
    EXPECT_EQ(JvtUpdateHasher(h.h, &byte, 1), jvtErrInvalidState);
    // A clone of a finalised hasher is finalised too.
    Hasher clone;
    ASSERT_EQ(JvtCloneHasher(h.h, &clone.h), jvtOk);
    EXPECT_EQ(JvtUpdateHasher(clone.h, &byte, 1), jvtErrInvalidState);

    // Reset is what brings a finalised hasher back.
    ASSERT_EQ(JvtResetHasher(h.h), jvtOk);
    EXPECT_EQ(JvtUpdateHasher(h.h, &byte, 1), jvtOk);
    EXPECT_EQ(h.final(), componentDigest(256, Bytes{byte}));
}

TEST_F(JvtHasherTest, Arguments)
{
    JvtHasher* out = nullptr;
    EXPECT_EQ(JvtCreateHasher(jvtGost3411_2012_256, nullptr), jvtErrInvalidArgument);
    // Identifiers 0, 3 and the largest value are all refused.
    for (uint32_t id : {0u, 3u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(JvtCreateHasher(static_cast<JvtHashAlgorithmId>(id), &out), jvtErrInvalidArgument);
        // On failure the output pointer stays null.
        EXPECT_EQ(out, nullptr);
    }
    Hasher h(jvtGost3411_2012_512);
    Bytes digest(64);
    EXPECT_EQ(JvtCloneHasher(nullptr, &out), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCloneHasher(h.h, nullptr), jvtErrInvalidArgument);
    // Deleting a null hasher is an error, unlike JvtHashCatalogsListDestroy with a null list.
    EXPECT_EQ(JvtDeleteHasher(nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtResetHasher(nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtUpdateHasher(nullptr, digest.data(), 1), jvtErrInvalidArgument);
    EXPECT_EQ(JvtUpdateHasher(h.h, nullptr, 1), jvtErrInvalidArgument);
    EXPECT_EQ(JvtFinalizeHasher(nullptr, digest.data(), 64), jvtErrInvalidArgument);
    EXPECT_EQ(JvtFinalizeHasher(h.h, nullptr, 64), jvtErrInvalidArgument);
    EXPECT_EQ(JvtFinalizeHasherWithAdditionalContent(nullptr, nullptr, 0, digest.data(), 64), jvtErrInvalidArgument);
    EXPECT_EQ(JvtFinalizeHasherWithAdditionalContent(h.h, nullptr, 0, nullptr, 64), jvtErrInvalidArgument);
    EXPECT_EQ(JvtFinalizeHasherWithAdditionalContent(h.h, nullptr, 1, digest.data(), 64), jvtErrInvalidArgument);
    // The two getters signal a null hasher by value: size 0 and the invalid identifier.
    EXPECT_EQ(JvtGetHashDigestSize(nullptr), 0u);
    EXPECT_EQ(JvtGetHashAlgorithmIdentifier(nullptr), jvtHashAlgorithmInvalid);
    // Nothing above disturbed the hasher.
    EXPECT_EQ(h.final(), componentDigest(512, Bytes()));
}

// No fixture: the library is expected to be uninitialised at the start, since every fixture test
// deinitialises it in TearDown.
TEST(JvtHasherUninitialized, GatedOperationsRefuse)
{
    // Zero here means not initialised.
    ASSERT_EQ(JvtIsInitializedLibrary(), 0);
    JvtHasher* h = nullptr;
    EXPECT_EQ(JvtCreateHasher(jvtGost3411_2012_256, &h), jvtErrNotInitialized);
    EXPECT_EQ(h, nullptr);

    // A hasher made while initialised cannot be used once the library is
    // not.
    ASSERT_EQ(JvtInitializeLibrary(), jvtOk);
    ASSERT_EQ(JvtCreateHasher(jvtGost3411_2012_256, &h), jvtOk);
    // The hasher is still alive when the library goes down.
    ASSERT_EQ(JvtDeInitializeLibrary(), jvtOk);
    Bytes digest(32);
    JvtHasher* clone = nullptr;
    EXPECT_EQ(JvtCloneHasher(h, &clone), jvtErrNotInitialized);
    EXPECT_EQ(JvtResetHasher(h), jvtErrNotInitialized);
    EXPECT_EQ(JvtUpdateHasher(h, digest.data(), 1), jvtErrNotInitialized);
    EXPECT_EQ(JvtFinalizeHasher(h, digest.data(), 32), jvtErrNotInitialized);
    EXPECT_EQ(JvtFinalizeHasherWithAdditionalContent(h, nullptr, 0, digest.data(), 32), jvtErrNotInitialized);
    // These getters cannot return an error code, so they fall back to 0 and the invalid
    // identifier, as they do for a null hasher.
    EXPECT_EQ(JvtGetHashDigestSize(h), 0u);
    EXPECT_EQ(JvtGetHashAlgorithmIdentifier(h), jvtHashAlgorithmInvalid);
    // Deleting is gated too, so the hasher still exists and the library has to be initialised
    // again to release it.
    EXPECT_EQ(JvtDeleteHasher(h), jvtErrNotInitialized);
    // Not gated.
    EXPECT_EQ(JvtGetDigestSize(jvtGost3411_2012_512), 64u);

    // With the library up again, the same hasher is deleted normally and the library is left
    // uninitialised.
    ASSERT_EQ(JvtInitializeLibrary(), jvtOk);
    EXPECT_EQ(JvtDeleteHasher(h), jvtOk);
    ASSERT_EQ(JvtDeInitializeLibrary(), jvtOk);
}

TEST(JvtIdentifiers, DigestSizes)
{
    EXPECT_EQ(JvtGetDigestSize(jvtGost3411_2012_256), 32u);
    EXPECT_EQ(JvtGetDigestSize(jvtGost3411_2012_512), 64u);
    EXPECT_EQ(JvtGetDigestSize(jvtHashAlgorithmInvalid), 0u);
    // Identifier 3 lies past the defined ones and gives 0.
    EXPECT_EQ(JvtGetDigestSize(static_cast<JvtHashAlgorithmId>(3)), 0u);
}

TEST(JvtIdentifiers, DigestAlgorithms)
{
    // The encoded NULL that the parameter case attaches.
    const Bytes null = hexBytes("05 00");
    struct Case
    {
        const CBS* oid;
        bool nullParameters;
        JvtHashAlgorithmId expected;
    };
    const Case kCases[] = {
        {AsndOidDigest_Gost2012_256(), false, jvtGost3411_2012_256},
        {AsndOidDigest_Gost2012_512(), false, jvtGost3411_2012_512},
        // Parameters, even an explicit NULL, make it unknown.
        {AsndOidDigest_Gost2012_256(), true, jvtHashAlgorithmInvalid},
        {AsndOidDigest_Sha256(), false, jvtHashAlgorithmInvalid},
        {AsndOidSignature_Gost2012_256(), false, jvtHashAlgorithmInvalid},
    };
    for (const Case& c : kCases)
    {
        // The trace names the case by its index, the difference of two pointers into the table.
        SCOPED_TRACE(&c - kCases);
        // Starts from the empty identifier, so only the OID and, where asked, the parameters are
        // set.
        AsndAlgorithmIdentifier algorithm = AsndAlgorithmIdentifierMakeEmpty();
        algorithm.algorithmOid = *c.oid;
        if (c.nullParameters)
            algorithm.algorithmParameters = AsndMakeCbs(null.data(), null.size());
        EXPECT_EQ(JvtConvertDigestAlgorithmToHashAlgorithmId(&algorithm), c.expected);
    }
    // A null identifier maps to invalid rather than failing.
    EXPECT_EQ(JvtConvertDigestAlgorithmToHashAlgorithmId(nullptr), jvtHashAlgorithmInvalid);
}

TEST(JvtIdentifiers, ParameterSets)
{
    struct Case
    {
        const CBS* oid;
        JvtSignatureAlgorithmId expected;
    };
    const Case kCases[] = {
        {AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetA(), jvtGost3410_2001_256_CpA},
        {AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetB(), jvtGost3410_2001_256_CpB},
        {AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetC(), jvtGost3410_2001_256_CpC},
        {AsndOidSignatureKeyParams_Gost2012_256_Tc26_ParamSetA(), jvtGost3410_2012_256_TcA},
        {AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetA(), jvtGost3410_2012_512_TcA},
        {AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetB(), jvtGost3410_2012_512_TcB},
        {AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetC(), jvtGost3410_2012_512_TcC},
        {AsndOidDigest_Gost2012_256(), jvtInvalidSignatureAlgorithmId},
        {AsndOidSignature_Gost2012_512(), jvtInvalidSignatureAlgorithmId},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(&c - kCases);
        EXPECT_EQ(JvtConvertParamsetOidToSignatureAlgorithmId(c.oid), c.expected);
        // Nonzero is expected for each mapped id in the table and zero for the invalid one.
        EXPECT_EQ(JvtIsGost2012SignatureAlgorithm(c.expected), c.expected != jvtInvalidSignatureAlgorithmId);
    }
    EXPECT_EQ(JvtConvertParamsetOidToSignatureAlgorithmId(nullptr), jvtInvalidSignatureAlgorithmId);
    // Identifier 8 is outside the defined range and gives 0.
    EXPECT_EQ(JvtIsGost2012SignatureAlgorithm(static_cast<JvtSignatureAlgorithmId>(8)), 0);
}

}  // namespace
