// A trusted root's self-signature is checked once per verifier made, however
// many parts of the verifier (revocation checker, database checks, the
// verifier record) hold it. The root validation is wrapped at link time to
// be counted.
#include "VerifyTestUtil.h"

#include "cmskit.h"
#include "jvt_crypto.h"
#include "rdbkit.h"
#include "revdb_writer.h"

#include <gtest/gtest.h>

namespace
{
// Counts every call of the root self-signature check. It is reset just before each measured
// creation.
int s_selfChecks = 0;
}  // namespace

// With the linker's --wrap, calls to JvtIsValidGost2012RootCertificate resolve to __wrap_. That
// function counts the call and forwards to the real function through __real_.
extern "C"
{
    JvtResult __real_JvtIsValidGost2012RootCertificate(const AsndParsedCertificate* certificate);

    JvtResult __wrap_JvtIsValidGost2012RootCertificate(const AsndParsedCertificate* certificate)
    {
        ++s_selfChecks;
        return __real_JvtIsValidGost2012RootCertificate(certificate);
    }
}

namespace
{

using namespace nvs_jvt_test;
namespace kit = nvs::rdbkit;
namespace rw = nvs::revdbwriter;
namespace cms = nvs::cmskit;

TEST(RootCheckCount, EachRootIsCheckedOncePerVerifier)
{
    LibraryScope library;
    const kit::Hierarchy h = kit::MakeHierarchy();
    kit::HierarchyPlan otherPlan;
    otherPlan.name = "NVS other";
    otherPlan.rootSerial = {0x77};
    const kit::Hierarchy other = kit::MakeHierarchy(otherPlan);
    const rw::Database own = rw::MakeDatabase(h.rootSerial, cms::kSigningTime, {}, {});
    const Bytes withDatabase = rw::ContainerBytes({kit::SignedSlice(own, h.crlLeaf, h)});
    const JvtTrustedRoot root{h.root.certificate.data(), h.root.certificate.size()};
    const JvtTrustedRoot second{other.root.certificate.data(), other.root.certificate.size()};

    // "the same root twice" expects 1, so duplicate roots are checked once. A database adds no
    // check. Two distinct roots cost 2.
    const struct
    {
        const char* name;
        std::vector<JvtTrustedRoot> required, optional;
        Bytes container;
        int checks;
    } kCases[] = {
        {"one root, no databases", {root}, {}, {}, 1},
        {"one root and its database", {root}, {}, withDatabase, 1},
        {"the same root twice", {root, root}, {}, {}, 1},
        {"a required and an optional root", {root}, {second}, withDatabase, 2},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        s_selfChecks = 0;
        JvtVerifier* verifier = nullptr;
        ASSERT_EQ(JvtCreateVerifierWithOptionalCrls(
                      c.required.data(), c.required.size(), c.optional.data(), c.optional.size(),
                      c.container.empty() ? nullptr : c.container.data(), c.container.size(), &verifier),
                  jvtOk);
        EXPECT_EQ(s_selfChecks, c.checks);
        EXPECT_EQ(JvtDeleteVerifier(verifier), jvtOk);
    }

    // The extended form takes roots from its caller and checks them itself.
    RecordingHandler handler;
    const JvtRevocationChecker* checker = nullptr;
    // The checker is made before the counter is reset, so its own root check is excluded from the
    // count below.
    ASSERT_EQ(JvtCreateRevocationChecker(&root, 1, nullptr, 0, 0, nullptr, 0, handler.get(), &checker), jvtOk);
    s_selfChecks = 0;
    JvtVerifier* verifier = nullptr;
    ASSERT_EQ(JvtCreateVerifier_Ex(&root, 1, checker, handler.get(), &verifier), jvtOk);
    EXPECT_EQ(s_selfChecks, 1);
    EXPECT_EQ(JvtDeleteVerifier(verifier), jvtOk);
    // The checker's reference is released only after the verifier built on it has been deleted.
    checker->vtbl->ReleaseReference(checker);
}

}  // namespace
