/*
 * Parses DER-encoded CMS structures (ContentInfo, SignedData, SignerInfo, TSTInfo, a hash
 * container) into plain view structs for tests, and checks GOST signatures against a certificate.
 * Each reader walks the input with CBS cursors, copies the fields it keeps into Bytes, and throws
 * std::runtime_error through Need and Fail on any tag mismatch or leftover bytes.
 * ReadSignedDataContentInfo chains ReadContentInfo into ReadSignedData, which hands each signer to
 * ReadSignerInfo and its attribute sets to ReadAttributes. SignedAttributesDigest and VerifiesWith
 * are used together: hash the signed attributes, then verify that hash with the certificate's
 * public key.
 */
#include "CmsView.h"

#include "cmskit.h"
#include "gostprim.h"

#include <algorithm>
#include <stdexcept>

namespace nvs_test
{
namespace
{

// Constructed context-specific tags [0] and [1]. They match both explicit wrappers and implicitly
// tagged SET/SEQUENCE fields, since both are constructed.
constexpr unsigned kContext0 = CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 0;
constexpr unsigned kContext1 = CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 1;

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error("CMS view: " + what);
}

// CBS calls return 1 or 0, so any zero result becomes an exception carrying the label in what.
void Need(int ok, const char* what)
{
    if (!ok)
        Fail(what);
}

Bytes ToBytes(const CBS& cbs)
{
    return Bytes(CBS_data(&cbs), CBS_data(&cbs) + CBS_len(&cbs));
}

// The CBS only borrows der's buffer, so der must outlive it. Readers copy what they keep through
// ToBytes, so their results never point into der.
CBS Over(const Bytes& der)
{
    CBS cbs;
    CBS_init(&cbs, der.data(), der.size());
    return cbs;
}

// Reads a run of Attribute SEQUENCEs until set is empty. type keeps only the OID's content bytes,
// while each value keeps its full tagged element. An empty set yields an empty vector.
std::vector<AttributeView> ReadAttributes(CBS set)
{
    std::vector<AttributeView> out;
    while (CBS_len(&set) != 0)
    {
        CBS attribute, type, values;
        Need(CBS_get_asn1(&set, &attribute, CBS_ASN1_SEQUENCE) && CBS_get_asn1(&attribute, &type, CBS_ASN1_OBJECT) &&
                 CBS_get_asn1(&attribute, &values, CBS_ASN1_SET) && CBS_len(&attribute) == 0,
             "attribute");
        AttributeView view;
        view.type = ToBytes(type);
        while (CBS_len(&values) != 0)
        {
            CBS value;
            Need(CBS_get_any_asn1_element(&values, &value, nullptr, nullptr), "attribute value");
            view.values.push_back(ToBytes(value));
        }
        out.push_back(view);
    }
    return out;
}

// element must be exactly one SEQUENCE. sid is kept as a whole tagged element because its form
// varies. The algorithm identifiers are kept whole, including their SEQUENCE headers.
SignerInfoView ReadSignerInfo(CBS element)
{
    SignerInfoView v;
    CBS si, sid, digest, attrs, sigAlg, signature, unsignedAttrs;
    Need(CBS_get_asn1(&element, &si, CBS_ASN1_SEQUENCE) && CBS_len(&element) == 0, "signer info");
    Need(CBS_get_asn1_uint64(&si, &v.version), "signer info version");
    Need(CBS_get_any_asn1_element(&si, &sid, nullptr, nullptr), "signer identifier");
    v.sid = ToBytes(sid);
    Need(CBS_get_asn1_element(&si, &digest, CBS_ASN1_SEQUENCE), "digest algorithm");
    v.digestAlgorithm = ToBytes(digest);
    if (CBS_peek_asn1_tag(&si, kContext0))
    {
        // The full [0] element, header included, is kept for SignedAttributesDigest, and its
        // contents are parsed separately into signedAttrs.
        Need(CBS_get_asn1_element(&si, &attrs, kContext0), "signed attributes");
        v.signedAttributes = ToBytes(attrs);
        CBS whole = attrs, contents;
        Need(CBS_get_asn1(&whole, &contents, kContext0), "signed attributes");
        v.signedAttrs = ReadAttributes(contents);
    }
    Need(CBS_get_asn1_element(&si, &sigAlg, CBS_ASN1_SEQUENCE), "signature algorithm");
    v.signatureAlgorithm = ToBytes(sigAlg);
    Need(CBS_get_asn1(&si, &signature, CBS_ASN1_OCTETSTRING), "signature");
    v.signature = ToBytes(signature);
    if (CBS_peek_asn1_tag(&si, kContext1))
    {
        Need(CBS_get_asn1(&si, &unsignedAttrs, kContext1), "unsigned attributes");
        // hasUnsigned tells an empty [1] set apart from an absent one; both leave unsignedAttrs
        // empty.
        v.hasUnsigned = true;
        v.unsignedAttrs = ReadAttributes(unsignedAttrs);
    }
    Need(CBS_len(&si) == 0, "data after a signer info");
    return v;
}

// Returns every match, in list order, so duplicates are all reported. The pointers refer into list
// and stay valid only while that vector is unchanged.
std::vector<const AttributeView*> Find(const std::vector<AttributeView>& list, const Bytes& type)
{
    std::vector<const AttributeView*> out;
    for (const AttributeView& a : list)
        if (a.type == type)
            out.push_back(&a);
    return out;
}

Bytes Digest(unsigned bits, const Bytes& data)
{
    return bits == 512 ? nvs::cmskit::Streebog512(data) : nvs::cmskit::Streebog256(data);
}

}  // namespace

