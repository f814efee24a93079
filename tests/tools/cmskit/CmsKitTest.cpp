// The CMS kit writes what the container-signature library's verification
// rules accept, and each switch of a description breaks exactly the field its
// rule looks at.  Everything is read back with the DER reader alone and every
// signature is checked through the primitives component.
#include "cmskit.h"

#include "CmsView.h"
#include "GostR3411Examples.h"
#include "HexBytes.h"
#include "MiniCert.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace
{

using nvs::cmskit::Bytes;
using nvs::cmskit::Oid;
namespace kit = nvs::cmskit;
using nvs_test::SignedDataView;
using nvs_test::SignerInfoView;

constexpr unsigned kContext0 = CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 0;

// The well-known extended key usage OIDs for code signing and time stamping. They are given to the
// leaf and the TSA certificates in `SetUpTestSuite`.
const char* const kCodeSigning = "1.3.6.1.5.5.7.3.3";
const char* const kTimeStamping = "1.3.6.1.5.5.7.3.8";

// The signer info's digest algorithm must be GOST R 34.11-2012 256 bits
// without parameters, and its signature algorithm one the library pairs
// with it.
void ExpectGost256Algorithms(const SignerInfoView& si)
{
    // Compares encoded AlgorithmIdentifier bytes. A form that carries NULL parameters therefore
    // does not compare equal.
    EXPECT_EQ(si.digestAlgorithm, kit::AlgorithmIdentifier(Oid(kit::kOidStreebog256)));
    EXPECT_TRUE(si.signatureAlgorithm == kit::AlgorithmIdentifier(Oid(kit::kOidGost2012Key256)) ||
                si.signatureAlgorithm == kit::AlgorithmIdentifier(Oid(kit::kOidSignWithStreebog256)));
}

// One signed attribute of |type| with exactly one value, which it returns.
Bytes OnlyValue(const SignerInfoView& si, const char* type)
{
    // Throws, rather than returning, when the type is missing, appears in several attributes, or
    // has several values. A wrong form then fails the calling test loudly.
    const auto found = si.Signed(Oid(type));
    if (found.size() != 1 || found[0]->values.size() != 1)
        throw std::runtime_error(std::string("not exactly one value of ") + type);
    // Returns the whole encoded value element, tag included, which is why callers compare it with
    // `Tlv(...)` results.
    return found[0]->values[0];
}

// A short-form element (contents below 128 bytes), written out by hand so
// that the expectations do not come from the kit's own builder.
Bytes Tlv(std::uint8_t tag, const Bytes& contents)
{
    // Example: `Tlv(0x04, {1, 2})` gives 04 02 01 02.
    Bytes out;
    out.reserve(contents.size() + 2);
    out.push_back(tag);
    out.push_back(static_cast<std::uint8_t>(contents.size()));
    for (std::uint8_t b : contents)
        out.push_back(b);
    return out;
}

// Concatenates encodings so that sequences can be written as `Tlv(0x30, a + b)`.
Bytes operator+(Bytes left, const Bytes& right)
{
    left.reserve(left.size() + right.size());
    for (std::uint8_t b : right)
        left.push_back(b);
    return left;
}

// The identifier the library accepts: A0 len 04 len keyId.
Bytes A0Identifier(const Bytes& keyId)
{
    // With a 20-byte key identifier this is A0 16 04 14 followed by the 20 bytes (0x16 = 22 = 2 +
    // 20).
    return Tlv(0xA0, Tlv(0x04, keyId));
}

// Everything the library's signed-data and time-stamp rules check of one
// signer, with its leaf |signerCertificate| and the token signer's
// |tsaCertificate|; |signingTime| is the time the token vouches for.
void ExpectTrustworthySigner(const SignedDataView& sd, const SignerInfoView& si, const Bytes& signerCertificate,
                             const Bytes& tsaCertificate, der_time_t signingTime)
{
    ExpectGost256Algorithms(si);
    // The signer identifier must carry the signer certificate's own subject key identifier.
    EXPECT_EQ(si.sid, A0Identifier(kit::ReadCertificate(signerCertificate).subjectKeyIdentifier));
    // The content-type attribute must name the type of the encapsulated content.
    EXPECT_EQ(OnlyValue(si, kit::kOidContentTypeAttr), Tlv(0x06, sd.contentType));
    // The message digest attribute must be GOST R 34.11-2012 256 over the encapsulated content
    // bytes.
    EXPECT_EQ(OnlyValue(si, kit::kOidMessageDigestAttr), Tlv(0x04, kit::Streebog256(sd.content)));
    // The signature is checked against the digest of the signed attributes, not of the content.
    EXPECT_TRUE(nvs_test::VerifiesWith(signerCertificate, nvs_test::SignedAttributesDigest(si.signedAttributes, 256),
                                       si.signature));

    // The token: the only value of the only counter-signature attribute.
    const auto counter = si.Unsigned(Oid(kit::kOidCounterSignatureAttr));
    ASSERT_EQ(counter.size(), 1u);
    ASSERT_EQ(counter[0]->values.size(), 1u);
    // The token is a complete ContentInfo holding its own SignedData.
    const SignedDataView token = nvs_test::ReadSignedDataContentInfo(counter[0]->values[0]);
    EXPECT_EQ(token.contentType, Oid(kit::kOidTstInfo));
    ASSERT_EQ(token.signers.size(), 1u);
    const SignerInfoView& ts = token.signers[0];
    ExpectGost256Algorithms(ts);
    // The token signer's digest algorithm must also appear in the token's own digest set.
    EXPECT_NE(std::find(token.digestAlgorithms.begin(), token.digestAlgorithms.end(), ts.digestAlgorithm),
              token.digestAlgorithms.end());
    EXPECT_EQ(ts.sid, A0Identifier(kit::ReadCertificate(tsaCertificate).subjectKeyIdentifier));

    const nvs_test::TstInfoView tst = nvs_test::ReadTstInfo(token.content);
    EXPECT_EQ(tst.imprintAlgorithm, kit::AlgorithmIdentifier(Oid(kit::kOidStreebog256)));
    // The imprint is the digest of the outer signature value, which ties the token to that one
    // signature.
    EXPECT_EQ(tst.imprint, kit::Streebog256(si.signature));
    EXPECT_FALSE(tst.hasExtensions);

    EXPECT_EQ(OnlyValue(ts, kit::kOidContentTypeAttr), Tlv(0x06, Oid(kit::kOidTstInfo)));
    EXPECT_EQ(OnlyValue(ts, kit::kOidMessageDigestAttr), Tlv(0x04, kit::Streebog256(token.content)));
    // The signing-time value is decoded back to `der_time_t` so that it can be compared with the
    // expected time.
    CBS time;
    const Bytes timeElement = OnlyValue(ts, kit::kOidSigningTimeAttr);
    CBS_init(&time, timeElement.data(), timeElement.size());
    der_time_t read = 0;
    ASSERT_TRUE(CBS_get_asn1_time(&time, &read));
    EXPECT_EQ(read, signingTime);
    EXPECT_TRUE(nvs_test::VerifiesWith(tsaCertificate, nvs_test::SignedAttributesDigest(ts.signedAttributes, 256),
                                       ts.signature));
}

// Builds three identities once per suite: a root with no issuer, and a leaf and a TSA certificate
// issued by it. They live on the heap until `TearDownTestSuite`.
class CmsKit : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_root = new nvs_test::MiniIdentity(
            nvs_test::MakeMiniCert({"kit root", nvs_test::MiniKey(), nullptr, {0x10}, true, {}, {}}));
        s_leaf = new nvs_test::MiniIdentity(nvs_test::MakeMiniCert(
            {"kit leaf", nvs_test::MiniKey(), s_root, {0x11}, false, {kCodeSigning}, {"1.2.3.4"}}));
        s_tsa = new nvs_test::MiniIdentity(
            nvs_test::MakeMiniCert({"kit tsa", nvs_test::MiniKey(), s_root, {0x12}, false, {kTimeStamping}, {}}));
    }
    static void TearDownTestSuite()
    {
        delete s_root;
        delete s_leaf;
        delete s_tsa;
    }

    // Gives every test a fresh copy to change: two file digests, the leaf as signer with only its
    // own certificate, and a TSA token that carries the TSA certificate.
    static kit::CatalogPlan Valid()
    {
        return kit::ValidCatalog({Digest("a.txt"), Digest("b.txt")}, s_leaf->identity, {s_leaf->identity.certificate},
                                 s_tsa->identity, {s_tsa->identity.certificate});
    }

    // The extra content is the name with a zero byte after each character, then two zero bytes.
    // For "a.txt" that is 5 × 2 + 2 = 12 bytes. The same bytes are built by `mixed` in
    // `CmsKitSample`.
    static Bytes Digest(const std::string& name)
    {
        Bytes mixed;
        for (char c : name)
        {
            mixed.push_back(static_cast<std::uint8_t>(c));
            mixed.push_back(0);
        }
        mixed.insert(mixed.end(), {0, 0});
        return kit::CatalogDigest(Bytes(name.begin(), name.end()), mixed);
    }

    static nvs_test::MiniIdentity* s_root;
    static nvs_test::MiniIdentity* s_leaf;
    static nvs_test::MiniIdentity* s_tsa;
};

