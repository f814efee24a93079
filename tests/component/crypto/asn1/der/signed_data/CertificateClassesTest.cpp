// The class-based certificate layer: builder helpers write the literal
// encodings, parsers refuse what the codec refuses, and a certificate from
// the test certificate builder parses, clones through the cloning visitor
// and rebuilds to the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "cert_builder.h"
#include "der_build_helpers.h"
#include "der_certificate.h"
#include "exception_handling.h"
#include "test_signer.h"

namespace
{

using namespace crypto::asn1::der;
using nvs_test::hexBytes;
namespace cb = nvs::certbuilder;

using Bytes = std::vector<uint8_t>;

// Copies into a std::vector so results compare with, and print like, hexBytes values in gtest
// assertions.
Bytes ToBytes(const blob_t& blob)
{
    return Bytes(blob.begin(), blob.end());
}

Bytes ToBytes(const_blob_range_t range)
{
    return Bytes(range.begin(), range.end());
}

// Returns a view over the vector's storage, not a copy, so the vector must outlive the range;
// Range(hexBytes(...)) passed straight into a call works because the temporary lives until that
// full expression ends.
const_blob_range_t Range(const Bytes& bytes)
{
    return const_blob_range_t(bytes.data(), bytes.data() + bytes.size());
}

// A function-local static: the key is generated on the first call, and every later caller in this
// test binary gets the same key.
const nvs::testsigner::SigningKey& Key()
{
    static const nvs::testsigner::SigningKey key = nvs::testsigner::SigningKey::generate(4);
    return key;
}

// Records every callback as text, for comparing walks.
struct RecordingVisitor : ITbsCertificateVisitor
{
    // Callback names, in the order the parser made the calls.
    std::vector<std::string> seen;
    // Starts at 99, so a reported version of 0 shows that OnVersion really ran.
    uint64_t version = 99;
    bool OnVersion(uint64_t v) override
    {
        version = v;
        seen.push_back("version");
        return true;
    }
    // Only the criticality is recorded and the OID and value views are ignored; callbacks not
    // overridden here keep the base behaviour.
    bool OnExtension(const_blob_range_t, bool critical, const_blob_range_t) override
    {
        seen.push_back(critical ? "critical extension" : "extension");
        return true;
    }
};

}  // namespace

