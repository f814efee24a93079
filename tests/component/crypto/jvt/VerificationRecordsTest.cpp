// Verification records: the flag values other parts and the application's
// texts rely on, the slot order of the operation tables, and the trust
// anchor's ownership of its root.
#include "jvt_parsed_objects.h"
#include "jvt_verification.h"

#include "cert_builder.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{

namespace cb = nvs::certbuilder;
using nvs::testsigner::SigningKey;

// Each row pairs a result flag with the numeric value other code and texts depend on, and says
// whether that bit counts as a failure.
TEST(JvtResultFlags, Values)
{
    const struct
    {
        JvtSignatureVerificationResultFlags flag;
        std::uint32_t value;
        bool failure;
    } kFlags[] = {
        // What was found.
        {jvtSignatureVerificationNone, 0, false},
        {jvtSignatureVerificationSigned, 0x1, false},
        {jvtSignatureVerificationTrusted, 0x2, false},
        {jvtSignatureVerificationEmbedded, 0x4, false},
        {jvtSignatureVerificationCatalog, 0x8, false},
        {jvtSignatureVerificationRevocationCheckSkipped, 0x10, false},
        {jvtSignatureVerificationCounterSignatureUsed, 0x20, false},
        // Failures.
        {jvtSignatureVerificationSignatureValueNotMatched, 0x100, true},
        {jvtSignatureVerificationMalformedContent, 0x200, true},
        {jvtSignatureVerificationIncompleteChain, 0x400, true},
        {jvtSignatureVerificationRevoked, 0x800, true},
        {jvtSignatureVerificationExpired, 0x1000, true},
        {jvtSignatureVerificationInvalidExtension, 0x2000, true},
        {jvtSignatureVerificationUnconsumedCriticalExtension, 0x4000, true},
        {jvtSignatureVerificationInvalidUsage, 0x8000, true},
        {jvtSignatureVerificationInvalidIssuer, 0x10000, true},
        {jvtSignatureVerificationInvalidBasicContraints, 0x20000, true},
        {jvtSignatureVerificationInvalidPurpose, 0x40000, true},
        {jvtSignatureVerificationInvalidCertificateSign, 0x80000, true},
        {jvtSignatureVerificationUntrustedRoot, 0x100000, true},
    };
    // Accumulates every listed flag so the union can be checked against the library's all-values
    // constant below.
    JvtSignatureVerificationResultFlags all = 0;
    for (const auto& row : kFlags)
    {
        // Tags any failing expectation with the row's value, so a broken row can be identified
        // among the twenty.
        SCOPED_TRACE(row.value);
        EXPECT_EQ(row.flag, row.value);
        // A set is good exactly when it is below 0x100.
        EXPECT_EQ((row.flag & jvtSignatureVerificationEnumFailureValues) != 0, row.failure);
        EXPECT_EQ(row.flag >= 0x100, row.failure);
        all |= row.flag;
    }
    // Every defined bit, InvalidExtension included although nothing sets it.
    EXPECT_EQ(all, 0x1FFF3Fu);
    EXPECT_EQ(static_cast<std::uint32_t>(jvtSignatureVerificationEnumAllValues), all);
    // The failure mask reaches beyond the highest defined bit, so any bit from 0x100 up counts as
    // a failure.
    EXPECT_EQ(static_cast<std::uint32_t>(jvtSignatureVerificationEnumFailureValues), 0xFFFFFF00u);
    EXPECT_EQ(static_cast<std::uint32_t>(jvtSignatureVerificationEnumLastValue), 0x100000u);
    // The flag type must stay 32 bits wide, which holds every value above and the full failure
    // mask.
    EXPECT_EQ(sizeof(JvtSignatureVerificationResultFlags), 4u);
}

TEST(JvtResultFlags, UsagesAndModes)
{
    // Usages and modes are plain sequential numbers starting at 0 for None, not bit flags, so they
    // cannot be combined.
    EXPECT_EQ(jvtCertificateChainUsageNone, 0);
    EXPECT_EQ(jvtCertificateChainUsageAny, 1);
    EXPECT_EQ(jvtCertificateChainUsageCodeSigning, 2);
    EXPECT_EQ(jvtCertificateChainUsageTimestampSigning, 3);
    EXPECT_EQ(jvtCertificateChainUsageCrlSigning, 4);
    EXPECT_EQ(jvtVerificationModeNone, 0);
    EXPECT_EQ(jvtVerificationModeContent, 1);
    EXPECT_EQ(jvtVerificationModeTimestamp, 2);
    EXPECT_EQ(jvtVerificationModeSignerInfo, 3);
    EXPECT_EQ(jvtVerificationModeSignedData, 4);
}

// Implementations fill the tables positionally in other files: the slot
// order is the contract.
constexpr std::size_t slot(std::size_t offset)
{
    // Converts a byte offset in a table of function pointers into an index; with 8-byte pointers,
    // offset 24 gives slot 3.
    return offset / sizeof(void*);
}