nvs_test::MiniIdentity* CmsKit::s_root = nullptr;
nvs_test::MiniIdentity* CmsKit::s_leaf = nullptr;
nvs_test::MiniIdentity* CmsKit::s_tsa = nullptr;

TEST_F(CmsKit, ValidCatalogMeetsEveryRuleOfTheSignedDataCheck)
{
    // Written by the kit, then read back only with the DER reader.
    const Bytes catalog = kit::WriteCatalog(Valid());
    const SignedDataView sd = nvs_test::ReadSignedDataContentInfo(catalog);

    EXPECT_EQ(sd.digestAlgorithms, std::vector<Bytes>{kit::AlgorithmIdentifier(Oid(kit::kOidStreebog256))});
    EXPECT_EQ(sd.contentType, Oid(kit::kOidCatalogContent));
    // The outer set holds just the leaf certificate. The TSA certificate travels only inside the
    // token.
    EXPECT_EQ(sd.certificates, std::vector<Bytes>{s_leaf->identity.certificate});
    ASSERT_EQ(sd.signers.size(), 1u);
    ExpectTrustworthySigner(sd, sd.signers[0], s_leaf->identity.certificate, s_tsa->identity.certificate,
                            kit::kSigningTime);
    // The content signer carries no signing-time attribute. Only the token signer does.
    EXPECT_TRUE(sd.signers[0].Signed(Oid(kit::kOidSigningTimeAttr)).empty());

    // The content holds one entry, which lists both digests in the order they were given.
    const auto entries = nvs_test::ReadHashContainer(sd.content);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].digestAlgorithm, kit::AlgorithmIdentifier(Oid(kit::kOidStreebog256)));
    EXPECT_EQ(entries[0].digests, (std::vector<Bytes>{Digest("a.txt"), Digest("b.txt")}));
}

