// Run-time type descriptions: a value's size, trait bits and a compact byte
// code whose first byte names the category of the type. The decoder reads
// the code and builds a typed view ("concept") of the type; DecodeType
// dispatches an operation on that view (destruction and copying in
// rtti_memory.h, and the dynamic values of rtti_any.h).
//
// Byte code numbers: byte; u32 (little-endian); varint (seven bits a byte,
// lowest group first, at most five bytes); sized block (varint n, n bytes).
// A name is a byte n and n bytes. A typed item is traits byte, size varint,
// then a type code running to the end of its block. A field is a name, an
// offset varint and a sized block holding one typed item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "basic_string_view.h"
#include "intrusive_ptr.h"
#include "optional_t.h"
#include "range_t.h"
#include "retval.h"
#include "static_string.h"
#include "string_t.h"
#include "urx_assert.h"
#include "urx_interfaces.h"
#include "urx_typeid.h"
#include "vector_t.h"

namespace urx
{

namespace types
{
struct empty_t
{
};
}  // namespace types

struct guid_t
{
    uint8_t bytes[16];
};

using datetime_t = uint64_t;

template <class T> struct in_place_type_t
{
    explicit in_place_type_t() = default;
};
template <class T> inline constexpr in_place_type_t<T> in_place_type{};

// underlying_type_cast: an enumeration as its integer.
template <class E> constexpr std::underlying_type_t<E> underlying_type_cast(E e) noexcept
{
    return static_cast<std::underlying_type_t<E>>(e);
}

namespace mpl_v2
{
// A compile-time constant object convertible to its value.
template <class T, T Value> struct mpl_const
{
    static constexpr T value = Value;
    constexpr operator T() const noexcept { return Value; }
};
}  // namespace mpl_v2

namespace rtti
{

class any_t;

enum type_traits_t : uint8_t
{
    None = 0,
    Const = 1,
    TriviallyZeroConstructible = 2,
    TriviallyDestructible = 4,
    TriviallyCopyable = 8,
    TriviallyRelocatable = 16
};

enum type_flags_t : uint8_t
{
    NoFlags = 0,
    InlinedCode = 1
};

constexpr bool has_any_flag(type_traits_t a, type_traits_t b) noexcept
{
    return (static_cast<unsigned>(a) & static_cast<unsigned>(b)) != 0;
}
constexpr bool has_any_flag(type_flags_t a, type_flags_t b) noexcept
{
    return (static_cast<unsigned>(a) & static_cast<unsigned>(b)) != 0;
}

namespace detail
{

// 16 bytes: the code itself (up to 15 bytes) or a view of code elsewhere.
union code_storage_t
{
    code_storage_t() noexcept : external_code() {}
    explicit code_storage_t(string8_view code) noexcept : external_code(code) {}
    explicit code_storage_t(const static_string<char, 15>& code) noexcept : inline_code(code) {}
    // The compile-time form: the code given as a list of characters fills
    // inline_code in a constant expression.
    template <char... Cs>
    constexpr explicit code_storage_t(std::integer_sequence<char, Cs...> code) noexcept : inline_code(code)
    {
    }

    static_string<char, 15> inline_code;
    string8_view external_code;
};
static_assert(sizeof(code_storage_t) == 16, "16 bytes of code storage");

}  // namespace detail

struct type_t
{
    const void* const* refs = nullptr;
    uint64_t size = 0;
    type_traits_t traits = None;
    type_flags_t flags = NoFlags;
    detail::code_storage_t code_storage;

    bool is_const() const noexcept { return has_any_flag(traits, Const); }
    bool is_trivially_zero_constructible() const noexcept { return has_any_flag(traits, TriviallyZeroConstructible); }
    bool is_trivially_destructible() const noexcept { return has_any_flag(traits, TriviallyDestructible); }
    bool is_trivially_copyable() const noexcept { return has_any_flag(traits, TriviallyCopyable); }
    bool is_trivially_relocatable() const noexcept { return has_any_flag(traits, TriviallyRelocatable); }
    bool is_code_inlined() const noexcept { return has_any_flag(flags, InlinedCode); }

