// GOST signature checks of the container-signature library. The byte order
// is pinned by data made with OpenSSL's GOST engine (the self-signed
// certificates and pkeyutl signatures of the primitives tests' vectors),
// and the certificate checks by certificates of the test builder.
#include "jvt_crypto.h"

#include "HexBytes.h"
#include "cert_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{

using nvs::certbuilder::Bytes;
using nvs::certbuilder::CertificateDescription;
using nvs::testsigner::SigningKey;
namespace cb = nvs::certbuilder;

// Identifiers below 100 are 256-bit curves and those from 100 up are 512-bit, as the digest choice
// in OpensslSignaturesOnEveryCurve shows. They name the vector files and select the curve for
// SigningKey::generate.
const int kAllCurves[] = {1, 2, 3, 4, 100, 101, 102};

Bytes readVector(const std::string& name)
{
    // The vector directory comes from the build definition. A missing file throws, which fails the
    // test that asked for it.
    std::ifstream in(std::string(NVS_GOST_VECTORS_DIR) + "/" + name, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing vector " + name);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CBS view(const Bytes& bytes)
{
    return AsndMakeCbs(bytes.data(), bytes.size());
}

Bytes bytesOf(const CBS& cbs)
{
    return Bytes(CBS_data(&cbs), CBS_data(&cbs) + CBS_len(&cbs));
}

const SigningKey& keyFor(int curve, int which = 0)
{
    // Keys are generated once per (curve, which) pair and shared by every test. References stay
    // valid because std::map never moves its nodes. The index gives distinct keys on one curve: 1
    // for a stranger or a wrong signer, 2 for a leaf.
    static std::map<std::pair<int, int>, SigningKey> keys;
    auto it = keys.find({curve, which});
    if (it == keys.end())
        it = keys.emplace(std::make_pair(curve, which), SigningKey::generate(curve)).first;
    return it->second;
}

// A parsed certificate together with the bytes its views point into.
struct Certificate
{
    Bytes der;
    AsndParsedCertificate parsed;

    // The DER bytes are moved in before any parse, so the parsed views refer to this object's own
    // member. Copying is deleted, so each parsed structure is cleaned by exactly one destructor.
    explicit Certificate(Bytes bytes) : der(std::move(bytes)) { AsndParsedCertificateInit(&parsed); }
    ~Certificate() { AsndParsedCertificateClean(&parsed); }
    Certificate(const Certificate&) = delete;
    Certificate& operator=(const Certificate&) = delete;

    // This parses and validates; UnusableParentOrChild parses without validation instead.
    AsndResult parse() { return AsndParseAndValidateCertificate(view(der), &parsed); }
};

// The key octets and the signature algorithm of a parsed certificate.
void keyOf(const AsndParsedCertificate& cert, Bytes& key, JvtSignatureAlgorithmId& algorithm)
{
    const AsndParsedTbsCertificate& tbs = cert.parsedTbsCertificate;
    CBS paramSet, digest, raw;
    // An ASSERT failure returns from this void helper early and leaves key and algorithm
    // unchanged. The caller presets the algorithm to the invalid id, so its ASSERT_TRUE also
    // catches that case.
    ASSERT_EQ(
        AsndParsePublicKeyParametersForGost2012(tbs.subjectPublicKeyAlgorithm.algorithmParameters, &paramSet, &digest),
        asndErrOk);
    ASSERT_EQ(AsndParseEncodedPublicKeyForGost2012(tbs.subjectPublicKey, &raw), asndErrOk);
    key = bytesOf(raw);
    algorithm = JvtConvertParamsetOidToSignatureAlgorithmId(&paramSet);
}

JvtResult checkSign(JvtSignatureAlgorithmId algorithm, const Bytes& sign, const Bytes& digest, const Bytes& key)
{
    return JvtCheckSign(algorithm, sign.data(), sign.size(), digest.data(), digest.size(), key.data(), key.size());
}

Bytes flipped(Bytes bytes, size_t index, uint8_t mask = 0x01)
{
    // The bytes are taken by value, so the caller's vector is left alone; mask 0x80 flips the top
    // bit instead of the lowest.
    bytes[index] ^= mask;
    return bytes;
}

// ---- Raw signature check -------------------------------------------------------

// Each pkeyutl signature (s || r big-endian, as the engine writes it and as
// CMS stores it) verifies on its curve, and its twins with one flipped bit in
// the digest, the signature or the key do not.
TEST(JvtCheckSign, OpensslSignaturesOnEveryCurve)
{
    for (int curve : kAllCurves)
    {
        Certificate cert(readVector("cert-" + std::to_string(curve) + ".der"));
        ASSERT_EQ(cert.parse(), asndErrOk);
        Bytes key;
        JvtSignatureAlgorithmId algorithm = jvtInvalidSignatureAlgorithmId;
        keyOf(cert.parsed, key, algorithm);
        ASSERT_TRUE(JvtIsGost2012SignatureAlgorithm(algorithm));
        // This bit size picks the digest file: 256-bit digests for curves below 100, 512-bit ones
        // for the rest.
        const int bits = curve < 100 ? 256 : 512;
        for (const char* d : {"a", "b"})
        {
            SCOPED_TRACE(testing::Message() << "curve " << curve << " digest " << d);
            const Bytes sign = readVector("sig-" + std::to_string(curve) + "-" + d + ".bin");
            const Bytes digest = readVector("digest-" + std::to_string(bits) + "-" + d + ".bin");
            EXPECT_EQ(checkSign(algorithm, sign, digest, key), jvtOk);

            EXPECT_EQ(checkSign(algorithm, sign, flipped(digest, 0), key), jvtErrInvalidSignature);
            EXPECT_EQ(checkSign(algorithm, sign, flipped(digest, digest.size() - 1, 0x80), key),
                      jvtErrInvalidSignature);
            EXPECT_EQ(checkSign(algorithm, flipped(sign, 0), digest, key), jvtErrInvalidSignature);
            EXPECT_EQ(checkSign(algorithm, flipped(sign, sign.size() - 1), digest, key), jvtErrInvalidSignature);
            EXPECT_EQ(checkSign(algorithm, sign, digest, flipped(key, 0)), jvtErrInvalidSignature);
            EXPECT_EQ(checkSign(algorithm, sign, digest, flipped(key, key.size() - 1)), jvtErrInvalidSignature);
            // The component's own order is not what the check takes.
            const Bytes componentOrder(sign.rbegin(), sign.rend());
            EXPECT_EQ(checkSign(algorithm, componentOrder, digest, key), jvtErrInvalidSignature);
        }
    }
}

TEST(JvtCheckSign, Arguments)
{
    // These all-ones buffers are not a valid signature; only the argument checks below matter.
    const Bytes sign(64, 1), digest(32, 1), key(64, 1);
    const uint8_t* s = sign.data();
    const uint8_t* h = digest.data();
    const uint8_t* k = key.data();
    const JvtSignatureAlgorithmId a = jvtGost3410_2012_256_TcA;
    EXPECT_EQ(JvtCheckSign(a, nullptr, 64, h, 32, k, 64), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCheckSign(a, s, 0, h, 32, k, 64), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCheckSign(a, s, 64, nullptr, 32, k, 64), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCheckSign(a, s, 64, h, 0, k, 64), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCheckSign(a, s, 64, h, 32, nullptr, 64), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCheckSign(a, s, 64, h, 32, k, 0), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCheckSign(jvtInvalidSignatureAlgorithmId, s, 64, h, 32, k, 64), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCheckSign(static_cast<JvtSignatureAlgorithmId>(8), s, 64, h, 32, k, 64), jvtErrInvalidArgument);
    // A key the component cannot take (wrong size for the curve) is its
    // failure; a signature of the wrong size simply does not verify.
    EXPECT_EQ(JvtCheckSign(a, s, 64, h, 32, k, 63), jvtErrCryptoLib);
    EXPECT_EQ(JvtCheckSign(a, s, 63, h, 32, k, 64), jvtErrInvalidSignature);
}

// ---- Trusted-root form -----------------------------------------------------------

// The OpenSSL-made self-signed certificates are valid roots; every twin with
// one flipped byte is refused, by the parser or by the check.
TEST(JvtRootCertificate, OpensslCertificatesAndTheirTwins)
{
    for (int curve : kAllCurves)
    {
        SCOPED_TRACE(curve);
        const Bytes der = readVector("cert-" + std::to_string(curve) + ".der");
        {
            Certificate cert(der);
            ASSERT_EQ(cert.parse(), asndErrOk);
            EXPECT_EQ(JvtIsValidGost2012RootCertificate(&cert.parsed), jvtOk);
        }
        // Every byte is flipped in its lowest bit in turn. Twins the parser refuses are skipped,
        // and each one it accepts must still fail the root check.
        for (size_t i = 0; i < der.size(); ++i)
        {
            Certificate twin(flipped(der, i));
            if (twin.parse() != asndErrOk)
                continue;
            EXPECT_NE(JvtIsValidGost2012RootCertificate(&twin.parsed), jvtOk) << "byte " << i;
        }
    }
}

TEST(JvtRootCertificate, BuilderRoots)
{
    for (int curve : kAllCurves)
    {
        for (bool withDigest : {true, false})
        {
            if (curve <= 3 && !withDigest)
                continue;  // refused by the parser already
            SCOPED_TRACE(testing::Message() << "curve " << curve << (withDigest ? " with" : " without") << " digest");
            CertificateDescription d = cb::rootDescription(keyFor(curve));
            d.withDigestOid = withDigest;
            Certificate cert(cb::build(d));
            ASSERT_EQ(cert.parse(), asndErrOk);
            EXPECT_EQ(JvtIsValidGost2012RootCertificate(&cert.parsed), jvtOk);
        }
    }

    struct Case
    {
        const char* name;
        std::function<void(CertificateDescription&)> change;
        JvtResult result;
    };
    // Each case starts from a valid root on curve 4 and changes one thing.
    const Case kCases[] = {
        {"valid root", [](CertificateDescription&) {}, jvtOk},
        {"not self-issued", [](CertificateDescription& d) { d.issuer = "Another issuer"; }, jvtErrInvalidValue},
        {"no subject key identifier", [](CertificateDescription& d) { d.subjectKeyIdentifier.reset(); },
         jvtErrInvalidValue},
        {"no basic constraints", [](CertificateDescription& d) { d.basicConstraints.reset(); }, jvtErrInvalidValue},
        {"cA false", [](CertificateDescription& d) { d.basicConstraints->ca = false; }, jvtErrInvalidValue},
        {"cA false written out",
         [](CertificateDescription& d) {
             d.basicConstraints = cb::BasicConstraints{false, true, {}, true};
         },
         jvtErrInvalidValue},
        {"bad self-signature", [](CertificateDescription& d) { d.signerKey = &keyFor(4, 1); }, jvtErrInvalidSignature},
        {"v1 root",
         [](CertificateDescription& d)
         {
             d = CertificateDescription();
             d.subjectKey = &keyFor(4);
             d.version = 1;
         },
         jvtErrInvalidValue},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        CertificateDescription d = cb::rootDescription(keyFor(4));
        c.change(d);
        Certificate cert(cb::build(d));
        ASSERT_EQ(cert.parse(), asndErrOk);
        EXPECT_EQ(JvtIsValidGost2012RootCertificate(&cert.parsed), c.result);
    }
    EXPECT_EQ(JvtIsValidGost2012RootCertificate(nullptr), jvtErrInvalidArgument);
}

// ---- Certificate signatures -------------------------------------------------------

TEST(JvtCertificateSign, ParentKeyDecides)
{
    struct Case
    {
        const char* name;
        int parentCurve;
        bool parentDigest;
        int childCurve;
    };
    // The cases mix 256- and 512-bit issuers and subjects, including an issuer without the digest
    // OID, to show that only the issuer's key sets how the signature is checked.
    const Case kCases[] = {
        {"256-bit issuer, 256-bit subject", 4, true, 4},
        {"CryptoPro issuer", 2, true, 102},
        {"512-bit issuer without digest OID, 256-bit subject", 101, false, 1},
        {"512-bit issuer, 512-bit subject", 100, true, 102},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        CertificateDescription rootDesc = cb::rootDescription(keyFor(c.parentCurve), "Root");
        rootDesc.withDigestOid = c.parentDigest;
        Certificate root(cb::build(rootDesc));
        // Index 2 keeps the leaf key apart from the issuer's, even when both use the same curve.
        const SigningKey& leafKey = keyFor(c.childCurve, 2);
        Certificate leaf(cb::build(cb::issuedDescription(leafKey, "Leaf", keyFor(c.parentCurve), "Root")));
        // The stranger has the same names but is signed with a second issuer key, so only the
        // signing key differs.
        Certificate stranger(cb::build(cb::issuedDescription(leafKey, "Leaf", keyFor(c.parentCurve, 1), "Root")));
        ASSERT_EQ(root.parse(), asndErrOk);
        ASSERT_EQ(leaf.parse(), asndErrOk);
        ASSERT_EQ(stranger.parse(), asndErrOk);
        EXPECT_EQ(JvtCheckGost2012CertificateSign(&root.parsed, &leaf.parsed), jvtOk);
        EXPECT_EQ(JvtCheckGost2012CertificateSign(&root.parsed, &stranger.parsed), jvtErrInvalidSignature);
        // The leaf does not vouch for the root.
        EXPECT_EQ(JvtCheckGost2012CertificateSign(&leaf.parsed, &root.parsed), jvtErrInvalidSignature);
    }
}

TEST(JvtCertificateSign, UnusableParentOrChild)
{
    Certificate root(cb::build(cb::rootDescription(keyFor(4))));
    Certificate leaf(cb::build(cb::issuedDescription(keyFor(4, 1), "Leaf", keyFor(4), "NVS test root")));
    ASSERT_EQ(root.parse(), asndErrOk);
    ASSERT_EQ(leaf.parse(), asndErrOk);
    ASSERT_EQ(JvtCheckGost2012CertificateSign(&root.parsed, &leaf.parsed), jvtOk);

    struct ParentCase
    {
        const char* name;
        std::function<void(CertificateDescription&)> change;
    };
    const ParentCase kParents[] = {
        {"a key that is not GOST",
         [](CertificateDescription& d)
         {
             d.keyAlgorithmOid = cb::oid::kRsa;
             d.keyAlgorithmParameters = nvs_test::hexBytes("05 00");
         }},
        {"an unknown parameter set", [](CertificateDescription& d) { d.keyParamSetOid = "1.2.643.2.2.35.0"; }},
        {"an unknown digest", [](CertificateDescription& d) { d.digestParamSetOid = "1.2.643.2.2.30.1"; }},
    };
    for (const ParentCase& c : kParents)
    {
        SCOPED_TRACE(c.name);
        CertificateDescription d = cb::rootDescription(keyFor(4));
        c.change(d);
        Certificate parent(cb::build(d));
        // Parsed without validation: the check must stand on its own.
        ASSERT_EQ(AsndParseCertificate(view(parent.der), &parent.parsed), asndErrOk);
        EXPECT_EQ(JvtCheckGost2012CertificateSign(&parent.parsed, &leaf.parsed), jvtErrInvalidFormat);
    }

    // Key bits that are not one OCTET STRING.
    {
        Certificate parent(cb::build(cb::rootDescription(keyFor(4))));
        ASSERT_EQ(parent.parse(), asndErrOk);
        const Bytes notOctets = nvs_test::hexBytes("05 00");
        // The view points into notOctets, which stays alive until the end of this block, after the
        // check.
        parent.parsed.parsedTbsCertificate.subjectPublicKey = view(notOctets);
        EXPECT_EQ(JvtCheckGost2012CertificateSign(&parent.parsed, &leaf.parsed), jvtErrInvalidFormat);
    }

    // A signature value with unused bits, or none at all.
    AsndParsedCertificate partial = leaf.parsed;
    partial.signatureUnusedBits = 1;
    EXPECT_EQ(JvtCheckGost2012CertificateSign(&root.parsed, &partial), jvtErrInvalidSignature);
    AsndParsedCertificate empty = leaf.parsed;
    empty.signatureValue = AsndMakeEmptyCbs();
    EXPECT_EQ(JvtCheckGost2012CertificateSign(&root.parsed, &empty), jvtErrInvalidSignature);

    EXPECT_EQ(JvtCheckGost2012CertificateSign(nullptr, &leaf.parsed), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCheckGost2012CertificateSign(&root.parsed, nullptr), jvtErrInvalidArgument);
}

TEST(JvtGostLibrary, VersionString)
{
    const char* version = nullptr;
    // On success the out-parameter must be set to a non-empty string; a null out-parameter is an
    // argument error.
    ASSERT_EQ(JvtGetGostLibraryVersionString(&version), jvtOk);
    ASSERT_NE(version, nullptr);
    EXPECT_GT(std::string(version).size(), 0u);
    EXPECT_EQ(JvtGetGostLibraryVersionString(nullptr), jvtErrInvalidArgument);
}

}  // namespace
