// The two ends of exception use outside the exception objects: the check
// exceptions with the Catapult that throws them, and the conversion of the
// exception being handled (of any type) into a result code at an interface
// boundary, with its text and that of every nested exception traced.
#pragma once

#include <cstdint>
#include <exception>
#include <locale>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

#include "result_code.h"
#include "string_t.h"
#include "text_converters.h"
#include "urx_exception.h"
#include "urx_interfaces.h"
#include "urx_trace.h"

namespace urx
{

namespace legacy_exception_details
{

// FormatExceptionDescription: the pieces written one after the other into a
// wide stream with the global locale (texts widened, unsigned numbers in
// decimal), then cast to UTF-16. No separators are added.
template <class... Pieces> inline types::string16_t FormatExceptionDescription(const Pieces&... pieces)
{
    std::wostringstream out;
    out.imbue(std::locale());
    if constexpr (sizeof...(Pieces) > 0)
        (out << ... << pieces);
    return text::Cast<types::string16_t>(out.str());
}

}  // namespace legacy_exception_details

class CheckFailedException : public ExceptionBase<CheckFailedException, Exception>
{
    using base = ExceptionBase<CheckFailedException, Exception>;

public:
    using base::base;
    CheckFailedException(const CheckFailedException&) = default;
    ~CheckFailedException() override = default;

    // operator<<: appends a piece to the description inside a throw
    // expression, where the exception is a temporary.
    template <class T> const CheckFailedException& operator<<(const T& piece) const
    {
        const_cast<CheckFailedException*>(this)->m_description +=
            legacy_exception_details::FormatExceptionDescription(piece);
        return *this;
    }
};

class CheckResultFailedException : public ExceptionBase<CheckResultFailedException, ResultCodeException>
{
    using base = ExceptionBase<CheckResultFailedException, ResultCodeException>;

public:
    using base::base;
    CheckResultFailedException(const CheckResultFailedException&) = default;
    ~CheckResultFailedException() override = default;
};

namespace legacy_exception_details
{

template <class Result> class Catapult;

// Catapult<void>: a failed check with a description made of its pieces.
template <> class Catapult<void>
{
public:
    explicit Catapult(const source_location& source) noexcept : m_source(source) {}

    template <class... Pieces> [[noreturn]] static void Loose(const source_location& source, const Pieces&... pieces)
    {
        throw CheckFailedException(source, FormatExceptionDescription(pieces...));
    }

    template <class... Pieces> [[noreturn]] void operator()(const Pieces&... pieces) const
    {
        Loose(m_source, pieces...);
    }

    source_location m_source;
};

// Catapult<int>: a failed check of a result code, without a description.
template <> class Catapult<int>
{
public:
    explicit Catapult(const source_location& source) noexcept : m_source(source) {}

    [[noreturn]] static void Loose(const source_location& source, int code)
    {
        throw CheckResultFailedException(source, static_cast<result_t>(code), types::string16_t());
    }

    [[noreturn]] void operator()(int code) const { Loose(m_source, code); }

    source_location m_source;
};

}  // namespace legacy_exception_details

// Iteration over an exception and the exceptions nested in it, outermost
// first; the end is a null exception pointer.
class exception_stack_iterator
{
public:
    exception_stack_iterator() noexcept = default;
    explicit exception_stack_iterator(std::exception_ptr e) noexcept : m_exception(std::move(e)) {}

    const std::exception_ptr& operator*() const noexcept { return m_exception; }
    // operator++: the nested exception, or the end when there is none.
    exception_stack_iterator& operator++() noexcept;

