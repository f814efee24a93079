#include "CalculateMixedFileName.h"

#include <string>

#include <boost/locale/conversion.hpp>
#include <boost/locale/encoding_utf.hpp>
#include <boost/locale/generator.hpp>
#include <boost/locale/localization_backend.hpp>

namespace nvs
{
namespace
{
std::locale generateNvsLocale()
{
    // The standard-library backend, chosen explicitly: Debian's Boost.Locale
    // defaults to ICU, which lower-cases some letters differently (U+0130
    // becomes "i" and a combining dot instead of "i"), and a file's hash must
    // not depend on how Boost was packaged.
    boost::locale::localization_backend_manager backends = boost::locale::localization_backend_manager::global();
    backends.select("std");
    boost::locale::generator generator(backends);
    return generator("C.utf8");
}
}  // namespace

std::vector<uint16_t> calculateMixedFileName(const boost::filesystem::path& path)
{
    // Generated once per process; a failure propagates and the next call tries
    // again.
    static const std::locale nvsLocale = generateNvsLocale();

    const std::string name = path.filename().string();
    // In the backend's C.utf8 locale an ASCII letter lower-cases to its ASCII
    // small letter and nothing else changes; plain ASCII names, the common
    // case, skip the backend, which sets up a converter on every call.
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
    // The backend's lower-casing silently drops bytes that are not UTF-8, which
    // would give two different names one mixed name: refuse them first.
    (void)boost::locale::conv::utf_to_utf<char16_t>(name, boost::locale::conv::stop);
    const std::string lower = boost::locale::to_lower(name, nvsLocale);
    const std::u16string units = boost::locale::conv::utf_to_utf<char16_t>(lower, boost::locale::conv::stop);

    std::vector<uint16_t> mixed(units.begin(), units.end());
    mixed.push_back(0);
    return mixed;
}
}  // namespace nvs
