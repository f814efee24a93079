/*
 * Shared readers of the DER structure parsers: the result code, the visitor
 * convention, tag helpers, the element readers several structures use, bit
 * strings, algorithm identifiers and byte-string helpers.
 *
 * Every input is a CBS over bytes the caller owns, and every output CBS is a
 * view into those same bytes: the caller keeps them alive and unchanged as
 * long as the views. Three kinds of view occur, and each output says which:
 *  - contents: the contents octets of an element, without identifier and
 *    length;
 *  - element: a whole element with its identifier and length;
 *  - bits: the contents of a BIT STRING after its unused-bits octet.
 *
 * Visitors: a parser that reports elements one by one takes a record whose
 * first member |vtbl| points to a constant table of callbacks, each taking
 * the visitor first and returning AsndResult. A concrete visitor starts with
 * that record (member |base|) and adds its own state. The parser calls the
 * callbacks in document order, skips null entries, and stops at the first
 * result other than asndErrOk, returning it unchanged.
 */
#ifndef NVS_CRYPTO_DER_READ_UTILS_H
#define NVS_CRYPTO_DER_READ_UTILS_H

#include <stddef.h>
#include <stdint.h>

#include "bytestring.h"
#include "der_time.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* Result of every DER structure parser and reader. */
    typedef enum AsndResult
    {
        asndErrOk = 0,              /* success */
        asndErrFailed = 1,          /* the two passes of a two-pass parser disagree */
        asndErrInvalidFormat = 2,   /* missing, wrongly tagged, not DER, trailing bytes, out of range, repeated */
        asndErrInvalidArgument = 3, /* null required pointer, non-empty output, unwanted unused bits */
        asndErrBadAlloc = 4,        /* memory could not be allocated */
        asndErrNotSupported = 5,    /* a critical extension of a time-stamp token info */
        asndErrNotMatched = 6       /* two byte strings, identifiers or algorithm identifiers differ */
    } AsndResult;

    /* An identifier in the tag representation of the byte-string reader. */
    typedef uint32_t AsndTag;

    /* A parsed BIT STRING. */
    typedef struct AsndParsedBitString
    {
        uint8_t unusedBits; /* unused bits in the last byte, 0..7 */
        CBS bytes;          /* bits view */
    } AsndParsedBitString;

    /* A parsed AlgorithmIdentifier. */
    typedef struct AsndAlgorithmIdentifier
    {
        CBS algorithmOid;        /* contents view of the OBJECT IDENTIFIER */
        CBS algorithmParameters; /* element view of the parameters; empty when absent */
    } AsndAlgorithmIdentifier;

    /* ---- Tag helpers --------------------------------------------------------- */

    /* AsndConstructContextSpecificTag returns the context-specific constructed
     * tag [tagNumber]. */
    AsndTag AsndConstructContextSpecificTag(uint8_t tagNumber);

    /* AsndIsTagConstructed returns asndErrOk when |tag| has the constructed bit,
     * else asndErrInvalidFormat. */
    AsndResult AsndIsTagConstructed(AsndTag tag);

    /* ---- Element readers ----------------------------------------------------- */

    /* Each reader consumes one element from the front of the parent cursor.
     * It returns asndErrInvalidArgument for a null required pointer (touching
     * nothing) and asndErrInvalidFormat for anything malformed, unless it says
     * otherwise. Outputs are written only on success; a failed reader may have
     * consumed part of the parent, which the caller then abandons. */

    /* AsndReadConstructedTag reads an element tagged exactly |tag|, which must
     * have the constructed bit, and sets |*out| to its contents. */
    AsndResult AsndReadConstructedTag(CBS* in, CBS* out, AsndTag tag);

    /* AsndReadSequenceTag reads a SEQUENCE; |*out| is its contents. */
    AsndResult AsndReadSequenceTag(CBS* in, CBS* out);

    /* AsndReadSetTag reads a SET; |*out| is its contents. */
    AsndResult AsndReadSetTag(CBS* in, CBS* out);

    /* AsndReadOctetStringTag reads an OCTET STRING; |*out| is its contents. */
    AsndResult AsndReadOctetStringTag(CBS* in, CBS* out);

    /* AsndReadIntegerTag reads an INTEGER without checking its value; |*out| is
     * its contents. */
    AsndResult AsndReadIntegerTag(CBS* in, CBS* out);

    /* AsndReadBoolean reads BOOLEAN contents, not an element: |in| must hold
     * exactly one byte, 0x00 (|*outBoolean| = 0) or 0xFF (1), which is
     * consumed. */
    AsndResult AsndReadBoolean(CBS* in, int* outBoolean);

    /* AsndReadAlgorithmIdentifier reads
     *   AlgorithmIdentifier ::= SEQUENCE {
     *     algorithm   OBJECT IDENTIFIER,
     *     parameters  ANY OPTIONAL }        -- at most one element, of any tag
     * with nothing after. */
    AsndResult AsndReadAlgorithmIdentifier(CBS* inParent, AsndAlgorithmIdentifier* out);

    /* AsndReadValidityPeriod reads
     *   Validity ::= SEQUENCE { notBefore Time, notAfter Time }
     * with nothing after, each Time a UTCTime or a GeneralizedTime without
     * fraction. */
    AsndResult AsndReadValidityPeriod(CBS* inParent, der_time_t* outNotBefore, der_time_t* outNotAfter);

    /* AsndReadSubjectPublicKeyInfo reads
     *   SubjectPublicKeyInfo ::= SEQUENCE {
     *     algorithm         AlgorithmIdentifier,
     *     subjectPublicKey  BIT STRING }
     * with nothing after. |*outSubjectPublicKey| is the bits view and
     * |*outUnusedBits| the unused-bit count. When |outUnusedBits| is null a
     * non-zero count fails with asndErrInvalidArgument. */
    AsndResult AsndReadSubjectPublicKeyInfo(CBS* inParent, AsndAlgorithmIdentifier* outAlgorithm,
                                            CBS* outSubjectPublicKey, uint8_t* outUnusedBits);

    /* AsndParseCertificateExtension reads the contents of one
     *   Extension ::= SEQUENCE {
     *     extnID     OBJECT IDENTIFIER,
     *     critical   BOOLEAN DEFAULT FALSE,  -- an explicit FALSE is accepted
     *     extnValue  OCTET STRING }
     * with nothing after. |*outExtensionOid| and |*outExtensionValue| are
     * contents views; |*outIsCritical| is 0 when the flag is absent. */
    AsndResult AsndParseCertificateExtension(CBS inExtension, CBS* outExtensionOid, int* outIsCritical,
                                             CBS* outExtensionValue);

    /* ---- Bit strings --------------------------------------------------------- */

    /* AsndParsedBitStringInit sets no unused bits and empty bytes. */
    void AsndParsedBitStringInit(AsndParsedBitString* bitString);

    /* AsndParseBitString parses BIT STRING contents |derBitString|: the first
     * octet is the unused-bit count, at most 7; when bytes follow, the unused
     * low bits of the last one must be 0; with none, any count 0..7 is accepted.
     * Returns asndErrInvalidArgument for a null output and asndErrInvalidFormat
     * for empty or bad contents; |*parsedBitString| is written only on
     * success. */
    AsndResult AsndParseBitString(CBS derBitString, AsndParsedBitString* parsedBitString);

    /* AsndParsedBitStringAssertBit returns 1 when bit |bitIndex| is set, else 0.
     * Bit 0 is the most significant bit of the first byte (the numbering of
     * X.509 key usage). A null record or an index past the bytes gives 0; the
     * unused-bit count is not consulted. */
    int AsndParsedBitStringAssertBit(const AsndParsedBitString* bitString, size_t bitIndex);

    /* ---- Algorithm identifiers ----------------------------------------------- */

    /* AsndAlgorithmIdentifierInit and AsndAlgorithmIdentifierClean empty both
     * views; the record owns nothing. */
    void AsndAlgorithmIdentifierInit(AsndAlgorithmIdentifier* algorithm);
    void AsndAlgorithmIdentifierClean(AsndAlgorithmIdentifier* algorithm);

    /* AsndAlgorithmIdentifierMakeEmpty returns a record with both views
     * empty. */
    AsndAlgorithmIdentifier AsndAlgorithmIdentifierMakeEmpty(void);

    /* AsndAlgorithmIdentifierCompare returns asndErrOk when the OIDs and the
     * parameter elements are byte-equal, asndErrNotMatched otherwise, and
     * asndErrInvalidArgument for a null argument. Absent parameters and an
     * explicit NULL differ. */
    AsndResult AsndAlgorithmIdentifierCompare(const AsndAlgorithmIdentifier* left,
                                              const AsndAlgorithmIdentifier* right);

    /* ---- Byte-string helpers ------------------------------------------------- */

    /* AsndIsEqualCbs returns asndErrOk when |left| and |right| have the same
     * length and bytes (two empty views are equal), else asndErrNotMatched. A
     * null argument never matches. */
    AsndResult AsndIsEqualCbs(const CBS* left, const CBS* right);

    /* AsndMakeCbs returns a CBS over the |size| bytes at |data|, which it does
     * not take ownership of. */
    CBS AsndMakeCbs(const uint8_t* data, size_t size);

    /* AsndMakeEmptyCbs returns the empty CBS (null, 0). */
    CBS AsndMakeEmptyCbs(void);

    /* ---- CMS and time-stamp element readers ---------------------------------- */

    /* A parsed Accuracy of a time-stamp token info. A field that is absent is
     * 0. */
    typedef struct AsndAccuracy
    {
        uint32_t seconds;
        uint32_t millis; /* 1..999 when present */
        uint32_t micros; /* 1..999 when present */
    } AsndAccuracy;

    /* AsndParseContentInfo parses |contentInfo|, which must be exactly one
     *   ContentInfo ::= SEQUENCE {
     *     contentType  OBJECT IDENTIFIER,
     *     content      [0] EXPLICIT ANY }     -- mandatory
     * with nothing after. |*outContentType| is the OID contents view and
     * |*outContent| the contents of [0], i.e. the content element whole. The
     * content type is not checked. Returns asndErrInvalidArgument for a null
     * output and asndErrInvalidFormat for anything malformed; the outputs are
     * written only on success. */
    AsndResult AsndParseContentInfo(CBS contentInfo, CBS* outContentType, CBS* outContent);

    /* AsndParseEncapsulatedContentInfo parses |encapsulatedContentInfo|, which
     * must be exactly one
     *   EncapsulatedContentInfo ::= SEQUENCE {
     *     eContentType  OBJECT IDENTIFIER,
     *     eContent      [0] EXPLICIT OCTET STRING OPTIONAL }
     * with nothing after; [0] holds exactly one primitive OCTET STRING (a
     * constructed one is refused). |*outContentType| is the OID contents view,
     * |*outContentAsOctetString| the OCTET STRING contents view, or the empty
     * view when eContent is absent. Returns asndErrInvalidArgument for a null
     * output and asndErrInvalidFormat for anything malformed; the outputs are
     * written only on success. */
    AsndResult AsndParseEncapsulatedContentInfo(CBS encapsulatedContentInfo, CBS* outContentType,
                                                CBS* outContentAsOctetString);

    /* AsndReadMessageImprint reads from |parent|
     *   MessageImprint ::= SEQUENCE {
     *     hashAlgorithm  AlgorithmIdentifier,
     *     hashedMessage  OCTET STRING }
     * with nothing after. |*outHashedMessage| is the OCTET STRING contents
     * view. */
    AsndResult AsndReadMessageImprint(CBS* parent, AsndAlgorithmIdentifier* outHashAlgorithm, CBS* outHashedMessage);

    /* AsndReadAccuracy reads from |parent|
     *   Accuracy ::= SEQUENCE {
     *     seconds  INTEGER           OPTIONAL,   -- at most 0xFFFFFFFF
     *     millis   [0] INTEGER (1..999) OPTIONAL,
     *     micros   [1] INTEGER (1..999) OPTIONAL }
     * with nothing after (millis and micros implicitly tagged). Absent fields
     * are 0; a value out of range is asndErrInvalidFormat. */
    AsndResult AsndReadAccuracy(CBS* parent, AsndAccuracy* outAccuracy);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_READ_UTILS_H */
