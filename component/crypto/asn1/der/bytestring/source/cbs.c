/* Byte-string reader: a cursor over caller-owned bytes and the strict DER
 * element readers on top of it. Every read goes through cbs_get. */
#include "bytestring.h"
#include "der_time.h"

#include <string.h>

/* The one bounds gate: refuses when fewer than |n| bytes are left and
 * advances only on success. */
static int cbs_get(CBS* cbs, const uint8_t** p, size_t n)
{
    if (cbs->len < n)
        return 0;
    *p = cbs->data;
    if (n != 0)
    {
        /* An empty cursor may hold a null pointer; null + 0 is not defined in C. */
        cbs->data += n;
        cbs->len -= n;
    }
    return 1;
}

void CBS_init(CBS* cbs, const uint8_t* data, size_t len)
{
    cbs->data = data;
    cbs->len = len;
}

int CBS_skip(CBS* cbs, size_t len)
{
    const uint8_t* dummy;
    return cbs_get(cbs, &dummy, len);
}

const uint8_t* CBS_data(const CBS* cbs)
{
    return cbs->data;
}

size_t CBS_len(const CBS* cbs)
{
    return cbs->len;
}

int CBS_contains_zero_byte(const CBS* cbs)
{
    return cbs->len != 0 && memchr(cbs->data, 0, cbs->len) != NULL;
}

int CBS_mem_equal(const CBS* cbs, const uint8_t* data, size_t len)
{
    if (len != cbs->len)
        return 0;
    return len == 0 || memcmp(cbs->data, data, len) == 0;
}

/* Reads |len| bytes (at most 8) as a big-endian number. */
static int cbs_get_u(CBS* cbs, uint64_t* out, size_t len)
{
    const uint8_t* data;
    if (!cbs_get(cbs, &data, len))
        return 0;
    uint64_t result = 0;
    for (size_t i = 0; i < len; i++)
        result = (result << 8) | data[i];
    *out = result;
    return 1;
}

/* Reads |len| bytes (at most 8) as a little-endian number. */
static int cbs_get_u_le(CBS* cbs, uint64_t* out, size_t len)
{
    const uint8_t* data;
    if (!cbs_get(cbs, &data, len))
        return 0;
    uint64_t result = 0;
    for (size_t i = len; i > 0; i--)
        result = (result << 8) | data[i - 1];
    *out = result;
    return 1;
}

int CBS_get_u8(CBS* cbs, uint8_t* out)
{
    const uint8_t* data;
    if (!cbs_get(cbs, &data, 1))
        return 0;
    *out = data[0];
    return 1;
}

int CBS_get_u16(CBS* cbs, uint16_t* out)
{
    uint64_t v;
    if (!cbs_get_u(cbs, &v, 2))
        return 0;
    *out = (uint16_t)v;
    return 1;
}

int CBS_get_u24(CBS* cbs, uint32_t* out)
{
    uint64_t v;
    if (!cbs_get_u(cbs, &v, 3))
        return 0;
    *out = (uint32_t)v;
    return 1;
}

int CBS_get_u32(CBS* cbs, uint32_t* out)
{
    uint64_t v;
    if (!cbs_get_u(cbs, &v, 4))
        return 0;
    *out = (uint32_t)v;
    return 1;
}

int CBS_get_u64(CBS* cbs, uint64_t* out)
{
    return cbs_get_u(cbs, out, 8);
}

int CBS_get_u16le(CBS* cbs, uint16_t* out)
{
    uint64_t v;
    if (!cbs_get_u_le(cbs, &v, 2))
        return 0;
    *out = (uint16_t)v;
    return 1;
}

int CBS_get_u32le(CBS* cbs, uint32_t* out)
{
    uint64_t v;
    if (!cbs_get_u_le(cbs, &v, 4))
        return 0;
    *out = (uint32_t)v;
    return 1;
}

int CBS_get_u64le(CBS* cbs, uint64_t* out)
{
    return cbs_get_u_le(cbs, out, 8);
}

