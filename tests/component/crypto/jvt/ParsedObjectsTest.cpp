// Parsed objects: certificates that own their DER, attribute sets, signer
// infos in both identifier forms, signed data with every certificate
// validated, counter-signature tokens. Fixtures come from the CMS kit and
// the certificate builder; leaks on any path show under LeakSanitizer.
#include "jvt_parsed_objects.h"

#include "HexBytes.h"
#include "cert_builder.h"
#include "cmskit.h"
#include "well_known_oids.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

namespace cb = nvs::certbuilder;
namespace kit = nvs::cmskit;
using Bytes = std::vector<std::uint8_t>;
using nvs::testsigner::SigningKey;

// Copies the bytes a CBS views into an owned vector, so that two views can be compared by content.
Bytes bytesOf(const CBS& cbs)
{
    return Bytes(CBS_data(&cbs), CBS_data(&cbs) + CBS_len(&cbs));
}

CBS view(const Bytes& bytes)
{
    // Wraps the vector's storage without copying it. The vector must outlive the view and must not
    // reallocate while the view is in use.
    return AsndMakeCbs(bytes.data(), bytes.size());
}

// Keys and certificates shared by every test: a root, a leaf and a
// time-stamping authority issued by it.
struct Pki
{
    std::shared_ptr<const SigningKey> rootKey = std::make_shared<SigningKey>(SigningKey::generate(1));
    std::shared_ptr<const SigningKey> leafKey = std::make_shared<SigningKey>(SigningKey::generate(1));
    std::shared_ptr<const SigningKey> tsaKey = std::make_shared<SigningKey>(SigningKey::generate(4));
    // The leaf and the TSA certificates name the same issuer string as the root's subject and are
    // signed with the root key, so both chain to the root.
    Bytes root = cb::build(cb::rootDescription(*rootKey, "Parsed objects root"));
    Bytes leaf = cb::build(cb::issuedDescription(*leafKey, "Parsed objects leaf", *rootKey, "Parsed objects root"));
    Bytes tsa = cb::build(cb::issuedDescription(*tsaKey, "Parsed objects TSA", *rootKey, "Parsed objects root"));

    kit::Identity leafIdentity() const { return {leaf, leafKey}; }
    kit::Identity tsaIdentity() const { return {tsa, tsaKey}; }

    // Built on first use only, so key generation and certificate building run once per process.
    // Every test then shares the same read-only keys and DER.
    static const Pki& get()
    {
        static const Pki pki;
        return pki;
    }
};

// One signer over some content, with its time-stamp counter-signature.
kit::SignedDataPlan signedDataOver(const Bytes& content)
{
    // The plan holds data content, the leaf certificate in the certificate set, and one valid
    // signer by the leaf. The TSA identity counter-signs, with the TSA certificate carried inside
    // its token. Each test changes only the fields it checks.
    const Pki& pki = Pki::get();
    kit::SignedDataPlan plan;
    plan.contentType = kit::Oid(kit::kOidData);
    plan.content = content;
    plan.certificates = {pki.leaf};
    plan.signers = {kit::ValidSigner(pki.leafIdentity(), pki.tsaIdentity(), {pki.tsa})};
    return plan;
}

// A parsed signed data with the DER its views point into.
struct ParsedSignedData
{
    Bytes der;
    JvtParsedSignedData* parsed = nullptr;
    JvtResult result = jvtErrUnknown;

    // der is declared before parsed and filled first, so the views made by the parse point into
    // bytes this object holds for as long as it lives. If Create fails, result stays jvtErrUnknown
    // and no parse runs.
    explicit ParsedSignedData(Bytes bytes) : der(std::move(bytes))
    {
        if (JvtParsedSignedData_Create(&parsed) == jvtOk)
            result = JvtParseSignedData(view(der), parsed);
    }
    // Runs even when Create failed and parsed is still null. JvtParsedSignedData_Destroy(nullptr)
    // is shown to be accepted.
    ~ParsedSignedData() { JvtParsedSignedData_Destroy(parsed); }
    // A copy would share the parsed pointer, which would then be destroyed twice.
    ParsedSignedData(const ParsedSignedData&) = delete;
    ParsedSignedData& operator=(const ParsedSignedData&) = delete;

    // Steps index times from Begin without a bound check, so the caller must keep index below the
    // signer count. At the count the iterator would be End.
    const JvtParsedSignerInfo* signerInfo(size_t index) const
    {
        JvtListIterator it = JvtListGetBegin(parsed->signerInfos);
        for (size_t i = 0; i < index; ++i)
            it = JvtListIteratorGetNext(it);
        return static_cast<const JvtParsedSignerInfo*>(JvtListIteratorGetItem(it));
    }
};

