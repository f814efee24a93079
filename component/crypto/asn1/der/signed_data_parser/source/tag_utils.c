/*
 * Builds constructed context-specific tags and tests a tag's constructed bit for the DER parsers.
 */
#include "read_utils.h"

AsndTag AsndConstructContextSpecificTag(uint8_t tagNumber)
{
    return (AsndTag)(CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED) | tagNumber;
}

AsndResult AsndIsTagConstructed(AsndTag tag)
{
    return (tag & CBS_ASN1_CONSTRUCTED) != 0 ? asndErrOk : asndErrInvalidFormat;
}
