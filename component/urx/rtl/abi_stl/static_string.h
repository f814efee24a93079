// urx::static_string: a string of fixed capacity N that never touches the
// heap. The last of its N + 1 characters holds N minus the size (zero when
// full, doubling as the terminator). Appends beyond N truncate silently.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "char_traits.h"
#include "standard_string.h"
#include "urx_assert.h"

namespace urx
{

template <class C, size_t N, class Traits = char_traits<C>> class static_string_storage
{
    static_assert(N <= 255, "the spare character holds the free room");

public:
    using value_type = C;
    using traits_type = Traits;
    using cleanup_strategy = memory_cleanup_strategy::DoNothingStrategy<C>;
    using snapshot_type = static_string_snapshot<C>;

    static constexpr size_t max_size() noexcept { return N; }

    static_string_storage() noexcept
    {
        std::memset(data, 0, sizeof(data));
        data[N] = static_cast<C>(N);
    }

    snapshot_type snapshot() const noexcept
    {
        C* d = const_cast<C*>(data);
        return snapshot_type{d, N - static_cast<unsigned char>(data[N]), N};
    }

    void set_size(size_t n) noexcept
    {
        URX_ASSUME(n <= N);
        if (n > N)
            n = N;
        data[n] = C();
        data[N] = static_cast<C>(N - n);
    }

    template <class Filler> C* grow_and_replace(const snapshot_type&, size_t, size_t, size_t, const Filler&) noexcept
    {
        return nullptr;
    }

    C data[N + 1];
};

template <class C, size_t N>
class static_string : public detail::standard_string<static_string<C, N>, static_string_storage<C, N>>
{
    using base = detail::standard_string<static_string<C, N>, static_string_storage<C, N>>;

public:
    using view_type = typename base::view_type;

    static_string() noexcept = default;

    // From a compile-time list of characters.
    template <C... Cs> explicit static_string(std::integer_sequence<C, Cs...>) noexcept
    {
        static_assert(sizeof...(Cs) <= N, "too many characters");
        const C chars[] = {Cs..., C()};
        char_traits<C>::copy(this->m_storage.data, chars, sizeof...(Cs));
        this->m_storage.set_size(sizeof...(Cs));
    }

    // From a view; a view longer than N throws std::bad_alloc.
    explicit static_string(view_type text)
    {
        if (!this->try_resize(text.size(), C()))
            throw std::bad_alloc();
        char_traits<C>::copy(this->m_storage.data, text.data(), text.size());
    }

    friend bool operator==(const static_string& a, view_type b) noexcept { return a.compare(b) == 0; }
    friend bool operator!=(const static_string& a, view_type b) noexcept { return a.compare(b) != 0; }
    friend bool operator==(const static_string& a, const static_string& b) noexcept { return a.compare(b.view()) == 0; }
    friend bool operator!=(const static_string& a, const static_string& b) noexcept { return !(a == b); }
};

using property_name = static_string<char, 31>;

}  // namespace urx
