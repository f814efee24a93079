/* Byte-string builder: appends to a growable or fixed buffer, with nested
 * children whose length prefixes are filled in when they close. Every append
 * goes through cbb_buffer_reserve. */
#include "bytestring.h"
#include "der_time.h"

#include <stdlib.h>
#include <string.h>

void CBB_zero(CBB* cbb)
{
    memset(cbb, 0, sizeof(*cbb));
}

/* Allocates the buffer state that the top-level builder and all of its children share through
   their base pointer. buf may be NULL when cap is 0. On failure the caller still owns buf. */
static int cbb_init(CBB* cbb, uint8_t* buf, size_t cap, char can_resize)
{
    struct cbb_buffer_st* base = malloc(sizeof(*base));
    if (base == NULL)
        return 0;
    base->buf = buf;
    base->len = 0;
    base->cap = cap;
    base->can_resize = can_resize;
    base->error = 0;
    cbb->base = base;
    return 1;
}

/* With initial_capacity 0 no buffer is allocated here. The first reserve then calls realloc with a
   null pointer, which acts as malloc. */
int CBB_init(CBB* cbb, size_t initial_capacity)
{
    CBB_zero(cbb);
    uint8_t* buf = NULL;
    if (initial_capacity > 0)
    {
        buf = malloc(initial_capacity);
        if (buf == NULL)
            return 0;
    }
    if (!cbb_init(cbb, buf, initial_capacity, 1))
    {
        /* No base holds buf yet, so it is freed here or it would leak. */
        free(buf);
        return 0;
    }
    return 1;
}

/* Writes go straight into the caller's buf and are never grown. An append past len sets the sticky
   error. CBB_cleanup leaves buf alone because can_resize is 0. */
int CBB_init_fixed(CBB* cbb, uint8_t* buf, size_t len)
{
    CBB_zero(cbb);
    return cbb_init(cbb, buf, len, 0);
}

void CBB_cleanup(CBB* cbb)
{
    /* A child shares its parent's buffer and never frees it. */
    if (cbb->is_child)
        return;
    if (cbb->base != NULL)
    {
        /* Only a growable buffer belongs to the builder; a fixed one stays the caller's. */
        if (cbb->base->can_resize)
            free(cbb->base->buf);
        free(cbb->base);
    }
    cbb->base = NULL;
}

/* Makes room for |len| more bytes and points |*out| (may be null) at the
 * first free byte. The length is advanced by the caller. */
static int cbb_buffer_reserve(struct cbb_buffer_st* base, uint8_t** out, size_t len)
{
    /* A detached child and a finished builder both have base NULL, so every write through them
       fails here. */
    if (base == NULL)
        return 0;
    const size_t newlen = base->len + len;
    /* The written length must stay representable. */
    if (newlen < base->len)
    {
        base->error = 1;
        return 0;
    }
    if (newlen > base->cap)
    {
        if (!base->can_resize)
        {
            base->error = 1;
            return 0;
        }
        /* Example: cap 0 with newlen 5 doubles to 0, which is below newlen, so newcap becomes 5.
           Cap 10 with newlen 25 doubles to 20, which is too small, so newcap becomes 25. */
        size_t newcap = base->cap * 2;
        /* Doubling may overflow or still be too small. */
        if (newcap < base->cap || newcap < newlen)
            newcap = newlen;
        uint8_t* newbuf = realloc(base->buf, newcap);
        if (newbuf == NULL)
        {
            base->error = 1;
            return 0;
        }
        base->buf = newbuf;
        base->cap = newcap;
    }
    if (out != NULL)
        *out = base->buf != NULL ? base->buf + base->len : NULL;
    return 1;
}

/* Reserves |len| bytes and counts them as written. */
static int cbb_buffer_add(struct cbb_buffer_st* base, uint8_t** out, size_t len)
{
    if (!cbb_buffer_reserve(base, out, len))
        return 0;
    base->len += len;
    return 1;
}