    // code: the inline bytes (15 minus the sixteenth byte of them) or the
    // external view.
    string8_view code() const noexcept
    {
        if (is_code_inlined())
            return code_storage.inline_code.view();
        return code_storage.external_code;
    }
};

using ptr_t = void*;
using cptr_t = const void*;

namespace detail
{

enum class TypeCategory : uint8_t
{
    LocalTypeRef = 0,
    Primitive = 1,
    Pointer = 2,
    Array = 3,
    Tuple = 4,
    Struct = 5,
    Interface = 6,
    Vector = 7,
    Optional = 8,
    ObjPtr = 9,
    Range = 10,
    LegacyStruct = 11
};

using glyth_t = uint32_t;

inline ptr_t advance_bytes(ptr_t p, size_t n) noexcept
{
    return static_cast<char*>(p) + n;
}
inline cptr_t advance_bytes(cptr_t p, size_t n) noexcept
{
    return static_cast<const char*>(p) + n;
}
inline ptr_t withdraw_bytes(ptr_t p, size_t n) noexcept
{
    return static_cast<char*>(p) - n;
}
inline cptr_t withdraw_bytes(cptr_t p, size_t n) noexcept
{
    return static_cast<const char*>(p) - n;
}

// A cursor over code bytes. Without an end of its own it trusts the code;
// the block decoder below keeps reads inside its block.
class decoder
{
public:
    explicit decoder(const uint8_t* code = nullptr, const uint8_t* end = nullptr) noexcept : m_code(code), m_limit(end)
    {
    }

    uint8_t next() noexcept
    {
        if (m_limit != nullptr && m_code >= m_limit)
        {
            URX_ASSERT(current_instruction() < m_limit);
            return 0;
        }
        return *m_code++;
    }

    // decode_glyth: a varint; a fifth byte with its top bit set is malformed
    // and gives 0.
    glyth_t decode_glyth() noexcept
    {
        glyth_t value = 0;
        for (int i = 0; i < 5; ++i)
        {
            const uint8_t b = next();
            if (i == 4)
            {
                if ((b & 0x80) != 0)
                {
                    URX_ASSERT(false);
                    return 0;
                }
                return value | (static_cast<glyth_t>(b) << 28);
            }
            value |= static_cast<glyth_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0)
                return value;
        }
        return value;
    }

    template <class T> T decode() noexcept
    {
        const glyth_t glyth = decode_glyth();
        if constexpr (std::is_same_v<T, TypeCategory>)
        {
            const auto result = static_cast<uint8_t>(glyth);
            URX_ASSERT(static_cast<glyth_t>(result) == glyth);
            return static_cast<TypeCategory>(result);
        }
        else
        {
            return static_cast<T>(glyth);
        }
    }

    template <class T> T decode_fixed_size() noexcept
    {
        if constexpr (sizeof(T) == 1)
        {
            return static_cast<T>(next());
        }
        else
        {
            uint32_t v = 0;
            for (size_t i = 0; i < sizeof(T); ++i)
                v |= static_cast<uint32_t>(next()) << (8 * i);
            return static_cast<T>(v);
        }
    }

    size_t decode_offset() noexcept { return decode_glyth(); }
    size_t decode_size() noexcept { return decode_glyth(); }
    uint8_t decode_index() noexcept { return next(); }

    const char* decode_name() noexcept
    {
        const uint8_t n = next();
        const char* name = reinterpret_cast<const char*>(m_code);
        skip(n);
        return name;
    }

    std::pair<const uint8_t*, const uint8_t*> decode_block(size_t n) noexcept
    {
        const uint8_t* begin = m_code;
        skip(n);
        return {begin, m_code};
    }

    std::pair<const uint8_t*, const uint8_t*> decode_sized_block() noexcept { return decode_block(decode_size()); }

    const uint8_t* current_instruction() const noexcept { return m_code; }

    friend bool operator==(const decoder& a, const decoder& b) noexcept { return a.m_code == b.m_code; }
    friend bool operator!=(const decoder& a, const decoder& b) noexcept { return a.m_code != b.m_code; }

protected:
    void skip(size_t n) noexcept
    {
        if (m_limit != nullptr && static_cast<size_t>(m_limit - m_code) < n)
        {
            URX_ASSERT(current_instruction() <= m_limit);
            m_code = m_limit;
            return;
        }
        m_code += n;
    }

