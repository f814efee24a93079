// Formatting streams: numbers and texts written into character buffers with
// a field width, a fill character, an adjustment, a radix, a precision (for
// texts) and an optional radix prefix. Targets: the narrow version-2 string
// (through stream_t), the version-1 UTF-16 string, and the trace stream.
// Every core function returns the number of target characters written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "basic_string.h"
#include "basic_string_view.h"
#include "char_traits.h"
#include "string_t.h"
#include "text_converters.h"

namespace urx
{
namespace stream
{

// Public fields with defaults: no padding, radix 10, no precision limit, right adjustment and no
// radix prefix.
class format_options_t
{
public:
    void SetWidth(int32_t width) noexcept { m_width = width; }
    int32_t GetWidth() const noexcept { return m_width; }
    void SetRadix(int32_t radix) noexcept { m_radix = radix; }
    int32_t GetRadix() const noexcept { return m_radix; }
    void SetPrecision(int32_t precision) noexcept { m_precision = precision; }
    int32_t GetPrecision() const noexcept { return m_precision; }
    void SetFill(char32_t fill) noexcept { m_fill = fill; }
    char32_t GetFill() const noexcept { return m_fill; }
    // SetAdjust: negative left, 0 internal, positive right.
    void SetAdjust(int32_t adjust) noexcept { m_adjust = adjust; }
    int32_t GetAdjust() const noexcept { return m_adjust; }
    void SetShowBase(bool show) noexcept { m_showbase = show; }
    bool ShouldShowBase() const noexcept { return m_showbase; }

