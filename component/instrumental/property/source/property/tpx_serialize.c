/* Serialized stream of a property tree: reader and writer. */
#include <stdint.h>
#include <string.h>

#include "tpx_internal.h"
#include "tpx_serialize.h"

#define CRC_START 0xFFFFFFFFu
#define HEADER_SIZE 10u
#define SIBLING_RUN_END 0xFFu

/* State shared by reader and writer; built per call. */
typedef struct Serialize
{
    TPX_byte* buffer;
    TPX_dword rsize;       /* buffer capacity */
    TPX_dword bsize;       /* reader: valid bytes; writer: its limit */
    uint64_t tsize;        /* stream bytes read or written, check words included */
    TPX_dword csize;       /* position in the buffer */
    TPX_dword crc;         /* running CRC register */
    TPX_dword crc_len;     /* bytes counted in the current cluster */
    TPX_dword crc_cluster; /* C; 0: no check words */
    int crc_not_in_use;    /* despite its name, set while check-word handling is on (off for
                            * the header and the final word) */
    int buff_loaded;
    int measuring; /* writer without a buffer: count only */
    Buffer_Proc proc;
    void* data;
    const TPX_dword* include;
    const TPX_dword* exclude;
} Serialize;

static void put_le(TPX_byte* b, uint64_t v, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        b[i] = (TPX_byte)(v >> (8 * i));
}

static uint64_t get_le(const TPX_byte* b, unsigned n)
{
    uint64_t v = 0;
    for (unsigned i = n; i-- > 0;)
        v = (v << 8) | b[i];
    return v;
}

/* =================================================================== reader */

/* Marks the buffer used up and, with a proc, refills it. 0: the proc failed
 * (or claimed more bytes than the buffer holds). */
static int refill(Serialize* s)
{
    s->buff_loaded = 1;
    s->csize = 0;
    s->bsize = 0;
    if (!s->proc)
        return 1;
    TPX_dword got = 0;
    if (!s->proc(s->buffer, s->rsize, &got, s->data))
        return 0;
    if (got > s->rsize)
        return 0;
    s->bsize = got;
    return 1;
}

/* Reads n bytes without counting them into the CRC. A read that ends at the
 * buffer's end refills at once, so the next unread byte is always in the
 * buffer while data remains. */
static int raw_read(Serialize* s, TPX_byte* dst, TPX_dword n)
{
    while (n)
    {
        if (s->csize >= s->bsize)
            return 0;
        TPX_dword k = s->bsize - s->csize;
        if (k > n)
            k = n;
        memcpy(dst, s->buffer + s->csize, k);
        s->csize += k;
        s->tsize += k;
        dst += k;
        n -= k;
        if (s->csize == s->bsize && !refill(s))
            return 0;
    }
    return 1;
}

static int peek(const Serialize* s, TPX_byte* b)
{
    if (s->csize >= s->bsize)
        return 0;
    *b = s->buffer[s->csize];
    return 1;
}

/* Reads n counted bytes; when the count reaches the cluster end the check
 * word that follows is read and compared before the rest of the request. */
static int read_bytes(Serialize* s, TPX_byte* dst, TPX_dword n)
{
    TPX_dword c = s->crc_cluster;
    if (!c || !s->crc_not_in_use)
        return raw_read(s, dst, n);
    for (;;)
    {
        if (s->crc_len > c)
            return 0; /* a cluster smaller than the header */
        TPX_dword room = c - s->crc_len;
        TPX_dword k = n < room ? n : room;
        if (k)
        {
            if (!raw_read(s, dst, k))
                return 0;
            s->crc = CountCRC32WithCRC(k, dst, s->crc);
            s->crc_len += k;
            dst += k;
            n -= k;
        }
        if (s->crc_len < c)
            return 1;
        TPX_byte word[4];
        if (!raw_read(s, word, 4) || (TPX_dword)get_le(word, 4) != s->crc)
            return 0;
        s->crc = CRC_START;
        s->crc_len = 0;
        if (!n)
            return 1;
    }
}

static int read_u(Serialize* s, uint64_t* v, unsigned n)
{
    TPX_byte b[8];
    if (!read_bytes(s, b, n))
        return 0;
    *v = get_le(b, n);
    return 1;
}

/* Reads a string item into *slot: a 2-byte length (0xFFFF: no string), then
 * that many bytes. Wide strings count bytes and must be whole units. */
