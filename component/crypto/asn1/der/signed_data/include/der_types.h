// Shared type names of the class-based DER layer.
#pragma once

#include <cstdint>

#include "range_t.h"
#include "string_t.h"
#include "vector_t.h"

namespace crypto
{
namespace asn1
{
namespace der
{

// An owned byte string.
using blob_t = urx::types::blob_t;
// A borrowed byte span; every range handed to a visitor points into the
// caller's input.
using const_blob_range_t = urx::types::const_blob_range_t;
// A narrow framework string.
using string_t = urx::types::string8_t;
// An identifier in the byte-string reader's 32-bit form: class and
// constructed bits in the top three bits, the tag number below.
using Tag = uint32_t;

}  // namespace der
}  // namespace asn1
}  // namespace crypto