    int32_t m_width = 0;
    int32_t m_radix = 10;
    int32_t m_precision = -1;
    int32_t m_adjust = 1;
    char32_t m_fill = 32;
    bool m_showbase = false;
};

// Explicit wrappers, so a bare integer cannot be taken as a width or a fill; they combine with
// operator|.
struct width
{
    explicit width(int32_t w) noexcept : m_width(w) {}
    int32_t m_width;
};

struct fill
{
    explicit fill(char32_t f) noexcept : m_fill(f) {}
    char32_t m_fill;
};

template <class Opt1, class Opt2> struct option_pair_t
{
    Opt1 m_opt1;
    Opt2 m_opt2;
};

// Pairs a width and a fill, as in width(4) | fill(U'0'), for one apply_option call.
inline option_pair_t<width, fill> operator|(width w, fill f) noexcept
{
    return option_pair_t<width, fill>{w, f};
}

inline void apply_option(format_options_t& options, width w) noexcept
{
    options.SetWidth(w.m_width);
}
inline void apply_option(format_options_t& options, fill f) noexcept
{
    options.SetFill(f.m_fill);
}
// Applies the first option and then the second; nested pairs recurse in the same order.
template <class A, class B>
inline void apply_option(format_options_t& options, const option_pair_t<A, B>& pair) noexcept
{
    apply_option(options, pair.m_opt1);
    apply_option(options, pair.m_opt2);
}

template <class C> struct formatting_tokens
{
    // 36 digits and three zeros; stream_put_uint indexes this by v % r with r at most 36, so the
    // zeros are never read.
    static constexpr C digits_lower[39] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c',
                                           'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p',
                                           'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 0,   0,   0};
    // Radix 8 uses only the first unit, radix 16 both.
    static constexpr C base_lower[2] = {'0', 'x'};
    static constexpr C negative[1] = {'-'};
};

namespace detail
{
template <class T> struct integer_wrap
{
    T value;
};
}  // namespace detail

// Class tags choosing what an OutputFormatter stores: an integer wrapped in integer_wrap, or a
// text pointer.
template <class T> struct Cls_Integer
{
    using value_type = detail::integer_wrap<T>;
};

template <class C> struct Cls_String
{
    using value_type = const C*;
};

// A value with options of its own.
template <class Cls, class Options = format_options_t> class OutputFormatter
{
public:
    using value_type = typename Cls::value_type;

    // The options are copied, so later changes to the caller's options do not reach this
    // formatter.
    OutputFormatter(value_type value, const Options& options) noexcept : m_value(value), m_options(options) {}
    const value_type& GetValue() const noexcept { return m_value; }
    const Options& GetOptions() const noexcept { return m_options; }
    Options& GetOptions() noexcept { return m_options; }

private:
    value_type m_value;
    Options m_options;
};

// Only the radix differs from the defaults: format_hex(255u) writes "ff" with no prefix and no
// padding.
template <class T> inline OutputFormatter<Cls_Integer<T>> format_hex(T value) noexcept
{
    static_assert(std::is_integral_v<T>, "an integer");
    format_options_t options;
    options.SetRadix(16);
    return OutputFormatter<Cls_Integer<T>>(detail::integer_wrap<T>{value}, options);
}

// The extra option is applied after the radix, so it may set width or fill but keeps radix 16.
template <class T, class Option>
inline OutputFormatter<Cls_Integer<T>> format_hex(T value, const Option& option) noexcept
{
    auto formatter = format_hex(value);
    apply_option(formatter.GetOptions(), option);
    return formatter;
}

// Radix 10 with the given width, right-adjusted with the default fill.
template <class T> inline OutputFormatter<Cls_Integer<T>> format_dec(T value, width w) noexcept
{
    static_assert(std::is_integral_v<T>, "an integer");
    format_options_t options;
    options.SetRadix(10);
    apply_option(options, w);
    return OutputFormatter<Cls_Integer<T>>(detail::integer_wrap<T>{value}, options);
}

// Keeps the pointer, not the characters, so the text must live until the formatter is written.
inline OutputFormatter<Cls_String<char>> format_str(const char* text) noexcept
{
    return OutputFormatter<Cls_String<char>>(text, format_options_t());
}

namespace detail
{

// Targets append characters: write(run), write(n copies), put(one); the
// string's failures propagate.
template <class String> struct container_traits;

template <class C, class Tr, class A> struct container_traits<urx::basic_string<C, Tr, A>>
{
    using char_type = C;
    static void append(urx::basic_string<C, Tr, A>& s, const C* p, size_t n) { s.append(p, n); }
    // n copies are appended by growing the string with resize.
    static void append(urx::basic_string<C, Tr, A>& s, size_t n, C c) { s.resize(s.size() + n, c); }
};

template <class C, class Tr, class A> struct container_traits<urx::types::basic_string_t<C, Tr, A>>
{
    using char_type = C;
    // Version-1 strings append through append_by_traits.
    static void append(urx::types::basic_string_t<C, Tr, A>& s, const C* p, size_t n) { s.append_by_traits(p, n); }
    static void append(urx::types::basic_string_t<C, Tr, A>& s, size_t n, C c) { s.resize(s.size() + n, c); }
};

template <class String> struct operator_direct
{
    using char_type = typename container_traits<String>::char_type;
    // A reference: the string must outlive every target built around it.
    String& m_string;
};

template <class Base> struct error_throw : Base
{
};

template <class String> struct streambuf_container : error_throw<operator_direct<String>>
{
    using char_type = typename container_traits<String>::char_type;

    // The nested braces aggregate-initialise the empty error_throw base and its operator_direct
    // base with the string.
    explicit streambuf_container(String& s) : error_throw<operator_direct<String>>{{s}} {}

    size_t write(const char_type* p, size_t n)
    {
        container_traits<String>::append(this->m_string, p, n);
        // Returns the count asked for; failures leave through the string's own exceptions, never
        // through a short count.
        return n;
    }
    size_t write(size_t n, char_type c)
    {
        container_traits<String>::append(this->m_string, n, c);
        return n;
    }
    size_t put(char_type c) { return write(&c, 1); }
};

// One character as exactly one unit of the target type, or false.
template <class To> inline bool convert_single(char32_t c, To& out) noexcept
{
    if constexpr (std::is_same_v<To, char>)
    {
        // The encoder reports how many bytes the character needs; only a one-byte result is
        // accepted.
        char bytes[text::MbCharConverter::maxCharSize];
        if (text::MbCharConverter::EncodeChar(c, bytes) != 1)
            return false;
        out = bytes[0];
        return true;
    }
    else if constexpr (std::is_same_v<To, char16_t>)
    {
        // Characters that need a surrogate pair encode to two units and are rejected.
        char16_t units[2];
        if (text::detail::Utf16CharConverterBase<char16_t>::EncodeChar(c, units) != 1)
            return false;
        out = units[0];
        return true;
    }
    else
    {
        // Wider targets take the code point as it is.
        out = static_cast<To>(c);
        return true;
    }
}

template <class From> inline bool decode_single(From unit, char32_t& c) noexcept
{
    if constexpr (std::is_same_v<From, char>)
        return text::MbCharConverter::DecodeChar(&unit, &unit + 1, c) == 1;
    else if constexpr (std::is_same_v<From, char16_t>)
    {
        const uint32_t u = static_cast<uint16_t>(unit);
        // A lone surrogate unit is half a character, so it is rejected before decoding.
        if (u >= 0xD800 && u <= 0xDFFF)
            return false;
        return text::detail::Utf16CharConverterBase<char16_t>::DecodeChar(&unit, &unit + 1, c) == 1;
    }
    else
    {
        c = static_cast<char32_t>(unit);
        return true;
    }
}

// write_anychar: characters of another type are converted one by one; the
// text stops at the first that does not convert alone into one unit.
template <class Target> struct write_anychar
{
    using char_type = typename Target::char_type;

    template <class From> static size_t write(Target& target, const From* p, size_t n)
    {
        if constexpr (std::is_same_v<From, char_type>)
        {
            // Same character type: the whole run goes out in one write, and an empty run makes no
            // call.
            return n == 0 ? 0 : target.write(p, n);
        }
        else
        {
            // Returns the source units converted; each gives one target unit, so this is also the
            // count written, and narrow text into UTF-16 stops at the first byte that does not
            // decode alone.
            size_t written = 0;
            for (; written < n; ++written)
            {
                char32_t c = 0;
                char_type out{};
                if (!decode_single(p[written], c) || !convert_single(c, out))
                    break;
                target.put(out);
            }
            return written;
        }
    }

    // fill: n copies of the fill character, or none when it does not give
    // exactly one target unit.
    static size_t fill(Target& target, size_t n, char32_t fillChar)
    {
        if (n == 0)
            return 0;
        char32_t c = 0;
        // The fill character passes through the 32-bit converter before being narrowed to the
        // target type.
        text::FixedCharConverter<char32_t>::DecodeChar(&fillChar, &fillChar + 1, c);
        char_type out{};
        // When the fill gives no single unit the whole padding is skipped, so the output is
        // shorter than the width.
        if (!convert_single(c, out))
            return 0;
        return target.write(n, out);
    }
};

}  // namespace detail

// stream_put_string_impl: prefix and text with padding by the options.
template <class Target, class C>
inline size_t stream_put_string_impl(Target& target, const format_options_t& options, const C* text, size_t n,
                                     const C* prefix, size_t p)
{
    using any = detail::write_anychar<Target>;
    const size_t width = static_cast<uint32_t>(options.GetWidth());
    // Width 8, text "ff" and prefix "0x" give padding 4; when text and prefix already reach the
    // width, padding is 0 and nothing is cut.
    const size_t padding = n + p < width ? width - n - p : 0;
    const int32_t adjust = options.GetAdjust();
    size_t written = 0;
    // Right adjustment puts the fill before the prefix: "    0xff".
    if (adjust > 0 && padding > 0)
        written += any::fill(target, padding, options.GetFill());
    if (p > 0)
        written += any::write(target, prefix, p);
    // Internal adjustment puts the fill between prefix and digits: with fill '0', "0x0000ff".
    if (adjust == 0 && padding > 0)
        written += any::fill(target, padding, options.GetFill());
    written += any::write(target, text, n);
    // Left adjustment puts the fill after the text: "0xff    ".
    if (adjust < 0 && padding > 0)
        written += any::fill(target, padding, options.GetFill());
    // This is the sum of what each step reports, so it may fall short of the width when
    // conversions stop early.
    return written;
}

// stream_put_uint: digits in the radix, lower case; with show-base and no
// sign prefix, "0x" for radix 16 and "0" for radix 8. A radix above 36 is
// taken as 36 (there are no digits beyond "z"); a radix below 2 writes
// nothing, since it would divide by zero or never end.
template <class Target, class U>
inline size_t stream_put_uint(Target& target, const format_options_t& options, U value, int32_t radix,
                              const typename Target::char_type* signPrefix, size_t signLength)
{
    static_assert(std::is_unsigned_v<U>, "an unsigned value");
    using C = typename Target::char_type;
    using tokens = formatting_tokens<C>;
    if (radix < 2)
        return 0;
    // Radix 37 and above become 36, so every v % r indexes a real digit.
    const uint32_t r = radix > 36 ? 36u : static_cast<uint32_t>(radix);
    const C* prefix = signPrefix;
    size_t prefixLength = signLength;
    // A sign prefix wins over the radix prefix, so a negative number never gets "0x".
    if (prefixLength == 0 && options.ShouldShowBase())
    {
        prefix = tokens::base_lower;
        // Only radix 16 ("0x") and radix 8 ("0") get a prefix; any other radix keeps length 0.
        prefixLength = r == 16 ? 2 : (r == 8 ? 1 : 0);
    }
    // 68 units hold the 64 binary digits of a 64-bit value, 36 the 32 of a 32-bit one.
    C digits[sizeof(U) > 4 ? 68 : 36];
    size_t count = 0;
    uint64_t v = value;
    // The do-while writes at least one digit, so zero prints "0"; 255 in radix 16 writes 'f' from
    // 15, then 'f' from 15, and stops at v == 0 with "ff".
    do
    {
        digits[sizeof(digits) / sizeof(C) - 1 - count] = tokens::digits_lower[v % r];
        v /= r;
        ++count;
    } while (v != 0 && count < sizeof(digits) / sizeof(C));
    // The digits begin count units before the buffer's end.
    return stream_put_string_impl(target, options, digits + sizeof(digits) / sizeof(C) - count, count, prefix,
                                  prefixLength);
}

template <class Target, class U> inline size_t stream_put_uint(Target& target, const format_options_t& options, U value)
{
    // Uses the options' own radix, with no sign.
    return stream_put_uint(target, options, value, options.GetRadix(), nullptr, 0);
}

// stream_put_int: a minus sign and the magnitude in radix 10; the
// two's-complement bits as an unsigned number in every other radix.
template <class Target, class S> inline size_t stream_put_int(Target& target, const format_options_t& options, S value)
{
    using U = std::make_unsigned_t<S>;
    using C = typename Target::char_type;
    if (options.GetRadix() == 10 && value < 0)
    {
        // Negating in the unsigned type avoids signed overflow: int8_t -128 becomes 128 and prints
        // as "-128".
        const U magnitude = static_cast<U>(U(0) - static_cast<U>(value));
        return stream_put_uint(target, options, magnitude, 10, formatting_tokens<C>::negative, 1);
    }
    // In any other radix the bits are taken as unsigned: int32_t -1 in radix 16 prints "ffffffff".
    return stream_put_uint(target, options, static_cast<U>(value), options.GetRadix(), nullptr, 0);
}

// stream_put_range: at most `precision` characters when it is not negative.
template <class Target, class C>
inline size_t stream_put_range(Target& target, const format_options_t& options, const C* text, size_t n)
{
    const int32_t precision = options.GetPrecision();
    // A non-negative precision keeps only that many leading characters, e.g. precision 3 turns
    // "abcdef" into "abc".
    if (precision >= 0 && static_cast<size_t>(precision) < n)
        n = static_cast<size_t>(precision);
    return stream_put_string_impl(target, options, text, n, static_cast<const C*>(nullptr), 0);
}

// stream_put_cstr: nothing for null; with a precision, the characters before
// the first NUL within the first `precision` ones.
template <class Target, class C>
inline size_t stream_put_cstr(Target& target, const format_options_t& options, const C* text)
{
    size_t n = 0;
    if (text != nullptr)
    {
        const int32_t precision = options.GetPrecision();
        // A negative precision measures the whole text; otherwise the scan stops at the precision,
        // so the text need not be terminated within it.
        if (precision < 0)
            n = char_traits<C>::length(text);
        else
            while (n < static_cast<size_t>(precision) && text[n] != C())
                ++n;
    }
    return stream_put_string_impl(target, options, text, n, static_cast<const C*>(nullptr), 0);
}

template <class Target, class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
inline size_t stream_put(Target& target, const format_options_t& options, T value)
{
    return stream_put_int(target, options, value);
}
template <class Target, class T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T>, int> = 0>
inline size_t stream_put(Target& target, const format_options_t& options, T value)
{
    return stream_put_uint(target, options, value);
}
template <class Target, class C>
inline size_t stream_put(Target& target, const format_options_t& options, const C* text)
{
    return stream_put_cstr(target, options, text);
}
template <class Target, class C, class Tr, class A>
inline size_t stream_put(Target& target, const format_options_t& options, const urx::basic_string<C, Tr, A>& s)
{
    return stream_put_range(target, options, s.data(), s.size());
}
template <class Target, class C, class Tr, class A>
inline size_t stream_put(Target& target, const format_options_t& options, const types::basic_string_t<C, Tr, A>& s)
{
    // Version-1 strings give their characters through c_str().
    return stream_put_range(target, options, s.c_str(), s.size());
}
template <class Target, class C, class Tr>
inline size_t stream_put(Target& target, const format_options_t& options, basic_string_view<C, Tr> v)
{
    return stream_put_range(target, options, v.data(), v.size());
}

// stream_t: a narrow version-2 string (not owned) and the options, which stay
// as they are after each value.
template <class Streambuf = urx::string*, class Options = format_options_t, class CharTraits = char_traits<char>>
class stream_t
{
public:
    using string_type = std::remove_pointer_t<Streambuf>;
    using target_type = detail::streambuf_container<string_type>;

