/*
 * Container-signature library: the in-memory objects the verification code
 * works on, built from the DER parsers through their visitors.
 *
 *  - JvtParsedCertificate owns a copy of its DER; its parse record points
 *    into that copy, so it may outlive the caller's buffer.
 *  - JvtParsedSignedData, JvtParsedSignerInfo and JvtParsedAttributes hold
 *    views into the DER they were parsed from, which must outlive them.
 *    Only the certificates, lists and list records are allocated.
 *
 * Memory comes from NstdcAlloc and goes back through NstdcFree. Results are
 * JvtResult codes; every parser failure (a memory shortage inside a parser
 * included) is collapsed to jvtErrInvalidFormat. A failed operation leaves
 * no partial object behind that its caller's clean-up would miss. These are
 * the library's own building blocks and are not gated by the initialisation
 * test.
 */
#ifndef NVS_CRYPTO_JVT_PARSED_OBJECTS_H
#define NVS_CRYPTO_JVT_PARSED_OBJECTS_H

#include <stddef.h>
#include <stdint.h>

#include "bytestring.h"
#include "certificate_parser.h"
#include "jvt.h"
#include "jvt_list.h"
#include "read_utils.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* A byte string the holder owns (NstdcFree). Empty: null data and size 0. */
    typedef struct JvtConstBlob
    {
        const uint8_t* data;
        size_t size;
    } JvtConstBlob;

    /* ---- Certificates -------------------------------------------------------- */

    /* A DER certificate given by a caller; not owned. */
    typedef struct JvtCertificate
    {
        const uint8_t* body;
        size_t size;
    } JvtCertificate;

    /* A certificate that owns its DER. |parsedCert|'s views point into |body|
     * and are valid exactly as long as it. */
    typedef struct JvtParsedCertificate
    {
        JvtConstBlob body;
        AsndParsedCertificate parsedCert;
    } JvtParsedCertificate;

    /* JvtParsedCertificate_Init gives an empty body and an initialised parse.
     * JvtParsedCertificate_Clean frees the body, cleans the parse and leaves an
     * empty object. JvtParsedCertificate_Destroy cleans a heap record and frees
     * it. Null is ignored by all three. */
    void JvtParsedCertificate_Init(JvtParsedCertificate* cert);
    void JvtParsedCertificate_Clean(JvtParsedCertificate* cert);
    void JvtParsedCertificate_Destroy(JvtParsedCertificate* cert);

    /* JvtParsedCertificate_Parse copies the |certificateBodySize| bytes at
     * |certificateBody| and parses and validates the copy
     * (AsndParseAndValidateCertificate). On success the target's old body and
     * parse are released and replaced. jvtErrInvalidArgument for a null target
     * or null bytes with a non-zero size, jvtErrBadAlloc, jvtErrInvalidFormat
     * when the certificate does not parse or validate; on failure the target is
     * unchanged. A size of 0 parses an empty input (which fails) without
     * allocating. */
    JvtResult JvtParsedCertificate_Parse(const uint8_t* certificateBody, size_t certificateBodySize,
                                         JvtParsedCertificate* initializedParsedCert);

    /* ParsedCertificateArray_Create parses |certsCount| certificates, in order,
     * into a new array stored in |*outParsedCerts|. When one fails, everything
     * made so far is released and that failure is returned.
     * jvtErrInvalidArgument for a null output, a count of 0 or null |certs|;
     * jvtErrBadAlloc. ParsedCertificateArray_Destroy cleans the records from
     * the last to the first and frees the array (null is ignored). */
    JvtResult ParsedCertificateArray_Create(const JvtCertificate* certs, size_t certsCount,
                                            JvtParsedCertificate** outParsedCerts);
    void ParsedCertificateArray_Destroy(JvtParsedCertificate* parsedCertificates, size_t parsedCertificatesCount);

    /* ---- Attributes ---------------------------------------------------------- */

    /* One attribute: the type OID's contents and its values, each a heap CBS
     * over one whole value element (identifier and length included). */
    typedef struct JvtParsedAttribute
    {
        CBS attributeType;
        JvtList* attributeValues; /* of CBS*, owning */
    } JvtParsedAttribute;

    typedef struct JvtParsedAttributes
    {
        JvtList* parsedAttributes; /* of JvtParsedAttribute*, owning, in document order */
    } JvtParsedAttributes;

    /* JvtParsedAttributesInit creates the owning list (its failure returned;
     * jvtErrInvalidArgument for null). JvtParsedAttributesDestroy destroys it
     * with every attribute and leaves the record without a list; null and a
     * record without a list are ignored. */
    JvtResult JvtParsedAttributesInit(JvtParsedAttributes* attributes);
    void JvtParsedAttributesDestroy(JvtParsedAttributes* attributes);

    /* JvtParsedAttributeInit gives an empty type and a new value list.
     * JvtParsedAttributeDestroy destroys the value list (not the record). */
    JvtResult JvtParsedAttributeInit(JvtParsedAttribute* attribute);
    void JvtParsedAttributeDestroy(JvtParsedAttribute* attribute);

    /* JvtParseAttributes reads the element |attributes|, which must carry
     * |tag| (AsndParseAttributes), and appends each attribute to
     * |outParsedAttributes|, whose list must exist. Each attribute's values
     * must be one SET with nothing after it; an empty SET gives an attribute
     * without values. jvtErrInvalidArgument for a null output, otherwise
     * jvtErrInvalidFormat for any failure; attributes appended before a failure
     * stay for the caller's JvtParsedAttributesDestroy. */
    JvtResult JvtParseAttributes(CBS attributes, AsndTag tag, JvtParsedAttributes* outParsedAttributes);

    /* LocateAttributeWithSingleValue returns the single value (a whole element)
     * of the first attribute, in order, whose type equals |attributeType| and
     * which has exactly one value; attributes of that type with no or several
     * values are passed over. Null when there is none or an argument is null. */
    const CBS* LocateAttributeWithSingleValue(const JvtParsedAttributes* parsedAttributes, const CBS* attributeType);

    /* LocateCounterSignatureAttribute is LocateAttributeWithSingleValue with the
     * RFC 3161 counter-signature type 1.3.6.1.4.1.311.3.3.1. */
    const CBS* LocateCounterSignatureAttribute(const JvtParsedAttributes* parsedAttributes);

    /* ---- Signer infos -------------------------------------------------------- */

    /* Every CBS is a view into the signed data's DER. */
    typedef struct JvtParsedSignerInfo
    {
        /* The key identifier of a signer identified by subject key identifier;
         * empty for one identified by issuer and serial number, which therefore
         * matches only a certificate whose key identifier is empty. */
        CBS subjectKeyIdentifier;
        AsndAlgorithmIdentifier digestAlgorithm;
        AsndAlgorithmIdentifier signatureAlgorithm;
        CBS signedAttrs;   /* the whole [0] element; empty when absent */
        CBS signature;     /* contents of the signature OCTET STRING */
        CBS unsignedAttrs; /* the whole [1] element; empty when absent */
        JvtParsedAttributes parsedSignedAttrs;
        JvtParsedAttributes parsedUnsignedAttrs;
    } JvtParsedSignerInfo;

    /* JvtParsedSignerInfoInit empties the views and algorithms and creates both
     * attribute sets (if the second fails the first is destroyed; the failure
     * is returned). JvtParsedSignerInfoDestroy destroys both sets, not the
     * record; null is ignored. */
    JvtResult JvtParsedSignerInfoInit(JvtParsedSignerInfo* signerInfo);
    void JvtParsedSignerInfoDestroy(JvtParsedSignerInfo* signerInfo);

    /* JvtParseSignerInfo reads the SignerInfo element |signerInfo| into an
     * initialised |out|, then its signed attributes ([0]) and unsigned
     * attributes ([1]) when present. jvtErrInvalidArgument for a null output;
     * jvtErrInvalidFormat for any parser failure. After a failure |out| still
     * needs JvtParsedSignerInfoDestroy. */
    JvtResult JvtParseSignerInfo(CBS signerInfo, JvtParsedSignerInfo* out);

    /* ---- Signed data --------------------------------------------------------- */

    /* A heap record; its views point into the signed data's DER. CRLs are not
     * kept. */
    typedef struct JvtParsedSignedData
    {
        JvtList* digestAlgorithms; /* of AsndAlgorithmIdentifier*, heap copies */
        CBS encapContentInfo;      /* the whole EncapsulatedContentInfo element */
        JvtList* certificates;     /* of AsndParsedCertificate*, each parsed and validated */
        JvtList* signerInfos;      /* of JvtParsedSignerInfo*, in document order */
    } JvtParsedSignedData;

    /* JvtParsedSignedData_Create makes an empty record with its three lists:
     * jvtErrInvalidArgument for a null output, jvtErrBadAlloc (nothing kept).
     * JvtParsedSignedData_Destroy destroys the three lists with their items and
     * frees the record; null is ignored. */
    JvtResult JvtParsedSignedData_Create(JvtParsedSignedData** created);
    void JvtParsedSignedData_Destroy(JvtParsedSignedData* signedData);

    /* JvtParseSignedData reads the SignedData element |signedData| into |out|
     * (made by JvtParsedSignedData_Create): every certificate must parse and
     * validate, and every signer info parse, or the whole parse fails.
     * jvtErrInvalidArgument for a null output; jvtErrInvalidFormat for any
     * failure. Whatever was appended before a failure is released by
     * JvtParsedSignedData_Destroy. */
    JvtResult JvtParseSignedData(CBS signedData, JvtParsedSignedData* out);

    /* ParseCounterSignatureSignedData reads a counter-signature attribute value:
     * a ContentInfo whose content type is id-signedData
     * 1.2.840.113549.1.7.2, whose content is parsed as by JvtParseSignedData
     * into |timestampSignedData|. jvtErrInvalidArgument for a null argument;
     * jvtErrInvalidFormat for any failure. */
    JvtResult ParseCounterSignatureSignedData(const CBS* counterSignature, JvtParsedSignedData* timestampSignedData);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_PARSED_OBJECTS_H */