// Each expected hex is tag, length, content. The OID case is 06 02 then 2A03. The non-critical
// extension is a 9-byte SEQUENCE: the 4-byte OID plus OCTET STRING 04 03 wrapping 0401AA, with no
// BOOLEAN. Marking it critical inserts 01 01 FF, and the length becomes 0C.
TEST(BuildHelpers, WriteTheLiteralEncodings)
{
    const Bytes oid = hexBytes("2A03");
    const Bytes params = hexBytes("0500");
    const Bytes value = hexBytes("0401AA");
    // Accuracy leaves out zero fields. (1, 500, 0) gives INTEGER 02 01 01 for the seconds and [0]
    // 80 02 01F4 for 500. (0, 0, 7) gives only [1] 81 01 07, and all zeros give the empty SEQUENCE
    // 3000.
    const struct
    {
        const char* name;
        std::function<int(CBB*)> write;
        // In the BIT STRING case 03 02 05 A0, the unused-bit count 5 comes before the data byte,
        // and the INTEGER case keeps the given 0080 as is.
        const char* hex;
    } kCases[] = {
        {"OID", [&](CBB* c) { return build_helpers::AddOid(c, Range(oid)); }, "06022A03"},
        {"INTEGER copied", [&](CBB* c) { return build_helpers::AddInteger(c, Range(hexBytes("0080"))); }, "02020080"},
        {"BIT STRING", [&](CBB* c) { return build_helpers::AddBitString(c, Range(hexBytes("A0")), 5); }, "030205A0"},
        {"algorithm, empty parameters: no NULL",
         [&](CBB* c) { return build_helpers::AddAlgorithmIdentifier(c, Range(oid), const_blob_range_t()); },
         "300406022A03"},
        {"algorithm with parameters",
         [&](CBB* c) { return build_helpers::AddAlgorithmIdentifier(c, Range(oid), Range(params)); },
         "300606022A030500"},
        {"extension, not critical: no BOOLEAN",
         [&](CBB* c) { return build_helpers::AddCertificateExtension(c, Range(oid), Range(value), 0); },
         "300906022A0304030401AA"},
        {"extension, critical",
         [&](CBB* c) { return build_helpers::AddCertificateExtension(c, Range(oid), Range(value), 1); },
         "300C06022A030101FF04030401AA"},
        {"accuracy 0, 0, 0", [](CBB* c) { return build_helpers::AddAccuracy(c, 0, 0, 0); }, "3000"},
        {"accuracy 1, 500, 0", [](CBB* c) { return build_helpers::AddAccuracy(c, 1, 500, 0); }, "3007020101800201F4"},
        {"accuracy 0, 0, 7", [](CBB* c) { return build_helpers::AddAccuracy(c, 0, 0, 7); }, "3003810107"},
        {"content info", [&](CBB* c) { return build_helpers::AddContentInfo(c, Range(oid), Range(params)); },
         "300806022A03A0020500"},
        {"attribute", [&](CBB* c) { return build_helpers::AddAttribute(c, Range(oid), Range(hexBytes("3100"))); },
         "300606022A033100"},
        {"issuer and serial",
         [&](CBB* c)
         { return build_helpers::AddIssuerAndSerialNumber(c, Range(hexBytes("3000")), Range(hexBytes("05"))); },
         "30053000020105"},
        {"message imprint",
         [&](CBB* c)
         { return build_helpers::AddMessageImprint(c, Range(oid), const_blob_range_t(), Range(hexBytes("0102"))); },
         "300A300406022A0304020102"},
        {"key info",
         [&](CBB* c)
         { return build_helpers::AddSubjectPublicKeyInfo(c, Range(oid), Range(params), Range(hexBytes("FF")), 0); },
         "300C300606022A030500030200FF"},
        {"validity",
         [](CBB* c) { return build_helpers::AddValidityPeriod(c, cb::derTime(2024, 3, 5), cb::derTime(2050, 1, 1)); },
         "3020170D3234303330353030303030305A180F32303530303130313030303030305A"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // ScopedCBB releases the writer at the end of each iteration, also when an assertion
        // returns early; 16 is only the starting capacity, and the 34-byte validity case grows
        // past it.
        ScopedCBB cbb;
        ASSERT_TRUE(CBB_init(cbb.get(), 16));
        // The helpers return 1 when the bytes were written.
        EXPECT_EQ(c.write(cbb.get()), 1);
        EXPECT_EQ(ToBytes(build_helpers::ConvertToBlob(cbb)), hexBytes(c.hex));
    }
}

TEST(BuildHelpers, AFailedWriteLeavesNoChildBehind)
{
    // The child of a failed write lived on the writer's stack; a later flush
    // of the parent must not reach it (the sanitizer build checks).
    uint8_t small[4];
    // A plain CBB over a fixed 4-byte buffer cannot grow, so any write longer than 4 bytes fails.
    CBB cbb;
    ASSERT_TRUE(CBB_init_fixed(&cbb, small, sizeof(small)));
    const Bytes longOid = hexBytes("2A864886F70D");
    // The OID needs 2 header bytes plus 6 content bytes, 8 in all, more than 4, so the helper
    // returns 0.
    EXPECT_EQ(build_helpers::AddOid(&cbb, Range(longOid)), 0);
    // The accuracy SEQUENCE needs 9 bytes, so this fails as well, on a writer that has already
    // seen one failure.
    EXPECT_EQ(build_helpers::AddAccuracy(&cbb, 1, 500, 0), 0);
    // The return value is not checked; the test passes as long as flush and cleanup touch nothing
    // from the failed writes.
    CBB_flush(&cbb);
    CBB_cleanup(&cbb);
}

TEST(CertificateExtensionParser, RefusesWhatIsNotOneNonEmptySequence)
{
    // Counts OnExtension calls and, when stopAt2 is set, returns false on the second call to end
    // the walk.
    struct Collect : ICertificateExtensionVisitor
    {
        int count = 0;
        bool stopAt2 = false;
        bool OnExtension(const_blob_range_t, bool, const_blob_range_t) override
        {
            ++count;
            return !(stopAt2 && count == 2);
        }
    };
    const struct
    {
        const char* hex;
        bool ok;
        // Expected number of callbacks, checked only for inputs that parse.
        int count;
    } kCases[] = {
        {"300B300906022A0304030401AA", true, 1},
        {"3016300906022A0304030401AA300906022A0304030401BB", true, 2},
        // Empty, trailing byte, not a SEQUENCE, a broken element.
        {"3000", false, 0},
        {"300B300906022A0304030401AA00", false, 1},
        {"310B300906022A0304030401AA", false, 0},
        {"3004300206FF", false, 0},
    };
    // The refusals are an empty outer SEQUENCE, a 00 after it, the SET tag 31 in place of 30, and
    // an inner OID whose length FF runs past the content.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes input = hexBytes(c.hex);
        Collect visitor;
        EXPECT_EQ(CertificateExtensionParser(Range(input)).Parse(visitor), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(visitor.count, c.count);
        }
    }
    const Bytes two = hexBytes("3016300906022A0304030401AA300906022A0304030401BB");
    Collect stopping;
    stopping.stopAt2 = true;
    // Both extensions are well formed, so the failure comes only from the visitor returning false
    // at the second one.
    EXPECT_FALSE(CertificateExtensionParser(Range(two)).Parse(stopping));
}

