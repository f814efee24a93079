#pragma once

#include <string>

#include "CheckSignatureResult.h"
#include "Exceptions.h"

namespace nvs
{
namespace common
{
// An application exception that carries a verdict out of a check that had to
// stop early (for example a hash catalog that is not signed data).
class CheckSignatureException : public nvs::ExceptionBase
{
public:
    // Never fails because of the message: a message that cannot be converted
    // is replaced by the conversion's failure text.
    CheckSignatureException(const CheckSignatureResult& result, const std::wstring& message);
    virtual ~CheckSignatureException();

    // Open to the catcher for reading.
    CheckSignatureResult m_result;
};
}  // namespace common
}  // namespace nvs
