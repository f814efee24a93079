/*
 * Implements the UTF-8, hexadecimal, base64, file-size and signer-type conversions that
 * Conversion.h declares. UTF-8 decoding is one pass with a small state: the payload bits gathered
 * so far and the count of continuation bits still missing. Encoding picks the byte count from the
 * value's range and builds each byte with utf8GetBits. The returning, container and noexcept
 * overloads all go through the two in-place convert functions, so their rules hold everywhere. The
 * hex and base64 readers scan the text once and throw before returning anything; the only shared
 * data is the read-only name map.
 */
#include "Conversion.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/archive/iterators/dataflow_exception.hpp>

namespace nvs
{

void convert(const std::string& source, std::wstring& target)
{
    target.clear();
    // Each decoded unit takes at least one byte, so the result never outgrows this reservation.
    target.reserve(source.size());
    // Worked trace for E2 82 AC: E2 sets value 2 and missing 12, 82 makes value 0x82 with missing
    // 6, and AC makes 0x20AC with missing 0, which is pushed.
    std::uint32_t value = 0;
    int missingBits = 0;  // 0: no sequence open
    for (const char ch : source)
    {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x80)
        {
            target.push_back(static_cast<wchar_t>(b));
            // An ASCII byte closes any open sequence, so the open sequence's partial value is
            // dropped rather than merged into the next character.
            missingBits = 0;
        }
        else if (b < 0xC0)
        {
            // This also happens right after a sequence completes, so surplus continuation bytes
            // are skipped one by one.
            if (missingBits == 0)
                continue;  // no lead byte before it
            value = (value << 6) | (b & 0x3Fu);
            missingBits -= 6;
            // A character is emitted only when its last continuation byte arrives, so a sequence
            // cut off at the end of the text never reaches the target.
            if (missingBits == 0)
                target.push_back(static_cast<wchar_t>(value));
        }
        else if (b < 0xE0)
        {
            // A new lead byte overwrites value and missingBits, so any sequence still open is
            // discarded.
            value = b & 0x1Fu;
            missingBits = 6;
        }
        else if (b < 0xF0)
        {
            value = b & 0x0Fu;
            missingBits = 12;
        }
        else if (b < 0xF8)
        {
            value = b & 0x07u;
            missingBits = 18;
        }
        // F8 to FF: ignored, the open sequence stays open
    }
}

void convert(const std::wstring& source, std::string& target)
{
    target.clear();
    // This is only a lower bound; characters above 0x7F add two to six bytes each.
    target.reserve(source.size());
    for (const wchar_t c : source)
    {
        // The checks run in rising order on a signed value, so negative units stop at the first
        // branch.
        const std::int32_t v = static_cast<std::int32_t>(c);
        if (v <= 0x7F)
        {
            target.push_back(static_cast<char>(v & 0xFF));
        }
        else if (v <= 0x7FF)
        {
            // Worked example for U+00E9: utf8GetBits<5,6> gives 0xC3 and utf8GetBits<6,0> gives
            // 0xA9.
            target.push_back(static_cast<char>(utf8GetBits<5, 6>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 0>(c)));
        }
        else if (v <= 0xFFFF)
        {
            target.push_back(static_cast<char>(utf8GetBits<4, 12>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 6>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 0>(c)));
        }
        else if (v <= 0x1FFFFF)
        {
            target.push_back(static_cast<char>(utf8GetBits<3, 18>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 12>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 6>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 0>(c)));
        }
        else if (v <= 0x3FFFFFF)
        {
            target.push_back(static_cast<char>(utf8GetBits<2, 24>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 18>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 12>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 6>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 0>(c)));
        }
        else
        {
            // Only values from 0x4000000 to 0x7FFFFFFF reach this branch, because negatives took
            // the first one; the lead byte carries bit 30.
            target.push_back(static_cast<char>(utf8GetBits<1, 30>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 24>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 18>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 12>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 6>(c)));
            target.push_back(static_cast<char>(utf8GetBits<6, 0>(c)));
        }
    }
}

std::wstring convert(const std::string& source, int)
{
    std::wstring target;
    convert(source, target);
    return target;
}

std::string convert(const std::wstring& source, int)
{
    std::string target;
    convert(source, target);
    return target;
}