    // The stream keeps the pointer; the string must exist whenever a value is written.
    explicit stream_t(Streambuf buffer) noexcept : m_buffer(buffer), m_options() {}

    string_type& GetBuffer() const noexcept { return *m_buffer; }
    Options& GetOptions() noexcept { return m_options; }
    const Options& GetOptions() const noexcept { return m_options; }
    // Each value gets a fresh adapter around the string; the method can be const because it writes
    // through the pointer, not the stream.
    target_type target() const noexcept { return target_type(*m_buffer); }

private:
    Streambuf m_buffer;
    Options m_options;
};

using narrow_stream = stream_t<>;

template <class S, class O, class Tr> inline stream_t<S, O, Tr>& operator<<(stream_t<S, O, Tr>& s, const char* text)
{
    auto t = s.target();
    stream_put_cstr(t, s.GetOptions(), text);
    return s;
}
template <class S, class O, class Tr, class C, class CTr, class A>
inline stream_t<S, O, Tr>& operator<<(stream_t<S, O, Tr>& s, const urx::basic_string<C, CTr, A>& text)
{
    auto t = s.target();
    stream_put_range(t, s.GetOptions(), text.data(), text.size());
    return s;
}
template <class S, class O, class Tr, class C, class CTr, class A>
inline stream_t<S, O, Tr>& operator<<(stream_t<S, O, Tr>& s, const types::basic_string_t<C, CTr, A>& text)
{
    auto t = s.target();
    stream_put_range(t, s.GetOptions(), text.c_str(), text.size());
    return s;
}
template <class S, class O, class Tr> inline stream_t<S, O, Tr>& operator<<(stream_t<S, O, Tr>& s, string8_view text)
{
    auto t = s.target();
    stream_put_range(t, s.GetOptions(), text.data(), text.size());
    return s;
}
// char and bool are left out of this integer overload, so they are not written as numbers through
// it.
template <class S, class O, class Tr, class T,
          std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>, int> = 0>
inline stream_t<S, O, Tr>& operator<<(stream_t<S, O, Tr>& s, T value)
{
    auto t = s.target();
    stream_put(t, s.GetOptions(), value);
    return s;
}
template <class S, class O, class Tr, class T>
inline stream_t<S, O, Tr>& operator<<(stream_t<S, O, Tr>& s, const OutputFormatter<Cls_Integer<T>>& f)
{
    // The formatter's own options are used; the stream's options are neither read nor changed.
    auto t = s.target();
    stream_put(t, f.GetOptions(), f.GetValue().value);
    return s;
}
template <class S, class O, class Tr>
inline stream_t<S, O, Tr>& operator<<(stream_t<S, O, Tr>& s, const OutputFormatter<Cls_String<char>>& f)
{
    auto t = s.target();
    stream_put_cstr(t, f.GetOptions(), f.GetValue());
    return s;
}

namespace detail
{
// rvalue_stream: a temporary stream that takes values in one expression.
template <class Stream> class rvalue_stream
{
public:
    // Copies the stream; since stream_t holds a pointer, the copy writes into the same string,
    // with options of its own.
    explicit rvalue_stream(const Stream& s) : m_stream(s) {}
    Stream& get_stream() noexcept { return m_stream; }

    // A member operator, so values can be chained on the temporary returned by stream(); each goes
    // to the stream's own operator<<.
    template <class T> rvalue_stream& operator<<(const T& value)
    {
        m_stream << value;
        return *this;
    }

private:
    Stream m_stream;
};
}  // namespace detail

inline detail::rvalue_stream<narrow_stream> stream(urx::string& target)
{
    // Used as stream(s) << "n=" << 5 within one expression.
    return detail::rvalue_stream<narrow_stream>(narrow_stream(&target));
}

}  // namespace stream

// Version-1 UTF-16 strings take formatted narrow texts and integers.
template <class Tr, class A>
inline types::basic_string_t<char16_t, Tr, A>& operator<<(types::basic_string_t<char16_t, Tr, A>& s,
                                                          const stream::OutputFormatter<stream::Cls_String<char>>& f)
{
    stream::detail::streambuf_container<types::basic_string_t<char16_t, Tr, A>> t(s);
    // Narrow characters are converted one by one into UTF-16 and stop at the first that does not
    // give a single unit.
    stream::stream_put_cstr(t, f.GetOptions(), f.GetValue());
    return s;
}
template <class Tr, class A, class T>
inline types::basic_string_t<char16_t, Tr, A>& operator<<(types::basic_string_t<char16_t, Tr, A>& s,
                                                          const stream::OutputFormatter<stream::Cls_Integer<T>>& f)
{
    stream::detail::streambuf_container<types::basic_string_t<char16_t, Tr, A>> t(s);
    // Digits come straight from the char16_t token tables, so no conversion is needed.
    stream::stream_put(t, f.GetOptions(), f.GetValue().value);
    return s;
}

// hex_formatter: "0x" and the value as 2 * sizeof(T) zero-padded lower-case
// hexadecimal digits (signed values as their bits).
template <class T, bool Prefix, size_t Digits> struct hex_formatter
{
    // A pointer to the caller's value: the value must outlive the formatter, which is meant to be
    // used within the same expression.
    const T* m_value;
};

template <class T> inline hex_formatter<T, true, 2 * sizeof(T)> format_hex_0x(const T& value) noexcept
{
    // Two digits per byte: a uint32_t gets 8 digits.
    return hex_formatter<T, true, 2 * sizeof(T)>{&value};
}

namespace stream
{
template <class S, class O, class Tr, class T, bool P, size_t D>
inline stream_t<S, O, Tr>& operator<<(stream_t<S, O, Tr>& s, const hex_formatter<T, P, D>& h)
{
    // The "0x" goes through the stream's own options, the digits through format_hex with width D
    // and fill '0', right-adjusted: uint16_t 42 gives "0x002a", int8_t -1 gives "0xff".
    s << "0x";
    s << format_hex(*h.m_value, width(static_cast<int32_t>(D)) | fill(U'0'));
    return s;
}
}  // namespace stream

namespace detail
{
// FormatRange: the elements with a separator between them (and before the
// first when asked); an empty range writes `m_printEmpty`.
template <class It> struct FormatRange
{
    // The iterators must stay valid until the range is written.
    It m_begin;
    It m_end;
    const char* m_separator;
    bool m_useSeparatorForFirstElement;
    const char* m_printEmpty;
};
}  // namespace detail

template <class List>
inline auto FormatRangeInColumn(const List& list, const char* separator, const char* printEmpty)
    -> detail::FormatRange<decltype(list.begin())>
{
    // The separator goes before every element, the first included: {1, 2} with "\n" writes
    // "\n1\n2".
    return detail::FormatRange<decltype(list.begin())>{list.begin(), list.end(), separator, true, printEmpty};
}

namespace stream
{
template <class S, class O, class Tr, class It>
inline stream_t<S, O, Tr>& operator<<(stream_t<S, O, Tr>& s, const urx::detail::FormatRange<It>& range)
{
    if (range.m_begin == range.m_end)
        return s << range.m_printEmpty;
    bool first = true;
    for (It it = range.m_begin; it != range.m_end; ++it)
    {
        if (!first || range.m_useSeparatorForFirstElement)
            s << range.m_separator;
        // Each element uses the stream's operator<< for its own type, so only element types with
        // such an overload can be listed.
        s << *it;
        first = false;
    }
    return s;
}
}  // namespace stream

}  // namespace urx
