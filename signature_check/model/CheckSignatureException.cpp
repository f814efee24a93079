/*
 * Keeps a copy of the verdict beside the message, so a catcher can read the result after the check
 * stops early.
 */
#include "CheckSignatureException.h"

namespace nvs
{
namespace common
{
CheckSignatureException::CheckSignatureException(const CheckSignatureResult& result, const std::wstring& message)
    : nvs::ExceptionBase(message), m_result(result)
{
}

CheckSignatureException::~CheckSignatureException() = default;
}  // namespace common
}  // namespace nvs