// Returns the value count of the first attribute whose type bytes match. SIZE_MAX means no
// attribute has that type, which keeps "absent" distinct from "present with zero values".
size_t valueCount(const JvtParsedAttributes& attributes, const Bytes& type)
{
    const JvtList* list = attributes.parsedAttributes;
    for (JvtListIterator it = JvtListGetBegin(list); it != JvtListGetEnd(list); it = JvtListIteratorGetNext(it))
    {
        const auto* attribute = static_cast<const JvtParsedAttribute*>(JvtListIteratorGetItem(it));
        if (bytesOf(attribute->attributeType) == type)
            return JvtListGetSize(attribute->attributeValues);
    }
    return SIZE_MAX;
}

// ---- Certificates ----------------------------------------------------------

TEST(JvtParsedCertificate, OwnsItsCopy)
{
    const Pki& pki = Pki::get();
    JvtParsedCertificate cert;
    // The record must be initialised before its first parse, so that Parse and Clean see an empty
    // body instead of garbage.
    JvtParsedCertificate_Init(&cert);
    {
        Bytes transient = pki.leaf;
        ASSERT_EQ(JvtParsedCertificate_Parse(transient.data(), transient.size(), &cert), jvtOk);
        // The caller's buffer is overwritten with zeros once Parse returns. The checks below still
        // see the leaf DER, so Parse must have copied it.
        transient.assign(transient.size(), 0);
    }
    // The views point into the record's own copy, not the caller's buffer.
    ASSERT_EQ(cert.body.size, pki.leaf.size());
    EXPECT_EQ(Bytes(cert.body.data, cert.body.data + cert.body.size), pki.leaf);
    EXPECT_NE(cert.body.data, pki.leaf.data());
    // The parsed views lie within the record's own copy, at or after its start.
    EXPECT_GE(CBS_data(&cert.parsedCert.tbsCertificateBody), cert.body.data);
    EXPECT_EQ(bytesOf(cert.parsedCert.parsedTbsCertificate.parsedExtensions.subjectKeyIdentifier.subjectKeyIdentifier),
              cb::keyIdentifierOf(*pki.leafKey));

    // A failed parse leaves the target as it was.
    Bytes broken = pki.root;
    // A trailing zero byte after a complete certificate makes the input invalid, with
    // jvtErrInvalidFormat.
    broken.push_back(0x00);
    EXPECT_EQ(JvtParsedCertificate_Parse(broken.data(), broken.size(), &cert), jvtErrInvalidFormat);
    EXPECT_EQ(Bytes(cert.body.data, cert.body.data + cert.body.size), pki.leaf);

    // Parsing again replaces the old body and parse.
    ASSERT_EQ(JvtParsedCertificate_Parse(pki.root.data(), pki.root.size(), &cert), jvtOk);
    EXPECT_EQ(Bytes(cert.body.data, cert.body.data + cert.body.size), pki.root);

    // Clean frees the body and zeroes pointer and size, which is why the second Clean on the
    // cleared record does nothing.
    JvtParsedCertificate_Clean(&cert);
    EXPECT_EQ(cert.body.data, nullptr);
    EXPECT_EQ(cert.body.size, 0u);
    JvtParsedCertificate_Clean(&cert);
}

TEST(JvtParsedCertificate, Arguments)
{
    JvtParsedCertificate cert;
    JvtParsedCertificate_Init(&cert);
    // Null with length 0 counts as empty input and gives jvtErrInvalidFormat. Null with a nonzero
    // length is an argument error.
    EXPECT_EQ(JvtParsedCertificate_Parse(nullptr, 0, &cert), jvtErrInvalidFormat);
    EXPECT_EQ(JvtParsedCertificate_Parse(nullptr, 5, &cert), jvtErrInvalidArgument);
    const std::uint8_t byte = 0x30;
    EXPECT_EQ(JvtParsedCertificate_Parse(&byte, 1, nullptr), jvtErrInvalidArgument);
    // None of the failed calls attached a body to cert.
    EXPECT_EQ(cert.body.data, nullptr);

    // A heap record is initialised, parsed and then handed to Destroy, which also accepts null.
    // The stack records above use Clean instead.
    JvtParsedCertificate* heap = static_cast<JvtParsedCertificate*>(NstdcAlloc(sizeof(JvtParsedCertificate)));
    ASSERT_NE(heap, nullptr);
    JvtParsedCertificate_Init(heap);
    ASSERT_EQ(JvtParsedCertificate_Parse(Pki::get().tsa.data(), Pki::get().tsa.size(), heap), jvtOk);
    JvtParsedCertificate_Destroy(heap);
    JvtParsedCertificate_Destroy(nullptr);
}

