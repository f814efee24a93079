#pragma once

namespace nvs
{
namespace crypto
{
// Initialises the key-registry library for as long as it lives; the adapter
// keeps one for the whole process.
class LumoLibInitializer
{
public:
    LumoLibInitializer();
    virtual ~LumoLibInitializer();
    LumoLibInitializer(const LumoLibInitializer&) = delete;
    LumoLibInitializer& operator=(const LumoLibInitializer&) = delete;
};
}  // namespace crypto
}  // namespace nvs