std::vector<const AttributeView*> SignerInfoView::Signed(const Bytes& type) const
{
    return Find(signedAttrs, type);
}

std::vector<const AttributeView*> SignerInfoView::Unsigned(const Bytes& type) const
{
    return Find(unsignedAttrs, type);
}

// Takes the single element inside the explicit [0], whatever its tag, and returns it whole;
// contentType holds the OID content bytes.
ContentInfoView ReadContentInfo(const Bytes& der)
{
    CBS in = Over(der), seq, type, wrapper, content;
    Need(CBS_get_asn1(&in, &seq, CBS_ASN1_SEQUENCE) && CBS_len(&in) == 0, "content info");
    Need(CBS_get_asn1(&seq, &type, CBS_ASN1_OBJECT) && CBS_get_asn1(&seq, &wrapper, kContext0) && CBS_len(&seq) == 0,
         "content info fields");
    Need(CBS_get_any_asn1_element(&wrapper, &content, nullptr, nullptr) && CBS_len(&wrapper) == 0,
         "content info content");
    return {ToBytes(type), ToBytes(content)};
}

SignedDataView ReadSignedData(const Bytes& der)
{
    SignedDataView v;
    CBS in = Over(der), sd, algorithms, eci, type;
    Need(CBS_get_asn1(&in, &sd, CBS_ASN1_SEQUENCE) && CBS_len(&in) == 0, "signed data");
    Need(CBS_get_asn1_uint64(&sd, &v.version), "signed data version");
    Need(CBS_get_asn1(&sd, &algorithms, CBS_ASN1_SET), "digest algorithms");
    while (CBS_len(&algorithms) != 0)
    {
        CBS a;
        Need(CBS_get_asn1_element(&algorithms, &a, CBS_ASN1_SEQUENCE), "digest algorithm");
        v.digestAlgorithms.push_back(ToBytes(a));
    }
    // The eContent part is optional. hasContent tells an absent content apart from a present but
    // empty OCTET STRING.
    Need(CBS_get_asn1(&sd, &eci, CBS_ASN1_SEQUENCE) && CBS_get_asn1(&eci, &type, CBS_ASN1_OBJECT),
         "encapsulated content info");
    v.contentType = ToBytes(type);
    if (CBS_len(&eci) != 0)
    {
        CBS wrapper, content;
        Need(CBS_get_asn1(&eci, &wrapper, kContext0) && CBS_get_asn1(&wrapper, &content, CBS_ASN1_OCTETSTRING) &&
                 CBS_len(&wrapper) == 0 && CBS_len(&eci) == 0,
             "encapsulated content");
        v.hasContent = true;
        v.content = ToBytes(content);
    }
    // Each certificate must be a SEQUENCE and is stored as its whole DER element. No [1] field is
    // read here, so one at this point makes the signer-infos step fail.
    if (CBS_peek_asn1_tag(&sd, kContext0))
    {
        CBS certificates;
        Need(CBS_get_asn1(&sd, &certificates, kContext0), "certificates");
        while (CBS_len(&certificates) != 0)
        {
            CBS c;
            Need(CBS_get_asn1_element(&certificates, &c, CBS_ASN1_SEQUENCE), "certificate");
            v.certificates.push_back(ToBytes(c));
        }
    }
    CBS signers;
    Need(CBS_get_asn1(&sd, &signers, CBS_ASN1_SET) && CBS_len(&sd) == 0, "signer infos");
    while (CBS_len(&signers) != 0)
    {
        CBS s;
        Need(CBS_get_asn1_element(&signers, &s, CBS_ASN1_SEQUENCE), "signer info");
        v.signers.push_back(ReadSignerInfo(s));
    }
    return v;
}

