// Vectors made outside the project by OpenSSL's GOST engine (see
// vectors/make_vectors.sh): self-signed certificates and pkeyutl signatures
// on every curve. They pin the component's byte order: the key is taken as
// the certificate's key octets, the signature value reversed, the digest as
// Streebog returns it or as given to pkeyutl.
#include "gostprim.h"
#include "gostprim_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace gostprim_test;

const std::string kDir = GOSTPRIM_VECTORS_DIR;

// Just enough DER for a certificate: one TLV at a time, definite lengths.
struct Der
{
    const Bytes* data;
    std::size_t pos;
    std::size_t end;

    // Reads the next TLV; |whole| spans tag to end, |body| the contents.
    bool next(std::uint8_t& tag, std::size_t& start, std::size_t& bodyStart, std::size_t& bodyEnd)
    {
        if (pos + 2 > end)
            return false;
        start = pos;
        tag = (*data)[pos++];
        std::size_t len = (*data)[pos++];
        if (len & 0x80)
        {
            const std::size_t n = len & 0x7F;
            if (n == 0 || n > 3 || pos + n > end)
                return false;
            len = 0;
            for (std::size_t i = 0; i < n; ++i)
                len = (len << 8) | (*data)[pos++];
        }
        if (len > end - pos)
            return false;
        bodyStart = pos;
        bodyEnd = pos + len;
        pos = bodyEnd;
        return true;
    }

    Der enter(std::size_t bodyStart, std::size_t bodyEnd) const { return Der{data, bodyStart, bodyEnd}; }
};

struct Certificate
{
    Bytes tbs;        // the whole TBSCertificate TLV, as signed
    Bytes key;        // the public key octets
    Bytes signature;  // the signature value, as stored
};

bool parseCertificate(const Bytes& der, Certificate& out)
{
    Der top{&der, 0, der.size()};
    std::uint8_t tag;
    std::size_t s, b, e;
    // Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue }
    if (!top.next(tag, s, b, e) || tag != 0x30)
        return false;
    Der cert = top.enter(b, e);
    if (!cert.next(tag, s, b, e) || tag != 0x30)
        return false;
    out.tbs.assign(der.begin() + static_cast<std::ptrdiff_t>(s), der.begin() + static_cast<std::ptrdiff_t>(e));
    // TBSCertificate: [0] version, serial, signature, issuer, validity,
    // subject, subjectPublicKeyInfo, ...
    Der tbs = cert.enter(b, e);
    for (int i = 0; i < 6; ++i)
        if (!tbs.next(tag, s, b, e))
            return false;
    if (!tbs.next(tag, s, b, e) || tag != 0x30)
        return false;
    // SubjectPublicKeyInfo ::= SEQUENCE { algorithm, BIT STRING { OCTET STRING key } }
    Der spki = tbs.enter(b, e);
    if (!spki.next(tag, s, b, e) || !spki.next(tag, s, b, e) || tag != 0x03 || der[b] != 0)
        return false;
    Der bits = spki.enter(b + 1, e);
    if (!bits.next(tag, s, b, e) || tag != 0x04)
        return false;
    out.key.assign(der.begin() + static_cast<std::ptrdiff_t>(b), der.begin() + static_cast<std::ptrdiff_t>(e));
    if (!cert.next(tag, s, b, e) || !cert.next(tag, s, b, e) || tag != 0x03 || der[b] != 0)
        return false;
    out.signature.assign(der.begin() + static_cast<std::ptrdiff_t>(b + 1),
                         der.begin() + static_cast<std::ptrdiff_t>(e));
    return true;
}

TEST(GostprimOpensslVectors, CertificatesVerifyTheirOwnSignature)
{
    for (GostCurveId curve : kAllCurves)
    {
        SCOPED_TRACE(testing::Message() << "curve " << curve);
        const std::size_t len = curveSize(curve);
        Certificate cert;
        ASSERT_TRUE(parseCertificate(readFile(kDir + "/cert-" + std::to_string(curve) + ".der"), cert));
        ASSERT_EQ(cert.key.size(), 2 * len);
        ASSERT_EQ(cert.signature.size(), 2 * len);

        const Bytes digest = streebog(static_cast<unsigned>(len * 8), cert.tbs);
        const Bytes sig = reversed(cert.signature);
        EXPECT_EQ(keyAndVerify(curve, cert.key, digest, sig), GOST_OK);

        // The stored order itself does not verify, nor a changed TBS.
        EXPECT_EQ(keyAndVerify(curve, cert.key, digest, cert.signature), GOST_SIGNATURE_INVALID);
        Bytes tbs = cert.tbs;
        tbs[tbs.size() / 2] ^= 0x01;
        EXPECT_EQ(keyAndVerify(curve, cert.key, streebog(static_cast<unsigned>(len * 8), tbs), sig),
                  GOST_SIGNATURE_INVALID);
    }
}

TEST(GostprimOpensslVectors, PkeyutlSignaturesVerify)
{
    for (GostCurveId curve : kAllCurves)
    {
        const std::size_t len = curveSize(curve);
        Certificate cert;
        ASSERT_TRUE(parseCertificate(readFile(kDir + "/cert-" + std::to_string(curve) + ".der"), cert));
        for (const char* which : {"a", "b"})
        {
            SCOPED_TRACE(testing::Message() << "curve " << curve << ", digest " << which);
            const Bytes digest = readFile(kDir + "/digest-" + std::to_string(len * 8) + "-" + which + ".bin");
            const Bytes stored = readFile(kDir + "/sig-" + std::to_string(curve) + "-" + which + ".bin");
            ASSERT_EQ(stored.size(), 2 * len);
            EXPECT_EQ(keyAndVerify(curve, cert.key, digest, reversed(stored)), GOST_OK);

            Bytes bad = reversed(stored);
            bad[3] ^= 0x80;
            EXPECT_EQ(keyAndVerify(curve, cert.key, digest, bad), GOST_SIGNATURE_INVALID);
        }
    }
}

}  // namespace