TEST(JvtParsedCertificate, ArrayIsAllOrNothing)
{
    const Pki& pki = Pki::get();
    cb::CertificateDescription mismatched = cb::rootDescription(*pki.rootKey, "Mismatched");
    mismatched.outerSignatureAlgorithm = cb::AlgorithmForm{cb::oid::kSignWithDigest256, true};
    const Bytes invalid = cb::build(mismatched);

    const JvtCertificate good[] = {
        {pki.root.data(), pki.root.size()}, {pki.leaf.data(), pki.leaf.size()}, {pki.tsa.data(), pki.tsa.size()}};
    JvtParsedCertificate* array = nullptr;
    // One parsed record is created per input, in input order, each owning a copy of its DER.
    // Destroy must be given the same count.
    ASSERT_EQ(ParsedCertificateArray_Create(good, 3, &array), jvtOk);
    EXPECT_EQ(Bytes(array[2].body.data, array[2].body.data + array[2].body.size), pki.tsa);
    ParsedCertificateArray_Destroy(array, 3);

    // The third fails: the two before it are released and nothing is handed
    // out.
    const JvtCertificate withBad[] = {good[0], good[1], {invalid.data(), invalid.size()}};
    JvtParsedCertificate* untouched = nullptr;
    // With the third input invalid, the call fails with jvtErrInvalidFormat and the out-pointer
    // stays null. The caller has nothing to free.
    EXPECT_EQ(ParsedCertificateArray_Create(withBad, 3, &untouched), jvtErrInvalidFormat);
    EXPECT_EQ(untouched, nullptr);

    // A count of 0, a null input array and a null out-pointer are each refused.
    EXPECT_EQ(ParsedCertificateArray_Create(good, 0, &untouched), jvtErrInvalidArgument);
    EXPECT_EQ(ParsedCertificateArray_Create(nullptr, 1, &untouched), jvtErrInvalidArgument);
    EXPECT_EQ(ParsedCertificateArray_Create(good, 1, nullptr), jvtErrInvalidArgument);
    // Destroy accepts a null array with a count of 0.
    ParsedCertificateArray_Destroy(nullptr, 0);
}

// ---- Attribute sets --------------------------------------------------------