SignedDataView ReadSignedDataContentInfo(const Bytes& der)
{
    const ContentInfoView ci = ReadContentInfo(der);
    // Both sides are compared as OID content bytes, matching how ReadContentInfo stores
    // contentType.
    Need(ci.contentType == nvs::cmskit::Oid(nvs::cmskit::kOidSignedData), "not signed data");
    return ReadSignedData(ci.content);
}

TstInfoView ReadTstInfo(const Bytes& der)
{
    TstInfoView v;
    CBS in = Over(der), tst, policy, imprint, algorithm, hashed, serial;
    Need(CBS_get_asn1(&in, &tst, CBS_ASN1_SEQUENCE) && CBS_len(&in) == 0, "TSTInfo");
    Need(CBS_get_asn1_uint64(&tst, &v.version) && CBS_get_asn1(&tst, &policy, CBS_ASN1_OBJECT),
         "TSTInfo version and policy");
    v.policy = ToBytes(policy);
    Need(CBS_get_asn1(&tst, &imprint, CBS_ASN1_SEQUENCE) &&
             CBS_get_asn1_element(&imprint, &algorithm, CBS_ASN1_SEQUENCE) &&
             CBS_get_asn1(&imprint, &hashed, CBS_ASN1_OCTETSTRING) && CBS_len(&imprint) == 0,
         "message imprint");
    v.imprintAlgorithm = ToBytes(algorithm);
    v.imprint = ToBytes(hashed);
    Need(CBS_get_asn1(&tst, &serial, CBS_ASN1_INTEGER), "serial number");
    v.serialNumber = ToBytes(serial);
    // Only accuracy, nonce and extensions are recognised after genTime, in that order. Accuracy
    // and nonce are skipped without being stored, and any other remaining field fails the final
    // length check.
    Need(CBS_get_asn1_generalized_time(&tst, &v.genTime, 1), "genTime");
    if (CBS_peek_asn1_tag(&tst, CBS_ASN1_SEQUENCE))
        Need(CBS_get_asn1(&tst, nullptr, CBS_ASN1_SEQUENCE), "accuracy");
    if (CBS_peek_asn1_tag(&tst, CBS_ASN1_INTEGER))
        Need(CBS_get_asn1(&tst, nullptr, CBS_ASN1_INTEGER), "nonce");
    if (CBS_peek_asn1_tag(&tst, kContext1))
    {
        Need(CBS_get_asn1(&tst, nullptr, kContext1), "extensions");
        v.hasExtensions = true;
    }
    Need(CBS_len(&tst) == 0, "data after TSTInfo");
    return v;
}

