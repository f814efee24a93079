/*
 * Container-signature library: hashers and GOST signature checks.
 *
 * Every digest the library computes goes through a JvtHasher, and every
 * signature it verifies ends in JvtCheckSign. Both sit on the GOST R
 * 34.11-2012 / R 34.10-2012 primitives component.
 *
 * Byte order between this library and the component: a digest is used as
 * the hasher returns it; a public key is passed as the octets of the
 * certificate's key (X then Y, each little-endian); a signature value is
 * stored as in CMS and X.509 (s then r, each big-endian) and is handed to the
 * component reversed, last byte first (r then s, each little-endian).
 */
#ifndef NVS_CRYPTO_JVT_CRYPTO_H
#define NVS_CRYPTO_JVT_CRYPTO_H

#include <stddef.h>
#include <stdint.h>

#include "certificate_parser.h"
#include "jvt.h"
#include "read_utils.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* ---- Hash algorithms and hashers ------------------------------------------ */

    /* JvtHashAlgorithmId (jvt.h): 1 GOST R 34.11-2012 with a 32-byte digest,
     * 2 with a 64-byte digest. */

    typedef struct JvtHasherVtbl JvtHasherVtbl;

    /* A hasher: a record that begins with its table of operations.
     * |readyToUpdate| is 1 while data may be added and 0 after finalisation. */
    typedef struct JvtHasherObject
    {
        const JvtHasherVtbl* vtbl;
        int readyToUpdate;
    } JvtHasherObject;

    typedef JvtHasherObject JvtHasher;

    struct JvtHasherVtbl
    {
        JvtHashAlgorithmId (*GetHashAlgorithmIdentifier)(JvtHasher* hasher);
        size_t (*GetHashSize)(JvtHasher* hasher);
        JvtResult (*UpdateHash)(JvtHasher* hasher, const void* data, size_t size);
        /* Writes GetHashSize bytes to |out|. */
        JvtResult (*GetFinalHash)(JvtHasher* hasher, uint8_t* out);
        JvtResult (*ResetHasher)(JvtHasher* hasher);
        JvtResult (*CloneHasher)(JvtHasher* hasher, JvtHasher** clone);
        void (*DestroyHasher)(JvtHasher* hasher);
    };

    /* The public hasher operations return jvtErrNotInitialized (value queries:
     * 0) while the library is not initialised. */

    /* JvtCreateHasher makes a hasher of |hashAlgoritm| (1 or 2), ready for data,
     * and stores it in |*newHasher|, which the caller releases with
     * JvtDeleteHasher. jvtErrInvalidArgument for a null out-pointer or another
     * identifier; jvtErrBadAlloc; jvtErrCryptoLib when the component fails. */
    JvtResult JvtCreateHasher(JvtHashAlgorithmId hashAlgoritm, JvtHasher** newHasher);

    /* JvtCloneHasher makes an independent hasher with the same running state and
     * readiness as |hasher|. */
    JvtResult JvtCloneHasher(JvtHasher* hasher, JvtHasher** clonedHasher);

    /* JvtDeleteHasher releases |hasher|. */
    JvtResult JvtDeleteHasher(JvtHasher* hasher);

    /* JvtResetHasher restarts the digest and makes the hasher ready again. */
    JvtResult JvtResetHasher(JvtHasher* hasher);

    /* JvtUpdateHasher feeds |dataSize| bytes (null data with size 0 is empty
     * input). jvtErrInvalidState after finalisation until a reset. */
    JvtResult JvtUpdateHasher(JvtHasher* hasher, const void* data, size_t dataSize);

    /* JvtFinalizeHasher writes the digest to |digestData|, whose size must be
     * the hasher's digest size (else jvtErrInvalidArgument, the hasher stays
     * usable), and ends the computation: jvtErrInvalidState for a second
     * finalisation or an update until a reset. */
    JvtResult JvtFinalizeHasher(JvtHasher* hasher, uint8_t* digestData, size_t digestDataSize);

    /* JvtFinalizeHasherWithAdditionalContent writes H(H(data) || additional
     * content), with the rules of JvtFinalizeHasher. An empty additional content
     * gives H(H(data)). |digestData| is written only on success. */
    JvtResult JvtFinalizeHasherWithAdditionalContent(JvtHasher* hasher, const void* additionalContent,
                                                     size_t additionalContentSize, uint8_t* digestData,
                                                     size_t digestDataSize);

    /* JvtGetHashDigestSize returns 32 or 64; 0 for a null hasher. */
    size_t JvtGetHashDigestSize(JvtHasher* hasher);

    /* JvtGetHashAlgorithmIdentifier returns the hasher's algorithm; 0 for a null
     * hasher. */
    JvtHashAlgorithmId JvtGetHashAlgorithmIdentifier(JvtHasher* hasher);

    /* JvtGetDigestSize returns 32 for id 1, 64 for id 2, 0 otherwise. Not gated
     * by initialisation. */
    size_t JvtGetDigestSize(JvtHashAlgorithmId hashAlgorithm);

    /* ---- Signature algorithms and identifier mapping --------------------------- */

    /* GOST R 34.10-2012 verification, by the curve of the signer's key. The
     * CryptoPro curves of GOST R 34.10-2001 carry 256-bit 2012 signatures too. */
    typedef enum JvtSignatureAlgorithmId
    {
        jvtInvalidSignatureAlgorithmId = 0,
        jvtGost3410_2001_256_CpA = 1,
        jvtGost3410_2001_256_CpB = 2,
        jvtGost3410_2001_256_CpC = 3,
        jvtGost3410_2012_256_TcA = 4,
        jvtGost3410_2012_512_TcA = 5,
        jvtGost3410_2012_512_TcB = 6,
        jvtGost3410_2012_512_TcC = 7
    } JvtSignatureAlgorithmId;

    /* JvtConvertDigestAlgorithmToHashAlgorithmId maps 1.2.643.7.1.1.2.2 to 1 and
     * 1.2.643.7.1.1.2.3 to 2; a null identifier, one with parameters (an
     * explicit NULL included) or any other OID gives 0. Not gated. */
    JvtHashAlgorithmId JvtConvertDigestAlgorithmToHashAlgorithmId(const AsndAlgorithmIdentifier* digestAlgorithm);

    /* JvtConvertParamsetOidToSignatureAlgorithmId maps the contents of a key
     * parameter-set OID (CryptoPro A, B, C; TC26 256 A; TC26 512 A, B, C) to ids
     * 1 to 7, anything else (null included) to 0. Not gated. */
    JvtSignatureAlgorithmId JvtConvertParamsetOidToSignatureAlgorithmId(const CBS* paramsetOid);

    /* JvtIsGost2012SignatureAlgorithm returns 1 for ids 1 to 7, else 0. */
    int JvtIsGost2012SignatureAlgorithm(JvtSignatureAlgorithmId signatureAlgorithm);

    /* ---- Signature checks (the library's own callers; not gated) -------------- */

    /* JvtCheckSign verifies the signature value |sign| (as stored: s then r,
     * big-endian) over the digest |hash| with |publicKey| (X then Y,
     * little-endian) on the curve of |signatureAlgorithm|. jvtOk when it
     * verifies, jvtErrInvalidSignature when it does not, jvtErrInvalidArgument
     * for a null pointer, a zero size or an algorithm outside 1..7,
     * jvtErrBadAlloc, jvtErrCryptoLib when the component fails (a key of the
     * wrong size for the curve included). */
    JvtResult JvtCheckSign(JvtSignatureAlgorithmId signatureAlgorithm, const uint8_t* sign, size_t signSize,
                           const uint8_t* hash, size_t hashSize, const uint8_t* publicKey, size_t publicKeySize);

    /* JvtCheckGost2012CertificateSign checks |childCertificate|'s signature with
     * |parentCertificate|'s key: the child's TBSCertificate is hashed with the
     * digest the parent's key names (or its parameter set implies) and verified
     * on the parent's curve. jvtErrInvalidArgument for a null certificate,
     * jvtErrInvalidFormat when the parent's key or its parameters cannot be
     * used, jvtErrInvalidSignature for an empty or partial-byte signature value
     * or one that does not verify; otherwise as JvtCheckSign. */
    JvtResult JvtCheckGost2012CertificateSign(const AsndParsedCertificate* parentCertificate,
                                              const AsndParsedCertificate* childCertificate);

    /* JvtIsValidGost2012RootCertificate returns jvtOk for a trusted-root
     * candidate: self-issued (issuer and subject name bytes equal), with a
     * subject key identifier, with basic constraints saying cA, and signed by
     * its own key. jvtErrInvalidValue when the form is wrong, otherwise the
     * result of the self-signature check. */
    JvtResult JvtIsValidGost2012RootCertificate(const AsndParsedCertificate* certificate);

    /* JvtGetGostLibraryVersionString stores the component's version text
     * (static, not to be freed) in |*version|. jvtErrInvalidArgument for a null
     * out-pointer, jvtErrCryptoLib when the component fails. */
    JvtResult JvtGetGostLibraryVersionString(const char** version);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_CRYPTO_H */
