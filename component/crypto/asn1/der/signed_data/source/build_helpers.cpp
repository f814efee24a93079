/*
 * Writes DER structures for certificates, CMS and timestamps into a BoringSSL-style byte builder
 * (CBB), returning 1 or 0 in that library's style. Each Add function opens one child element under
 * the caller's parent and fills it. Through Finish, that child is then flushed into the parent, or
 * dropped on failure. Composite helpers nest the primitive ones, and each inner element is flushed
 * into the outer SEQUENCE before the next one opens. OIDs, integers, bit strings and octet strings
 * get their identifier and length added here, while issuer, parameters, attrValues and content
 * ranges are copied in as already-encoded bytes. ConvertToBlob copies a finished builder into an
 * owned blob.
 */
#include "der_build_helpers.h"

namespace crypto
{
namespace asn1
{
namespace der
{
namespace build_helpers
{

namespace
{

// Identifiers in the 32-bit builder form: 0x20000000 is the constructed bit (bit 29) and 0x10 the
// SEQUENCE number; the other four are universal primitive tags.
constexpr unsigned kSequence = 0x20000010u;
constexpr unsigned kOid = 0x06u;
constexpr unsigned kInteger = 0x02u;
constexpr unsigned kBitString = 0x03u;
constexpr unsigned kOctetString = 0x04u;

// Reports success for an empty range without calling CBB_add_bytes, so an absent optional part
// writes nothing and begin() of an empty range is never used.
int AddBytes(CBB* cbb, const_blob_range_t bytes)
{
    return bytes.empty() ? 1 : CBB_add_bytes(cbb, bytes.begin(), bytes.size());
}

// Finish: flushes the parent after a successful write; after a failure drops
// the open child, which lives on the writer's stack, so the parent never
// keeps a pointer to it.
int Finish(CBB* parent, bool ok)
{
    if (!ok)
    {
        CBB_discard_child(parent);
        return 0;
    }
    return CBB_flush(parent);
}

// Writes tag, length and content; an empty content still yields the element, for instance an empty
// OCTET STRING as 04 00.
int AddPrimitive(CBB* parent, unsigned tag, const_blob_range_t content)
{
    CBB child;
    return Finish(parent, CBB_add_asn1(parent, &child, tag) && AddBytes(&child, content));
}

}  // namespace

int AddOid(CBB* parent, const_blob_range_t oid)
{
    return AddPrimitive(parent, kOid, oid);
}

int AddInteger(CBB* parent, const_blob_range_t integerValue)
{
    return AddPrimitive(parent, kInteger, integerValue);
}

// The first content octet is the unused-bit count and the data follows, taken as given; for
// instance data FF 80 with 7 unused bits gives 03 03 07 FF 80.
int AddBitString(CBB* parent, const_blob_range_t data, uint8_t unusedBits)
{
    CBB child;
    return Finish(parent,
                  CBB_add_asn1(parent, &child, kBitString) && CBB_add_u8(&child, unusedBits) && AddBytes(&child, data));
}

// The parameters are appended unchanged after the OID, so they must be a complete element (NULL,
// for instance, as 05 00); empty parameters leave the field out.
int AddAlgorithmIdentifier(CBB* parent, const_blob_range_t algorithm, const_blob_range_t parameters)
{
    CBB seq;
    return Finish(parent,
                  CBB_add_asn1(parent, &seq, kSequence) && AddOid(&seq, algorithm) && AddBytes(&seq, parameters));
}

// attrValues is copied as is, so it must already be the whole encoded SET OF values.
int AddAttribute(CBB* parent, const_blob_range_t attrType, const_blob_range_t attrValues)
{
    CBB seq;
    return Finish(parent,
                  CBB_add_asn1(parent, &seq, kSequence) && AddOid(&seq, attrType) && AddBytes(&seq, attrValues));
}

// 0xA0000000 is [0] with the constructed bit, so the content is wrapped in an explicit [0]; that
// wrapper is written even for empty content, as A0 00.
int AddContentInfo(CBB* parent, const_blob_range_t contentType, const_blob_range_t content)
{
    CBB seq, explicitContent;
    return Finish(parent, CBB_add_asn1(parent, &seq, kSequence) && AddOid(&seq, contentType) &&
                              CBB_add_asn1(&seq, &explicitContent, 0xA0000000u) && AddBytes(&explicitContent, content));
}

// The issuer goes in as an already-encoded Name, and the serial number is wrapped as an INTEGER
// from its content octets, copied as they are.
int AddIssuerAndSerialNumber(CBB* parent, const_blob_range_t issuer, const_blob_range_t serialNumber)
{
    CBB seq;
    return Finish(parent,
                  CBB_add_asn1(parent, &seq, kSequence) && AddBytes(&seq, issuer) && AddInteger(&seq, serialNumber));
}

// A failed open returns 0 without going through Finish, since no child then exists to drop. Any
// nonzero isCritical writes BOOLEAN TRUE, 01 01 FF.
int AddCertificateExtension(CBB* parent, const_blob_range_t extnOid, const_blob_range_t extnValue, int isCritical)
{
    CBB seq;
    if (!CBB_add_asn1(parent, &seq, kSequence))
        return 0;
    // DER leaves out a BOOLEAN equal to its DEFAULT FALSE.
    return Finish(parent, AddOid(&seq, extnOid) && (isCritical == 0 || CBB_add_asn1_bool(&seq, 1)) &&
                              AddPrimitive(&seq, kOctetString, extnValue));
}

// notBefore is written before notAfter, the order the Validity SEQUENCE takes.
int AddValidityPeriod(CBB* parent, der_time_t notBefore, der_time_t notAfter)
{
    CBB seq;
    return Finish(parent, CBB_add_asn1(parent, &seq, kSequence) && CBB_add_asn1_time(&seq, notBefore) &&
                              CBB_add_asn1_time(&seq, notAfter));
}

// Each nested helper flushes its own element into seq, so the bit string opens only after the
// algorithm identifier is complete.
int AddSubjectPublicKeyInfo(CBB* parent, const_blob_range_t algorithmOid, const_blob_range_t algorithmParameters,
                            const_blob_range_t subjectPublicKey, uint8_t unusedBits)
{
    CBB seq;
    return Finish(parent, CBB_add_asn1(parent, &seq, kSequence) &&
                              AddAlgorithmIdentifier(&seq, algorithmOid, algorithmParameters) &&
                              AddBitString(&seq, subjectPublicKey, unusedBits));
}

int AddMessageImprint(CBB* parent, const_blob_range_t hashAlgorithmOid, const_blob_range_t hashAlgorithmParameters,
                      const_blob_range_t hashedMessage)
{
    CBB seq;
    return Finish(parent, CBB_add_asn1(parent, &seq, kSequence) &&
                              AddAlgorithmIdentifier(&seq, hashAlgorithmOid, hashAlgorithmParameters) &&
                              AddPrimitive(&seq, kOctetString, hashedMessage));
}

// A zero value counts as absent and is left out. millis and micros take the implicit context tags
// [0] and [1] (context class, primitive). With all three zero the result is an empty SEQUENCE, 30
// 00.
int AddAccuracy(CBB* parent, uint64_t seconds, uint64_t millis, uint64_t micros)
{
    CBB seq;
    if (!CBB_add_asn1(parent, &seq, kSequence))
        return 0;
    return Finish(parent, (seconds == 0 || CBB_add_asn1_uint64(&seq, seconds)) &&
                              (millis == 0 || CBB_add_asn1_uint64_tagged(&seq, millis, 0x80000000u)) &&
                              (micros == 0 || CBB_add_asn1_uint64_tagged(&seq, micros, 0x80000001u)));
}

// Copies the builder's bytes, so the blob stays valid after the builder is freed; call it only
// after the last child has been flushed.
blob_t ConvertToBlob(const CBB& cbb)
{
    const uint8_t* data = CBB_data(&cbb);
    return blob_t(data, data + CBB_len(&cbb));
}

blob_t ConvertToBlob(ScopedCBB& cbb)
{
    return ConvertToBlob(*cbb.get());
}

}  // namespace build_helpers
}  // namespace der
}  // namespace asn1
}  // namespace crypto