int CBS_get_last_u8(CBS* cbs, uint8_t* out)
{
    if (cbs->len == 0)
        return 0;
    *out = cbs->data[cbs->len - 1];
    cbs->len--;
    return 1;
}

int CBS_get_bytes(CBS* cbs, CBS* out, size_t len)
{
    const uint8_t* data;
    if (!cbs_get(cbs, &data, len))
        return 0;
    CBS_init(out, data, len);
    return 1;
}

int CBS_copy_bytes(CBS* cbs, uint8_t* out, size_t len)
{
    const uint8_t* data;
    if (!cbs_get(cbs, &data, len))
        return 0;
    if (len != 0)
        memcpy(out, data, len);
    return 1;
}

static int cbs_get_length_prefixed(CBS* cbs, CBS* out, size_t len_len)
{
    uint64_t len;
    if (!cbs_get_u(cbs, &len, len_len))
        return 0;
    /* The length bytes stay consumed when the body is short. */
    return CBS_get_bytes(cbs, out, (size_t)len);
}

int CBS_get_u8_length_prefixed(CBS* cbs, CBS* out)
{
    return cbs_get_length_prefixed(cbs, out, 1);
}

int CBS_get_u16_length_prefixed(CBS* cbs, CBS* out)
{
    return cbs_get_length_prefixed(cbs, out, 2);
}

int CBS_get_u24_length_prefixed(CBS* cbs, CBS* out)
{
    return cbs_get_length_prefixed(cbs, out, 3);
}

int CBS_get_until_first(CBS* cbs, CBS* out, uint8_t c)
{
    if (cbs->len == 0)
        return 0;
    const uint8_t* split = memchr(cbs->data, c, cbs->len);
    if (split == NULL)
        return 0;
    return CBS_get_bytes(cbs, out, (size_t)(split - cbs->data));
}

/* ---- DER elements -------------------------------------------------------- */

/* Reads a base-128 number: 7 bits an octet, the high bit set on all but the
 * last. */
static int parse_base128_integer(CBS* cbs, uint64_t* out)
{
    uint64_t v = 0;
    uint8_t b;
    do
    {
        if (!CBS_get_u8(cbs, &b))
            return 0;
        /* Another 7-bit shift would pass 64 bits. */
        if ((v >> (64 - 7)) != 0)
            return 0;
        /* A leading zero group is not minimal. */
        if (v == 0 && b == 0x80)
            return 0;
        v = (v << 7) | (b & 0x7f);
    } while (b & 0x80);
    *out = v;
    return 1;
}

/* Reads an identifier into the tag representation (class and constructed
 * bits in 31..29, number in 28..0). */
static int parse_asn1_tag(CBS* cbs, unsigned* out)
{
    uint8_t tag_byte;
    if (!CBS_get_u8(cbs, &tag_byte))
        return 0;
    unsigned tag = ((unsigned)tag_byte & 0xe0) << CBS_ASN1_TAG_SHIFT;
    unsigned tag_number = tag_byte & 0x1f;
    if (tag_number == 0x1f)
    {
        uint64_t v;
        /* Numbers below 31 must use the one-octet form. */
        if (!parse_base128_integer(cbs, &v) || v < 0x1f || v > CBS_ASN1_TAG_NUMBER_MASK)
            return 0;
        tag_number = (unsigned)v;
    }
    tag |= tag_number;
    /* Universal tag 0 is reserved for end-of-contents. */
    if ((tag & ~CBS_ASN1_CONSTRUCTED) == 0)
        return 0;
    *out = tag;
    return 1;
}