std::vector<std::string> convert(const std::vector<std::wstring>& source)
{
    std::vector<std::string> result;
    result.reserve(source.size());
    for (const auto& text : source)
        result.push_back(convert(text, 0));
    return result;
}

std::vector<std::wstring> convert(const std::vector<std::string>& source)
{
    std::vector<std::wstring> result;
    result.reserve(source.size());
    for (const auto& text : source)
        result.push_back(convert(text, 0));
    return result;
}

std::map<std::string, std::string> convert(const std::map<std::wstring, std::wstring>& source)
{
    std::map<std::string, std::string> result;
    for (const auto& entry : source)
        result.emplace(convert(entry.first, 0), convert(entry.second, 0));
    return result;
}

std::string convert_noexcept(const std::wstring& source) noexcept
{
    try
    {
        // The in-place conversion throws only on allocation failure, so a returned what() text
        // stands in place of the conversion result, not beside it.
        return convert(source, 0);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "Unknown exception while string conversion";
    }
}

std::wstring convert_noexcept(const std::string& source) noexcept
{
    try
    {
        return convert(source, 0);
    }
    catch (...)
    {
        return L"Exception while string conversion";
    }
}

std::vector<unsigned short> getMultiByteFromWString(const std::string& text)
{
    std::vector<unsigned short> units;
    // The extra slot holds the terminating zero unit.
    units.reserve(text.size() + 1);
    for (const char ch : text)
        units.push_back(static_cast<unsigned short>(static_cast<unsigned char>(ch)));
    units.push_back(0);
    return units;
}

std::wstring convertByteSeqToHexStringW(const std::vector<unsigned char>& bytes, bool upperCase)
{
    return convertByteSeqToHexStringT<wchar_t>(bytes, upperCase);
}

std::string convertByteSeqToHexString(const std::vector<unsigned char>& bytes, bool upperCase)
{
    return convertByteSeqToHexStringT<char>(bytes, upperCase);
}

