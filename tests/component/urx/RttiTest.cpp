/*
 * Builds runtime type descriptions from hand-assembled byte code and checks how urx::rtti decodes,
 * destroys and copies values through them. Helpers write the code format: varints, length-prefixed
 * blocks, typed items (traits byte, size, category code) and named fields. described wraps a copy
 * of such code in a type_t that may carry a table of referenced descriptors, and the reference
 * cases show an index into that table being followed. DecodeType hands a description to a view for
 * its category, and Describe renders each view as text, so one table of cases can check every
 * category. The destroy and copy tests use a legacy type whose helper logs copies and destructions
 * and can throw on a chosen copy, so the order and the rollback show in the log; the last tests
 * cover any_t storage, moves and stream output.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "TrapCounter.h"
#include "aligned_storage.h"
#include "format_stream.h"
#include "optional_t.h"
#include "result_code.h"
#include "retval.h"
#include "rtti_any.h"
#include "rtti_memory.h"
#include "string_t.h"
#include "urx_rtti.h"
#include "vector_t.h"

namespace
{

using urx::rtti::type_t;
using Bytes = std::string;

// ---- byte-code builders --------------------------------------------------

Bytes varint(uint32_t v)
{
    // Writes v in groups of 7 bits, lowest first, setting 0x80 on each byte that has more to
    // follow: 300 becomes 0xAC 0x02, and 0 still gives one byte because the loop runs at least
    // once.
    Bytes out;
    do
    {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v != 0)
            b |= 0x80;
        out += static_cast<char>(b);
    } while (v != 0);
    return out;
}

Bytes sized(const Bytes& b)
{
    // A block is its byte length as a varint followed by its bytes, so a decoder can skip it
    // whole.
    return varint(static_cast<uint32_t>(b.size())) + b;
}

Bytes item(uint8_t traits, uint64_t size, const Bytes& code)
{
    // A typed item is one traits byte, the size as a varint (cut to 32 bits) and the category
    // code; with a size below 128 the header is 2 bytes, which the tests rely on when they strip
    // it with substr(2).
    return Bytes(1, static_cast<char>(traits)) + varint(static_cast<uint32_t>(size)) + code;
}

Bytes field(const std::string& name, uint32_t offset, const Bytes& typedItem)
{
    // A field is a one-byte name length, the name, the offset as a varint and the field's typed
    // item wrapped as a block.
    return Bytes(1, static_cast<char>(name.size())) + name + varint(offset) + sized(typedItem);
}

Bytes u32(uint32_t v)
{
    // Little-endian, lowest byte first.
    return Bytes{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                 static_cast<char>(v >> 24)};
}

constexpr uint8_t kTrivial = 30;  // all but Const
// The inline code that type_of<int32_t> carries (compared in TypeOfAndInlineCode), which decodes
// as Primitive 20.
const Bytes kInt32Code("\x01\x14", 2);
const Bytes kString8Code("\x01\x07", 2);

// A description over a copy of the code that lives to the end of the
// program (descriptions only view their code).
type_t described(const Bytes& source, uint64_t size, uint8_t traits, const void* const* refs = nullptr)
{
    // std::list keeps each element at a fixed address as more are added, so descriptions made
    // earlier still view valid bytes; a growing vector could move them.
    static std::list<Bytes> keep;
    const Bytes& code = keep.emplace_back(source);
    type_t t;
    t.refs = refs;
    t.size = size;
    t.traits = static_cast<urx::rtti::type_traits_t>(traits);
    // NoFlags leaves the code unmarked as inlined, unlike type_of's descriptions; code_storage
    // holds only a view of the kept copy.
    t.flags = urx::rtti::NoFlags;
    t.code_storage = urx::rtti::detail::code_storage_t(urx::string8_view(code.data(), code.size()));
    return t;
}

// Names the view the dispatch built.
struct Describe
{
    // Primitive views print their id. Nested types go back through of(), so a whole description is
    // rendered recursively.
    template <class T> std::string operator()(const urx::rtti::ConceptOf<T>&) const
    {
        return "Primitive " + std::to_string(urx::rtti::ConceptOf<T>::id);
    }
    std::string operator()(const urx::rtti::DateTimeConcept&) const { return "Primitive 34"; }
    std::string operator()(const urx::rtti::UnknownPrimitive& v) const
    {
        return "UnknownPrimitive " + std::to_string(static_cast<uint32_t>(v.m_id));
    }
    std::string operator()(const urx::rtti::Unknown&) const { return "Unknown"; }
    std::string operator()(const urx::rtti::Pointer& v) const { return "Pointer to " + of(v.m_valueType); }
    std::string operator()(const urx::rtti::Array& v) const
    {
        return "Array " + std::to_string(v.size_bytes()) + " of " + of(v.value_type());
    }
    std::string operator()(const urx::rtti::Tuple& v) const
    {
        return "Tuple " + std::to_string(v.size()) + fields(v.elements());
    }
    std::string operator()(const urx::rtti::Struct& v) const
    {
        return "Struct" + fields(v.bases()) + " |" + fields(v.members());
    }
    std::string operator()(const urx::rtti::Interface& v) const
    {
        char hex[16];
        // The id is printed in upper-case hex without leading zeros, so 0xA reads as A.
        std::snprintf(hex, sizeof(hex), "%X", v.m_iid);
        std::string out = std::string("Interface ") + hex;
        urx::rtti::method_block methods = v.m_methods;
        // next() yields methods until the block is spent, and each method prints its flags and its
        // input and output types.
        while (const urx::optional_t<urx::rtti::MethodInfo> method = methods.next())
            out += " (" + std::to_string(method->flags()) + ": " + of(method->input_type()) + " -> " +
                   of(method->output_type()) + ")";
        return out;
    }
    std::string operator()(const urx::rtti::Vector& v) const { return "Vector of " + of(v.m_valueType); }
    std::string operator()(const urx::rtti::Optional& v) const { return "Optional of " + of(v.m_valueType); }
    std::string operator()(const urx::rtti::RangeContainer& v) const
    {
        return "Range of " + of(v.m_valueType) + " with " + of(v.m_vectorType);
    }
    std::string operator()(const urx::rtti::LegacyStruct& v) const
    {
        return std::string("Legacy ") + v.m_legacyDescriptor->m_name;
    }

    static std::string of(const type_t& t) { return urx::rtti::DecodeType(t, Describe()); }
    static std::string fields(urx::rtti::field_range range)
    {
        std::string out;
        // Each dereference reads one field and moves on, and ++it adds no step of its own (see
        // FieldIteratorAdvancesOnDereference); names are printed as one character because every
        // field name in these tests is one letter.
        for (auto it = range.begin(); it != range.end(); ++it)
        {
            const urx::rtti::FieldInfo f = *it;
            out += " " + std::string(f.name(), 1) + "@" + std::to_string(f.m_offset) + ":" + of(f.type());
        }
        return out;
    }
};

// A legacy type whose helper records copies and destructions of 8-byte tags
// and can throw on its Nth copy.
struct Recorder final : urx::rtti::SerObjDescriptorHelper
{
    // The log and the counters are static because the helper is one shared const instance;
    // resetRecorder sets all three before each run.
    static std::vector<std::string> log;
    static int copies;
    static int throwAt;

    void CopyConstruct(void* destination, const void* source) const override
    {
        // The throw comes before the copy, so the Nth copy leaves its destination unwritten and
        // unlogged; throwAt 0 never fires because copies is at least 1 here.
        if (++copies == throwAt)
            throw std::runtime_error("copy refused");
        // Legacy values are 8-byte tags, logged as int64_t.
        std::memcpy(destination, source, 8);
        log.push_back("copy " + std::to_string(*static_cast<const int64_t*>(source)));
    }
    void Construct(void*) const override {}
    void Destroy(void* address) const override
    {
        log.push_back("destroy " + std::to_string(*static_cast<const int64_t*>(address)));
    }
};
std::vector<std::string> Recorder::log;
int Recorder::copies = 0;
int Recorder::throwAt = 0;

const Recorder g_recorder;
// Names the type "tag", which Describe prints, and points to the recorder as its helper.
const urx::SerObjDescriptor g_legacy{1, "tag", 8, nullptr, &g_recorder};
// The stored descriptors hold their code as a block; this one is a legacy item whose reference
// table is g_legacy itself.
const Bytes g_legacyCode = sized(item(0, 8, "\x0B"));
const urx::rtti::detail::TypeDescriptor g_legacyDescriptor{reinterpret_cast<const uint8_t*>(g_legacyCode.data()),
                                                           reinterpret_cast<const void* const*>(&g_legacy)};
const Bytes g_intCode = sized(item(kTrivial, 4, kInt32Code));
const urx::rtti::detail::TypeDescriptor g_intDescriptor{reinterpret_cast<const uint8_t*>(g_intCode.data()), nullptr};
const Bytes g_ifaceCode = sized(item(0, 8, "\x06" + u32(0xA) + varint(0) + varint(0) + sized("")));
const urx::rtti::detail::TypeDescriptor g_ifaceDescriptor{reinterpret_cast<const uint8_t*>(g_ifaceCode.data()),
                                                          nullptr};
const Bytes g_refCode = sized(item(kTrivial, 4, Bytes("\x00\x01", 2)));
// The shared reference table: entry 0 is the legacy tag, 1 is int32 and 2 is an interface with id
// 0xA and an empty method block. The local-reference and object-pointer cases pick these entries
// by index.
const void* const g_table[] = {&g_legacyDescriptor, &g_intDescriptor, &g_ifaceDescriptor};
// Its own code is a reference to entry 1 of g_table, so following g_chain[0] takes two steps to
// reach int32.
const urx::rtti::detail::TypeDescriptor g_refDescriptor{reinterpret_cast<const uint8_t*>(g_refCode.data()), g_table};
const void* const g_chain[] = {&g_refDescriptor};

void resetRecorder(int throwAt = 0)
{
    // Clears the log and the copy count; throwAt 0 means that no copy throws.
    Recorder::log.clear();
    Recorder::copies = 0;
    Recorder::throwAt = throwAt;
}

TEST(UrxRtti, EveryCategoryDecodesToItsView)
{
    const Bytes intItem = item(kTrivial, 4, kInt32Code);
    struct
    {
        const char* name;
        Bytes code;
        uint64_t size;
        const void* const* refs;
        const char* expected;
    } const kCases[] = {
        {"int32", kInt32Code, 4, nullptr, "Primitive 20"},
        {"empty", Bytes("\x01\x00", 2), 0, nullptr, "Primitive 0"},
        {"string", kString8Code, 48, nullptr, "Primitive 7"},
        {"date-time", "\x01\x22", 8, nullptr, "Primitive 34"},
        {"id 10", "\x01\x0A", 1, nullptr, "UnknownPrimitive 10"},
        {"id 24", "\x01\x18", 1, nullptr, "UnknownPrimitive 24"},
        {"id 36", "\x01\x24", 1, nullptr, "UnknownPrimitive 36"},
        {"pointer", "\x02" + intItem, 8, nullptr, "Pointer to Primitive 20"},
        {"array", "\x03" + intItem, 12, nullptr, "Array 12 of Primitive 20"},
        {"tuple", "\x04\x02" + sized(field("a", 0, intItem) + field("b", 4, intItem)), 8, nullptr,
         "Tuple 2 a@0:Primitive 20 b@4:Primitive 20"},
        {"tuple without fields", Bytes("\x04\x00\x00", 3), 0, nullptr, "Tuple 0"},
        {"struct", Bytes("\x05\x00", 2) + sized(field("x", 0, intItem)) + sized(field("y", 4, intItem)), 8, g_table,
         "Struct x@0:Primitive 20 | y@4:Primitive 20"},
        {"struct without fields", Bytes("\x05\x00\x00\x00", 4), 1, g_table, "Struct |"},
        {"interface", "\x06" + u32(0xCE153B3B) + varint(0) + varint(1) + sized(""), 8, g_table, "Interface CE153B3B"},
        // Methods: flags, then the input and the output type, each in a
        // sized block; their references go to the interface's table.
        {"interface with methods",
         "\x06" + u32(0x6EF3329B) + varint(0) + varint(1) +
             sized(varint(300) + sized(intItem) + sized(item(31, 0, Bytes("\x01\x00", 2))) + varint(1) +
                   sized(item(0, 48, kString8Code)) + sized(item(kTrivial, 4, Bytes("\x00\x01", 2)))),
         8, g_table, "Interface 6EF3329B (300: Primitive 20 -> Primitive 0) (1: Primitive 7 -> Primitive 20)"},
        {"vector", "\x07" + intItem, 32, nullptr, "Vector of Primitive 20"},
        {"optional", "\x08" + intItem, 8, nullptr, "Optional of Primitive 20"},
        {"object pointer", Bytes("\x09\x02", 2), 8, g_table, "Interface A"},
        {"object pointer to no interface", Bytes("\x09\x01", 2), 8, g_table, "Unknown"},
        {"range", "\x0A" + sized(intItem) + sized(item(0, 32, "\x07" + intItem)), 16, nullptr,
         "Range of Primitive 20 with Vector of Primitive 20"},
        {"legacy", "\x0B", 8, reinterpret_cast<const void* const*>(&g_legacy), "Legacy tag"},
        {"local reference", Bytes("\x00\x01", 2), 4, g_table, "Primitive 20"},
        {"chain of references", Bytes("\x00\x00", 2), 4, g_chain, "Primitive 20"},
        {"category 12", "\x0C", 1, nullptr, "Unknown"},
        {"category 255", "\xFF", 1, nullptr, "Unknown"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Every case wraps its code with traits 0, so decoding does not depend on the trivial
        // bits.
        EXPECT_EQ(urx::rtti::DecodeType(described(c.code, c.size, 0, c.refs), Describe()), c.expected);
    }
}

// The descriptions of program types are constants that the compiler builds:
// each one, code storage included, is a constant expression.
constexpr type_t kInt32Description = urx::rtti::type_of<int32_t>();
constexpr type_t kEmptyDescription = urx::rtti::type_of<urx::types::empty_t>();
// Only the empty type carries the const bit: its traits are 31 against int32's 30.
static_assert(kInt32Description.refs == nullptr && kInt32Description.size == 4 && kInt32Description.traits == 30 &&
                  kInt32Description.flags == urx::rtti::InlinedCode,
              "the signed 32-bit integer at compile time");
static_assert(kEmptyDescription.refs == nullptr && kEmptyDescription.size == 0 && kEmptyDescription.traits == 31 &&
                  kEmptyDescription.flags == urx::rtti::InlinedCode,
              "the empty type at compile time");

TEST(UrxRtti, TypeOfAndInlineCode)
{
    const type_t& i = urx::rtti::type_of<int32_t>();
    EXPECT_EQ(i.size, 4u);
    EXPECT_EQ(i.traits, 30);
    // Short codes are stored inside the description itself, so no table or outside storage is
    // needed.
    EXPECT_TRUE(i.is_code_inlined());
    EXPECT_FALSE(i.is_const());
    EXPECT_TRUE(i.is_trivially_copyable());
    EXPECT_EQ(i.refs, nullptr);
    EXPECT_EQ(std::string(i.code().data(), i.code().size()), kInt32Code);
    EXPECT_EQ(urx::rtti::DecodeType(i, Describe()), "Primitive 20");

    const type_t& e = urx::rtti::type_of<urx::types::empty_t>();
    EXPECT_EQ(e.size, 0u);
    EXPECT_EQ(e.traits, 31);
    EXPECT_TRUE(e.is_const());
    EXPECT_EQ(urx::rtti::DecodeType(e, Describe()), "Primitive 0");

    const Bytes fifteen = "\x01\x14" + Bytes(13, 'z');
    // A 15-byte code fits the 16-byte storage and leaves its last byte zero.
    const type_t full = urx::rtti::detail::make_inline_type(4, urx::rtti::None, urx::string8_view(fifteen.data(), 15));
    EXPECT_EQ(full.code().size(), 15u);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&full.code_storage)[15], 0);
    EXPECT_EQ(sizeof(urx::rtti::detail::code_storage_t), 16u);
}

TEST(UrxRtti, Varints)
{
    // Each row holds the encoded bytes, the value and how many bytes decoding consumes; 0x80 0x01
    // gives 128 because the second byte holds the bits from bit 7 up.
    struct
    {
        Bytes bytes;
        uint32_t value;
        size_t consumed;
    } const kCases[] = {
        {"\x05", 5, 1},
        {"\x7F", 127, 1},
        {"\x80\x01", 128, 2},
        {"\xFF\x7F", 16383, 2},
        {"\xFF\xFF\xFF\xFF\x0F", 4294967295u, 5},
        {"\x80\x80\x80\x80\x01", 1u << 28, 5},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.value);
        const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
        urx::rtti::detail::block_decoder d(p, p + c.bytes.size());
        EXPECT_EQ(d.decode_glyth(), c.value);
        // current_instruction shows how far decoding advanced.
        EXPECT_EQ(static_cast<size_t>(d.current_instruction() - p), c.consumed);
    }
    urx_test::TrapScope traps;
    testing::internal::CaptureStdout();
    // The fifth byte still has its continuation bit set, so the value cannot end within 32 bits;
    // decoding gives 0 and reports an assertion.
    const Bytes bad("\xFF\xFF\xFF\xFF\x80", 5);
    const auto* p = reinterpret_cast<const uint8_t*>(bad.data());
    urx::rtti::detail::block_decoder d(p, p + bad.size());
    EXPECT_EQ(d.decode_glyth(), 0u);
    // Reads beyond a block's end give zeros instead of reading on.
    EXPECT_EQ(d.next(), 0u);
    std::fflush(stdout);
    // The captured report is dropped; only the trap count is checked.
    testing::internal::GetCapturedStdout();
    EXPECT_GE(traps.count(), 1u);
}

TEST(UrxRtti, FieldIteratorAdvancesOnDereference)
{
    const Bytes intItem = item(kTrivial, 4, kInt32Code);
    const Bytes fields = field("a", 0, intItem) + field("b", 4, intItem) + field("c", 8, intItem);
    const auto* p = reinterpret_cast<const uint8_t*>(fields.data());
    // A range over three fields with no reference table, which is enough because each field's item
    // is self-contained.
    auto range = urx::rtti::make_field_range(nullptr, {p, p + fields.size()});
    auto it = range.begin();
    EXPECT_EQ(std::string((*it).name(), 1), "a");
    // The second dereference already yields field b, at offset 4.
    EXPECT_EQ((*it).m_offset, 4u);
    ++it;
    EXPECT_EQ(std::string((*it).name(), 1), "c");
    // Reading c took the iterator to the end, so the ++it before it did not skip a field.
    EXPECT_TRUE(it == range.end());
    // A TypeDescriptor copies by value, and GetType decodes its block-wrapped item, here the
    // 4-byte int32.
    const urx::rtti::detail::TypeDescriptor descriptor = g_intDescriptor;
    EXPECT_EQ(descriptor.GetType().size, 4u);
}

// Takes one view out of a dispatch, and nothing else.
template <class View> struct Take
{
    // Returns the view when it is the wanted one; the Any overload takes the rest, records a
    // failure and yields a default view.
    View operator()(const View& v) const { return v; }
    View operator()(const urx::rtti::Any&) const
    {
        ADD_FAILURE() << "another view";
        return View();
    }
};
using AsOptional = Take<urx::rtti::Optional>;

TEST(UrxRtti, OptionalViewSeesTheValueAndItsFlag)
{
    using optional_int = urx::optional_t<int32_t>;
    // The description's size is the whole optional_t, value and flag together, not just the int32.
    const type_t type = described("\x08" + item(kTrivial, 4, kInt32Code), sizeof(optional_int), 0);
    const urx::rtti::Optional optional = urx::rtti::DecodeType(type, AsOptional());

    const optional_int set(0x1234);
    // Indexing the optional view with an address gives a view of the optional stored there.
    const urx::rtti::basic_optional_view<urx::rtti::cptr_t> view = optional[static_cast<urx::rtti::cptr_t>(&set)];
    EXPECT_EQ(view.value_type().size, 4u);
    EXPECT_EQ(std::string(view.value_type().code().data(), view.value_type().code().size()), kInt32Code);
    // The value sits at the optional's own address, so value_address equals &set.
    EXPECT_EQ(view.value_address(), static_cast<const void*>(&set));
    EXPECT_TRUE(view.initialized());
    EXPECT_EQ(view.value().address(), static_cast<const void*>(&*set));
    EXPECT_EQ(*static_cast<const int32_t*>(view.value().address()), 0x1234);

    const optional_int none;
    EXPECT_FALSE(optional[static_cast<urx::rtti::cptr_t>(&none)].initialized());

    // The mutable form: a value built in place through the value view, then
    // the flag set, is what the optional itself holds.
    optional_int target;
    const urx::rtti::basic_optional_view<urx::rtti::ptr_t> out = optional[static_cast<urx::rtti::ptr_t>(&target)];
    const int32_t source = 77;
    // Builds 77 in the value bytes; the flag is set afterwards through the mutable initialized()
    // reference.
    out.value().copy_construct(&source);
    out.initialized() = true;
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(*target, 77);
}

// An object that is its own stub.
class SelfInvoking final : public urx::rtti::IInvokable
{
public:
    // Counts references without ever deleting, so a stack instance can be handed out; Invoke
    // echoes the method number as its result.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    urx::result_t QueryInterface(urx::iid_t, void**) override { return urx::result_code::eNoInterface; }
    urx::result_t Invoke(uint32_t method, const void*, void*) override { return static_cast<urx::result_t>(method); }
    uint32_t refs = 1;
};

urx::intrusive_ptr<urx::rtti::IInvokable> stubOf(urx::IObject* object)
{
    // The object is its own stub, and copy_ref takes one more reference to it.
    return urx::intrusive_ptr<urx::rtti::IInvokable>(urx::copy_ref, static_cast<SelfInvoking*>(object));
}

urx::retval<urx::IObject*> proxyOf(const urx::intrusive_ptr<urx::rtti::IInvokable>& target)
{
    // An empty stub is refused with eInvalidArgument instead of a proxy.
    if (target.get() == nullptr)
        return static_cast<urx::error_code_t>(urx::result_code::eInvalidArgument);
    // The proxy is the stub's own object, with one reference added for the caller.
    target->AddRef();
    return static_cast<urx::IObject*>(target.get());
}

// The factories of a described interface are the functions its table holds
// at the two indices of its code (varints), in the table of the description
// that holds the interface data.
TEST(UrxRtti, InterfaceFactoriesComeFromItsTable)
{
    // Only indices 150 and 3 are filled: the interface code names 150 first, for the proxy
    // factory, and 3 second, for the stub factory.
    static const void* factories[200] = {};
    factories[150] = reinterpret_cast<const void*>(&proxyOf);
    factories[3] = reinterpret_cast<const void*>(&stubOf);
    static const Bytes ifaceCode = "\x06" + u32(0x5A7E61C3) + varint(150) + varint(3) + sized("");
    static const Bytes storedCode = sized(item(0, 8, ifaceCode));
    static const urx::rtti::detail::TypeDescriptor stored{reinterpret_cast<const uint8_t*>(storedCode.data()),
                                                          factories};
    static const void* const outer[] = {&stored};

    struct
    {
        const char* name;
        type_t type;
    } const kCases[] = {
        {"interface", described(ifaceCode, 8, 0, factories)},
        {"object pointer", described(Bytes("\x09\x00", 2), 8, 0, outer)},
    };
    // Both routes must find the same factories: the interface described directly over the
    // factories table, and an object pointer whose entry 0 in outer leads to the stored descriptor
    // holding that table.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const urx::rtti::Interface view = urx::rtti::DecodeType(c.type, Take<urx::rtti::Interface>());
        EXPECT_EQ(view.m_iid, 0x5A7E61C3u);
        ASSERT_EQ(view.m_proxyFactory, &proxyOf);
        ASSERT_EQ(view.m_stubFactory, &stubOf);

        SelfInvoking object;
        {
            const urx::intrusive_ptr<urx::rtti::IInvokable> stub = view.m_stubFactory(&object);
            EXPECT_EQ(stub.get(), &object);
            const urx::retval<urx::IObject*> proxy = view.m_proxyFactory(stub);
            ASSERT_TRUE(proxy.has_value());
            EXPECT_EQ(proxy.value(), &object);
            // 1 at creation, plus 1 from the stub, plus 1 from the proxy, makes 3; releasing the
            // proxy and then the stub at the end of the scope brings it back to 1.
            EXPECT_EQ(object.refs, 3u);
            proxy.value()->Release();
        }
        EXPECT_EQ(object.refs, 1u);
        // The proxy factory refuses an empty stub with eInvalidArgument.
        const urx::retval<urx::IObject*> refused = view.m_proxyFactory(nullptr);
        EXPECT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), urx::result_code::eInvalidArgument);
    }

    // Without a table there are no factories.
    const urx::rtti::Interface bare = urx::rtti::DecodeType(described(ifaceCode, 8, 0), Take<urx::rtti::Interface>());
    EXPECT_EQ(bare.m_proxyFactory, nullptr);
    EXPECT_EQ(bare.m_stubFactory, nullptr);
}

// The element views pair the element type with the address they were made
// over, in the constant and the mutable form alike.
TEST(UrxRtti, ElementViewsKeepTheirTypeAndAddress)
{
    const type_t element = described(kInt32Code, 4, 0);
    int32_t values[3] = {1, 2, 3};
    const urx::rtti::ptr_t at = values;
    const urx::rtti::cptr_t cat = values;

    // Each view is built from the element type, a base address and, for arrays, the byte size, and
    // the test checks that these come back unchanged.
    const urx::rtti::basic_array_view<urx::rtti::ptr_t> array(element, at, sizeof(values));
    EXPECT_EQ(array.address(), at);
    EXPECT_EQ(array.size_bytes(), sizeof(values));
    EXPECT_EQ(array.value_type().size, 4u);
    const urx::rtti::basic_array_view<urx::rtti::cptr_t> carray(element, cat, sizeof(values));
    EXPECT_EQ(carray.address(), cat);

    EXPECT_EQ(urx::rtti::basic_pointer_view<urx::rtti::ptr_t>(element, at).address(), at);
    EXPECT_EQ(urx::rtti::basic_pointer_view<urx::rtti::cptr_t>(element, cat).value_type().size, 4u);
    EXPECT_EQ(urx::rtti::basic_vector_view<urx::rtti::ptr_t>(element, at).address(), at);
    EXPECT_EQ(urx::rtti::basic_vector_view<urx::rtti::cptr_t>(element, cat).value_type().size, 4u);
    EXPECT_EQ(urx::rtti::basic_range_view<urx::rtti::ptr_t>(element, at).address(), at);
    EXPECT_EQ(urx::rtti::basic_range_view<urx::rtti::cptr_t>(element, cat).value_type().size, 4u);
}

TEST(UrxRttiDestroy, OrderOfArraysAndStructs)
{
    // An array of three legacy tags, reached through a local type reference.
    const Bytes legacyRef = item(0, 8, Bytes("\x00\x00", 2));
    const Bytes arrayCode = "\x03" + legacyRef;
    int64_t values[3] = {1, 2, 3};
    resetRecorder();
    // The elements of a fixed array are destroyed last first: 3, 2, 1.
    urx::rtti::destroy(described(arrayCode, 24, 0, g_table), values);
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"destroy 3", "destroy 2", "destroy 1"}));

    // Bases before members, each in description order.
    const Bytes structCode = Bytes("\x05\x00", 2) + sized(field("b", 8, legacyRef) + field("c", 0, legacyRef)) +
                             sized(field("m", 16, legacyRef));
    resetRecorder();
    // Base b (offset 8) and then base c (offset 0) are destroyed before member m (offset 16),
    // which reads 2, 1, 3 from values.
    urx::rtti::destroy(described(structCode, 24, 0, g_table), values);
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"destroy 2", "destroy 1", "destroy 3"}));

    resetRecorder();
    // substr(2) strips the traits and size header and leaves the bare reference code; with begin
    // equal to end, nothing is destroyed.
    urx::rtti::destroy_backward(described(legacyRef.substr(2), 8, 0, g_table), values, values);
    EXPECT_TRUE(Recorder::log.empty());

    // A vector destroys its elements last first, then gives its buffer back
    // (a leak would show in the sanitizer build).
    using tags = urx::types::vector_t<int64_t>;
    urx::detail::make_aligned_storage_for<tags>::type storage;
    // Built in separate aligned storage and handed to destroy, which ends its life and gives the
    // buffer back.
    storage.construct<tags>(std::initializer_list<int64_t>{10, 20, 30});
    resetRecorder();
    urx::rtti::destroy(described("\x07" + legacyRef, sizeof(tags), 0, g_table), &storage.get<tags>());
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"destroy 30", "destroy 20", "destroy 10"}));
}

TEST(UrxRttiDestroy, TrivialValuesAndOptionals)
{
    int32_t value = 0x12345678;
    urx::rtti::destroy(urx::rtti::type_of<int32_t>(), &value);
    EXPECT_EQ(static_cast<uint32_t>(value), 0xDEDEDEDEu) << "the debug fill of the build with assertions";

    int32_t untouched = 7;
    // An empty run, with begin equal to end, leaves the value as it was.
    urx::rtti::destroy_backward(urx::rtti::type_of<int32_t>(), &untouched, &untouched);
    EXPECT_EQ(untouched, 7);

    // An optional string: destroyed when set, the flag kept either way.
    const Bytes optionalCode = "\x08" + item(0, sizeof(urx::types::string8_t), kString8Code);
    const type_t optionalType = described(optionalCode, sizeof(urx::optional_t<urx::types::string8_t>), 0);
    alignas(urx::optional_t<urx::types::string8_t>) unsigned char raw[sizeof(urx::optional_t<urx::types::string8_t>)];
    // The text is long enough to need heap storage, so destroying the string frees memory that a
    // leak check would notice.
    auto* set =
        ::new (raw) urx::optional_t<urx::types::string8_t>(urx::types::string8_t("a text long enough for the heap"));
    urx::rtti::destroy(optionalType, set);
    EXPECT_TRUE(set->has_value());
    // raw is reused for the empty case by placing a new optional over it.
    auto* empty = ::new (raw) urx::optional_t<urx::types::string8_t>();
    urx::rtti::destroy(optionalType, empty);
    EXPECT_FALSE(empty->has_value());
}

// An IObject whose counts never delete, so copy and destroy can be checked by the count alone;
// QueryInterface returns the eNoInterface value for every id.
class Counted final : public urx::IObject
{
public:
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    urx::result_t QueryInterface(urx::iid_t, void**) override { return static_cast<urx::result_t>(0x80000001u); }
    uint32_t refs = 1;
};

TEST(UrxRttiCopy, InterfacesStringsAndVectors)
{
    // An interface pointer described over g_table; copying it must add a reference and destroying
    // it must release one.
    const type_t iface = described("\x06" + u32(0xA) + varint(0) + varint(0) + sized(""), 8, 0, g_table);
    Counted object;
    urx::IObject* source = &object;
    // The destination starts as the junk value 0x1, which copy_construct overwrites without
    // reading or releasing it.
    urx::IObject* copy = reinterpret_cast<urx::IObject*>(0x1);
    urx::rtti::copy_construct(iface, &copy, &source);
    EXPECT_EQ(copy, &object);
    EXPECT_EQ(object.refs, 2u);
    urx::rtti::destroy(iface, &copy);
    EXPECT_EQ(object.refs, 1u);
    urx::IObject* none = nullptr;
    // Copying a null interface pointer gives null and adds nothing, and destroying that null copy
    // releases nothing.
    urx::rtti::copy_construct(iface, &copy, &none);
    EXPECT_EQ(copy, nullptr);
    urx::rtti::destroy(iface, &copy);

    // A vector of strings, copied aside and published.
    using strings = urx::types::vector_t<urx::types::string8_t>;
    const Bytes vectorCode = "\x07" + item(0, sizeof(urx::types::string8_t), kString8Code);
    const type_t vectorType = described(vectorCode, sizeof(strings), 0);
    const strings original{urx::types::string8_t("first string, long enough for the heap"),
                           urx::types::string8_t("second")};
    urx::detail::make_aligned_storage_for<strings>::type storage;
    urx::rtti::copy_construct(vectorType, &storage.get<strings>(), &original);
    const strings& copied = storage.get<strings>();
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_STREQ(copied[0].c_str(), "first string, long enough for the heap");
    // Each string is copied deep, so the copy has its own buffer.
    EXPECT_NE(copied[0].c_str(), original[0].c_str());
    // The copy reserves just the two elements it holds.
    EXPECT_EQ(copied.capacity(), 2u);
    urx::rtti::destroy(vectorType, &storage.get<strings>());

    // A vector of integers is one memory copy; an empty one allocates nothing.
    using ints = urx::types::vector_t<int32_t>;
    const type_t intVector = described("\x07" + item(kTrivial, 4, kInt32Code), sizeof(ints), 0);
    const ints numbers{1, 2, 3};
    urx::detail::make_aligned_storage_for<ints>::type numberStorage;
    urx::rtti::copy_construct(intVector, &numberStorage.get<ints>(), &numbers);
    EXPECT_EQ(std::vector<int32_t>(numberStorage.get<ints>().begin(), numberStorage.get<ints>().end()),
              (std::vector<int32_t>{1, 2, 3}));
    urx::rtti::destroy(intVector, &numberStorage.get<ints>());
    const ints nothing;
    urx::rtti::copy_construct(intVector, &numberStorage.get<ints>(), &nothing);
    // Copying an empty vector leaves the new one without a buffer.
    EXPECT_EQ(numberStorage.get<ints>().data(), nullptr);
    urx::rtti::destroy(intVector, &numberStorage.get<ints>());
}

TEST(UrxRttiCopy, RunCopyRollsBackWhatItBuilt)
{
    // The bare reference code to entry 0 of g_table, the legacy tag.
    const Bytes legacyRef = item(0, 8, Bytes("\x00\x00", 2)).substr(2);
    const type_t tag = described(legacyRef, 8, 0, g_table);
    const int64_t source[5] = {1, 2, 3, 4, 5};
    int64_t out[5] = {};
    // With throwAt 4, copies 1 to 3 succeed and the fourth throws; the three built tags are
    // destroyed in reverse order, 3, 2, 1, before the exception leaves.
    resetRecorder(4);
    EXPECT_THROW(urx::rtti::copy_construct_forward(tag, source, source + 5, out), std::runtime_error);
    EXPECT_EQ(Recorder::log,
              (std::vector<std::string>{"copy 1", "copy 2", "copy 3", "destroy 3", "destroy 2", "destroy 1"}));

    // A fixed array is a guarded run too.
    const type_t array = described("\x03" + item(0, 8, Bytes("\x00\x00", 2)), 40, 0, g_table);
    resetRecorder(2);
    // With throwAt 2, the first tag is copied and the second throws, so only the first is
    // destroyed.
    EXPECT_THROW(urx::rtti::copy_construct(array, out, source), std::runtime_error);
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"copy 1", "destroy 1"}));

    // A vector copy releases its new buffer and leaves the destination alone.
    using tags = urx::types::vector_t<int64_t>;
    const type_t vectorType = described("\x07" + item(0, 8, Bytes("\x00\x00", 2)), sizeof(tags), 0, g_table);
    const tags values{10, 20, 30};
    unsigned char destination[sizeof(tags)];
    std::memset(destination, 0xAB, sizeof(destination));
    resetRecorder(3);
    // With throwAt 3, 10 and 20 are copied into a new buffer and 30 throws; they are destroyed
    // last first, and the 0xAB bytes show the destination vector was never written.
    EXPECT_THROW(urx::rtti::copy_construct(vectorType, destination, &values), std::runtime_error);
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"copy 10", "copy 20", "destroy 20", "destroy 10"}));
    for (unsigned char b : destination)
        ASSERT_EQ(b, 0xAB);

    // Completing while another exception is on its way keeps every copy.
    struct Unwinder
    {
        const type_t& type;
        const int64_t* source;
        int64_t* out;
        ~Unwinder()
        {
            resetRecorder();
            // Runs during unwinding with throwAt 0, so no copy throws, and the copy completes even
            // though an exception is in flight.
            urx::rtti::copy_construct_forward(type, source, source + 2, out);
        }
    };
    try
    {
        Unwinder unwinder{tag, source, out};
        throw std::logic_error("unwinding");
    }
    catch (const std::logic_error&)
    {
    }
    // Both copies remain: the run did not roll back because of the other exception.
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"copy 1", "copy 2"}));
    // Leaves the recorder clean for later tests.
    resetRecorder();
}

TEST(UrxRttiCopy, StructsTuplesOptionalsAndTrivialValues)
{
    const Bytes legacyRef = item(0, 8, Bytes("\x00\x00", 2));
    // Base b at offset 8, then members m at 0 and the trivially copied int32 n at 16.
    const Bytes structCode = Bytes("\x05\x00", 2) + sized(field("b", 8, legacyRef)) +
                             sized(field("m", 0, legacyRef) + field("n", 16, item(kTrivial, 4, kInt32Code)));
    const int64_t source[3] = {1, 2, 3};
    int64_t out[3] = {};
    resetRecorder();
    urx::rtti::copy_construct(described(structCode, 24, 0, g_table), out, source);
    // Bases are copied before members, so source[1] (2) comes before source[0] (1); n is copied
    // without the helper and is not logged.
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"copy 2", "copy 1"}));
    // n copies 4 bytes at offset 16 from source[2], so the int32 read of out[2] gives 3.
    EXPECT_EQ(static_cast<int32_t>(out[2]), 3);

    // An empty optional: the flag is written, the value bytes stay.
    const type_t optionalType = described("\x08" + item(kTrivial, 4, kInt32Code), 8, 0);
    const urx::optional_t<int32_t> empty;
    urx::optional_t<int32_t> target(5);
    // Copying from an empty optional writes only the cleared flag, and the old value bytes (5)
    // stay.
    urx::rtti::copy_construct(optionalType, &target, &empty);
    EXPECT_FALSE(target.has_value());
    int32_t bytes = 0;
    std::memcpy(&bytes, &target, 4);
    EXPECT_EQ(bytes, 5);
    const urx::optional_t<int32_t> full(9);
    urx::rtti::copy_construct(optionalType, &target, &full);
    EXPECT_EQ(target.value(), 9);

    // Nothing for a trivially copyable size 0 or an empty run.
    urx::rtti::copy_construct(urx::rtti::type_of<urx::types::empty_t>(), nullptr, nullptr);
    urx::rtti::copy_construct_forward(described(kString8Code, 48, 0), nullptr, nullptr, nullptr);

    // A description without the trivial bits that has nothing to copy:
    // nothing copied, reported once.
    urx_test::TrapScope traps;
    testing::internal::CaptureStdout();
    int32_t a = 1, b = 2;
    // Neither description gets anything copied: b stays 2, and exactly one assertion, the
    // unknown-type one, is reported.
    urx::rtti::copy_construct(described(kInt32Code, 4, 0), &b, &a);
    urx::rtti::copy_construct(described("\x0C", 4, 0), &b, &a);
    std::fflush(stdout);
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_EQ(b, 2);
    EXPECT_EQ(traps.count(), 1u);
    EXPECT_NE(report.find("`false && \"unknown type\"'"), std::string::npos) << report;
}

TEST(UrxAny, StoreGetMoveSwapAndCopy)
{
    // make_any stores the int32 under type id 20, the same id its description decodes to.
    urx::rtti::any_t five = urx::rtti::make_any(int32_t{5});
    EXPECT_EQ(static_cast<uint32_t>(five.type_id()), 20u);
    EXPECT_EQ(five.type().size, 4u);
    ASSERT_NE(five.value_address(), nullptr);
    // The stored value is 8-byte aligned.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(five.value_address()) % 8, 0u);
    ASSERT_NE(five.get_if<int32_t>(), nullptr);
    EXPECT_EQ(*five.get_if<int32_t>(), 5);
    // get_if matches the exact type, so uint32_t gives null even though it has the same size.
    EXPECT_EQ(five.get_if<uint32_t>(), nullptr);
    EXPECT_EQ(five.get_if<urx::types::string8_t>(), nullptr);
    EXPECT_EQ(five.get<int32_t>(), 5);

    urx::rtti::any_t copy(five);
    // A copy has its own storage.
    EXPECT_NE(copy.value_address(), five.value_address());
    EXPECT_EQ(copy.get<int32_t>(), 5);

    urx::rtti::any_t moved(std::move(five));
    // A moved-from any is empty: type id 0, size 0 and no value address.
    EXPECT_EQ(static_cast<uint32_t>(five.type_id()), 0u);
    EXPECT_EQ(five.type().size, 0u);
    EXPECT_EQ(five.value_address(), nullptr);
    EXPECT_EQ(moved.get<int32_t>(), 5);

    urx::rtti::any_t seven(urx::in_place_type<int32_t>, 7);
    moved = std::move(seven);
    EXPECT_EQ(moved.get<int32_t>(), 7);
    EXPECT_EQ(seven.value_address(), nullptr);
    // swap exchanges the values: moved gets 5 back and copy gets 7.
    moved.swap(copy);
    EXPECT_EQ(moved.get<int32_t>(), 5);
    EXPECT_EQ(copy.get<int32_t>(), 7);

    // Dynamic values inside a described run are copied by their own copy.
    const type_t anyType = described(Bytes("\x01\x20", 2), sizeof(urx::rtti::any_t), 0);
    urx::detail::make_aligned_storage_for<urx::rtti::any_t>::type storage;
    // The any is built into raw aligned storage and destroyed through destroy, like the vectors
    // above.
    urx::rtti::copy_construct(anyType, &storage.get<urx::rtti::any_t>(), &copy);
    EXPECT_EQ(storage.get<urx::rtti::any_t>().get<int32_t>(), 7);
    urx::rtti::destroy(anyType, &storage.get<urx::rtti::any_t>());

    urx_test::TrapScope traps;
    testing::internal::CaptureStdout();
    (void)copy.get<uint32_t>();
    std::fflush(stdout);
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_EQ(traps.count(), 1u);
    EXPECT_NE(report.find("`typeid_of<T>() == type_id()'"), std::string::npos) << report;
}

TEST(UrxAny, StreamOutput)
{
    urx::string out;
    urx::stream::narrow_stream s(&out);
    // Integer values print as 0x followed by eight lower-case hex digits, so -1 shows as
    // 0xffffffff.
    s << urx::rtti::make_any(int32_t{255}) << " " << urx::rtti::make_any(int32_t{-1}) << " ";
    const type_t boolType = described("\x01\x21", 1, kTrivial);
    // A bool stored under type id 33 is printed only by its type id.
    s << urx::rtti::any_t(static_cast<urx::typeid_t>(33),
                          urx::rtti::any_storage_t(boolType, urx::in_place_type<bool>, true));
    s << " "
      << urx::rtti::any_t(
             static_cast<urx::typeid_t>(21),
             urx::rtti::any_storage_t(described("\x01\x15", 4, kTrivial), urx::in_place_type<uint32_t>, 0xABCDu));
    // An empty any prints type id 0.
    s << " " << urx::rtti::any_t();
    EXPECT_EQ(std::string(out.data(), out.size()), "0x000000ff 0xffffffff <typeid=33> 0x0000abcd <typeid=0>");
}

}  // namespace