static int cbs_get_any_asn1_element(CBS* cbs, CBS* out, unsigned* out_tag, size_t* out_header_len, int* out_ber_found,
                                    int* out_indefinite, int ber_ok)
{
    CBS header = *cbs;
    unsigned tag;
    uint8_t length_byte;
    int ber_found = 0;

    /* The BER flags start cleared, so that a failed read leaves no stale
     * verdict of an earlier call in them. */
    if (ber_ok)
    {
        if (out_ber_found != NULL)
            *out_ber_found = 0;
        *out_indefinite = 0;
    }
    if (!parse_asn1_tag(&header, &tag) || !CBS_get_u8(&header, &length_byte))
        return 0;
    size_t header_len = CBS_len(cbs) - CBS_len(&header);
    size_t contents_len;

    if ((length_byte & 0x80) == 0)
    {
        contents_len = length_byte;
    }
    else
    {
        size_t num_bytes = length_byte & 0x7f;
        if (ber_ok && (tag & CBS_ASN1_CONSTRUCTED) != 0 && num_bytes == 0)
        {
            /* Indefinite length: hand back the header only. */
            CBS element;
            if (!CBS_get_bytes(cbs, &element, header_len))
                return 0;
            if (out != NULL)
                *out = element;
            if (out_tag != NULL)
                *out_tag = tag;
            if (out_header_len != NULL)
                *out_header_len = header_len;
            if (out_ber_found != NULL)
                *out_ber_found = 1;
            *out_indefinite = 1;
            return 1;
        }
        /* 0x80 (indefinite) and 0xFF are refused here, as are lengths past
         * 32 bits. */
        if (num_bytes == 0 || num_bytes > 4)
            return 0;
        uint64_t len64;
        if (!cbs_get_u(&header, &len64, num_bytes))
            return 0;
        /* Not minimal: a length below 128 in long form, or a leading zero
         * length octet. */
        if (len64 < 128 || (len64 >> ((num_bytes - 1) * 8)) == 0)
        {
            if (!ber_ok)
                return 0;
            ber_found = 1;
        }
        contents_len = (size_t)len64;
        header_len += num_bytes;
    }

    /* The element length must be representable. */
    if (contents_len > SIZE_MAX - header_len)
        return 0;
    CBS element;
    if (!CBS_get_bytes(cbs, &element, contents_len + header_len))
        return 0;
    if (out != NULL)
        *out = element;
    if (out_tag != NULL)
        *out_tag = tag;
    if (out_header_len != NULL)
        *out_header_len = header_len;
    if (ber_ok)
    {
        if (out_ber_found != NULL)
            *out_ber_found = ber_found;
        *out_indefinite = 0;
    }
    return 1;
}

int CBS_get_any_asn1_element(CBS* cbs, CBS* out, unsigned* out_tag, size_t* out_header_len)
{
    return cbs_get_any_asn1_element(cbs, out, out_tag, out_header_len, NULL, NULL, 0);
}

int CBS_get_any_asn1(CBS* cbs, CBS* out, unsigned* out_tag)
{
    if (out == NULL)
        return 0;
    CBS element;
    size_t header_len;
    unsigned tag;
    if (!cbs_get_any_asn1_element(cbs, &element, &tag, &header_len, NULL, NULL, 0))
        return 0;
    CBS_skip(&element, header_len);
    *out = element;
    if (out_tag != NULL)
        *out_tag = tag;
    return 1;
}

int CBS_get_any_ber_asn1_element(CBS* cbs, CBS* out, unsigned* out_tag, size_t* out_header_len, int* out_ber_found,
                                 int* out_indefinite)
{
    if (out_indefinite == NULL)
        return 0;
    return cbs_get_any_asn1_element(cbs, out, out_tag, out_header_len, out_ber_found, out_indefinite, 1);
}

/* Reads the next element and compares its tag. The cursor moves past an
 * element that parses even when its tag is not the one asked for. */
static int cbs_get_asn1(CBS* cbs, CBS* out, unsigned tag_value, int skip_header)
{
    CBS element;
    unsigned tag;
    size_t header_len;
    if (!cbs_get_any_asn1_element(cbs, &element, &tag, &header_len, NULL, NULL, 0))
        return 0;
    if (tag != tag_value)
        return 0;
    if (skip_header)
        CBS_skip(&element, header_len);
    if (out != NULL)
        *out = element;
    return 1;
}

