// Test-only CMS fixture kit; see cmskit.h.
#include "cmskit.h"

#include "bytestring.h"
#include "gostprim.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace nvs::cmskit
{

// Dotted object identifiers the kit writes. Each is encoded through Oid at the point of use, so
// bad text would throw there rather than at start-up.
const char* const kOidSignedData = "1.2.840.113549.1.7.2";
const char* const kOidData = "1.2.840.113549.1.7.1";
const char* const kOidTstInfo = "1.2.840.113549.1.9.16.1.4";
const char* const kOidCatalogContent = "1.3.6.1.4.1.32473.1800.3.2";
const char* const kOidEmbeddedPayload = "1.3.6.1.4.1.32473.1800.3.1";
const char* const kOidEmbeddedContent = "1.3.6.1.4.1.32473.1800.3.3";
const char* const kOidContentTypeAttr = "1.2.840.113549.1.9.3";
const char* const kOidMessageDigestAttr = "1.2.840.113549.1.9.4";
const char* const kOidSigningTimeAttr = "1.2.840.113549.1.9.5";
const char* const kOidCounterSignatureAttr = "1.3.6.1.4.1.311.3.3.1";
const char* const kOidStreebog256 = "1.2.643.7.1.1.2.2";
const char* const kOidStreebog512 = "1.2.643.7.1.1.2.3";
const char* const kOidGost2012Key256 = "1.2.643.7.1.1.1.1";
const char* const kOidGost2012Key512 = "1.2.643.7.1.1.1.2";
const char* const kOidSignWithStreebog256 = "1.2.643.7.1.1.3.2";
const char* const kOidSignWithStreebog512 = "1.2.643.7.1.1.3.3";
const char* const kOidTimestampPolicy = "1.3.6.1.4.1.32473.1800.9.1";

namespace
{

// The constructed tags wrap whole elements: [0] for content, certificates or signed attributes,
// [1] for unsigned attributes or TSTInfo extensions, and [3] for certificate extensions. The
// primitive tags carry raw contents, as in the [0] key identifier and the unique-ID fields that
// ReadCertificate skips.
constexpr unsigned kContext0 = CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 0;
constexpr unsigned kContext1 = CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 1;
constexpr unsigned kContext3 = CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 3;
constexpr unsigned kContext0Primitive = CBS_ASN1_CONTEXT_SPECIFIC | 0;
constexpr unsigned kContext1Primitive = CBS_ASN1_CONTEXT_SPECIFIC | 1;
constexpr unsigned kContext2Primitive = CBS_ASN1_CONTEXT_SPECIFIC | 2;

// The kit reports its own failures through this one exception type, with a "CMS kit: " prefix on
// the message.
[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error("CMS kit: " + what);
}

// Turns the builder's 0-for-failure result into an exception, so a failed CBB call cannot be
// silently ignored.
void Check(int ok, const char* what)
{
    if (!ok)
        Fail(what);
}

using ::crypto::asn1::der::ScopedCBB;

// Starts |b| as a growable top-level builder.
void Start(ScopedCBB& b)
{
    // 256 is only the starting capacity; the builder grows as bytes are added.
    Check(CBB_init(b.get(), 256), "cannot start a builder");
}

// Finishes |b| and returns what it holds.
Bytes Finish(ScopedCBB& b)
{
    // CBB_finish hands over a malloc'd buffer that the caller owns. It is copied into a vector and
    // released with free, so no builder memory outlives the call.
    std::uint8_t* data = nullptr;
    std::size_t len = 0;
    Check(CBB_finish(b.get(), &data, &len), "cannot finish an element");
    Bytes out(data, data + len);
    std::free(data);
    return out;
}

void Add(CBB* cbb, const Bytes& bytes)
{
    Check(CBB_add_bytes(cbb, bytes.data(), bytes.size()), "cannot append bytes");
}

// One element: |tag| around |contents|.
Bytes Tlv(unsigned tag, const Bytes& contents)
{
    // Each helper builds a complete element in its own top-level builder and returns its bytes.
    // Elements therefore nest by copying bytes, not by sharing child builders, and CBB fills in
    // each length when it finishes.
    ScopedCBB b;
    Start(b);
    CBB child;
    Check(CBB_add_asn1(b.get(), &child, tag), "cannot open an element");
    Add(&child, contents);
    return Finish(b);
}

// Plain concatenation with no tag or length; CatalogDigest uses it to join a digest with further
// bytes.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// |tag| around whole |elements|; DER's SET OF order when |sorted|.
Bytes Collection(unsigned tag, const std::vector<Bytes>& elements, bool sorted)
{
    // The elements must already be whole DER elements. Only when sorted does CBB_flush_asn1_set_of
    // reorder them by encoding; otherwise the caller's order is kept exactly.
    ScopedCBB b;
    Start(b);
    CBB child;
    Check(CBB_add_asn1(b.get(), &child, tag), "cannot open a collection");
    for (const Bytes& e : elements)
        Add(&child, e);
    if (sorted)
        Check(CBB_flush_asn1_set_of(&child), "cannot sort a SET OF");
    return Finish(b);
}

Bytes Sequence(const std::vector<Bytes>& elements)
{
    return Collection(CBS_ASN1_SEQUENCE, elements, false);
}

// Oid yields only the contents octets, so this adds the OBJECT IDENTIFIER tag and length around
// them.
Bytes ObjectId(const Bytes& oid)
{
    return Tlv(CBS_ASN1_OBJECT, oid);
}

Bytes ObjectId(const char* dotted)
{
    return ObjectId(Oid(dotted));
}

Bytes OctetString(const Bytes& data)
{
    return Tlv(CBS_ASN1_OCTETSTRING, data);
}

Bytes Null()
{
    return Tlv(CBS_ASN1_NULL, {});
}

// CBB writes the shortest DER INTEGER and adds a zero byte when the high bit is set: 1 becomes 02
// 01 01, and 128 becomes 02 02 00 80.
Bytes Uint(std::uint64_t value)
{
    ScopedCBB b;
    Start(b);
    Check(CBB_add_asn1_uint64(b.get(), value), "cannot write an integer");
    return Finish(b);
}

// GeneralizedTime when generalized is set; otherwise whatever form CBB_add_asn1_time chooses for
// that time.
Bytes Time(der_time_t time, bool generalized)
{
    ScopedCBB b;
    Start(b);
    if (generalized)
        Check(CBB_add_asn1_generalized_time(b.get(), time, 0), "cannot write a time");
    else
        Check(CBB_add_asn1_time(b.get(), time), "cannot write a time");
    return Finish(b);
}

// Sizing takes two steps. A first init with no buffer must answer GOST_ERR_BUFFER_SIZE and report
// the context size; the context is then allocated and init runs again. The output is bits / 8
// bytes: 32 for 256 bits, 64 for 512.
Bytes Digest(unsigned bits, const Bytes& data)
{
    std::size_t size = 0;
    if (Gost_R34_11_2012_init(nullptr, &size, bits, nullptr) != GOST_ERR_BUFFER_SIZE)
        Fail("cannot size a hash context");
    std::vector<unsigned char> context(size);
    GOST_R34_11_HANDLE handle = nullptr;
    if (Gost_R34_11_2012_init(context.data(), &size, bits, &handle) != GOST_OK)
        Fail("cannot start a hash");
    Bytes digest(bits / 8);
    const bool ok = Gost_R34_11_update(handle, data.data(), data.size()) == GOST_OK &&
                    Gost_R34_11_final(handle, digest.data(), digest.size()) == GOST_OK;
    // The handle is cleared whether or not update and final succeeded, before any failure is
    // thrown.
    Gost_R34_11_clear(handle);
    if (!ok)
        Fail("cannot hash");
    return digest;
}

// This test picks the 512-bit algorithms throughout the kit: a key whose size() is 64 counts as
// 512-bit, and any other size as 256-bit.
bool Is512(const SigningKey& key)
{
    return key.size() == 64;
}

// The digest bits a signer hashes with: those its digest algorithm names
// when the kit knows it, else its key's.
unsigned DigestBitsOf(const SignerInfoPlan& plan)
{
    // A plan that names a digest OID the kit does not know still gets a usable digest. For
    // example, a 512-bit key with an unknown OID hashes 512 bits while the unknown OID is written
    // out.
    if (plan.digestAlgorithmOid == Oid(kOidStreebog512))
        return 512;
    if (plan.digestAlgorithmOid == Oid(kOidStreebog256))
        return 256;
    return Is512(*plan.signer.key) ? 512 : 256;
}

Bytes DigestAlgorithmOf(const SignerInfoPlan& plan)
{
    // An empty OID means the Streebog OID matching the key width. A given OID is written as is,
    // with a NULL parameter only when the plan asks for one.
    const Bytes oid = !plan.digestAlgorithmOid.empty()
                          ? plan.digestAlgorithmOid
                          : Oid(Is512(*plan.signer.key) ? kOidStreebog512 : kOidStreebog256);
    return AlgorithmIdentifier(oid, plan.nullDigestParameters);
}

Bytes SignatureAlgorithmOf(const SignerInfoPlan& plan)
{
    // The default is the GOST key algorithm OID of the key's width, not a sign-with-digest OID.
    const Bytes oid = !plan.signatureAlgorithmOid.empty()
                          ? plan.signatureAlgorithmOid
                          : Oid(Is512(*plan.signer.key) ? kOidGost2012Key512 : kOidGost2012Key256);
    return AlgorithmIdentifier(oid, plan.nullSignatureParameters);
}

// One extra byte is appended, so the digest of the result differs from the content's while the
// value keeps a plausible shape.
Bytes OtherContent(const Bytes& content)
{
    Bytes other = content;
    other.push_back(0x5A);
    return other;
}

// The attributes of one kind as |form| asks: |right| is the right value,
// |other| a value of the right type for other content.
void AddAttribute(std::vector<Bytes>& attributes, const char* type, AttributeForm form, const Bytes& right,
                  const Bytes& other)
{
    // Right writes one attribute holding the right value; Missing writes nothing; OtherValue keeps
    // the type but uses the other value; Twice writes two separate attributes; TwoValues puts the
    // right value twice into one SET; WrongType holds a NULL instead.
    const Bytes oid = Oid(type);
    switch (form)
    {
    case AttributeForm::Right:
        attributes.push_back(Attribute(oid, {right}));
        break;
    case AttributeForm::Missing:
        break;
    case AttributeForm::OtherValue:
        attributes.push_back(Attribute(oid, {other}));
        break;
    case AttributeForm::Twice:
        attributes.push_back(Attribute(oid, {right}));
        attributes.push_back(Attribute(oid, {right}));
        break;
    case AttributeForm::TwoValues:
        attributes.push_back(Attribute(oid, {right, right}));
        break;
    case AttributeForm::WrongType:
        attributes.push_back(Attribute(oid, {Null()}));
        break;
    }
}

Bytes SignerIdentifier(const SignerInfoPlan& plan)
{
    // The certificate is read only for what the description does not give.
    const bool needCertificate = plan.keyId.empty() || plan.idForm == SignerIdForm::IssuerAndSerial;
    // A default-constructed CertificateFields is used when no certificate is read, so the issuer
    // and serial are only meaningful in the issuer-and-serial form.
    const CertificateFields fields = needCertificate ? ReadCertificate(plan.signer.certificate) : CertificateFields{};
    // A keyId given in the plan takes precedence over the certificate's subject key identifier.
    const Bytes& keyId = !plan.keyId.empty() ? plan.keyId : fields.subjectKeyIdentifier;
    switch (plan.idForm)
    {
    case SignerIdForm::KeyIdA0:
        if (keyId.empty())
            Fail("the signer's certificate has no subject key identifier");
        // Constructed [0] around a full OCTET STRING that holds the identifier.
        return Tlv(kContext0, OctetString(keyId));
    case SignerIdForm::KeyId80:
        if (keyId.empty())
            Fail("the signer's certificate has no subject key identifier");
        // Primitive [0] whose contents are the identifier bytes themselves, with no inner OCTET
        // STRING.
        return Tlv(kContext0Primitive, keyId);
    case SignerIdForm::IssuerAndSerial:
        // The issuer is the certificate's whole Name element. The serial, kept as INTEGER
        // contents, is re-tagged as an INTEGER here.
        return Sequence({fields.issuer, Tlv(CBS_ASN1_INTEGER, fields.serialNumber)});
    }
    Fail("unknown signer identifier form");
}

// One SignerInfo over |content| of |contentType|; |unsignedAttributesOf|
// gives the unsigned attributes from the signature value.
template <typename UnsignedOf>
Bytes WriteSignerInfo(const SignerInfoPlan& plan, const Bytes& contentType, const Bytes& content,
                      UnsignedOf unsignedAttributesOf)
{
    // The steps run in a fixed order. First comes the content digest. Next come the signed
    // attributes, whose digest replaces the content digest as what is signed. Then the signature
    // is made. Only after that are the unsigned attributes built, from the final signature bytes.
    if (!plan.signer.key)
        Fail("a signer without a key");
    const unsigned bits = DigestBitsOf(plan);
    const Bytes contentDigest = Digest(bits, content);

    Bytes signedAttributes;
    // Without signed attributes, the signature is over the content digest itself.
    Bytes toSign = contentDigest;
    if (!plan.noSignedAttributes)
    {
        std::vector<Bytes> attributes;
        // The other content-type value always names a different type: TSTInfo when the content is
        // Data, and Data otherwise.
        AddAttribute(attributes, kOidContentTypeAttr, plan.contentType, ObjectId(contentType),
                     ObjectId(kOidData) == ObjectId(contentType) ? ObjectId(kOidTstInfo) : ObjectId(kOidData));
        if (plan.signingTime)
        {
            const Bytes time = Time(*plan.signingTime, plan.signingTimeAsGeneralizedTime);
            // The other signing time is 10000000 * 3600 ticks later. It is well-formed, in the
            // same encoding, and differs from the right one.
            const Bytes later = Time(*plan.signingTime + UINT64_C(10000000) * 3600, plan.signingTimeAsGeneralizedTime);
            AddAttribute(attributes, kOidSigningTimeAttr, plan.signingTimeForm, time, later);
        }
        // The other message digest covers the content with one byte appended, so it has the right
        // length but does not match.
        AddAttribute(attributes, kOidMessageDigestAttr, plan.messageDigest, OctetString(contentDigest),
                     OctetString(Digest(bits, OtherContent(content))));
        // Extra attributes are added before the SET is sorted, so they land in DER order among the
        // others rather than at the end.
        attributes.insert(attributes.end(), plan.extraSignedAttributes.begin(), plan.extraSignedAttributes.end());
        // Written as [0] IMPLICIT SET OF in DER order; the signature covers
        // the same octets under the SET OF identifier.
        signedAttributes = Collection(kContext0, attributes, true);
        // Only the first byte changes. Both [0] constructed and SET (0x31) are single tag bytes
        // and the length octets stay the same, so the signature covers the written bytes apart
        // from that tag.
        Bytes asSet = signedAttributes;
        asSet[0] = 0x31;
        toSign = Digest(bits, asSet);
    }

    // otherKey signs in place of the named signer, while the signer identifier still comes from
    // the signer's plan and certificate.
    const SigningKey& key = plan.otherKey ? *plan.otherKey : *plan.signer.key;
    Bytes signature = SignDigest(key, toSign);
    // Flips the lowest bit of the last byte, after signing but before the unsigned attributes are
    // derived from it.
    if (plan.corruptSignature)
        signature.back() ^= 0x01;

    std::vector<Bytes> unsignedAttributes = unsignedAttributesOf(signature);
    unsignedAttributes.insert(unsignedAttributes.end(), plan.extraUnsignedAttributes.begin(),
                              plan.extraUnsignedAttributes.end());

    std::vector<Bytes> fields;
    // Version 1 goes with the issuer-and-serial identifier, and 3 with either key identifier form.
    fields.push_back(Uint(plan.idForm == SignerIdForm::IssuerAndSerial ? 1 : 3));
    fields.push_back(SignerIdentifier(plan));
    fields.push_back(DigestAlgorithmOf(plan));
    // signedAttributes is non-empty exactly when the SET was built, so noSignedAttributes leaves
    // the field out.
    if (!signedAttributes.empty())
        fields.push_back(signedAttributes);
    fields.push_back(SignatureAlgorithmOf(plan));
    fields.push_back(OctetString(signature));
    // The unsigned attributes are sorted into DER order under [1], and the field is omitted when
    // there are none.
    if (!unsignedAttributes.empty())
        fields.push_back(Collection(kContext1, unsignedAttributes, true));
    return Sequence(fields);
}

Bytes EncapsulatedContentInfo(const Bytes& contentType, const Bytes& content, bool detached)
{
    // With detached set, the [0] eContent is left out and only the content type is written.
    std::vector<Bytes> fields{ObjectId(contentType)};
    if (!detached)
        fields.push_back(Tlv(kContext0, OctetString(content)));
    return Sequence(fields);
}

// The digest algorithms a signed data names: as given, or one per distinct
// algorithm of its signers in their order.
Bytes DigestAlgorithmSet(const std::optional<std::vector<Bytes>>& given,
                         const std::vector<const SignerInfoPlan*>& signers)
{
    std::vector<Bytes> algorithms;
    // Given algorithms are written unsorted, keeping their order and any duplicates. Derived ones
    // are deduplicated by their whole encoding, so one OID with and without NULL parameters counts
    // twice; the derived set is then sorted into DER order.
    if (given)
    {
        algorithms = *given;
    }
    else
    {
        for (const SignerInfoPlan* s : signers)
        {
            const Bytes a = DigestAlgorithmOf(*s);
            if (std::find(algorithms.begin(), algorithms.end(), a) == algorithms.end())
                algorithms.push_back(a);
        }
    }
    return Collection(CBS_ASN1_SET, algorithms, !given);
}

Bytes SignedDataOf(std::uint64_t version, const Bytes& digestAlgorithms, const Bytes& encapsulated,
                   const std::vector<Bytes>& certificates, const std::vector<Bytes>& signerInfos)
{
    // Certificates go under [0] unsorted and are left out when empty. The SignerInfos SET is
    // unsorted too, so signers appear in plan order.
    std::vector<Bytes> fields{Uint(version), digestAlgorithms, encapsulated};
    if (!certificates.empty())
        fields.push_back(Collection(kContext0, certificates, false));
    fields.push_back(Collection(CBS_ASN1_SET, signerInfos, false));
    return Sequence(fields);
}

}  // namespace

// Returns only the contents octets, without tag or length; ObjectId adds those. Text that CBB
// cannot parse throws.
Bytes Oid(const std::string& dotted)
{
    ScopedCBB b;
    Start(b);
    Check(CBB_add_asn1_oid_from_text(b.get(), dotted.data(), dotted.size()), "not an object identifier");
    return Finish(b);
}

Bytes Streebog256(const Bytes& data)
{
    return Digest(256, data);
}

Bytes Streebog512(const Bytes& data)
{
    return Digest(512, data);
}

Bytes CatalogDigest(const Bytes& content, const Bytes& additionalContent)
{
    // Two rounds of Streebog-256: the content is hashed, its 32-byte digest is followed by
    // additionalContent, and that whole is hashed again.
    return Streebog256(Cat({Streebog256(content), additionalContent}));
}

Bytes AlgorithmIdentifier(const Bytes& oid, bool nullParameters)
{
    // The parameters are absent unless nullParameters asks for an explicit NULL.
    std::vector<Bytes> fields{ObjectId(oid)};
    if (nullParameters)
        fields.push_back(Null());
    return Sequence(fields);
}

Bytes Attribute(const Bytes& oid, const std::vector<Bytes>& values)
{
    // The values SET is not sorted, so repeated or unordered values stay exactly as given.
    return Sequence({ObjectId(oid), Collection(CBS_ASN1_SET, values, false)});
}

CertificateFields ReadCertificate(const Bytes& certificate)
{
    // Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signature }
    // TBSCertificate ::= SEQUENCE { [0] version OPTIONAL, serialNumber,
    //   signature, issuer, validity, subject, subjectPublicKeyInfo,
    //   [1] issuerUniqueID OPTIONAL, [2] subjectUniqueID OPTIONAL,
    //   [3] extensions OPTIONAL }
    CBS in, cert, tbs, serial, issuer;
    // The input must be exactly one SEQUENCE with no trailing bytes. Fields before the extensions
    // are only checked by tag and skipped. The serial is kept as INTEGER contents, and the issuer
    // as its whole Name element with tag, which is how SignerIdentifier writes them back.
    CBS_init(&in, certificate.data(), certificate.size());
    if (!CBS_get_asn1(&in, &cert, CBS_ASN1_SEQUENCE) || CBS_len(&in) != 0 ||
        !CBS_get_asn1(&cert, &tbs, CBS_ASN1_SEQUENCE) || !CBS_get_optional_asn1(&tbs, nullptr, nullptr, kContext0) ||
        !CBS_get_asn1(&tbs, &serial, CBS_ASN1_INTEGER) || !CBS_get_asn1(&tbs, nullptr, CBS_ASN1_SEQUENCE) ||
        !CBS_get_asn1_element(&tbs, &issuer, CBS_ASN1_SEQUENCE) || !CBS_get_asn1(&tbs, nullptr, CBS_ASN1_SEQUENCE) ||
        !CBS_get_asn1(&tbs, nullptr, CBS_ASN1_SEQUENCE) || !CBS_get_asn1(&tbs, nullptr, CBS_ASN1_SEQUENCE) ||
        !CBS_get_optional_asn1(&tbs, nullptr, nullptr, kContext1Primitive) ||
        !CBS_get_optional_asn1(&tbs, nullptr, nullptr, kContext2Primitive))
        Fail("not a certificate");

    CertificateFields fields;
    fields.serialNumber.assign(CBS_data(&serial), CBS_data(&serial) + CBS_len(&serial));
    fields.issuer.assign(CBS_data(&issuer), CBS_data(&issuer) + CBS_len(&issuer));

    CBS wrapper, extensions;
    int present = 0;
    // Nothing may follow the optional [3] in the TBSCertificate. A certificate without extensions
    // returns an empty subject key identifier.
    if (!CBS_get_optional_asn1(&tbs, &wrapper, &present, kContext3) || CBS_len(&tbs) != 0)
        Fail("not a certificate");
    if (!present)
        return fields;
    if (!CBS_get_asn1(&wrapper, &extensions, CBS_ASN1_SEQUENCE) || CBS_len(&wrapper) != 0)
        Fail("certificate extensions unreadable");
    const Bytes skiOid = Oid("2.5.29.14");
    // Every extension is checked for form, but only the subject key identifier's value is kept. If
    // it appears more than once, the last one wins.
    while (CBS_len(&extensions) != 0)
    {
        // Extension ::= SEQUENCE { extnID, critical BOOLEAN DEFAULT FALSE, extnValue }
        CBS extension, oid, value;
        if (!CBS_get_asn1(&extensions, &extension, CBS_ASN1_SEQUENCE) ||
            !CBS_get_asn1(&extension, &oid, CBS_ASN1_OBJECT))
            Fail("certificate extension unreadable");
        // The critical BOOLEAN is optional, so it is consumed only when the next tag is BOOLEAN.
        if (CBS_peek_asn1_tag(&extension, CBS_ASN1_BOOLEAN) && !CBS_get_asn1(&extension, nullptr, CBS_ASN1_BOOLEAN))
            Fail("certificate extension unreadable");
        if (!CBS_get_asn1(&extension, &value, CBS_ASN1_OCTETSTRING) || CBS_len(&extension) != 0)
            Fail("certificate extension unreadable");
        if (!CBS_mem_equal(&oid, skiOid.data(), skiOid.size()))
            continue;
        CBS keyId;
        // The extnValue of a subject key identifier wraps an OCTET STRING, whose contents are the
        // identifier.
        if (!CBS_get_asn1(&value, &keyId, CBS_ASN1_OCTETSTRING) || CBS_len(&value) != 0)
            Fail("subject key identifier unreadable");
        fields.subjectKeyIdentifier.assign(CBS_data(&keyId), CBS_data(&keyId) + CBS_len(&keyId));
    }
    return fields;
}

Bytes SignDigest(const SigningKey& key, const Bytes& digest)
{
    // When the signer returns r || s, each little-endian, reversing the whole buffer gives s || r,
    // each big-endian. With two-byte halves r = 01 02 and s = 03 04, the output is 04 03 02 01.
    Bytes signature = key.sign(digest, nvs::testsigner::ByteOrder::Component);
    std::reverse(signature.begin(), signature.end());
    return signature;
}

Bytes WriteContentInfo(const Bytes& contentType, const Bytes& content)
{
    // The content goes under an explicit [0] after the content type.
    return Sequence({ObjectId(contentType), Tlv(kContext0, content)});
}

Bytes WriteTstInfo(const TimestampPlan& plan, const Bytes& signatureValue)
{
    // TSTInfo ::= SEQUENCE { version, policy, messageImprint, serialNumber,
    //   genTime, accuracy OPTIONAL, ordering DEFAULT FALSE, nonce OPTIONAL,
    //   tsa [0] OPTIONAL, extensions [1] IMPLICIT OPTIONAL }
    const Bytes imprintOid = !plan.imprintAlgorithmOid.empty() ? plan.imprintAlgorithmOid : Oid(kOidStreebog256);
    // Only the Streebog-512 OID selects 512 bits. Any other imprint OID, including an unknown one,
    // is written as given and hashed with 256 bits.
    const unsigned bits = imprintOid == Oid(kOidStreebog512) ? 512 : 256;
    // The imprint covers the signature value passed in, or that value with one byte appended so
    // that the imprint does not match.
    const Bytes imprinted = plan.imprintOverOtherBytes ? OtherContent(signatureValue) : signatureValue;
    // Version 1 and a GeneralizedTime genTime are always written; ordering and tsa never are.
    std::vector<Bytes> fields{
        Uint(1),
        ObjectId(!plan.policy.empty() ? plan.policy : Oid(kOidTimestampPolicy)),
        Sequence({AlgorithmIdentifier(imprintOid, plan.imprintNullParameters), OctetString(Digest(bits, imprinted))}),
        Tlv(CBS_ASN1_INTEGER, plan.serialNumber),
        Time(plan.genTime, true),
    };
    if (plan.accuracySeconds)
        fields.push_back(Sequence({Uint(*plan.accuracySeconds)}));
    if (plan.nonce)
        fields.push_back(Tlv(CBS_ASN1_INTEGER, *plan.nonce));
    // A single extension under [1]: a kit OID, critical written explicitly as TRUE, and a NULL
    // inside extnValue.
    if (plan.criticalExtension)
    {
        ScopedCBB critical;
        Start(critical);
        Check(CBB_add_asn1_bool(critical.get(), 1), "cannot write a boolean");
        fields.push_back(
            Tlv(kContext1, Sequence({ObjectId("1.3.6.1.4.1.32473.1800.9.2"), Finish(critical), OctetString(Null())})));
    }
    return Sequence(fields);
}

Bytes WriteTimestampToken(const TimestampPlan& plan, const Bytes& signatureValue)
{
    const Bytes contentType = !plan.contentType.empty() ? plan.contentType : Oid(kOidTstInfo);
    const Bytes tstInfo = WriteTstInfo(plan, signatureValue);

    // Working on a copy lets the signing time default to genTime without changing the caller's
    // plan.
    SignerInfoPlan signer = plan.signer;
    if (!signer.signingTime)
        signer.signingTime = plan.genTime;
    // The kit gives timestamp SignerInfos no unsigned attributes of its own; only the plan's extra
    // ones are added.
    const auto noUnsigned = [](const Bytes&) { return std::vector<Bytes>(); };
    std::vector<Bytes> signerInfos{WriteSignerInfo(signer, contentType, tstInfo, noUnsigned)};
    // The second SignerInfo is written from the same plan, over the same TSTInfo.
    if (plan.twoSignerInfos)
        signerInfos.push_back(WriteSignerInfo(signer, contentType, tstInfo, noUnsigned));

    // The version is fixed at 3, and unless the plan gives them, the digest algorithms come from
    // this one signer plan.
    const Bytes signedData =
        SignedDataOf(3, DigestAlgorithmSet(plan.digestAlgorithms, {&signer}),
                     EncapsulatedContentInfo(contentType, tstInfo, false), plan.certificates, signerInfos);
    return WriteContentInfo(!plan.outerContentType.empty() ? plan.outerContentType : Oid(kOidSignedData), signedData);
}

Bytes WriteSignedData(const SignedDataPlan& plan)
{
    // infos points into plan.signers, which lives for the whole call, so the pointers stay valid
    // until DigestAlgorithmSet reads them.
    std::vector<const SignerInfoPlan*> infos;
    std::vector<Bytes> signerInfos;
    for (const SignerPlan& s : plan.signers)
    {
        infos.push_back(&s.signerInfo);
        // WriteSignerInfo calls this with the final, possibly corrupted, signature value, so the
        // token imprints exactly the bytes in the SignerInfo. If there is no timestamp, or
        // noCounterSignature is set, no attribute is written.
        const auto counterSignature = [&s](const Bytes& signature)
        {
            std::vector<Bytes> attributes;
            if (!s.timestamp || s.noCounterSignature)
                return attributes;
            const Bytes token = WriteTimestampToken(*s.timestamp, signature);
            const Bytes type = !s.counterSignatureType.empty() ? s.counterSignatureType : Oid(kOidCounterSignatureAttr);
            if (s.counterSignatureTwoValues)
                attributes.push_back(Attribute(type, {token, token}));
            else
                attributes.push_back(Attribute(type, {token}));
            // Copies the whole attribute, giving two separate attributes of the same type.
            if (s.counterSignatureTwice)
                attributes.push_back(attributes.back());
            return attributes;
        };
        signerInfos.push_back(WriteSignerInfo(s.signerInfo, plan.contentType, plan.content, counterSignature));
    }
    // A raw encapsulatedContentInfo replaces the built one, but the signers still digest
    // plan.content, so the two need not agree.
    return SignedDataOf(plan.version, DigestAlgorithmSet(plan.digestAlgorithms, infos),
                        plan.encapsulatedContentInfo
                            ? *plan.encapsulatedContentInfo
                            : EncapsulatedContentInfo(plan.contentType, plan.content, plan.detached),
                        plan.certificates, signerInfos);
}

Bytes WriteSignedDataContentInfo(const SignedDataPlan& plan)
{
    // outerContentType, when set, replaces the signedData OID around the same SignedData.
    return WriteContentInfo(!plan.outerContentType.empty() ? plan.outerContentType : Oid(kOidSignedData),
                            WriteSignedData(plan));
}

Bytes WriteHashContainer(const std::vector<HashEntry>& entries)
{
    // SET OF SEQUENCE { digestAlgorithm, SET OF SEQUENCE { digest, attributes SET OPTIONAL } }
    std::vector<Bytes> written;
    // None of these SETs are sorted, so entries and items keep plan order. An item's attribute SET
    // is omitted when it is empty, and an empty digestAlgorithm becomes the Streebog-256
    // identifier.
    for (const HashEntry& entry : entries)
    {
        std::vector<Bytes> items;
        for (const HashItem& item : entry.items)
        {
            std::vector<Bytes> fields{OctetString(item.digest)};
            if (!item.attributes.empty())
                fields.push_back(Collection(CBS_ASN1_SET, item.attributes, false));
            items.push_back(Sequence(fields));
        }
        written.push_back(Sequence(
            {!entry.digestAlgorithm.empty() ? entry.digestAlgorithm : AlgorithmIdentifier(Oid(kOidStreebog256)),
             Collection(CBS_ASN1_SET, items, false)}));
    }
    return Collection(CBS_ASN1_SET, written, false);
}

Bytes WriteCatalog(const CatalogPlan& plan)
{
    // Works on a copy. The hash container always replaces any content in the plan, and an empty
    // content type becomes the catalog content OID.
    SignedDataPlan signedData = plan.signedData;
    if (signedData.contentType.empty())
        signedData.contentType = Oid(kOidCatalogContent);
    signedData.content = WriteHashContainer(plan.entries);
    return WriteSignedDataContentInfo(signedData);
}

SignerPlan ValidSigner(const Identity& signer, const Identity& tsa, const std::vector<Bytes>& tsaChain)
{
    // Everything else keeps the plan defaults: one SignerInfo for signer, counter-signed by a
    // timestamp from tsa that carries tsaChain.
    SignerPlan plan;
    plan.signerInfo.signer = signer;
    TimestampPlan timestamp;
    timestamp.signer.signer = tsa;
    timestamp.certificates = tsaChain;
    plan.timestamp = timestamp;
    return plan;
}

CatalogPlan ValidCatalog(const std::vector<Bytes>& digests, const Identity& leaf, const std::vector<Bytes>& chain,
                         const Identity& tsa, const std::vector<Bytes>& tsaChain)
{
    // One hash entry holds every digest, each with no attributes. chain becomes the SignedData
    // certificates, and leaf signs with a timestamp from tsa.
    CatalogPlan plan;
    HashEntry entry;
    for (const Bytes& d : digests)
        entry.items.push_back(HashItem{d, {}});
    plan.entries.push_back(entry);
    plan.signedData.certificates = chain;
    plan.signedData.signers.push_back(ValidSigner(leaf, tsa, tsaChain));
    return plan;
}

Bytes WriteEmbeddedContent(const Bytes& digestAlgorithm, const Bytes& digest, const Bytes& attributes)
{
    // attributes must be one already-encoded element, and it is appended only when non-empty.
    std::vector<Bytes> fields{digestAlgorithm, OctetString(digest)};
    if (!attributes.empty())
        fields.push_back(attributes);
    return Sequence(fields);
}

Bytes WriteEmbeddedPayload(const std::vector<Bytes>& signedDataElements)
{
    // The SignedData elements go unsorted into one SET, wrapped under the embedded payload content
    // type.
    return WriteContentInfo(Oid(kOidEmbeddedPayload), Collection(CBS_ASN1_SET, signedDataElements, false));
}

}  // namespace nvs::cmskit