    const uint8_t* m_code;
    const uint8_t* m_limit;
};

}  // namespace detail

struct FieldInfo;

namespace detail
{

class block_decoder : public decoder
{
public:
    block_decoder() noexcept : decoder(nullptr, nullptr), m_end(nullptr) {}
    block_decoder(const uint8_t* begin, const uint8_t* end) noexcept : decoder(begin, end), m_end(end) {}
    explicit block_decoder(std::pair<const uint8_t*, const uint8_t*> range) noexcept
        : block_decoder(range.first, range.second)
    {
    }

    bool empty() const noexcept
    {
        URX_ASSERT(current_instruction() <= m_end);
        return current_instruction() >= m_end;
    }

    string8_view current_block_view() const noexcept
    {
        return string8_view(reinterpret_cast<const char*>(m_code), static_cast<size_t>(m_end - m_code));
    }

    // decode_type: a typed item running to the end of the block.
    type_t decode_type(const void* const* refs) noexcept
    {
        URX_ASSERT(!empty());
        type_t type;
        type.refs = refs;
        type.traits = decode_fixed_size<type_traits_t>();
        type.size = decode_size();
        type.flags = NoFlags;
        type.code_storage = code_storage_t(current_block_view());
        m_code = m_end;
        return type;
    }

    FieldInfo decode_field_info(const void* const* refs) noexcept;

    const uint8_t* end() const noexcept { return m_end; }

private:
    const uint8_t* m_end;
};

// A stored description: its code is one sized block holding a typed item.
struct TypeDescriptor
{
    const uint8_t* code;
    const void* const* refs;

    type_t GetType() const noexcept
    {
        decoder d(code);
        block_decoder block(d.decode_sized_block());
        return block.decode_type(refs);
    }
};

}  // namespace detail

// Value views: a description and an address.
template <class Ptr> class basic_any_view
{
public:
    basic_any_view(const type_t& type, Ptr address) noexcept : m_type(type), m_address(address) {}
    const type_t& type() const noexcept { return m_type; }
    Ptr address() const noexcept { return m_address; }

    void copy_construct(cptr_t source) const;
    void destroy() const noexcept;

private:
    type_t m_type;
    Ptr m_address;
};

// The initialized flag of an optional: the bool right after the value.
inline bool& get_optional_initialized_ref(const type_t& valueType, ptr_t address) noexcept
{
    return *static_cast<bool*>(detail::advance_bytes(address, static_cast<size_t>(valueType.size)));
}
inline const bool& get_optional_initialized_ref(const type_t& valueType, cptr_t address) noexcept
{
    return *static_cast<const bool*>(detail::advance_bytes(address, static_cast<size_t>(valueType.size)));
}

// An optional value seen through the description of its value type: the
// value's bytes at the address, then the initialized flag. Through the
// mutable form the flag can be set once a value has been built in place.
template <class Ptr> class basic_optional_view
{
public:
    basic_optional_view(const type_t& valueType, Ptr address) noexcept : m_valueType(valueType), m_address(address) {}
    const type_t& value_type() const noexcept { return m_valueType; }
    Ptr value_address() const noexcept { return m_address; }
    // bool& in the mutable form, const bool& in the constant one.
    decltype(auto) initialized() const noexcept { return get_optional_initialized_ref(m_valueType, m_address); }
    basic_any_view<Ptr> value() const noexcept { return basic_any_view<Ptr>(m_valueType, m_address); }

private:
    type_t m_valueType;
    Ptr m_address;
};

// The pointer, array, vector and range views: the element type and the
// address of the value that holds the elements (a pointer, the array's first
// element, a vector_t or a range_t). Nothing in the framework reads through
// them yet; they only pair the two, as the other views do.
template <class Ptr> class basic_pointer_view
{
public:
    basic_pointer_view(const type_t& valueType, Ptr address) noexcept : m_valueType(valueType), m_address(address) {}
    const type_t& value_type() const noexcept { return m_valueType; }
    Ptr address() const noexcept { return m_address; }

private:
    type_t m_valueType;
    Ptr m_address;
};

template <class Ptr> class basic_array_view
{
public:
    basic_array_view(const type_t& valueType, Ptr address, uint64_t sizeBytes) noexcept
        : m_valueType(valueType), m_address(address), m_sizeBytes(sizeBytes)
    {
    }
    const type_t& value_type() const noexcept { return m_valueType; }
    Ptr address() const noexcept { return m_address; }
    uint64_t size_bytes() const noexcept { return m_sizeBytes; }

private:
    type_t m_valueType;
    Ptr m_address;
    uint64_t m_sizeBytes;
};

template <class Ptr> class basic_vector_view
{
public:
    basic_vector_view(const type_t& valueType, Ptr address) noexcept : m_valueType(valueType), m_address(address) {}
    const type_t& value_type() const noexcept { return m_valueType; }
    Ptr address() const noexcept { return m_address; }

private:
    type_t m_valueType;
    Ptr m_address;
};

template <class Ptr> class basic_range_view
{
public:
    basic_range_view(const type_t& valueType, Ptr address) noexcept : m_valueType(valueType), m_address(address) {}
    const type_t& value_type() const noexcept { return m_valueType; }
    Ptr address() const noexcept { return m_address; }

private:
    type_t m_valueType;
    Ptr m_address;
};

struct FieldInfo
{
    const char* m_name = nullptr;
    uint64_t m_offset = 0;
    type_t m_type;