TEST_F(CmsKit, CatalogDigestChainsTheAdditionalContent)
{
    // Both checks follow from the kit's output: an empty extra content still hashes twice, and
    // different extra contents give different digests.
    const Bytes content{'x', 'y'};
    // An empty additional content still re-hashes.
    EXPECT_EQ(kit::CatalogDigest(content, {}), kit::Streebog256(kit::Streebog256(content)));
    EXPECT_NE(kit::CatalogDigest(content, {'a', 0}), kit::CatalogDigest(content, {'b', 0}));
    // GOST R 34.11-2012, example M1 (256 bits).
    EXPECT_EQ(kit::Streebog256(gost_examples::streebogM1()), nvs_test::hexBytes(gost_examples::kStreebogM1Digest256));
}

// One switch per verification rule: the catalog stays readable and the
// switch changes what its rule looks at.
TEST_F(CmsKit, EachSwitchBreaksItsField)
{
    using Check = std::function<void(const SignedDataView&)>;
    // `at(0)` throws when there is no signer, so a broken case fails inside `ASSERT_NO_THROW`
    // instead of reading past the end.
    const auto first = [](const SignedDataView& sd) -> const SignerInfoView& { return sd.signers.at(0); };
    // The token is the first value of the first counter-signature attribute. `at` throws when
    // either is missing.
    const auto tokenOf = [first](const SignedDataView& sd)
    {
        const auto counter = first(sd).Unsigned(Oid(kit::kOidCounterSignatureAttr));
        return nvs_test::ReadSignedDataContentInfo(counter.at(0)->values.at(0));
    };
    // Checks the first signer's signature with the leaf certificate over the signed-attribute
    // digest.
    const auto leafVerifies = [first](const SignedDataView& sd)
    {
        return nvs_test::VerifiesWith(s_leaf->identity.certificate,
                                      nvs_test::SignedAttributesDigest(first(sd).signedAttributes, 256),
                                      first(sd).signature);
    };
    // Each case changes one field of a copy of `Valid()`, then either expects the reader to refuse
    // the result (`malformed`) or runs `check` on what was read.
    const struct
    {
        const char* name;
        std::function<void(kit::CatalogPlan&)> mutate;
        Check check;
        bool malformed = false;  // a strict CMS reader refuses the catalog
    } kCases[] = {
        // Counter-signature attribute.
        {"no counter-signature", [](kit::CatalogPlan& s) { s.signedData.signers[0].noCounterSignature = true; },
         [first](const SignedDataView& sd) { EXPECT_FALSE(first(sd).hasUnsigned); }},
        {"token twice in one attribute",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].counterSignatureTwoValues = true; },
         [first](const SignedDataView& sd)
         {
             const auto a = first(sd).Unsigned(Oid(kit::kOidCounterSignatureAttr));
             ASSERT_EQ(a.size(), 1u);
             EXPECT_EQ(a[0]->values.size(), 2u);
         }},
        {"counter-signature attribute twice",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].counterSignatureTwice = true; },
         [first](const SignedDataView& sd)
         { EXPECT_EQ(first(sd).Unsigned(Oid(kit::kOidCounterSignatureAttr)).size(), 2u); }},
        // The token.
        {"token with two signer infos",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].timestamp->twoSignerInfos = true; },
         [tokenOf](const SignedDataView& sd) { EXPECT_EQ(tokenOf(sd).signers.size(), 2u); }},
        {"imprint over other bytes",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].timestamp->imprintOverOtherBytes = true; },
         [first, tokenOf](const SignedDataView& sd)
         { EXPECT_NE(nvs_test::ReadTstInfo(tokenOf(sd).content).imprint, kit::Streebog256(first(sd).signature)); }},
        {"imprint algorithm with NULL parameters",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].timestamp->imprintNullParameters = true; },
         [tokenOf](const SignedDataView& sd)
         {
             EXPECT_EQ(nvs_test::ReadTstInfo(tokenOf(sd).content).imprintAlgorithm,
                       kit::AlgorithmIdentifier(Oid(kit::kOidStreebog256), true));
         }},
        {"token content not TSTInfo",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].timestamp->contentType = Oid(kit::kOidData); },
         [tokenOf](const SignedDataView& sd) { EXPECT_EQ(tokenOf(sd).contentType, Oid(kit::kOidData)); }},
        {"critical TSTInfo extension",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].timestamp->criticalExtension = true; },
         [tokenOf](const SignedDataView& sd)
         { EXPECT_TRUE(nvs_test::ReadTstInfo(tokenOf(sd).content).hasExtensions); }},
        {"token without signing time",
         [](kit::CatalogPlan& s)
         { s.signedData.signers[0].timestamp->signer.signingTimeForm = kit::AttributeForm::Missing; },
         [tokenOf](const SignedDataView& sd)
         { EXPECT_TRUE(tokenOf(sd).signers.at(0).Signed(Oid(kit::kOidSigningTimeAttr)).empty()); }},
        {"token signer without signed attributes",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].timestamp->signer.noSignedAttributes = true; },
         [tokenOf](const SignedDataView& sd) { EXPECT_TRUE(tokenOf(sd).signers.at(0).signedAttributes.empty()); }},
        {"token signature broken",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].timestamp->signer.corruptSignature = true; },
         [tokenOf](const SignedDataView& sd)
         {
             const SignerInfoView ts = tokenOf(sd).signers.at(0);
             EXPECT_FALSE(nvs_test::VerifiesWith(s_tsa->identity.certificate,
                                                 nvs_test::SignedAttributesDigest(ts.signedAttributes, 256),
                                                 ts.signature));
         }},
        {"token digest algorithm not in its set",
         [](kit::CatalogPlan& s)
         {
             // The token's set then lacks the 256-bit algorithm that its signer still names.
             s.signedData.signers[0].timestamp->digestAlgorithms =
                 std::vector<Bytes>{kit::AlgorithmIdentifier(Oid(kit::kOidStreebog512))};
         },
         [tokenOf](const SignedDataView& sd) {
             EXPECT_EQ(tokenOf(sd).digestAlgorithms,
                       std::vector<Bytes>{kit::AlgorithmIdentifier(Oid(kit::kOidStreebog512))});
         }},
        // The content signer's own fields.
        {"message digest of other content",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].signerInfo.messageDigest = kit::AttributeForm::OtherValue; },
         [first, leafVerifies](const SignedDataView& sd)
         {
             // Only the attribute value differs. The signature is still valid over what was
             // written.
             EXPECT_NE(OnlyValue(first(sd), kit::kOidMessageDigestAttr), Tlv(0x04, kit::Streebog256(sd.content)));
             EXPECT_TRUE(leafVerifies(sd));
         }},
        {"content type of other content",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].signerInfo.contentType = kit::AttributeForm::OtherValue; },
         [first](const SignedDataView& sd)
         { EXPECT_EQ(OnlyValue(first(sd), kit::kOidContentTypeAttr), Tlv(0x06, Oid(kit::kOidData))); }},
        {"content type missing",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].signerInfo.contentType = kit::AttributeForm::Missing; },
         [first](const SignedDataView& sd) { EXPECT_TRUE(first(sd).Signed(Oid(kit::kOidContentTypeAttr)).empty()); }},
        {"signed attributes missing",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].signerInfo.noSignedAttributes = true; },
         [first](const SignedDataView& sd)
         {
             EXPECT_TRUE(first(sd).signedAttributes.empty());
             // The signature then covers the content digest itself.
             EXPECT_TRUE(nvs_test::VerifiesWith(s_leaf->identity.certificate, kit::Streebog256(sd.content),
                                                first(sd).signature));
         }},
        {"NULL digest parameters",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].signerInfo.nullDigestParameters = true; },
         [first](const SignedDataView& sd)
         {
             // The NULL parameters appear both in the signer info and in the outer digest set.
             EXPECT_EQ(first(sd).digestAlgorithm, kit::AlgorithmIdentifier(Oid(kit::kOidStreebog256), true));
             EXPECT_EQ(sd.digestAlgorithms.at(0), first(sd).digestAlgorithm);
         }},
        {"NULL parameters only in the digest set",
         [](kit::CatalogPlan& s) {
             s.signedData.digestAlgorithms =
                 std::vector<Bytes>{kit::AlgorithmIdentifier(Oid(kit::kOidStreebog256), true)};
         },
         [first](const SignedDataView& sd)
         {
             // Here the set carries NULL parameters while the signer does not, so the two
             // encodings differ.
             EXPECT_EQ(sd.digestAlgorithms,
                       std::vector<Bytes>{kit::AlgorithmIdentifier(Oid(kit::kOidStreebog256), true)});
             EXPECT_EQ(first(sd).digestAlgorithm, kit::AlgorithmIdentifier(Oid(kit::kOidStreebog256)));
         }},
        {"signature algorithm of the other size",
         [](kit::CatalogPlan& s)
         { s.signedData.signers[0].signerInfo.signatureAlgorithmOid = Oid(kit::kOidGost2012Key512); },
         [first](const SignedDataView& sd)
         { EXPECT_EQ(first(sd).signatureAlgorithm, kit::AlgorithmIdentifier(Oid(kit::kOidGost2012Key512))); }},
        {"80-form signer identifier",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].signerInfo.idForm = kit::SignerIdForm::KeyId80; },
         [first](const SignedDataView& sd)
         {
             // Tag 0x80 with length 20, followed by the leaf's key identifier.
             Bytes expected{0x80, 20};
             expected.insert(expected.end(), s_leaf->keyId.begin(), s_leaf->keyId.end());
             EXPECT_EQ(first(sd).sid, expected);
         }},
        {"content signature broken",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].signerInfo.corruptSignature = true; },
         [leafVerifies](const SignedDataView& sd) { EXPECT_FALSE(leafVerifies(sd)); }},
        {"signed by another key",
         [](kit::CatalogPlan& s) { s.signedData.signers[0].signerInfo.otherKey = nvs_test::MiniKey(); },
         [leafVerifies](const SignedDataView& sd) { EXPECT_FALSE(leafVerifies(sd)); }},
        // The signed data.
        {"root inside the signed data and an extra certificate",
         [](kit::CatalogPlan& s)
         {
             // Adds the root and the TSA certificates around the leaf, and checks that their order
             // is kept.
             s.signedData.certificates = {s_root->identity.certificate, s_leaf->identity.certificate,
                                          s_tsa->identity.certificate};
         },
         [](const SignedDataView& sd)
         {
             EXPECT_EQ(sd.certificates, (std::vector<Bytes>{s_root->identity.certificate, s_leaf->identity.certificate,
                                                            s_tsa->identity.certificate}));
         }},
        {"two signer infos, the first untrusted",
         [](kit::CatalogPlan& s)
         {
             // Puts a copy of the valid signer in front and removes its counter-signature. The
             // second signer must still pass every check.
             s.signedData.signers.insert(s.signedData.signers.begin(), s.signedData.signers[0]);
             s.signedData.signers[0].noCounterSignature = true;
         },
         [](const SignedDataView& sd)
         {
             ASSERT_EQ(sd.signers.size(), 2u);
             EXPECT_FALSE(sd.signers[0].hasUnsigned);
             ExpectTrustworthySigner(sd, sd.signers[1], s_leaf->identity.certificate, s_tsa->identity.certificate,
                                     kit::kSigningTime);
         }},
        {"digest set without GOST R 34.11-2012 256 bits",
         [](kit::CatalogPlan& s)
         { s.signedData.digestAlgorithms = std::vector<Bytes>{kit::AlgorithmIdentifier(Oid(kit::kOidStreebog512))}; },
         [](const SignedDataView& sd)
         { EXPECT_EQ(sd.digestAlgorithms, std::vector<Bytes>{kit::AlgorithmIdentifier(Oid(kit::kOidStreebog512))}); }},
        {"encapsulated content with a constructed OCTET STRING",
         [](kit::CatalogPlan& s)
         {
             // A hand-built eContentInfo: SEQUENCE { OID, [0] { constructed OCTET STRING (0x24)
             // holding a primitive OCTET STRING } }. The writer takes it as given, and the reader
             // must refuse it.
             s.signedData.encapsulatedContentInfo =
                 Tlv(0x30, Tlv(0x06, Oid(kit::kOidCatalogContent)) + Tlv(0xA0, Tlv(0x24, Tlv(0x04, {1}))));
         },
         [](const SignedDataView&) {}, true},
        {"content type of an embedded signature",
         [](kit::CatalogPlan& s) { s.signedData.contentType = Oid(kit::kOidEmbeddedContent); },
         [first](const SignedDataView& sd)
         {
             EXPECT_EQ(sd.contentType, Oid(kit::kOidEmbeddedContent));
             // The signer still signs the content type it is written under.
             EXPECT_EQ(OnlyValue(first(sd), kit::kOidContentTypeAttr), Tlv(0x06, Oid(kit::kOidEmbeddedContent)));
         }},
    };
    // Each case starts from a fresh `Valid()` plan. Writing must never throw, and an exception
    // inside `check` becomes a test failure instead of aborting the loop.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        kit::CatalogPlan plan = Valid();
        c.mutate(plan);
        Bytes catalog;
        ASSERT_NO_THROW(catalog = kit::WriteCatalog(plan));
        if (c.malformed)
        {
            EXPECT_THROW(nvs_test::ReadSignedDataContentInfo(catalog), std::runtime_error);
            continue;
        }
        SignedDataView sd;
        ASSERT_NO_THROW(sd = nvs_test::ReadSignedDataContentInfo(catalog));
        ASSERT_NO_THROW(c.check(sd));
    }
}

