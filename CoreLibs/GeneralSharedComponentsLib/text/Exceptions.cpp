/*
 * Defines the application exception types, which keep their message in std::runtime_error and, for
 * a failed utility, also its return code and response, and turns whatever exception is being
 * handled into one line of text. getExceptionText must run inside a catch block. It rethrows the
 * current exception, and the first handler that fits writes the text, so the order of the handlers
 * decides which text a type gets. The wide form and the hex code helpers are built on it.
 */
#include "Exceptions.h"

#include <cstdio>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/exception.hpp>
#include <boost/filesystem/exception.hpp>
#include <boost/format.hpp>

namespace nvs
{

ExceptionBase::ExceptionBase(const std::string& message) : std::runtime_error(message)
{
}
ExceptionBase::~ExceptionBase() = default;

InputValuesException::InputValuesException(const std::string& message) : ExceptionBase(message)
{
}
InputValuesException::~InputValuesException() = default;

NotFoundException::NotFoundException(const std::string& message) : ExceptionBase(message)
{
}
NotFoundException::NotFoundException(const std::wstring& message) : ExceptionBase(convert_noexcept(message))
{
}
NotFoundException::~NotFoundException() = default;

InputFilesException::InputFilesException(const std::string& message) : ExceptionBase(message)
{
}
InputFilesException::~InputFilesException() = default;

ProcessingFilesException::ProcessingFilesException(const std::string& message, FilesMetric metric)
    : ExceptionBase(message), filesMetric(metric)
{
}
ProcessingFilesException::~ProcessingFilesException() = default;

UtilityFailedException::UtilityFailedException(const std::string& message, std::int32_t returnCode,
                                               const std::string& response)
    : ExceptionBase(message), m_response(response), m_returnCode(returnCode)
{
}
UtilityFailedException::~UtilityFailedException() = default;

std::string UtilityFailedException::getResponse() const
{
    return m_response;
}

std::int32_t UtilityFailedException::getReturnCode() const
{
    return m_returnCode;
}

std::string UtilityFailedException::getDescription() const
{
    // what() "Sign failed", code 3 and response "denied" give "Sign failed. Exit Code: 3.
    // Response: denied".
    return (boost::format("%1%. Exit Code: %2%. Response: %3%") % what() % m_returnCode % m_response).str();
}

std::string getExceptionText()
{
    try
    {
        // A bare throw rethrows the exception being handled; called outside any handler it calls
        // std::terminate.
        throw;
    }
    catch (const boost::exception& e)
    {
        // boost::exception does not derive from std::exception; the cast finds the standard side
        // of a thrown type that has both.
        if (const auto* standard = dynamic_cast<const std::exception*>(&e))
            return std::string("boost::exception: ") + standard->what();
        return boost::diagnostic_information(e, true);
    }
    catch (const boost::filesystem::filesystem_error& e)
    {
        std::string text = std::string("boost::filesystem::filesystem_error: ") + e.what();
        if (!e.path1().empty())
            text += " (" + e.path1().string() + ")";
        if (!e.path2().empty())
            text += " (" + e.path2().string() + ")";
        return text;
    }
    catch (const UtilityFailedException& e)
    {
        // Comes before the std::exception handler, which would also catch it, so that the exit
        // code and response reach the text.
        return e.getDescription();
    }
    catch (const std::exception& e)
    {
        const std::string text = e.what();
        return text.empty() ? std::string("std::exception") : text;
    }
    catch (...)
    {
        return "unknown exception";
    }
}

std::wstring getExceptionTextW()
{
    // Decodes the narrow UTF-8 text built by getExceptionText.
    return convert(getExceptionText(), 0);
}

std::string fmt(std::uint64_t code)
{
    // "0x", 16 digits and the terminator need exactly 19 chars; a 64-bit value never needs more
    // than 16 hex digits.
    char buffer[19];
    std::snprintf(buffer, sizeof(buffer), "0x%016llx", static_cast<unsigned long long>(code));
    return buffer;
}

std::string formatTextDescription(const std::string& text, std::uint64_t code)
{
    // "Open failed" and 10 give "Open failed. Code 0x000000000000000a".
    return text + ". " + "Code " + fmt(code);
}

}  // namespace nvs