    const char* name() const noexcept { return m_name; }
    const type_t& type() const noexcept { return m_type; }
    basic_any_view<ptr_t> operator[](ptr_t address) const noexcept
    {
        return basic_any_view<ptr_t>(m_type, detail::advance_bytes(address, m_offset));
    }
    basic_any_view<cptr_t> operator[](cptr_t address) const noexcept
    {
        return basic_any_view<cptr_t>(m_type, detail::advance_bytes(address, m_offset));
    }
};

inline FieldInfo detail::block_decoder::decode_field_info(const void* const* refs) noexcept
{
    URX_ASSERT(!empty());
    FieldInfo field;
    field.m_name = decode_name();
    field.m_offset = decode_offset();
    block_decoder inner(decode_sized_block());
    field.m_type = inner.decode_type(refs);
    return field;
}

// field_iterator: dereferencing decodes the field at the cursor and moves
// past it; increment does nothing.
class field_iterator
{
public:
    field_iterator(const void* const* refs, detail::block_decoder decoder) noexcept : m_refs(refs), m_decoder(decoder)
    {
    }
    FieldInfo operator*() noexcept { return m_decoder.decode_field_info(m_refs); }
    field_iterator& operator++() noexcept { return *this; }
    friend bool operator==(const field_iterator& a, const field_iterator& b) noexcept
    {
        return a.m_decoder == b.m_decoder;
    }
    friend bool operator!=(const field_iterator& a, const field_iterator& b) noexcept { return !(a == b); }

private:
    const void* const* m_refs;
    detail::block_decoder m_decoder;
};

struct field_range
{
    field_iterator m_begin;
    field_iterator m_end;
    field_iterator begin() const noexcept { return m_begin; }
    field_iterator end() const noexcept { return m_end; }
};

inline field_range make_field_range(const void* const* refs, std::pair<const uint8_t*, const uint8_t*> block) noexcept
{
    return field_range{field_iterator(refs, detail::block_decoder(block)),
                       field_iterator(refs, detail::block_decoder(block.second, block.second))};
}

// One method of an interface: its flags and the descriptions of the value it
// takes and the value it gives (the empty type where there is none).
struct MethodInfo
{
    uint32_t m_flags = 0;
    type_t m_inputType;
    type_t m_outputType;

    uint32_t flags() const noexcept { return m_flags; }
    const type_t& input_type() const noexcept { return m_inputType; }
    const type_t& output_type() const noexcept { return m_outputType; }
};

// The methods block of an interface's code, one method after another: its
// flags (varint), a sized block holding the input type's typed item, and one
// holding the output type's. The types take the interface's reference
// table. Like the fields, methods are decoded as they are read, so a view
// holds only pointers into the code.
class method_block
{
public:
    method_block() noexcept = default;
    method_block(const void* const* refs, std::pair<const uint8_t*, const uint8_t*> block) noexcept
        : m_refs(refs), m_decoder(block)
    {
    }

