// Text converters: stateless classes, one per encoding, that turn one
// character (as char32_t) into code units and back, and a two-pass routine
// that converts a whole text into a framework string: the first pass
// validates and measures, the second writes into storage sized exactly.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "range_t.h"
#include "result_code.h"
#include "string_t.h"
#include "urx_assert.h"

namespace urx
{
namespace text
{

template <class T, size_t MaxCharSize, size_t FixedCharSize> struct CharConverterBase
{
    using CharUnitType = T;
    static constexpr size_t maxCharSize = MaxCharSize;
    static constexpr size_t fixedCharSize = FixedCharSize;
};

// The C library's multibyte encoding of the current C locale. Every call
// starts from a fresh conversion state: nothing carries over between
// characters.
struct MbCharConverter : CharConverterBase<char, 8, 0>
{
    static size_t EncodeCharSize(char32_t c) noexcept
    {
        char scratch[maxCharSize];
        return EncodeChar(c, scratch);
    }

    static size_t EncodeChar(char32_t c, char* out) noexcept
    {
        if (c == 0)
        {
            out[0] = '\0';
            return 1;
        }
        // Room for any locale's longest character, though at most 8 bytes are kept.
        char scratch[maxCharSize < MB_LEN_MAX ? MB_LEN_MAX : maxCharSize];
        std::mbstate_t state;
        std::memset(&state, 0, sizeof(state));
        const size_t n = std::wcrtomb(scratch, static_cast<wchar_t>(c), &state);
        if (n == static_cast<size_t>(-1) || n > maxCharSize)
            return 0;
        std::memcpy(out, scratch, n);
        return n;
    }

    static size_t DecodeChar(const char* src_begin, const char* src_end, char32_t& c) noexcept
    {
        URX_ASSERT(src_begin != src_end);
        if (src_begin == src_end)
            return 0;
        if (*src_begin == '\0')
        {
            c = 0;
            return 1;
        }
        std::mbstate_t state;
        std::memset(&state, 0, sizeof(state));
        wchar_t wc = 0;
        const size_t n = std::mbrtowc(&wc, src_begin, static_cast<size_t>(src_end - src_begin), &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2))
            return 0;
        c = static_cast<char32_t>(wc);
        return n == 0 ? 1 : n;
    }

    static size_t DecodeCharSize(const char* begin, const char* end) noexcept
    {
        char32_t c = 0;
        return DecodeChar(begin, end, c);
    }
};

struct Utf8CharConverter : CharConverterBase<char, 8, 0>
{
    static size_t EncodeCharSize(char32_t c) noexcept
    {
        if (c < 0x80)
            return 1;
        if (c < 0x800)
            return 2;
        if (c <= 0xFFFF)
            return 3;
        if (c > 0x10FFFF)
            return 0;
        return 4;
    }

    // EncodeChar: surrogate values are written as three units like any other
    // value up to 0xFFFF.
    static size_t EncodeChar(char32_t c, char* out) noexcept
    {
        const size_t n = EncodeCharSize(c);
        switch (n)
        {
        case 1:
            out[0] = static_cast<char>(c);
            break;
        case 2:
            out[0] = static_cast<char>(0xC0 | ((c >> 6) & 0x1F));
            out[1] = static_cast<char>(0x80 | (c & 0x3F));
            break;
        case 3:
            out[0] = static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
            out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (c & 0x3F));
            break;
        case 4:
            out[0] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
            out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[3] = static_cast<char>(0x80 | (c & 0x3F));
            break;
        default:
            break;
        }
        return n;
    }