/* Closes the chain of open children from the bottom up. It flushes the grandchild first, writes
   the child's length into the child's reserved prefix and then detaches it. Every append calls
   this first, so a parent write always closes its open child. Once error is set, every later flush
   and append fails. */
int CBB_flush(CBB* cbb)
{
    if (cbb->base == NULL || cbb->base->error)
        return 0;
    if (cbb->child == NULL || cbb->child->pending_len_len == 0)
        return 1;

    CBB* child = cbb->child;
    /* The child's contents start right after its prefix bytes. The two checks that follow reject
       offsets that wrapped around or lie past the written length. */
    const size_t child_start = child->offset + child->pending_len_len;
    if (!CBB_flush(child) || child_start < child->offset || cbb->base->len < child_start)
        goto err;

    size_t len = cbb->base->len - child_start;

    /* Example: a child holding 200 bytes gets len_len 2 and initial byte 0x81. One byte is added
       and the contents move up by one. offset then steps past 0x81, and the loop below writes
       0xC8, giving 81 C8. */
    if (child->pending_is_asn1)
    {
        /* One length byte was reserved; a long form needs len_len - 1 more,
         * and the contents move up to make room. */
        uint8_t len_len;
        uint8_t initial_length_byte;
        if (len > 0xfffffffe)
        {
            goto err;
        }
        else if (len > 0xffffff)
        {
            len_len = 5;
            initial_length_byte = 0x80 | 4;
        }
        else if (len > 0xffff)
        {
            len_len = 4;
            initial_length_byte = 0x80 | 3;
        }
        else if (len > 0xff)
        {
            len_len = 3;
            initial_length_byte = 0x80 | 2;
        }
        else if (len > 0x7f)
        {
            len_len = 2;
            initial_length_byte = 0x80 | 1;
        }
        else
        {
            len_len = 1;
            initial_length_byte = (uint8_t)len;
            /* In short form the whole length sits in the initial byte. len is cleared so the loop
               writes nothing and the overflow check below passes. */
            len = 0;
        }

        if (len_len != 1)
        {
            const size_t extra_bytes = (size_t)len_len - 1;
            if (!cbb_buffer_add(cbb->base, NULL, extra_bytes))
                goto err;
            /* The source and destination overlap, so memmove is needed rather than memcpy. */
            memmove(cbb->base->buf + child_start + extra_bytes, cbb->base->buf + child_start, len);
        }
        cbb->base->buf[child->offset++] = initial_length_byte;
        child->pending_len_len = len_len - 1;
    }

    /* Fills the remaining prefix bytes big-endian, last byte first. Example: a u8-prefixed child
       with 300 bytes gets 0x2C written, leaving len at 1, which fails. */
    for (size_t i = child->pending_len_len; i > 0; i--)
    {
        cbb->base->buf[child->offset + i - 1] = (uint8_t)len;
        len >>= 8;
    }
    /* The length does not fit its fixed prefix. */
    if (len != 0)
        goto err;

    /* With base NULL, any later write through the closed child fails in cbb_buffer_reserve. */
    child->base = NULL;
    cbb->child = NULL;
    return 1;

err:
    cbb->base->error = 1;
    return 0;
}

/* Hands over the buffer and frees only the base. Afterwards cbb->base is NULL, so CBB_cleanup does
   nothing. For a growable builder the caller must free *out_data. */
int CBB_finish(CBB* cbb, uint8_t** out_data, size_t* out_len)
{
    if (cbb->is_child)
        return 0;
    if (!CBB_flush(cbb))
        return 0;
    /* A growable buffer must go to someone, or it would leak. */
    if (cbb->base->can_resize && (out_data == NULL || out_len == NULL))
        return 0;
    if (out_data != NULL)
        *out_data = cbb->base->buf;
    if (out_len != NULL)
        *out_len = cbb->base->len;
    cbb->base->buf = NULL;
    free(cbb->base);
    cbb->base = NULL;
    return 1;
}

/* Points past this builder's own prefix; a top-level builder has offset and pending_len_len 0. The
   pointer is valid only until the next append that may realloc. */
