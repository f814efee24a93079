// Feeds arbitrary text to the decoders of the shared conversion helpers and to
// the mask matcher. The first byte chooses the decoder; the rest is the text.
// Every decoded value must survive its own encoding unchanged.

#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>

#include <boost/archive/iterators/dataflow_exception.hpp>

#include "Conversion.h"
#include "PathMasks.h"
#include "nvs_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    nvs_fuzz::Input in(data, size);
    std::uint8_t decoder = 0;
    if (!in.takeByte(&decoder))
        return 0;
    const std::string text(reinterpret_cast<const char*>(in.data()), in.left());
    switch (decoder % 4)
    {
    case 0:
    {
        // UTF-8: decoded units are at most 0x1FFFFF, whose encoding decodes back.
        const std::wstring wide = nvs::convert(text, 0);
        nvs_fuzz::check(nvs::convert(nvs::convert(wide, 0), 0) == wide);
        break;
    }
    case 1:
    {
        try
        {
            const auto bytes = nvs::convertHexStringToByteSeq(text);
            nvs_fuzz::checkSameBytes(
                nvs::convertHexStringToByteSeq(nvs::convertByteSeqToHexString(bytes, (decoder & 4) != 0)), bytes,
                "bytes through their hexadecimal text");
        }
        catch (const std::runtime_error&)
        {
        }
        break;
    }
    case 2:
    {
        try
        {
            const auto bytes = nvs::base64Decode(text);
            nvs_fuzz::checkSameBytes(nvs::base64Decode(nvs::base64Encode(bytes)), bytes, "bytes through their base64");
            // accepted text is ASCII, so the wide form reads the same
            nvs_fuzz::checkSameBytes(nvs::base64Decode(nvs::convert(text, 0)), bytes, "base64 read from wide text");
        }
        catch (const boost::archive::iterators::dataflow_exception&)
        {
        }
        break;
    }
    default:
    {
        // name and mask, split at the first zero byte
        const auto split = text.find('\0');
        if (split == std::string::npos)
            break;
        // A back-reference needs the backtracking matcher, whose time grows
        // exponentially with such masks by design; those are not fuzzed. The
        // decision is taken on the decoded mask, which is what the matcher
        // sees: the decoder drops invalid bytes, so "\\", 0xFF, "1" decodes to
        // a back-reference although the raw bytes hold none.
        const std::wstring mask = nvs::convert(text.substr(split + 1), 0);
        for (std::size_t i = 0; i + 1 < mask.size(); ++i)
        {
            if (mask[i] == L'\\' && mask[i + 1] >= L'1' && mask[i + 1] <= L'9')
                return 0;
        }
        const std::wstring name = nvs::convert(text.substr(0, split), 0);
        bool matched = false;
        try
        {
            matched = nvs::pathMatchMask(name, mask);
        }
        catch (const std::regex_error&)
        {
            break;
        }
        // Masks of literal characters, "?" and "*" are matched without an
        // expression: the answer must be the expression's.
        if (mask.find_first_of(L"\\^$+()[]{}|") == std::wstring::npos)
        {
            std::wstring expression;
            for (const wchar_t c : mask)
                expression += c == L'.'   ? std::wstring(L"\\.")
                              : c == L'?' ? std::wstring(L".")
                              : c == L'*' ? std::wstring(L".*")
                                          : std::wstring(1, c);
            const std::wregex reference(expression,
                                        std::regex_constants::ECMAScript | std::regex_constants::__polynomial);
            nvs_fuzz::checkEqual(std::regex_match(name, reference), matched, "expression against the mask matcher");
        }
        break;
    }
    }
    return 0;
}
