// Result flags: the ranking by level, the combinations of chains, signer
// infos, signed data and embedded signatures, the default handler's slots and
// the public result it makes, purpose coverage and data digests.
#include "jvt_parsed_hash_container.h"
#include "jvt_result_handler.h"
#include "jvt_util.h"

#include "GostR3411Examples.h"
#include "HexBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;
using Flags = JvtSignatureVerificationResultFlags;

// ---- Levels ----------------------------------------------------------------

TEST(JvtResultLevel, Table)
{
    // Each row pairs a flag set with the level it must rank as. The existing comments name 0x1 as
    // signed and 0x3 as trusted, so each per-rule row adds one bit to a trusted set to show that
    // this bit alone decides the level.
    const struct
    {
        Flags flags;
        JvtSignatureVerificationResultLevel level;
    } kCases[] = {
        // Typical findings: nothing, signed only, trusted, trusted without a
        // revocation check, a signature value that does not match, trusted
        // but not signed, an incomplete chain that has also expired.
        {0x0, jvtVerificationLevelZeroFlags},
        {0x1, jvtVerificationLevelOtherUntrusted},
        {0x3, jvtVerificationLevelTrusted},
        {0x13, jvtVerificationLevelTrustedNoRevocationCheck},
        {0x3 | 0x100, jvtVerificationLevelUnsigned},
        {0x2, jvtVerificationLevelUnsigned},
        {0x1 | 0x400 | 0x1000, jvtVerificationLevelIncompleteChain},
        // One row per rule.
        {0x3 | 0x200, jvtVerificationLevelUnsigned},
        {0x3 | 0x2000, jvtVerificationLevelUnsigned},
        {0x3 | 0x400, jvtVerificationLevelIncompleteChain},
        {0x3 | 0x100000, jvtVerificationLevelIncompleteChain},
        {0x3 | 0x8000, jvtVerificationLevelInvalidChain},
        {0x3 | 0x10000, jvtVerificationLevelInvalidChain},
        {0x3 | 0x20000, jvtVerificationLevelInvalidChain},
        {0x3 | 0x800, jvtVerificationLevelExpiredOrRevoked},
        {0x3 | 0x1000, jvtVerificationLevelExpiredOrRevoked},
        {0x3 | 0x40000, jvtVerificationLevelInvalidPurpose},
        {0x3 | 0x4000, jvtVerificationLevelUnconsumedCriticalExtension},
        {0x1 | 0x10, jvtVerificationLevelOtherUntrusted},
        {0x3 | 0x4 | 0x8 | 0x20, jvtVerificationLevelTrusted},
        // InvalidCertificateSign alone counts for nothing: it always comes
        // with IncompleteChain.
        {0x1 | 0x80000, jvtVerificationLevelOtherUntrusted},
        {0x1 | 0x80000 | 0x400, jvtVerificationLevelIncompleteChain},
        // The first matching rule decides.
        {0x1 | 0x200 | 0x400, jvtVerificationLevelUnsigned},
        {0x1 | 0x400 | 0x8000, jvtVerificationLevelIncompleteChain},
        {0x1 | 0x8000 | 0x800, jvtVerificationLevelInvalidChain},
        {0x1 | 0x800 | 0x40000, jvtVerificationLevelExpiredOrRevoked},
        {0x1 | 0x40000 | 0x4000, jvtVerificationLevelInvalidPurpose},
        {0x3 | 0x4000 | 0x10, jvtVerificationLevelUnconsumedCriticalExtension},
    };
    // EXPECT rather than ASSERT keeps the loop going, so every wrong row is reported, not only the
    // first.
    for (const auto& c : kCases)
    {
        // Prints the flag value, in decimal, with any failure so the row can be found in the
        // table.
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(GetSignatureVerificationResultLevel(c.flags), c.level);
    }
}

TEST(JvtResultLevel, BetterIsStrictlyLower)
{
    // 0x3 ranks Trusted and 0x13 ranks TrustedNoRevocationCheck; only this direction answers 1, so
    // Trusted ranks better.
    EXPECT_EQ(JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(0x3, 0x13), 1);
    EXPECT_EQ(JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(0x13, 0x3), 0);
    // Equal levels: not better, so the first of two findings is kept.
    EXPECT_EQ(JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(0x3 | 0x800, 0x3 | 0x1000), 0);
    // The reverse order also answers 0: of two ExpiredOrRevoked sets neither is better, whichever
    // comes first.
    EXPECT_EQ(JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(0x3 | 0x1000, 0x3 | 0x800), 0);
    // No finding ranks worse than none at all.
    EXPECT_EQ(JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(0x2, 0x0), 1);
    EXPECT_EQ(JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(0x0, 0x2), 0);
}