const uint8_t* CBB_data(const CBB* cbb)
{
    if (cbb->base == NULL || cbb->base->buf == NULL)
        return NULL;
    return cbb->base->buf + cbb->offset + cbb->pending_len_len;
}

/* Counts everything after this builder's prefix in the shared buffer, including the prefix and
   contents of a child that is still open, since nothing is flushed here. */
size_t CBB_len(const CBB* cbb)
{
    if (cbb->base == NULL)
        return 0;
    const size_t start = cbb->offset + cbb->pending_len_len;
    return cbb->base->len >= start ? cbb->base->len - start : 0;
}

/* Opens out_contents as a child over the same base, behind len_len zeroed prefix bytes that
   CBB_flush fills in later. A builder has at most one open child, because the flush at the start
   closes the previous one. */
static int cbb_add_length_prefixed(CBB* cbb, CBB* out_contents, uint8_t len_len, char is_asn1)
{
    if (!CBB_flush(cbb))
        return 0;
    const size_t offset = cbb->base->len;
    uint8_t* prefix;
    if (!cbb_buffer_add(cbb->base, &prefix, len_len))
        return 0;
    memset(prefix, 0, len_len);

    CBB_zero(out_contents);
    out_contents->base = cbb->base;
    out_contents->is_child = 1;
    out_contents->offset = offset;
    out_contents->pending_len_len = len_len;
    out_contents->pending_is_asn1 = is_asn1;
    cbb->child = out_contents;
    return 1;
}

int CBB_add_u8_length_prefixed(CBB* cbb, CBB* out_contents)
{
    return cbb_add_length_prefixed(cbb, out_contents, 1, 0);
}

int CBB_add_u16_length_prefixed(CBB* cbb, CBB* out_contents)
{
    return cbb_add_length_prefixed(cbb, out_contents, 2, 0);
}

int CBB_add_u24_length_prefixed(CBB* cbb, CBB* out_contents)
{
    return cbb_add_length_prefixed(cbb, out_contents, 3, 0);
}

/* Writes |v| in base 128, most significant group first, the high bit set on
 * all but the last octet; zero is one octet. */
static int add_base128_integer(CBB* cbb, uint64_t v)
{
    /* Counts the 7-bit groups. Example: 300 is 2*128+44, giving the two octets 0x82 0x2C. */
    unsigned len_len = 0;
    for (uint64_t copy = v; copy > 0; copy >>= 7)
        len_len++;
    if (len_len == 0)
        len_len = 1;
    for (unsigned i = len_len; i > 0; i--)
    {
        uint8_t byte = (uint8_t)((v >> (7 * (i - 1))) & 0x7f);
        if (i != 1)
            byte |= 0x80;
        if (!CBB_add_u8(cbb, byte))
            return 0;
    }
    return 1;
}

/* The class and constructed bits sit above CBS_ASN1_TAG_SHIFT and are shifted down into the top
   three bits of the first octet. The contents get a one-byte ASN.1 prefix that CBB_flush widens
   when needed. Example: tag number 31 is written as bits|0x1F followed by 0x1F. */
int CBB_add_asn1(CBB* cbb, CBB* out_contents, unsigned tag)
{
    if (!CBB_flush(cbb))
        return 0;
    const uint8_t tag_bits = (uint8_t)((tag >> CBS_ASN1_TAG_SHIFT) & 0xe0);
    const unsigned tag_number = tag & CBS_ASN1_TAG_NUMBER_MASK;
    if (tag_number >= 0x1f)
    {
        /* High-tag-number form. */
        if (!CBB_add_u8(cbb, tag_bits | 0x1f) || !add_base128_integer(cbb, tag_number))
            return 0;
    }
    else if (!CBB_add_u8(cbb, (uint8_t)(tag_bits | tag_number)))
    {
        return 0;
    }
    return cbb_add_length_prefixed(cbb, out_contents, 1, 1);
}

/* When len is 0 nothing is copied, so data is not read. */
int CBB_add_bytes(CBB* cbb, const uint8_t* data, size_t len)
{
    uint8_t* dest;
    if (!CBB_flush(cbb) || !cbb_buffer_add(cbb->base, &dest, len))
        return 0;
    if (len != 0)
        memcpy(dest, data, len);
    return 1;
}

