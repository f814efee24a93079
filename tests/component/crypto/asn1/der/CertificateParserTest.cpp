// Certificate parsing: one table over the test builder's variants, hex
// tables for the extension readers' edge cases, the GOST key helpers, and
// the OpenSSL-made certificates.
#include "HexBytes.h"
#include "cert_builder.h"
#include "certificate_parser.h"
#include "well_known_oids.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

namespace
{

using nvs::certbuilder::Bytes;
using nvs::certbuilder::CertificateDescription;
using nvs::testsigner::SigningKey;
using nvs_test::hexBytes;
namespace cb = nvs::certbuilder;

// The curve numbers go straight to SigningKey::generate and cb::paramSetOidOf. The tests treat
// values up to 3 as the sets that must name a digest, values below 100 as 256-bit keys and the
// rest as 512-bit keys.
const int kAllCurves[] = {1, 2, 3, 4, 100, 101, 102};

// The view borrows the vector's storage, so the vector must outlive every use of the view and of
// any views the parser derives from it.
CBS view(const Bytes& bytes)
{
    CBS cbs;
    CBS_init(&cbs, bytes.data(), bytes.size());
    return cbs;
}

// Copies a view's bytes so they can be compared with ==.
Bytes bytesOf(const CBS& cbs)
{
    return Bytes(CBS_data(&cbs), CBS_data(&cbs) + CBS_len(&cbs));
}

// The content octets of an OID given as text, through the DER builder.
Bytes oidBytes(const std::string& text)
{
    // CBB_add_asn1_oid_from_text writes only the OID's content octets, with no tag or length,
    // which is the form the parser's OID views hold.
    CBB cbb;
    EXPECT_TRUE(CBB_init(&cbb, 16));
    EXPECT_TRUE(CBB_add_asn1_oid_from_text(&cbb, text.data(), text.size()));
    uint8_t* data = nullptr;
    size_t len = 0;
    // CBB_finish hands the buffer to data; it is copied into out and then released. If the builder
    // failed, data stays null and len stays 0, so out comes back empty.
    EXPECT_TRUE(CBB_finish(&cbb, &data, &len));
    Bytes out(data, data + len);
    free(data);
    return out;
}

// One key per curve, made once for the whole file.
const SigningKey& keyFor(int curve)
{
    // A function-local static map: each curve's key is generated once and shared by every test in
    // the process. References into a std::map stay valid across later inserts, so the references
    // returned here, and the pointers stored from them into subjectKey, stay valid for the whole
    // run.
    static std::map<int, SigningKey> keys;
    auto it = keys.find(curve);
    if (it == keys.end())
        it = keys.emplace(curve, SigningKey::generate(curve)).first;
    return it->second;
}

// Owns a parsed record for one test; cleaning is the last step of every use.
struct Parsed
{
    // Init runs in the constructor and Clean in the destructor, so every path out of a test cleans
    // the record once. Copying is deleted so that no two objects clean the same record's storage.
    AsndParsedCertificate record;
    Parsed() { AsndParsedCertificateInit(&record); }
    ~Parsed() { AsndParsedCertificateClean(&record); }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;
    // The extension fields sit two levels down; ext() only shortens the path.
    const AsndParsedExtensions& ext() const { return record.parsedTbsCertificate.parsedExtensions; }
};

// ---- The builder's variants --------------------------------------------------

struct Variant
{
    // describe edits a description whose subjectKey is already set to the curve 4 key. parse is
    // the expected result of AsndParseCertificate; validate is the expected result of
    // AsndParseAndValidateCertificate and, after a successful parse, of
    // AsndParsedCertificateValidate. check, when set, inspects the record after parsing.
    const char* name;
    std::function<void(CertificateDescription&)> describe;
    AsndResult parse;     // AsndParseCertificate
    AsndResult validate;  // AsndParseAndValidateCertificate
    std::function<void(const Parsed&)> check;
};

// An extension whose value is the two bytes 05 00 under the given OID; by default that OID is one
// the parser counts among other extensions.
cb::Extension unknownExtension(bool critical, const std::string& oid = "1.2.3.4.5")
{
    return {oid, critical, hexBytes("05 00")};
}

const std::vector<Variant>& variants()
{
    // Built on the first call and returned by reference; the lambdas inside run only when a test
    // invokes them.
    static const std::vector<Variant> kVariants = {
        // Plain forms.
        {"v1 without extensions", [](CertificateDescription& d) { d.version = 1; }, asndErrOk, asndErrOk,
         [](const Parsed& p)
         {
             // The version field holds the encoded integer, so a v1 certificate reads as 0 and a
             // v3 one as 2.
             EXPECT_EQ(p.record.parsedTbsCertificate.version, 0u);
             const AsndParsedExtensions& e = p.ext();
             // A v1 certificate carries no extensions, so every presence flag and the
             // other-extensions count stay at zero.
             EXPECT_FALSE(e.isAuthorityKeyIdentifierSet || e.isSubjectKeyIdentifierSet || e.isBasicConstraintsSet ||
                          e.isKeyUsageSet || e.isExtendedKeyUsageSet || e.isCrlDistributionPointsSet ||
                          e.isCertificatePurposesSet);
             EXPECT_EQ(e.otherExtensionsAmount, 0u);
         }},
        {"v3 root", [](CertificateDescription& d) { d = cb::rootDescription(keyFor(4)); }, asndErrOk, asndErrOk,
         [](const Parsed& p)
         {
             const AsndParsedTbsCertificate& tbs = p.record.parsedTbsCertificate;
             EXPECT_EQ(tbs.version, 2u);
             // The builder's root has serial 1, so the serial view holds the single content byte
             // 01.
             EXPECT_EQ(bytesOf(tbs.serialNumber), Bytes{0x01});
             EXPECT_EQ(bytesOf(tbs.issuer), bytesOf(tbs.subject));
             EXPECT_EQ(tbs.notBefore, cb::derTime(2020, 1, 1));
             EXPECT_EQ(tbs.notAfter, cb::derTime(2050, 1, 1));
             // For the root, the subject and the authority key identifiers both equal
             // cb::keyIdentifierOf of the same key.
             const Bytes keyId = cb::keyIdentifierOf(keyFor(4));
             const AsndParsedExtensions& e = p.ext();
             ASSERT_TRUE(e.isSubjectKeyIdentifierSet);
             EXPECT_EQ(bytesOf(e.subjectKeyIdentifier.subjectKeyIdentifier), keyId);
             EXPECT_FALSE(e.subjectKeyIdentifier.isCritical);
             ASSERT_TRUE(e.isAuthorityKeyIdentifierSet);
             EXPECT_EQ(bytesOf(e.authorityKeyIdentifier.keyIdentifier), keyId);
             // Absent optional parts of the authority key identifier read as empty views.
             EXPECT_EQ(CBS_len(&e.authorityKeyIdentifier.authorityCertIssuer), 0u);
             ASSERT_TRUE(e.isBasicConstraintsSet);
             EXPECT_TRUE(e.basicConstraints.isCritical);
             EXPECT_EQ(e.basicConstraints.isCa, 1);
             // UINT64_MAX is what an absent path length reads as.
             EXPECT_EQ(e.basicConstraints.pathLenConstraint, UINT64_MAX);
             ASSERT_TRUE(e.isKeyUsageSet);
             EXPECT_TRUE(e.keyUsage.isCritical);
             EXPECT_EQ(AsndParsedBitStringAssertBit(&e.keyUsage.keyUsage, cb::kKeyCertSign), 1);
             EXPECT_EQ(AsndParsedBitStringAssertBit(&e.keyUsage.keyUsage, cb::kCrlSign), 1);
             EXPECT_EQ(AsndParsedBitStringAssertBit(&e.keyUsage.keyUsage, cb::kDigitalSignature), 0);
             // unusedBits comes from the key usage BIT STRING's first content byte.
             EXPECT_EQ(e.keyUsage.keyUsage.unusedBits, 1);
             EXPECT_EQ(e.otherExtensionsAmount, 0u);
         }},
        {"basic constraints with path length 0, not critical",
         [](CertificateDescription& d) {
             d.basicConstraints = cb::BasicConstraints{true, false, 0, false};
         },
         asndErrOk, asndErrOk,
         [](const Parsed& p)
         {
             // A path length of 0 is stored as 0, distinct from the UINT64_MAX of an absent one.
             EXPECT_FALSE(p.ext().basicConstraints.isCritical);
             EXPECT_EQ(p.ext().basicConstraints.isCa, 1);
             EXPECT_EQ(p.ext().basicConstraints.pathLenConstraint, 0u);
         }},
        {"basic constraints with an explicit cA FALSE",
         [](CertificateDescription& d) {
             d.basicConstraints = cb::BasicConstraints{false, true, {}, true};
         },
         asndErrOk, asndErrOk,
         [](const Parsed& p)
         {
             // An explicit FALSE still counts as present: the flag is set and isCa is 0.
             ASSERT_TRUE(p.ext().isBasicConstraintsSet);
             EXPECT_EQ(p.ext().basicConstraints.isCa, 0);
         }},
        {"extended key usage: codeSigning, timeStamping and a private purpose",
         [](CertificateDescription& d) {
             d.extendedKeyUsage =
                 cb::OidList{{cb::oid::kCodeSigning, cb::oid::kTimeStamping, "1.3.6.1.4.1.32473.9"}, true};
         },
         asndErrOk, asndErrOk,
         [](const Parsed& p)
         {
             const AsndParsedExtensionExtendedKeyUsage& eku = p.ext().extendedKeyUsage;
             ASSERT_TRUE(p.ext().isExtendedKeyUsageSet);
             EXPECT_TRUE(eku.isCritical);
             EXPECT_EQ(eku.isCodeSigning, 1);
             EXPECT_EQ(eku.isTimeStamping, 1);
             // The sum checks that none of the other recognised flags was set.
             EXPECT_EQ(eku.isServerAuth + eku.isClientAuth + eku.isEmailProtection + eku.isOcspSigning +
                           eku.isAnyExtendedKeyUsage,
                       0);
             // unknownAmount counts every listed purpose, recognised ones included: there are
             // three OIDs here, and two of them also set their own flags.
             EXPECT_EQ(eku.unknownAmount, 3u);
         }},
        {"empty extended key usage", [](CertificateDescription& d) { d.extendedKeyUsage = cb::OidList{}; }, asndErrOk,
         asndErrOk,
         [](const Parsed& p)
         {
             // An empty extended key usage is accepted with a count of 0, unlike an empty
             // custom-purposes list further down.
             EXPECT_TRUE(p.ext().isExtendedKeyUsageSet);
             EXPECT_EQ(p.ext().extendedKeyUsage.unknownAmount, 0u);
         }},
        {"custom purposes with two OIDs",
         [](CertificateDescription& d) {
             d.customPurposes = cb::OidList{{"1.3.6.1.4.1.32473.1800.4.1", "1.3.6.1.4.1.32473.1800.4.22"}, true};
         },
         asndErrOk, asndErrOk,
         [](const Parsed& p)
         {
             const AsndParsedExtensionCertificatePurposes& cp = p.ext().certificatePurposes;
             ASSERT_TRUE(p.ext().isCertificatePurposesSet);
             EXPECT_TRUE(cp.isCritical);
             // The purposes are kept in order, as views of each OID's content octets.
             ASSERT_EQ(cp.certificatePurposesSize, 2u);
             EXPECT_EQ(bytesOf(cp.certificatePurposes[0]), oidBytes("1.3.6.1.4.1.32473.1800.4.1"));
             EXPECT_EQ(bytesOf(cp.certificatePurposes[1]), oidBytes("1.3.6.1.4.1.32473.1800.4.22"));
             EXPECT_EQ(p.ext().otherExtensionsAmount, 0u);
         }},
        {"CRL distribution points, kept undecoded",
         [](CertificateDescription& d) {
             d.crlDistributionPoints = cb::CrlDistributionPoints{"http://x/y.crl", true};
         },
         asndErrOk, asndErrOk,
         [](const Parsed& p)
         {
             ASSERT_TRUE(p.ext().isCrlDistributionPointsSet);
             const AsndParsedExtension& crl = p.ext().crlDistributionPoints;
             EXPECT_TRUE(crl.isCritical);
             EXPECT_EQ(bytesOf(crl.extensionOid), oidBytes(cb::oid::kCrlDistributionPoints));
             const std::string uri = "http://x/y.crl";
             Bytes expected = hexBytes("30 16 30 14 A0 12 A0 10 86 0E");
             expected.insert(expected.end(), uri.begin(), uri.end());
             EXPECT_EQ(bytesOf(crl.extensionValue), expected);
         }},
        {"unknown extension, not critical",
         [](CertificateDescription& d) { d.extraExtensions = {unknownExtension(false)}; }, asndErrOk, asndErrOk,
         [](const Parsed& p)
         {
             // An extension the parser has no reader for is counted in otherExtensionsAmount.
             EXPECT_EQ(p.ext().otherExtensionsAmount, 1u);
             EXPECT_EQ(p.ext().unknownCriticalExtensionsAmount, 0u);
         }},
        {"unknown critical extension parses and is counted",
         [](CertificateDescription& d) { d.extraExtensions = {unknownExtension(true)}; }, asndErrOk, asndErrOk,
         [](const Parsed& p)
         {
             // Criticality alone fails neither parsing nor validation; the extension is only
             // counted in unknownCriticalExtensionsAmount.
             EXPECT_EQ(p.ext().otherExtensionsAmount, 1u);
             EXPECT_EQ(p.ext().unknownCriticalExtensionsAmount, 1u);
         }},
        {"two extensions of one unknown OID are both counted",
         [](CertificateDescription& d) {
             d.extraExtensions = {unknownExtension(false), unknownExtension(true)};
         },
         asndErrOk, asndErrOk,
         [](const Parsed& p)
         {
             // Repeats of an unrecognised OID are counted, not refused, unlike the known
             // extensions below.
             EXPECT_EQ(p.ext().otherExtensionsAmount, 2u);
             EXPECT_EQ(p.ext().unknownCriticalExtensionsAmount, 1u);
         }},
        {"the TLS required-extensions OID is just another extension",
         [](CertificateDescription& d) { d.extraExtensions = {unknownExtension(false, "1.3.6.1.4.1.32473.1800.2.3")}; },
         asndErrOk, asndErrOk, [](const Parsed& p) { EXPECT_EQ(p.ext().otherExtensionsAmount, 1u); }},

        // A known extension written twice.
        {"duplicate subject key identifier",
         [](CertificateDescription& d)
         {
             // Each duplicate row starts from a full root description so the named extension is
             // present, and then it is written a second time; both entry points refuse with
             // asndErrInvalidFormat.
             d = cb::rootDescription(keyFor(4));
             d.duplicateExtension = cb::oid::kSubjectKeyIdentifier;
         },
         asndErrInvalidFormat, asndErrInvalidFormat, nullptr},
        {"duplicate authority key identifier",
         [](CertificateDescription& d)
         {
             d = cb::rootDescription(keyFor(4));
             d.duplicateExtension = cb::oid::kAuthorityKeyIdentifier;
         },
         asndErrInvalidFormat, asndErrInvalidFormat, nullptr},
        {"duplicate basic constraints",
         [](CertificateDescription& d)
         {
             d = cb::rootDescription(keyFor(4));
             d.duplicateExtension = cb::oid::kBasicConstraints;
         },
         asndErrInvalidFormat, asndErrInvalidFormat, nullptr},
        {"duplicate key usage",
         [](CertificateDescription& d)
         {
             d = cb::rootDescription(keyFor(4));
             d.duplicateExtension = cb::oid::kKeyUsage;
         },
         asndErrInvalidFormat, asndErrInvalidFormat,
         // Fields stored before the failure stay in the record.
         [](const Parsed& p)
         {
             // AsndParseCertificate does not undo what it stored before failing. This check runs
             // only on that record, because the validated record is checked only on success.
             EXPECT_EQ(p.record.parsedTbsCertificate.version, 2u);
             EXPECT_TRUE(p.ext().isKeyUsageSet);
         }},
        {"duplicate extended key usage",
         [](CertificateDescription& d)
         {
             d.extendedKeyUsage = cb::OidList{{cb::oid::kCodeSigning}};
             d.duplicateExtension = cb::oid::kExtendedKeyUsage;
         },
         asndErrInvalidFormat, asndErrInvalidFormat, nullptr},
        {"duplicate custom purposes",
         [](CertificateDescription& d)
         {
             d.customPurposes = cb::OidList{{"1.3.6.1.4.1.32473.1800.4.1"}};
             d.duplicateExtension = cb::oid::kCustomPurposes;
         },
         asndErrInvalidFormat, asndErrInvalidFormat, nullptr},
        {"duplicate CRL distribution points",
         [](CertificateDescription& d)
         {
             d.crlDistributionPoints = cb::CrlDistributionPoints{"http://x"};
             d.duplicateExtension = cb::oid::kCrlDistributionPoints;
         },
         asndErrInvalidFormat, asndErrInvalidFormat, nullptr},

        // An empty custom-purposes list grants nothing and is refused.
        {"empty custom purposes", [](CertificateDescription& d) { d.customPurposes = cb::OidList{}; }, asndErrBadAlloc,
         asndErrBadAlloc,
         [](const Parsed& p)
         {
             // The refusal leaves no flag set and no array allocated.
             EXPECT_FALSE(p.ext().isCertificatePurposesSet);
             EXPECT_EQ(p.ext().certificatePurposes.certificatePurposes, nullptr);
         }},

        // Outer and inner signature algorithms must agree.
        {"outer algorithm with NULL parameters, inner without",
         [](CertificateDescription& d) {
             // Parsing alone accepts the mismatch; only validation compares the outer and inner
             // algorithm identifiers, and it reports asndErrNotMatched.
             d.outerSignatureAlgorithm = cb::AlgorithmForm{"", true};
         },
         asndErrOk, asndErrNotMatched, nullptr},
        {"outer algorithm of another OID",
         [](CertificateDescription& d) { d.outerSignatureAlgorithm = cb::AlgorithmForm{cb::oid::kSignWithDigest512}; },
         asndErrOk, asndErrNotMatched, nullptr},
        {"both algorithms with NULL parameters",
         [](CertificateDescription& d)
         {
             // With NULL parameters on both sides the two identifiers agree again and validation
             // passes.
             d.signatureAlgorithm.nullParameters = true;
             d.outerSignatureAlgorithm = cb::AlgorithmForm{"", true};
         },
         asndErrOk, asndErrOk, nullptr},

        // Key parameters that do not suit the key.
        {"a key that is not GOST is not checked further",
         [](CertificateDescription& d)
         {
             // The same 05 00 parameters are refused under a GOST key by the last variant; under
             // this key algorithm they are not examined.
             d.keyAlgorithmOid = cb::oid::kRsa;
             d.keyAlgorithmParameters = hexBytes("05 00");
         },
         asndErrOk, asndErrOk, nullptr},
        {"512-bit key with CryptoPro A",
         [](CertificateDescription& d)
         {
             // A curve 100 key, 512-bit by this file's grouping, described with curve 1's
             // parameter set.
             d.subjectKey = &keyFor(100);
             d.keyParamSetOid = cb::paramSetOidOf(1);
         },
         asndErrOk, asndErrNotMatched, nullptr},
        {"256-bit key with a 512-bit parameter set",
         [](CertificateDescription& d) { d.keyParamSetOid = cb::paramSetOidOf(100); }, asndErrOk, asndErrNotMatched,
         nullptr},
        {"256-bit key, TC26 256 A, 512-bit digest",
         [](CertificateDescription& d) { d.digestParamSetOid = cb::oid::kDigest512; }, asndErrOk, asndErrNotMatched,
         nullptr},
        {"256-bit key, CryptoPro A, 512-bit digest",
         [](CertificateDescription& d)
         {
             d.subjectKey = &keyFor(1);
             d.digestParamSetOid = cb::oid::kDigest512;
         },
         asndErrOk, asndErrNotMatched, nullptr},
        {"512-bit key with a 256-bit digest",
         [](CertificateDescription& d)
         {
             d.subjectKey = &keyFor(101);
             d.digestParamSetOid = cb::oid::kDigest256;
         },
         asndErrOk, asndErrNotMatched, nullptr},
        {"key parameters with an encryption parameter set",
         [](CertificateDescription& d)
         {
             // Three OIDs, where the parameter reader accepts at most two, a parameter set and a
             // digest; compare the PublicKeyParameters table further down.
             d.keyAlgorithmParameters = hexBytes("30 1D 06 09 2A 85 03 07 01 02 01 01 01"
                                                 "06 08 2A 85 03 07 01 01 02 02"
                                                 "06 06 2A 85 03 02 02 1F");
         },
         asndErrOk, asndErrInvalidFormat, nullptr},
        {"key parameters that are a NULL",
         [](CertificateDescription& d) { d.keyAlgorithmParameters = hexBytes("05 00"); }, asndErrOk,
         asndErrInvalidFormat, nullptr},
    };
    return kVariants;
}

TEST(CertificateParser, BuilderVariants)
{
    // Each variant is built fresh and run through both entry points.
    for (const Variant& v : variants())
    {
        SCOPED_TRACE(v.name);
        CertificateDescription d;
        // Set before describe so that variants tweaking one field sign with the curve 4 key;
        // variants that assign a whole root description replace it.
        d.subjectKey = &keyFor(4);
        v.describe(d);
        const Bytes der = cb::build(d);

        Parsed parsed;
        // The check runs whatever the result, so on failing variants it looks at a partially
        // filled record.
        EXPECT_EQ(AsndParseCertificate(view(der), &parsed.record), v.parse);
        if (v.check)
            v.check(parsed);
        // Validation of a separately parsed record is done only after a successful parse, and it
        // must agree with the combined call.
        if (v.parse == asndErrOk)
        {
            EXPECT_EQ(AsndParsedCertificateValidate(&parsed.record), v.validate);
        }

        // A separate record: AsndParseAndValidateCertificate must give the validate result even
        // where parsing alone succeeds, just as if it parsed and then validated.
        Parsed validated;
        EXPECT_EQ(AsndParseAndValidateCertificate(view(der), &validated.record), v.validate);
        // On failure the combined call leaves the record as it was, so the check applies only to
        // successful runs.
        if (v.validate == asndErrOk && v.check)
            v.check(validated);
    }
}

// Every parameter set, with and without the digest OID: the CryptoPro sets
// must name the 256-bit digest, the TC26 sets may leave it out.
TEST(CertificateParser, AllParameterSetsWithAndWithoutDigest)
{
    // Seven curves times two digest choices make fourteen certificates.
    for (int curve : kAllCurves)
    {
        for (bool withDigest : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "curve " << curve << (withDigest ? " with" : " without") << " digest");
            CertificateDescription d = cb::rootDescription(keyFor(curve));
            d.withDigestOid = withDigest;
            const Bytes der = cb::build(d);
            Parsed p;
            // Curves 1 to 3 must name the digest; leaving it out fails validation, and nothing
            // more is checked for that combination.
            const bool cryptoPro = curve <= 3;
            ASSERT_EQ(AsndParseAndValidateCertificate(view(der), &p.record),
                      cryptoPro && !withDigest ? asndErrNotMatched : asndErrOk);
            if (cryptoPro && !withDigest)
                continue;

            const AsndParsedTbsCertificate& tbs = p.record.parsedTbsCertificate;
            // The key algorithm OID follows the key size: curves below 100 use the 256-bit OID.
            EXPECT_EQ(bytesOf(tbs.subjectPublicKeyAlgorithm.algorithmOid),
                      oidBytes(curve < 100 ? cb::oid::kGostKey256 : cb::oid::kGostKey512));
            CBS paramSet, digest, key;
            // The parameters split into the set OID and an optional digest OID; an absent digest
            // reads as an empty view.
            ASSERT_EQ(AsndParsePublicKeyParametersForGost2012(tbs.subjectPublicKeyAlgorithm.algorithmParameters,
                                                              &paramSet, &digest),
                      asndErrOk);
            EXPECT_EQ(bytesOf(paramSet), oidBytes(cb::paramSetOidOf(curve)));
            EXPECT_EQ(CBS_len(&digest) != 0, withDigest);
            // The helper reads tbs.subjectPublicKey as an OCTET STRING and returns its contents,
            // the raw key bytes.
            ASSERT_EQ(AsndParseEncodedPublicKeyForGost2012(tbs.subjectPublicKey, &key), asndErrOk);
            EXPECT_EQ(bytesOf(key), keyFor(curve).publicKey());
            EXPECT_EQ(tbs.subjectPublicKeyUnusedBits, 0);
            EXPECT_EQ(p.record.signatureUnusedBits, 0);
            // The signature value is twice keyFor(curve).size() bytes long.
            EXPECT_EQ(CBS_len(&p.record.signatureValue), 2 * keyFor(curve).size());
            // The TBS view is exactly the signed element: it starts the
            // certificate's contents.
            EXPECT_EQ(CBS_data(&p.record.tbsCertificateBody), der.data() + 4);
        }
    }
}

