// The mixed file name of any byte string taken as a path: either the bytes
// are refused as not UTF-8, or the result ends with its one 0 unit and its
// surrogates come in pairs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/locale/encoding_errors.hpp>

#include "CalculateMixedFileName.h"
#include "nvs_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uint16_t> units;
    try
    {
        units = nvs::calculateMixedFileName(boost::filesystem::path(text));
    }
    catch (const boost::locale::conv::conversion_error&)
    {
        return 0;
    }
    nvs_fuzz::check(!units.empty());
    nvs_fuzz::checkEqual(units.back(), uint16_t{0}, "last unit");
    for (size_t i = 0; i + 1 < units.size(); ++i)
    {
        const uint16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF)
        {
            if (units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                nvs_fuzz::fail("unit %zu: high surrogate 0x%04x before 0x%04x", i, u, units[i + 1]);
            ++i;
        }
        else if (u >= 0xDC00 && u <= 0xDFFF)
        {
            nvs_fuzz::fail("unit %zu: low surrogate 0x%04x after no high one", i, u);
        }
    }
    return 0;
}
