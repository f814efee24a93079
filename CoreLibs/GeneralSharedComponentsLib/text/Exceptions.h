#pragma once

// The application exceptions and the text of the exception being handled.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "Conversion.h"

namespace nvs
{

// ExceptionBase is the base of the application exceptions: a std::runtime_error
// whose message is narrow text, UTF-8 by convention, returned by what().
class ExceptionBase : public std::runtime_error
{
public:
    // Takes the message unchanged.
    explicit ExceptionBase(const std::string& message);
    // Takes the UTF-8 form of |message| (convert_noexcept): building the
    // exception never fails because of its text; should the conversion fail,
    // its failure text becomes the message. Fails only when memory runs out.
    explicit ExceptionBase(const std::wstring& message);
    ~ExceptionBase() override;
};

// Inline so that every unit shares the one definition that comes with the
// conversion helpers it uses.
inline ExceptionBase::ExceptionBase(const std::wstring& message) : std::runtime_error(convert_noexcept(message))
{
}

// The operation was given input values it cannot accept.
class InputValuesException : public ExceptionBase
{
public:
    explicit InputValuesException(const std::string& message);
    ~InputValuesException() override;
};

// A named item (parameter, hash, file or directory) does not exist.
class NotFoundException : public ExceptionBase
{
public:
    explicit NotFoundException(const std::string& message);
    // The message is stored as its UTF-8 form (convert_noexcept).
    explicit NotFoundException(const std::wstring& message);
    ~NotFoundException() override;
};

// The input files cannot be used (wrong kind, none found, empty).
class InputFilesException : public ExceptionBase
{
public:
    explicit InputFilesException(const std::string& message);
    ~InputFilesException() override;
};

// Number of files and the sum of their sizes in bytes.
struct FilesMetric
{
    std::uint64_t filesCount = 0;
    std::uint64_t totalSize = 0;
};

// Processing a set of files failed part-way; |filesMetric| says how far it got.
class ProcessingFilesException : public ExceptionBase
{
public:
    ProcessingFilesException(const std::string& message, FilesMetric metric);
    ~ProcessingFilesException() override;

    FilesMetric filesMetric;
};

// An external utility failed with |returnCode| and answered |response|.
class UtilityFailedException : public ExceptionBase
{
public:
    UtilityFailedException(const std::string& message, std::int32_t returnCode, const std::string& response);
    ~UtilityFailedException() override;

    std::string getResponse() const;
    std::int32_t getReturnCode() const;
    // "<what()>. Exit Code: <code>. Response: <response>"
    std::string getDescription() const;

private:
    std::string m_response;
    std::int32_t m_returnCode;
};

// getExceptionText returns one line of text for the exception being handled;
// it must be called inside a catch block. It rethrows the current exception to
// classify it and never lets it escape (only allocation failure can):
//  1. boost::exception: "boost::exception: " + what() when it is also a
//     std::exception, else Boost's verbose diagnostic information;
//  2. boost::filesystem::filesystem_error: "boost::filesystem::filesystem_error: "
//     + what(), then " (" + path + ")" for each of its two paths that is set;
//  3. UtilityFailedException: getDescription();
//  4. std::exception: what(), or "std::exception" when that is empty;
//  5. anything else: "unknown exception".
std::string getExceptionText();
// getExceptionTextW is getExceptionText decoded from UTF-8.
std::wstring getExceptionTextW();

// fmt returns "0x" and |code| as 16 lower-case hexadecimal digits.
std::string fmt(std::uint64_t code);
// formatTextDescription returns |text| + ". Code " + fmt(code).
std::string formatTextDescription(const std::string& text, std::uint64_t code);

}  // namespace nvs
