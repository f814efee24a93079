#include "MiniCert.h"

#include "bytestring.h"
#include "der_time.h"

#include <cstdlib>
#include <stdexcept>

namespace nvs_test {
namespace {

using nvs::cmskit::Bytes;
using nvs::cmskit::Oid;

void Check(int ok)
{
    if (!ok)
        throw std::runtime_error("mini certificate: builder failed");
}

Bytes Finish(CBB* cbb)
{
    std::uint8_t* data = nullptr;
    std::size_t len = 0;
    Check(CBB_finish(cbb, &data, &len));
    Bytes out(data, data + len);
    std::free(data);
    return out;
}

Bytes Tlv(unsigned tag, const std::vector<Bytes>& parts)
{
    CBB top, child;
    Check(CBB_init(&top, 64));
    bool ok = CBB_add_asn1(&top, &child, tag);
    for (const Bytes& p : parts)
        ok = ok && CBB_add_bytes(&child, p.data(), p.size());
    if (!ok) {
        CBB_cleanup(&top);
        Check(0);
    }
    return Finish(&top);
}

Bytes ObjectId(const std::string& dotted)
{
    return Tlv(CBS_ASN1_OBJECT, {Oid(dotted)});
}

Bytes Name(const std::string& commonName)
{
    const Bytes cn(commonName.begin(), commonName.end());
    return Tlv(CBS_ASN1_SEQUENCE,
               {Tlv(CBS_ASN1_SET, {Tlv(CBS_ASN1_SEQUENCE, {ObjectId("2.5.4.3"), Tlv(12, {cn})})})});
}

Bytes Time(unsigned year, unsigned month, unsigned day)
{
    GeneralizedTime t{};
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint8_t>(month);
    t.day = static_cast<std::uint8_t>(day);
    CBB top;
    Check(CBB_init(&top, 32));
    if (!CBB_add_asn1_time(&top, DER_ConvertToDerTime(&t))) {
        CBB_cleanup(&top);
        Check(0);
    }
    return Finish(&top);
}

Bytes Extension(const std::string& oid, bool critical, const Bytes& value)
{
    std::vector<Bytes> fields{ObjectId(oid)};
    if (critical)
        fields.push_back(Bytes{0x01, 0x01, 0xFF});
    fields.push_back(Tlv(CBS_ASN1_OCTETSTRING, {value}));
    return Tlv(CBS_ASN1_SEQUENCE, fields);
}

Bytes OidList(const std::vector<std::string>& oids)
{
    std::vector<Bytes> list;
    for (const std::string& o : oids)
        list.push_back(ObjectId(o));
    return Tlv(CBS_ASN1_SEQUENCE, list);
}

}  // namespace

std::shared_ptr<const nvs::cmskit::SigningKey> MiniKey(int gostCurveId)
{
    if (gostCurveId != 1 && gostCurveId != 100)
        throw std::invalid_argument("mini certificate: curve 1 or 100 only");
    return std::make_shared<const nvs::cmskit::SigningKey>(
        nvs::cmskit::SigningKey::generate(gostCurveId));
}

MiniIdentity MakeMiniCert(const MiniCertSpec& spec)
{
    const Bytes publicKey = spec.key->publicKey();
    Bytes keyId = nvs::cmskit::Streebog256(publicKey);
    keyId.resize(20);
    const std::string& issuerName = spec.issuer ? spec.issuer->subject : spec.subject;
    const Bytes& authorityKeyId = spec.issuer ? spec.issuer->keyId : keyId;
    const nvs::cmskit::SigningKey& issuerKey =
        spec.issuer ? *spec.issuer->identity.key : *spec.key;

    std::vector<Bytes> extensions{
        Extension("2.5.29.14", false, Tlv(CBS_ASN1_OCTETSTRING, {keyId})),
        Extension("2.5.29.35", false,
                  Tlv(CBS_ASN1_SEQUENCE, {Tlv(CBS_ASN1_CONTEXT_SPECIFIC | 0, {authorityKeyId})})),
        Extension("2.5.29.19", true,
                  spec.ca ? Tlv(CBS_ASN1_SEQUENCE, {Bytes{0x01, 0x01, 0xFF}})
                          : Tlv(CBS_ASN1_SEQUENCE, {})),
        // keyCertSign and cRLSign for an authority, digitalSignature otherwise.
        Extension("2.5.29.15", true,
                  spec.ca ? Bytes{0x03, 0x02, 0x01, 0x06} : Bytes{0x03, 0x02, 0x07, 0x80}),
    };
    if (!spec.extendedKeyUsages.empty())
        extensions.push_back(Extension("2.5.29.37", false, OidList(spec.extendedKeyUsages)));
    if (!spec.purposes.empty())
        extensions.push_back(
            Extension("1.3.6.1.4.1.32473.1800.2.1", false, OidList(spec.purposes)));

    const bool issuer512 = issuerKey.size() == 64;
    const Bytes signatureAlgorithm = Tlv(
        CBS_ASN1_SEQUENCE, {ObjectId(issuer512 ? "1.2.643.7.1.1.3.3" : "1.2.643.7.1.1.3.2")});
    const Bytes keyAlgorithm =
        spec.key->size() == 64
            ? Tlv(CBS_ASN1_SEQUENCE,
                  {ObjectId("1.2.643.7.1.1.1.2"),
                   Tlv(CBS_ASN1_SEQUENCE, {ObjectId("1.2.643.7.1.2.1.2.1")})})
            : Tlv(CBS_ASN1_SEQUENCE,
                  {ObjectId("1.2.643.7.1.1.1.1"),
                   Tlv(CBS_ASN1_SEQUENCE,
                       {ObjectId("1.2.643.2.2.35.1"), ObjectId("1.2.643.7.1.1.2.2")})});
    const Bytes subjectPublicKeyInfo = Tlv(
        CBS_ASN1_SEQUENCE,
        {keyAlgorithm, Tlv(CBS_ASN1_BITSTRING, {Bytes{0x00}, Tlv(CBS_ASN1_OCTETSTRING, {publicKey})})});
    const Bytes tbs = Tlv(
        CBS_ASN1_SEQUENCE,
        {Tlv(CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 0, {Bytes{0x02, 0x01, 0x02}}),
         Tlv(CBS_ASN1_INTEGER, {spec.serial}), signatureAlgorithm, Name(issuerName),
         Tlv(CBS_ASN1_SEQUENCE, {Time(2020, 1, 1), Time(2099, 12, 31)}), Name(spec.subject),
         subjectPublicKeyInfo,
         Tlv(CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 3,
             {Tlv(CBS_ASN1_SEQUENCE, extensions)})});
    const Bytes signature = nvs::cmskit::SignDigest(
        issuerKey, issuer512 ? nvs::cmskit::Streebog512(tbs) : nvs::cmskit::Streebog256(tbs));

    MiniIdentity out;
    out.identity.certificate = Tlv(CBS_ASN1_SEQUENCE,
                                   {tbs, signatureAlgorithm,
                                    Tlv(CBS_ASN1_BITSTRING, {Bytes{0x00}, signature})});
    out.identity.key = spec.key;
    out.subject = spec.subject;
    out.keyId = keyId;
    return out;
}

}  // namespace nvs_test