TEST(JvtOperationTables, SlotOrder)
{
    using H = JvtSignatureVerificationResultHandlerVtbl;
    // Only some members are pinned by index, but fixing the first and last ones together with the
    // total size catches any insertion, removal or reordering among them.
    EXPECT_EQ(slot(offsetof(H, OnVerifierCreated)), 0u);
    EXPECT_EQ(slot(offsetof(H, OnHashFound)), 3u);
    EXPECT_EQ(slot(offsetof(H, OnCertificateSignCheckFailure)), 5u);
    EXPECT_EQ(slot(offsetof(H, OnValidatedTimestampChain)), 11u);
    EXPECT_EQ(slot(offsetof(H, OnSignerInfoChecked)), 12u);
    EXPECT_EQ(slot(offsetof(H, OnSignedDataChecked)), 15u);
    EXPECT_EQ(slot(offsetof(H, OnFinalResult)), 18u);
    EXPECT_EQ(slot(offsetof(H, Reset)), 19u);
    EXPECT_EQ(slot(offsetof(H, OnRdbLoadFailed)), 22u);
    EXPECT_EQ(slot(offsetof(H, IsSignedDataVerificationRequiredForcedly)), 26u);
    // 27 pointer-sized slots means OnFinalResult and the later entries end at index 26 with no
    // trailing members.
    EXPECT_EQ(sizeof(H), 27 * sizeof(void*));

    using C = JvtVerificationControllerInterfaceVtbl;
    EXPECT_EQ(slot(offsetof(C, GetVerifier)), 0u);
    EXPECT_EQ(slot(offsetof(C, CheckSignatureRevocation)), 2u);
    EXPECT_EQ(slot(offsetof(C, OnIncompleteCertificateChain)), 5u);
    EXPECT_EQ(slot(offsetof(C, CheckContentLeafCertificatePurposes)), 9u);
    EXPECT_EQ(slot(offsetof(C, IsCurrentSignerInfoGood)), 13u);
    EXPECT_EQ(slot(offsetof(C, OnSignedDataVerificationEnd)), 18u);
    EXPECT_EQ(slot(offsetof(C, IsSignedDataVerificationRequiredForcedly)), 20u);
    // The controller table has 21 slots, so IsSignedDataVerificationRequiredForcedly at index 20
    // is its last entry.
    EXPECT_EQ(sizeof(C), 21 * sizeof(void*));

    // These smaller tables are pinned only at the slots that matter here; their earlier slots are
    // not checked.
    EXPECT_EQ(slot(offsetof(JvtCertificateStoreVtbl, FindCertificateByKeyId)), 2u);
    EXPECT_EQ(slot(offsetof(JvtRevocationCheckerVtbl, CheckCertificateRevocation)), 2u);
    EXPECT_EQ(slot(offsetof(JvtRevocationCheckerVtbl, CheckSignatureRevocation)), 3u);

    // Each interface begins with its table.
    EXPECT_EQ(offsetof(JvtVerificationControllerInterface, vtbl), 0u);
    EXPECT_EQ(offsetof(JvtSignatureVerificationResultHandler, vtbl), 0u);
}

TEST(JvtVerificationFlagsSet, InitZeroes)
{
    // Starts from nonzero values so the checks below prove that Init actually clears each field
    // rather than relying on the initial contents.
    JvtVerificationFlagsSet set = {1, 2, 3};
    JvtVerificationFlagsSet_Init(&set);
    EXPECT_EQ(set.contentVerificationResultFlags, 0u);
    EXPECT_EQ(set.timestampVerificationResultFlags, 0u);
    EXPECT_EQ(set.signerInfoVerificationResultFlags, 0u);
    // Init must accept a null pointer without crashing.
    JvtVerificationFlagsSet_Init(nullptr);
}

// The anchor owns the root it is given: cleaning it releases the parsed
// certificate and its copy of the DER (LeakSanitizer would report a miss).
TEST(JvtTrustAnchor, OwnsItsRoot)
{
    // The library is initialized first and deinitialized at the end, bracketing all parsing and
    // anchor handling.
    ASSERT_EQ(JvtInitializeLibrary(), jvtOk);
    const SigningKey key = SigningKey::generate(1);
    // A freshly generated key yields a self-describing root certificate in DER form to parse.
    const cb::Bytes der = cb::build(cb::rootDescription(key));

    // The root is heap-allocated with the library allocator and never freed by the test itself;
    // the anchor takes it over.
    JvtParsedCertificate* root = static_cast<JvtParsedCertificate*>(NstdcAlloc(sizeof(JvtParsedCertificate)));
    ASSERT_NE(root, nullptr);
    JvtParsedCertificate_Init(root);
    ASSERT_EQ(JvtParsedCertificate_Parse(der.data(), der.size(), root), jvtOk);

    JvtTrustAnchor anchor;
    JvtTrustAnchor_Init(&anchor);
    EXPECT_EQ(anchor.root, nullptr);
    EXPECT_EQ(anchor.rdb, nullptr);
    // The third argument sets isCrlOptional, as the check below confirms.
    JvtTrustAnchor_SetRoot(&anchor, root, 1);
    // No revocation database is attached, so Clean must also cope with a null rdb.
    JvtTrustAnchor_SetRdb(&anchor, nullptr);
    EXPECT_EQ(anchor.root, root);
    EXPECT_EQ(anchor.isCrlOptional, 1);

    // After Clean the anchor is back to its initialized state, with its root pointer cleared and
    // the CRL option reset.
    JvtTrustAnchor_Clean(&anchor);
    EXPECT_EQ(anchor.root, nullptr);
    EXPECT_EQ(anchor.isCrlOptional, 0);
    JvtTrustAnchor_Clean(&anchor);  // twice is harmless
    // Clean, like Init, must tolerate a null anchor.
    JvtTrustAnchor_Clean(nullptr);
    EXPECT_EQ(JvtDeInitializeLibrary(), jvtOk);
}

}  // namespace