// ---- Structure around the TBS -------------------------------------------------

TEST(CertificateParser, OuterStructureIsStrict)
{
    // A valid root comes first, so each case below differs from an accepted certificate by one
    // change.
    const Bytes good = cb::build(cb::rootDescription(keyFor(4)));
    Parsed p;
    ASSERT_EQ(AsndParseAndValidateCertificate(view(good), &p.record), asndErrOk);

    struct Case
    {
        const char* name;
        std::function<Bytes()> make;
        AsndResult result;
    };
    // Trailing, missing or retagged bytes are refused here, while a nonzero unused-bit count on
    // the signature is accepted.
    const Case kCases[] = {
        {"a byte after the certificate",
         [&]
         {
             Bytes b = good;
             b.push_back(0x00);
             return b;
         },
         asndErrInvalidFormat},
        {"cut short by one byte", [&] { return Bytes(good.begin(), good.end() - 1); }, asndErrInvalidFormat},
        {"empty input", [] { return Bytes(); }, asndErrInvalidFormat},
        {"a SET instead of the SEQUENCE",
         [&]
         {
             Bytes b = good;
             b[0] = 0x31;
             return b;
         },
         asndErrInvalidFormat},
        {"signature with an unused bit count",
         [&]
         {
             // The signature BIT STRING is the last element; its first
             // content byte is the unused-bit count (the last byte, being
             // random, gets its low bit cleared so the count is legal).
             Bytes b = good;
             const size_t sigLen = 2 * keyFor(4).size();
             // sigLen signature bytes follow the count byte, so the count sits sigLen + 1 bytes
             // from the end.
             b[b.size() - sigLen - 1] = 0x01;
             b.back() &= 0xFE;
             return b;
         },
         asndErrOk},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Bytes der = c.make();
        Parsed q;
        EXPECT_EQ(AsndParseCertificate(view(der), &q.record), c.result);
    }

    // Certificate body: no unused-bit count wanted means whole bytes only.
    Bytes partial = good;
    // This is the same edit as in the last case above.
    partial[partial.size() - 2 * keyFor(4).size() - 1] = 0x01;
    partial.back() &= 0xFE;
    CBS tbs, value;
    AsndAlgorithmIdentifier algorithm;
    uint8_t unused = 0;
    // The same bytes give asndErrInvalidArgument or asndErrOk depending only on whether an
    // unused-bit out-pointer is passed; when one is passed, the count 1 comes back through it.
    EXPECT_EQ(AsndParseCertificateBody(view(partial), &tbs, &algorithm, &value, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseCertificateBody(view(partial), &tbs, &algorithm, &value, &unused), asndErrOk);
    EXPECT_EQ(unused, 1);
}

// The TBSCertificate in hex: skipped unique identifiers, an empty extension
// list, and what must not be there.
TEST(CertificateParser, TbsCertificateFields)
{
    // [0]{2}, serial 05, alg {OID 1.2.3}, issuer SEQ{}, validity, subject
    // SEQ{}, SPKI {alg {OID 1.2.3}, BIT STRING 00}, then the tail.
    const std::string head =
        "A0 03 02 01 02  02 01 05  30 04 06 02 2A 03  30 00"
        "30 1E 17 0D 32 30 30 31 30 31 30 30 30 30 30 30 5A 17 0D 32 30 30 31 30 32 30 30 30 30 30 30 5A"
        "30 00  30 09 30 04 06 02 2A 03 03 01 00";
    // head is 61 bytes, from the version through the subject public key info; each tail appends
    // what follows.
    struct Case
    {
        const char* name;
        const char* tail;
        AsndResult result;
    };
    const Case kCases[] = {
        {"no optional fields", "", asndErrOk},
        {"issuer and subject unique identifiers are skipped", "81 02 00 AA 82 02 00 BB", asndErrOk},
        {"empty extension list", "A3 02 30 00", asndErrOk},
        {"extension list that is not a SEQUENCE", "A3 02 31 00", asndErrInvalidFormat},
        {"extension that is not a SEQUENCE", "A3 04 30 02 05 00", asndErrInvalidFormat},
        {"extension list followed by more inside [3]", "A3 04 30 00 30 00", asndErrInvalidFormat},
        {"element after the extensions", "A3 02 30 00 05 00", asndErrInvalidFormat},
        {"unique identifiers in the wrong order", "82 02 00 BB 81 02 00 AA", asndErrInvalidFormat},
    };
    // The [1] and [2] unique identifiers are skipped in that order but refused when reversed; [3]
    // must hold exactly one SEQUENCE of SEQUENCEs, and nothing may follow it.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Bytes body = hexBytes(head + c.tail);
        // A one-byte length is enough because the longest body is 61 + 8 = 69 bytes, under 128; a
        // tail that pushed the body past 127 bytes would need the long form.
        Bytes tbs = {0x30, static_cast<uint8_t>(body.size())};
        tbs.insert(tbs.end(), body.begin(), body.end());
        AsndParsedTbsCertificate record;
        AsndParsedTbsCertificateInit(&record);
        AsndTbsCertificateVisitor visitor;
        // The visitor writes each field the parser reports into record.
        AsndTbsCertificateVisitorInit(&visitor, &record);
        EXPECT_EQ(AsndParseTbsCertificate(view(tbs), &visitor.base), c.result);
        if (c.result == asndErrOk)
        {
            EXPECT_EQ(record.version, 2u);
            EXPECT_EQ(bytesOf(record.serialNumber), Bytes{0x05});
            EXPECT_EQ(bytesOf(record.issuer), hexBytes("30 00"));
            // The public key BIT STRING is "03 01 00", only an unused-bit count, so the stored key
            // view is empty.
            EXPECT_EQ(CBS_len(&record.subjectPublicKey), 0u);
        }
        // The record is cleaned after every case, failed or not.
        AsndParsedTbsCertificateClean(&record);
    }
}

