#pragma once

// Text and byte-string conversions shared by every unit of the application.
//
// Wide text is std::wstring with one 32-bit wchar_t per code point; narrow text
// is std::string holding UTF-8; byte strings are std::vector<unsigned char>.
// None of these functions keeps state, so any thread may call any of them.

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/transform_width.hpp>

// The container-signature library's verification-result flag set, declared
// here with the very type that library gives it (a 32-bit unsigned set), so
// that this header stays below that library: a unit that includes both sees
// one type, and a mismatch would not compile.
typedef std::uint32_t JvtSignatureVerificationResultFlags;

namespace nvs
{

// ---------------------------------------------------------------------------
// UTF-8
// ---------------------------------------------------------------------------

// utf8GetBits returns one byte of a UTF-8 sequence for the character |c|: the
// |PayloadBits| bits of |c| above bit |Shift| (arithmetic shift), ORed with the
// marker of that payload width: 6 gives a continuation byte 10xxxxxx, 5, 4, 3,
// 2 and 1 give the first bytes 110xxxxx, 1110xxxx, 11110xxx, 111110xx and
// 1111110x. It cannot fail.
template <int PayloadBits, int Shift> inline unsigned char utf8GetBits(wchar_t c)
{
    static_assert(PayloadBits >= 1 && PayloadBits <= 6, "payload of one UTF-8 byte");
    const std::int32_t value = static_cast<std::int32_t>(c);
    const unsigned mask = (1u << PayloadBits) - 1u;
    // Ones above the payload, then one zero bit.
    const unsigned prefix = (0xFFu << (PayloadBits + 1)) & 0xFFu;
    return static_cast<unsigned char>((static_cast<unsigned>(value >> Shift) & mask) | prefix);
}

// convert decodes the UTF-8 text |source| into |target|, whose previous content
// is discarded. Decoding never fails: bytes that do not form a character are
// dropped (an unfinished sequence, a continuation byte without a lead byte, the
// bytes F8 to FF). Nothing else is validated: overlong forms give their value
// and surrogates pass through. Only allocation failure throws.
void convert(const std::string& source, std::wstring& target);

// convert encodes the wide text |source| as UTF-8 into |target|, whose previous
// content is discarded. Every unit is taken as a signed 32-bit value: 0x7F or
// less (negative values included) is written as its low 8 bits; larger values
// use the 2- to 6-byte forms, surrogates and values above 0x10FFFF included.
// Only allocation failure throws.
void convert(const std::wstring& source, std::string& target);

// convert returns the decoded text of the UTF-8 |source|; the int is not read.
std::wstring convert(const std::string& source, int);
// convert returns the UTF-8 text of the wide |source|; the int is not read.
std::string convert(const std::wstring& source, int);

// convert encodes or decodes every element, keeping order and length.
std::vector<std::string> convert(const std::vector<std::wstring>& source);
std::vector<std::wstring> convert(const std::vector<std::string>& source);

// convert encodes every key and value. Entries are inserted in the order of the
// wide keys; if two wide keys encode to the same bytes, the first one stays.
std::map<std::string, std::string> convert(const std::map<std::wstring, std::wstring>& source);

// convert_noexcept returns the UTF-8 text of |source|. It never throws: if the
// conversion throws a std::exception its what() text is returned instead, any
// other exception gives "Unknown exception while string conversion".
std::string convert_noexcept(const std::wstring& source) noexcept;

// convert_noexcept returns the decoded text of the UTF-8 |source|. It never
// throws: any exception gives "Exception while string conversion".
std::wstring convert_noexcept(const std::string& source) noexcept;

// convert_force converts |source| to TResult: std::string to std::wstring
// decodes UTF-8, a vector of std::string to a vector of std::wstring decodes
// each element, and a value to its own type is a plain copy (also of text that
// is not valid UTF-8).
template <typename TResult, typename TSource> TResult convert_force(const TSource& source)
{
    if constexpr (std::is_same<TResult, TSource>::value)
    {
        return source;
    }
    else if constexpr (std::is_same<TSource, std::string>::value && std::is_same<TResult, std::wstring>::value)
    {
        return convert(source, 0);
    }
    else
    {
        static_assert(std::is_same<TSource, std::vector<std::string>>::value &&
                          std::is_same<TResult, std::vector<std::wstring>>::value,
                      "convert_force: unsupported pair of types");
        return convert(source);
    }
}

// getMultiByteFromWString widens |text| byte by byte: one 16-bit unit per byte
// holding the byte's unsigned value, followed by one unit 0.
std::vector<unsigned short> getMultiByteFromWString(const std::string& text);

// ---------------------------------------------------------------------------
// Hexadecimal text
// ---------------------------------------------------------------------------

// convertByteSeqToHexStringT writes every byte of |bytes| as exactly two
// hexadecimal digits, with no separator and no prefix; a to f are upper case
// when |upperCase| is true. No bytes give an empty text.
template <typename CharT>
std::basic_string<CharT> convertByteSeqToHexStringT(const std::vector<unsigned char>& bytes, bool upperCase)
{
    static const char kLower[] = "0123456789abcdef";
    static const char kUpper[] = "0123456789ABCDEF";
    const char* digits = upperCase ? kUpper : kLower;
    std::basic_string<CharT> text;
    text.reserve(bytes.size() * 2);
    for (unsigned char b : bytes)
    {
        text.push_back(static_cast<CharT>(digits[b >> 4]));
        text.push_back(static_cast<CharT>(digits[b & 0x0F]));
    }
    return text;
}

std::wstring convertByteSeqToHexStringW(const std::vector<unsigned char>& bytes, bool upperCase);
std::string convertByteSeqToHexString(const std::vector<unsigned char>& bytes, bool upperCase);

// convertHexStringToByteSeq reads pairs of hexadecimal digits as bytes. A
// leading "0x" (lower-case x only) is skipped. Each pair is read as the C
// library's "%2X" conversion reads it (digits of either case, white space
// before the pair skipped, a pair whose second character is no digit gives the
// first digit's value); the next pair always starts two characters further on.
// Throws std::runtime_error:
//  - "String <" + text + "> must contain even number of characters to be
//    converted to byte sequence" when the digits after "0x" are odd in number
//    (the whole text is quoted, "0x" included);
//  - "Cannot read value from " + the rest of the text from the failing pair.
// No partial result is returned.
std::vector<unsigned char> convertHexStringToByteSeq(const std::string& text);
// The wide form encodes |text| to UTF-8 first; its messages quote that form.
std::vector<unsigned char> convertHexStringToByteSeq(const std::wstring& text);

// ---------------------------------------------------------------------------
// Base64 (standard alphabet, "=" padding)
// ---------------------------------------------------------------------------

// base64Decode drops trailing "=" and white space, skips white space anywhere
// else, reads "=" inside the text as the value 0, and drops the 2 or 4 bits
// left over at the end. A character outside the alphabet (every character above
// 127 included), or a count of significant characters that leaves 1 when
// divided by 4, throws boost::archive::iterators::dataflow_exception ("attempt
// to decode a value not in base64 char set").
std::vector<unsigned char> base64Decode(const std::string& text);
// The wide form reads wide units; any unit above 127 is refused as above.
std::vector<unsigned char> base64Decode(const std::wstring& text);

// The encoding iterator used throughout: 6-bit groups of the container's bytes
// mapped onto the base64 alphabet.
template <typename Container>
using Base64EncodeIterator = boost::archive::iterators::base64_from_binary<
    boost::archive::iterators::transform_width<typename Container::const_iterator, 6, 8>>;

// base64Encode writes |data| as base64: 6 bits at a time, the last group filled
// with zero bits, then "=" until the length is a multiple of four; no line
// breaks. No bytes give an empty text. Only allocation failure throws.
template <typename Container, typename EncodeIterator = Base64EncodeIterator<Container>>
std::string base64Encode(const Container& data)
{
    std::string text(EncodeIterator(data.begin()), EncodeIterator(data.end()));
    text.append((3 - data.size() % 3) % 3, '=');
    return text;
}

// base64EncodeW is base64Encode decoded into wide text.
template <typename Container, typename EncodeIterator = Base64EncodeIterator<Container>>
std::wstring base64EncodeW(const Container& data)
{
    return convert(base64Encode<Container, EncodeIterator>(data), 0);
}

// ---------------------------------------------------------------------------
// Size and number text
// ---------------------------------------------------------------------------

// convertFileSizeToString divides by 1024 while the value is 700 or more (up to
// the unit " Ybyte") and writes it with three significant digits in the global
// locale, then the unit, then "s" when the unrounded value is above 1: 700
// gives "0.684 Kbyte", 1500 gives "1.46 Kbytes".
std::wstring convertFileSizeToString(unsigned long size);

namespace detail
{
// Enumerations are written as their underlying number, never as names.
template <typename T> auto numberForText(const T& value)
{
    if constexpr (std::is_enum<T>::value)
        return static_cast<std::underlying_type_t<T>>(value);
    else
        return value;
}
}  // namespace detail

// to_string_noexcept returns the decimal text of |value| (std::to_string); an
// enumeration gives the number of its underlying type. It has no handler:
// allocation failure reaches the caller.
template <typename T> std::string to_string_noexcept(const T& value)
{
    return std::to_string(detail::numberForText(value));
}

// to_wstring_noexcept returns the decimal text of |value| (std::to_wstring). It
// never throws: a std::exception gives its what() text, decoded from UTF-8,
// any other exception "Unknown exception while conversion conversion".
template <typename T> std::wstring to_wstring_noexcept(const T& value) noexcept
{
    try
    {
        return std::to_wstring(detail::numberForText(value));
    }
    catch (const std::exception& e)
    {
        return convert_noexcept(std::string(e.what()));
    }
    catch (...)
    {
        return L"Unknown exception while conversion conversion";
    }
}

// The number texts of the container-signature library's verification-result
// flags: the decimal form of the unsigned 32-bit set ("3" for signed and
// trusted, "256" for a signature value that does not match), never a list of
// flag names. Both instances are compiled once, in this library.
extern template std::string to_string_noexcept<JvtSignatureVerificationResultFlags>(
    const JvtSignatureVerificationResultFlags& value);
extern template std::wstring to_wstring_noexcept<JvtSignatureVerificationResultFlags>(
    const JvtSignatureVerificationResultFlags& value) noexcept;

// ---------------------------------------------------------------------------
// RSA signer server types
// ---------------------------------------------------------------------------

enum class RSASignerServerType : std::uint8_t
{
    Luna = 0,
    CryptoPro = 1,
    Any = 2,
    Unspecified = 3,  // what an empty text parses to; it has no name
};

// The names, in value order. Each unit that includes this header has its own
// copy, built before main and only read afterwards.
static const std::map<RSASignerServerType, std::wstring> g_mapRSASignerServerTypeNames = {
    {RSASignerServerType::Luna, L"Luna"},
    {RSASignerServerType::CryptoPro, L"CryptoPro"},
    {RSASignerServerType::Any, L"Any"},
};

// to_string and to_wstring return the decimal value (0 to 255).
std::string to_string(RSASignerServerType type);
std::wstring to_wstring(RSASignerServerType type);

// convertSignerServerTypeToString returns the name of |type|; a value without a
// name throws std::invalid_argument "Unknown RSA Signer Server type: " + value.
std::wstring convertSignerServerTypeToString(RSASignerServerType type);

// convertStringToSignerServerType: an empty text gives Unspecified (3);
// otherwise the first name equal to |text| regardless of case (global locale)
// gives its value; no match throws std::invalid_argument
// "Unrecognized RSA Signer Server type: " + text.
RSASignerServerType convertStringToSignerServerType(const std::string& text);

}  // namespace nvs