    // DecodeChar: the shortest form only, up to 0x10FFFF; surrogate values
    // pass as their own values, as the encoder writes them.
    static size_t DecodeChar(const char* src_begin, const char* src_end, char32_t& c) noexcept
    {
        URX_ASSERT(src_begin != src_end);
        if (src_begin == src_end)
            return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(src_begin);
        const size_t avail = static_cast<size_t>(src_end - src_begin);
        const unsigned b0 = p[0];
        size_t n = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if (b0 < 0x80)
        {
            c = b0;
            return 1;
        }
        if ((b0 & 0xE0) == 0xC0)
        {
            n = 2;
            value = b0 & 0x1F;
            minimum = 0x80;
        }
        else if ((b0 & 0xF0) == 0xE0)
        {
            n = 3;
            value = b0 & 0x0F;
            minimum = 0x800;
        }
        else if ((b0 & 0xF8) == 0xF0)
        {
            n = 4;
            value = b0 & 0x07;
            minimum = 0x10000;
        }
        else
        {
            return 0;
        }
        if (avail < n)
            return 0;
        for (size_t i = 1; i < n; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return 0;
            value = (value << 6) | (p[i] & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF)
            return 0;
        c = value;
        return n;
    }

    static size_t DecodeCharSize(const char* begin, const char* end) noexcept
    {
        char32_t c = 0;
        return DecodeChar(begin, end, c);
    }
};

namespace detail
{

template <class T> struct Utf16CharConverterBase : CharConverterBase<T, 2, 0>
{
    static size_t EncodeCharSize(char32_t c) noexcept
    {
        if (c < 0x10000)
            return 1;
        return c <= 0x10FFFF ? 2 : 0;
    }

    // EncodeChar: surrogate values are written as one unit of their own.
    static size_t EncodeChar(char32_t c, T* out) noexcept
    {
        if (c > 0x10FFFF)
            return 0;
        if (c > 0xFFFF)
        {
            out[0] = static_cast<T>(0xD800 + ((c - 0x10000) >> 10));
            out[1] = static_cast<T>(0xDC00 + (c & 0x3FF));
            return 2;
        }
        out[0] = static_cast<T>(c);
        return 1;
    }

    // DecodeChar: a high surrogate followed by a low one is a pair; any other
    // unit, an unpaired surrogate included, is its own value. Never fails.
    static size_t DecodeChar(const T* s, const T* e, char32_t& c) noexcept
    {
        URX_ASSERT(s != e);
        if (s == e)
            return 0;
        const char32_t first = static_cast<char32_t>(s[0]) & 0xFFFF;
        if (first >= 0xD800 && first <= 0xDBFF && e - s >= 2)
        {
            const char32_t second = static_cast<char32_t>(s[1]) & 0xFFFF;
            if (second >= 0xDC00 && second <= 0xDFFF)
            {
                c = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
                return 2;
            }
        }
        c = first;
        return 1;
    }

    static size_t DecodeCharSize(const T* s, const T* e) noexcept
    {
        char32_t c = 0;
        return DecodeChar(s, e, c);
    }
};

}  // namespace detail

// One unit per character, value unchanged; no validation.
template <class T> struct FixedCharConverter : CharConverterBase<T, 1, 1>
{
    static size_t EncodeCharSize(char32_t /*c*/) noexcept { return 1; }
    static size_t EncodeChar(char32_t c, T* out) noexcept
    {
        out[0] = static_cast<T>(c);
        return 1;
    }
    static size_t DecodeChar(const T* src_begin, const T* src_end, char32_t& c) noexcept
    {
        URX_ASSERT(src_begin != src_end);
        if (src_begin == src_end)
            return 0;
        c = static_cast<char32_t>(*src_begin);
        return 1;
    }
    static size_t DecodeCharSize(const T* begin, const T* end) noexcept { return begin == end ? 0 : 1; }
};

// A character the base cannot encode is written as `defaultCharacter`.
template <class BaseConverter, char32_t defaultCharacter> struct DefaultCharacterAdapter : BaseConverter
{
    static size_t EncodeCharSize(char32_t c) noexcept
    {
        const size_t n = BaseConverter::EncodeCharSize(c);
        return n != 0 ? n : BaseConverter::EncodeCharSize(defaultCharacter);
    }
    static size_t EncodeChar(char32_t c, typename BaseConverter::CharUnitType* out) noexcept
    {
        const size_t n = BaseConverter::EncodeChar(c, out);
        return n != 0 ? n : BaseConverter::EncodeChar(defaultCharacter, out);
    }
};

namespace detail
{

template <class Out> struct ConversionResultTraits
{
    using by_value_type = Out;
};

// Default converters by unit type.
template <class T> struct DefaultConverter;
template <> struct DefaultConverter<char>
{
    using type = MbCharConverter;
};
template <> struct DefaultConverter<wchar_t>
{
    using type = FixedCharConverter<wchar_t>;
};
template <> struct DefaultConverter<char16_t>
{
    using type = Utf16CharConverterBase<char16_t>;
};
template <> struct DefaultConverter<char32_t>
{
    using type = FixedCharConverter<char32_t>;
};

template <class R> struct range_unit
{
    using type = std::remove_cv_t<std::remove_reference_t<decltype(*std::declval<R>().begin())>>;
};

}  // namespace detail
}  // namespace text

