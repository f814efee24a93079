// The type-description decoder over arbitrary byte code: every category is
// decoded and walked (element types, fields, interface data) without reading
// outside the code. The reference table covers every index the code can
// name, as a generator's table would: byte indices name valid stored
// descriptions, and the interface factories' varint indices reach up to
// 2^32 - 1. Malformed code is reported by the framework's assertions, which
// trap; the target lets the trap return so that decoding goes on as it does
// past a reported assertion.
#include <sys/mman.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "nvs_fuzz.h"
#include "urx_rtti.h"

namespace
{

using urx::rtti::type_t;

const std::string g_intCode("\x04\x1E\x04\x01\x14", 5);  // sized block: traits 30, size 4, 01 14
const urx::rtti::detail::TypeDescriptor g_int{reinterpret_cast<const uint8_t*>(g_intCode.data()), nullptr};

// One entry for every 32-bit index: 32 GiB of address space reserved, of
// which only the first page is written; the other entries read as null from
// pages that are never given memory.
const void** g_table;

// Reserves the table and lets the assertions' traps return; false when the
// table cannot be had.
bool SetUp()
{
    const size_t bytes = (size_t{1} << 32) * sizeof(const void*);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
    g_table = static_cast<const void**>(p);
    for (size_t i = 0; i < 256; ++i)
        g_table[i] = &g_int;
    std::signal(SIGTRAP, SIG_IGN);
    return true;
}

// Walks a view; returns the number of nodes seen.
struct Walk
{
    int depth;

    size_t of(const type_t& t) const
    {
        if (depth > 200)
            return 1;
        return urx::rtti::DecodeType(t, Walk{depth + 1});
    }
    size_t fields(urx::rtti::field_range range) const
    {
        size_t n = 0;
        for (auto it = range.begin(); it != range.end(); ++it)
        {
            const urx::rtti::FieldInfo field = *it;
            n += of(field.type());
        }
        return n;
    }

    size_t operator()(const urx::rtti::Pointer& v) const { return 1 + of(v.m_valueType); }
    size_t operator()(const urx::rtti::Array& v) const { return 1 + of(v.value_type()); }
    size_t operator()(const urx::rtti::Tuple& v) const { return 1 + fields(v.elements()); }
    size_t operator()(const urx::rtti::Struct& v) const { return 1 + fields(v.bases()) + fields(v.members()); }
    size_t operator()(const urx::rtti::Vector& v) const { return 1 + of(v.m_valueType); }
    size_t operator()(const urx::rtti::Optional& v) const { return 1 + of(v.m_valueType); }
    size_t operator()(const urx::rtti::RangeContainer& v) const { return 1 + of(v.m_valueType) + of(v.m_vectorType); }
    size_t operator()(const urx::rtti::Interface& v) const
    {
        size_t n = 1;
        urx::rtti::method_block methods = v.m_methods;
        while (const urx::optional_t<urx::rtti::MethodInfo> method = methods.next())
            n += of(method->input_type()) + of(method->output_type());
        return n;
    }
    size_t operator()(const urx::rtti::Any&) const { return 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nvs_fuzz::check(nvs_fuzz::Once([] { return SetUp(); }));
    if (size == 0 || size > 4096)
        return 0;
    type_t type;
    type.refs = g_table;
    type.size = 16;
    type.traits = urx::rtti::None;
    type.flags = urx::rtti::NoFlags;
    type.code_storage = urx::rtti::detail::code_storage_t(urx::string8_view(reinterpret_cast<const char*>(data), size));
    volatile size_t nodes = urx::rtti::DecodeType(type, Walk{0});
    (void)nodes;
    return 0;
}
