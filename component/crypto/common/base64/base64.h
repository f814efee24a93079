/*
 * Base64 (RFC 4648 section 4 alphabet, "=" padding, no line breaks) over
 * caller-supplied buffers, for the embedded signature container. Nothing is
 * allocated and nothing but counts is reported.
 *
 * Decoding takes the text's length explicitly and never reads past it. The
 * text ends at the first byte outside the alphabet ("=", white space, "-",
 * "_", a zero byte, ...) or at that length, whichever comes first; what
 * follows is ignored, so malformed text decodes to fewer bytes. Callers that
 * need an exact size compare the returned count with it.
 */
#ifndef NVS_CRYPTO_COMMON_BASE64_H
#define NVS_CRYPTO_COMMON_BASE64_H

#include <stddef.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* base64encode_len returns the size of the text for |len| bytes, counting a
     * terminating zero byte: ((len + 2) / 3) * 4 + 1. It returns 0 for a
     * negative |len| or one whose text size would not fit in an int. */
    int base64encode_len(int len);

    /* base64encode writes the text of the |len| bytes at |string| and a
     * terminating zero byte to |encoded|, which must hold base64encode_len(len)
     * bytes, and returns the number of bytes written including the zero byte.
     * When base64encode_len(len) is 0 it writes nothing and returns 0. */
    int base64encode(char* encoded, const char* string, int len);

    /* base64decode_len returns a buffer size that holds the decoded bytes of the
     * text at |bufcoded| (at most |codedLen| bytes read) and a terminating zero
     * byte: ((n + 3) / 4) * 3 + 1 for n leading alphabet characters. */
    int base64decode_len(const char* bufcoded, size_t codedLen);

    /* base64decode decodes the leading alphabet characters of the text at
     * |bufcoded| (at most |codedLen| bytes read) into |bufplain|, which must
     * hold base64decode_len(bufcoded, codedLen) bytes, writes a zero byte after
     * them and returns the number of decoded bytes, not counting the zero byte.
     * Bits of a final partial group that do not fill a byte are dropped. */
    int base64decode(char* bufplain, const char* bufcoded, size_t codedLen);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_COMMON_BASE64_H */