int CBB_add_zeros(CBB* cbb, size_t len)
{
    uint8_t* out;
    if (!CBB_add_space(cbb, &out, len))
        return 0;
    if (len != 0)
        memset(out, 0, len);
    return 1;
}

/* *out_data points at len bytes already counted as written. The caller must fill them before the
   next append, which may move the buffer. */
int CBB_add_space(CBB* cbb, uint8_t** out_data, size_t len)
{
    if (!CBB_flush(cbb) || !cbb_buffer_add(cbb->base, out_data, len))
        return 0;
    return 1;
}

/* Makes room without counting it. CBB_did_write then commits up to len of those bytes. */
int CBB_reserve(CBB* cbb, uint8_t** out_data, size_t len)
{
    if (!CBB_flush(cbb) || !cbb_buffer_reserve(cbb->base, out_data, len))
        return 0;
    return 1;
}

/* Refuses while a child is open and refuses any length past the current capacity. */
int CBB_did_write(CBB* cbb, size_t len)
{
    if (cbb->base == NULL || cbb->child != NULL)
        return 0;
    const size_t newlen = cbb->base->len + len;
    if (newlen < cbb->base->len || newlen > cbb->base->cap)
        return 0;
    cbb->base->len = newlen;
    return 1;
}

/* Appends the low |len_len| bytes of |v| big-endian; bits of |v| above them
 * poison the builder. */
static int cbb_add_u(CBB* cbb, uint64_t v, size_t len_len)
{
    uint8_t* buf;
    if (!CBB_add_space(cbb, &buf, len_len))
        return 0;
    for (size_t i = len_len; i > 0; i--)
    {
        buf[i - 1] = (uint8_t)v;
        v >>= 8;
    }
    if (v != 0)
    {
        cbb->base->error = 1;
        return 0;
    }
    return 1;
}

/* Little-endian, low byte first. The callers' argument types fit len_len exactly, so no bits
   remain. */
static int cbb_add_u_le(CBB* cbb, uint64_t v, size_t len_len)
{
    uint8_t* buf;
    if (!CBB_add_space(cbb, &buf, len_len))
        return 0;
    for (size_t i = 0; i < len_len; i++)
    {
        buf[i] = (uint8_t)v;
        v >>= 8;
    }
    return 1;
}

int CBB_add_u8(CBB* cbb, uint8_t value)
{
    return cbb_add_u(cbb, value, 1);
}

int CBB_add_u16(CBB* cbb, uint16_t value)
{
    return cbb_add_u(cbb, value, 2);
}

int CBB_add_u24(CBB* cbb, uint32_t value)
{
    return cbb_add_u(cbb, value, 3);
}

int CBB_add_u32(CBB* cbb, uint32_t value)
{
    return cbb_add_u(cbb, value, 4);
}

int CBB_add_u64(CBB* cbb, uint64_t value)
{
    return cbb_add_u(cbb, value, 8);
}

int CBB_add_u16le(CBB* cbb, uint16_t value)
{
    return cbb_add_u_le(cbb, value, 2);
}

int CBB_add_u32le(CBB* cbb, uint32_t value)
{
    return cbb_add_u_le(cbb, value, 4);
}

int CBB_add_u64le(CBB* cbb, uint64_t value)
{
    return cbb_add_u_le(cbb, value, 8);
}

/* Rolls the shared length back to the child's offset, dropping its prefix and contents. */
void CBB_discard_child(CBB* cbb)
{
    if (cbb->base == NULL || cbb->child == NULL)
        return;
    cbb->base->len = cbb->child->offset;
    /* Close the whole chain below, so that no grandchild can write into
     * bytes that now belong to the parent again. */
    for (CBB* c = cbb->child; c != NULL;)
    {
        CBB* next = c->child;
        c->base = NULL;
        c->child = NULL;
        c = next;
    }
    cbb->child = NULL;
}