    // next: the method at the cursor, which moves past it; none at the end
    // of the block.
    optional_t<MethodInfo> next() noexcept
    {
        if (m_decoder.empty())
            return nullopt;
        MethodInfo method;
        method.m_flags = m_decoder.decode_glyth();
        detail::block_decoder input(m_decoder.decode_sized_block());
        method.m_inputType = input.decode_type(m_refs);
        detail::block_decoder output(m_decoder.decode_sized_block());
        method.m_outputType = output.decode_type(m_refs);
        return method;
    }

private:
    const void* const* m_refs = nullptr;
    detail::block_decoder m_decoder;
};

// The legacy serialisation descriptor: its helper copy-constructs (first
// operation) and destroys (third) objects.
class SerObjDescriptorHelper
{
public:
    virtual void CopyConstruct(void* destination, const void* source) const = 0;
    virtual void Construct(void* destination) const = 0;
    virtual void Destroy(void* address) const = 0;

protected:
    ~SerObjDescriptorHelper() = default;
};

}  // namespace rtti

struct SerObjDescriptor
{
    uint32_t m_unique;
    const char* m_name;
    uint32_t m_size;
    const void* m_fields;
    const rtti::SerObjDescriptorHelper* m_objectHelper;

    void m_constructor(void* destination, const void* source) const
    {
        m_objectHelper->CopyConstruct(destination, source);
    }
    void m_destructor(void* address) const { m_objectHelper->Destroy(address); }
};

namespace rtti
{

// Concepts: the views the decoder builds.
struct Any
{
};
struct Unknown : Any
{
};
struct UnknownPrimitive : Unknown
{
    typeid_t m_id;
};

template <class T> struct Primitive : Any
{
    using value_type = T;
    T& operator[](ptr_t address) const noexcept { return *static_cast<T*>(address); }
    const T& operator[](cptr_t address) const noexcept { return *static_cast<const T*>(address); }
};
template <class T> struct Fundamental : Primitive<T>
{
};
template <class T> struct Arithmetic : Fundamental<T>
{
};
template <class T> struct Integral : Arithmetic<T>
{
};
template <class T> struct Char : Integral<T>
{
};
template <class T> struct Signed : Integral<T>
{
};
template <class T> struct Unsigned : Integral<T>
{
};
template <class T> struct NonTrivial : Primitive<T>
{
};
template <class T> struct String : NonTrivial<T>
{
};
template <class T> struct StringView : Primitive<T>
{
};

template <class T> struct ConceptOf;

#define URX_RTTI_CONCEPT(T, Base, Id)                                                                                  \
    template <> struct ConceptOf<T> : Base<T>                                                                          \
    {                                                                                                                  \
        static constexpr uint32_t id = Id;                                                                             \
    };

URX_RTTI_CONCEPT(types::empty_t, Primitive, 0)
URX_RTTI_CONCEPT(char, Char, 1)
URX_RTTI_CONCEPT(char16_t, Char, 2)
URX_RTTI_CONCEPT(char32_t, Char, 3)
URX_RTTI_CONCEPT(basic_string_view<char>, StringView, 4)
URX_RTTI_CONCEPT(basic_string_view<char16_t>, StringView, 5)
URX_RTTI_CONCEPT(basic_string_view<char32_t>, StringView, 6)
URX_RTTI_CONCEPT(types::basic_string_t<char>, String, 7)
URX_RTTI_CONCEPT(types::basic_string_t<char16_t>, String, 8)
URX_RTTI_CONCEPT(types::basic_string_t<char32_t>, String, 9)
URX_RTTI_CONCEPT(int8_t, Signed, 16)
URX_RTTI_CONCEPT(uint8_t, Unsigned, 17)
URX_RTTI_CONCEPT(int16_t, Signed, 18)
URX_RTTI_CONCEPT(uint16_t, Unsigned, 19)
URX_RTTI_CONCEPT(int32_t, Signed, 20)
URX_RTTI_CONCEPT(uint32_t, Unsigned, 21)
URX_RTTI_CONCEPT(int64_t, Signed, 22)
URX_RTTI_CONCEPT(uint64_t, Unsigned, 23)
URX_RTTI_CONCEPT(any_t, NonTrivial, 32)
URX_RTTI_CONCEPT(bool, Integral, 33)
URX_RTTI_CONCEPT(guid_t, Primitive, 35)

#undef URX_RTTI_CONCEPT

// datetime_t is an unsigned 64-bit count, a type of its own only by id.
struct DateTimeConcept : Integral<datetime_t>
{
    static constexpr uint32_t id = 34;
};

// typeid_of: the id of a type of the table.
template <class T> constexpr typeid_t typeid_of() noexcept
{
    return static_cast<typeid_t>(ConceptOf<T>::id);
}

struct Pointer : Any
{
    type_t m_valueType;
};

struct Array : Any
{
    type_t m_valueType;
    uint64_t m_sizeBytes;
    const type_t& value_type() const noexcept { return m_valueType; }
    uint64_t size_bytes() const noexcept { return m_sizeBytes; }
};

struct Tuple : Any
{
    const void* const* m_refs;
    size_t m_size;
    std::pair<const uint8_t*, const uint8_t*> m_elements;
    size_t size() const noexcept { return m_size; }
    field_range elements() const noexcept { return make_field_range(m_refs, m_elements); }
};

struct Struct : Any
{
    const void* const* m_refs;
    const void* m_prototype;
    std::pair<const uint8_t*, const uint8_t*> m_bases;
    std::pair<const uint8_t*, const uint8_t*> m_members;
    const void* prototype() const noexcept { return m_prototype; }
    field_range bases() const noexcept { return make_field_range(m_refs, m_bases); }
    field_range members() const noexcept { return make_field_range(m_refs, m_members); }
};

// A described interface's methods made callable by number: the method's
// index in the interface's methods block, its input value and the place
// where its output value is built, both as the method's description says.
class IInvokable : public IObject
{
public:
    enum : uint32_t
    {
        uuid = 0x5A7E61C3
    };
    static constexpr iid_t IfaceId = uuid;
    static constexpr iid_t TypedUuid = uuid;

