/* The library's hasher and signature check over the GOST primitives
 * component. Internal to the library. */
#ifndef NVS_CRYPTO_JVT_CRYPTOPRO_H
#define NVS_CRYPTO_JVT_CRYPTOPRO_H

#include "gostprim.h"
#include "jvt_crypto.h"

/* A hasher whose state is a component context in memory of its own. */
typedef struct JvtCryptoProHasher
{
    JvtHasherObject base;
    void* hashContextBuffer;
    size_t contextBufferSize;
    GOST_R34_11_HANDLE hashHandle;
} JvtCryptoProHasher;

/* JvtCryptoPro_CreateHasher makes a component hasher of |hashAlgorithm| (1
 * or 2) with readyToUpdate 0; the caller decides when it is ready.
 * jvtErrBadAlloc, jvtErrInvalidArgument for another identifier,
 * jvtErrCryptoLib when the component refuses. */
JvtResult JvtCryptoPro_CreateHasher(JvtHashAlgorithmId hashAlgorithm, JvtHasher** outHasher);

/* JvtCryptoPro_CheckSign verifies |reversedSign| (r then s, little-endian)
 * over |hash| with |publicKey| on the curve of |signatureAlgorithm|. */
JvtResult JvtCryptoPro_CheckSign(JvtSignatureAlgorithmId signatureAlgorithm, const uint8_t* reversedSign,
                                 size_t signSize, const uint8_t* hash, size_t hashSize, const uint8_t* publicKey,
                                 size_t publicKeySize);

/* The largest digest the library's hashers give (Streebog-512). */
#define JvtMaxDigestSize 64

/* JvtReadGost2012Link reads what checking |child|'s signature under
 * |issuer|'s key takes: the digest the key names (or its parameter set
 * implies), the signature algorithm of its parameter set and the raw key (a
 * view into the issuer). jvtErrInvalidFormat when the key or its parameters
 * cannot be used, jvtErrInvalidSignature for an empty or partial-byte
 * signature value; the outputs are then undefined. */
JvtResult JvtReadGost2012Link(const AsndParsedCertificate* issuer, const AsndParsedCertificate* child,
                              JvtHashAlgorithmId* hashAlgorithm, JvtSignatureAlgorithmId* signatureAlgorithm,
                              CBS* publicKey);

/* JvtDigestOfBytes hashes |size| bytes at |data| with |hashAlgorithm| into
 * |digest|, its size in |*digestSize|. Fails as JvtCryptoPro_CreateHasher,
 * or as the hasher does. */
JvtResult JvtDigestOfBytes(JvtHashAlgorithmId hashAlgorithm, const uint8_t* data, size_t size,
                           uint8_t digest[JvtMaxDigestSize], size_t* digestSize);

#endif /* NVS_CRYPTO_JVT_CRYPTOPRO_H */
