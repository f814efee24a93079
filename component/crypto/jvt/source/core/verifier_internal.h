/*
 * Internal operations shared by the verifier, the revocation checker, the
 * catalog code and object verification.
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
extern "C" {
#endif

/* TrustedRoot_ParseAndValidate parses |anchor| into |outParsedAnchor| (which
 * keeps its own copy of the bytes) and checks that it can be a trusted root.
 * A failure other than jvtErrBadAlloc is reported to the handler's
 * OnCertificateParsingFailed with |anchorIndex|; the parsed form is cleaned
 * on every failure. */
JvtResult TrustedRoot_ParseAndValidate(const JvtTrustedRoot* anchor, size_t anchorIndex,
                                       JvtSignatureVerificationResultHandler* resultHandler,
                                       JvtParsedCertificate* outParsedAnchor);

/* JvtCreateDummyRevocationChecker makes a checker that answers every lookup
 * with jvtSignatureVerificationRevocationCheckSkipped; one reference. */
JvtResult JvtCreateDummyRevocationChecker(const JvtRevocationChecker** outRevocationChecker);

/* ValidateRevocationDatabase verifies the embedded signature at the end of a
 * database under |rootCertificate| for CRL signing: jvtOk when trusted,
 * jvtErrUntrusted when not, another negative code on error. */
JvtResult ValidateRevocationDatabase(const uint8_t* databaseData, size_t databaseSize,
                                     const uint8_t* rootCertificate, size_t rootCertificateSize,
                                     JvtSignatureVerificationResultHandler* resultHandler);

/* The lookups behind the real checker's slots: -8 (jvtErrUnknown) for a root
 * serial number no anchor has; without a database the skipped bit. */
JvtResult CheckCertificateRevocation(const JvtTrustAnchor* anchors, size_t anchorsSize, const CBS* rootSerial,
                                     const CBS* childSerial, der_time_t checkingTime,
                                     JvtSignatureVerificationResultFlags* flags);
JvtResult CheckSignatureRevocation(const JvtTrustAnchor* anchors, size_t anchorsSize, const CBS* rootSerial,
                                   const CBS* childSerial, JvtHashAlgorithmId digestAlgorithm, const CBS* digest,
                                   JvtSignatureVerificationResultFlags* flags);

/* JvtVerifyObjectByBufferImpl verifies the object in memory under |request|
 * (the buffer form of object verification without the argument checks). */
JvtResult JvtVerifyObjectByBufferImpl(const JvtVerifyRequest* request, const uint8_t* bufferData, size_t bufferSize,
                                      const uint8_t* additionalContent, size_t additionalContentSize,
                                      int hasAdditionalContent);

/* VerifyHashByCatalog looks |digest| up in the request's verifier's catalogs
 * and writes the catalog verdict (0 when found nowhere); returns jvtOk or a
 * negative handler result. */
JvtResult VerifyHashByCatalog(const JvtVerifyRequest* request, const uint8_t* digest, size_t digestSize,
                              JvtSignatureVerificationResultFlags* verificationFlags);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_VERIFIER_INTERNAL_H */
