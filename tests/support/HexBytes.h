#pragma once

// hexBytes reads a hex literal of a test vector. White space may separate
// the digits; an odd number of digits or any other character is an error
// (std::invalid_argument), so a mistyped vector fails its test instead of
// silently getting shorter. hexText writes bytes back as lower-case digits.
// The tools read their key files with the same functions.

#include "HexText.h"

namespace nvs_test
{
using nvs_tool::hexBytes;
using nvs_tool::hexText;
}  // namespace nvs_test
