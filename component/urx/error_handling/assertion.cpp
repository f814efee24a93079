/*
 * Reports a failed assertion by raising SIGTRAP; the message is ignored.
 */
#include "urx_assert.h"

extern "C" void urx_detail_raise_assertion_failure(const char* msg)
{
    (void)msg;
    std::raise(SIGTRAP);
}