int CBS_get_asn1(CBS* cbs, CBS* out, unsigned tag)
{
    return cbs_get_asn1(cbs, out, tag, 1);
}

int CBS_get_asn1_element(CBS* cbs, CBS* out, unsigned tag)
{
    return cbs_get_asn1(cbs, out, tag, 0);
}

int CBS_peek_asn1_tag(const CBS* cbs, unsigned tag)
{
    CBS copy = *cbs;
    unsigned actual;
    return parse_asn1_tag(&copy, &actual) && actual == tag;
}

/* Reads BOOLEAN contents of exactly one byte, 0x00 or 0xFF. */
static int cbs_read_bool_contents(const CBS* contents, int* out)
{
    if (CBS_len(contents) != 1)
        return 0;
    const uint8_t value = CBS_data(contents)[0];
    if (value != 0x00 && value != 0xff)
        return 0;
    *out = value != 0;
    return 1;
}

int CBS_get_asn1_bool(CBS* cbs, int* out)
{
    CBS contents;
    if (!CBS_get_asn1(cbs, &contents, CBS_ASN1_BOOLEAN))
        return 0;
    return cbs_read_bool_contents(&contents, out);
}

int CBS_get_optional_asn1(CBS* cbs, CBS* out, int* out_present, unsigned tag)
{
    int present = 0;
    if (CBS_peek_asn1_tag(cbs, tag))
    {
        if (!CBS_get_asn1(cbs, out, tag))
            return 0;
        present = 1;
    }
    if (out_present != NULL)
        *out_present = present;
    return 1;
}

int CBS_get_optional_asn1_octet_string(CBS* cbs, CBS* out, int* out_present, unsigned tag)
{
    if (out == NULL)
        return 0;
    CBS child;
    int present;
    if (!CBS_get_optional_asn1(cbs, &child, &present, tag))
        return 0;
    CBS result;
    if (present)
    {
        if (!CBS_get_asn1(&child, &result, CBS_ASN1_OCTETSTRING) || CBS_len(&child) != 0)
            return 0;
    }
    else
    {
        CBS_init(&result, NULL, 0);
    }
    *out = result;
    if (out_present != NULL)
        *out_present = present;
    return 1;
}

int CBS_get_optional_asn1_bool(CBS* cbs, int* out, unsigned tag, int default_value)
{
    if (out == NULL)
        return 0;
    CBS child;
    int present;
    if (!CBS_get_optional_asn1(cbs, &child, &present, tag))
        return 0;
    int value = default_value;
    if (present)
    {
        if (!CBS_get_asn1_bool(&child, &value) || CBS_len(&child) != 0)
            return 0;
    }
    *out = value;
    return 1;
}

int CBS_get_optional_asn1_uint64(CBS* cbs, uint64_t* out, unsigned tag, uint64_t default_value)
{
    if (out == NULL)
        return 0;
    CBS child;
    int present;
    if (!CBS_get_optional_asn1(cbs, &child, &present, tag))
        return 0;
    uint64_t value = default_value;
    if (present)
    {
        if (!CBS_get_asn1_uint64(&child, &value) || CBS_len(&child) != 0)
            return 0;
    }
    *out = value;
    return 1;
}

int CBS_is_valid_asn1_bitstring(const CBS* cbs)
{
    CBS in = *cbs;
    uint8_t num_unused_bits;
    if (!CBS_get_u8(&in, &num_unused_bits) || num_unused_bits > 7)
        return 0;
    if (num_unused_bits == 0)
        return 1;
    /* Unused bits need a byte to live in, and they must be zero. */
    uint8_t last;
    if (!CBS_get_last_u8(&in, &last) || (last & ((1u << num_unused_bits) - 1)) != 0)
        return 0;
    return 1;
}

int CBS_asn1_bitstring_has_bit(const CBS* cbs, unsigned bit)
{
    if (!CBS_is_valid_asn1_bitstring(cbs))
        return 0;
    /* Skip the unused-bits octet. */
    const size_t byte_num = ((size_t)bit >> 3) + 1;
    const unsigned bit_num = 7 - (bit & 7);
    return byte_num < CBS_len(cbs) && (CBS_data(cbs)[byte_num] & (1u << bit_num)) != 0;
}

