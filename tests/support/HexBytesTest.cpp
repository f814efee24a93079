/*
 * Checks the shared hex helpers. Reading accepts either letter case and white space between bytes,
 * and rejects odd digit counts and stray characters. Writing gives lower-case digits that read
 * back to the same bytes.
 */
#include "HexBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
TEST(HexBytes, ReadsDigitsOfEitherCaseAcrossWhiteSpace)
{
    EXPECT_EQ(nvs_test::hexBytes("00 ff\nA5 7e"), (std::vector<uint8_t>{0x00, 0xff, 0xa5, 0x7e}));
    EXPECT_TRUE(nvs_test::hexBytes("").empty());
}

TEST(HexBytes, RefusesMistypedLiterals)
{
    // Each literal has either an odd number of digits or a character that is not a hex digit.
    const char* const kBad[] = {"abc", "0g", "12 3", "0x12", "1-2"};
    for (const char* literal : kBad)
    {
        SCOPED_TRACE(literal);
        EXPECT_THROW(nvs_test::hexBytes(literal), std::invalid_argument);
    }
}

TEST(HexBytes, WritesWhatItReads)
{
    const std::vector<uint8_t> bytes = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(nvs_test::hexText(bytes), "000fa5ff");
    EXPECT_EQ(nvs_test::hexBytes(nvs_test::hexText(bytes)), bytes);
}
}  // namespace
