/*
 * Internal operations of the verification units, listed bottom first: a
 * unit calls only units listed before it (and the trust engine of trust.h
 * beneath them all), never one after it:
 *
 *   verifier.c            the verifier record; takes any revocation checker
 *                         through its interface (JvtRevocationChecker)
 *   hash_catalog.c        loading catalogs, looking digests up in them
 *   verify_object.c       object verification: embedded signature, catalogs
 *   verify_rdb.c          a revocation database's own signature, checked as
 *                         an object under a verifier with a dummy checker
 *   revocation_checker.c  the real checker: anchors and their databases
 *   create_verifier.c     the public verifier creation from a container
 *
 * Signed-data verification and the controllers (trust.h) reach the
 * revocation checker only through the verifier's interface pointer.
 */
#ifndef NVS_CRYPTO_JVT_VERIFIER_INTERNAL_H
#define NVS_CRYPTO_JVT_VERIFIER_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "format_aware_reader.h"
#include "jvt.h"
#include "jvt_container.h"
#include "jvt_parsed_hash_container.h"
#include "jvt_parsed_objects.h"
#include "jvt_rdb.h"
#include "jvt_result_handler.h"
#include "jvt_util.h"
#include "jvt_verification.h"
#include "trust.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* ---- verifier.c: the verifier record ------------------------------------- */

    /* TrustedRoot_ParseAndValidate parses |anchor| into |outParsedAnchor| (which
     * keeps its own copy of the bytes) and checks that it can be a trusted root.
     * A failure other than jvtErrBadAlloc is reported to the handler's
     * OnCertificateParsingFailed with |anchorIndex|; the parsed form is cleaned
     * on every failure. */
    JvtResult TrustedRoot_ParseAndValidate(const JvtTrustedRoot* anchor, size_t anchorIndex,
                                           JvtSignatureVerificationResultHandler* resultHandler,
                                           JvtParsedCertificate* outParsedAnchor);

    /* CreateVerifierOverValidatedRoots is JvtCreateVerifier_Ex for roots whose
     * bytes have each passed TrustedRoot_ParseAndValidate already (the anchors
     * of a revocation checker that was created from them): they are parsed but
     * not checked again, which spares one signature check per root. */
    JvtResult CreateVerifierOverValidatedRoots(const JvtTrustedRoot* trustedRoots, size_t trustedRootsAmount,
                                               const JvtRevocationChecker* revocationChecker,
                                               JvtSignatureVerificationResultHandler* resultHandler,
                                               JvtVerifier** newVerifier);

    /* ---- hash_catalog.c: catalogs -------------------------------------------- */

    /* VerifyHashByCatalog looks |digest| up in the request's verifier's catalogs
     * and writes the catalog verdict (0 when found nowhere); returns jvtOk or a
     * negative handler result. */
    JvtResult VerifyHashByCatalog(const JvtVerifyRequest* request, const uint8_t* digest, size_t digestSize,
                                  JvtSignatureVerificationResultFlags* verificationFlags);

    /* ---- verify_object.c: object verification -------------------------------- */

    /* JvtVerifyObjectByBufferImpl verifies the object in memory under |request|
     * (the buffer form of object verification without the argument checks). */
    JvtResult JvtVerifyObjectByBufferImpl(const JvtVerifyRequest* request, const uint8_t* bufferData, size_t bufferSize,
                                          const uint8_t* additionalContent, size_t additionalContentSize,
                                          int hasAdditionalContent);

    /* ---- verify_rdb.c: a revocation database's own signature ----------------- */

    /* ValidateRevocationDatabase verifies the embedded signature at the end of a
     * database under |rootCertificate| for CRL signing: jvtOk when trusted,
     * jvtErrUntrusted when not, another negative code on error.
     * |rootCertificate| must have passed TrustedRoot_ParseAndValidate (it is
     * an anchor of the checker being built); it is not validated again. */
    JvtResult ValidateRevocationDatabase(const uint8_t* databaseData, size_t databaseSize,
                                         const uint8_t* rootCertificate, size_t rootCertificateSize,
                                         JvtSignatureVerificationResultHandler* resultHandler);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_VERIFIER_INTERNAL_H */