int CBS_is_valid_asn1_integer(const CBS* cbs, int* out_is_negative)
{
    CBS copy = *cbs;
    uint8_t first, second;
    if (!CBS_get_u8(&copy, &first))
        return 0; /* empty */
    if (out_is_negative != NULL)
        *out_is_negative = (first & 0x80) != 0;
    if (!CBS_get_u8(&copy, &second))
        return 1; /* one byte is always minimal */
    /* A leading 00 before a clear top bit, or FF before a set one, is
     * redundant. */
    if ((first == 0x00 && (second & 0x80) == 0) || (first == 0xff && (second & 0x80) != 0))
        return 0;
    return 1;
}

int CBS_is_unsigned_asn1_integer(const CBS* cbs)
{
    int is_negative;
    return CBS_is_valid_asn1_integer(cbs, &is_negative) && !is_negative;
}

int CBS_get_asn1_uint64_tagged(CBS* cbs, uint64_t* out, unsigned tag)
{
    CBS bytes;
    if (!CBS_get_asn1(cbs, &bytes, tag) || !CBS_is_unsigned_asn1_integer(&bytes))
        return 0;
    uint64_t v = 0;
    const uint8_t* data = CBS_data(&bytes);
    for (size_t i = 0; i < CBS_len(&bytes); i++)
    {
        /* Another byte would pass 64 bits. */
        if ((v >> (64 - 8)) != 0)
            return 0;
        v = (v << 8) | data[i];
    }
    *out = v;
    return 1;
}

int CBS_get_asn1_uint64(CBS* cbs, uint64_t* out)
{
    return CBS_get_asn1_uint64_tagged(cbs, out, CBS_ASN1_INTEGER);
}

int CBS_get_asn1_int64_tagged(CBS* cbs, int64_t* out, unsigned tag)
{
    CBS bytes;
    int is_negative;
    if (!CBS_get_asn1(cbs, &bytes, tag) || !CBS_is_valid_asn1_integer(&bytes, &is_negative))
        return 0;
    const size_t len = CBS_len(&bytes);
    if (len > 8)
        return 0;
    /* Sign-extend to eight bytes, then place the contents at the low end. */
    uint8_t value[8];
    memset(value, is_negative ? 0xff : 0x00, sizeof(value));
    memcpy(value + sizeof(value) - len, CBS_data(&bytes), len);
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(value); i++)
        v = (v << 8) | value[i];
    /* Two's complement back to signed without an implementation-defined
     * conversion. */
    *out = v <= (uint64_t)INT64_MAX ? (int64_t)v : -(int64_t)(~v) - 1;
    return 1;
}

int CBS_get_asn1_int64(CBS* cbs, int64_t* out)
{
    return CBS_get_asn1_int64_tagged(cbs, out, CBS_ASN1_INTEGER);
}

/* ---- DER times ----------------------------------------------------------- */

static int is_decimal_digit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

/* Two decimal digits. */
static int Decimal2ToUint8(const uint8_t* text, uint8_t* out)
{
    if (!is_decimal_digit(text[0]) || !is_decimal_digit(text[1]))
        return 0;
    *out = (uint8_t)((text[0] - '0') * 10 + (text[1] - '0'));
    return 1;
}

/* Four decimal digits. */
static int Decimal4ToUint16(const uint8_t* text, uint16_t* out)
{
    uint8_t high, low;
    if (!Decimal2ToUint8(text, &high) || !Decimal2ToUint8(text + 2, &low))
        return 0;
    *out = (uint16_t)(high * 100 + low);
    return 1;
}