// A visitor whose table has no slots sees nothing and stops nothing; one
// that refuses a field stops the parse with its own code.
TEST(CertificateParser, VisitorSlotsAndResults)
{
    const Bytes der = cb::build(cb::rootDescription(keyFor(4)));
    CBS tbs, value;
    AsndAlgorithmIdentifier algorithm;
    // Only the TBS view is used below; the TBS parser runs on it directly.
    ASSERT_EQ(AsndParseCertificateBody(view(der), &tbs, &algorithm, &value, nullptr), asndErrOk);

    // A zero-initialised table: every slot is null, none is called, and the parse succeeds.
    static const AsndTbsCertificateVisitorVtbl kEmpty = {};
    AsndTbsCertificateVisitorInterface empty = {&kEmpty};
    EXPECT_EQ(AsndParseTbsCertificate(tbs, &empty), asndErrOk);

    // Static because the lambdas must be captureless to convert to function pointers, and a static
    // variable is reachable without capture.
    static int issuers = 0;
    // Slots are filled by position. The fourth, counted in issuers, refuses with
    // asndErrNotSupported; the eighth has the (CBS*, int, CBS*) shape of
    // AsndTbsCertificateVisitorOnExtension and fails the test if it is ever called.
    static const AsndTbsCertificateVisitorVtbl kRefuseIssuer = {
        nullptr,
        nullptr,
        nullptr,
        [](AsndTbsCertificateVisitorInterface*, CBS*)
        {
            ++issuers;
            return asndErrNotSupported;
        },
        nullptr,
        nullptr,
        nullptr,
        [](AsndTbsCertificateVisitorInterface*, CBS*, int, CBS*)
        {
            ADD_FAILURE() << "the parse went on after a refusal";
            return asndErrOk;
        },
    };
    AsndTbsCertificateVisitorInterface refusing = {&kRefuseIssuer};
    // The refusing slot's own code comes back unchanged, and that slot ran exactly once.
    EXPECT_EQ(AsndParseTbsCertificate(tbs, &refusing), asndErrNotSupported);
    EXPECT_EQ(issuers, 1);
}