TEST(ExtensionValueParsers, PolicyConstraintsBasicConstraintsKeyUsage)
{
    const struct
    {
        const char* hex;
        bool ok;
        int require;  // -1: absent
        // Same convention as require: -1 means absent.
        int inhibit;
    } kPolicy[] = {
        {"3003800100", true, 0, -1},   {"3006800101810102", true, 1, 2},  {"3003810105", true, -1, 5},
        {"3000", true, -1, -1},        {"3003810105800101", false, 0, 0},  // out of order
        {"300380010000", false, 0, 0},                                     // trailing in the SEQUENCE
        {"300380010000", false, 0, 0}, {"3003800100FF", false, 0, 0},      // trailing after it
    };
    for (const auto& c : kPolicy)
    {
        SCOPED_TRACE(c.hex);
        const Bytes input = hexBytes(c.hex);
        // Both outputs start at 77, so a refused input can be seen to leave them as they were.
        urx::optional_t<uint64_t> require = uint64_t(77), inhibit = uint64_t(77);
        EXPECT_EQ(ParsePolicyConstraintsExtension(Range(input), require, inhibit), c.ok);
        if (!c.ok)
        {
            EXPECT_EQ(*require, 77u);
            EXPECT_EQ(*inhibit, 77u);
            continue;
        }
        // A successful parse sets each output to present or absent; 3006800101810102 holds [0] 01
        // and [1] 02, giving require 1 and inhibit 2.
        EXPECT_EQ(static_cast<bool>(require), c.require >= 0);
        if (c.require >= 0)
        {
            EXPECT_EQ(*require, uint64_t(c.require));
        }
        EXPECT_EQ(static_cast<bool>(inhibit), c.inhibit >= 0);
        if (c.inhibit >= 0)
        {
            EXPECT_EQ(*inhibit, uint64_t(c.inhibit));
        }
    }

    bool isCa = false;
    // pathLen starts at 9, and a BasicConstraints holding only cA TRUE (01 01 FF) must clear it
    // rather than leave the old value.
    urx::optional_t<uint64_t> pathLen = uint64_t(9);
    ASSERT_TRUE(ParseBasicConstraintsExtension(Range(hexBytes("30030101FF")), isCa, pathLen));
    EXPECT_TRUE(isCa);
    EXPECT_FALSE(static_cast<bool>(pathLen));
    // Adding INTEGER 02 01 03 after the BOOLEAN gives a path length of 3.
    ASSERT_TRUE(ParseBasicConstraintsExtension(Range(hexBytes("30060101FF020103")), isCa, pathLen));
    EXPECT_EQ(*pathLen, 3u);

    // The views point into the input, which must outlive them.
    const Bytes keyUsage = hexBytes("03020186");
    BitString usage;
    ASSERT_TRUE(ParseKeyUsageExtension(Range(keyUsage), usage));
    // In 03 02 01 86, the first content byte, 01, is the unused-bit count, and 86 is the data.
    EXPECT_EQ(usage.unused_bits(), 1u);
    EXPECT_EQ(ToBytes(usage.bytes()), hexBytes("86"));
    // Bits are counted from the most significant bit: 86 is 1000 0110, so bits 0, 5 and 6 are set
    // and bit 7 is the unused one.
    EXPECT_TRUE(usage.AssertsBit(0));
    EXPECT_FALSE(usage.AssertsBit(1));
    EXPECT_TRUE(usage.AssertsBit(6));
    EXPECT_FALSE(usage.AssertsBit(7));  // an unused bit
    // Bits past the data the input carried are absent, not read.
    EXPECT_FALSE(usage.AssertsBit(8));
    EXPECT_FALSE(usage.AssertsBit(SIZE_MAX));
    EXPECT_FALSE(BitString().AssertsBit(0));

    const Bytes subjectKeyId = hexBytes("0402ABCD");
    const_blob_range_t keyId;
    // The identifier is the OCTET STRING content after 04 02, a view into subjectKeyId.
    ASSERT_TRUE(ParseSubjectKeyIdentifierExtension(Range(subjectKeyId), keyId));
    EXPECT_EQ(ToBytes(keyId), hexBytes("ABCD"));
}

TEST(BitString, ConstructionChecks)
{
    const Bytes data = hexBytes("F0");
    // F0 has its low four bits clear, so 4 unused bits are accepted; 5 would cover the set bit
    // 0x10, and 8 is refused.
    EXPECT_NO_THROW(BitString(Range(data), 4));
    EXPECT_THROW(BitString(Range(data), 5), urx::CheckFailedException);  // a set unused bit
    EXPECT_THROW(BitString(Range(data), 8), urx::CheckFailedException);
    // Empty data is accepted only with 0 unused bits.
    EXPECT_THROW(BitString(const_blob_range_t(), 1), urx::CheckFailedException);
    EXPECT_NO_THROW(BitString(const_blob_range_t(), 0));
}

