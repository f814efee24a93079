// Element writers over the byte-string builder. Each takes the parent
// builder first, writes one complete element into it, flushes the parent and
// returns 1, or 0 on any builder failure. Bytes described as copied are
// appended without parsing.
#pragma once

#include "bytestring.h"
#include "der_time.h"
#include "der_types.h"

namespace crypto
{
namespace asn1
{
namespace der
{
namespace build_helpers
{

// OBJECT IDENTIFIER with |oid| as content octets.
int AddOid(CBB* parent, const_blob_range_t oid);
// INTEGER with |integerValue| as content octets, copied.
int AddInteger(CBB* parent, const_blob_range_t integerValue);
// BIT STRING: the unused-bits octet, then |data|.
int AddBitString(CBB* parent, const_blob_range_t data, uint8_t unusedBits);
// SEQUENCE { OBJECT IDENTIFIER, parameters copied when not empty }; no NULL
// is added for empty parameters.
int AddAlgorithmIdentifier(CBB* parent, const_blob_range_t algorithm, const_blob_range_t parameters);
// SEQUENCE { OBJECT IDENTIFIER attrType, attrValues copied (the whole SET) }.
int AddAttribute(CBB* parent, const_blob_range_t attrType, const_blob_range_t attrValues);
// SEQUENCE { OBJECT IDENTIFIER contentType, [0] constructed { content } }.
int AddContentInfo(CBB* parent, const_blob_range_t contentType, const_blob_range_t content);
// SEQUENCE { issuer copied, INTEGER serialNumber }.
int AddIssuerAndSerialNumber(CBB* parent, const_blob_range_t issuer, const_blob_range_t serialNumber);
// SEQUENCE { OBJECT IDENTIFIER, BOOLEAN TRUE only when critical,
// OCTET STRING extnValue }.
int AddCertificateExtension(CBB* parent, const_blob_range_t extnOid, const_blob_range_t extnValue, int isCritical);
// SEQUENCE { Time, Time }, UTCTime for the years 1950 to 2049.
int AddValidityPeriod(CBB* parent, der_time_t notBefore, der_time_t notAfter);
// SEQUENCE { AlgorithmIdentifier, BIT STRING subjectPublicKey }.
int AddSubjectPublicKeyInfo(CBB* parent, const_blob_range_t algorithmOid, const_blob_range_t algorithmParameters,
                            const_blob_range_t subjectPublicKey, uint8_t unusedBits);
// SEQUENCE { AlgorithmIdentifier, OCTET STRING hashedMessage }.
int AddMessageImprint(CBB* parent, const_blob_range_t hashAlgorithmOid, const_blob_range_t hashAlgorithmParameters,
                      const_blob_range_t hashedMessage);
// SEQUENCE { INTEGER seconds, [0] millis, [1] micros }, each only when not 0.
int AddAccuracy(CBB* parent, uint64_t seconds, uint64_t millis, uint64_t micros);

// ConvertToBlob: a copy of a flushed builder's contents.
blob_t ConvertToBlob(const CBB& cbb);
blob_t ConvertToBlob(ScopedCBB& cbb);

}  // namespace build_helpers
}  // namespace der
}  // namespace asn1
}  // namespace crypto