// AsndParseAndValidateCertificate is all-or-nothing for the caller's record.
TEST(CertificateParser, ParseAndValidateReplacesOnlyOnSuccess)
{
    // first carries one purpose and second two; broken is second with an outer algorithm that
    // fails validation but not parsing.
    CertificateDescription first;
    first.subjectKey = &keyFor(4);
    first.customPurposes = cb::OidList{{"1.3.6.1.4.1.32473.1800.4.1"}};
    const Bytes firstDer = cb::build(first);
    CertificateDescription second = first;
    second.customPurposes = cb::OidList{{"1.3.6.1.4.1.32473.1800.4.2", "1.3.6.1.4.1.32473.1800.4.3"}};
    const Bytes secondDer = cb::build(second);
    CertificateDescription broken = second;
    broken.outerSignatureAlgorithm = cb::AlgorithmForm{"", true};
    const Bytes brokenDer = cb::build(broken);

    Parsed p;
    ASSERT_EQ(AsndParseAndValidateCertificate(view(firstDer), &p.record), asndErrOk);
    // The array pointer is kept to show below that a failed call neither frees nor replaces it.
    const CBS* purposes = p.ext().certificatePurposes.certificatePurposes;
    ASSERT_NE(purposes, nullptr);

    EXPECT_EQ(AsndParseAndValidateCertificate(view(brokenDer), &p.record), asndErrNotMatched);
    EXPECT_EQ(p.ext().certificatePurposes.certificatePurposes, purposes);
    EXPECT_EQ(p.ext().certificatePurposes.certificatePurposesSize, 1u);
    // The outer header of these certificates is 4 bytes, 30 82 and a two-byte length, so the TBS
    // view starts 4 bytes in; the record still points into firstDer.
    EXPECT_EQ(CBS_data(&p.record.tbsCertificateBody), firstDer.data() + 4);

    // Success releases the old array (the sanitizer build would see a leak)
    // and takes the new record whole.
    ASSERT_EQ(AsndParseAndValidateCertificate(view(secondDer), &p.record), asndErrOk);
    // The record now views secondDer's buffer, so that buffer has to outlive it.
    EXPECT_EQ(p.ext().certificatePurposes.certificatePurposesSize, 2u);
    EXPECT_EQ(CBS_data(&p.record.tbsCertificateBody), secondDer.data() + 4);

    // Cleaning twice is harmless.
    AsndParsedCertificateClean(&p.record);
    AsndParsedCertificateClean(&p.record);
    // After cleaning, the array pointer is null, and the Parsed destructor cleans the record once
    // more at the end of the scope.
    EXPECT_EQ(p.ext().certificatePurposes.certificatePurposes, nullptr);
}

