/*
 * Byte-string reader (CBS) and builder (CBB) of the DER codec.
 *
 * The reader is a cursor over bytes the caller owns: every read consumes from
 * the front and hands back values or sub-cursors that alias the caller's
 * buffer, which must outlive them. Nothing is copied or allocated. The DER
 * readers are strict: non-minimal lengths and integers, indefinite lengths,
 * the high tag form for numbers below 31 and universal tag 0 are refused.
 *
 * The builder appends to a growable heap buffer or to a fixed caller buffer
 * and supports nested children whose length prefix is filled in when the
 * child is closed. A failure of the builder is sticky: once a flush fails,
 * every later write to the same builder tree fails too.
 *
 * Every operation that can fail returns 1 on success and 0 on failure.
 *
 * Tags are held in an unsigned int: bits 31..29 are the top three bits of
 * the first identifier octet (class in 31..30, constructed in 29) and bits
 * 28..0 the tag number. A universal primitive tag is its bare number.
 */
#ifndef NVS_CRYPTO_DER_BYTESTRING_H
#define NVS_CRYPTO_DER_BYTESTRING_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* ---- Tags ---------------------------------------------------------------- */

#define CBS_ASN1_TAG_SHIFT 24
#define CBS_ASN1_CONSTRUCTED (0x20u << CBS_ASN1_TAG_SHIFT)
#define CBS_ASN1_UNIVERSAL (0u << CBS_ASN1_TAG_SHIFT)
#define CBS_ASN1_APPLICATION (0x40u << CBS_ASN1_TAG_SHIFT)
#define CBS_ASN1_CONTEXT_SPECIFIC (0x80u << CBS_ASN1_TAG_SHIFT)
#define CBS_ASN1_PRIVATE (0xC0u << CBS_ASN1_TAG_SHIFT)
#define CBS_ASN1_CLASS_MASK (0xC0u << CBS_ASN1_TAG_SHIFT)
#define CBS_ASN1_TAG_NUMBER_MASK ((1u << (5 + CBS_ASN1_TAG_SHIFT)) - 1)

