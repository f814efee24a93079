// Builds DER test inputs with the codec's own builder, so that a fixture is
// written as its structure: Seq({Int(1), Set({...}), Tlv(0xa0000000, {...})}).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "bytestring.h"
#include "der_time.h"

namespace dertest
{

using Bytes = std::vector<uint8_t>;

// Runs |write| on a fresh growable builder and returns what it wrote; a
// builder failure is a broken fixture, so it throws. |write| closes any
// child it opens.
template <typename Writer> Bytes Build(Writer write)
{
    crypto::asn1::der::ScopedCBB cbb;
    if (!CBB_init(cbb.get(), 0))
        throw std::runtime_error("CBB_init failed");
    uint8_t* data = nullptr;
    size_t len = 0;
    if (!write(cbb.get()) || !CBB_finish(cbb.get(), &data, &len))
        throw std::runtime_error("building a DER fixture failed");
    Bytes out(data, data + len);
    std::free(data);
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// One element of |tag| whose contents are the parts one after another.
inline Bytes Tlv(unsigned tag, std::initializer_list<Bytes> parts)
{
    const Bytes contents = Cat(parts);
    return Build(
        [&](CBB* cbb)
        {
            // The child lives in this scope, so it is closed here.
            CBB child;
            return CBB_add_asn1(cbb, &child, tag) && CBB_add_bytes(&child, contents.data(), contents.size()) &&
                   CBB_flush(cbb);
        });
}

inline Bytes Seq(std::initializer_list<Bytes> parts)
{
    return Tlv(CBS_ASN1_SEQUENCE, parts);
}

inline Bytes Set(std::initializer_list<Bytes> parts)
{
    return Tlv(CBS_ASN1_SET, parts);
}

// Context-specific constructed [n] and primitive [n].
inline Bytes Ctx(unsigned n, std::initializer_list<Bytes> parts)
{
    return Tlv(CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | n, parts);
}

inline Bytes CtxPrim(unsigned n, const Bytes& contents)
{
    return Tlv(CBS_ASN1_CONTEXT_SPECIFIC | n, {contents});
}

// The content octets of a dotted object identifier.
inline Bytes OidContents(const char* dotted)
{
    return Build([&](CBB* cbb) { return CBB_add_asn1_oid_from_text(cbb, dotted, std::strlen(dotted)); });
}

inline Bytes Oid(const char* dotted)
{
    return Tlv(CBS_ASN1_OBJECT, {OidContents(dotted)});
}

inline Bytes Int(uint64_t value)
{
    return Build([&](CBB* cbb) { return CBB_add_asn1_uint64(cbb, value); });
}

// INTEGER |tag| holding |value| (implicitly tagged when |tag| is [n]).
inline Bytes IntTagged(uint64_t value, unsigned tag)
{
    return Build([&](CBB* cbb) { return CBB_add_asn1_uint64_tagged(cbb, value, tag); });
}

inline Bytes Octets(const Bytes& contents)
{
    return Tlv(CBS_ASN1_OCTETSTRING, {contents});
}

inline Bytes Bool(bool value)
{
    return Build([&](CBB* cbb) { return CBB_add_asn1_bool(cbb, value); });
}

inline Bytes GenTime(der_time_t time, bool fraction)
{
    return Build([&](CBB* cbb) { return CBB_add_asn1_generalized_time(cbb, time, fraction); });
}

// AlgorithmIdentifier without parameters, or with the given element.
inline Bytes AlgId(const char* dotted, const Bytes& parameters = {})
{
    return Seq({Oid(dotted), parameters});
}

// |count| bytes of |value|.
inline Bytes Fill(size_t count, uint8_t value)
{
    return Bytes(count, value);
}

}  // namespace dertest
