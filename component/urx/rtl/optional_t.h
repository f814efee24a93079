// urx::optional_t: a value built in place, or none. Reading an empty optional
// is a programming error (an assertion), never an exception.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "urx_assert.h"

namespace urx
{

// The explicit int constructor keeps nullopt_t from being built out of empty braces, so only the
// named constant nullopt stands for the empty state.
struct nullopt_t
{
    explicit constexpr nullopt_t(int) {}
};
inline constexpr nullopt_t nullopt{0};

namespace optional_detail
{

// The union stops the compiler from constructing or destroying m_value on its own; m_initialized
// alone records whether a value lives there, and m_dummy gives the union an active member without
// building a ValueType.
template <class ValueType, bool TriviallyDestructible = std::is_trivially_destructible_v<ValueType>>
struct StorageDestructor
{
    union
    {
        char m_dummy;
        ValueType m_value;
    };
    bool m_initialized;

    StorageDestructor() noexcept : m_dummy(0), m_initialized(false) {}
    StorageDestructor(const StorageDestructor&) = delete;
    StorageDestructor& operator=(const StorageDestructor&) = delete;
    // Ends the live value, if any, when the optional ends.
    ~StorageDestructor() { destroy(); }

    void destroy() noexcept
    {
        if (m_initialized)
        {
            m_value.~ValueType();
            // Clearing the flag lets destroy run again (for example reset() and then the
            // destructor) without ending the value twice.
            m_initialized = false;
        }
    }
};

// For trivially destructible values the destructor stays defaulted, so the optional is itself
// trivially destructible and destroy only clears the flag.
template <class ValueType> struct StorageDestructor<ValueType, true>
{
    union
    {
        char m_dummy;
        ValueType m_value;
    };
    bool m_initialized;

    StorageDestructor() noexcept : m_dummy(0), m_initialized(false) {}
    StorageDestructor(const StorageDestructor&) = delete;
    StorageDestructor& operator=(const StorageDestructor&) = delete;
    ~StorageDestructor() = default;

    void destroy() noexcept { m_initialized = false; }
};

template <class ValueType> struct Storage : StorageDestructor<ValueType>
{
    template <class... Args> void construct_emplace(Args&&... args)
    {
        ::new (static_cast<void*>(std::addressof(this->m_value))) ValueType(std::forward<Args>(args)...);
        // The flag is set only after the constructor returns, so a throwing constructor leaves the
        // storage marked empty; the caller must have emptied it first.
        this->m_initialized = true;
    }
    void copy_construct(const Storage& other)
    {
        // An empty source leaves this storage empty.
        if (other.m_initialized)
            construct_emplace(other.m_value);
    }
    void move_construct(Storage&& other)
    {
        // The source keeps its flag: its moved-from value stays alive and is ended by the source's
        // own reset or destructor.
        if (other.m_initialized)
            construct_emplace(std::move(other.m_value));
    }
};

}  // namespace optional_detail

template <class ValueType> class optional_t : private optional_detail::Storage<ValueType>
{
    using base = optional_detail::Storage<ValueType>;

public:
    using value_type = ValueType;

    optional_t() noexcept = default;
    optional_t(nullopt_t) noexcept {}
    optional_t(const ValueType& value) { this->construct_emplace(value); }
    optional_t(ValueType&& value) { this->construct_emplace(std::move(value)); }
    optional_t(const optional_t& other) : base() { this->copy_construct(other); }
    // Noexcept exactly when ValueType's move constructor is.
    optional_t(optional_t&& other) noexcept(std::is_nothrow_move_constructible_v<ValueType>) : base()
    {
        this->move_construct(std::move(other));
    }

    optional_t& operator=(const optional_t& other)
    {
        // The self-check keeps reset() from ending the value that is about to be copied; because
        // reset runs first, a throwing copy leaves this optional empty.
        if (this != &other)
        {
            reset();
            this->copy_construct(other);
        }
        return *this;
    }
    optional_t& operator=(optional_t&& other) noexcept(std::is_nothrow_move_constructible_v<ValueType>)
    {
        if (this != &other)
        {
            reset();
            this->move_construct(std::move(other));
        }
        return *this;
    }
    optional_t& operator=(nullopt_t) noexcept
    {
        reset();
        return *this;
    }
    // Replaces the value by reset and construction rather than by ValueType's assignment.
    optional_t& operator=(const ValueType& value)
    {
        reset();
        this->construct_emplace(value);
        return *this;
    }
    optional_t& operator=(ValueType&& value)
    {
        reset();
        this->construct_emplace(std::move(value));
        return *this;
    }

    bool has_value() const noexcept { return this->m_initialized; }
    bool is_empty() const noexcept { return !this->m_initialized; }
    explicit operator bool() const noexcept { return this->m_initialized; }

    ValueType& value()
    {
        // Only an assertion guards reading an empty optional; no exception is thrown.
        URX_ASSERT(this->m_initialized);
        return this->m_value;
    }
    const ValueType& value() const
    {
        URX_ASSERT(this->m_initialized);
        return this->m_value;
    }
    ValueType& get() { return value(); }
    const ValueType& get() const { return value(); }
    ValueType& operator*() { return value(); }
    const ValueType& operator*() const { return value(); }
    ValueType* operator->()
    {
        URX_ASSERT(this->has_value());
        return std::addressof(this->m_value);
    }
    const ValueType* operator->() const
    {
        URX_ASSERT(this->has_value());
        return std::addressof(this->m_value);
    }

    void reset() noexcept { this->destroy(); }
    void clear() noexcept { this->destroy(); }

    void swap(optional_t& other)
    {
        // Two values swap in place; with one value, it is move-constructed into the empty side and
        // the source is reset; two empties do nothing.
        if (has_value() && other.has_value())
        {
            using std::swap;
            swap(this->m_value, other.m_value);
        }
        else if (has_value())
        {
            other.construct_emplace(std::move(this->m_value));
            reset();
        }
        else if (other.has_value())
        {
            this->construct_emplace(std::move(other.m_value));
            other.reset();
        }
    }

    // Empty orders before any value; two empties are equal.
    friend bool operator==(const optional_t& a, const optional_t& b)
    {
        if (a.has_value() != b.has_value())
            return false;
        // The flags already match here, so either both are empty (equal) or both values are
        // compared.
        return !a.has_value() || a.m_value == b.m_value;
    }
    friend bool operator!=(const optional_t& a, const optional_t& b) { return !(a == b); }
    friend bool operator<(const optional_t& a, const optional_t& b)
    {
        // Nothing orders below an empty right side, so two empties are not less; an empty left
        // side with a value on the right is less.
        if (!b.has_value())
            return false;
        return !a.has_value() || a.m_value < b.m_value;
    }
    friend bool operator>(const optional_t& a, const optional_t& b) { return b < a; }
    friend bool operator<=(const optional_t& a, const optional_t& b) { return !(b < a); }
    friend bool operator>=(const optional_t& a, const optional_t& b) { return !(a < b); }
};

// The type decays, so a string literal gives optional_t<const char*> and a const int& gives
// optional_t<int>.
template <class T> inline optional_t<std::decay_t<T>> make_optional(T&& value)
{
    return optional_t<std::decay_t<T>>(std::forward<T>(value));
}

}  // namespace urx
