// The framework's text converters over arbitrary input: UTF-8 and the C
// locale's multibyte text decode or are refused as a whole, UTF-16 always
// converts, a bounded buffer is never overrun, and what converted once
// converts the same way again.
#include <clocale>
#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>

#include "nvs_fuzz.h"
#include "text_converters.h"

namespace
{

using Utf8 = urx::text::Utf8CharConverter;
using Utf16 = urx::text::detail::Utf16CharConverterBase<char16_t>;
using urx::types::string16_t;
using urx::types::string8_t;

using nvs_fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nvs_fuzz::Once([] { return std::setlocale(LC_ALL, "C.UTF-8") != nullptr; });
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // UTF-8 to UTF-16 and back: a second round gives the same units.
    string16_t units(u"previous");
    const urx::result_t rc = urx::text::ConvertEx<Utf8, Utf16>(bytes, units, 0);
    if (rc == 0)
    {
        string8_t back;
        check(urx::text::ConvertEx<Utf16, Utf8>(std::u16string(units.c_str(), units.size()), back, 0) == 0);
        string16_t again;
        check(urx::text::ConvertEx<Utf8, Utf16>(std::string(back.c_str(), back.size()), again, 0) == 0);
        check(again == units);
    }
    else
    {
        nvs_fuzz::checkEqual(rc, urx::result_t{urx::result_code::eInvalidArgument}, "UTF-8 refused");
        check(std::u16string(units.c_str(), units.size()) == u"previous");
    }

    // The same bytes as UTF-16 units never fail, at any offset.
    std::u16string raw(size / 2, u'\0');
    if (!raw.empty())
        std::memcpy(&raw[0], data, raw.size() * 2);
    string8_t narrow("keep");
    check(urx::text::ConvertEx<Utf16, Utf8>(raw, narrow, 2) == 0);
    check(narrow.size() >= 2 && narrow.c_str()[0] == 'k' && narrow.c_str()[1] == 'e');

    // Into a bounded buffer: never more than the room.
    char buffer[64];
    size_t room = size == 0 ? 0 : data[0] % sizeof(buffer);
    const size_t offered = room;
    urx::detail::ConvertToBuffer<Utf16, urx::text::DefaultCharacterAdapter<Utf8, 63>>::Do(raw.data(), raw.size(),
                                                                                          buffer, &room);
    check(room <= offered);

    // Narrow text through the C locale, as exception texts are read.
    const std::string text(bytes.c_str());
    try
    {
        const string16_t wide = urx::text::Cast<string16_t>(text.c_str());
        check(wide.size() <= text.size());
    }
    catch (const std::bad_cast&)
    {
    }
    return 0;
}