    virtual result_t Invoke(uint32_t method, const void* input, void* output) = 0;

protected:
    IInvokable() = default;
    IInvokable(const IInvokable&) = default;
    IInvokable(IInvokable&&) = default;
    IInvokable& operator=(const IInvokable&) = default;
    IInvokable& operator=(IInvokable&&) = default;
    ~IInvokable() = default;
};

// proxy_factory_t: makes an object of the interface whose calls go to
// `target`; the answer holds a reference for the caller.
using proxy_factory_t = retval<IObject*> (*)(const intrusive_ptr<IInvokable>& target);
// stub_factory_t: makes the IInvokable that calls the methods of `object`.
using stub_factory_t = intrusive_ptr<IInvokable> (*)(IObject* object);

struct Interface : NonTrivial<intrusive_ptr<IObject>>
{
    const void* const* m_refs;
    proxy_factory_t m_proxyFactory;
    stub_factory_t m_stubFactory;
    method_block m_methods;
    iid_t m_iid;
};

template <template <class...> class C> struct Container;

template <> struct Container<types::vector_t> : Any
{
    type_t m_valueType;
};

template <> struct Container<optional_t> : Any
{
    type_t m_valueType;
    basic_optional_view<ptr_t> operator[](ptr_t address) const noexcept
    {
        return basic_optional_view<ptr_t>(m_valueType, address);
    }
    basic_optional_view<cptr_t> operator[](cptr_t address) const noexcept
    {
        return basic_optional_view<cptr_t>(m_valueType, address);
    }
};

template <> struct Container<types::range_t> : Any
{
    type_t m_valueType;
    type_t m_vectorType;
};

using Vector = Container<types::vector_t>;
using Optional = Container<optional_t>;
using RangeContainer = Container<types::range_t>;

struct LegacyStruct : Any
{
    const SerObjDescriptor* m_legacyDescriptor;
};

namespace detail
{

template <class Operation, class... Args>
inline decltype(auto) DecodePrimitiveType(typeid_t id, Operation&& operation, Args&&... args)
{
    switch (static_cast<uint32_t>(id))
    {
    case 0:
        return operation(ConceptOf<types::empty_t>(), std::forward<Args>(args)...);
    case 1:
        return operation(ConceptOf<char>(), std::forward<Args>(args)...);
    case 2:
        return operation(ConceptOf<char16_t>(), std::forward<Args>(args)...);
    case 3:
        return operation(ConceptOf<char32_t>(), std::forward<Args>(args)...);
    case 4:
        return operation(ConceptOf<basic_string_view<char>>(), std::forward<Args>(args)...);
    case 5:
        return operation(ConceptOf<basic_string_view<char16_t>>(), std::forward<Args>(args)...);
    case 6:
        return operation(ConceptOf<basic_string_view<char32_t>>(), std::forward<Args>(args)...);
    case 7:
        return operation(ConceptOf<types::basic_string_t<char>>(), std::forward<Args>(args)...);
    case 8:
        return operation(ConceptOf<types::basic_string_t<char16_t>>(), std::forward<Args>(args)...);
    case 9:
        return operation(ConceptOf<types::basic_string_t<char32_t>>(), std::forward<Args>(args)...);
    case 16:
        return operation(ConceptOf<int8_t>(), std::forward<Args>(args)...);
    case 17:
        return operation(ConceptOf<uint8_t>(), std::forward<Args>(args)...);
    case 18:
        return operation(ConceptOf<int16_t>(), std::forward<Args>(args)...);
    case 19:
        return operation(ConceptOf<uint16_t>(), std::forward<Args>(args)...);
    case 20:
        return operation(ConceptOf<int32_t>(), std::forward<Args>(args)...);
    case 21:
        return operation(ConceptOf<uint32_t>(), std::forward<Args>(args)...);
    case 22:
        return operation(ConceptOf<int64_t>(), std::forward<Args>(args)...);
    case 23:
        return operation(ConceptOf<uint64_t>(), std::forward<Args>(args)...);
    case 32:
        return operation(ConceptOf<any_t>(), std::forward<Args>(args)...);
    case 33:
        return operation(ConceptOf<bool>(), std::forward<Args>(args)...);
    case 34:
        return operation(DateTimeConcept(), std::forward<Args>(args)...);
    case 35:
        return operation(ConceptOf<guid_t>(), std::forward<Args>(args)...);
    default:
    {
        UnknownPrimitive unknown;
        unknown.m_id = id;
        return operation(unknown, std::forward<Args>(args)...);
    }
    }
}

// The reference table holds functions as untyped pointers. Decoding takes
// the factories out of it, so a table holds every index its code names, as a
// generator's table does; a description without a table has no factories.
template <class Function> inline Function table_function(const void* const* refs, glyth_t index) noexcept
{
    return refs != nullptr ? reinterpret_cast<Function>(const_cast<void*>(refs[index])) : nullptr;
}

// The interface data that follows category 6: iid, the factories' indices in
// the table, methods.
inline Interface decode_interface(block_decoder& d, const void* const* refs) noexcept
{
    Interface view;
    view.m_refs = refs;
    view.m_iid = d.decode_fixed_size<uint32_t>();
    view.m_proxyFactory = table_function<proxy_factory_t>(refs, d.decode_glyth());
    view.m_stubFactory = table_function<stub_factory_t>(refs, d.decode_glyth());
    view.m_methods = method_block(refs, d.decode_sized_block());
    return view;
}

}  // namespace detail

// DecodeType: reads the category of the description's code, builds the view
// and returns operation(view, args...). Local type references are followed
// with the same operation and arguments.
template <class Operation, class... Args>
inline decltype(auto) DecodeType(const type_t& type, Operation&& operation, Args&&... args)
{
    using detail::TypeCategory;
    const string8_view code = type.code();
    const auto* begin = reinterpret_cast<const uint8_t*>(code.data());
    detail::block_decoder d(begin, begin + code.size());
    const auto category = static_cast<TypeCategory>(d.next());
    switch (category)
    {
    case TypeCategory::Primitive:
        return detail::DecodePrimitiveType(static_cast<typeid_t>(d.decode_index()), operation,
                                           std::forward<Args>(args)...);
    case TypeCategory::Pointer:
    {
        Pointer view;
        view.m_valueType = d.decode_type(type.refs);
        return operation(view, std::forward<Args>(args)...);
    }
    case TypeCategory::Array:
    {
        Array view;
        view.m_valueType = d.decode_type(type.refs);
        view.m_sizeBytes = type.size;
        return operation(view, std::forward<Args>(args)...);
    }
    case TypeCategory::Tuple:
    {
        Tuple view;
        view.m_refs = type.refs;
        view.m_size = d.decode_index();
        view.m_elements = d.decode_sized_block();
        return operation(view, std::forward<Args>(args)...);
    }
    case TypeCategory::Struct:
    {
        Struct view;
        view.m_refs = type.refs;
        const uint8_t prototype = d.decode_index();
        view.m_prototype = type.refs != nullptr ? type.refs[prototype] : nullptr;
        view.m_bases = d.decode_sized_block();
        view.m_members = d.decode_sized_block();
        return operation(view, std::forward<Args>(args)...);
    }
    case TypeCategory::Interface:
    {
        const Interface view = detail::decode_interface(d, type.refs);
        return operation(view, std::forward<Args>(args)...);
    }
    case TypeCategory::Vector:
    {
        Vector view;
        view.m_valueType = d.decode_type(type.refs);
        return operation(view, std::forward<Args>(args)...);
    }
    case TypeCategory::Optional:
    {
        Optional view;
        view.m_valueType = d.decode_type(type.refs);
        return operation(view, std::forward<Args>(args)...);
    }
    case TypeCategory::ObjPtr:
    {
        const uint8_t index = d.decode_index();
        const auto* descriptor = static_cast<const detail::TypeDescriptor*>(type.refs[index]);
        const type_t referenced = descriptor->GetType();
        const string8_view rcode = referenced.code();
        const auto* rbegin = reinterpret_cast<const uint8_t*>(rcode.data());
        detail::block_decoder rd(rbegin, rbegin + rcode.size());
        if (rd.empty() || rd.decode<TypeCategory>() != TypeCategory::Interface)
            return operation(Unknown(), std::forward<Args>(args)...);
        const Interface view = detail::decode_interface(rd, referenced.refs);
        return operation(view, std::forward<Args>(args)...);
    }
    case TypeCategory::Range:
    {
        RangeContainer view;
        detail::block_decoder valueBlock(d.decode_sized_block());
        view.m_valueType = valueBlock.decode_type(type.refs);
        detail::block_decoder vectorBlock(d.decode_sized_block());
        view.m_vectorType = vectorBlock.decode_type(type.refs);
        return operation(view, std::forward<Args>(args)...);
    }
    case TypeCategory::LegacyStruct:
    {
        LegacyStruct view;
        view.m_legacyDescriptor = reinterpret_cast<const SerObjDescriptor*>(type.refs);
        return operation(view, std::forward<Args>(args)...);
    }
    case TypeCategory::LocalTypeRef:
    {
        // Dispatched in this one's place, with the same operation and arguments.
        const uint8_t index = d.decode_index();
        const auto* descriptor = static_cast<const detail::TypeDescriptor*>(type.refs[index]);
        return DecodeType(descriptor->GetType(), std::forward<Operation>(operation), std::forward<Args>(args)...);
    }
    default:
        return operation(Unknown(), std::forward<Args>(args)...);
    }
}

namespace detail
{
inline type_t make_inline_type(uint64_t size, type_traits_t traits, string8_view code) noexcept
{
    type_t type;
    type.refs = nullptr;
    type.size = size;
    type.traits = traits;
    type.flags = InlinedCode;
    type.code_storage = code_storage_t(static_string<char, 15>(code));
    return type;
}

// The compile-time form, for descriptions that are constants of the program.
template <char... Cs>
constexpr type_t make_inline_type(uint64_t size, type_traits_t traits, std::integer_sequence<char, Cs...> code) noexcept
{
    return type_t{nullptr, size, traits, InlinedCode, code_storage_t(code)};
}
}  // namespace detail

// The descriptions of program types are constants built by the compiler: no
// first-call initialisation and no guard tested on each call, and usable
// from any other static's initialisation or destruction.
template <class T> struct type_of_impl;

template <> struct type_of_impl<types::empty_t>
{
    static constexpr type_t value =
        detail::make_inline_type(0, static_cast<type_traits_t>(31), std::integer_sequence<char, '\x01', '\x00'>());
};

template <> struct type_of_impl<int32_t>
{
    static constexpr type_t value =
        detail::make_inline_type(4, static_cast<type_traits_t>(30), std::integer_sequence<char, '\x01', '\x14'>());
};

// type_of: the description of the empty type or of the signed 32-bit integer.
template <class T> constexpr const type_t& type_of() noexcept
{
    return type_of_impl<T>::value;
}

}  // namespace rtti
}  // namespace urx
