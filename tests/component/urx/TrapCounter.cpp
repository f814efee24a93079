/*
 * Counts SIGTRAP signals for tests: a handler installed during static initialisation adds one to
 * an atomic counter and returns, and trapCount reads that counter.
 */
#include "TrapCounter.h"

#include <atomic>
#include <csignal>

namespace urx_test
{
namespace
{

std::atomic<uint32_t> g_traps{0};

void onTrap(int)
{
    g_traps.fetch_add(1, std::memory_order_relaxed);
}

// Installed before any test runs.
const bool g_installed = []
{
    struct sigaction action = {};
    action.sa_handler = onTrap;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGTRAP, &action, nullptr) == 0;
}();

}  // namespace

uint32_t trapCount()
{
    (void)g_installed;
    return g_traps.load(std::memory_order_relaxed);
}

}  // namespace urx_test
