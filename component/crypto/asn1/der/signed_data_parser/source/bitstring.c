/*
 * Checks and views the contents of a DER BIT STRING and reads single bits from it; the parsed
 * bytes alias the caller's input.
 */
#include "read_utils.h"

void AsndParsedBitStringInit(AsndParsedBitString* bitString)
{
    bitString->unusedBits = 0;
    bitString->bytes = AsndMakeEmptyCbs();
}

AsndResult AsndParseBitString(CBS derBitString, AsndParsedBitString* parsedBitString)
{
    if (parsedBitString == NULL)
        return asndErrInvalidArgument;
    uint8_t unusedBits;
    if (!CBS_get_u8(&derBitString, &unusedBits) || unusedBits > 7)
        return asndErrInvalidFormat;
    if (CBS_len(&derBitString) != 0)
    {
        /* The unused low bits of the last byte must be zero. */
        const uint8_t last = CBS_data(&derBitString)[CBS_len(&derBitString) - 1];
        /* With unusedBits 3 the mask is 0x07: a last byte of 0xA8 passes, 0xA9 fails. */
        if ((last & ((1u << unusedBits) - 1)) != 0)
            return asndErrInvalidFormat;
    }
    parsedBitString->unusedBits = unusedBits;
    parsedBitString->bytes = derBitString;
    return asndErrOk;
}

int AsndParsedBitStringAssertBit(const AsndParsedBitString* bitString, size_t bitIndex)
{
    if (bitString == NULL)
        return 0;
    const size_t byteIndex = bitIndex / 8;
    if (byteIndex >= CBS_len(&bitString->bytes))
        return 0;
    /* Bits count from the high bit of the first byte: bitIndex 10 reads byte 1 shifted right by 5;
       indexes past the end, and the zeroed unused bits, read 0. */
    return (CBS_data(&bitString->bytes)[byteIndex] >> (7 - bitIndex % 8)) & 1;
}
