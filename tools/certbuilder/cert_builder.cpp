#include "cert_builder.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "bytestring.h"
#include "gostprim.h"

namespace nvs::certbuilder
{
namespace
{

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("certificate builder: " + what);
}

void check(int ok, const char* what)
{
    if (!ok)
        fail(what);
}

// Writes one DER value through |write| and returns its bytes.
Bytes der(const std::function<void(CBB*)>& write)
{
    ::crypto::asn1::der::ScopedCBB builder;
    check(CBB_init(builder.get(), 256), "cannot start a builder");
    write(builder.get());
    std::uint8_t* data = nullptr;
    std::size_t len = 0;
    check(CBB_finish(builder.get(), &data, &len), "cannot finish the DER output");
    Bytes out(data, data + len);
    std::free(data);
    return out;
}

void addBytes(CBB* cbb, const Bytes& bytes)
{
    check(CBB_add_bytes(cbb, bytes.data(), bytes.size()), "cannot append bytes");
}

// Opens |tag| under |parent|, lets |write| fill it and closes it.
void addElement(CBB* parent, unsigned tag, const std::function<void(CBB*)>& write)
{
    CBB child;
    check(CBB_add_asn1(parent, &child, tag), "cannot open an element");
    write(&child);
    check(CBB_flush(parent), "cannot close an element");
}

void addOid(CBB* parent, const std::string& text)
{
    addElement(parent, CBS_ASN1_OBJECT,
               [&](CBB* oid)
               {
                   if (!CBB_add_asn1_oid_from_text(oid, text.data(), text.size()))
                       fail("not an object identifier: " + text);
               });
}

void addName(CBB* parent, const std::string& commonName)
{
    // Name ::= SEQUENCE OF SET OF SEQUENCE { type OID, value UTF8String }
    addElement(parent, CBS_ASN1_SEQUENCE,
               [&](CBB* name)
               {
                   if (commonName.empty())
                       return;
                   addElement(name, CBS_ASN1_SET,
                              [&](CBB* rdn)
                              {
                                  addElement(rdn, CBS_ASN1_SEQUENCE,
                                             [&](CBB* attribute)
                                             {
                                                 addOid(attribute, "2.5.4.3");
                                                 addElement(attribute, 12 /* UTF8String */,
                                                            [&](CBB* value)
                                                            {
                                                                check(
                                                                    CBB_add_bytes(value,
                                                                                  reinterpret_cast<const std::uint8_t*>(
                                                                                      commonName.data()),
                                                                                  commonName.size()),
                                                                    "cannot write a name");
                                                            });
                                             });
                              });
               });
}

void addAlgorithm(CBB* parent, const std::string& oid, bool nullParameters)
{
    addElement(parent, CBS_ASN1_SEQUENCE,
               [&](CBB* algorithm)
               {
                   addOid(algorithm, oid);
                   if (nullParameters)
                       addElement(algorithm, CBS_ASN1_NULL, [](CBB*) {});
               });
}

Bytes oidList(const std::vector<std::string>& oids)
{
    return der(
        [&](CBB* cbb)
        {
            addElement(cbb, CBS_ASN1_SEQUENCE,
                       [&](CBB* list)
                       {
                           for (const std::string& oid : oids)
                               addOid(list, oid);
                       });
        });
}

// KeyUsage ::= BIT STRING, in its shortest form: no trailing zero bytes and
// the unused bits of the last byte counted.
Bytes keyUsageValue(const std::vector<unsigned>& bits)
{
    unsigned highest = 0;
    for (unsigned bit : bits)
        highest = std::max(highest, bit + 1);
    Bytes contents((highest + 7) / 8 + 1, 0);
    for (unsigned bit : bits)
        contents[1 + bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
    if (highest != 0)
        contents[0] = static_cast<std::uint8_t>((8 - highest % 8) % 8);
    return der([&](CBB* cbb) { addElement(cbb, CBS_ASN1_BITSTRING, [&](CBB* b) { addBytes(b, contents); }); });
}

std::vector<Extension> extensionsOf(const CertificateDescription& d)
{
    std::vector<Extension> out;
    if (d.subjectKeyIdentifier)
        out.push_back({oid::kSubjectKeyIdentifier, d.subjectKeyIdentifier->critical,
                       der(
                           [&](CBB* cbb)
                           {
                               check(CBB_add_asn1_octet_string(cbb, d.subjectKeyIdentifier->keyId.data(),
                                                               d.subjectKeyIdentifier->keyId.size()),
                                     "cannot write a key identifier");
                           })});
    if (d.authorityKeyIdentifier)
        out.push_back({oid::kAuthorityKeyIdentifier, d.authorityKeyIdentifier->critical,
                       der(
                           [&](CBB* cbb)
                           {
                               addElement(cbb, CBS_ASN1_SEQUENCE,
                                          [&](CBB* aki) {
                                              addElement(aki, CBS_ASN1_CONTEXT_SPECIFIC | 0,
                                                         [&](CBB* id)
                                                         { addBytes(id, d.authorityKeyIdentifier->keyId); });
                                          });
                           })});
    if (d.basicConstraints)
    {
        const BasicConstraints& bc = *d.basicConstraints;
        out.push_back({oid::kBasicConstraints, bc.critical,
                       der(
                           [&](CBB* cbb)
                           {
                               addElement(cbb, CBS_ASN1_SEQUENCE,
                                          [&](CBB* seq)
                                          {
                                              if (bc.ca || bc.writeFalse)
                                                  check(CBB_add_asn1_bool(seq, bc.ca), "cannot write cA");
                                              if (bc.pathLength)
                                                  check(CBB_add_asn1_uint64(seq, *bc.pathLength),
                                                        "cannot write a path length");
                                          });
                           })});
    }
    if (d.keyUsage)
        out.push_back({oid::kKeyUsage, d.keyUsage->critical, keyUsageValue(d.keyUsage->bits)});
    if (d.extendedKeyUsage)
        out.push_back({oid::kExtendedKeyUsage, d.extendedKeyUsage->critical, oidList(d.extendedKeyUsage->oids)});
    if (d.customPurposes)
        out.push_back({oid::kCustomPurposes, d.customPurposes->critical, oidList(d.customPurposes->oids)});
    if (d.crlDistributionPoints)
    {
        // CRLDistributionPoints ::= SEQUENCE OF DistributionPoint, one point
        // with distributionPoint [0] fullName [0] uniformResourceIdentifier [6].
        const std::string& uri = d.crlDistributionPoints->uri;
        out.push_back(
            {oid::kCrlDistributionPoints, d.crlDistributionPoints->critical,
             der(
                 [&](CBB* cbb)
                 {
                     addElement(cbb, CBS_ASN1_SEQUENCE,
                                [&](CBB* points)
                                {
                                    addElement(
                                        points, CBS_ASN1_SEQUENCE,
                                        [&](CBB* point)
                                        {
                                            addElement(
                                                point, CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 0,
                                                [&](CBB* name)
                                                {
                                                    addElement(
                                                        name, CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 0,
                                                        [&](CBB* full) {
                                                            addElement(full, CBS_ASN1_CONTEXT_SPECIFIC | 6,
                                                                       [&](CBB* u)
                                                                       { addBytes(u, Bytes(uri.begin(), uri.end())); });
                                                        });
                                                });
                                        });
                                });
                 })});
    }
    out.insert(out.end(), d.extraExtensions.begin(), d.extraExtensions.end());
    return out;
}

void addExtension(CBB* list, const Extension& extension)
{
    // Extension ::= SEQUENCE { extnID, critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }
    addElement(list, CBS_ASN1_SEQUENCE,
               [&](CBB* seq)
               {
                   addOid(seq, extension.oid);
                   if (extension.critical)
                       check(CBB_add_asn1_bool(seq, 1), "cannot write a critical flag");
                   check(CBB_add_asn1_octet_string(seq, extension.value.data(), extension.value.size()),
                         "cannot write an extension value");
               });
}

Bytes streebog(unsigned bits, const Bytes& data)
{
    std::size_t size = 0;
    Gost_R34_11_2012_init(nullptr, &size, bits, nullptr);
    std::vector<std::uint8_t> context(size);
    GOST_R34_11_HANDLE handle = nullptr;
    Bytes digest(bits / 8);
    const bool ok = Gost_R34_11_2012_init(context.data(), &size, bits, &handle) == GOST_OK &&
                    Gost_R34_11_update(handle, data.data(), data.size()) == GOST_OK &&
                    Gost_R34_11_final(handle, digest.data(), digest.size()) == GOST_OK;
    Gost_R34_11_clear(handle);
    if (!ok)
        fail("cannot hash");
    return digest;
}

}  // namespace

std::string paramSetOidOf(int gostCurveId)
{
    switch (gostCurveId)
    {
    case GostCurve256CryptoPro_R3410_2001A:
        return "1.2.643.2.2.35.1";
    case GostCurve256CryptoPro_R3410_2001B:
        return "1.2.643.2.2.35.2";
    case GostCurve256CryptoPro_R3410_2001C:
        return "1.2.643.2.2.35.3";
    case GostCurve256Tc26_Gost3410_2012A:
        return "1.2.643.7.1.2.1.1.1";
    case GostCurve512Tc26_Gost3410_2012A:
        return "1.2.643.7.1.2.1.2.1";
    case GostCurve512Tc26_Gost3410_2012B:
        return "1.2.643.7.1.2.1.2.2";
    case GostCurve512Tc26_Gost3410_2012C:
        return "1.2.643.7.1.2.1.2.3";
    default:
        fail("no parameter set for curve " + std::to_string(gostCurveId));
    }
}

der_time_t derTime(int year, int month, int day, int hours, int minutes, int seconds)
{
    GeneralizedTime time{};
    time.year = static_cast<std::uint16_t>(year);
    time.month = static_cast<std::uint8_t>(month);
    time.day = static_cast<std::uint8_t>(day);
    time.hours = static_cast<std::uint8_t>(hours);
    time.minutes = static_cast<std::uint8_t>(minutes);
    time.seconds = static_cast<std::uint8_t>(seconds);
    return DER_ConvertToDerTime(&time);
}

Bytes keyIdentifierOf(const testsigner::SigningKey& key)
{
    Bytes id = streebog(256, key.publicKey());
    id.resize(20);
    return id;
}

Bytes build(const CertificateDescription& d)
{
    if (d.subjectKey == nullptr)
        fail("no subject key");
    const testsigner::SigningKey& subjectKey = *d.subjectKey;
    const testsigner::SigningKey& signerKey = d.signerKey != nullptr ? *d.signerKey : subjectKey;
    const bool subject512 = subjectKey.size() == 64;
    const bool signer512 = signerKey.size() == 64;

    const AlgorithmForm inner{d.signatureAlgorithm.oid.empty()
                                  ? std::string(signer512 ? oid::kSignWithDigest512 : oid::kSignWithDigest256)
                                  : d.signatureAlgorithm.oid,
                              d.signatureAlgorithm.nullParameters};
    AlgorithmForm outer = inner;
    if (d.outerSignatureAlgorithm)
    {
        outer = *d.outerSignatureAlgorithm;
        if (outer.oid.empty())
            outer.oid = inner.oid;
    }

    const Bytes keyParameters =
        d.keyAlgorithmParameters
            ? *d.keyAlgorithmParameters
            : der(
                  [&](CBB* cbb)
                  {
                      addElement(cbb, CBS_ASN1_SEQUENCE,
                                 [&](CBB* params)
                                 {
                                     addOid(params,
                                            d.keyParamSetOid ? *d.keyParamSetOid : paramSetOidOf(subjectKey.curveId()));
                                     if (d.withDigestOid)
                                         addOid(params,
                                                d.digestParamSetOid
                                                    ? *d.digestParamSetOid
                                                    : std::string(subject512 ? oid::kDigest512 : oid::kDigest256));
                                 });
                  });
    const Bytes encodedKey = der(
        [&](CBB* cbb)
        {
            const Bytes key = subjectKey.publicKey();
            check(CBB_add_asn1_octet_string(cbb, key.data(), key.size()), "cannot write the key");
        });

    std::vector<Extension> extensions = extensionsOf(d);
    if (d.duplicateExtension)
    {
        const auto it = std::find_if(extensions.begin(), extensions.end(),
                                     [&](const Extension& e) { return e.oid == *d.duplicateExtension; });
        if (it == extensions.end())
            fail("no extension to duplicate: " + *d.duplicateExtension);
        extensions.insert(it + 1, *it);
    }

    const Bytes tbs = der(
        [&](CBB* cbb)
        {
            addElement(
                cbb, CBS_ASN1_SEQUENCE,
                [&](CBB* t)
                {
                    if (d.version != 1)
                        addElement(t, CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 0,
                                   [&](CBB* v) {
                                       check(CBB_add_asn1_uint64(v, static_cast<std::uint64_t>(d.version - 1)),
                                             "cannot write the version");
                                   });
                    addElement(t, CBS_ASN1_INTEGER, [&](CBB* serial) { addBytes(serial, d.serial); });
                    addAlgorithm(t, inner.oid, inner.nullParameters);
                    addName(t, d.issuer ? *d.issuer : d.subject);
                    addElement(
                        t, CBS_ASN1_SEQUENCE,
                        [&](CBB* validity)
                        {
                            check(CBB_add_asn1_time(validity, d.notBefore != 0 ? d.notBefore : derTime(2020, 1, 1)),
                                  "cannot write notBefore");
                            check(CBB_add_asn1_time(validity, d.notAfter != 0 ? d.notAfter : derTime(2050, 1, 1)),
                                  "cannot write notAfter");
                        });
                    addName(t, d.subject);
                    addElement(t, CBS_ASN1_SEQUENCE,
                               [&](CBB* spki)
                               {
                                   addElement(spki, CBS_ASN1_SEQUENCE,
                                              [&](CBB* algorithm)
                                              {
                                                  addOid(algorithm, d.keyAlgorithmOid
                                                                        ? *d.keyAlgorithmOid
                                                                        : std::string(subject512 ? oid::kGostKey512
                                                                                                 : oid::kGostKey256));
                                                  addBytes(algorithm, keyParameters);
                                              });
                                   addElement(spki, CBS_ASN1_BITSTRING,
                                              [&](CBB* bits)
                                              {
                                                  check(CBB_add_u8(bits, 0), "cannot write the key");
                                                  addBytes(bits, encodedKey);
                                              });
                               });
                    if (!extensions.empty())
                        addElement(t, CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 3,
                                   [&](CBB* wrapper)
                                   {
                                       addElement(wrapper, CBS_ASN1_SEQUENCE,
                                                  [&](CBB* list)
                                                  {
                                                      for (const Extension& extension : extensions)
                                                          addExtension(list, extension);
                                                  });
                                   });
                });
        });

    // The signer gives r || s little-endian; the certificate stores the
    // reverse, s || r big-endian.
    Bytes signature = signerKey.sign(streebog(signer512 ? 512 : 256, tbs));
    std::reverse(signature.begin(), signature.end());

    return der(
        [&](CBB* cbb)
        {
            addElement(cbb, CBS_ASN1_SEQUENCE,
                       [&](CBB* certificate)
                       {
                           addBytes(certificate, tbs);
                           addAlgorithm(certificate, outer.oid, outer.nullParameters);
                           addElement(certificate, CBS_ASN1_BITSTRING,
                                      [&](CBB* bits)
                                      {
                                          check(CBB_add_u8(bits, 0), "cannot write the signature");
                                          addBytes(bits, signature);
                                      });
                       });
        });
}

CertificateDescription rootDescription(const testsigner::SigningKey& key, const std::string& name)
{
    CertificateDescription d;
    d.subject = name;
    d.subjectKey = &key;
    d.subjectKeyIdentifier = KeyIdentifier{keyIdentifierOf(key)};
    d.authorityKeyIdentifier = KeyIdentifier{keyIdentifierOf(key)};
    d.basicConstraints = BasicConstraints{};
    d.keyUsage = KeyUsage{{kKeyCertSign, kCrlSign}};
    return d;
}

CertificateDescription issuedDescription(const testsigner::SigningKey& subjectKey, const std::string& subjectName,
                                         const testsigner::SigningKey& issuerKey, const std::string& issuerName)
{
    CertificateDescription d;
    d.subject = subjectName;
    d.issuer = issuerName;
    d.subjectKey = &subjectKey;
    d.signerKey = &issuerKey;
    d.serial = {0x02};
    d.subjectKeyIdentifier = KeyIdentifier{keyIdentifierOf(subjectKey)};
    d.authorityKeyIdentifier = KeyIdentifier{keyIdentifierOf(issuerKey)};
    d.keyUsage = KeyUsage{{kDigitalSignature}};
    return d;
}

}  // namespace nvs::certbuilder
