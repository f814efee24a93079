// Tag helpers, changes of view between byte ranges and read cursors, and
// object identifiers to and from dotted text.
#pragma once

#include <string>

#include "bytestring.h"
#include "der_types.h"

namespace crypto
{
namespace asn1
{
namespace der
{
namespace utils
{

// ContextSpecificConstructed: the tag [tag_number] with the constructed bit.
Tag ContextSpecificConstructed(uint8_t tag_number);

// IsConstructed: whether the tag carries the constructed bit (bit 29).
bool IsConstructed(Tag tag);

// ReadConstructed: false for a tag without the constructed bit, else
// CBS_get_asn1(in, out, tag).
bool ReadConstructed(CBS* in, CBS* out, Tag tag);

// ReadSequence, ReadSet: one SEQUENCE or SET element; |out| views its
// contents.
bool ReadSequence(CBS* in, CBS* out);
bool ReadSet(CBS* in, CBS* out);

// ConvertToCbs, ConvertToConstBlobRange: the same bytes seen as a cursor or
// as a range; nothing is copied.
CBS ConvertToCbs(const_blob_range_t range);
const_blob_range_t ConvertToConstBlobRange(const CBS& cbs);

// ObjectIdentifierToString: the dotted text of OID content octets. False
// (outValue untouched) for empty content, a sub-identifier that starts with
// 0x80, content ending inside a sub-identifier, or a sub-identifier past 64
// bits.
bool ObjectIdentifierToString(const const_blob_range_t& content, std::string& outValue);

// ConvertOidToString: the dotted text, or when the octets are not a valid
// OID their lower-case hexadecimal, two digits a byte.
std::string ConvertOidToString(const const_blob_range_t& oid);

// ObjectIdentifierFromString: the OID content octets of a dotted text (at
// least two arcs, the first 0, 1 or 2, the second at most 39 under 0 and 1;
// leading zeros accepted). False leaves outOid untouched.
bool ObjectIdentifierFromString(const char* str, blob_t& outOid);

// ConvertStringToOid: the same returned; an invalid text throws
// urx::CheckFailedException "invalid OID string".
blob_t ConvertStringToOid(const char* str);

}  // namespace utils

// ConvertObjectIdentifierToString: utils::ConvertOidToString as a framework
// string.
string_t ConvertObjectIdentifierToString(const const_blob_range_t& oid);
string_t ConvertObjectIdentifierToString(const CBS& oid);

// ConvertObjectIdentifierToString: utils::ObjectIdentifierToString into a
// framework string; returns its result.
bool ConvertObjectIdentifierToString(const const_blob_range_t& content, string_t& outValue);

// ConvertObjectIdentifierFromString: utils::ObjectIdentifierFromString and
// utils::ConvertStringToOid.
bool ConvertObjectIdentifierFromString(const char* str, blob_t& outOid);
blob_t ConvertObjectIdentifierFromString(const char* str);

}  // namespace der
}  // namespace asn1
}  // namespace crypto
