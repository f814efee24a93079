// The framework's assertions raise SIGTRAP on a site's first failure. The
// test program installs a handler that counts the traps and returns, so a
// test can provoke an assertion, see it reported and go on.
#pragma once

#include <cstdint>
#include <string>

namespace urx_test
{

// trapCount: traps seen since the program started.
uint32_t trapCount();

// Counts the traps raised while it lives.
class TrapScope
{
public:
    TrapScope() : m_start(trapCount()) {}
    uint32_t count() const { return trapCount() - m_start; }

private:
    uint32_t m_start;
};

}  // namespace urx_test