static int read_string(Serialize* s, TPX_dword type, void** slot)
{
    uint64_t len;
    if (!read_u(s, &len, 2))
        return 0;
    if (len == 0xFFFF)
        return 1;
    if (type == tpxt_wstr && (len & 1))
        return 0; /* half a unit: refuse */
    TPX_dword term = type == tpxt_wstr ? 2 : 1;
    TPX_byte* buf = tpx_alloc(len + term);
    if (!buf)
        return 0;
    if (!read_bytes(s, buf, (TPX_dword)len))
    {
        tpx_free(buf);
        return 0;
    }
    memset(buf + len, 0, term);
    *slot = buf;
    return 1;
}

static int read_bin(Serialize* s, TPX_Bin_Item* b)
{
    uint64_t size;
    if (!read_u(s, &size, 2))
        return 0;
    if (!size)
        return 1;
    TPX_byte* data = tpx_alloc(size);
    if (!data)
        return 0;
    if (!read_bytes(s, data, (TPX_dword)size))
    {
        tpx_free(data);
        return 0;
    }
    b->data = data;
    b->size = (TPX_dword)size;
    return 1;
}

/* Reads one value item of `type` into a slot of the type's item form. */
static int read_item(Serialize* s, TPX_dword type, void* slot)
{
    uint64_t v;
    switch (type)
    {
    case tpxt_nothing:
        return 1;
    case tpxt_str:
    case tpxt_wstr:
        return read_string(s, type, (void**)slot);
    case tpxt_bin:
        return read_bin(s, (TPX_Bin_Item*)slot);
    case tpxt_bool:
        if (!read_u(s, &v, 1))
            return 0;
        *(TPX_dword*)slot = (TPX_dword)v;
        return 1;
    case tpxt_long:
    {
        /* Four bytes, zero-extended into the 64-bit value. */
        if (!read_u(s, &v, 4))
            return 0;
        int64_t l = (int64_t)v;
        memcpy(slot, &l, sizeof l);
        return 1;
    }
    case tpxt_date:
    case tpxt_time:
    case tpxt_datetime:
    {
        size_t width = tpx_fixed_width(type);
        TPX_word* f = slot;
        for (size_t i = 0; i < width / 2; ++i)
        {
            if (!read_u(s, &v, 2))
                return 0;
            f[i] = (TPX_word)v;
        }
        return 1;
    }
    default:
    {
        size_t width = tpx_fixed_width(type);
        if (!width || !read_u(s, &v, (unsigned)width))
            return 0;
        switch (width)
        {
        case 1:
            *(TPX_byte*)slot = (TPX_byte)v;
            break;
        case 2:
            *(TPX_word*)slot = (TPX_word)v;
            break;
        case 4:
            *(TPX_dword*)slot = (TPX_dword)v;
            break;
        default:
            memcpy(slot, &v, 8);
            break;
        }
        return 1;
    }
    }
}

static int read_array(Serialize* s, TPX_Property* p)
{
    TPX_dword type = TPX_PID_TYPE(p->prop.pid);
    if (type == tpxt_nothing)
        return 0;
    uint64_t count, delta;
    if (!read_u(s, &count, 2) || !read_u(s, &delta, 2))
        return 0;
    TPX_Arr_Property* a = &p->a;
    /* Room for exactly the items that follow, made while the fresh array still
     * grows by 1: the stream's growth step is for later insertions, and taken
     * here it would let a few bytes of stream reserve 0xFFFF items. */
    if (count && !PROP_Arr_Catch_Mem(tpx_hprop(p), (TPX_dword)count))
        return 0;
    a->delta = (TPX_word)delta;
    if (!count)
        return 1;
    /* The count is set first: items not yet read stay zero, which PROP_Free
     * releases as empty. */
    a->count = (TPX_dword)count;
    if (type == tpxt_bool)
    {
        TPX_dword* items = a->val;
        for (TPX_dword i = 0; i < count; i += 8)
        {
            TPX_byte bits;
            if (!read_bytes(s, &bits, 1))
                return 0;
            for (TPX_dword j = 0; j < 8 && i + j < count; ++j)
                items[i + j] = (bits >> j) & 1u;
        }
        return 1;
    }
    for (TPX_dword i = 0; i < count; ++i)
        if (!read_item(s, type, (char*)a->val + (size_t)i * a->isize))
            return 0;
    return 1;
}

