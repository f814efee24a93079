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

    // From a compile-time list of characters, usable in constant
    // expressions, which must initialise every one of the N + 1 characters:
    // each is given in the member initializer.
    template <C... Cs>
    constexpr explicit static_string_storage(std::integer_sequence<C, Cs...> chars) noexcept
        : static_string_storage(chars, std::make_index_sequence<N + 1>())
    {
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

private:
    template <C... Cs, size_t... Is>
    constexpr static_string_storage(std::integer_sequence<C, Cs...>, std::index_sequence<Is...>) noexcept
        : data{char_at<Cs...>(Is)...}
    {
        static_assert(sizeof...(Cs) <= N, "too many characters");
    }

    // char_at: the character at position i of a string holding Cs: the
    // characters, zeros up to the spare one, which holds the free room.
    template <C... Cs> static constexpr C char_at(size_t i) noexcept
    {
        const C chars[] = {Cs..., C()};
        if (i < sizeof...(Cs))
            return chars[i];
        return i == N ? static_cast<C>(N - sizeof...(Cs)) : C();
    }
};

template <class C, size_t N>
class static_string : public detail::standard_string<static_string<C, N>, static_string_storage<C, N>>
{
    using base = detail::standard_string<static_string<C, N>, static_string_storage<C, N>>;

public:
    using view_type = typename base::view_type;

    static_string() noexcept = default;

    // From a compile-time list of characters; a constant expression, so
    // that a static string made this way is built by the compiler.
    template <C... Cs>
    constexpr explicit static_string(std::integer_sequence<C, Cs...> chars) noexcept
        : base(static_string_storage<C, N>(chars))
    {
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