static int is_leap_year(unsigned year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

static int ValidateGeneralizedTime(const GeneralizedTime* t)
{
    static const uint8_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t->year <= 1600 || t->year > 9999)
        return 0;
    if (t->month < 1 || t->month > 12 || t->day < 1)
        return 0;
    if (t->hours > 23 || t->minutes > 59 || t->seconds > 60)
        return 0;
    if (t->fraction > 9999999)
        return 0;
    unsigned max_day = kDaysInMonth[t->month - 1];
    if (t->month == 2 && is_leap_year(t->year))
        max_day = 29;
    return t->day <= max_day;
}

/* Reads "." followed by |len| - 1 digits, the last not "0", as 100-ns units:
 * the first seven digits padded on the right with zeros; further digits are
 * checked and dropped. */
static int GetFraction(const uint8_t* text, size_t len, uint32_t* out)
{
    if (len < 2 || text[0] != '.' || text[len - 1] == '0')
        return 0;
    uint32_t fraction = 0;
    for (size_t i = 1; i < len; i++)
    {
        if (!is_decimal_digit(text[i]))
            return 0;
        if (i <= 7)
            fraction = fraction * 10 + (uint32_t)(text[i] - '0');
    }
    for (size_t i = len; i <= 7; i++)
        fraction *= 10;
    *out = fraction;
    return 1;
}

/* YYMMDDHHMMSS "Z". */
static int CBS_get_asn1_utc_time(CBS* cbs, der_time_t* outDerTime)
{
    CBS contents;
    if (!CBS_get_asn1(cbs, &contents, CBS_ASN1_UTCTIME) || CBS_len(&contents) != 13)
        return 0;
    const uint8_t* p = CBS_data(&contents);
    GeneralizedTime t;
    uint8_t yy;
    if (!Decimal2ToUint8(p, &yy) || !Decimal2ToUint8(p + 2, &t.month) || !Decimal2ToUint8(p + 4, &t.day) ||
        !Decimal2ToUint8(p + 6, &t.hours) || !Decimal2ToUint8(p + 8, &t.minutes) ||
        !Decimal2ToUint8(p + 10, &t.seconds) || p[12] != 'Z')
        return 0;
    t.year = (uint16_t)(yy < 50 ? 2000 + yy : 1900 + yy);
    t.fraction = 0;
    if (!ValidateGeneralizedTime(&t))
        return 0;
    *outDerTime = DER_ConvertToDerTime(&t);
    return 1;
}

int CBS_get_asn1_generalized_time(CBS* cbs, der_time_t* outDerTime, int allowFraction)
{
    CBS contents;
    if (!CBS_get_asn1(cbs, &contents, CBS_ASN1_GENERALIZEDTIME))
        return 0;
    const size_t len = CBS_len(&contents);
    /* YYYYMMDDHHMMSS "Z", with room for a fraction only when allowed. */
    if (len < 15 || (!allowFraction && len != 15))
        return 0;
    const uint8_t* p = CBS_data(&contents);
    GeneralizedTime t;
    if (!Decimal4ToUint16(p, &t.year) || !Decimal2ToUint8(p + 4, &t.month) || !Decimal2ToUint8(p + 6, &t.day) ||
        !Decimal2ToUint8(p + 8, &t.hours) || !Decimal2ToUint8(p + 10, &t.minutes) ||
        !Decimal2ToUint8(p + 12, &t.seconds) || p[len - 1] != 'Z')
        return 0;
    t.fraction = 0;
    if (len > 15 && !GetFraction(p + 14, len - 15, &t.fraction))
        return 0;
    if (!ValidateGeneralizedTime(&t))
        return 0;
    *outDerTime = DER_ConvertToDerTime(&t);
    return 1;
}

int CBS_get_asn1_time(CBS* cbs, der_time_t* outDerTime)
{
    if (CBS_len(cbs) == 0)
        return 0;
    if (CBS_peek_asn1_tag(cbs, CBS_ASN1_UTCTIME))
        return CBS_get_asn1_utc_time(cbs, outDerTime);
    if (CBS_peek_asn1_tag(cbs, CBS_ASN1_GENERALIZEDTIME))
        return CBS_get_asn1_generalized_time(cbs, outDerTime, 0);
    return 0;
}