namespace detail
{

// The measuring pass: the number of target units, or eInvalidArgument for a
// unit sequence that does not decode or a character the target cannot
// represent. The length reached is stored even on failure.
template <class FromConvTraits, class ToConvTraits, bool FixedLength> struct ConvertedLength_Spec
{
    using From = typename FromConvTraits::CharUnitType;

    static result_t Get(const From* begin, const From* end, size_t& length) noexcept
    {
        length = 0;
        while (begin != end)
        {
            char32_t c = 0;
            const size_t used = FromConvTraits::DecodeChar(begin, end, c);
            if (used == 0 || used > static_cast<size_t>(end - begin))
                return result_code::eInvalidArgument;
            const size_t units = ToConvTraits::EncodeCharSize(c);
            if (units == 0)
                return result_code::eInvalidArgument;
            length += units;
            begin += used;
        }
        return result_code::sOk;
    }
};

// The writing pass into storage known to be large enough.
template <class FromConvTraits, class ToConvTraits> struct ConvertToInfiniteBuffer
{
    using From = typename FromConvTraits::CharUnitType;
    using To = typename ToConvTraits::CharUnitType;

    static result_t Do(const From* src, size_t count, To* dst, size_t /*outputLength*/) noexcept
    {
        const From* end = src + count;
        while (src != end)
        {
            char32_t c = 0;
            const size_t used = FromConvTraits::DecodeChar(src, end, c);
            if (used == 0)
                return result_code::eInvalidArgument;
            dst += ToConvTraits::EncodeChar(c, dst);
            src += used;
        }
        return result_code::sOk;
    }
};

// The writing pass into a caller buffer of `*room` units: whole characters
// only, stopping before the first that does not fit. `*room` receives the
// number of units written.
template <class FromConvTraits, class ToConvTraits> struct ConvertToBuffer
{
    using From = typename FromConvTraits::CharUnitType;
    using To = typename ToConvTraits::CharUnitType;

    static result_t Do(const From* src, size_t count, To* dst, size_t* room) noexcept
    {
        const From* end = src + count;
        size_t written = 0;
        while (src != end)
        {
            char32_t c = 0;
            const size_t used = FromConvTraits::DecodeChar(src, end, c);
            if (used == 0)
            {
                *room = written;
                return result_code::eInvalidArgument;
            }
            const size_t units = ToConvTraits::EncodeCharSize(c);
            if (units == 0)
            {
                *room = written;
                return result_code::eInvalidArgument;
            }
            if (units > *room - written)
                break;
            written += ToConvTraits::EncodeChar(c, dst + written);
            src += used;
        }
        *room = written;
        return result_code::sOk;
    }
};

// Both passes into a container of target units: on success its first
// `offset` units stay and the converted text follows; on failure it is
// untouched.
template <class FromConvTraits, class ToConvTraits> struct ConvertToContainer
{
    using From = typename FromConvTraits::CharUnitType;

    template <class Range, class Container>
    static result_t Do(const Range& source, Container& destination, size_t offset) noexcept
    {
        const From* begin = source.begin();
        const size_t count = source.empty() ? 0 : static_cast<size_t>(source.end() - source.begin());
        size_t length = 0;
        const result_t rc =
            ConvertedLength_Spec<FromConvTraits, ToConvTraits, false>::Get(begin, begin + count, length);
        if (rc != result_code::sOk)
            return rc;
        if (length > std::numeric_limits<size_t>::max() - offset)
            return result_code::eOutOfMemory;
        try
        {
            destination.resize(offset + length);
        }
        catch (...)
        {
            return result_code::eOutOfMemory;
        }
        return ConvertToInfiniteBuffer<FromConvTraits, ToConvTraits>::Do(begin, count, destination.begin() + offset,
                                                                         length);
    }
};

}  // namespace detail