/* ---- DER values ---------------------------------------------------------- */

int CBB_add_asn1_uint64_tagged(CBB* cbb, uint64_t value, unsigned tag)
{
    /* Example: 0x80 starts with a set top bit, so a 00 is put before it, giving 00 80. 0x7F stays
       the single byte 7F. */
    CBB child;
    if (!CBB_add_asn1(cbb, &child, tag))
        return 0;
    int started = 0;
    for (size_t i = 0; i < 8; i++)
    {
        const uint8_t byte = (uint8_t)(value >> (8 * (7 - i)));
        if (!started)
        {
            if (byte == 0)
                continue; /* leading zero bytes are dropped */
            /* A set top bit would read as negative. */
            if ((byte & 0x80) != 0 && !CBB_add_u8(&child, 0))
                return 0;
            started = 1;
        }
        if (!CBB_add_u8(&child, byte))
            return 0;
    }
    /* Zero is a single 0x00. */
    if (!started && !CBB_add_u8(&child, 0))
        return 0;
    /* Flushing the parent closes child and writes its length. */
    return CBB_flush(cbb);
}

int CBB_add_asn1_uint64(CBB* cbb, uint64_t value)
{
    return CBB_add_asn1_uint64_tagged(cbb, value, CBS_ASN1_INTEGER);
}

/* Example: -129 is FF FF FF FF FF FF FF 7F. The loop stops at index 6 because 7F has a clear top
   bit, so FF 7F is written. For -1 the start < 7 bound leaves the single byte FF. */
int CBB_add_asn1_int64_tagged(CBB* cbb, int64_t value, unsigned tag)
{
    if (value >= 0)
        return CBB_add_asn1_uint64_tagged(cbb, (uint64_t)value, tag);

    uint8_t bytes[8];
    const uint64_t u = (uint64_t)value;
    for (size_t i = 0; i < 8; i++)
        bytes[7 - i] = (uint8_t)(u >> (8 * i));
    /* Drop leading 0xFF bytes while the next byte still carries the sign. */
    size_t start = 0;
    while (start < 7 && bytes[start] == 0xff && (bytes[start + 1] & 0x80) != 0)
        start++;

    CBB child;
    if (!CBB_add_asn1(cbb, &child, tag) || !CBB_add_bytes(&child, bytes + start, 8 - start))
        return 0;
    return CBB_flush(cbb);
}

int CBB_add_asn1_int64(CBB* cbb, int64_t value)
{
    return CBB_add_asn1_int64_tagged(cbb, value, CBS_ASN1_INTEGER);
}

int CBB_add_asn1_octet_string(CBB* cbb, const uint8_t* data, size_t data_len)
{
    CBB child;
    if (!CBB_add_asn1(cbb, &child, CBS_ASN1_OCTETSTRING) || !CBB_add_bytes(&child, data, data_len))
        return 0;
    return CBB_flush(cbb);
}

int CBB_add_asn1_bool(CBB* cbb, int value)
{
    CBB child;
    /* Any nonzero value becomes 0xFF. */
    if (!CBB_add_asn1(cbb, &child, CBS_ASN1_BOOLEAN) || !CBB_add_u8(&child, value != 0 ? 0xff : 0x00))
        return 0;
    return CBB_flush(cbb);
}

/* Reads a decimal number below 2^64 without a redundant leading zero. */
static int cbs_get_u64_decimal(CBS* cbs, uint64_t* out)
{
    /* Example: "0" reads as 0, but "007" fails at its second digit while v is still 0. Empty text
       or text starting with a non-digit returns 0. */
    uint64_t v = 0;
    int seen_digit = 0;
    while (CBS_len(cbs) != 0)
    {
        const uint8_t c = CBS_data(cbs)[0];
        if (c < '0' || c > '9')
            break;
        /* "0" may only stand alone. */
        if (v == 0 && seen_digit)
            return 0;
        /* The value must stay below 2^64. */
        if (v > UINT64_MAX / 10 || v * 10 > UINT64_MAX - (uint64_t)(c - '0'))
            return 0;
        v = v * 10 + (uint64_t)(c - '0');
        CBS_skip(cbs, 1);
        seen_digit = 1;
    }
    *out = v;
    return seen_digit;
}