static int read_value(Serialize* s, TPX_Property* p)
{
    if (TPX_PID_IS_ARRAY(p->prop.pid))
        return read_array(s, p);
    return read_item(s, TPX_PID_TYPE(p->prop.pid), &p->v.val);
}

/* Reads one node record under `parent` (null: the root). `*made` receives the
 * node as soon as it exists, so that a failure can remove what was built.
 * `depth` counts the nesting of records, sibling runs included, so a crafted
 * stream cannot recurse without bound. */
static int read_node(Serialize* s, TPX_Data* parent, unsigned depth, TPX_Data** made)
{
    if (depth > TPX_STREAM_MAX_DEPTH)
        return 0;
    uint64_t key, pid;
    if (!read_u(s, &key, 1) || key > 7)
        return 0;
    if (!read_u(s, &pid, 4))
        return 0;
    TPX_Data* n = tpx_node(DATA_Add(tpx_hdata(parent), NULL, PID31((TPX_dword)pid), 0, 0));
    if (!n)
        return 0;
    if (made)
        *made = n;
    if ((key & 1) && !read_value(s, &n->value.data))
        return 0;
    for (;;)
    {
        if (!read_u(s, &pid, 4))
            return 0;
        TPX_dword id = PID31((TPX_dword)pid);
        if (id == TPX_PID_END_MARKER || id == TPX_PID_CLOSING)
            break;
        HPROP p = DATA_Add_Prop(tpx_hdata(n), NULL, id, 0, 0);
        if (!p || !read_value(s, tpx_prop(p)))
            return 0;
    }
    if ((key & 2) && !read_node(s, n, depth + 1, NULL))
        return 0;
    if (key & 4)
    {
        if (!parent)
            return 0; /* a sibling run at the root */
        for (;;)
        {
            TPX_byte next;
            if (!peek(s, &next))
                return 0;
            if (next == SIBLING_RUN_END)
                break;
            if (!read_node(s, parent, depth + 1, NULL))
                return 0;
        }
        TPX_byte end;
        if (!read_bytes(s, &end, 1))
            return 0;
    }
    return 1;
}

static HDATA deserialize(Serialize* s, TPX_Serialize_Data* opt)
{
    TPX_byte header[HEADER_SIZE];
    if (s->proc && !refill(s))
        return NULL;
    if (!raw_read(s, header, HEADER_SIZE))
        return NULL;
    if (get_le(header, 2) != TPX_STREAM_MAGIC)
        return NULL;
    TPX_dword version = (TPX_dword)get_le(header + 2, 4);
    if (opt)
        opt->version = version;
    if (version != TPX_STREAM_VERSION)
        return NULL;
    s->crc_cluster = (TPX_dword)get_le(header + 6, 4);
    s->crc = CRC_START;
    s->crc_len = HEADER_SIZE;
    s->crc_not_in_use = 1;

    TPX_Data* root = NULL;
    if (!read_node(s, NULL, 1, &root))
    {
        if (root)
            DATA_Remove(tpx_hdata(root), NULL);
        return NULL;
    }
    if (s->crc_cluster && s->crc_len && s->crc != CRC_START)
    {
        TPX_byte word[4];
        s->crc_not_in_use = 0;
        s->crc_len = 0;
        if (!raw_read(s, word, 4) || (TPX_dword)get_le(word, 4) != s->crc)
        {
            DATA_Remove(tpx_hdata(root), NULL);
            return NULL;
        }
    }
    return tpx_hdata(root);
}

HDATA DATA_Deserialize(TPX_Serialize_Data* opt, void* buffer, TPX_dword size_in, TPX_dword* size_out)
{
    if (!buffer || !size_in)
        return NULL;
    Serialize s;
    memset(&s, 0, sizeof s);
    s.buffer = buffer;
    s.rsize = size_in;
    if (opt && opt->proc)
    {
        s.proc = opt->proc;
        s.data = opt->user_data;
    }
    else
    {
        s.bsize = size_in;
    }
    HDATA root = deserialize(&s, opt);
    if (size_out)
        *size_out = (TPX_dword)s.tsize;
    return root;
}

/* =================================================================== writer */

