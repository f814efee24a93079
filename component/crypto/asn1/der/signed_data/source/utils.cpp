/*
 * Provides helpers over CBS views for reading DER elements by tag and for converting OBJECT
 * IDENTIFIER contents between octets and dotted text. Decoding walks base-128 sub-identifiers,
 * splits the first one into two arcs, and refuses empty, non-minimal, truncated or over-64-bit
 * input. Encoding parses dot-separated decimal arcs, checks the first two, and emits base-128
 * octets. The functions outside utils wrap these and convert std::string to string_t. Their
 * non-bool forms report no status: decoding falls back to hex, and encoding reports through the
 * exception helper.
 */
#include "der_utils.h"

#include <cstdio>

#include "exception_handling.h"

namespace crypto
{
namespace asn1
{
namespace der
{
namespace utils
{

namespace
{

// Tags use the CBS layout, with the class in the top two bits, the constructed flag at bit 29 and
// the number below. So kSequence is constructed | 16 and kSet is constructed | 17.
constexpr Tag kConstructedBit = 0x20000000u;
constexpr Tag kSequence = 0x20000010u;
constexpr Tag kSet = 0x20000011u;

// AppendBase128: |value| in base 128, most significant group first, the
// high bit on all but the last octet; zero is the single octet 0.
void AppendBase128(std::string& out, uint64_t value)
{
    // Ten groups of seven bits cover any 64-bit value, since 10 × 7 = 70 ≥ 64.
    uint8_t groups[10];
    size_t count = 0;
    do
    {
        groups[count++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    // Groups are emitted in reverse. For example, 840 splits into 72 and then 6 and is written as
    // 0x86 0x48.
    while (count > 0)
    {
        --count;
        out.push_back(static_cast<char>(groups[count] | (count != 0 ? 0x80 : 0)));
    }
}

}  // namespace

Tag ContextSpecificConstructed(uint8_t tag_number)
{
    // The top bits give the context-specific class plus the constructed flag. For example, 0 gives
    // the [0] tag.
    return 0xA0000000u | tag_number;
}

bool IsConstructed(Tag tag)
{
    return (tag & kConstructedBit) != 0;
}

bool ReadConstructed(CBS* in, CBS* out, Tag tag)
{
    // A primitive tag is refused before reading, so |in| is not advanced.
    if (!IsConstructed(tag))
        return false;
    // On success, |out| views the contents and |in| moves past the whole element.
    return CBS_get_asn1(in, out, tag) == 1;
}

bool ReadSequence(CBS* in, CBS* out)
{
    return CBS_get_asn1(in, out, kSequence) == 1;
}

bool ReadSet(CBS* in, CBS* out)
{
    return CBS_get_asn1(in, out, kSet) == 1;
}

CBS ConvertToCbs(const_blob_range_t range)
{
    CBS cbs;
    // The CBS aliases the range, so the caller keeps those bytes alive while the CBS is in use.
    CBS_init(&cbs, range.begin(), range.size());
    return cbs;
}

const_blob_range_t ConvertToConstBlobRange(const CBS& cbs)
{
    const uint8_t* data = CBS_data(&cbs);
    return const_blob_range_t(data, data + CBS_len(&cbs));
}

bool ObjectIdentifierToString(const const_blob_range_t& content, std::string& outValue)
{
    if (content.empty())
        return false;
    std::string text;
    const uint8_t* p = content.begin();
    bool first = true;
    while (p != content.end())
    {
        if (*p == 0x80)
            return false;  // a non-minimal sub-identifier
        uint64_t value = 0;
        for (;;)
        {
            if (p == content.end())
                return false;  // ends inside a sub-identifier
            if ((value >> 57) != 0)
                return false;  // the next shift would pass 64 bits
            const uint8_t octet = *p++;
            value = (value << 7) | (octet & 0x7F);
            if ((octet & 0x80) == 0)
                break;
        }
        if (first)
        {
            // The first sub-identifier holds two arcs. For example, 42 (0x2A) gives 1.2, and 96
            // (0x60) is at least 80, so it gives 2.16.
            const uint64_t arc1 = value >= 80 ? 2 : value / 40;
            const uint64_t arc2 = value >= 80 ? value - 80 : value % 40;
            text += std::to_string(arc1);
            text += '.';
            text += std::to_string(arc2);
            first = false;
        }
        else
        {
            text += '.';
            text += std::to_string(value);
        }
    }
    // |outValue| is assigned only on success.
    outValue = std::move(text);
    return true;
}

std::string ConvertOidToString(const const_blob_range_t& oid)
{
    std::string text;
    if (ObjectIdentifierToString(oid, text))
        return text;
    // When the contents do not decode, the result is two lowercase hex digits per octet. Empty
    // input gives an empty string.
    static const char kDigits[] = "0123456789abcdef";
    for (uint8_t byte : oid)
    {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

bool ObjectIdentifierFromString(const char* str, blob_t& outOid)
{
    // A null or empty string is refused before any parsing.
    if (str == nullptr || *str == '\0')
        return false;
    std::string octets;
    uint64_t value = 0;
    uint64_t firstArc = 0;
    size_t arcs = 0;  // arcs completed so far
    bool haveDigit = false;

    // Finish: closes the arc in |value| at a dot or at the end.
    auto finish = [&]() -> bool
    {
        if (!haveDigit)
            return false;
        if (arcs == 0)
        {
            // The first arc must be 0, 1 or 2.
            if (value > 2)
                return false;
            firstArc = value;
        }
        else if (arcs == 1)
        {
            // 40 * first + second must fit 64 bits.
            if (firstArc < 2 ? value > 39 : value > UINT64_MAX - 80)
                return false;
            // For example, "1.2" gives 40 × 1 + 2 = 42, one octet 0x2A. "2.999" gives 1079,
            // written as 0x88 0x37.
            AppendBase128(octets, 40 * firstArc + value);
        }
        else
        {
            AppendBase128(octets, value);
        }
        ++arcs;
        value = 0;
        haveDigit = false;
        return true;
    };

    for (const char* p = str; *p != '\0'; ++p)
    {
        const char c = *p;
        if (c >= '0' && c <= '9')
        {
            const uint64_t digit = static_cast<uint64_t>(c - '0');
            // This rejects a digit that would push value × 10 + digit past UINT64_MAX, before the
            // multiplication is done.
            if (value > (UINT64_MAX - digit) / 10)
                return false;
            value = value * 10 + digit;
            haveDigit = true;
        }
        else if (c == '.')
        {
            // A leading dot or two dots in a row fail here, because no digit has been seen.
            if (!finish())
                return false;
        }
        else
        {
            return false;
        }
    }
    // Calling finish at the end refuses a trailing dot. Requiring two arcs refuses a single number
    // such as "1".
    if (!finish() || arcs < 2)
        return false;
    outOid = blob_t(reinterpret_cast<const uint8_t*>(octets.data()),
                    reinterpret_cast<const uint8_t*>(octets.data()) + octets.size());
    return true;
}

blob_t ConvertStringToOid(const char* str)
{
    blob_t oid;
    if (!ObjectIdentifierFromString(str, oid))
        urx::legacy_exception_details::Catapult<void>::Loose(URX_SOURCE_LOCATION(), "invalid OID string");
    return oid;
}

}  // namespace utils

string_t ConvertObjectIdentifierToString(const const_blob_range_t& oid)
{
    // This never fails: undecodable contents come back as hex.
    const std::string text = utils::ConvertOidToString(oid);
    return string_t(text.data(), text.size());
}

string_t ConvertObjectIdentifierToString(const CBS& oid)
{
    return ConvertObjectIdentifierToString(utils::ConvertToConstBlobRange(oid));
}

bool ConvertObjectIdentifierToString(const const_blob_range_t& content, string_t& outValue)
{
    std::string text;
    if (!utils::ObjectIdentifierToString(content, text))
        return false;
    // |outValue| stays unchanged when decoding fails.
    outValue = string_t(text.data(), text.size());
    return true;
}

bool ConvertObjectIdentifierFromString(const char* str, blob_t& outOid)
{
    return utils::ObjectIdentifierFromString(str, outOid);
}

blob_t ConvertObjectIdentifierFromString(const char* str)
{
    return utils::ConvertStringToOid(str);
}

}  // namespace der
}  // namespace asn1
}  // namespace crypto