    friend bool operator==(const exception_stack_iterator& a, const exception_stack_iterator& b) noexcept
    {
        return a.m_exception == b.m_exception;
    }
    friend bool operator!=(const exception_stack_iterator& a, const exception_stack_iterator& b) noexcept
    {
        return !(a == b);
    }

private:
    std::exception_ptr m_exception;
};

class exception_stack_range
{
public:
    exception_stack_range(exception_stack_iterator first, exception_stack_iterator last) noexcept
        : m_begin(std::move(first)), m_end(std::move(last))
    {
    }
    exception_stack_iterator begin() const noexcept { return m_begin; }
    exception_stack_iterator end() const noexcept { return m_end; }

private:
    exception_stack_iterator m_begin;
    exception_stack_iterator m_end;
};

inline exception_stack_range make_exception_stack_range(std::exception_ptr e) noexcept
{
    return exception_stack_range(exception_stack_iterator(std::move(e)), exception_stack_iterator());
}

inline exception_stack_range current_exception_stack() noexcept
{
    return make_exception_stack_range(std::current_exception());
}

namespace detail
{

// exception_handler: the code of each kind of exception, and its text
// written into the trace stream when there is one. A text that cannot be
// written (a source path the C locale cannot decode) leaves the code as it
// is.
template <class Stream> class exception_handler
{
public:
    explicit exception_handler(Stream* stream) noexcept : m_stream(stream) {}

    result_t operator()(const ResultCodeException& e) noexcept
    {
        write_display_text(e);
        return negative_or_successful(get_result_code(e));
    }
    result_t operator()(const Exception& e) noexcept
    {
        write_display_text(e);
        return result_code::eExceptionHasNoResultCode;
    }
    result_t operator()(const exception& e) noexcept
    {
        write_text(e.what());
        return negative_or_successful(get_result_code(e));
    }
    result_t operator()(const std::exception& e, result_t code) noexcept
    {
        write_text(e.what());
        return code;
    }
    result_t operator()(const std::exception& e) noexcept { return (*this)(e, result_code::eExceptionHasNoResultCode); }
    result_t unknown() noexcept
    {
        write_text("unknown exception");
        return result_code::eUnknownException;
    }

private:
    static result_t negative_or_successful(result_t code) noexcept
    {
        return code < 0 ? code : result_code::eExceptionWithSuccessfulResultCode;
    }
    void write_text(const char* text) noexcept
    {
        if (m_stream != nullptr)
            *m_stream << text;
    }
    void write_display_text(const Exception& e) noexcept
    {
        if (m_stream == nullptr)
            return;
        try
        {
            *m_stream << e;
        }
        catch (...)
        {
        }
    }

    Stream* m_stream;
};

// A framework exception's display text as UTF-8, padded to the field width.
TraceStream2& operator<<(TraceStream2& s, const Exception& e);

}  // namespace detail

// dispatch_exception: rethrows `e` and hands it to the handler by its type;
// the handler's code is returned. Never throws.
template <class Handler> inline result_t dispatch_exception(const std::exception_ptr& e, Handler& handler) noexcept
{
    try
    {
        std::rethrow_exception(e);
    }
    catch (const ResultCodeException& x)
    {
        return handler(x);
    }
    catch (const Exception& x)
    {
        return handler(x);
    }
    catch (const exception& x)
    {
        return handler(x);
    }
    catch (const std::bad_alloc& x)
    {
        return handler(x, result_code::eOutOfMemory);
    }
    catch (const std::bad_cast& x)
    {
        return handler(x, result_code::eBadCast);
    }
    catch (const std::length_error& x)
    {
        return handler(x, result_code::eInvalidSize);
    }
    catch (const std::out_of_range& x)
    {
        return handler(x, result_code::eOutOfRange);
    }
    catch (const std::invalid_argument& x)
    {
        return handler(x, result_code::eInvalidArgument);
    }
    catch (const std::exception& x)
    {
        return handler(x);
    }
    catch (...)
    {
        return handler.unknown();
    }
}

// handle_current_exception: inside a catch block, the result code of the
// exception being handled (eNoCurrentException outside one). With a tracer
// that accepts a level-300 message, the texts of that exception and of every
// exception nested in it go into one message, after the prefix and a space.
// Never throws.
result_t handle_current_exception(ITracer* tracer, const char* tracePrefix) noexcept;

}  // namespace urx
