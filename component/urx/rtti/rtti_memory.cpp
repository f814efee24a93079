/*
 * Destroys and copy-constructs values whose type is known only through a type_t description. Each
 * public function first tests one trait bit. In assertion builds, trivially destructible values
 * are only marked with a fill byte; trivially copyable values are copied with memcpy. Any other
 * type goes through DecodeType, which passes the decoded view to a function object that picks the
 * matching *_impl overload. Arrays, tuples, structs, vectors and optionals call back into the
 * public functions for their parts, and run copies are guarded so that an exception destroys the
 * copies already made, last first.
 */
#include "rtti_memory.h"

#include <cstring>
#include <new>

#include "aligned_storage.h"
#include "rtti_any.h"
#include "string_t.h"
#include "vector_t.h"

namespace urx
{
namespace rtti
{
namespace detail
{

// The debug build of the framework (the one with assertions) marks the
// storage of destroyed trivially destructible values.
inline void debug_fill(ptr_t address, size_t n) noexcept
{
#if !defined(URX_DISABLE_ASSERTIONS)
    // An empty range writes nothing, so zero-size values never reach memset.
    if (n != 0)
        std::memset(address, 0xDE, n);
#else
    (void)address;
    (void)n;
#endif
}

// Every described vector has the layout of the byte vector.
using byte_vector = types::vector_t<unsigned char>;

// ---- destruction -------------------------------------------------------

inline void destroy_impl(const Any&, ptr_t) noexcept
{
    // Reached by any view without a more specific overload, such as Unknown or a primitive whose
    // description lacks the trivially-destructible bit; builds without assertions do nothing here.
    URX_ASSERT(false && "unknown type");
}

// T is deduced from the view's base, so the string concepts run their string type's destructor.
template <class T> inline void destroy_impl(const String<T>&, ptr_t address) noexcept
{
    static_cast<T*>(address)->~T();
}

inline void destroy_impl(const NonTrivial<any_t>&, ptr_t address) noexcept
{
    static_cast<any_t*>(address)->~any_t();
}

inline void destroy_impl(const Interface&, ptr_t address) noexcept
{
    // The slot holds a raw IObject pointer that owns one reference; a null slot holds none.
    IObject* object = *static_cast<IObject* const*>(address);
    if (object != nullptr)
        intrusive_ptr_release(object);
}

inline void destroy_impl(const Array& view, ptr_t address) noexcept
{
    // The array's byte size comes from the description, so the element count is m_sizeBytes
    // divided by the element size.
    rtti::destroy_backward(view.m_valueType, address, advance_bytes(address, static_cast<size_t>(view.m_sizeBytes)));
}

inline void destroy_impl(const Optional& view, ptr_t address) noexcept
{
    // The flag lives right after the value bytes; an empty optional's value bytes are left
    // untouched.
    if (get_optional_initialized_ref(view.m_valueType, address))
        rtti::destroy(view.m_valueType, address);
}

inline void destroy_fields(field_range fields, ptr_t address) noexcept
{
    // Dereferencing a field_iterator decodes the field and moves past it, and ++ does nothing, so
    // each pass must dereference exactly once or fields are skipped.
    for (field_iterator it = fields.begin(), end = fields.end(); it != end; ++it)
        (*it)[address].destroy();
}

inline void destroy_impl(const Struct& view, ptr_t address) noexcept
{
    // Bases are destroyed before members, each in code order.
    destroy_fields(view.bases(), address);
    destroy_fields(view.members(), address);
}

inline void destroy_impl(const Tuple& view, ptr_t address) noexcept
{
    destroy_fields(view.elements(), address);
}

inline void destroy_impl(const Vector& view, ptr_t address) noexcept
{
    auto* vector = static_cast<byte_vector*>(address);
    rtti::destroy_backward(view.m_valueType, vector->data(), vector->data() + vector->size());
    // The vector is read as a byte vector, so size() is a byte count and data()+size() is the end
    // of the last element.
    vector->~byte_vector();  // bytes need no destruction: frees the buffer, releases the allocator
}

inline void destroy_impl(const LegacyStruct& view, ptr_t address) noexcept
{
    view.m_legacyDescriptor->m_destructor(address);
}

template <class View>
inline void destroy_backward_impl(const View& view, const type_t& type, ptr_t begin, ptr_t end) noexcept
{
    // Walks back by the element size: with size 8 and 24 bytes, it destroys at offsets 16, 8, then
    // 0.
    const size_t stride = static_cast<size_t>(type.size);
    ptr_t cursor = end;
    while (cursor != begin)
    {
        cursor = withdraw_bytes(cursor, stride);
        destroy_impl(view, cursor);
    }
}

// DecodeType calls this object with the decoded view, and overload resolution then picks the
// destroy_impl for that view.
struct destroy_lambda
{
    template <class View> void operator()(const View& view, ptr_t address) const noexcept
    {
        destroy_impl(view, address);
    }
};

struct destroy_backward_lambda
{
    template <class View> void operator()(const View& view, const type_t& type, ptr_t begin, ptr_t end) const noexcept
    {
        destroy_backward_impl(view, type, begin, end);
    }
};

// Destroys [begin, end) backwards when the scope of a run copy is left by
// an exception; `end` follows the copies as they are made.
template <class View> class destroy_backward_guard
{
public:
    // Holding begin and end by reference lets the guard see how far the copy loop has got; the
    // exception count taken here lets the destructor act only when a new exception is unwinding.
    destroy_backward_guard(const View& view, const type_t& type, ptr_t& begin, ptr_t& end) noexcept
        : typeConcept(view), type(type), begin(begin), end(end), m_exceptions(std::uncaught_exceptions())
    {
    }
    ~destroy_backward_guard()
    {
        if (std::uncaught_exceptions() > m_exceptions)
            destroy_backward_impl(typeConcept, type, begin, end);
    }

    const View& typeConcept;
    const type_t& type;
    ptr_t& begin;
    ptr_t& end;

private:
    int m_exceptions;
};

// ---- copying -----------------------------------------------------------

inline void copy_construct_impl(const Any&, ptr_t, cptr_t)
{
    URX_ASSERT(false && "unknown type");
}

// Covers string and any_t views; Interface has its own, more specific overload.
template <class T> inline void copy_construct_impl(const NonTrivial<T>&, ptr_t address, cptr_t other)
{
    ::new (address) T(*static_cast<const T*>(other));
}

inline void copy_construct_impl(const Interface&, ptr_t address, cptr_t other)
{
    // Copies the pointer bits and takes one more reference, matching the release in destroy_impl.
    IObject* object = *static_cast<IObject* const*>(other);
    *static_cast<IObject**>(address) = object;
    if (object != nullptr)
        intrusive_ptr_add_ref(object);
}

inline void copy_construct_impl(const Array& view, ptr_t address, cptr_t other)
{
    rtti::copy_construct_forward(view.m_valueType, other, advance_bytes(other, static_cast<size_t>(view.m_sizeBytes)),
                                 address);
}

inline void copy_fields(field_range fields, ptr_t address, cptr_t other)
{
    for (field_iterator it = fields.begin(), end = fields.end(); it != end; ++it)
    {
        // Dereferenced once per pass, for the same reason as in destroy_fields.
        const FieldInfo field = *it;
        // Each field is built at the same offset in the destination as in the source.
        rtti::copy_construct(field.type(), advance_bytes(address, static_cast<size_t>(field.m_offset)),
                             advance_bytes(other, static_cast<size_t>(field.m_offset)));
    }
}

inline void copy_construct_impl(const Tuple& view, ptr_t address, cptr_t other)
{
    copy_fields(view.elements(), address, other);
}

inline void copy_construct_impl(const Struct& view, ptr_t address, cptr_t other)
{
    copy_fields(view.bases(), address, other);
    copy_fields(view.members(), address, other);
}

// A vector is built aside and published with one byte copy of the vector
// object; the destination is not touched when an element copy throws.
inline void copy_construct_impl(const Vector& view, ptr_t address, cptr_t other)
{
    const auto* source = static_cast<const byte_vector*>(other);
    urx::detail::make_aligned_storage_for<byte_vector>::type local;
    // The buffer has the source's byte size and allocator; default_init leaves the bytes unset
    // until the elements are copied into them.
    byte_vector& copy = local.construct<byte_vector>(source->size(), default_init, source->get_allocator());
    try
    {
        rtti::copy_construct_forward(view.m_valueType, source->data(), source->data() + source->size(), copy.data());
    }
    catch (...)
    {
        // The guarded run copy has already destroyed the elements it built, so only the buffer is
        // released here.
        local.destroy<byte_vector>();
        throw;
    }
    // local is not destroyed afterwards, so the buffer is owned by the vector at address alone.
    std::memcpy(address, static_cast<const void*>(&copy), sizeof(byte_vector));
}

inline void copy_construct_impl(const Optional& view, ptr_t address, cptr_t other)
{
    const bool initialized = get_optional_initialized_ref(view.m_valueType, other);
    // The flag is set before the value is copied.
    get_optional_initialized_ref(view.m_valueType, address) = initialized;
    if (initialized)
        rtti::copy_construct(view.m_valueType, address, other);
}

inline void copy_construct_impl(const LegacyStruct& view, ptr_t address, cptr_t other)
{
    // Goes to the helper's CopyConstruct.
    view.m_legacyDescriptor->m_constructor(address, other);
}

template <class View>
inline void copy_construct_forward_impl(const View& view, const type_t& type, cptr_t begin, cptr_t end, ptr_t out)
{
    const size_t stride = static_cast<size_t>(type.size);
    // Only current advances, after each copy succeeds. With stride 16 and a throw on the third
    // copy, current is out+32, so the guard destroys the copies at 16 and then 0.
    ptr_t first = out;
    ptr_t current = out;
    destroy_backward_guard<View> guard(view, type, first, current);
    for (cptr_t source = begin; source != end; source = advance_bytes(source, stride))
    {
        copy_construct_impl(view, current, source);
        current = advance_bytes(current, stride);
    }
}

struct copy_construct_lambda
{
    template <class View> void operator()(const View& view, ptr_t address, cptr_t other) const
    {
        copy_construct_impl(view, address, other);
    }
};

struct copy_construct_forward_lambda
{
    template <class View>
    void operator()(const View& view, const type_t& type, cptr_t begin, cptr_t end, ptr_t out) const
    {
        copy_construct_forward_impl(view, type, begin, end, out);
    }
};

}  // namespace detail

void destroy(const type_t& type, ptr_t address) noexcept
{
    if (type.is_trivially_destructible())
    {
        // No decoding happens; assertion builds only mark the bytes.
        detail::debug_fill(address, static_cast<size_t>(type.size));
        return;
    }
    DecodeType(type, detail::destroy_lambda(), address);
}

void destroy_backward(const type_t& type, ptr_t begin, ptr_t end) noexcept
{
    if (type.is_trivially_destructible())
    {
        if (begin != end)
            detail::debug_fill(begin, static_cast<size_t>(static_cast<char*>(end) - static_cast<char*>(begin)));
        return;
    }
    DecodeType(type, detail::destroy_backward_lambda(), type, begin, end);
}

void copy_construct(const type_t& type, ptr_t address, cptr_t other)
{
    if (type.is_trivially_copyable())
    {
        // memcpy is not called for a zero-size type.
        if (type.size != 0)
            std::memcpy(address, other, static_cast<size_t>(type.size));
        return;
    }
    DecodeType(type, detail::copy_construct_lambda(), address, other);
}

void copy_construct_forward(const type_t& type, cptr_t begin, cptr_t end, ptr_t out)
{
    if (type.is_trivially_copyable())
    {
        // One memcpy copies the whole run, whatever its element count.
        if (begin != end)
            std::memcpy(out, begin,
                        static_cast<size_t>(static_cast<const char*>(end) - static_cast<const char*>(begin)));
        return;
    }
    DecodeType(type, detail::copy_construct_forward_lambda(), type, begin, end, out);
}

}  // namespace rtti
}  // namespace urx