#define CBS_ASN1_BOOLEAN 0x1u
#define CBS_ASN1_INTEGER 0x2u
#define CBS_ASN1_BITSTRING 0x3u
#define CBS_ASN1_OCTETSTRING 0x4u
#define CBS_ASN1_NULL 0x5u
#define CBS_ASN1_OBJECT 0x6u
#define CBS_ASN1_SEQUENCE (0x10u | CBS_ASN1_CONSTRUCTED)
#define CBS_ASN1_SET (0x11u | CBS_ASN1_CONSTRUCTED)
#define CBS_ASN1_UTCTIME 0x17u
#define CBS_ASN1_GENERALIZEDTIME 0x18u

    /* ---- Reader -------------------------------------------------------------- */

    /* CBS is a read cursor. It owns nothing. */
    typedef struct cbs_st
    {
        const uint8_t* data; /* next unread byte */
        size_t len;          /* number of unread bytes */
    } CBS;

    /* CBS_init sets |cbs| to read the |len| bytes at |data|, which it does not
     * take ownership of. */
    void CBS_init(CBS* cbs, const uint8_t* data, size_t len);

    /* CBS_skip drops |len| bytes. It fails, leaving |cbs| unchanged, when fewer
     * are left. */
    int CBS_skip(CBS* cbs, size_t len);

    /* CBS_data returns a pointer to the next unread byte. */
    const uint8_t* CBS_data(const CBS* cbs);

    /* CBS_len returns the number of unread bytes. */
    size_t CBS_len(const CBS* cbs);

    /* CBS_contains_zero_byte returns 1 if any unread byte is zero, else 0. */
    int CBS_contains_zero_byte(const CBS* cbs);

    /* CBS_mem_equal returns 1 when |len| equals the number of unread bytes and
     * the bytes equal |data| (two empty inputs are equal), else 0. It is a plain
     * memory comparison, not constant-time. */
    int CBS_mem_equal(const CBS* cbs, const uint8_t* data, size_t len);

    /* CBS_get_u8 reads one byte into |*out| and advances. */
    int CBS_get_u8(CBS* cbs, uint8_t* out);

    /* CBS_get_u16, CBS_get_u24, CBS_get_u32 and CBS_get_u64 read a big-endian
     * value of 2, 3, 4 or 8 bytes into |*out| and advance. On failure (too few
     * bytes) neither |cbs| nor |*out| changes. */
    int CBS_get_u16(CBS* cbs, uint16_t* out);
    int CBS_get_u24(CBS* cbs, uint32_t* out);
    int CBS_get_u32(CBS* cbs, uint32_t* out);
    int CBS_get_u64(CBS* cbs, uint64_t* out);

    /* CBS_get_u16le, CBS_get_u32le and CBS_get_u64le read a little-endian value
     * of 2, 4 or 8 bytes into |*out| and advance. */
    int CBS_get_u16le(CBS* cbs, uint16_t* out);
    int CBS_get_u32le(CBS* cbs, uint32_t* out);
    int CBS_get_u64le(CBS* cbs, uint64_t* out);

    /* CBS_get_last_u8 reads the last unread byte into |*out| and shortens |cbs|
     * by one at its end. It fails on an empty cursor. */
    int CBS_get_last_u8(CBS* cbs, uint8_t* out);

    /* CBS_get_bytes sets |out| to the next |len| bytes (aliasing the input) and
     * advances past them. On failure |cbs| and |out| are unchanged. */
    int CBS_get_bytes(CBS* cbs, CBS* out, size_t len);

    /* CBS_copy_bytes copies the next |len| bytes to |out| and advances. On
     * failure nothing is copied and |cbs| is unchanged. */
    int CBS_copy_bytes(CBS* cbs, uint8_t* out, size_t len);

    /* CBS_get_u8_length_prefixed, CBS_get_u16_length_prefixed and
     * CBS_get_u24_length_prefixed read a big-endian length of 1, 2 or 3 bytes
     * and set |out| to that many following bytes, advancing past both. When the
     * length itself cannot be read |cbs| is unchanged; when the body is short the
     * length bytes stay consumed. */
    int CBS_get_u8_length_prefixed(CBS* cbs, CBS* out);
    int CBS_get_u16_length_prefixed(CBS* cbs, CBS* out);
    int CBS_get_u24_length_prefixed(CBS* cbs, CBS* out);

    /* CBS_get_until_first sets |out| to the bytes before the first byte equal to
     * |c| and advances |cbs| to that byte. It fails, changing nothing, when |c|
     * does not occur. */
    int CBS_get_until_first(CBS* cbs, CBS* out, uint8_t c);

    /* ---- Reader, DER elements ------------------------------------------------ */

    /* Unless a function says otherwise, a DER reader fails when the identifier
     * or the length of the next element does not parse or the element runs past
     * the end of the input (|cbs| is then unchanged), when its tag differs from
     * the one asked for, or when its contents break the rule of the function
     * (|cbs| has then already moved past the element). Outputs are written only
     * on success, except that the 64-bit integer readers may leave a partial
     * value. */

    /* CBS_get_any_asn1_element sets |out| to the whole next element (identifier,
     * length and contents), |*out_tag| to its tag and |*out_header_len| to the
     * size of its identifier and length, and advances past it. |out|, |out_tag|
     * and |out_header_len| may be null. */
    int CBS_get_any_asn1_element(CBS* cbs, CBS* out, unsigned* out_tag, size_t* out_header_len);

    /* CBS_get_any_asn1 sets |out| (required) to the contents of the next element
     * and |*out_tag| (may be null) to its tag, and advances past it. */
    int CBS_get_any_asn1(CBS* cbs, CBS* out, unsigned* out_tag);

    /* CBS_get_any_ber_asn1_element is CBS_get_any_asn1_element that also accepts
     * BER lengths: long forms that are not minimal, and the indefinite length on
     * a constructed element. |*out_ber_found| (may be null) becomes 1 when
     * anything non-DER was seen. |*out_indefinite| (required) becomes 1 for an
     * indefinite length; |out| is then only the header, and the caller walks the
     * contents and the end-of-contents octets itself. */
    int CBS_get_any_ber_asn1_element(CBS* cbs, CBS* out, unsigned* out_tag, size_t* out_header_len, int* out_ber_found,
                                     int* out_indefinite);

    /* CBS_get_asn1 reads the next element, which must carry exactly |tag|, and
     * sets |out| (may be null, to skip the element) to its contents. */
    int CBS_get_asn1(CBS* cbs, CBS* out, unsigned tag);

    /* CBS_get_asn1_element is CBS_get_asn1 with |out| set to the whole
     * element. */
    int CBS_get_asn1_element(CBS* cbs, CBS* out, unsigned tag);

    /* CBS_peek_asn1_tag returns 1 when the next identifier parses and equals
     * |tag|. It consumes nothing. */
    int CBS_peek_asn1_tag(const CBS* cbs, unsigned tag);

    /* CBS_get_asn1_bool reads a BOOLEAN with exactly one content byte: 0x00
     * gives 0 and 0xFF gives 1 in |*out|; any other byte fails. */
    int CBS_get_asn1_bool(CBS* cbs, int* out);

    /* CBS_get_optional_asn1 reads the next element as CBS_get_asn1 does when its
     * identifier equals |tag| and sets |*out_present| to 1. Otherwise (including
     * an empty cursor) it consumes nothing, leaves |out| as it was, sets
     * |*out_present| to 0 and succeeds. |out| and |out_present| may be null. */
    int CBS_get_optional_asn1(CBS* cbs, CBS* out, int* out_present, unsigned tag);

    /* CBS_get_optional_asn1_octet_string reads an optional explicit [tag] whose
     * contents are exactly one OCTET STRING and sets |out| (required) to the
     * string's contents. When the element is absent |out| becomes the empty
     * cursor (null, 0). |out_present| may be null. */
    int CBS_get_optional_asn1_octet_string(CBS* cbs, CBS* out, int* out_present, unsigned tag);

    /* CBS_get_optional_asn1_bool reads an optional explicit [tag] whose contents
     * are exactly one BOOLEAN of one byte 0x00 or 0xFF into |*out|; when it is
     * absent |*out| becomes |default_value|. */
    int CBS_get_optional_asn1_bool(CBS* cbs, int* out, unsigned tag, int default_value);

    /* CBS_get_optional_asn1_uint64 reads an optional explicit [tag] whose
     * contents are exactly one INTEGER, read as by CBS_get_asn1_uint64; when it
     * is absent |*out| becomes |default_value|. */
    int CBS_get_optional_asn1_uint64(CBS* cbs, uint64_t* out, unsigned tag, uint64_t default_value);

    /* CBS_is_valid_asn1_bitstring returns 1 when |cbs| holds valid BIT STRING
     * contents: a first byte (the count of unused bits) of at most 7, and when
     * that count is not 0 at least one more byte whose unused low bits are 0. */
    int CBS_is_valid_asn1_bitstring(const CBS* cbs);

    /* CBS_asn1_bitstring_has_bit returns 1 when |cbs| holds valid BIT STRING
     * contents and bit |bit| is set. Bit 0 is the most significant bit of the
     * first data byte; bits past the data read as 0. */
    int CBS_asn1_bitstring_has_bit(const CBS* cbs, unsigned bit);

    /* CBS_is_valid_asn1_integer returns 1 when |cbs| holds INTEGER contents that
     * are non-empty and minimally encoded. |*out_is_negative| (may be null)
     * receives the sign whenever the contents are non-empty, even when the
     * encoding then turns out not to be minimal. */
    int CBS_is_valid_asn1_integer(const CBS* cbs, int* out_is_negative);

    /* CBS_is_unsigned_asn1_integer returns 1 when |cbs| holds valid INTEGER
     * contents of a non-negative value. */
    int CBS_is_unsigned_asn1_integer(const CBS* cbs);

    /* CBS_get_asn1_uint64_tagged reads an INTEGER element tagged |tag| whose
     * value is minimal, not negative and below 2^64 into |*out|. */
    int CBS_get_asn1_uint64_tagged(CBS* cbs, uint64_t* out, unsigned tag);

    /* CBS_get_asn1_uint64 is CBS_get_asn1_uint64_tagged with tag INTEGER. */
    int CBS_get_asn1_uint64(CBS* cbs, uint64_t* out);

    /* CBS_get_asn1_int64_tagged reads a minimal INTEGER element tagged |tag| of
     * at most 8 content bytes into |*out|, sign-extended. */
    int CBS_get_asn1_int64_tagged(CBS* cbs, int64_t* out, unsigned tag);

    /* CBS_get_asn1_int64 is CBS_get_asn1_int64_tagged with tag INTEGER. */
    int CBS_get_asn1_int64(CBS* cbs, int64_t* out);

    /* ---- Builder ------------------------------------------------------------- */

    /* cbb_buffer_st is the buffer a top-level builder and all its children
     * share; the top-level builder owns it. */
    struct cbb_buffer_st
    {
        uint8_t* buf;    /* the bytes; a heap block released with free when growable */
        size_t len;      /* bytes written so far */
        size_t cap;      /* size of buf */
        char can_resize; /* 1 for a growable builder, 0 for a fixed buffer */
        char error;      /* sticky: once set every later flush, and so every append, fails */
    };

    /* CBB is a builder. A child never owns or frees the buffer. */
    typedef struct cbb_st
    {
        struct cbb_buffer_st* base; /* null when empty, released or closed */
        struct cbb_st* child;       /* the open child, or null */
        size_t offset;              /* children: position of this child's length prefix */
        uint8_t pending_len_len;    /* length bytes reserved at offset, not yet filled */
        char pending_is_asn1;       /* the prefix is a DER length */
        char is_child;
    } CBB;

    /* CBB_zero sets every field of |cbb| to zero, so that CBB_cleanup may be
     * called on it. */
    void CBB_zero(CBB* cbb);

    /* CBB_init makes |cbb| a growable builder with room for |initial_capacity|
     * bytes. On failure nothing is left allocated. */
    int CBB_init(CBB* cbb, size_t initial_capacity);

    /* CBB_init_fixed makes |cbb| a builder that writes into the |len| bytes at
     * |buf|, which it does not take ownership of; writing past them fails. */
    int CBB_init_fixed(CBB* cbb, uint8_t* buf, size_t len);

    /* CBB_cleanup releases a top-level builder (and, when growable, its bytes).
     * It does nothing for a child or an empty builder. Call it on every top-level
     * builder that was initialised and not finished, on failure paths too. */
    void CBB_cleanup(CBB* cbb);

    /* CBB_finish flushes |cbb|, hands out its bytes in |*out_data| and
     * |*out_len| and releases the builder. The bytes of a growable builder then
     * belong to the caller, who releases them with free. It fails, releasing
     * nothing, for a child, when the flush fails, or for a growable builder with
     * a null |out_data| or |out_len| (a fixed one may pass nulls). */
    int CBB_finish(CBB* cbb, uint8_t** out_data, size_t* out_len);

    /* CBB_flush closes every open child below |cbb|, writing their length
     * prefixes. It fails when the error flag is set or a length does not fit its
     * prefix; such a failure sets the error flag. */
    int CBB_flush(CBB* cbb);

    /* CBB_data and CBB_len give the start and length of |cbb|'s own contents.
     * They are meaningful only while no child of |cbb| is open. */
    const uint8_t* CBB_data(const CBB* cbb);
    size_t CBB_len(const CBB* cbb);

    /* CBB_add_u8_length_prefixed, CBB_add_u16_length_prefixed and
     * CBB_add_u24_length_prefixed flush |cbb|, reserve a big-endian length of 1,
     * 2 or 3 bytes and open |out_contents| as a child whose length is written
     * there when it is closed. */
    int CBB_add_u8_length_prefixed(CBB* cbb, CBB* out_contents);
    int CBB_add_u16_length_prefixed(CBB* cbb, CBB* out_contents);
    int CBB_add_u24_length_prefixed(CBB* cbb, CBB* out_contents);

    /* CBB_add_asn1 flushes |cbb|, writes the identifier of |tag| and opens
     * |out_contents| as the child holding the element's contents; the DER length
     * is written when the child is closed. */
    int CBB_add_asn1(CBB* cbb, CBB* out_contents, unsigned tag);

    /* CBB_add_bytes appends |len| bytes from |data| (a length of 0 only
     * flushes). */
    int CBB_add_bytes(CBB* cbb, const uint8_t* data, size_t len);

    /* CBB_add_zeros appends |len| zero bytes. */
    int CBB_add_zeros(CBB* cbb, size_t len);

    /* CBB_add_space appends |len| unwritten bytes and sets |*out_data| to where
     * they start; the pointer is valid until the next write. */
    int CBB_add_space(CBB* cbb, uint8_t** out_data, size_t len);

    /* CBB_reserve makes room for |len| bytes without appending them and sets
     * |*out_data| to where they start; CBB_did_write then appends what was
     * written there. */
    int CBB_reserve(CBB* cbb, uint8_t** out_data, size_t len);

    /* CBB_did_write counts |len| bytes written into reserved room as appended.
     * It fails, without setting the error flag, when a child is open or the new
     * length would pass the capacity. */
    int CBB_did_write(CBB* cbb, size_t len);

    /* CBB_add_u8 .. CBB_add_u64 append a value of 1, 2, 3, 4 or 8 bytes
     * big-endian. CBB_add_u24 of a value of 2^24 or more writes the low 24 bits,
     * sets the error flag and fails. */
    int CBB_add_u8(CBB* cbb, uint8_t value);
    int CBB_add_u16(CBB* cbb, uint16_t value);
    int CBB_add_u24(CBB* cbb, uint32_t value);
    int CBB_add_u32(CBB* cbb, uint32_t value);
    int CBB_add_u64(CBB* cbb, uint64_t value);

    /* CBB_add_u16le, CBB_add_u32le and CBB_add_u64le append a value of 2, 4 or 8
     * bytes little-endian. */
    int CBB_add_u16le(CBB* cbb, uint16_t value);
    int CBB_add_u32le(CBB* cbb, uint32_t value);
    int CBB_add_u64le(CBB* cbb, uint64_t value);

    /* CBB_discard_child drops the open child of |cbb|, if any: the buffer is cut
     * back to the child's length prefix. Identifier octets written by
     * CBB_add_asn1 before that prefix stay. */
    void CBB_discard_child(CBB* cbb);

    /* CBB_add_asn1_uint64_tagged writes an INTEGER element tagged |tag| holding
     * |value| in minimal form, then flushes |cbb|. */
    int CBB_add_asn1_uint64_tagged(CBB* cbb, uint64_t value, unsigned tag);

    /* CBB_add_asn1_uint64 is CBB_add_asn1_uint64_tagged with tag INTEGER. */
    int CBB_add_asn1_uint64(CBB* cbb, uint64_t value);

    /* CBB_add_asn1_int64_tagged writes an INTEGER element tagged |tag| holding
     * |value| in minimal two's complement, then flushes |cbb|. */
    int CBB_add_asn1_int64_tagged(CBB* cbb, int64_t value, unsigned tag);

    /* CBB_add_asn1_int64 is CBB_add_asn1_int64_tagged with tag INTEGER. */
    int CBB_add_asn1_int64(CBB* cbb, int64_t value);

    /* CBB_add_asn1_octet_string writes an OCTET STRING of the |data_len| bytes
     * at |data|, then flushes |cbb|. */
    int CBB_add_asn1_octet_string(CBB* cbb, const uint8_t* data, size_t data_len);

    /* CBB_add_asn1_bool writes a BOOLEAN: 0xFF for a nonzero |value|, 0x00 for
     * zero. */
    int CBB_add_asn1_bool(CBB* cbb, int value);

    /* CBB_add_asn1_oid_from_text writes the content octets (no identifier, no
     * length) of the object identifier written in dotted decimal in the |len|
     * bytes at |text|. It fails on fewer than two components, a first component
     * above 2, a second above 39 under a first of 0 or 1, an empty component, a
     * leading zero, a trailing dot, any other character, or a component of 2^64
     * or more. After a failure the builder holds a partial value and is to be
     * abandoned. */
    int CBB_add_asn1_oid_from_text(CBB* cbb, const char* text, size_t len);

    /* CBB_flush_asn1_set_of flushes |cbb|, then puts its own contents, a run of
     * whole DER elements, into SET OF order (bytewise; a prefix sorts first). It
     * fails, without setting the error flag, when the contents do not parse as
     * DER elements or temporary memory cannot be had. */
    int CBB_flush_asn1_set_of(CBB* cbb);

#ifdef __cplusplus
}

namespace crypto
{
namespace asn1
{
namespace der
{

// ScopedCBB owns one top-level builder: zeroed when made, so that CBB_init or
// CBB_init_fixed may start it through get(), and released with CBB_cleanup
// when it goes, on every path; after CBB_finish that release does nothing.
class ScopedCBB
{
public:
    ScopedCBB() { CBB_zero(&m_cbb); }
    ~ScopedCBB() { CBB_cleanup(&m_cbb); }
    ScopedCBB(const ScopedCBB&) = delete;
    ScopedCBB& operator=(const ScopedCBB&) = delete;

    CBB* get() { return &m_cbb; }

private:
    CBB m_cbb;
};

}  // namespace der
}  // namespace asn1
}  // namespace crypto
#endif

#endif /* NVS_CRYPTO_DER_BYTESTRING_H */
