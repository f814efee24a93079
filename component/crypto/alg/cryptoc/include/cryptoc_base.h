/* Common definitions of the GOST R 34.11-94 / R 34.10-2001 primitives:
 * the word type, the status codes shared by every operation, the context
 * marks, the random state record and the byte-order helpers. */
#ifndef NVS_CRYPTOC_BASE_H
#define NVS_CRYPTOC_BASE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* One word of a multi-precision number. */
    typedef uint32_t CELL;

    /* Status codes. Every operation that returns one of them changes nothing
     * when it refuses. */
    enum
    {
        CRYPC_OK = 0,                  /* success; for verification: valid */
        CRYPC_ALREADY_INITIALIZED = 1, /* hash started / parameters already set */
        CRYPC_NOT_INITIALIZED = 2,     /* hash not started / parameters not set */
        CRYPC_NO_PUBLIC_KEY = 3,       /* verification without a public key */
        CRYPC_PUBLIC_KEY_SET = 4,      /* a public key is already loaded */
        CRYPC_INVALID_SIGNATURE = 5,
        CRYPC_R_IS_ZERO = 6,
        CRYPC_S_IS_ZERO = 7,
        CRYPC_R_NOT_BELOW_Q = 8,
        CRYPC_S_NOT_BELOW_Q = 9,
        CRYPC_WRONG_CONTEXT = 14, /* a context of another kind */
        CRYPC_BAD_ARGUMENT = 15,  /* null pointer or unusable random state */
        CRYPC_UNSUPPORTED_SIZE = 16
    };

/* Every context starts with a 32-bit mark. Marks 0x9ABCDEF0..0x9ABCDEFF
 * belong to this library; any other value is taken as uninitialised memory. */
#define CRYPC_MARK_FIRST 0x9ABCDEF0U
#define CRYPC_MARK_LAST 0x9ABCDEFFU
#define CRYPC_MARK_R34_11_1994 0x9ABCDEF5U
#define CRYPC_MARK_LR34_10_2001 0x9ABCDEF9U

    /* Random state. Nothing in this library draws from it; verification only
     * requires it to be seeded (Pass_ == 1) and hashing only that it exists. */
    typedef struct RND_State
    {
        uint32_t X0_, Y0_, X1_, Y1_, X2_, Y2_, X3_, Y3_;
        uint32_t x0_, y0_, x1_, y1_, x2_, y2_, x3_, y3_;
        uint32_t OLZ_;
        uint32_t F_;
        uint16_t Pass_;
        uint16_t pass_;
    } RND_State;

    /* The version text, "<cryptoc:ver:2.0.1>". */
    extern const char CrypC_VersionString[];

    /* CrypC_GetVersionString stores a pointer to CrypC_VersionString (static
     * storage, not to be freed) in *version. Returns 0, or 15 for a null
     * argument. */
    int CrypC_GetVersionString(const char** version);

    /* CrypC_ForceRandom_ seeds |State|: with a non-null |value| its 64 bytes
     * become the sixteen state words (host order), OLZ_ and F_ become 0 and
     * Pass_ 1; with a null |value| Pass_ becomes 0 (unseeded). |_Pass| is not
     * used. Returns 0, or 15 for a null |State|. */
    int CrypC_ForceRandom_(RND_State* State, const void* value, int _Pass);

    /* Byte-order helpers. HTonL reverses the four bytes of a 32-bit value,
     * HTonS the two bytes of a 16-bit value, HTonQ the eight bytes of a 64-bit
     * value; SwapQ exchanges the two 32-bit halves of a 64-bit value. */
    uint32_t HTonL(uint32_t value);
    uint16_t HTonS(uint16_t value);
    uint64_t HTonQ(uint64_t value);
    uint64_t SwapQ(uint64_t value);

    /* _HTONL and HTON take a word array and its length in words and leave it in
     * host order, i.e. unchanged: the library's words are always host order. */
    void _HTONL(CELL* words, size_t count);
    void HTON(CELL* words, size_t count);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTOC_BASE_H */
