#include "LumoLibInitializer.h"

#include "lumo.h"

namespace nvs
{
namespace crypto
{
// The results are not used: initialisation only installs the allocation hooks
// (a refusal shows as the failures of every later call), and
// de-initialisation releases nothing.
LumoLibInitializer::LumoLibInitializer()
{
    (void)LUMO_Initialize_Library();
}

LumoLibInitializer::~LumoLibInitializer()
{
    (void)LUMO_DeInitialize_Library();
}
}  // namespace crypto
}  // namespace nvs