/* Reads one component: digits up to the end of the text or up to a dot that
 * has more text after it, which is consumed. */
static int parse_dotted_decimal(CBS* cbs, uint64_t* out)
{
    /* Succeeds at the end of the text, or after a consumed dot that has more text behind it. Any
       other byte is consumed as if it were the dot and fails, so "1.2x" and "1.2." are both
       refused. */
    if (!cbs_get_u64_decimal(cbs, out))
        return 0;
    uint8_t dot;
    return !CBS_get_u8(cbs, &dot) || (dot == '.' && CBS_len(cbs) > 0);
}

/* Writes only the content octets, with no tag or length, so the caller wraps them in CBB_add_asn1.
   Example: "1.2.840" gives 40*1+2 = 42 as 0x2A, then 840 as 0x86 0x48. On failure the octets
   already added stay in cbb. */
int CBB_add_asn1_oid_from_text(CBB* cbb, const char* text, size_t len)
{
    if (!CBB_flush(cbb))
        return 0;
    CBS cbs;
    CBS_init(&cbs, (const uint8_t*)text, len);

    /* The first two components share the first number: 40 * a + b. */
    uint64_t a, b;
    if (!parse_dotted_decimal(&cbs, &a) || !parse_dotted_decimal(&cbs, &b))
        return 0;
    /* The first arc must be 0 to 2, and the second at most 39 unless the first is 2. The last
       bound keeps 40*a+b, which is at most 80+b, from wrapping. */
    if (a > 2 || (a < 2 && b > 39) || b > UINT64_MAX - 80)
        return 0;
    if (!add_base128_integer(cbb, 40u * a + b))
        return 0;

    while (CBS_len(&cbs) > 0)
    {
        if (!parse_dotted_decimal(&cbs, &a) || !add_base128_integer(cbb, a))
            return 0;
    }
    return 1;
}

/* Orders elements by their encoded bytes. When one is a prefix of the other, the shorter one comes
   first. */
static int compare_set_of_element(const void* a_ptr, const void* b_ptr)
{
    const CBS* a = a_ptr;
    const CBS* b = b_ptr;
    const size_t a_len = CBS_len(a);
    const size_t b_len = CBS_len(b);
    const size_t min_len = a_len < b_len ? a_len : b_len;
    const int ret = min_len != 0 ? memcmp(CBS_data(a), CBS_data(b), min_len) : 0;
    if (ret != 0)
        return ret;
    if (a_len == b_len)
        return 0;
    /* A prefix sorts first. */
    return a_len < b_len ? -1 : 1;
}

/* Sorts the complete elements in this builder's contents into DER SET OF order. The first pass
   only counts and validates them, and fewer than two need no sorting. The elements are parsed from
   a copy, because the sorted output is written over the same bytes. */
int CBB_flush_asn1_set_of(CBB* cbb)
{
    if (!CBB_flush(cbb))
        return 0;

    CBS cbs;
    size_t num_children = 0;
    CBS_init(&cbs, CBB_data(cbb), CBB_len(cbb));
    while (CBS_len(&cbs) != 0)
    {
        if (!CBS_get_any_asn1_element(&cbs, NULL, NULL, NULL))
            return 0;
        num_children++;
    }
    if (num_children < 2)
        return 1;
    /* Keeps num_children * sizeof(CBS) far from overflowing. */
    if ((uint64_t)num_children >= ((uint64_t)1 << 60))
        return 0;

    int ret = 0;
    const size_t buf_len = CBB_len(cbb);
    uint8_t* buf = malloc(buf_len);
    CBS* children = malloc(num_children * sizeof(CBS));
    if (buf == NULL || children == NULL)
        goto out;
    memcpy(buf, CBB_data(cbb), buf_len);
    CBS_init(&cbs, buf, buf_len);
    for (size_t i = 0; i < num_children; i++)
    {
        if (!CBS_get_any_asn1_element(&cbs, &children[i], NULL, NULL))
            goto out;
    }
    qsort(children, num_children, sizeof(CBS), compare_set_of_element);

    /* Cut back to the start of this builder's contents and write the sorted
     * elements; the room is already there. */
    cbb->base->len = cbb->offset + cbb->pending_len_len;
    /* The total length is unchanged, so these appends never grow or move the buffer. */
    for (size_t i = 0; i < num_children; i++)
    {
        if (!CBB_add_bytes(cbb, CBS_data(&children[i]), CBS_len(&children[i])))
            goto out;
    }
    ret = 1;

out:
    free(buf);
    free(children);
    return ret;
}