TEST(JvtParseAttributes, Table)
{
    const struct
    {
        const char* name;
        const char* hex;
        JvtResult result;
        // Value counts are listed per attribute, in document order. The table is empty for cases
        // that must fail.
        std::vector<size_t> valueCounts;  // per attribute, in order
    } kCases[] = {
        // Attributes with 0, 1 and 2 values.
        {"no values", "A1 08 30 06 06 02 2A 03 31 00", jvtOk, {0}},
        {"one value", "A1 0B 30 09 06 02 2A 03 31 03 02 01 05", jvtOk, {1}},
        {"two values", "A1 0E 30 0C 06 02 2A 03 31 06 02 01 05 04 01 07", jvtOk, {2}},
        {"two attributes", "A1 12 30 06 06 02 2A 03 31 00 30 08 06 02 2A 04 31 02 05 00", jvtOk, {0, 1}},
        // The values are not one SET.
        {"values not a SET", "A1 0B 30 09 06 02 2A 03 04 03 02 01 05", jvtErrInvalidFormat, {}},
        {"byte after the SET", "A1 09 30 07 06 02 2A 03 31 00 00", jvtErrInvalidFormat, {}},
        {"no values element", "A1 06 30 04 06 02 2A 03", jvtErrInvalidFormat, {}},
        // A value that is no whole element.
        {"truncated value", "A1 0A 30 08 06 02 2A 03 31 02 02 05", jvtErrInvalidFormat, {}},
        // The set itself.
        {"empty set", "A1 00", jvtErrInvalidFormat, {}},
        {"other tag", "A0 08 30 06 06 02 2A 03 31 00", jvtErrInvalidFormat, {}},
        {"byte after the set", "A1 08 30 06 06 02 2A 03 31 00 00", jvtErrInvalidFormat, {}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Bytes der = nvs_test::hexBytes(c.hex);
        JvtParsedAttributes attributes;
        // Each case gets a fresh Init and always ends in Destroy, even after a failed parse, so
        // partial results on error paths are freed and LeakSanitizer stays quiet.
        ASSERT_EQ(JvtParsedAttributesInit(&attributes), jvtOk);
        // The caller passes the expected outer tag, here [1] to match A1. That is why the A0 case
        // fails.
        EXPECT_EQ(JvtParseAttributes(view(der), AsndConstructContextSpecificTag(1), &attributes), c.result);
        if (c.result == jvtOk)
        {
            std::vector<size_t> counts;
            const JvtList* list = attributes.parsedAttributes;
            for (JvtListIterator it = JvtListGetBegin(list); it != JvtListGetEnd(list); it = JvtListIteratorGetNext(it))
                counts.push_back(JvtListGetSize(
                    static_cast<const JvtParsedAttribute*>(JvtListIteratorGetItem(it))->attributeValues));
            EXPECT_EQ(counts, c.valueCounts);
        }
        JvtParsedAttributesDestroy(&attributes);
    }
    JvtParsedAttributes attributes;
    ASSERT_EQ(JvtParsedAttributesInit(&attributes), jvtOk);
    const Bytes der = nvs_test::hexBytes("A1 08 30 06 06 02 2A 03 31 00");
    // A null target is refused, and the initialised record is still destroyed afterwards.
    EXPECT_EQ(JvtParseAttributes(view(der), AsndConstructContextSpecificTag(1), nullptr), jvtErrInvalidArgument);
    JvtParsedAttributesDestroy(&attributes);
    JvtParsedAttributesDestroy(&attributes);  // twice is harmless
}

TEST(JvtParseAttributes, ValuesAreWholeElements)
{
    // Each value is kept as its whole TLV, with tag and length, so the INTEGER comes back as 02 01
    // 05, not 05.
    const Bytes der = nvs_test::hexBytes("A1 0E 30 0C 06 02 2A 03 31 06 02 01 05 04 01 07");
    JvtParsedAttributes attributes;
    ASSERT_EQ(JvtParsedAttributesInit(&attributes), jvtOk);
    ASSERT_EQ(JvtParseAttributes(view(der), AsndConstructContextSpecificTag(1), &attributes), jvtOk);
    const auto* attribute = static_cast<const JvtParsedAttribute*>(JvtListGetFront(attributes.parsedAttributes));
    EXPECT_EQ(bytesOf(attribute->attributeType), nvs_test::hexBytes("2A 03"));
    EXPECT_EQ(bytesOf(*static_cast<const CBS*>(JvtListGetFront(attribute->attributeValues))),
              nvs_test::hexBytes("02 01 05"));
    EXPECT_EQ(bytesOf(*static_cast<const CBS*>(JvtListGetBack(attribute->attributeValues))),
              nvs_test::hexBytes("04 01 07"));
    JvtParsedAttributesDestroy(&attributes);
}

TEST(LocateAttributeWithSingleValue, FirstWithExactlyOneValue)
{
    // The type is matched against the OID contents bytes alone, without the 06 02 tag and length.
    const Bytes oid = nvs_test::hexBytes("2A 03");
    const CBS type = view(oid);
    const struct
    {
        const char* name;
        const char* hex;
        const char* found;  // hex of the value, null: none
    } kCases[] = {
        {"one value", "A1 0B 30 09 06 02 2A 03 31 03 02 01 05", "02 01 05"},
        {"no values", "A1 08 30 06 06 02 2A 03 31 00", nullptr},
        {"two values", "A1 0E 30 0C 06 02 2A 03 31 06 02 01 05 04 01 07", nullptr},
        {"other type", "A1 0B 30 09 06 02 2A 04 31 03 02 01 05", nullptr},
        // Passed over: two values first; then the one with a single value.
        {"second of two", "A1 1B 30 0C 06 02 2A 03 31 06 02 01 05 04 01 07 30 0B 06 02 2A 03 31 05 02 03 01 00 01",
         "02 03 01 00 01"},
        {"first of two", "A1 18 30 0B 06 02 2A 03 31 05 02 03 01 00 01 30 09 06 02 2A 03 31 03 02 01 05",
         "02 03 01 00 01"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Bytes der = nvs_test::hexBytes(c.hex);
        JvtParsedAttributes attributes;
        ASSERT_EQ(JvtParsedAttributesInit(&attributes), jvtOk);
        ASSERT_EQ(JvtParseAttributes(view(der), AsndConstructContextSpecificTag(1), &attributes), jvtOk);
        const CBS* found = LocateAttributeWithSingleValue(&attributes, &type);
        if (c.found == nullptr)
            EXPECT_EQ(found, nullptr);
        else
        {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(bytesOf(*found), nvs_test::hexBytes(c.found));
        }
        JvtParsedAttributesDestroy(&attributes);
    }
    // A null attribute set yields null from both lookups, with no crash.
    EXPECT_EQ(LocateAttributeWithSingleValue(nullptr, &type), nullptr);
    EXPECT_EQ(LocateCounterSignatureAttribute(nullptr), nullptr);
}

// ---- Signed data -----------------------------------------------------------

TEST(JvtParseSignedData, CertificatesTable)
{
    const Pki& pki = Pki::get();
    // The same outer-algorithm override as in the array test, this time placed in the certificate
    // set of a signed data.
    cb::CertificateDescription mismatched = cb::rootDescription(*pki.rootKey, "Mismatched");
    mismatched.outerSignatureAlgorithm = cb::AlgorithmForm{cb::oid::kSignWithDigest256, true};
    const Bytes invalid = cb::build(mismatched);

    const struct
    {
        const char* name;
        std::vector<Bytes> certificates;
        JvtResult result;
    } kCases[] = {
        {"no certificates", {}, jvtOk},
        {"one certificate", {pki.leaf}, jvtOk},
        {"three certificates", {pki.leaf, pki.tsa, pki.root}, jvtOk},
        // One certificate that fails validation fails the whole signed data.
        {"one invalid among three", {pki.leaf, invalid, pki.root}, jvtErrInvalidFormat},
        {"not a certificate", {nvs_test::hexBytes("30 03 02 01 01")}, jvtErrInvalidFormat},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the standard plan and replaces only the certificate set.
        kit::SignedDataPlan plan = signedDataOver({1, 2, 3});
        plan.certificates = c.certificates;
        ParsedSignedData sd(kit::WriteSignedData(plan));
        ASSERT_EQ(sd.result, c.result);
        if (c.result != jvtOk)
            continue;
        ASSERT_EQ(JvtListGetSize(sd.parsed->certificates), c.certificates.size());
        size_t i = 0;
        for (JvtListIterator it = JvtListGetBegin(sd.parsed->certificates);
             it != JvtListGetEnd(sd.parsed->certificates); it = JvtListIteratorGetNext(it), ++i)
        {
            // Each item in the certificates list is a parsed certificate whose views point into
            // sd.der.
            const auto* cert = static_cast<const AsndParsedCertificate*>(JvtListIteratorGetItem(it));
            // Views into the signed data's DER, in document order.
            EXPECT_GE(CBS_data(&cert->tbsCertificateBody), sd.der.data());
            EXPECT_LT(CBS_data(&cert->tbsCertificateBody), sd.der.data() + sd.der.size());
            // Parsing the input certificate on its own gives a reference. Its TBS body must equal
            // the one the signed data parse found at the same position.
            CBS expected = view(c.certificates[i]);
            AsndParsedCertificate reference;
            AsndParsedCertificateInit(&reference);
            ASSERT_EQ(AsndParseCertificate(expected, &reference), asndErrOk);
            EXPECT_EQ(bytesOf(cert->tbsCertificateBody), bytesOf(reference.tbsCertificateBody));
            AsndParsedCertificateClean(&reference);
        }
        EXPECT_EQ(JvtListGetSize(sd.parsed->signerInfos), 1u);
        ASSERT_EQ(JvtListGetSize(sd.parsed->digestAlgorithms), 1u);
        const auto* digest = static_cast<const AsndAlgorithmIdentifier*>(JvtListGetFront(sd.parsed->digestAlgorithms));
        // The digest algorithm set holds one entry, the Streebog-256 OID written by the kit.
        EXPECT_EQ(bytesOf(digest->algorithmOid), kit::Oid(kit::kOidStreebog256));
        // The whole EncapsulatedContentInfo element.
        CBS type, content;
        // encapContentInfo holds the whole EncapsulatedContentInfo element, so parsing it again
        // recovers the content bytes.
        ASSERT_EQ(AsndParseEncapsulatedContentInfo(sd.parsed->encapContentInfo, &type, &content), asndErrOk);
        EXPECT_EQ(bytesOf(content), (Bytes{1, 2, 3}));
    }
}

TEST(JvtParseSignedData, SignedDataShapes)
{
    const struct
    {
        const char* name;
        const char* hex;
        JvtResult result;
    } kCases[] = {
        // SEQUENCE { version, SET {}, ECI, SET {} }: nothing but the frame.
        {"empty sets", "30 0D 02 01 01 31 00 30 04 06 02 2A 03 31 00", jvtOk},
        {"byte after signer infos", "30 0E 02 01 01 31 00 30 04 06 02 2A 03 31 00 00", jvtErrInvalidFormat},
        {"byte after the signed data", "30 0D 02 01 01 31 00 30 04 06 02 2A 03 31 00 00", jvtErrInvalidFormat},
        {"signer info that does not parse", "30 0F 02 01 01 31 00 30 04 06 02 2A 03 31 02 30 00", jvtErrInvalidFormat},
        {"not a sequence", "31 00", jvtErrInvalidFormat},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        ParsedSignedData sd(nvs_test::hexBytes(c.hex));
        EXPECT_EQ(sd.result, c.result);
    }
    // A null target and a null Create out-pointer are refused, and Destroy accepts null.
    EXPECT_EQ(JvtParseSignedData(AsndMakeEmptyCbs(), nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtParsedSignedData_Create(nullptr), jvtErrInvalidArgument);
    JvtParsedSignedData_Destroy(nullptr);
}

TEST(JvtParseSignedData, SignerIdentifierForms)
{
    const Pki& pki = Pki::get();
    const struct
    {
        const char* name;
        kit::SignerIdForm form;
        JvtResult result;
        Bytes keyId;
    } kCases[] = {
        {"key identifier A0", kit::SignerIdForm::KeyIdA0, jvtOk, cb::keyIdentifierOf(*pki.leafKey)},
        {"issuer and serial", kit::SignerIdForm::IssuerAndSerial, jvtOk, {}},
        // RFC 5652's implicit [0] 80 len id is refused by the parser.
        {"key identifier 80", kit::SignerIdForm::KeyId80, jvtErrInvalidFormat, {}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        kit::SignedDataPlan plan = signedDataOver({4, 5});
        // Only the form of the signer identifier changes, with content, keys and attributes kept
        // the same.
        plan.signers[0].signerInfo.idForm = c.form;
        ParsedSignedData sd(kit::WriteSignedData(plan));
        ASSERT_EQ(sd.result, c.result);
        if (c.result != jvtOk)
            continue;
        const JvtParsedSignerInfo* si = sd.signerInfo(0);
        // With issuer and serial there is no key identifier, so the view stays empty and compares
        // equal to the empty expected bytes.
        EXPECT_EQ(bytesOf(si->subjectKeyIdentifier), c.keyId);
        EXPECT_EQ(bytesOf(si->digestAlgorithm.algorithmOid), kit::Oid(kit::kOidStreebog256));
        EXPECT_EQ(bytesOf(si->signatureAlgorithm.algorithmOid), kit::Oid(kit::kOidGost2012Key256));
        // The signature is 64 bytes long.
        EXPECT_EQ(CBS_len(&si->signature), 64u);
        // The attribute sets are kept whole and parsed.
        ASSERT_GT(CBS_len(&si->signedAttrs), 0u);
        // The raw views start at the sets' own tags, [0] A0 for signed and [1] A1 for unsigned
        // attributes.
        EXPECT_EQ(CBS_data(&si->signedAttrs)[0], 0xA0);
        EXPECT_EQ(CBS_data(&si->unsignedAttrs)[0], 0xA1);
        // The signed attributes are content type and message digest.
        EXPECT_EQ(JvtListGetSize(si->parsedSignedAttrs.parsedAttributes), 2u);  // content type, digest
        EXPECT_EQ(valueCount(si->parsedSignedAttrs, kit::Oid(kit::kOidMessageDigestAttr)), 1u);
        EXPECT_NE(LocateCounterSignatureAttribute(&si->parsedUnsignedAttrs), nullptr);
    }
}

TEST(JvtParseSignedData, SignerInfosInDocumentOrder)
{
    const Pki& pki = Pki::get();
    kit::SignedDataPlan plan = signedDataOver({6});
    // The second signer uses the TSA identity both to sign and to time-stamp.
    kit::SignerPlan second = kit::ValidSigner(pki.tsaIdentity(), pki.tsaIdentity(), {pki.tsa});
    plan.signers.push_back(second);
    plan.certificates = {pki.leaf, pki.tsa};
    ParsedSignedData sd(kit::WriteSignedData(plan));
    ASSERT_EQ(sd.result, jvtOk);
    ASSERT_EQ(JvtListGetSize(sd.parsed->signerInfos), 2u);
    // Signer infos come back in the order they were written: leaf first, then TSA.
    EXPECT_EQ(bytesOf(sd.signerInfo(0)->subjectKeyIdentifier), cb::keyIdentifierOf(*pki.leafKey));
    EXPECT_EQ(bytesOf(sd.signerInfo(1)->subjectKeyIdentifier), cb::keyIdentifierOf(*pki.tsaKey));
}

TEST(JvtParseSignerInfo, OptionalAttributeSets)
{
    const Pki& pki = Pki::get();
    // Without signed attributes, and without any unsigned attribute (no
    // counter-signature).
    kit::SignedDataPlan plan = signedDataOver({7});
    plan.signers[0].signerInfo.noSignedAttributes = true;
    plan.signers[0].noCounterSignature = true;
    ParsedSignedData sd(kit::WriteSignedData(plan));
    ASSERT_EQ(sd.result, jvtOk);
    const JvtParsedSignerInfo* si = sd.signerInfo(0);
    // Absent attribute sets leave zero-length views and empty parsed lists.
    EXPECT_EQ(CBS_len(&si->signedAttrs), 0u);
    EXPECT_EQ(CBS_len(&si->unsignedAttrs), 0u);
    EXPECT_EQ(JvtListGetSize(si->parsedSignedAttrs.parsedAttributes), 0u);
    EXPECT_EQ(JvtListGetSize(si->parsedUnsignedAttrs.parsedAttributes), 0u);
    EXPECT_EQ(LocateCounterSignatureAttribute(&si->parsedUnsignedAttrs), nullptr);
    (void)pki;

    JvtParsedSignerInfo direct;
    ASSERT_EQ(JvtParsedSignerInfoInit(&direct), jvtOk);
    // An empty SEQUENCE is not a signer info. A null target is an argument error, and Init refuses
    // null as well.
    EXPECT_EQ(JvtParseSignerInfo(view(nvs_test::hexBytes("30 00")), &direct), jvtErrInvalidFormat);
    EXPECT_EQ(JvtParseSignerInfo(view(nvs_test::hexBytes("30 00")), nullptr), jvtErrInvalidArgument);
    JvtParsedSignerInfoDestroy(&direct);
    EXPECT_EQ(JvtParsedSignerInfoInit(nullptr), jvtErrInvalidArgument);
}

TEST(JvtParseSignerInfo, UnsignedAttributesWithZeroOneAndTwoValues)
{
    // These OIDs serve only as three distinct attribute types that the kit adds next to the
    // counter-signature.
    const Bytes zero = kit::Oid("1.2.643.100.1");
    const Bytes one = kit::Oid("1.2.643.100.2");
    const Bytes two = kit::Oid("1.2.643.100.3");
    const Bytes value = nvs_test::hexBytes("02 01 2A");
    kit::SignedDataPlan plan = signedDataOver({8});
    plan.signers[0].signerInfo.extraUnsignedAttributes = {kit::Attribute(zero, {}), kit::Attribute(one, {value}),
                                                          kit::Attribute(two, {value, value})};
    ParsedSignedData sd(kit::WriteSignedData(plan));
    ASSERT_EQ(sd.result, jvtOk);
    const JvtParsedSignerInfo* si = sd.signerInfo(0);
    EXPECT_EQ(valueCount(si->parsedUnsignedAttrs, zero), 0u);
    EXPECT_EQ(valueCount(si->parsedUnsignedAttrs, one), 1u);
    EXPECT_EQ(valueCount(si->parsedUnsignedAttrs, two), 2u);
    const CBS oneType = view(one);
    const CBS twoType = view(two);
    // The single-value lookup finds the one-value attribute and passes over the two-value one.
    const CBS* found = LocateAttributeWithSingleValue(&si->parsedUnsignedAttrs, &oneType);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(bytesOf(*found), value);
    EXPECT_EQ(LocateAttributeWithSingleValue(&si->parsedUnsignedAttrs, &twoType), nullptr);
}

TEST(JvtParseSignerInfo, CounterSignatureAttributeForms)
{
    const struct
    {
        const char* name;
        bool twoValues;
        bool twice;
        bool found;
    } kCases[] = {
        {"once", false, false, true},
        // The attribute twice: the first with exactly one value is found.
        {"twice", false, true, true},
        // One attribute holding the token twice: passed over.
        {"two values", true, false, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        kit::SignedDataPlan plan = signedDataOver({9});
        // These flags change how the kit writes the counter-signature attribute: one value or two,
        // and once or twice.
        plan.signers[0].counterSignatureTwoValues = c.twoValues;
        plan.signers[0].counterSignatureTwice = c.twice;
        ParsedSignedData sd(kit::WriteSignedData(plan));
        ASSERT_EQ(sd.result, jvtOk);
        const CBS* token = LocateCounterSignatureAttribute(&sd.signerInfo(0)->parsedUnsignedAttrs);
        EXPECT_EQ(token != nullptr, c.found);
        if (token == nullptr)
            continue;
        const JvtList* list = sd.signerInfo(0)->parsedUnsignedAttrs.parsedAttributes;
        const auto* first = static_cast<const JvtParsedAttribute*>(JvtListGetFront(list));
        // The lookup returns the stored value itself, not a copy, so it is pointer-equal to the
        // first value of the first unsigned attribute. The comparison relies on the kit writing
        // the counter-signature first.
        EXPECT_EQ(token, JvtListGetFront(first->attributeValues));
    }
}

TEST(ParseCounterSignatureSignedData, TimeStampToken)
{
    const Pki& pki = Pki::get();
    ParsedSignedData sd(kit::WriteSignedData(signedDataOver({10})));
    ASSERT_EQ(sd.result, jvtOk);
    const CBS* token = LocateCounterSignatureAttribute(&sd.signerInfo(0)->parsedUnsignedAttrs);
    ASSERT_NE(token, nullptr);

    JvtParsedSignedData* timestamp = nullptr;
    ASSERT_EQ(JvtParsedSignedData_Create(&timestamp), jvtOk);
    // The token parses as its own signed data, with one signer, the TSA, and the one TSA
    // certificate placed in it by the plan.
    EXPECT_EQ(ParseCounterSignatureSignedData(token, timestamp), jvtOk);
    EXPECT_EQ(JvtListGetSize(timestamp->signerInfos), 1u);
    EXPECT_EQ(JvtListGetSize(timestamp->certificates), 1u);
    const auto* signer = static_cast<const JvtParsedSignerInfo*>(JvtListGetFront(timestamp->signerInfos));
    EXPECT_EQ(bytesOf(signer->subjectKeyIdentifier), cb::keyIdentifierOf(*pki.tsaKey));
    CBS type, content;
    ASSERT_EQ(AsndParseEncapsulatedContentInfo(timestamp->encapContentInfo, &type, &content), asndErrOk);
    // The token's encapsulated content type is the TSTInfo OID.
    EXPECT_EQ(bytesOf(type), kit::Oid(kit::kOidTstInfo));
    JvtParsedSignedData_Destroy(timestamp);

    // A null token and a null target each give jvtErrInvalidArgument.
    EXPECT_EQ(ParseCounterSignatureSignedData(nullptr, timestamp), jvtErrInvalidArgument);
    EXPECT_EQ(ParseCounterSignatureSignedData(token, nullptr), jvtErrInvalidArgument);
}

TEST(ParseCounterSignatureSignedData, ContentThatIsNotSignedData)
{
    const Pki& pki = Pki::get();
    kit::SignedDataPlan plan = signedDataOver({11});
    // The token's outer ContentInfo now declares data instead of signed data. The parse fails with
    // jvtErrInvalidFormat and leaves the target's signer list empty.
    plan.signers[0].timestamp->outerContentType = kit::Oid(kit::kOidData);
    ParsedSignedData sd(kit::WriteSignedData(plan));
    ASSERT_EQ(sd.result, jvtOk);
    const CBS* token = LocateCounterSignatureAttribute(&sd.signerInfo(0)->parsedUnsignedAttrs);
    ASSERT_NE(token, nullptr);
    JvtParsedSignedData* timestamp = nullptr;
    ASSERT_EQ(JvtParsedSignedData_Create(&timestamp), jvtOk);
    EXPECT_EQ(ParseCounterSignatureSignedData(token, timestamp), jvtErrInvalidFormat);
    EXPECT_EQ(JvtListGetSize(timestamp->signerInfos), 0u);
    JvtParsedSignedData_Destroy(timestamp);

    // A value that is no ContentInfo at all.
    const Bytes junk = nvs_test::hexBytes("04 02 00 01");
    const CBS junkView = view(junk);
    ASSERT_EQ(JvtParsedSignedData_Create(&timestamp), jvtOk);
    EXPECT_EQ(ParseCounterSignatureSignedData(&junkView, timestamp), jvtErrInvalidFormat);
    JvtParsedSignedData_Destroy(timestamp);
    (void)pki;
}

}  // namespace
