// Element readers of the DER codec on arbitrary bytes. Besides surviving the
// input, every element the strict readers accept must be the one encoding
// the builder produces for it: DER leaves no choice of form.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bytestring.h"
#include "nvs_fuzz.h"
#include "read_utils.h"

namespace
{

using nvs_fuzz::check;

// Rebuilds an element from its tag and contents and compares with the input.
void checkReencodes(unsigned tag, const CBS& contents, const CBS& element)
{
    // CBB_add_asn1 writes the tag and length itself, so the rebuilt bytes match only if the
    // element's header is in the form the builder produces. Ownership of `out` passes to the
    // caller on CBB_finish and it is released here.
    CBB cbb, child;
    uint8_t* out = nullptr;
    size_t outLen = 0;
    check(CBB_init(&cbb, 0) && CBB_add_asn1(&cbb, &child, tag) &&
          CBB_add_bytes(&child, CBS_data(&contents), CBS_len(&contents)) && CBB_finish(&cbb, &out, &outLen));
    nvs_fuzz::checkSameBytes(out, outLen, CBS_data(&element), CBS_len(&element), "element rebuilt from its contents");
    std::free(out);
}

// `writer` writes the decoded value back into a fresh builder. The output must equal the element
// byte for byte.
template <typename Writer> void checkWriter(Writer writer, const CBS& element)
{
    CBB cbb;
    uint8_t* out = nullptr;
    size_t outLen = 0;
    check(CBB_init(&cbb, 0) && writer(&cbb) && CBB_finish(&cbb, &out, &outLen));
    nvs_fuzz::checkSameBytes(out, outLen, CBS_data(&element), CBS_len(&element), "element written from its value");
    std::free(out);
}

// Runs every reader on one element. Each one starts from a fresh copy, because a successful read
// advances its cursor.
void readOne(const CBS& element, unsigned tag, size_t headerLen)
{
    CBS contents = element;
    // `headerLen` comes from the reader that produced the element, so skipping it must succeed.
    check(CBS_skip(&contents, headerLen));
    checkReencodes(tag, contents, element);

    CBS in = element;
    uint64_t u64;
    // For example, an INTEGER 02 01 05 reads as 5, and writing 5 back must give 02 01 05 again.
    if (CBS_get_asn1_uint64_tagged(&in, &u64, tag))
        checkWriter([&](CBB* c) { return CBB_add_asn1_uint64_tagged(c, u64, tag); }, element);
    in = element;
    int64_t i64;
    if (CBS_get_asn1_int64_tagged(&in, &i64, tag))
        checkWriter([&](CBB* c) { return CBB_add_asn1_int64_tagged(c, i64, tag); }, element);
    in = element;
    int b;
    if (CBS_get_asn1_bool(&in, &b))
        checkWriter([&](CBB* c) { return CBB_add_asn1_bool(c, b); }, element);

    int negative;
    // The results of these two integer checks are ignored. Only surviving the call is required.
    CBS_is_valid_asn1_integer(&contents, &negative);
    CBS_is_unsigned_asn1_integer(&contents);
    // The raw bit test and the parsed bit string must agree on each of the first 16 bits.
    if (CBS_is_valid_asn1_bitstring(&contents))
    {
        AsndParsedBitString bits;
        check(AsndParseBitString(contents, &bits) == asndErrOk);
        for (unsigned bit = 0; bit < 16; bit++)
            nvs_fuzz::checkEqual(CBS_asn1_bitstring_has_bit(&contents, bit), AsndParsedBitStringAssertBit(&bits, bit),
                                 "bit of the raw bit string and of the parsed one");
    }

    // Structure readers over the element as a parent.
    AsndAlgorithmIdentifier algorithm;
    CBS key, oid, value;
    uint8_t unusedBits;
    der_time_t notBefore, notAfter;
    int critical;
    in = element;
    // These structure readers treat the element as the thing to read and ignore their results. The
    // extension parser on 624 is given the contents instead.
    AsndReadAlgorithmIdentifier(&in, &algorithm);
    in = element;
    AsndReadSubjectPublicKeyInfo(&in, &algorithm, &key, &unusedBits);
    in = element;
    AsndReadValidityPeriod(&in, &notBefore, &notAfter);
    AsndParseCertificateExtension(contents, &oid, &critical, &value);

    // Optional explicit wrappers around the element's contents.
    in = element;
    CBS str;
    int present;
    // The element's own tag serves as the explicit wrapper tag for the optional readers.
    CBS_get_optional_asn1_octet_string(&in, &str, &present, tag);
    in = element;
    CBS_get_optional_asn1_bool(&in, &b, tag, 0);
    in = element;
    CBS_get_optional_asn1_uint64(&in, &u64, tag, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Walk the input as a run of DER elements.
    CBS cbs;
    CBS_init(&cbs, data, size);
    std::vector<CBS> elements;
    while (CBS_len(&cbs) != 0)
    {
        CBS element;
        unsigned tag;
        size_t headerLen;
        // Kept so that a refused read can be checked for leaving the cursor where it was.
        const CBS before = cbs;
        if (!CBS_get_any_asn1_element(&cbs, &element, &tag, &headerLen))
        {
            // A refused element leaves the cursor where it was.
            check(cbs.data == before.data && cbs.len == before.len);
            break;
        }
        // Every top-level element is also a candidate for the SET OF check below.
        readOne(element, tag, headerLen);
        // A nested walk of constructed contents.
        if (tag & CBS_ASN1_CONSTRUCTED)
        {
            CBS inner = element;
            CBS_skip(&inner, headerLen);
            CBS child;
            unsigned childTag;
            size_t childHeader;
            while (CBS_get_any_asn1_element(&inner, &child, &childTag, &childHeader))
                readOne(child, childTag, childHeader);
        }
        // Only top-level elements are kept. They are views into `data`, which stays alive until
        // the function returns.
        elements.push_back(element);
    }

    // The whole run again under BER.
    CBS_init(&cbs, data, size);
    for (;;)
    {
        CBS element;
        unsigned tag;
        size_t headerLen;
        int berFound, indefinite;
        if (!CBS_get_any_ber_asn1_element(&cbs, &element, &tag, &headerLen, &berFound, &indefinite))
            break;
        // For an indefinite-length element, the view holds only the header and the BER flag must
        // be set.
        if (indefinite)
            check(CBS_len(&element) == headerLen && berFound);
    }

    // SET OF order over the DER elements read: the same bytes, sorted.
    if (!elements.empty())
    {
        // Adds every top-level element to one SET and lets the builder sort it.
        CBB cbb, set;
        uint8_t* out = nullptr;
        size_t outLen = 0;
        check(CBB_init(&cbb, 0) && CBB_add_asn1(&cbb, &set, CBS_ASN1_SET));
        size_t total = 0;
        for (const CBS& e : elements)
        {
            check(CBB_add_bytes(&set, CBS_data(&e), CBS_len(&e)));
            total += CBS_len(&e);
        }
        // After the sort, the contents must be the same total length, split into elements in
        // ascending order.
        check(CBB_flush_asn1_set_of(&set) && CBB_finish(&cbb, &out, &outLen));
        CBS result, setContents;
        CBS_init(&result, out, outLen);
        check(CBS_get_asn1(&result, &setContents, CBS_ASN1_SET) && CBS_len(&result) == 0);
        check(CBS_len(&setContents) == total);
        // A null `previous` marks the first element, which has nothing to compare against.
        CBS previous = {nullptr, 0};
        while (CBS_len(&setContents) != 0)
        {
            CBS e;
            check(CBS_get_any_asn1_element(&setContents, &e, nullptr, nullptr));
            if (previous.data != nullptr)
            {
                // Compares the common prefix. On a tie, the shorter element must come first, so an
                // element that is a prefix of the next is in order.
                const size_t common = CBS_len(&previous) < CBS_len(&e) ? CBS_len(&previous) : CBS_len(&e);
                const int order = std::memcmp(CBS_data(&previous), CBS_data(&e), common);
                check(order < 0 || (order == 0 && CBS_len(&previous) <= CBS_len(&e)));
            }
            previous = e;
        }
        std::free(out);
    }

    // The raw readers.
    CBS_init(&cbs, data, size);
    // One cursor passes through each raw reader in turn, each starting where the last one stopped.
    // The results are ignored.
    CBS out;
    uint8_t u8;
    CBS_get_u8_length_prefixed(&cbs, &out);
    CBS_get_u16_length_prefixed(&cbs, &out);
    CBS_get_u24_length_prefixed(&cbs, &out);
    CBS_get_until_first(&cbs, &out, 0x30);
    CBS_get_last_u8(&cbs, &u8);
    CBS_contains_zero_byte(&cbs);
    return 0;
}