// ---- Combinations ----------------------------------------------------------

TEST(JvtCombineFlags, Rows)
{
    // Selects the combining function a row calls; ChainsEx and SignerInfoEx are the forms the
    // table's comment calls the result record's.
    enum Kind
    {
        Chains,
        SignerInfo,
        SignedData,
        Embedded,
        ChainsEx,
        SignerInfoEx
    };
    const struct
    {
        Kind kind;
        // Passed positionally as the first to fifth arguments; functions that take fewer read only
        // the leading ones, and rows leave the rest 0.
        Flags c, t, s, d, e;
        Flags expected;
    } kCases[] = {
        // A trusted chain without a time stamp, with a trusted one and with
        // an expired one; the expired one again under a trusted signer info.
        {Chains, 0x3, 0x0, 0, 0, 0, 0x1},
        {Chains, 0x3, 0x2, 0, 0, 0, 0x23},
        {Chains, 0x3, 0x1000, 0, 0, 0, 0x1021},
        {SignerInfoEx, 0x3, 0x1000, 0x2, 0, 0, 0x1020},
        {SignerInfo, 0x3, 0x1000, 0x2, 0, 0, 0x1021},
        // Trusted survives only where every part carries it.
        {Chains, 0x1, 0x2, 0, 0, 0, 0x21},
        {Chains, 0x0, 0x0, 0, 0, 0, 0x0},
        {SignerInfo, 0x3, 0x2, 0x2, 0, 0, 0x23},
        {SignerInfo, 0x3, 0x2, 0x100, 0, 0, 0x121},
        {SignedData, 0x7, 0x2, 0x2, 0x2, 0, 0x27},
        {SignedData, 0x7, 0x2, 0x2, 0x0, 0, 0x25},
        {Embedded, 0x7, 0x2, 0x2, 0x2, 0x2, 0x27},
        {Embedded, 0x7, 0x2, 0x2, 0x2, 0x200, 0x225},
        // The result record's forms keep the first set without Trusted.
        {ChainsEx, 0x1, 0x2, 0, 0, 0, 0x1},
        {ChainsEx, 0x3, 0x0, 0, 0, 0, 0x0},
        {ChainsEx, 0x3, 0x1000, 0, 0, 0, 0x1020},
        {ChainsEx, 0x3, 0x12, 0, 0, 0, 0x33},
        {SignerInfoEx, 0x1, 0x2, 0x2, 0, 0, 0x1},
        {SignerInfoEx, 0x3, 0x2, 0x101, 0, 0, 0x101},
        {SignerInfoEx, 0x3, 0x2, 0xB, 0, 0, 0x2B},
    };
    // Worked pair: Chains with 0x3 and 0x2 gives 0x23, with 0x3 and 0x0 gives 0x1. The Trusted bit
    // 0x2 survives only when the second set carries it too, and in these Chains rows 0x20 appears
    // only when the second set is not empty.
    for (const auto& c : kCases)
    {
        // The kind streams as its enumerator number, Chains 0 through SignerInfoEx 5; d and e are
        // left out of the trace.
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " c " << c.c << " t " << c.t << " s " << c.s);
        // Starts at 0, so a kind that reaches no case compares as an empty set.
        Flags got = 0;
        switch (c.kind)
        {
        case Chains:
            got = JvtCombineChainsFlags(c.c, c.t);
            break;
        case SignerInfo:
            got = JvtCombineSignerInfoFlags(c.c, c.t, c.s);
            break;
        case SignedData:
            got = JvtCombineSignedDataFlags(c.c, c.t, c.s, c.d);
            break;
        case Embedded:
            got = JvtCombineEmbeddedSignatureFlags(c.c, c.t, c.s, c.d, c.e);
            break;
        // The Ex forms differ from the plain ones: SignerInfo with 0x3, 0x1000 and 0x2 gives
        // 0x1021, SignerInfoEx with the same inputs 0x1020, without the signed bit 0x1.
        case ChainsEx:
            got = JvtCombineChainsFlagsEx(c.c, c.t);
            break;
        case SignerInfoEx:
            got = JvtCombineSignerInfoFlagsEx(c.c, c.t, c.s);
            break;
        }
        EXPECT_EQ(got, c.expected);
    }
}

// ---- Purposes --------------------------------------------------------------

CBS view(const Bytes& bytes)
{
    // Wraps the vector's data pointer and size as a CBS; an empty vector gives a CBS of size 0.
    return AsndMakeCbs(bytes.data(), bytes.size());
}

