#pragma once

// A framework result code as an application exception, with the framework's
// message of the code in its text.

#include <cstdint>
#include <string>

#include "Exceptions.h"

namespace nvs
{
class UrxException : public ExceptionBase
{
public:
    // "UrxException: <text>. Description: <message of the code>".
    UrxException(const std::string& text, int code);
    // The same; never throws because of the texts' conversions.
    UrxException(const std::wstring& text, int code);
    ~UrxException() override;

    int32_t getCode() const;

private:
    int32_t m_code;
};

// Runs |call|; a framework exception that leaves it is rethrown as
// UrxException with |text|, the framework's display text and its result code,
// so the description is not lost on the way to the application.
template <class Call> auto withUrxExceptions(const std::string& text, Call&& call) -> decltype(call());

namespace detail
{
[[noreturn]] void rethrowUrxException(const std::string& text);
}

template <class Call> auto withUrxExceptions(const std::string& text, Call&& call) -> decltype(call())
{
    try
    {
        return call();
    }
    catch (const ExceptionBase&)
    {
        throw;
    }
    catch (...)
    {
        detail::rethrowUrxException(text);
    }
}
}  // namespace nvs