namespace text
{

// ConvertEx: converts `source` (a standard string or a zero-terminated text)
// into `destination` from unit `offset` on.
template <class FromConvTraits, class ToConvTraits, class From, class To>
inline result_t ConvertEx(const From& source, To& destination, size_t offset) noexcept
{
    const auto range = urx::make_literal_range(source);
    return urx::detail::ConvertToContainer<FromConvTraits, ToConvTraits>::Do(range, destination, offset);
}

// Convert: ConvertEx with the converters chosen by unit type (narrow text
// through the C locale's multibyte encoding).
template <class From, class To> inline result_t Convert(const From& source, To& destination, size_t offset = 0) noexcept
{
    using FromUnit = typename detail::range_unit<decltype(urx::make_literal_range(source))>::type;
    using ToUnit = typename To::value_type;
    return ConvertEx<typename detail::DefaultConverter<FromUnit>::type,
                     typename detail::DefaultConverter<ToUnit>::type>(source, destination, offset);
}

// Cast: a new `Out` holding the converted text; std::bad_cast for text that
// does not convert, std::bad_alloc without memory. A null C string gives an
// empty text.
template <class Out, class From>
inline typename detail::ConversionResultTraits<Out>::by_value_type Cast(const From& source)
{
    Out out;
    const result_t rc = Convert(source, out, 0);
    if (rc == result_code::eInvalidArgument)
        throw std::bad_cast();
    if (rc == result_code::eOutOfMemory)
        throw std::bad_alloc();
    return out;
}

}  // namespace text

namespace filesystem
{
namespace detail
{

template <class C> struct PathTypeAlias
{
    using type = types::basic_string_t<C>;
};

namespace path_traits
{
namespace detail
{
template <class S> inline auto PathData(S& s) -> decltype(s.begin())
{
    return s.begin();
}
}  // namespace detail
template <class S> inline auto Data(S& s) -> decltype(detail::PathData(s))
{
    return detail::PathData(s);
}
}  // namespace path_traits

template <class Source, class Converter, class OutChar, class InChar, bool Convert> struct PathConverterTraits
{
    static result_t DoIn(const Source& path, types::basic_string_t<OutChar>& out) noexcept
    {
        return text::ConvertEx<text::FixedCharConverter<InChar>, Converter>(path, out, 0);
    }
};

// PathConverter: a wide path as the narrow name that the file layer opens.
template <class Converter, class PathType> class PathConverter;

template <class Converter> class PathConverter<Converter, PathTypeAlias<char>>
{
public:
    using output_type = typename PathTypeAlias<char>::type;

    static result_t DoIn(const std::wstring& path, output_type& out) noexcept
    {
        return PathConverterTraits<std::wstring, Converter, char, wchar_t, true>::DoIn(path, out);
    }

    static const char* Data(const output_type& out) noexcept { return path_traits::Data(out); }
};

}  // namespace detail
}  // namespace filesystem
}  // namespace urx