static int raw_write(Serialize* s, const TPX_byte* src, TPX_dword n)
{
    s->tsize += n;
    if (s->measuring)
        return 1;
    while (n)
    {
        TPX_dword k = s->bsize - s->csize;
        if (k > n)
            k = n;
        memcpy(s->buffer + s->csize, src, k);
        s->csize += k;
        src += k;
        n -= k;
        if (n)
        {
            TPX_dword accepted = 0;
            if (!s->proc || !s->proc(s->buffer, s->bsize, &accepted, s->data) || accepted < s->bsize)
                return 0;
            s->csize = 0;
        }
    }
    return 1;
}

/* Writes n counted bytes; a check word goes out when more bytes arrive after
 * the count has reached the cluster size. */
static int write_bytes(Serialize* s, const TPX_byte* src, TPX_dword n)
{
    TPX_dword c = s->crc_cluster;
    if (!c || !s->crc_not_in_use)
        return raw_write(s, src, n);
    while (n)
    {
        if (s->crc_len >= c)
        {
            TPX_byte word[4];
            put_le(word, s->crc, 4);
            if (!raw_write(s, word, 4))
                return 0;
            s->crc = CRC_START;
            s->crc_len = 0;
        }
        TPX_dword k = c - s->crc_len;
        if (k > n)
            k = n;
        if (!s->measuring)
            s->crc = CountCRC32WithCRC(k, src, s->crc);
        if (!raw_write(s, src, k))
            return 0;
        s->crc_len += k;
        src += k;
        n -= k;
    }
    return 1;
}

static int write_u(Serialize* s, uint64_t v, unsigned n)
{
    TPX_byte b[8];
    put_le(b, v, n);
    return write_bytes(s, b, n);
}

static int write_string(Serialize* s, TPX_dword type, const void* str)
{
    if (!str)
        return write_u(s, 0xFFFF, 2);
    size_t bytes = type == tpxt_wstr ? 2 * tpx_wstr_length(str) : strlen(str);
    if (bytes > 0xFFFE)
        return 0;
    return write_u(s, bytes, 2) && write_bytes(s, str, (TPX_dword)bytes);
}

static int write_item(Serialize* s, TPX_dword type, const void* slot)
{
    switch (type)
    {
    case tpxt_nothing:
        return 1;
    case tpxt_str:
    case tpxt_wstr:
        return write_string(s, type, *(void* const*)slot);
    case tpxt_bin:
    {
        const TPX_Bin_Item* b = slot;
        if (b->size > 0xFFFF)
            return 0;
        return write_u(s, b->size, 2) && write_bytes(s, b->data, b->size);
    }
    case tpxt_bool:
        return write_u(s, *(const TPX_dword*)slot != 0, 1);
    case tpxt_long:
    {
        int64_t l;
        memcpy(&l, slot, sizeof l);
        return write_u(s, (uint64_t)l & 0xFFFFFFFFu, 4);
    }
    case tpxt_date:
    case tpxt_time:
    case tpxt_datetime:
    {
        const TPX_word* f = slot;
        for (size_t i = 0; i < tpx_fixed_width(type) / 2; ++i)
            if (!write_u(s, f[i], 2))
                return 0;
        return 1;
    }
    default:
    {
        size_t width = tpx_fixed_width(type);
        uint64_t v;
        switch (width)
        {
        case 1:
            v = *(const TPX_byte*)slot;
            break;
        case 2:
            v = *(const TPX_word*)slot;
            break;
        case 4:
            v = *(const TPX_dword*)slot;
            break;
        case 8:
            memcpy(&v, slot, 8);
            break;
        default:
            return 0;
        }
        return write_u(s, v, (unsigned)width);
    }
    }
}

static int write_value(Serialize* s, const TPX_Property* p)
{
    TPX_dword type = TPX_PID_TYPE(p->prop.pid);
    if (!TPX_PID_IS_ARRAY(p->prop.pid))
        return write_item(s, type, &p->v.val);
    const TPX_Arr_Property* a = &p->a;
    if (type == tpxt_nothing || a->count > 0xFFFF)
        return 0;
    if (!write_u(s, a->count, 2) || !write_u(s, a->delta, 2))
        return 0;
    if (type == tpxt_bool)
    {
        const TPX_dword* items = a->val;
        for (TPX_dword i = 0; i < a->count; i += 8)
        {
            TPX_byte bits = 0;
            for (TPX_dword j = 0; j < 8 && i + j < a->count; ++j)
                if (items[i + j])
                    bits |= (TPX_byte)(1u << j);
            if (!write_bytes(s, &bits, 1))
                return 0;
        }
        return 1;
    }
    for (TPX_dword i = 0; i < a->count; ++i)
        if (!write_item(s, type, (const char*)a->val + (size_t)i * a->isize))
            return 0;
    return 1;
}

