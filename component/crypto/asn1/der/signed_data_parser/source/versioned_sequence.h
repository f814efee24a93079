/* The opening that signed data, signer infos and time-stamp token infos
 * share; for the parsers of this directory only. */
#ifndef ASND_VERSIONED_SEQUENCE_H
#define ASND_VERSIONED_SEQUENCE_H

#include "read_utils.h"

/* AsndReadVersionedSequence takes the SEQUENCE that must be the whole of
 * |input| and the version INTEGER that opens it; |*sequence| is left on what
 * follows the version. asndErrInvalidFormat when either is missing or
 * anything follows the SEQUENCE. */
AsndResult AsndReadVersionedSequence(CBS input, CBS* sequence, uint64_t* version);

#endif
