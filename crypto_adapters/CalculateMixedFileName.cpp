#include "CalculateMixedFileName.h"

#include <locale>
#include <string>

#include <boost/locale/encoding_utf.hpp>

namespace nvs
{
namespace
{
// What the standard-library backend of Boost.Locale does to lower-case UTF-8
// text, and only that: every code point goes through the wide classification
// of "C.utf8". That backend, not ICU (which Debian's Boost.Locale defaults to):
// ICU lower-cases some letters differently (U+0130 becomes "i" and a combining
// dot instead of "i"), and a file's hash must not depend on how Boost was
// packaged. One facet in place of a generated locale keeps the compiled part
// of Boost.Locale, and ICU with it, out of the program, whose every start
// would load them; the UTF conversions are header-only.
std::locale generateNvsLocale()
{
    return std::locale(std::locale::classic(), new std::ctype_byname<wchar_t>("C.utf8"));
}
}  // namespace

std::vector<uint16_t> calculateMixedFileName(const boost::filesystem::path& path)
{
    // Generated once per process; a failure propagates and the next call tries
    // again.
    static const std::locale nvsLocale = generateNvsLocale();

    const std::string name = path.filename().string();
    // In C.utf8 an ASCII letter lower-cases to its ASCII small letter and
    // nothing else changes; plain ASCII names, the common case, need neither
    // the decoding nor the facet.
    bool ascii = true;
    for (const char c : name)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
    {
        std::vector<uint16_t> mixed;
        mixed.reserve(name.size() + 1);
        for (const char c : name)
            mixed.push_back(static_cast<uint16_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        mixed.push_back(0);
        return mixed;
    }
    // Bytes that are not UTF-8 are refused rather than skipped: skipping them
    // would give two different names one mixed name.
    std::wstring wide = boost::locale::conv::utf_to_utf<wchar_t>(name, boost::locale::conv::stop);
    std::use_facet<std::ctype<wchar_t>>(nvsLocale).tolower(&wide[0], &wide[0] + wide.size());
    const std::u16string units = boost::locale::conv::utf_to_utf<char16_t>(wide, boost::locale::conv::stop);

    std::vector<uint16_t> mixed(units.begin(), units.end());
    mixed.push_back(0);
    return mixed;
}
}  // namespace nvs
