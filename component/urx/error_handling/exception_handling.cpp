/*
 * Walks chains of nested exceptions and turns the exception being handled into a result code. The
 * iterator steps by rethrowing its exception and taking the nested pointer. The trace operator
 * pads a display text by its UTF-8 size. handle_current_exception dispatches the outermost
 * exception for the code. With an error-level tracer it also dispatches every nested one, so all
 * their texts go into one submitted message.
 */
#include "exception_handling.h"

#include <cstring>
#include <optional>

namespace urx
{

// Rethrowing reveals the dynamic type. An exception deriving from std::nested_exception yields its
// nested pointer; any other leaves next null, which compares equal to the end iterator.
exception_stack_iterator& exception_stack_iterator::operator++() noexcept
{
    std::exception_ptr next;
    try
    {
        std::rethrow_exception(m_exception);
    }
    catch (const std::nested_exception& nested)
    {
        next = nested.nested_ptr();
    }
    catch (...)
    {
    }
    m_exception = std::move(next);
    return *this;
}

namespace detail
{

TraceStream2& operator<<(TraceStream2& s, const Exception& e)
{
    const types::string16_t text = e.DisplayText();
    const char16_t* units = text.c_str();
    const size_t count = text.size();

    // The padding counts UTF-8 bytes, as the stream writes them.
    size_t bytes = 0;
    for (size_t i = 0; i < count;)
    {
        char32_t c = 0;
        // Advances by the units of one code point, so U+1F600 takes two units and counts four
        // bytes.
        i += text::detail::Utf16CharConverterBase<char16_t>::DecodeChar(units + i, units + count, c);
        bytes += text::Utf8CharConverter::EncodeCharSize(c);
    }
    const size_t width = s.width();
    // A width of 10 with 7 bytes gives 3 fill characters; a wider text gets none.
    const size_t padding = bytes < width ? width - bytes : 0;
    const bool left = (s.flags() & TraceStream2::adjustfield) == TraceStream2::left;
    if (!left)
        s.write(padding, s.fill());
    s.write(units, count);
    if (left)
        s.write(padding, s.fill());
    // The width applies to one output only, as with standard streams.
    s.width(0);
    return s;
}

}  // namespace detail

result_t handle_current_exception(ITracer* tracer, const char* tracePrefix) noexcept
{
    detail::TraceLevelTester tester;
    std::optional<detail::TraceStream2> stream;
    // The stream exists only when the tracer accepts the error level. Otherwise trace stays null
    // and the handler writes nothing.
    if (tester.ShouldTrace(tracer, ITracer::tlERR) != nullptr)
    {
        stream.emplace(tester.holder());
        if (tracePrefix != nullptr)
            *stream << tracePrefix << " ";
    }
    detail::TraceStream2* trace = stream ? &*stream : nullptr;
    detail::exception_handler<detail::TraceStream2> handler(trace);

    // Outside a catch block the chain is empty and this code is returned.
    result_t result = result_code::eNoCurrentException;
    const exception_stack_range chain = current_exception_stack();
    exception_stack_iterator it = chain.begin();
    if (it != chain.end())
    {
        // The outermost exception decides the code; inner ones are only
        // traced, and only looked at when tracing.
        result = dispatch_exception(*it, handler);
        if (trace != nullptr)
            for (++it; it != chain.end(); ++it)
                dispatch_exception(*it, handler);
    }
    // The whole chain goes out as one message, after every text has been written.
    if (trace != nullptr)
        trace->SubmitMessage();
    return result;
}

}  // namespace urx