static int listed(const TPX_dword* list, TPX_dword id)
{
    for (; PID31(*list) != 0; ++list)
        if (PID31(*list) == id)
            return 1;
    return 0;
}

static int passes(const Serialize* s, TPX_dword pid)
{
    TPX_dword id = PID31(pid);
    if (s->include && !listed(s->include, id))
        return 0;
    if (s->exclude && listed(s->exclude, id))
        return 0;
    return 1;
}

/* Writes one node record; nesting is counted as the reader counts it, so the
 * writer refuses exactly the trees the reader would refuse. */
static int write_node(Serialize* s, const TPX_Data* n, int siblings, unsigned depth)
{
    if (depth > TPX_STREAM_MAX_DEPTH)
        return 0;
    int with_value = passes(s, TPX_PID_NODE_VALUE);
    TPX_byte key = (TPX_byte)((with_value ? 1 : 0) | (n->child ? 2 : 0) | (siblings && n->next ? 4 : 0));
    if (!write_u(s, key, 1) || !write_u(s, PID31(n->value.data.prop.pid), 4))
        return 0;
    if (with_value && !write_value(s, &n->value.data))
        return 0;
    int closed = 0;
    for (const TPX_Linked_Property* lp = n->value.next; lp; lp = lp->next)
    {
        if (tpx_is_closing(lp))
        {
            closed = !lp->next;
            continue;
        }
        if (!passes(s, lp->data.prop.pid))
            continue;
        if (!write_u(s, PID31(lp->data.prop.pid), 4) || !write_value(s, &lp->data))
            return 0;
    }
    if (!closed || !write_u(s, TPX_PID_END_MARKER, 4))
        return 0;
    if ((key & 2) && !write_node(s, n->child, 1, depth + 1))
        return 0;
    if (key & 4)
    {
        for (const TPX_Data* sib = n->next; sib; sib = sib->next)
            if (!write_node(s, sib, 0, depth + 1))
                return 0;
        if (!write_u(s, SIBLING_RUN_END, 1))
            return 0;
    }
    return 1;
}

TPX_bool DATA_Serialize(HDATA data, const TPX_dword* addr, TPX_Serialize_Data* opt, void* buffer, TPX_dword buffer_size,
                        TPX_dword* size_out)
{
    if (size_out)
        *size_out = 0;
    TPX_Data* root = tpx_node(DATA_Find(data, addr));
    if (!root)
        return 0;
    if (buffer && !buffer_size)
        return 0;
    Serialize s;
    memset(&s, 0, sizeof s);
    s.buffer = buffer;
    s.measuring = buffer == NULL;
    s.rsize = s.bsize = buffer_size;
    int root_siblings = 1;
    if (opt)
    {
        opt->version = TPX_STREAM_VERSION;
        s.include = opt->props_include;
        s.exclude = opt->props_exclude;
        root_siblings = opt->root_siblings != 0;
        if (buffer)
        {
            s.proc = opt->proc;
            s.data = opt->user_data;
        }
    }
    TPX_byte header[HEADER_SIZE];
    put_le(header, TPX_STREAM_MAGIC, 2);
    put_le(header + 2, TPX_STREAM_VERSION, 4);
    put_le(header + 6, TPX_STREAM_CLUSTER, 4);
    int ok = raw_write(&s, header, HEADER_SIZE);
    s.crc_cluster = TPX_STREAM_CLUSTER;
    s.crc = CRC_START;
    s.crc_len = HEADER_SIZE;
    s.crc_not_in_use = 1;
    ok = ok && write_node(&s, root, root_siblings, 1);
    if (ok && s.crc_cluster)
    {
        /* The final word goes through the cluster accounting as counted bytes. */
        TPX_byte word[4];
        put_le(word, s.crc, 4);
        ok = write_bytes(&s, word, 4);
    }
    if (ok && s.proc && s.csize)
    {
        TPX_dword accepted = 0;
        ok = s.proc(s.buffer, s.csize, &accepted, s.data) && accepted == s.csize;
    }
    if (s.tsize > UINT32_MAX)
        ok = 0; /* the size must be reportable */
    if (size_out)
        *size_out = (TPX_dword)s.tsize;
    return ok && s.tsize > 0;
}
