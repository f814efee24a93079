/*
 * Builds the exception text from the caller's text and the framework's message for the result
 * code, in narrow or wide form. rethrowUrxException is called from the catch-all in
 * withUrxExceptions. It rethrows the exception being handled to find its type. An exception
 * carrying UTF-16 display text has that text widened, the other kind adds its what() text, and
 * both keep the framework's result code.
 */
#include "UrxException.h"

#include "Conversion.h"
#include "result_code.h"
#include "urx_exception.h"

namespace nvs
{
namespace
{
std::string messageOf(int code)
{
    const urx::string8_view message = urx::result_code_message(static_cast<urx::result_t>(code));
    return std::string(message.data(), message.size());
}

// UTF-16 as wide text; a lone surrogate becomes U+FFFD.
std::wstring widen(const char16_t* data, size_t size)
{
    std::wstring out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i)
    {
        const char32_t unit = data[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size && data[i + 1] >= 0xDC00 && data[i + 1] <= 0xDFFF)
        {
            // A surrogate pair joins into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (data[i + 1] - 0xDC00)));
            ++i;
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            out.push_back(static_cast<wchar_t>(0xFFFD));
        else
            out.push_back(static_cast<wchar_t>(unit));
    }
    return out;
}
}  // namespace

UrxException::UrxException(const std::string& text, int code)
    : ExceptionBase("UrxException: " + text + ". Description: " + messageOf(code)), m_code(code)
{
}

UrxException::UrxException(const std::wstring& text, int code)
    : ExceptionBase(L"UrxException: " + text + L". Description: " + nvs::convert_noexcept(messageOf(code))),
      m_code(code)
{
}

UrxException::~UrxException() = default;

int32_t UrxException::getCode() const
{
    return m_code;
}

namespace detail
{
void rethrowUrxException(const std::string& text)
{
    try
    {
        // Needs an exception in flight; any type other than the two caught below leaves this
        // function unchanged.
        throw;
    }
    catch (const urx::Exception& e)
    {
        const urx::types::string16_t display = e.DisplayText();
        throw UrxException(nvs::convert_noexcept(text) + L": " + widen(display.c_str(), display.size()),
                           urx::get_result_code(e));
    }
    catch (const urx::exception& e)
    {
        throw UrxException(text + ": " + e.what(), urx::get_result_code(e));
    }
}
}  // namespace detail
}  // namespace nvs
