/*
 * Wraps the PE checksum helper behind a result-code interface and traces each outcome. Arguments
 * are checked first. The target is handed to PeFormatHelper::UpdateOptionalPeHeaderChecksum, which
 * reports the file format, the checksum and its offset. Those two values reach the caller through
 * optional out pointers. Any exception becomes a result code through handle_current_exception.
 */
#include <string>

#include "exception_handling.h"
#include "jvt_classes.h"
#include "pe_format_helper.h"
#include "prefix_tracer.h"

namespace crypto
{
namespace jvt
{
namespace pe_utils
{

namespace
{

// The largest read of the checksum pass.
constexpr uint32_t kChecksumBufferSize = 1232896;

}  // namespace

urx::result_t UpdatePeOptionalHeaderChecksum(urx::ITracer* tracer, urx::IIO* inTarget,
                                             uint32_t* outUpdatedChecksumValue, uint32_t* outChecksumOffset)
{
    // With no tracer there is nowhere to log, so this case returns silently.
    if (tracer == nullptr)
        return urx::result_code::eInvalidArgument;
    if (inTarget == nullptr)
    {
        CRYPTO_TRACE(tracer, urx::ITracer::tlERR,
                     "Result: " + std::to_string(static_cast<int32_t>(urx::result_code::eInvalidArgument)));
        return urx::result_code::eInvalidArgument;
    }
    try
    {
        const pe_format_helper::PeFormatHelper helper(urx::intrusive_ptr<urx::ITracer>(urx::copy_ref, tracer));
        uint32_t checksum = 0, offset = 0;
        const pe_format_helper::FileFormatType type =
            helper.UpdateOptionalPeHeaderChecksum(inTarget, checksum, offset, kChecksumBufferSize);
        // None means the helper found neither PE32 nor PE64. The call returns eInvalidType and
        // leaves both out values untouched.
        if (type == pe_format_helper::FileFormatType::None)
        {
            CRYPTO_TRACE(tracer, urx::ITracer::tlDBG, std::string("Not PE type."));
            return urx::result_code::eInvalidType;
        }
        // Any type other than Pe32 is traced as PE64.
        CRYPTO_TRACE(tracer, urx::ITracer::tlDBG,
                     std::string("File format=") + (type == pe_format_helper::FileFormatType::Pe32 ? "PE32" : "PE64") +
                         ", Checksum=" + trace::detail::Hex(checksum, 8) + ", offset=" + std::to_string(offset));
        // Either out pointer may be null, and its value is then simply not reported.
        if (outUpdatedChecksumValue != nullptr)
            *outUpdatedChecksumValue = checksum;
        if (outChecksumOffset != nullptr)
            *outChecksumOffset = offset;
        return urx::result_code::sOk;
    }
    catch (...)
    {
        const urx::result_t code = urx::handle_current_exception(tracer, "UpdatePeOptionalHeaderChecksum");
        const urx::string8_view message = urx::result_code_message(code);
        // Negative codes are errors and are traced at error level. Other codes are traced at debug
        // level.
        CRYPTO_TRACE(tracer, code < 0 ? urx::ITracer::tlERR : urx::ITracer::tlDBG,
                     "RETURN: " + trace::detail::Hex(static_cast<uint32_t>(code), 8) + " (" +
                         std::string(message.data(), message.size()) + "). Exception managed! ");
        return code;
    }
}

}  // namespace pe_utils
}  // namespace jvt
}  // namespace crypto