TEST(JvtPurposes, CoverageIsABytePrefix)
{
    // OID contents: 1.2.3 = 2A 03.
    const struct
    {
        const char* name;
        const char* left;
        const char* right;
        int covers;
    } kCases[] = {
        {"1.2.3 over 1.2.3.4", "2A 03", "2A 03 04", 1},
        {"1.2.3 over 1.2.3", "2A 03", "2A 03", 1},
        {"1.2.3 over 1.2", "2A 03", "2A", 0},
        {"1.2.3 over 1.2.30", "2A 03", "2A 1E", 0},
        {"1.2.3 over 1.2.3.128", "2A 03", "2A 03 81 00", 1},
        {"1.2.3 over 1.2.4.3", "2A 03", "2A 04 03", 0},
        {"1.2.3.4 over 1.2.3", "2A 03 04", "2A 03", 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Bytes left = nvs_test::hexBytes(c.left);
        const Bytes right = nvs_test::hexBytes(c.right);
        const CBS l = view(left);
        const CBS r = view(right);
        // Equal contents count as covered, and a longer left never covers a shorter right.
        EXPECT_EQ(JvtDoesLeftPurposeCoverRight(&l, &r), c.covers);
    }
    const Bytes some = nvs_test::hexBytes("2A 03");
    const CBS s = view(some);
    // A null on either side answers 0 rather than an error code.
    EXPECT_EQ(JvtDoesLeftPurposeCoverRight(nullptr, &s), 0);
    EXPECT_EQ(JvtDoesLeftPurposeCoverRight(&s, nullptr), 0);
}

// The leaf's purposes are 2D and 2A 03 04. A requirement passes when it covers at least one of the
// first count entries.
TEST(JvtPurposes, VerifyCertificatePurposes)
{
    const Bytes p123 = nvs_test::hexBytes("2A 03");
    const Bytes p1234 = nvs_test::hexBytes("2A 03 04");
    const Bytes p12 = nvs_test::hexBytes("2A");
    const Bytes p5 = nvs_test::hexBytes("2D");
    const CBS leaf[] = {view(p5), view(p1234)};
    const CBS required123 = view(p123);
    const CBS required12 = view(p12);
    const CBS required1234 = view(p1234);
    const CBS empty = AsndMakeEmptyCbs();

    EXPECT_EQ(JvtVerifyCertificatePurposes(&required123, leaf, 2), jvtOk);  // the second is below it
    EXPECT_EQ(JvtVerifyCertificatePurposes(&required12, leaf, 2), jvtOk);
    // With count 1 only 2D is looked at, and 2A 03 does not cover it.
    EXPECT_EQ(JvtVerifyCertificatePurposes(&required123, leaf, 1), jvtErrNotMatched);
    const CBS broader[] = {view(p123)};
    EXPECT_EQ(JvtVerifyCertificatePurposes(&required1234, broader, 1), jvtErrNotMatched);
    // Nothing required: even a leaf without purposes passes.
    EXPECT_EQ(JvtVerifyCertificatePurposes(&empty, nullptr, 0), jvtOk);
    // A null requirement is treated like an empty one.
    EXPECT_EQ(JvtVerifyCertificatePurposes(nullptr, nullptr, 0), jvtOk);
    // A requirement with no leaf purposes fails as not matched, but a null list with a non-zero
    // count is an argument error.
    EXPECT_EQ(JvtVerifyCertificatePurposes(&required123, nullptr, 0), jvtErrNotMatched);
    EXPECT_EQ(JvtVerifyCertificatePurposes(&required123, nullptr, 1), jvtErrInvalidArgument);
}

// ---- Default handler -------------------------------------------------------

class JvtDefaultResultHandler : public ::testing::Test
{
protected:
    // Each test gets a freshly initialised handler. Slots are called through the vtbl as a caller
    // would, while the checks read impl's fields directly.
    void SetUp() override
    {
        JvtSignatureVerificationResultHandlerImpl_Init(&impl);
        handler = JvtSignatureVerificationResultHandlerImpl_CastToBasePtr(&impl);
        vtbl = handler->vtbl;
    }
    // Pairs with Init in SetUp and runs after every test, including those that call Reset.
    void TearDown() override { JvtSignatureVerificationResultHandlerImpl_Clean(&impl); }

    // MakeResult must answer jvtOk. The 0xEE fill means a field it leaves unwritten holds a
    // non-zero pattern rather than a zero that could match an expectation.
    JvtSignatureVerificationResult result()
    {
        JvtSignatureVerificationResult out;
        std::memset(&out, 0xEE, sizeof(out));
        EXPECT_EQ(JvtSignatureVerificationResultHandlerImpl_MakeResult(&impl, &out), jvtOk);
        return out;
    }

    // Init runs first, then only the two flag sets are overwritten, so the other fields keep
    // Init's values.
    static JvtHashCatalogVerificationResult catalogResult(Flags content, Flags timestamp)
    {
        JvtHashCatalogVerificationResult r;
        JvtHashCatalogVerificationResultInit(&r);
        r.contentVerificationFlags = content;
        r.timestampVerificationFlags = timestamp;
        return r;
    }

    // Owned by the fixture; handler is its base view and vtbl the slot table, and both are used
    // for the calls.
    JvtSignatureVerificationResultHandlerImpl impl;
    JvtSignatureVerificationResultHandler* handler = nullptr;
    const JvtSignatureVerificationResultHandlerVtbl* vtbl = nullptr;
};

// A trusted catalog hit and no embedded signature: the result covers the
// whole content.
TEST_F(JvtDefaultResultHandler, TrustedCatalogHit)
{
    // The three sizes come back in the result. 100 and 20 appear as checkedContentSize and
    // embeddedSignatureSize when the embedded finding wins; 120 appears as checkedContentSize when
    // a catalog hit wins.
    ASSERT_EQ(vtbl->OnContentProcessed(handler, 100, 20, 120, jvtGost3411_2012_256, 32, nullptr, nullptr, nullptr, 0),
              jvtOk);
    ASSERT_EQ(vtbl->OnFileFormat(handler, jvtFileFormatPortableExecutable64), jvtOk);
    const JvtHashCatalogVerificationResult hit = catalogResult(0x2, 0x2);
    // Content and time-stamp sets of 0x2 with a third argument of 0x2 are stored as signer-info
    // flags 0xB, and the hit counter rises by one.
    ASSERT_EQ(vtbl->OnHashFound(handler, &hit, 0x2), jvtOk);
    EXPECT_EQ(impl.catalogFlags.signerInfoVerificationResultFlags, 0xBu);
    EXPECT_EQ(impl.amountOfHashesFound, 1u);

    const JvtSignatureVerificationResult r = result();
    // 0xB becomes 0x2B, the same value the SignerInfoEx row with 0x3, 0x2 and 0xB gives in the
    // combinations table.
    EXPECT_EQ(r.verificationResultFlags, 0x2Bu);
    EXPECT_EQ(r.checkedContentSize, 120u);  // the entire content
    EXPECT_EQ(r.embeddedSignatureSize, 0u);
    // The format set by OnFileFormat is carried into the result unchanged.
    EXPECT_EQ(r.fileFormat, jvtFileFormatPortableExecutable64);
}

TEST_F(JvtDefaultResultHandler, TrustedEmbeddedSignature)
{
    ASSERT_EQ(vtbl->OnContentProcessed(handler, 100, 20, 120, jvtGost3411_2012_256, 32, nullptr, nullptr, nullptr, 0),
              jvtOk);
    // Before any signed data has been checked, one is asked for.
    EXPECT_EQ(vtbl->IsNextSignedDataRequired(handler), 1);
    ASSERT_EQ(vtbl->OnSignedDataStarted(handler, nullptr), jvtOk);
    EXPECT_EQ(vtbl->IsNextSignerInfoRequired(handler), 1);
    // An untrusted signer first, then a trusted one.
    ASSERT_EQ(vtbl->OnSignerInfoChecked(handler, nullptr, 0, 0x400, 0x2, 0x0), jvtOk);
    // The untrusted signer info's sets, 0x400 and 0x2 with a zero third set, leave current flags
    // of 0x405.
    EXPECT_EQ(impl.currentFlags.contentVerificationResultFlags, 0x405u);
    EXPECT_EQ(vtbl->IsNextSignerInfoRequired(handler), 1);
    ASSERT_EQ(vtbl->OnSignerInfoChecked(handler, nullptr, 0, 0x2, 0x2, 0x2), jvtOk);
    // The trusted signer info replaces the earlier 0x405 entirely, and from here on
    // IsNextSignerInfoRequired answers 0.
    EXPECT_EQ(impl.currentFlags.contentVerificationResultFlags, 0x7u);
    EXPECT_EQ(vtbl->IsNextSignerInfoRequired(handler), 0);
    // A trusted signed-data verdict of 0x2 is counted, and IsNextSignedDataRequired then answers
    // 0.
    ASSERT_EQ(vtbl->OnSignedDataChecked(handler, nullptr, 0x2), jvtOk);
    EXPECT_EQ(impl.amountOfTrustedResults, 1u);
    EXPECT_EQ(vtbl->IsNextSignedDataRequired(handler), 0);

    // A verdict that contradicts the trusted signed data counted.
    EXPECT_EQ(vtbl->OnEmbeddedSignatureChecked(handler, 0x1), jvtErrInvalidState);
    // OnFinalResult with 0 is refused too while a trusted signed data has been counted. After the
    // consistent embedded verdict 0x2, a final result of 1 is accepted.
    EXPECT_EQ(vtbl->OnFinalResult(handler, 0), jvtErrInvalidState);
    ASSERT_EQ(vtbl->OnEmbeddedSignatureChecked(handler, 0x2), jvtOk);
    EXPECT_EQ(vtbl->OnFinalResult(handler, 1), jvtOk);

    const JvtSignatureVerificationResult r = result();
    EXPECT_EQ(r.verificationResultFlags, 0x27u);  // signed, trusted, embedded, counter-signature used
    EXPECT_EQ(r.checkedContentSize, 100u);
    EXPECT_EQ(r.embeddedSignatureSize, 20u);
    // OnFileFormat was never called, so the format keeps its initial value.
    EXPECT_EQ(r.fileFormat, jvtFileFormatUnspecified);
}

TEST_F(JvtDefaultResultHandler, UntrustedSignedDataKeepsTheFirstOfEqualFindings)
{
    ASSERT_EQ(vtbl->OnSignedDataStarted(handler, nullptr), jvtOk);
    ASSERT_EQ(vtbl->OnSignerInfoChecked(handler, nullptr, 0, 0x2 | 0x800, 0x2, 0x2), jvtOk);
    ASSERT_EQ(vtbl->OnSignerInfoChecked(handler, nullptr, 0, 0x2 | 0x1000, 0x2, 0x2), jvtOk);
    // The two signer infos differ only in 0x800 against 0x1000, which rank alike in the level
    // table. The second is therefore not better, and current flags keep the first's 0x807.
    EXPECT_EQ(impl.currentFlags.contentVerificationResultFlags, 0x807u);
    // An untrusted verdict of 0x0 counts nothing and leaves another signed data wanted.
    ASSERT_EQ(vtbl->OnSignedDataChecked(handler, nullptr, 0x0), jvtOk);
    EXPECT_EQ(impl.amountOfTrustedResults, 0u);
    EXPECT_EQ(vtbl->IsNextSignedDataRequired(handler), 1);
    // A second signed data, no better: the first stays the best.
    ASSERT_EQ(vtbl->OnSignedDataStarted(handler, nullptr), jvtOk);
    // Starting a signed data clears the current flags; the best flags kept from the first signed
    // data are untouched.
    EXPECT_EQ(impl.currentFlags.contentVerificationResultFlags, 0u);
    ASSERT_EQ(vtbl->OnSignerInfoChecked(handler, nullptr, 0, 0x2 | 0x1000, 0x2, 0x2), jvtOk);
    ASSERT_EQ(vtbl->OnSignedDataChecked(handler, nullptr, 0x0), jvtOk);
    // The second signed data, carrying 0x1000, ranked no better, so the best flags stay 0x807.
    EXPECT_EQ(impl.bestFlags.contentVerificationResultFlags, 0x807u);

    // After only untrusted signed data, a trusted embedded verdict of 0x2 is refused and the
    // untrusted verdict 0x0 is accepted.
    EXPECT_EQ(vtbl->OnEmbeddedSignatureChecked(handler, 0x2), jvtErrInvalidState);
    ASSERT_EQ(vtbl->OnEmbeddedSignatureChecked(handler, 0x0), jvtOk);
    // A final result of 0 agrees with no trusted signed data having been counted.
    EXPECT_EQ(vtbl->OnFinalResult(handler, 0), jvtOk);
    // Without the signed data's Trusted bit: nothing trusted survives.
    EXPECT_EQ(result().verificationResultFlags, 0x825u);
}

TEST_F(JvtDefaultResultHandler, CatalogAgainstEmbedded)
{
    ASSERT_EQ(vtbl->OnContentProcessed(handler, 100, 20, 120, jvtGost3411_2012_256, 32, nullptr, nullptr, nullptr, 0),
              jvtOk);
    // An embedded signature that is signed but not trusted (level 2).
    ASSERT_EQ(vtbl->OnSignedDataStarted(handler, nullptr), jvtOk);
    ASSERT_EQ(vtbl->OnSignerInfoChecked(handler, nullptr, 0, 0x0, 0x2, 0x2), jvtOk);
    ASSERT_EQ(vtbl->OnSignedDataChecked(handler, nullptr, 0x0), jvtOk);
    ASSERT_EQ(vtbl->OnEmbeddedSignatureChecked(handler, 0x0), jvtOk);
    // 0x25 carries no Trusted bit 0x2.
    EXPECT_EQ(result().verificationResultFlags, 0x25u);

    // A catalog hit whose chain is incomplete ranks worse: embedded stays.
    const JvtHashCatalogVerificationResult incomplete = catalogResult(0x402, 0x2);
    // 0x402 adds 0x400, which ranks IncompleteChain, worse than the embedded finding. Both the
    // flags and checkedContentSize stay the embedded ones.
    ASSERT_EQ(vtbl->OnHashFound(handler, &incomplete, 0x2), jvtOk);
    JvtSignatureVerificationResult r = result();
    EXPECT_EQ(r.verificationResultFlags, 0x25u);
    EXPECT_EQ(r.checkedContentSize, 100u);

    // A trusted hit is better than an untrusted embedded signature.
    const JvtHashCatalogVerificationResult trusted = catalogResult(0x2, 0x12);
    // The better catalog hit takes over the whole result, including the sizes, which switch to the
    // 120-byte total and no embedded signature.
    ASSERT_EQ(vtbl->OnHashFound(handler, &trusted, 0x2), jvtOk);
    r = result();
    EXPECT_EQ(r.verificationResultFlags, 0x3Bu);  // trusted without revocation check
    EXPECT_EQ(r.checkedContentSize, 120u);
    EXPECT_EQ(r.embeddedSignatureSize, 0u);
    // Every hit is counted, including the one that did not win.
    EXPECT_EQ(impl.amountOfHashesFound, 2u);

    // A hit whose content is trusted but that had no time-stamp leaves the
    // embedded finding in charge.
    vtbl->Reset(handler);
    const JvtHashCatalogVerificationResult noTimestamp = catalogResult(0x2, 0x0);
    ASSERT_EQ(vtbl->OnHashFound(handler, &noTimestamp, 0x2), jvtOk);
    EXPECT_EQ(result().verificationResultFlags, 0x0u);
    // A hit without flags stays without flags.
    vtbl->Reset(handler);
    // With a third argument of 0 the stored signer-info flags are 0 even though the hit itself is
    // trusted. The counter is 1 because Reset cleared the earlier 2.
    ASSERT_EQ(vtbl->OnHashFound(handler, &trusted, 0x0), jvtOk);
    EXPECT_EQ(impl.catalogFlags.signerInfoVerificationResultFlags, 0x0u);
    EXPECT_EQ(impl.amountOfHashesFound, 1u);
}

TEST_F(JvtDefaultResultHandler, ResetAndPassiveSlots)
{
    ASSERT_EQ(vtbl->OnContentProcessed(handler, 1, 2, 3, jvtGost3411_2012_256, 32, nullptr, nullptr, nullptr, 0),
              jvtOk);
    ASSERT_EQ(vtbl->OnFileFormat(handler, jvtFileFormatPortableExecutable32), jvtOk);
    // Reset clears the content size and the format set just before, but keeps the vtbl pointer in
    // impl.base.
    vtbl->Reset(handler);
    EXPECT_EQ(impl.base.vtbl, vtbl);
    EXPECT_EQ(impl.checkedContentSize, 0u);
    EXPECT_EQ(impl.fileFormat, jvtFileFormatUnspecified);

    // Each of these slots answers jvtOk on null data arguments; the result checked at the end
    // shows that none of them set a flag.
    EXPECT_EQ(vtbl->OnVerifierCreated(handler, nullptr, 0, nullptr), jvtOk);
    EXPECT_EQ(vtbl->OnRevocationCheckerCreated(handler, nullptr, 0), jvtOk);
    EXPECT_EQ(vtbl->OnSignerInfoStarted(handler, nullptr), jvtOk);
    EXPECT_EQ(vtbl->OnCertificateSignCheckFailure(handler, nullptr, nullptr), jvtOk);
    EXPECT_EQ(vtbl->OnBuiltContentChain(handler, nullptr), jvtOk);
    EXPECT_EQ(vtbl->OnIncompleteContentChain(handler, nullptr), jvtOk);
    EXPECT_EQ(vtbl->OnValidatedTimestampChain(handler, nullptr, 0x2), jvtOk);
    EXPECT_EQ(vtbl->OnCertificateParsingFailed(handler, 0, nullptr, 0), jvtOk);
    EXPECT_EQ(vtbl->OnAdditionalContent(handler, nullptr, 0, jvtGost3411_2012_256, 32, nullptr, nullptr), jvtOk);
    EXPECT_EQ(vtbl->OnHashContainer(handler, nullptr), jvtOk);
    // A set of 0x100 does not force signed-data verification; the default answers 0.
    EXPECT_EQ(vtbl->IsSignedDataVerificationRequiredForcedly(handler, 0x100), 0);
    // Every database is accepted, but there must be one.
    EXPECT_EQ(vtbl->OnRevocationDbLoad(handler, reinterpret_cast<const JvtRevocationDb*>(&impl)), jvtOk);
    // Any non-null pointer answers jvtOk here; only null is refused.
    EXPECT_EQ(vtbl->OnRevocationDbLoad(handler, nullptr), jvtErrInvalidArgument);
    // Returns nothing; the zero result right after shows it set no flag either.
    vtbl->OnRdbLoadFailed(handler, "text", nullptr, 0, 0, jvtErrInvalidFormat);
    EXPECT_EQ(result().verificationResultFlags, 0u);
}

TEST_F(JvtDefaultResultHandler, NullHandler)
{
    const JvtHashCatalogVerificationResult hit = catalogResult(0x2, 0x2);
    // Slots that touch a field answer -3.
    EXPECT_EQ(vtbl->OnContentProcessed(nullptr, 0, 0, 0, jvtGost3411_2012_256, 32, nullptr, nullptr, nullptr, 0),
              jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnHashFound(nullptr, &hit, 0x2), jvtErrInvalidArgument);
    // A null catalog result is refused even with a valid handler.
    EXPECT_EQ(vtbl->OnHashFound(handler, nullptr, 0x2), jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnSignerInfoChecked(nullptr, nullptr, 0, 2, 2, 2), jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnSignedDataStarted(nullptr, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnSignedDataChecked(nullptr, nullptr, 2), jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnEmbeddedSignatureChecked(nullptr, 2), jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnFinalResult(nullptr, 1), jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnFileFormat(nullptr, jvtFileFormatUnspecified), jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnRevocationDbLoad(nullptr, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnSignerInfoStarted(nullptr, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnCertificateSignCheckFailure(nullptr, nullptr, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnBuiltTimestampChain(nullptr, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnValidatedContentChain(nullptr, nullptr, 0), jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnCertificateParsingFailed(nullptr, 0, nullptr, 0), jvtErrInvalidArgument);
    EXPECT_EQ(vtbl->OnAdditionalContent(nullptr, nullptr, 0, jvtGost3411_2012_256, 0, nullptr, nullptr),
              jvtErrInvalidArgument);
    // Slots that touch nothing answer 0; the queries answer 0.
    EXPECT_EQ(vtbl->OnVerifierCreated(nullptr, nullptr, 0, nullptr), jvtOk);
    EXPECT_EQ(vtbl->OnIncompleteTimestampChain(nullptr, nullptr), jvtOk);
    EXPECT_EQ(vtbl->OnHashContainer(nullptr, nullptr), jvtOk);
    // Queries on a null handler answer 0, meaning nothing more is wanted.
    EXPECT_EQ(vtbl->IsNextSignerInfoRequired(nullptr), 0);
    EXPECT_EQ(vtbl->IsNextSignedDataRequired(nullptr), 0);
    // Reset and OnRdbLoadFailed return nothing and must do nothing on a null handler.
    vtbl->Reset(nullptr);
    vtbl->OnRdbLoadFailed(nullptr, nullptr, nullptr, 0, 0, 0);

    JvtSignatureVerificationResult r{};
    // MakeResult needs both a handler and an output record.
    EXPECT_EQ(JvtSignatureVerificationResultHandlerImpl_MakeResult(nullptr, &r), jvtErrInvalidArgument);
    EXPECT_EQ(JvtSignatureVerificationResultHandlerImpl_MakeResult(&impl, nullptr), jvtErrInvalidArgument);
    // Init, Clean and the cast accept null without effect, and the cast answers null.
    EXPECT_EQ(JvtSignatureVerificationResultHandlerImpl_CastToBasePtr(nullptr), nullptr);
    JvtSignatureVerificationResultHandlerImpl_Init(nullptr);
    JvtSignatureVerificationResultHandlerImpl_Clean(nullptr);
}

// ---- Digests ---------------------------------------------------------------

class JvtDigests : public ::testing::Test
{
protected:
    // The library is initialised for each test and de-initialised after it, so no test sees state
    // another left behind; the uninitialised test below depends on that.
    void SetUp() override { ASSERT_EQ(JvtInitializeLibrary(), jvtOk); }
    void TearDown() override { JvtDeInitializeLibrary(); }
};

using gost_examples::kStreebogM1Digest256;
using gost_examples::streebogM1;

TEST_F(JvtDigests, DataDigest)
{
    const Bytes m1 = streebogM1();
    std::uint8_t* digest = nullptr;
    size_t size = 0;
    // The library allocates the digest and reports its length; the caller frees it with NstdcFree.
    ASSERT_EQ(JvtCalculateDataDigest(jvtGost3411_2012_256, view(m1), &digest, &size), jvtOk);
    EXPECT_EQ(Bytes(digest, digest + size), nvs_test::hexBytes(kStreebogM1Digest256));
    NstdcFree(digest);

    // The 512-bit variant on empty input gives 64 bytes, as 512 / 8.
    ASSERT_EQ(JvtCalculateDataDigest(jvtGost3411_2012_512, AsndMakeEmptyCbs(), &digest, &size), jvtOk);
    EXPECT_EQ(size, 64u);
    NstdcFree(digest);

    digest = nullptr;
    // On failure the output pointer is left as it was, null here.
    EXPECT_EQ(JvtCalculateDataDigest(jvtHashAlgorithmInvalid, view(m1), &digest, &size), jvtErrInvalidArgument);
    EXPECT_EQ(digest, nullptr);
    // Either output pointer being null is an argument error.
    EXPECT_EQ(JvtCalculateDataDigest(jvtGost3411_2012_256, view(m1), nullptr, &size), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCalculateDataDigest(jvtGost3411_2012_256, view(m1), &digest, nullptr), jvtErrInvalidArgument);
}

TEST_F(JvtDigests, EncapsulatedContentInfoDigest)
{
    // SEQUENCE { OID 1.2.840.113549.1.7.1, [0] { OCTET STRING M1 } }
    const Bytes m1 = streebogM1();
    // The DER lengths assume a 63-byte M1 (0x3F). The [0] then holds 2 + 63 = 65 (0x41), and the
    // SEQUENCE holds 11 bytes of OID plus 2 + 65, which is 78 (0x4E).
    Bytes eci = nvs_test::hexBytes("30 4E 06 09 2A 86 48 86 F7 0D 01 07 01 A0 41 04 3F");
    eci.insert(eci.end(), m1.begin(), m1.end());
    std::uint8_t* digest = nullptr;
    size_t size = 0;
    // The digest covers only the inner content, since it equals the digest of M1 itself.
    ASSERT_EQ(CalculateEncapsulatedContentInfoDigest(jvtGost3411_2012_256, view(eci), &digest, &size), jvtOk);
    EXPECT_EQ(Bytes(digest, digest + size), nvs_test::hexBytes(kStreebogM1Digest256));
    NstdcFree(digest);

    // Without content: the digest of nothing.
    const Bytes detached = nvs_test::hexBytes("30 0B 06 09 2A 86 48 86 F7 0D 01 07 01");
    // The expected value is the digest of empty input, made by the same function.
    std::uint8_t* expected = nullptr;
    ASSERT_EQ(JvtCalculateDataDigest(jvtGost3411_2012_256, AsndMakeEmptyCbs(), &expected, &size), jvtOk);
    // The content info holds only its 11-byte OID under 30 0B, with no [0], and digests as empty
    // content; the size is rewritten by this call too.
    ASSERT_EQ(CalculateEncapsulatedContentInfoDigest(jvtGost3411_2012_256, view(detached), &digest, &size), jvtOk);
    EXPECT_EQ(std::memcmp(digest, expected, size), 0);
    NstdcFree(digest);
    NstdcFree(expected);

    digest = nullptr;
    // 30 03 announces three content bytes but only 06 01 follow, so the format is refused and
    // digest stays null.
    const Bytes broken = nvs_test::hexBytes("30 03 06 01");
    EXPECT_EQ(CalculateEncapsulatedContentInfoDigest(jvtGost3411_2012_256, view(broken), &digest, &size),
              jvtErrInvalidFormat);
    EXPECT_EQ(digest, nullptr);
}

TEST(JvtDigestsUninitialised, HasherIsGated)
{
    // Relies on no earlier test leaving the library initialised; both fixtures de-initialise in
    // TearDown.
    ASSERT_EQ(JvtIsInitializedLibrary(), 0);
    std::uint8_t* digest = nullptr;
    size_t size = 0;
    // The hash call is refused while uninitialised instead of computing anything.
    EXPECT_EQ(JvtCalculateDataDigest(jvtGost3411_2012_256, AsndMakeEmptyCbs(), &digest, &size), jvtErrNotInitialized);
}

}  // namespace