/* ---- DER times ----------------------------------------------------------- */

/* Writes |value| as exactly |digits| decimal digits. */
static int AddDecimalDigits(CBB* cbb, unsigned value, unsigned digits)
{
    uint8_t* out;
    if (!CBB_add_space(cbb, &out, digits))
        return 0;
    for (unsigned i = digits; i > 0; i--)
    {
        out[i - 1] = (uint8_t)('0' + value % 10);
        value /= 10;
    }
    return 1;
}

/* Writes "." and the fraction as seven digits without their trailing
 * zeros. */
static int AddFraction(CBB* cbb, uint32_t fraction)
{
    /* Example: 1500000 loses five trailing zeros, leaving 15 with 2 digits, so ".15" is written,
       0.15 seconds. At most six zeros are removed, so 0 would still give ".0". */
    unsigned digits = 7;
    while (digits > 1 && fraction % 10 == 0)
    {
        fraction /= 10;
        digits--;
    }
    return CBB_add_u8(cbb, '.') && AddDecimalDigits(cbb, fraction, digits);
}

/* MMDDHHMMSS. */
static int add_month_to_seconds(CBB* cbb, const GeneralizedTime* t)
{
    return AddDecimalDigits(cbb, t->month, 2) && AddDecimalDigits(cbb, t->day, 2) &&
           AddDecimalDigits(cbb, t->hours, 2) && AddDecimalDigits(cbb, t->minutes, 2) &&
           AddDecimalDigits(cbb, t->seconds, 2);
}

int CBB_add_asn1_generalized_time(CBB* cbb, der_time_t derTime, int useFraction)
{
    /* Below MaxDerTime the year stays at four digits. */
    if (derTime >= MaxDerTime)
        return 0;
    const GeneralizedTime t = DER_ConvertFromDerTime(derTime);
    CBB child;
    if (!CBB_add_asn1(cbb, &child, CBS_ASN1_GENERALIZEDTIME) || !AddDecimalDigits(&child, t.year, 4) ||
        !add_month_to_seconds(&child, &t))
        return 0;
    if (useFraction && t.fraction != 0 && !AddFraction(&child, t.fraction))
        return 0;
    if (!CBB_add_u8(&child, 'Z'))
        return 0;
    return CBB_flush(cbb);
}

int CBB_add_asn1_time(CBB* cbb, der_time_t derTime)
{
    if (derTime >= MaxDerTime)
        return 0;
    const GeneralizedTime t = DER_ConvertFromDerTime(derTime);
    CBB child;
    /* Example: 1950 writes "50" and 2049 writes "49", matching the 00-49 and 50-99 split that the
       reader uses. */
    if (t.year >= 1950 && t.year <= 2049)
    {
        const unsigned yy = t.year < 2000 ? t.year - 1900u : t.year - 2000u;
        if (!CBB_add_asn1(cbb, &child, CBS_ASN1_UTCTIME) || !AddDecimalDigits(&child, yy, 2))
            return 0;
    }
    else if (!CBB_add_asn1(cbb, &child, CBS_ASN1_GENERALIZEDTIME) || !AddDecimalDigits(&child, t.year, 4))
    {
        return 0;
    }
    /* The fraction is dropped. */
    if (!add_month_to_seconds(&child, &t) || !CBB_add_u8(&child, 'Z'))
        return 0;
    return CBB_flush(cbb);
}