TEST(TbsCertificateBuilder, VersionFieldAndBuildFailureKeepOutput)
{
    TbsCertificateBuilder builder;
    // The setters return the builder, so the calls chain; issuer and subject are both the empty
    // SEQUENCE 30 00.
    builder.SetSerialNumber({0x01}).SetSignature({0x2A, 0x03}, {}).SetIssuer({0x30, 0x00}).SetSubject({0x30, 0x00});
    builder.SetValidity(cb::derTime(2024, 1, 1), cb::derTime(2025, 1, 1));
    builder.SetSubjectPublicKeyInfo({0xFF}, {0x2A, 0x03}, {}, 0);
    blob_t noVersion, v3;
    // Built before any SetVersion call, so this TBS carries no explicit version field.
    ASSERT_TRUE(builder.Build(noVersion));
    // 2 is the number written in the field, the value X.509 uses for version 3.
    builder.SetVersion(2);
    ASSERT_TRUE(builder.Build(v3));
    // The version field is the only difference: A0 03 02 01 02 after the header.
    const Bytes a = ToBytes(noVersion), b = ToBytes(v3);
    // Both encodings get a 2-byte SEQUENCE header, so the version field sits right after it and
    // the rest follows unchanged.
    ASSERT_EQ(b.size(), a.size() + 5);
    EXPECT_EQ(Bytes(b.begin() + 2, b.begin() + 7), hexBytes("A003020102"));
    EXPECT_EQ(Bytes(b.begin() + 7, b.end()), Bytes(a.begin() + 2, a.end()));

    RecordingVisitor visitor;
    ASSERT_TRUE(TbsCertificateParser(Range(a)).Parse(visitor));
    // With no version field, the parser reports 0.
    EXPECT_EQ(visitor.version, 0u);

    // A validity outside what the time writer takes fails the build and
    // leaves the output as it was.
    builder.SetValidity(~der_time_t(0), 0);
    blob_t untouched = {0x42};
    EXPECT_FALSE(builder.Build(untouched));
    EXPECT_EQ(ToBytes(untouched), Bytes{0x42});
}

TEST(TbsCertificateCloningVisitor, RebuildsACertificateToTheSameBytes)
{
    cb::CertificateDescription description = cb::rootDescription(Key());
    // Adds an extended key usage holding the code-signing purpose to the root description before
    // it is built to DER.
    description.extendedKeyUsage = cb::OidList{{cb::oid::kCodeSigning}, false};
    const Bytes certificate = cb::build(description);

    const_blob_range_t tbs, sigOid, sigParams, signature;
    // Starts at 9, so the check below shows that ParseCertificate wrote 0, the unused-bit count of
    // the signature BIT STRING.
    uint8_t unused = 9;
    ASSERT_TRUE(ParseCertificate(Range(certificate), tbs, sigOid, sigParams, signature, &unused));
    EXPECT_EQ(unused, 0u);

    TbsCertificateBuilder builder;
    // The cloner passes each parsed field to the builder, so after Parse the builder holds the
    // whole TBS.
    TbsCertificateCloningVisitor cloner(builder);
    ASSERT_TRUE(TbsCertificateParser(tbs).Parse(cloner));
    EXPECT_EQ(builder.m_version, 2u);
    // Five extensions are expected from this description.
    EXPECT_EQ(builder.m_extensions.size(), 5u);
    blob_t rebuiltTbs;
    ASSERT_TRUE(builder.Build(rebuiltTbs));
    // Equal bytes show that parsing, cloning and rebuilding keep every field and its order.
    EXPECT_EQ(ToBytes(rebuiltTbs), ToBytes(tbs));

    blob_t rebuilt;
    // Wraps the rebuilt TBS with the parsed signature algorithm and signature, reusing the
    // unused-bit count read above.
    ASSERT_TRUE(BuildCertificate(rebuiltTbs, sigOid, sigParams, signature, rebuilt, unused));
    EXPECT_EQ(ToBytes(rebuilt), certificate);

    // Trailing bytes and a visitor that stops both fail the parse.
    Bytes trailing(tbs.begin(), tbs.end());
    trailing.push_back(0);
    RecordingVisitor recorder;
    EXPECT_FALSE(TbsCertificateParser(Range(trailing)).Parse(recorder));
    struct StopAtIssuer : ITbsCertificateVisitor
    {
        // Returning false here stops the walk at the issuer; every other callback keeps the base
        // behaviour.
        bool OnIssuer(const_blob_range_t) override { return false; }
    } stop;
    EXPECT_FALSE(TbsCertificateParser(tbs).Parse(stop));
}
