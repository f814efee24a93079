/* PLACEHOLDER trust anchors: master key registries of the right form whose
 * keys are all zero bytes, so that nothing verifies against them.  Only the
 * generator of the real anchors links this unit; the program and the tests
 * link anchors with real (public) keys. */
#include "lumo_internal.h"

const uint8_t gost2001MasterKey[LUMO_MASTER_KEY_SIZE] = {'N', 'V', 'r', 'g', 0x01, 0xFE, 0xFF, 0x7F};
const uint8_t gost2012MasterKey[LUMO_MASTER_KEY_SIZE] = {'N', 'V', 'r', 'g', 0x02, 0xFE, 0xFF, 0x7F};