namespace
{
// White space as the C library's scanf skips it in the "C" locale.
bool isScanfSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

std::vector<unsigned char> convertHexStringToByteSeq(const std::string& text)
{
    // compare on a text shorter than two characters simply fails, so "" and "0" start at 0; "0x"
    // alone yields an empty result.
    const std::size_t start = (text.compare(0, 2, "0x") == 0) ? 2 : 0;
    const std::size_t digits = text.size() - start;
    if (digits % 2 != 0)
    {
        throw std::runtime_error("String <" + text +
                                 "> must contain even number of characters to be converted to byte sequence");
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(digits / 2);
    // The offset advances by two whatever was skipped. For " A0B", the first pair read is "A0"
    // (0xA0) and the second starts at offset 2, giving "0B" (0x0B).
    for (std::size_t offset = start; offset < text.size(); offset += 2)
    {
        // "%2X" skips white space, then reads at most two characters. It is
        // applied to those characters alone so that a long text is not
        // rescanned from every pair.
        std::size_t first = offset;
        while (first < text.size() && isScanfSpace(text[first]))
            ++first;
        // When only white space remains, the pair is empty and sscanf returns EOF, which throws
        // like any other failure.
        const std::string pair = text.substr(first, 2);
        unsigned int value = 0;
        if (std::sscanf(pair.c_str(), "%2X", &value) != 1)
            throw std::runtime_error("Cannot read value from " + text.substr(offset));
        bytes.push_back(static_cast<unsigned char>(value & 0xFFu));
    }
    return bytes;
}

std::vector<unsigned char> convertHexStringToByteSeq(const std::wstring& text)
{
    // Non-ASCII units become several UTF-8 bytes before the length check, so they count toward the
    // even-length rule.
    return convertHexStringToByteSeq(convert(text, 0));
}

namespace
{
int base64Value(std::uint32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<int>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(c - 'a') + 26;
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0') + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return 0;  // padding inside the text reads as zero bits
    return -1;
}

bool isBase64Space(std::uint32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <typename CharT> std::vector<unsigned char> base64DecodeT(const std::basic_string<CharT>& text)
{
    using boost::archive::iterators::dataflow_exception;
    // Any mix of trailing "=" and white space is cut, so a text made only of those gives an empty
    // result.
    std::size_t end = text.size();
    while (end > 0)
    {
        // Going through the unsigned character type makes narrow bytes above 127 read as 128 to
        // 255, which base64Value refuses, instead of as negative numbers.
        const auto c = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<CharT>>(text[end - 1]));
        if (c != '=' && !isBase64Space(c))
            break;
        --end;
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(end / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int bitCount = 0;
    std::size_t significant = 0;
    for (std::size_t i = 0; i < end; ++i)
    {
        const auto c = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<CharT>>(text[i]));
        if (isBase64Space(c))
            continue;
        const int value = base64Value(c);
        if (value < 0)
            throw dataflow_exception(dataflow_exception::invalid_base64_character);
        ++significant;
        // Older bits shift out of the 32-bit value harmlessly, since each byte is taken from just
        // above bitCount, which stays below 8. Worked trace for "TWE" (19, 22, 4): after W,
        // bitCount is 12 and 1238>>4 gives 'M'; after E, bitCount is 10 and 79236>>2 masked gives
        // 'a'; the 2 leftover bits are dropped.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8)
        {
            bitCount -= 8;
            bytes.push_back(static_cast<unsigned char>((bits >> bitCount) & 0xFFu));
        }
    }
    // One character alone cannot make a byte.
    if (significant % 4 == 1)
        throw dataflow_exception(dataflow_exception::invalid_base64_character);
    return bytes;
}
}  // namespace

std::vector<unsigned char> base64Decode(const std::string& text)
{
    return base64DecodeT(text);
}

std::vector<unsigned char> base64Decode(const std::wstring& text)
{
    return base64DecodeT(text);
}

std::wstring convertFileSizeToString(unsigned long size)
{
    static const wchar_t* const kUnits[] = {L" byte",  L" Kbyte", L" Mbyte", L" Gbyte", L" Tbyte",
                                            L" Pbyte", L" Ebyte", L" Zbyte", L" Ybyte"};
    double value = static_cast<double>(size);
    std::size_t unit = 0;
    // The unit < 8 bound stops at the last table entry, so the index never runs past kUnits.
    while (value >= 700.0 && unit < 8)
    {
        value /= 1024.0;
        ++unit;
    }
    std::wostringstream stream;
    // With the default float format, precision counts significant digits. 1024 gives "1 Kbyte"
    // with no "s", because the value is exactly 1; 699 gives "699 bytes".
    stream.precision(3);
    stream << value << kUnits[unit];
    if (value > 1.0)
        stream << L's';
    return stream.str();
}

std::string to_string(RSASignerServerType type)
{
    // An enum class has no implicit conversion, so the cast picks the numeric to_string overload.
    return std::to_string(static_cast<unsigned>(type));
}

std::wstring to_wstring(RSASignerServerType type)
{
    return std::to_wstring(static_cast<unsigned>(type));
}

std::wstring convertSignerServerTypeToString(RSASignerServerType type)
{
    // Unspecified has no entry, so it throws here like any out-of-range value.
    const auto it = g_mapRSASignerServerTypeNames.find(type);
    if (it == g_mapRSASignerServerTypeNames.end())
        throw std::invalid_argument("Unknown RSA Signer Server type: " + to_string(type));
    return it->second;
}

RSASignerServerType convertStringToSignerServerType(const std::string& text)
{
    // The empty check has to come first, because Unspecified has no name the loop could match.
    if (text.empty())
        return RSASignerServerType::Unspecified;
    for (const auto& entry : g_mapRSASignerServerTypeNames)
    {
        // iequals upper-cases each narrow byte and each wide unit before comparing them, and the
        // lengths must match, so "lun" matches nothing.
        if (boost::algorithm::iequals(text, entry.second, std::locale()))
            return entry.first;
    }
    throw std::invalid_argument("Unrecognized RSA Signer Server type: " + text);
}

// These explicit instantiation definitions back the extern declarations in the header.
template std::string to_string_noexcept<JvtSignatureVerificationResultFlags>(
    const JvtSignatureVerificationResultFlags& value);
template std::wstring to_wstring_noexcept<JvtSignatureVerificationResultFlags>(
    const JvtSignatureVerificationResultFlags& value) noexcept;

}  // namespace nvs