// A required out-pointer or visitor that is null is refused, never used.
TEST(CertificateParser, NullRequiredPointersAreInvalidArguments)
{
    const Bytes der = cb::build(cb::rootDescription(keyFor(4)));
    const CBS in = view(der);
    const Bytes emptySequence = hexBytes("30 00");
    // The null checks run before any input is read: "30 00" is not valid for every reader below,
    // yet each one reports asndErrInvalidArgument.
    const CBS value = view(emptySequence);
    CBS a, b;
    AsndAlgorithmIdentifier algorithm;

    EXPECT_EQ(AsndParseCertificate(in, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseAndValidateCertificate(in, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParsedCertificateValidate(nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseCertificateBody(in, nullptr, &algorithm, &a, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseCertificateBody(in, &a, nullptr, &b, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseCertificateBody(in, &a, &algorithm, nullptr, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseTbsCertificate(in, nullptr), asndErrInvalidArgument);
    // The leading 0 is the critical flag that these readers copy into isCritical.
    EXPECT_EQ(AsndParseCertificateExtensionAuthorityKeyIdentifier(0, value, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseCertificateExtensionSubjectKeyIdentifier(0, value, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseCertificateExtensionBasicConstraints(0, value, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseCertificateExtensionKeyUsage(0, value, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseCertificateExtensionExtendedKeyUsage(0, value, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseCertificateExtensionJvtCertificatePurposes(0, value, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndHandleCertificateExtensionAuthorityKeyIdentifier(value, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndHandleCertificateExtensionExtendedKeyUsage(value, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParsePublicKeyParametersForGost2012(value, nullptr, &b), asndErrInvalidArgument);
    EXPECT_EQ(AsndParsePublicKeyParametersForGost2012(value, &a, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndParseEncodedPublicKeyForGost2012(value, nullptr), asndErrInvalidArgument);

    // The visitor callbacks refuse a null visitor or argument.
    AsndParsedTbsCertificate record;
    AsndParsedTbsCertificateInit(&record);
    AsndTbsCertificateVisitor visitor;
    AsndTbsCertificateVisitorInit(&visitor, &record);
    // The visitor callbacks check both the visitor and each pointer argument.
    EXPECT_EQ(AsndTbsCertificateVisitorOnVersion(nullptr, 2), asndErrInvalidArgument);
    EXPECT_EQ(AsndTbsCertificateVisitorOnIssuer(&visitor.base, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndTbsCertificateVisitorOnSignature(&visitor.base, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndTbsCertificateVisitorOnExtension(&visitor.base, nullptr, 0, &a), asndErrInvalidArgument);
    EXPECT_EQ(AsndCertificateExtensionExtendedKeyUsageVisitorOnExtendedKeyUsage(nullptr, &a), asndErrInvalidArgument);
}

// ---- Extension readers, in hex -------------------------------------------------

TEST(CertificateExtensions, BasicConstraints)
{
    struct Case
    {
        const char* hex;
        AsndResult result;
        int isCa;
        uint64_t pathLen;
    };
    // "30 06 01 01 FF 02 01 00" is cA TRUE with path length 0. The nine-byte INTEGER 00 FF..FF is
    // 2^64 - 1 and reads as UINT64_MAX, the same value an absent path length gives, while 01
    // 00..00 needs nine significant bytes and is refused. An INTEGER before the BOOLEAN and a
    // second INTEGER are refused too.
    const Case kCases[] = {
        // Accepted forms.
        {"30 00", asndErrOk, 0, UINT64_MAX},
        {"30 03 01 01 FF", asndErrOk, 1, UINT64_MAX},
        {"30 03 01 01 00", asndErrOk, 0, UINT64_MAX},  // explicit FALSE
        {"30 06 01 01 FF 02 01 00", asndErrOk, 1, 0},
        {"30 03 02 01 07", asndErrOk, 0, 7},
        {"30 0E 01 01 FF 02 09 00 FF FF FF FF FF FF FF FF", asndErrOk, 1, UINT64_MAX},
        // Refused: bad BOOLEAN, negative or oversized path length, order,
        // trailing data, not a SEQUENCE.
        {"30 03 01 01 01", asndErrInvalidFormat, 0, 0},
        {"30 03 02 01 FF", asndErrInvalidFormat, 0, 0},
        {"30 0E 01 01 FF 02 09 01 00 00 00 00 00 00 00 00", asndErrInvalidFormat, 0, 0},
        {"30 06 02 01 01 01 01 FF", asndErrInvalidFormat, 0, 0},
        {"30 09 01 01 FF 02 01 00 02 01 00", asndErrInvalidFormat, 0, 0},
        {"30 00 00", asndErrInvalidFormat, 0, 0},
        {"31 00", asndErrInvalidFormat, 0, 0},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        AsndParsedExtensionBasicConstraints record;
        AsndParsedExtensionBasicConstraintsInit(&record);
        // 42 is neither 0 nor 1, so it shows whether a failed call touched the record.
        record.isCa = 42;
        // The critical flag 1 comes back as isCritical. The temporary vector lives until the end
        // of the full expression, which is long enough for the call.
        EXPECT_EQ(AsndParseCertificateExtensionBasicConstraints(1, view(hexBytes(c.hex)), &record), c.result);
        if (c.result == asndErrOk)
        {
            EXPECT_EQ(record.isCritical, 1);
            EXPECT_EQ(record.isCa, c.isCa);
            EXPECT_EQ(record.pathLenConstraint, c.pathLen);
        }
        else
        {
            EXPECT_EQ(record.isCa, 42) << "written on failure";
        }
    }
}

TEST(CertificateExtensions, AuthorityKeyIdentifier)
{
    struct Case
    {
        const char* hex;
        AsndResult result;
        const char* keyId;
        const char* issuer;
        const char* serial;
    };
    // The fields are the [0] key identifier (80), the constructed [1] issuer (A1), kept as its
    // contents, and the [2] serial (82). Each is optional but may appear only in that order and at
    // most once, and a constructed [0] is refused.
    const Case kCases[] = {
        {"30 00", asndErrOk, "", "", ""},
        {"30 04 80 02 AA BB", asndErrOk, "AA BB", "", ""},
        {"30 0D 80 02 AA BB A1 04 30 02 05 00 82 01 07", asndErrOk, "AA BB", "30 02 05 00", "07"},
        {"30 03 82 01 07", asndErrOk, "", "", "07"},
        // Out of order, repeated, trailing, wrongly tagged.
        {"30 0A A1 04 30 02 05 00 80 02 AA BB", asndErrInvalidFormat, "", "", ""},
        {"30 08 80 02 AA BB 80 02 CC DD", asndErrInvalidFormat, "", "", ""},
        {"30 04 80 02 AA BB 00", asndErrInvalidFormat, "", "", ""},
        {"30 04 A0 02 AA BB", asndErrInvalidFormat, "", "", ""},
        {"04 02 AA BB", asndErrInvalidFormat, "", "", ""},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes value = hexBytes(c.hex);
        AsndParsedExtensionAuthorityKeyIdentifier record;
        // record is not initialised first; on success the call sets all three views, with absent
        // ones reading as empty.
        EXPECT_EQ(AsndParseCertificateExtensionAuthorityKeyIdentifier(0, view(value), &record), c.result);
        if (c.result == asndErrOk)
        {
            EXPECT_EQ(bytesOf(record.keyIdentifier), hexBytes(c.keyId));
            EXPECT_EQ(bytesOf(record.authorityCertIssuer), hexBytes(c.issuer));
            EXPECT_EQ(bytesOf(record.authorityCertSerialNumber), hexBytes(c.serial));
        }
    }

    // The visitor refuses a field reported twice.
    AsndParsedExtensionAuthorityKeyIdentifier record;
    AsndParsedExtensionAuthorityKeyIdentifierInit(&record);
    AsndCertificateExtensionAuthorityKeyIdentifierVisitor visitor;
    AsndCertificateExtensionAuthorityKeyIdentifierVisitorInit(&visitor, &record);
    const Bytes one = {0x01};
    CBS id = view(one);
    // The slots are called directly: the first key identifier is taken, a second one is refused,
    // and a null argument is an invalid argument.
    EXPECT_EQ(visitor.base.vtbl->OnKeyIdentifier(&visitor.base, &id), asndErrOk);
    EXPECT_EQ(visitor.base.vtbl->OnKeyIdentifier(&visitor.base, &id), asndErrInvalidFormat);
    EXPECT_EQ(visitor.base.vtbl->OnAuthorityCertIssuer(&visitor.base, nullptr), asndErrInvalidArgument);
}

TEST(CertificateExtensions, SubjectKeyIdentifierAndKeyUsage)
{
    struct Case
    {
        const char* hex;
        AsndResult ski;
        AsndResult keyUsage;
    };
    // The same bytes go through both readers: an OCTET STRING suits only the subject key
    // identifier and a BIT STRING only key usage, and a trailing byte fails both. "03 03 01 86 00"
    // has one unused bit, which the final 00 leaves clear.
    const Case kCases[] = {
        {"04 02 AA BB", asndErrOk, asndErrInvalidFormat},
        {"04 00", asndErrOk, asndErrInvalidFormat},
        {"04 02 AA BB 00", asndErrInvalidFormat, asndErrInvalidFormat},
        {"03 02 07 80", asndErrInvalidFormat, asndErrOk},
        {"03 03 01 86 00", asndErrInvalidFormat, asndErrOk},
        {"03 02 01 01", asndErrInvalidFormat, asndErrInvalidFormat},  // an unused bit set
        {"03 02 08 00", asndErrInvalidFormat, asndErrInvalidFormat},
        {"03 02 07 80 00", asndErrInvalidFormat, asndErrInvalidFormat},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes value = hexBytes(c.hex);
        AsndParsedExtensionSubjectKeyIdentifier ski;
        AsndParsedExtensionSubjectKeyIdentifierInit(&ski);
        EXPECT_EQ(AsndParseCertificateExtensionSubjectKeyIdentifier(1, view(value), &ski), c.ski);
        if (c.ski == asndErrOk)
        {
            EXPECT_EQ(ski.isCritical, 1);
            // The stored identifier is the OCTET STRING's contents, the input minus its two header
            // bytes.
            EXPECT_EQ(bytesOf(ski.subjectKeyIdentifier), Bytes(value.begin() + 2, value.end()));
        }
        AsndParsedExtensionKeyUsage keyUsage;
        AsndParsedExtensionKeyUsageInit(&keyUsage);
        EXPECT_EQ(AsndParseCertificateExtensionKeyUsage(0, view(value), &keyUsage), c.keyUsage);
    }

    const Bytes bits = hexBytes("03 03 01 86 00");
    AsndParsedExtensionKeyUsage keyUsage;
    ASSERT_EQ(AsndParseCertificateExtensionKeyUsage(1, view(bits), &keyUsage), asndErrOk);
    EXPECT_EQ(keyUsage.isCritical, 1);
    // 0x86 has bits 0, 5 and 6 set, counting from the top of the first byte.
    EXPECT_EQ(AsndParsedBitStringAssertBit(&keyUsage.keyUsage, cb::kDigitalSignature), 1);
    EXPECT_EQ(AsndParsedBitStringAssertBit(&keyUsage.keyUsage, cb::kKeyCertSign), 1);
    EXPECT_EQ(AsndParsedBitStringAssertBit(&keyUsage.keyUsage, cb::kCrlSign), 1);
    EXPECT_EQ(AsndParsedBitStringAssertBit(&keyUsage.keyUsage, cb::kKeyEncipherment), 0);
}

TEST(CertificateExtensions, ExtendedKeyUsage)
{
    const std::string codeSigning = "06 08 2B 06 01 05 05 07 03 03";
    const std::string anyUsage = "06 04 55 1D 25 00";
    const std::string ekuOid = "06 03 55 1D 25";  // the extension's own OID is no purpose
    const std::string privateOid = "06 03 2A 03 04";
    struct Case
    {
        std::string hex;
        AsndResult result;
        int codeSigning;
        int any;
        size_t amount;
    };
    // "30 0F" covers 10 + 5 content bytes. Two copies of codeSigning are refused as a duplicate,
    // and a NULL in the list or a trailing byte is refused as well.
    const Case kCases[] = {
        {"30 00", asndErrOk, 0, 0, 0},
        {"30 0F " + codeSigning + privateOid, asndErrOk, 1, 0, 2},
        {"30 06 " + anyUsage, asndErrOk, 0, 1, 1},
        {"30 05 " + ekuOid, asndErrOk, 0, 0, 1},
        {"30 14 " + codeSigning + codeSigning, asndErrInvalidFormat, 0, 0, 0},
        {"30 02 05 00", asndErrInvalidFormat, 0, 0, 0},
        {"30 00 00", asndErrInvalidFormat, 0, 0, 0},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes value = hexBytes(c.hex);
        // record is not initialised; the three fields checked are set by a successful call.
        AsndParsedExtensionExtendedKeyUsage record;
        EXPECT_EQ(AsndParseCertificateExtensionExtendedKeyUsage(0, view(value), &record), c.result);
        if (c.result == asndErrOk)
        {
            EXPECT_EQ(record.isCodeSigning, c.codeSigning);
            EXPECT_EQ(record.isAnyExtendedKeyUsage, c.any);
            EXPECT_EQ(record.unknownAmount, c.amount);
        }
    }
}

TEST(CertificateExtensions, CustomPurposes)
{
    struct Case
    {
        const char* hex;
        AsndResult result;
        size_t count;
    };
    // The second row's OIDs have the contents 01 and 2A 03; a NULL in the list or a byte after it
    // is refused.
    const Case kCases[] = {
        {"30 03 06 01 01", asndErrOk, 1},
        {"30 07 06 01 01 06 02 2A 03", asndErrOk, 2},
        // An empty list is refused: the allocation of zero views fails closed.
        {"30 00", asndErrBadAlloc, 0},
        {"30 05 06 01 01 05 00", asndErrInvalidFormat, 0},
        {"30 03 06 01 01 00", asndErrInvalidFormat, 0},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes value = hexBytes(c.hex);
        AsndParsedExtensionCertificatePurposes record;
        AsndParsedExtensionCertificatePurposesInit(&record);
        EXPECT_EQ(AsndParseCertificateExtensionJvtCertificatePurposes(1, view(value), &record), c.result);
        // The size is checked on every row, so it must be 0 after any failure.
        EXPECT_EQ(record.certificatePurposesSize, c.count);
        if (c.result == asndErrOk)
        {
            EXPECT_EQ(record.isCritical, 1);
            // Views into the caller's bytes.
            EXPECT_EQ(CBS_data(&record.certificatePurposes[0]), value.data() + 4);
            EXPECT_EQ(bytesOf(record.certificatePurposes[c.count - 1]), c.count == 1 ? Bytes{1} : hexBytes("2A 03"));
        }
        else
        {
            // On failure no array is left, and the critical flag stays 0 although 1 was passed.
            EXPECT_EQ(record.certificatePurposes, nullptr);
            EXPECT_EQ(record.isCritical, 0);
        }
        AsndParsedExtensionCertificatePurposesClean(&record);
    }

    // A record that already holds purposes is not filled again.
    AsndParsedExtensionCertificatePurposes record;
    AsndParsedExtensionCertificatePurposesInit(&record);
    const Bytes value = hexBytes("30 03 06 01 01");
    ASSERT_EQ(AsndParseCertificateExtensionJvtCertificatePurposes(0, view(value), &record), asndErrOk);
    const CBS* held = record.certificatePurposes;
    // A record that already holds purposes is refused with asndErrInvalidArgument and keeps its
    // array, so it must be cleaned before it is reused.
    EXPECT_EQ(AsndParseCertificateExtensionJvtCertificatePurposes(0, view(value), &record), asndErrInvalidArgument);
    EXPECT_EQ(record.certificatePurposes, held);
    // The record is cleaned twice, just as the whole certificate record was.
    AsndParsedExtensionCertificatePurposesClean(&record);
    AsndParsedExtensionCertificatePurposesClean(&record);
}

// ---- GOST key helpers -----------------------------------------------------------

TEST(GostKeyHelpers, PublicKeyParameters)
{
    // Both strings are hex text that starts with a six-character "06 xx " header; substr(6) below
    // leaves only the content octets.
    const std::string tc26a = "06 09 2A 85 03 07 01 02 01 01 01";
    const std::string digest256 = "06 08 2A 85 03 07 01 01 02 02";
    struct Case
    {
        std::string hex;
        AsndResult result;
        bool digest;
    };
    // The accepted forms are a parameter set alone, or a set followed by a digest. A third OID, a
    // NULL after the set, a trailing byte, an empty SEQUENCE and a bare NULL are refused.
    const Case kCases[] = {
        {"30 0B " + tc26a, asndErrOk, false},
        {"30 15 " + tc26a + digest256, asndErrOk, true},
        {"30 1D " + tc26a + digest256 + "06 06 2A 85 03 02 02 1F", asndErrInvalidFormat, false},
        {"30 0D " + tc26a + "05 00", asndErrInvalidFormat, false},
        {"30 15 " + tc26a + digest256 + "00", asndErrInvalidFormat, false},
        {"30 00", asndErrInvalidFormat, false},
        {"05 00", asndErrInvalidFormat, false},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes value = hexBytes(c.hex);
        // Both outs start empty so the row without a digest can show the digest view is left
        // empty.
        CBS paramSet = AsndMakeEmptyCbs(), digest = AsndMakeEmptyCbs();
        EXPECT_EQ(AsndParsePublicKeyParametersForGost2012(view(value), &paramSet, &digest), c.result);
        if (c.result == asndErrOk)
        {
            EXPECT_EQ(bytesOf(paramSet), hexBytes(tc26a.substr(6)));
            EXPECT_EQ(bytesOf(digest), c.digest ? hexBytes(digest256.substr(6)) : Bytes());
        }
    }
}

TEST(GostKeyHelpers, EncodedPublicKey)
{
    // The key is an OCTET STRING whose contents come back as the view; a trailing byte, a BIT
    // STRING and empty input are refused.
    const Bytes encoded = hexBytes("04 02 AA BB");
    CBS key;
    ASSERT_EQ(AsndParseEncodedPublicKeyForGost2012(view(encoded), &key), asndErrOk);
    EXPECT_EQ(bytesOf(key), hexBytes("AA BB"));
    EXPECT_EQ(AsndParseEncodedPublicKeyForGost2012(view(hexBytes("04 02 AA BB 00")), &key), asndErrInvalidFormat);
    EXPECT_EQ(AsndParseEncodedPublicKeyForGost2012(view(hexBytes("03 02 00 AA")), &key), asndErrInvalidFormat);
    EXPECT_EQ(AsndParseEncodedPublicKeyForGost2012(view(Bytes()), &key), asndErrInvalidFormat);
}

TEST(GostKeyHelpers, DigestImpliedByParameterSet)
{
    for (int curve : kAllCurves)
    {
        SCOPED_TRACE(curve);
        const Bytes oid = oidBytes(cb::paramSetOidOf(curve));
        // The returned pointer is compared directly with the accessor's result, so a lookup must
        // yield the very object that accessor returns.
        const CBS* digest = AsndDetermineGost2012DigestAlgorithmOidByKeyParamsetOid(view(oid));
        ASSERT_NE(digest, nullptr);
        EXPECT_EQ(digest, curve < 100 ? AsndOidDigest_Gost2012_256() : AsndOidDigest_Gost2012_512());
    }
    // The 2001 test parameter set, a prefix of a known set, the digest OID.
    for (const char* other : {"1.2.643.2.2.35.0", "1.2.643.7.1.2.1.1", "1.2.643.7.1.1.2.2"})
    {
        SCOPED_TRACE(other);
        // An exact match is needed: none of these three maps to a digest.
        EXPECT_EQ(AsndDetermineGost2012DigestAlgorithmOidByKeyParamsetOid(view(oidBytes(other))), nullptr);
    }
}

// ---- Certificates made by other software ------------------------------------------

Bytes readVector(const std::string& name)
{
    // NVS_GOST_VECTORS_DIR names the directory of the vector files; each file is read in binary
    // mode.
    std::ifstream in(std::string(NVS_GOST_VECTORS_DIR) + "/" + name, std::ios::binary);
    // A missing file throws, and googletest reports an exception escaping a test body as a failure
    // of that test.
    if (!in)
        throw std::runtime_error("missing vector " + name);
    // istreambuf_iterator reads every byte unformatted, whitespace included.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CertificateParser, OpensslCertificatesParse)
{
    for (int curve : kAllCurves)
    {
        SCOPED_TRACE(curve);
        // There is one file per curve, named cert-<curve>.der.
        const Bytes der = readVector("cert-" + std::to_string(curve) + ".der");
        Parsed p;
        ASSERT_EQ(AsndParseAndValidateCertificate(view(der), &p.record), asndErrOk);
        const AsndParsedTbsCertificate& tbs = p.record.parsedTbsCertificate;
        EXPECT_EQ(tbs.version, 2u);
        EXPECT_EQ(bytesOf(tbs.issuer), bytesOf(tbs.subject));
        ASSERT_TRUE(p.ext().isSubjectKeyIdentifierSet);
        ASSERT_TRUE(p.ext().isAuthorityKeyIdentifierSet);
        EXPECT_EQ(bytesOf(p.ext().authorityKeyIdentifier.keyIdentifier),
                  bytesOf(p.ext().subjectKeyIdentifier.subjectKeyIdentifier));
        ASSERT_TRUE(p.ext().isBasicConstraintsSet);
        EXPECT_EQ(p.ext().basicConstraints.isCa, 1);
        CBS paramSet, digest, key;
        ASSERT_EQ(AsndParsePublicKeyParametersForGost2012(tbs.subjectPublicKeyAlgorithm.algorithmParameters, &paramSet,
                                                          &digest),
                  asndErrOk);
        EXPECT_EQ(bytesOf(paramSet), oidBytes(cb::paramSetOidOf(curve)));
        ASSERT_EQ(AsndParseEncodedPublicKeyForGost2012(tbs.subjectPublicKey, &key), asndErrOk);
        // The raw key is 64 bytes for curves below 100 and 128 bytes for the rest.
        EXPECT_EQ(CBS_len(&key), curve < 100 ? 64u : 128u);
    }
}

}  // namespace
