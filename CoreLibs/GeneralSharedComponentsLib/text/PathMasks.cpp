#include "PathMasks.h"

// With sanitizers, GCC 12 reports maybe-uninitialized members deep inside
// std::regex's automaton; the warning is a known false positive there. Clang
// has no such warning and would warn about the unknown option instead.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <regex>
#include <utility>

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>

namespace nvs
{

namespace
{
// The library reads the number of a back-reference ("\\12") or of a repetition
// ("{2,5}") into a long without an overflow check; longer runs of digits than
// a long holds are refused here, as the library refuses other bad numbers.
void refuseOverlongNumbers(const std::wstring& expression)
{
    constexpr std::size_t kMaxDigits = 18;
    const std::size_t n = expression.size();
    bool inBracket = false;
    bool inBrace = false;
    for (std::size_t i = 0; i < n; ++i)
    {
        const wchar_t c = expression[i];
        if (c == L'[')
            inBracket = true;
        else if (c == L']')
            inBracket = false;
        else if (c == L'}')
            inBrace = false;
        const bool escape = (c == L'\\');
        if (c == L'{' && !inBracket)
            inBrace = true;
        else if (!escape && !(inBrace && c == L','))
            continue;
        std::size_t end = i + 1;
        while (end < n && expression[end] >= L'0' && expression[end] <= L'9')
            ++end;
        if (end - (i + 1) > kMaxDigits)
            throw std::regex_error(escape ? std::regex_constants::error_backref : std::regex_constants::error_badbrace);
        // move past the digits, or past the escaped character
        i = (end > i + 1) ? end - 1 : (escape ? i + 1 : i);
    }
}

// The library compiles an expression by recursive descent: one level per term
// and more per group, with no limit of its own, so a long or deeply nested
// mask (a command-line argument may hold 128 KiB) overflows the stack. File
// names are at most 255 bytes; masks far beyond that are refused as too
// complex, before anything is compiled.
void refuseOversizedExpressions(const std::wstring& expression)
{
    constexpr std::size_t kMaxLength = 4096;
    constexpr std::size_t kMaxGroupDepth = 64;
    if (expression.size() > kMaxLength)
        throw std::regex_error(std::regex_constants::error_complexity);
    std::size_t depth = 0;
    bool inBracket = false;
    for (std::size_t i = 0; i < expression.size(); ++i)
    {
        const wchar_t c = expression[i];
        if (c == L'\\')
            ++i;
        else if (c == L'[')
            inBracket = true;
        else if (c == L']')
            inBracket = false;
        else if (c == L'(' && !inBracket && ++depth > kMaxGroupDepth)
            throw std::regex_error(std::regex_constants::error_complexity);
        else if (c == L')' && !inBracket && depth > 0)
            --depth;
    }
}
// A mask of nothing but literal characters, "?" and "*" makes an expression
// whose only operators are "." and ".*": it is matched here directly, which
// gives the same answers as the library's matcher in a fraction of its time.
// Line terminators (LF, CR, U+2028, U+2029), which ECMAScript's "." does
// not match, keep the library.
bool isPlainWildcardMask(const std::wstring& mask)
{
    return mask.find_first_of(L"\\^$+()[]{}|\n\r\u2028\u2029") == std::wstring::npos;
}

// "?" one character and "*" any run of them; everything else stands for
// itself. A star that fails is retried one character further, the classic
// two-cursor walk. No part of such a mask matches a line terminator.
bool matchPlainWildcards(const std::wstring& name, const std::wstring& mask)
{
    if (name.find_first_of(L"\n\r\u2028\u2029") != std::wstring::npos)
        return false;
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t starMask = std::wstring::npos;
    std::size_t starName = 0;
    while (n < name.size())
    {
        if (m < mask.size() && mask[m] == L'*')
        {
            starMask = m++;
            starName = n;
        }
        else if (m < mask.size() && (mask[m] == L'?' || mask[m] == name[n]))
        {
            ++n;
            ++m;
        }
        else if (starMask != std::wstring::npos)
        {
            m = starMask + 1;
            n = ++starName;
        }
        else
        {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == L'*')
        ++m;
    return m == mask.size();
}
}  // namespace

bool pathContainsMask(const std::wstring& text)
{
    return text.find_first_of(L"?*") != std::wstring::npos;
}

bool pathMatchMask(const std::wstring& name, const std::wstring& mask)
{
    // A directory walk asks with one mask for every entry: the expression is
    // built once per mask and thread, not once per name.
    thread_local std::wstring lastMask;
    thread_local std::wregex lastPattern;
    thread_local bool hasPattern = false;
    thread_local bool lastIsPlain = false;
    if (hasPattern && mask == lastMask)
        return lastIsPlain ? matchPlainWildcards(name, mask) : std::regex_match(name, lastPattern);

    std::wstring expression = mask;
    boost::algorithm::replace_all(expression, L".", L"\\.");
    boost::algorithm::replace_all(expression, L"?", L".");
    boost::algorithm::replace_all(expression, L"*", L".*");
    // The library's default matcher backtracks: masks with several stars take
    // exponential time, and its recursion per character overflows the stack
    // on long names. The polynomial matcher gives the same answers in linear
    // time; it cannot take back-references, which keep the default matcher.
    refuseOversizedExpressions(expression);
    refuseOverlongNumbers(expression);
    if (isPlainWildcardMask(mask))
    {
        hasPattern = false;
        lastMask = mask;
        lastPattern = std::wregex();
        lastIsPlain = true;
        hasPattern = true;
        return matchPlainWildcards(name, mask);
    }
    std::wregex pattern;
    try
    {
        pattern.assign(expression, std::regex_constants::ECMAScript | std::regex_constants::__polynomial);
    }
    catch (const std::regex_error& e)
    {
        if (e.code() != std::regex_constants::error_complexity)
            throw;
        pattern.assign(expression, std::regex_constants::ECMAScript);
    }
    hasPattern = false;
    lastMask = mask;
    lastPattern = std::move(pattern);
    lastIsPlain = false;
    hasPattern = true;
    return std::regex_match(name, lastPattern);
}

bool pathMatchMasks(const std::wstring& name, const std::vector<std::wstring>& masks)
{
    if (name.empty())
        return false;
    for (const auto& mask : masks)
    {
        if (pathMatchMask(name, mask))
            return true;
    }
    return false;
}

std::wstring pathAddBackslashLong(const std::wstring& text)
{
    if (!text.empty() && text.back() == L'\\')
        return text;
    return text + L'\\';
}

bool isFile(const boost::filesystem::file_status& status)
{
    return status.type() == boost::filesystem::regular_file || status.type() == boost::filesystem::reparse_file;
}

std::wstring makePrefered(const std::wstring& text, bool toSlash)
{
    std::wstring result = text;
    const wchar_t from = toSlash ? L'\\' : L'/';
    const wchar_t to = toSlash ? L'/' : L'\\';
    for (auto& c : result)
    {
        if (c == from)
            c = to;
    }
    return result;
}

std::wstring makePrefered(const std::wstring& text)
{
    return makePrefered(text, true);
}

boost::filesystem::path makePrefered(const boost::filesystem::path& path)
{
    return boost::filesystem::path(makePrefered(path.wstring()));
}

}  // namespace nvs