// Expects a SET of SEQUENCE { AlgorithmIdentifier, SET of SEQUENCE { OCTET STRING digest, SET
// attributes OPTIONAL } }.
std::vector<HashEntryView> ReadHashContainer(const Bytes& der)
{
    std::vector<HashEntryView> out;
    CBS in = Over(der), container;
    Need(CBS_get_asn1(&in, &container, CBS_ASN1_SET) && CBS_len(&in) == 0, "hash container");
    while (CBS_len(&container) != 0)
    {
        HashEntryView entry;
        CBS e, algorithm, items;
        Need(CBS_get_asn1(&container, &e, CBS_ASN1_SEQUENCE) &&
                 CBS_get_asn1_element(&e, &algorithm, CBS_ASN1_SEQUENCE) && CBS_get_asn1(&e, &items, CBS_ASN1_SET) &&
                 CBS_len(&e) == 0,
             "hash entry");
        entry.digestAlgorithm = ToBytes(algorithm);
        while (CBS_len(&items) != 0)
        {
            CBS item, digest;
            Need(CBS_get_asn1(&items, &item, CBS_ASN1_SEQUENCE) && CBS_get_asn1(&item, &digest, CBS_ASN1_OCTETSTRING),
                 "hash item");
            entry.digests.push_back(ToBytes(digest));
            std::vector<AttributeView> attributes;
            if (CBS_len(&item) != 0)
            {
                CBS set;
                Need(CBS_get_asn1(&item, &set, CBS_ASN1_SET) && CBS_len(&item) == 0, "hash item attributes");
                attributes = ReadAttributes(set);
            }
            // An empty vector is pushed for items without attributes, so entry.attributes[i]
            // always lines up with entry.digests[i].
            entry.attributes.push_back(attributes);
        }
        out.push_back(entry);
    }
    return out;
}

// der must be one element with the given tag and nothing after it. Its children are returned as
// whole elements of any tag.
std::vector<Bytes> ReadElements(const Bytes& der, unsigned tag)
{
    CBS in = Over(der), contents;
    Need(CBS_get_asn1(&in, &contents, tag) && CBS_len(&in) == 0, "collection");
    std::vector<Bytes> out;
    while (CBS_len(&contents) != 0)
    {
        CBS e;
        Need(CBS_get_any_asn1_element(&contents, &e, nullptr, nullptr), "element");
        out.push_back(ToBytes(e));
    }
    return out;
}

// Strips the header from a single element with the given tag and returns only its contents.
Bytes ReadContents(const Bytes& der, unsigned tag)
{
    CBS in = Over(der), contents;
    Need(CBS_get_asn1(&in, &contents, tag) && CBS_len(&in) == 0, "element");
    return ToBytes(contents);
}

// CMS hashes signed attributes under a SET OF tag rather than their implicit [0] tag. Only the
// first byte changes because the length bytes are shared. For example, A0 82 01 2C … is hashed as
// 31 82 01 2C …. The digest is 512-bit only when bits is 512; any other value gives 256.
Bytes SignedAttributesDigest(const Bytes& signedAttributes, unsigned bits)
{
    Need(!signedAttributes.empty() && signedAttributes[0] == 0xA0, "signed attributes");
    Bytes asSet = signedAttributes;
    asSet[0] = 0x31;
    return Digest(bits, asSet);
}