TEST_F(CmsKit, SignerIdentifierForms)
{
    const kit::CertificateFields leaf = kit::ReadCertificate(s_leaf->identity.certificate);
    // The key identifier forms expect SignerInfo version 3. Issuer and serial number expects
    // version 1.
    const struct
    {
        const char* name;
        kit::SignerIdForm form;
        Bytes sid;
        std::uint64_t version;
    } kCases[] = {
        {"A0: the form the library accepts", kit::SignerIdForm::KeyIdA0, A0Identifier(s_leaf->keyId), 3},
        {"80: RFC 5652's implicit tag, refused", kit::SignerIdForm::KeyId80, Tlv(0x80, s_leaf->keyId), 3},
        {"issuer and serial number", kit::SignerIdForm::IssuerAndSerial,
         Tlv(0x30, leaf.issuer + Tlv(0x02, leaf.serialNumber)), 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        kit::CatalogPlan plan = Valid();
        plan.signedData.signers[0].signerInfo.idForm = c.form;
        const SignedDataView sd = nvs_test::ReadSignedDataContentInfo(kit::WriteCatalog(plan));
        EXPECT_EQ(sd.signers.at(0).sid, c.sid);
        EXPECT_EQ(sd.signers.at(0).version, c.version);
    }
    // A key identifier of the description wins over the certificate's.
    kit::CatalogPlan plan = Valid();
    // A key identifier set in the description is used even though the certificate has its own.
    plan.signedData.signers[0].signerInfo.keyId = {1, 2, 3};
    EXPECT_EQ(nvs_test::ReadSignedDataContentInfo(kit::WriteCatalog(plan)).signers.at(0).sid, A0Identifier({1, 2, 3}));
}

// The forms of one signed attribute: how many attributes of the type, how
// many values, and whether the one value is the right one.
TEST_F(CmsKit, SignedAttributeForms)
{
    const struct
    {
        const char* name;
        kit::AttributeForm form;
        std::size_t attributes;
        std::size_t values;  // of the first attribute
        bool right;          // the first value is the right one
    } kCases[] = {
        {"right", kit::AttributeForm::Right, 1, 1, true},
        {"missing", kit::AttributeForm::Missing, 0, 0, false},
        {"other value", kit::AttributeForm::OtherValue, 1, 1, false},
        {"twice", kit::AttributeForm::Twice, 2, 1, true},
        {"two values", kit::AttributeForm::TwoValues, 1, 2, true},
        {"wrong type", kit::AttributeForm::WrongType, 1, 1, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The message digest of a content signer and the signing time of a
        // token signer, each under the same form.
        kit::CatalogPlan plan = Valid();
        // The same form is applied to two different attributes in two different signers.
        plan.signedData.signers[0].signerInfo.messageDigest = c.form;
        plan.signedData.signers[0].timestamp->signer.signingTimeForm = c.form;
        const SignedDataView sd = nvs_test::ReadSignedDataContentInfo(kit::WriteCatalog(plan));
        const SignerInfoView& si = sd.signers.at(0);
        const SignedDataView token =
            nvs_test::ReadSignedDataContentInfo(si.Unsigned(Oid(kit::kOidCounterSignatureAttr)).at(0)->values.at(0));
        const SignerInfoView& ts = token.signers.at(0);

        const Bytes rightDigest = Tlv(0x04, kit::Streebog256(sd.content));
        Bytes rightTime;
        {
            // Encodes `kSigningTime` with the same time encoder that the reader's decoder matches.
            // The 16 is only the initial capacity.
            CBB cbb;
            ASSERT_TRUE(CBB_init(&cbb, 16));
            ASSERT_TRUE(CBB_add_asn1_time(&cbb, kit::kSigningTime));
            rightTime.assign(CBB_data(&cbb), CBB_data(&cbb) + CBB_len(&cbb));
            CBB_cleanup(&cbb);
        }
        const struct
        {
            std::vector<const nvs_test::AttributeView*> found;
            Bytes right;
        } kSeen[] = {{si.Signed(Oid(kit::kOidMessageDigestAttr)), rightDigest},
                     {ts.Signed(Oid(kit::kOidSigningTimeAttr)), rightTime}};
        // For both attributes: the number of attributes, the number of values in the first, and
        // whether each value equals the right one.
        for (const auto& seen : kSeen)
        {
            ASSERT_EQ(seen.found.size(), c.attributes);
            if (c.attributes == 0)
                continue;
            ASSERT_EQ(seen.found[0]->values.size(), c.values);
            EXPECT_EQ(seen.found[0]->values[0] == seen.right, c.right);
            for (const auto* a : seen.found)
                for (const Bytes& v : a->values)
                    EXPECT_EQ(v == seen.right, c.right);
        }
        // Every form keeps the signature right over what was written.
        EXPECT_TRUE(nvs_test::VerifiesWith(s_leaf->identity.certificate,
                                           nvs_test::SignedAttributesDigest(si.signedAttributes, 256), si.signature));
    }
}

TEST_F(CmsKit, ChainOfThreeAndTheSigningTimeOfTheToken)
{
    // A chain of three: the root issues the intermediate, and the intermediate issues the leaf.
    const nvs_test::MiniIdentity intermediate = nvs_test::MakeMiniCert(
        {"kit intermediate", nvs_test::MiniKey(), s_root, {0x20}, true, {kCodeSigning}, {"1.2.3"}});
    const nvs_test::MiniIdentity leaf = nvs_test::MakeMiniCert(
        {"kit leaf 2", nvs_test::MiniKey(), &intermediate, {0x21}, false, {kCodeSigning}, {"1.2.3.4"}});
    kit::CatalogPlan plan = kit::ValidCatalog({Digest("c.bin")}, leaf.identity,
                                              {leaf.identity.certificate, intermediate.identity.certificate},
                                              s_tsa->identity, {s_tsa->identity.certificate});
    const der_time_t later = kit::kSigningTime + UINT64_C(864000000000);  // one day
    // Only the token's generation time changes. The token signer's signing time is not set here.
    plan.signedData.signers[0].timestamp->genTime = later;

    const SignedDataView sd = nvs_test::ReadSignedDataContentInfo(kit::WriteCatalog(plan));
    // Both chain certificates are written in the given order.
    EXPECT_EQ(sd.certificates, (std::vector<Bytes>{leaf.identity.certificate, intermediate.identity.certificate}));
    ASSERT_EQ(sd.signers.size(), 1u);
    // The token signer's signing time follows the token's generation time
    // unless the description sets it.
    ExpectTrustworthySigner(sd, sd.signers[0], leaf.identity.certificate, s_tsa->identity.certificate, later);
    // An explicit signing time for the token signer overrides the generation time.
    plan.signedData.signers[0].timestamp->signer.signingTime = kit::kSigningTime;
    const SignedDataView pinned = nvs_test::ReadSignedDataContentInfo(kit::WriteCatalog(plan));
    ExpectTrustworthySigner(pinned, pinned.signers[0], leaf.identity.certificate, s_tsa->identity.certificate,
                            kit::kSigningTime);
}

// The generic writer: the payload of an embedded signature container and
// a revocation database's signature are signed data over other content.
TEST_F(CmsKit, SignedDataOverAnyContent)
{
    const Bytes digest = kit::Streebog256({'f', 'i', 'l', 'e'});
    const Bytes content = kit::WriteEmbeddedContent(kit::AlgorithmIdentifier(Oid(kit::kOidStreebog256)), digest);
    // The expected bytes are built by hand: SEQUENCE { SEQUENCE { digest OID }, OCTET STRING
    // digest }, with no parameters.
    EXPECT_EQ(content, Tlv(0x30, Tlv(0x30, Tlv(0x06, Oid(kit::kOidStreebog256))) + Tlv(0x04, digest)));

    kit::SignedDataPlan plan;
    plan.contentType = Oid(kit::kOidEmbeddedContent);
    plan.content = content;
    plan.certificates = {s_leaf->identity.certificate};
    plan.signers = {kit::ValidSigner(s_leaf->identity, s_tsa->identity, {s_tsa->identity.certificate})};
    const Bytes signedData = kit::WriteSignedData(plan);
    // `ReadSignedData` reads a bare SignedData, not one wrapped in a ContentInfo.
    const SignedDataView sd = nvs_test::ReadSignedData(signedData);
    EXPECT_EQ(sd.contentType, Oid(kit::kOidEmbeddedContent));
    EXPECT_EQ(sd.content, content);
    ASSERT_EQ(sd.signers.size(), 1u);
    ExpectTrustworthySigner(sd, sd.signers[0], s_leaf->identity.certificate, s_tsa->identity.certificate,
                            kit::kSigningTime);

    // The payload: ContentInfo { embedded payload type, [0] SET OF SignedData }
    // in the given order.
    const Bytes other = kit::WriteSignedData(plan);
    const nvs_test::ContentInfoView payload = nvs_test::ReadContentInfo(kit::WriteEmbeddedPayload({signedData, other}));
    EXPECT_EQ(payload.contentType, Oid(kit::kOidEmbeddedPayload));
    // Both SignedData elements appear in the set in the order given.
    EXPECT_EQ(nvs_test::ReadElements(payload.content, CBS_ASN1_SET), (std::vector<Bytes>{signedData, other}));

    // Detached: no eContent, the signature still over the content's digest.
    plan.detached = true;
    const SignedDataView detached = nvs_test::ReadSignedData(kit::WriteSignedData(plan));
    EXPECT_FALSE(detached.hasContent);
    // Without eContent, the message digest is still computed over the content that was given.
    EXPECT_EQ(OnlyValue(detached.signers.at(0), kit::kOidMessageDigestAttr), Tlv(0x04, kit::Streebog256(content)));
}

// A 512-bit key signs with GOST R 34.11-2012 512 bits and names both
// algorithms of its size; a 256-bit signer can be made to name them.
TEST_F(CmsKit, AlgorithmsFollowTheKeySize)
{
    const nvs_test::MiniIdentity big =
        nvs_test::MakeMiniCert({"kit 512", nvs_test::MiniKey(100), s_root, {0x30}, false, {kCodeSigning}, {"1.2.3.4"}});
    kit::SignedDataPlan plan;
    plan.contentType = Oid(kit::kOidData);
    plan.content = {1, 2, 3};
    plan.signers = {kit::ValidSigner(big.identity, s_tsa->identity, {s_tsa->identity.certificate})};
    // The second signer is a copy switched to the 256-bit leaf identity, but told to name the
    // 512-bit algorithms.
    plan.signers.push_back(plan.signers[0]);
    plan.signers[1].signerInfo.signer = s_leaf->identity;
    plan.signers[1].signerInfo.digestAlgorithmOid = Oid(kit::kOidStreebog512);
    plan.signers[1].signerInfo.signatureAlgorithmOid = Oid(kit::kOidSignWithStreebog512);
    const SignedDataView sd = nvs_test::ReadSignedData(kit::WriteSignedData(plan));

    // The outer set lists the 512-bit digest once, although both signers use it.
    EXPECT_EQ(sd.digestAlgorithms, std::vector<Bytes>{kit::AlgorithmIdentifier(Oid(kit::kOidStreebog512))});
    ASSERT_EQ(sd.signers.size(), 2u);
    const SignerInfoView& si = sd.signers[0];
    EXPECT_EQ(si.digestAlgorithm, kit::AlgorithmIdentifier(Oid(kit::kOidStreebog512)));
    EXPECT_EQ(si.signatureAlgorithm, kit::AlgorithmIdentifier(Oid(kit::kOidGost2012Key512)));
    EXPECT_EQ(OnlyValue(si, kit::kOidMessageDigestAttr), Tlv(0x04, kit::Streebog512(sd.content)));
    // The 512-bit signature is verified over a 512-bit digest of the signed attributes.
    EXPECT_TRUE(nvs_test::VerifiesWith(big.identity.certificate,
                                       nvs_test::SignedAttributesDigest(si.signedAttributes, 512), si.signature));
    // The 256-bit key signs the 512-bit digest it was told to name.
    const SignerInfoView& named = sd.signers[1];
    EXPECT_EQ(named.signatureAlgorithm, kit::AlgorithmIdentifier(Oid(kit::kOidSignWithStreebog512)));
    EXPECT_EQ(OnlyValue(named, kit::kOidMessageDigestAttr), Tlv(0x04, kit::Streebog512(sd.content)));
}

TEST_F(CmsKit, ReadsTheCertificateFieldsItNeeds)
{
    const kit::CertificateFields leaf = kit::ReadCertificate(s_leaf->identity.certificate);
    EXPECT_EQ(leaf.subjectKeyIdentifier, s_leaf->keyId);
    EXPECT_EQ(leaf.serialNumber, Bytes{0x11});
    const Bytes cn{'k', 'i', 't', ' ', 'r', 'o', 'o', 't'};
    EXPECT_EQ(leaf.issuer, Tlv(0x30, Tlv(0x31, Tlv(0x30, Tlv(0x06, {0x55, 0x04, 0x03}) + Tlv(0x0C, cn)))));

    // Refused inputs: nothing, one extra byte, one byte missing, and a SEQUENCE that is not a
    // certificate.
    Bytes trailing = s_leaf->identity.certificate;
    trailing.push_back(0);
    Bytes truncated = s_leaf->identity.certificate;
    truncated.pop_back();
    const struct
    {
        const char* name;
        Bytes der;
    } kRefused[] = {
        {"empty", {}},
        {"a byte after the certificate", trailing},
        {"truncated", truncated},
        {"not a certificate", Tlv(0x30, Tlv(0x02, {0x01}))},
    };
    for (const auto& c : kRefused)
    {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(kit::ReadCertificate(c.der), std::runtime_error);
    }
    // A signer whose certificate cannot be read cannot be named by it; a
    // key identifier of the description is enough.
    kit::CatalogPlan plan = Valid();
    // An empty SEQUENCE cannot be read as a certificate, so the writer cannot derive the
    // identifier and throws. A key identifier given in the description lets it write.
    plan.signedData.signers[0].signerInfo.signer.certificate = Tlv(0x30, Bytes{});
    EXPECT_THROW(kit::WriteCatalog(plan), std::runtime_error);
    plan.signedData.signers[0].signerInfo.keyId = {9};
    EXPECT_EQ(nvs_test::ReadSignedDataContentInfo(kit::WriteCatalog(plan)).signers.at(0).sid, A0Identifier({9}));
}

// The committed sample, made by the kit and checked by OpenSSL (see
// vectors/make_vectors.sh and its *.verify.txt): it still reads as a
// trustworthy catalog, and OpenSSL's GOST R 34.11-2012 digest of the signer's
// signature value is the token's message imprint.
TEST(CmsKitSample, CommittedCatalogMeetsEveryRule)
{
    // Reads a whole committed file in binary mode from `CMSKIT_VECTORS_DIR`. It throws when the
    // file cannot be opened.
    const auto load = [](const std::string& name)
    {
        std::ifstream in(std::string(CMSKIT_VECTORS_DIR) + "/" + name, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + name);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const Bytes catalog = load("valid-catalog.der");
    const Bytes leaf = load("leaf.der");
    const Bytes tsa = load("tsa.der");
    const SignedDataView sd = nvs_test::ReadSignedDataContentInfo(catalog);
    ASSERT_EQ(sd.signers.size(), 1u);
    EXPECT_EQ(sd.certificates, std::vector<Bytes>{leaf});
    ExpectTrustworthySigner(sd, sd.signers[0], leaf, tsa, kit::kSigningTime);

    // The same extra content as `CmsKit::Digest`, but the digests here are over the committed file
    // contents, not over the names.
    const auto mixed = [](const std::string& name)
    {
        Bytes out;
        for (char c : name)
        {
            out.push_back(static_cast<std::uint8_t>(c));
            out.push_back(0);
        }
        out.insert(out.end(), {0, 0});
        return out;
    };
    const auto entries = nvs_test::ReadHashContainer(sd.content);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].digests, (std::vector<Bytes>{kit::CatalogDigest(load("a.txt"), mixed("a.txt")),
                                                      kit::CatalogDigest(load("b.txt"), mixed("b.txt"))}));

    // The counter-signature value must be exactly the committed token bytes.
    const Bytes token = load("valid-catalog.token.der");
    EXPECT_EQ(sd.signers[0].Unsigned(Oid(kit::kOidCounterSignatureAttr)).at(0)->values.at(0), token);
    EXPECT_EQ(load("valid-catalog.signature.bin"), sd.signers[0].signature);
    // The digest is stored as hex text and converted with `hexBytes` before the comparison.
    const Bytes opensslDigestText = load("valid-catalog.signature.md_gost12_256.txt");
    const std::string hex(opensslDigestText.begin(), opensslDigestText.end());
    EXPECT_EQ(nvs_test::ReadTstInfo(nvs_test::ReadSignedDataContentInfo(token).content).imprint,
              nvs_test::hexBytes(hex));

    // The tampered twin, which OpenSSL refuses, lists the same content under
    // a message digest of other content.
    const SignedDataView tampered = nvs_test::ReadSignedDataContentInfo(load("tampered-catalog.der"));
    // Same content as the valid sample, but its message digest attribute does not match that
    // content.
    EXPECT_EQ(tampered.content, sd.content);
    EXPECT_NE(OnlyValue(tampered.signers.at(0), kit::kOidMessageDigestAttr),
              Tlv(0x04, kit::Streebog256(tampered.content)));
}

}  // namespace
