/*
 * Builds the texts of framework exceptions. The narrow what text holds the source location, the
 * properties and the call stack; it is made on first request and cached in the shared context.
 * UTF-16 display texts join the description with the source location. For result-code exceptions,
 * the description is followed by the code in hexadecimal and its message.
 */
#include "urx_exception.h"

#include <cstdio>

#include "format_stream.h"
#include "text_converters.h"

namespace urx
{

// Writes "file(line): what.", then " Properties:" and the properties one per line when there are
// any. The call stack follows after a newline, or after a space when there are no properties.
void exception::format_what(string& out) const
{
    const ctx& c = *m_ctx;
    stream::narrow_stream s(&out);
    s << m_source.file_name() << "(" << m_source.line() << ")";
    s << ": " << c.what << ".";
    if (!c.properties.empty())
        s << " Properties:" << FormatRangeInColumn(c.properties.get_all(), "\n", "");
    s << (c.properties.empty() ? " " : "\n");
    s << "Call stack:\n" << c.callStack;
}

const char* exception::formatted_what() const noexcept
{
    ctx& c = *m_ctx;
    // Built on the first call and kept in the context, so later calls return the same buffer.
    if (c.formattedWhat.empty())
    {
        try
        {
            string text;
            format_what(text);
            c.formattedWhat = std::move(text);
        }
        catch (...)
        {
            // Any failure while formatting, such as an allocation, falls back to the plain what
            // text, so the noexcept promise holds.
            return c.what.c_str();
        }
    }
    return c.formattedWhat.c_str();
}

// Gives for example "<text>. At a.cpp(12) ". The 16-byte buffer holds any int in decimal.
types::string16_t Exception::DisplayText() const
{
    try
    {
        types::string16_t text = Text();
        text += u". At ";
        text += text::Cast<types::string16_t>(source().file_name());
        char line[16];
        std::snprintf(line, sizeof(line), "%d", static_cast<int>(source().line()));
        text += u"(";
        text += text::Cast<types::string16_t>(static_cast<const char*>(line));
        text += u") ";
        return text;
    }
    catch (const std::bad_alloc&)
    {
        // On allocation failure the text is dropped rather than thrown.
        return types::string16_t();
    }
}

// Each byte becomes one UTF-16 unit of the same value, with no UTF-8 decoding; byte 0xE9 becomes
// U+00E9.
types::string16_t ResultCodeException::ResultMessage() const
{
    const string8_view message = result_code_message(ResultCode());
    types::string16_t text;
    text.reserve(message.size());
    for (const char c : message)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return text;
}

types::string16_t ResultCodeException::Text() const
{
    types::string16_t text = m_description;
    if (!text.empty())
        text += u": ";
    text += u"0x";
    // Eight zero-padded hex digits, so description "open" with code 5 gives "open: 0x00000005
    // (message)".
    text << stream::format_hex(static_cast<uint32_t>(ResultCode()), stream::width(8) | stream::fill(U'0'));
    text += u" (";
    text += ResultMessage();
    text += u")";
    return text;
}

}  // namespace urx
