// The number texts of the container-signature library's verification-result
// flags. This unit includes the conversion header and the library's own
// declaration of the flag set: if the two named different types it would not
// compile.
#include "Conversion.h"
#include "jvt_verification.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{

static_assert(std::is_same<JvtSignatureVerificationResultFlags, std::uint32_t>::value,
              "the flag set is a 32-bit unsigned number");

TEST(ResultFlagsText, DecimalNumberOfTheSet)
{
    const struct
    {
        JvtSignatureVerificationResultFlags flags;
        const char* text;
    } kCases[] = {
        {jvtSignatureVerificationNone, "0"},
        {jvtSignatureVerificationSigned | jvtSignatureVerificationTrusted, "3"},
        {jvtSignatureVerificationSignatureValueNotMatched, "256"},
        {jvtSignatureVerificationEnumAllValues, "2096959"},
        // Unsigned: the top bit gives no minus sign.
        {jvtSignatureVerificationEnumFailureValues, "4294967040"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nvs::to_string_noexcept(c.flags), c.text);
        EXPECT_EQ(nvs::to_wstring_noexcept(c.flags), nvs::convert(std::string(c.text), 0));
    }
}

}  // namespace