bool VerifiesWith(const Bytes& certificate, const Bytes& digest, const Bytes& signatureValue)
{
    // SubjectPublicKeyInfo ::= SEQUENCE { SEQUENCE { algorithm, SEQUENCE {
    //   paramset, digest OPTIONAL } }, BIT STRING { OCTET STRING key } }
    CBS in = Over(certificate), cert, tbs, spki, algorithm, params, paramset, bits, key;
    Need(CBS_get_asn1(&in, &cert, CBS_ASN1_SEQUENCE) && CBS_get_asn1(&cert, &tbs, CBS_ASN1_SEQUENCE), "certificate");
    // Skips the optional [0] version and the serial number, then the four SEQUENCEs that precede
    // SubjectPublicKeyInfo in TBSCertificate.
    Need(CBS_get_optional_asn1(&tbs, nullptr, nullptr, kContext0) && CBS_get_asn1(&tbs, nullptr, CBS_ASN1_INTEGER),
         "certificate serial");
    for (int i = 0; i < 4; ++i)
        Need(CBS_get_asn1(&tbs, nullptr, CBS_ASN1_SEQUENCE), "certificate fields");
    Need(CBS_get_asn1(&tbs, &spki, CBS_ASN1_SEQUENCE) && CBS_get_asn1(&spki, &algorithm, CBS_ASN1_SEQUENCE) &&
             CBS_get_asn1(&algorithm, nullptr, CBS_ASN1_OBJECT) &&
             CBS_get_asn1(&algorithm, &params, CBS_ASN1_SEQUENCE) &&
             CBS_get_asn1(&params, &paramset, CBS_ASN1_OBJECT) && CBS_get_asn1(&spki, &bits, CBS_ASN1_BITSTRING),
         "public key");
    uint8_t unused = 0;
    // The first BIT STRING byte counts unused bits and must be 0. The rest must be a DER OCTET
    // STRING holding the raw key.
    Need(CBS_get_u8(&bits, &unused) && unused == 0 && CBS_get_asn1(&bits, &key, CBS_ASN1_OCTETSTRING),
         "public key bits");

    // Maps parameter-set OIDs to curve ids. An OID not listed here makes the call throw rather
    // than return false.
    const struct
    {
        const char* oid;
        GostCurveId curve;
    } kCurves[] = {
        {"1.2.643.2.2.35.1", GostCurve256CryptoPro_R3410_2001A},
        {"1.2.643.2.2.35.2", GostCurve256CryptoPro_R3410_2001B},
        {"1.2.643.2.2.35.3", GostCurve256CryptoPro_R3410_2001C},
        {"1.2.643.7.1.2.1.1.1", GostCurve256Tc26_Gost3410_2012A},
        {"1.2.643.7.1.2.1.2.1", GostCurve512Tc26_Gost3410_2012A},
        {"1.2.643.7.1.2.1.2.2", GostCurve512Tc26_Gost3410_2012B},
        {"1.2.643.7.1.2.1.2.3", GostCurve512Tc26_Gost3410_2012C},
    };
    const Bytes setOid = ToBytes(paramset);
    const auto* found = std::find_if(std::begin(kCurves), std::end(kCurves),
                                     [&](const auto& c) { return nvs::cmskit::Oid(c.oid) == setOid; });
    Need(found != std::end(kCurves), "unknown parameter set");

    std::size_t size = 0;
    // The first init call, given a null buffer, only reports the context size; anything other than
    // GOST_ERR_BUFFER_SIZE is treated as failure. The context vector then owns the memory that
    // handle refers to.
    Need(Gost_R34_10_2012_init(nullptr, &size, found->curve, 0, nullptr) == GOST_ERR_BUFFER_SIZE, "context size");
    std::vector<unsigned char> context(size);
    GOST_R34_10_HANDLE handle = nullptr;
    Need(Gost_R34_10_2012_init(context.data(), &size, found->curve, 0, &handle) == GOST_OK, "context");
    // A byte-reversed copy of signatureValue is what gets passed to verify.
    Bytes reversed(signatureValue.rbegin(), signatureValue.rend());
    // Parse problems throw, but a rejected key or signature returns false. No Need follows init,
    // so clear always runs on the handle before the context vector is freed.
    const bool ok =
        Gost_R34_10_2012_set_public_key(handle, CBS_data(&key), CBS_len(&key)) == GOST_OK &&
        Gost_R34_10_2012_verify(handle, digest.data(), digest.size(), reversed.data(), reversed.size()) == GOST_OK;
    Gost_R34_10_2012_clear(handle);
    return ok;
}

}  // namespace nvs_test
