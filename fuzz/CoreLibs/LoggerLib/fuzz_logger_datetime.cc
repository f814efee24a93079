// Feeds arbitrary texts and formats to the logger's two date and time parsers.
// The first byte chooses the parser; the rest is the format, a line end and
// the text, both UTF-8. The std::get_time parser may refuse only with
// std::invalid_argument; the facet parser never throws, and a time it reads
// must survive being written and read again in the full format.

#include <stdlib.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "Conversion.h"
#include "LoggerDateTime.h"
#include "nvs_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    nvs_fuzz::Once(
        []
        {
            // mktime reads local time: the same for every run.
            setenv("TZ", "UTC", 1);
            tzset();
            return true;
        });
    nvs_fuzz::Input in(data, size);
    std::uint8_t parser = 0;
    if (!in.takeByte(&parser))
        return 0;
    const std::string input(reinterpret_cast<const char*>(in.data()), in.left());
    const std::size_t split = input.find('\n');
    const std::wstring format = nvs::convert(input.substr(0, split), 0);
    const std::wstring text = split == std::string::npos ? std::wstring() : nvs::convert(input.substr(split + 1), 0);

    if (parser % 2 == 0)
    {
        try
        {
            string2TimePoint(text, format);
        }
        catch (const std::invalid_argument&)
        {
        }
        return 0;
    }

    const boost::posix_time::ptime time = getDateTime(text, format);
    if (!time.is_special())
    {
        // "%F" writes the fraction only when there is one and reads it when
        // present; the facet does not read its own "%f" output back.
        static const std::wstring kFull = L"%Y-%m-%d %H:%M:%S%F";
        const std::wstring written = getDateTime(time, kFull);
        const boost::posix_time::ptime again = getDateTime(written, kFull);
        if (again != time)
            nvs_fuzz::fail("time written as \"%s\" reads back as \"%s\"", nvs::convert(written, 0).c_str(),
                           nvs::convert(getDateTime(again, kFull), 0).c_str());
    }
    return 0;
}
