/*
 * Object verification: one PE-aware pass over the object gives the hash of
 * everything before its last embedded signature container and the hash of
 * the whole object; the embedded signature is checked first, and when it
 * does not make the object trusted the whole-object hash is looked up in the
 * verifier's catalogs.
 */
#include <string.h>

#include "bytestring.h"
#include "jvt_embedded_signature_encapsulated_content_parser.h"
#include "nstdc.h"
#include "signed_data_parser.h"
#include "verifier_internal.h"
#include "well_known_oids.h"

/* ---- The embedded payload ------------------------------------------------ */

typedef struct SignedDataCollector
{
    /* Must stay the first member, because CollectSignedData receives a pointer to it and casts
       that pointer back to the whole collector. */
    AsndSignedDataSetVisitorInterface base;
    /* Each record copies only the CBS view, which still points into the payload bytes, so the list
       must be destroyed before the payload is freed, as VerifySignaturePayload does. */
    JvtList* elements; /* CBS records, freed with the list */
} SignedDataCollector;

/* Visitor step of the SET parse, called once per element; it copies the element's view into a new
   record and appends it, so the list keeps SET order. Either allocation failing returns
   asndErrBadAlloc, which VerifySignaturePayload turns into jvtErrBadAlloc rather than a malformed
   verdict. A failed append frees the new record, so nothing is left outside the list. */
static AsndResult CollectSignedData(AsndSignedDataSetVisitorInterface* visitor, CBS* element)
{
    if (visitor == NULL || element == NULL)
        return asndErrInvalidArgument;
    SignedDataCollector* collector = (SignedDataCollector*)visitor;
    CBS* copy = (CBS*)NstdcAlloc(sizeof(*copy));
    if (copy == NULL)
        return asndErrBadAlloc;
    *copy = *element;
    if (JvtListPushBack(collector->elements, copy) < 0)
    {
        NstdcFree(copy);
        return asndErrBadAlloc;
    }
    return asndErrOk;
}

/* The vtable's single slot is the collecting step. */
static const AsndSignedDataSetVisitorVtbl signedDataCollectorVtbl = {CollectSignedData};

/* Item destructor handed to JvtListCreate, so destroying the list frees each record. */
static void FreeCbsRecord(void* item)
{
    NstdcFree(item);
}

/* Compares the OID's content bytes exactly; the length test runs first, so memcmp runs only when
   both spans have the same size. */
static int IsOid(const CBS* oid, const uint8_t* expected, size_t expectedSize)
{
    return CBS_len(oid) == expectedSize && memcmp(CBS_data(oid), expected, expectedSize) == 0;
}

/* The digest verdict of one signed data: 0 when its content names the
 * checked content's digest, else why not. */
static JvtSignatureVerificationResultFlags DigestVerdict(const JvtParsedSignedData* signedData,
                                                         const JvtVerifier* verifier, const CBS* checkedDigest)
{
    /* The encapsulated content must be of the embedded-signature type; a parse failure or any
       other type gives a malformed-content verdict, not an error. */
    CBS contentType, content;
    if (AsndParseEncapsulatedContentInfo(signedData->encapContentInfo, &contentType, &content) != asndErrOk ||
        !IsOid(&contentType, JvtEncapsulatedContentTypeEmbeddedSignature,
               sizeof(JvtEncapsulatedContentTypeEmbeddedSignature)))
        return jvtSignatureVerificationMalformedContent;
    AsndAlgorithmIdentifier digestAlgorithm;
    CBS digestValue, attributes;
    /* The attributes are parsed as part of the structure but are not consulted here. */
    if (AsndParseJvtEmbeddedSignatureEncapsulatedContent(content, &digestAlgorithm, &digestValue, &attributes) !=
        asndErrOk)
        return jvtSignatureVerificationMalformedContent;
    /* Both must agree. A digest with the right bytes under another algorithm than the verifier's
       gives SignatureValueNotMatched, and so do different bytes under the verifier's algorithm. */
    if (JvtConvertDigestAlgorithmToHashAlgorithmId(&digestAlgorithm) != verifier->hashAlgorithm ||
        AsndIsEqualCbs(&digestValue, checkedDigest) != asndErrOk)
        return jvtSignatureVerificationSignatureValueNotMatched;
    return jvtSignatureVerificationNone;
}

/* One element of the payload's SET, its signature checks made through the
 * payload's |checks|; the step's result. */
static JvtResult VerifyOneSignedData(JvtVerificationControllerInterface* controller, const CBS* element,
                                     const JvtVerifier* verifier, const CBS* checkedDigest, JvtSignatureChecks* checks)
{
    /* The parse result is kept apart from the step result. Even an element that fails to parse is
       announced to the controller through Begin and End, so the handler sees every element
       visited. */
    JvtParsedSignedData* parsed = NULL;
    JvtResult result = JvtParsedSignedData_Create(&parsed);
    if (result < 0)
        return result;
    JvtResult parseResult = JvtParseSignedData(*element, parsed);
    result = controller->vtbl->OnSignedDataVerificationBegin(controller, parsed);
    if (result >= 0)
    {
        /* Stays malformed when parsing failed, and End then reports that verdict. */
        JvtSignatureVerificationResultFlags verdict = jvtSignatureVerificationMalformedContent;
        if (parseResult >= 0)
        {
            verdict = DigestVerdict(parsed, verifier, checkedDigest);
            /* The signature itself is checked only when the digest matches or when the controller
               insists for this verdict; otherwise only the verdict is reported. */
            if (verdict == jvtSignatureVerificationNone ||
                controller->vtbl->IsSignedDataVerificationRequiredForcedly(controller, verdict))
                result = VerifySignedData_Ex(controller, parsed, checks);
        }
        if (result >= 0)
        {
            /* Reached only when Begin and any signature check gave nonnegative results. */
            result = controller->vtbl->OnSignedDataVerificationEnd(controller, parsed, verdict);
            /* Any result other than jvtOk stops the payload loop. For an element that did not
               parse, a positive End result is reduced to jvtOk so the loop goes on to the next
               element. */
            if (parseResult < 0 && result > 0)
                result = jvtOk;
        }
    }
    /* Runs on every path after creation, so the parsed record never outlives the step. */
    JvtParsedSignedData_Destroy(parsed);
    return result;
}

/* Writes |verdict| only when it returns a nonnegative result. Structural problems in the payload
   become a malformed-content verdict with jvtOk. Memory, controller and signature-check failures
   return negative codes and leave |verdict| as the caller set it. */
static JvtResult VerifySignaturePayload(const JvtVerifyRequest* request, const JvtVerificationContext* context,
                                        const uint8_t* payload, size_t payloadSize,
                                        JvtSignatureVerificationResultFlags* verdict)
{
    CBS payloadView, contentType, content;
    CBS_init(&payloadView, payload, payloadSize);
    /* The outer ContentInfo must carry the embedded-signature content type. */
    if (AsndParseContentInfo(payloadView, &contentType, &content) != asndErrOk ||
        !IsOid(&contentType, JvtContentTypeEmbeddedSignature, sizeof(JvtContentTypeEmbeddedSignature)))
    {
        *verdict = jvtSignatureVerificationMalformedContent;
        return jvtOk;
    }

    /* Lives on the stack for this call only; its list records point into |payload|. */
    SignedDataCollector collector;
    collector.base.vtbl = &signedDataCollectorVtbl;
    collector.elements = NULL;
    JvtResult result = JvtListCreate(&collector.elements, FreeCbsRecord);
    if (result < 0)
        return result;
    /* Collects every element of the signed-data SET before any is verified, so a SET that fails to
       parse partway is rejected whole. */
    AsndResult parsed = AsndParseSignedDataSet(content, &collector.base);
    if (parsed != asndErrOk)
    {
        JvtListDestroy(collector.elements);
        /* Only a memory failure is an error; any other parse failure becomes a verdict. */
        if (parsed == asndErrBadAlloc)
            return jvtErrBadAlloc;
        *verdict = jvtSignatureVerificationMalformedContent;
        return jvtOk;
    }

    const JvtVerifier* verifier = request->verifier;
    CBS checkedDigest;
    /* The digest the signed data must name is the checked-content hash, with any additional
       content already mixed in by the caller. It is not the whole-object hash that the catalogs
       use. */
    CBS_init(&checkedDigest, context->checkedContentHash, context->hashSize);
    JvtDefaultVerificationController* controller = NULL;
    /* The verifier's hash algorithm fills both algorithm positions. The controller gathers the
       verdict flags across all elements. */
    result = JvtDefaultVerificationController_Create(verifier->hashAlgorithm, request->certificateChainUsage,
                                                     verifier->hashAlgorithm, &checkedDigest, &request->requiredPurpose,
                                                     verifier, request->resultHandler, &controller);
    if (result < 0)
    {
        JvtListDestroy(collector.elements);
        return result;
    }
    JvtVerificationControllerInterface* base = JvtDefaultVerificationController_CastToBasePtr(controller);

    /* The signed data of one payload share their signature checks and the
     * bound on them: a payload of many signed data costs no more than one. */
    JvtSignatureChecks checks;
    /* Initialized once before the loop and cleaned after it on every path, so the checks
       accumulate over all elements of this payload. The caller singles out
       jvtErrTooManySignatureChecks among this function's results. */
    JvtSignatureChecks_Init(&checks);
    JvtResult step = jvtOk;
    for (JvtListIterator it = JvtListGetBegin(collector.elements); it != JvtListGetEnd(collector.elements);
         it = JvtListIteratorGetNext(it))
    {
        /* The controller may decline further elements; elements after that point are never parsed. */
        if (!base->vtbl->IsNextSignedDataRequired(base))
            break;
        step = VerifyOneSignedData(base, (const CBS*)JvtListIteratorGetItem(it), verifier, &checkedDigest, &checks);
        /* Any step other than jvtOk ends the loop, whether positive or negative. */
        if (step != jvtOk)
            break;
    }
    JvtSignatureChecks_Clean(&checks);
    /* The controller's flags are taken only when no step failed; a positive step still counts as
       success here. */
    if (step >= 0)
        *verdict = JvtDefaultVerificationController_GetFlags(controller);
    /* The controller and then the list are destroyed on every path past their creation; the
       payload stays the caller's to free. */
    JvtDefaultVerificationController_Destroy(controller);
    JvtListDestroy(collector.elements);
    return step;
}

/* ---- What the container vouches for --------------------------------------- */

typedef struct RawSource
{
    /* The untransformed reader over the object, used where bytes must be seen as stored rather
       than through the format-aware reader. */
    JvtReaderCallback callback;
    void* context;
} RawSource;

/* Fills all |size| bytes or fails. The callback may return fewer bytes than asked, so the loop
   repeats from the new offset; for example, asked for 64, a callback giving 40 then 24 succeeds
   after two reads. A callback failure becomes jvtErrCallbackRead. A zero-byte read (the object
   ends first) or a claim of more bytes than asked becomes jvtErrNotEnough, which the callers treat
   as a malformed object rather than an error. */
static JvtResult ReadExactly(const RawSource* source, file_pos_t offset, uint8_t* buffer, uint32_t size)
{
    uint32_t done = 0;
    while (done < size)
    {
        uint32_t got = 0;
        JvtResult result = source->callback(source->context, offset + done, buffer + done, size - done, &got);
        if (result < 0)
            return jvtErrCallbackRead;
        if (got == 0 || got > size - done)
            return jvtErrNotEnough;
        done += got;
    }
    return jvtOk;
}

/* Little-endian, as PE header fields are stored. */
static uint16_t ReadU16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

/* Little-endian 32-bit. Each byte is widened to uint32_t before shifting, so the top byte cannot
   overflow a signed int. */
static uint32_t ReadU32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/*
 * The PE attribute certificate table: records, each starting at an 8-byte
 * boundary of the table, that fill it exactly:
 *
 *   WIN_CERTIFICATE {
 *       u32 dwLength;            at least 8, the record inside the table
 *       u16 wRevision;           0x0200
 *       u16 wCertificateType;    2, PKCS#7 signed data
 *       u8  bCertificate[dwLength - 8];   one DER element, then zeros
 *   }                            zeros up to the record's 8-byte boundary
 *
 * The DER reader takes an element whole, so a record is read into memory
 * whole, one record at a time. Real attribute certificates (signed data with
 * its chains and counter-signatures) take kilobytes; the cap bounds what a
 * crafted table costs to the order of the container copy the verification
 * already holds.
 */
#define AttributeCertificateRevision 0x0200
#define AttributeCertificatePkcsSignedData 2
/* 16,777,216 bytes, compared against the record size rounded up to 8, not against the declared
   length. */
#define MaxAttributeCertificateRecordSize (16u * 1024u * 1024u)

/* An empty range counts as all zeros. */
static int IsAllZero(const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return 0;
    return 1;
}

/* The |recordSize| - 8 bytes after a record's header at |at|: one DER
 * element within the first |certificateSize| of them, then only zeros, fewer
 * than 8, to the record's end. Returns 1, 0, or a read or memory error. */
static JvtResult HoldsOneDerElement(const RawSource* source, file_pos_t at, uint32_t certificateSize,
                                    uint32_t recordSize)
{
    /* The caller guarantees recordSize is at least 8. Example: a dwLength of 13 rounds up to a
       16-byte record, so bodySize is 8 and certificateSize is 5. */
    uint32_t bodySize = recordSize - 8;
    /* An empty certificate cannot hold an element, and returning here also skips the allocation. */
    if (certificateSize == 0)
        return 0;
    uint8_t* body = (uint8_t*)NstdcAlloc(bodySize);
    if (body == NULL)
        return jvtErrBadAlloc;
    JvtResult result = ReadExactly(source, at, body, bodySize);
    /* A body that runs past the end of the object is a malformed table, not an error. */
    if (result == jvtErrNotEnough)
        result = 0;
    else if (result >= 0)
    {
        CBS certificate;
        CBS_init(&certificate, body, certificateSize);
        result = 0;
        /* Reads one complete DER element, header and contents, from the start of the certificate
           bytes and advances past it; an element longer than certificateSize fails here. */
        if (CBS_get_any_asn1_element(&certificate, NULL, NULL, NULL))
        {
            /* The bytes the element used. Continuing the example, a 3-byte element gives an
               elementEnd of 3, leaving 5 bytes: 2 unused certificate bytes and 3 padding bytes. */
            size_t elementEnd = certificateSize - CBS_len(&certificate);
            /* All remaining bytes, unused certificate bytes and padding alike, must be zero and
               number fewer than 8. In the example the 5 zero bytes pass; a certificate 6 bytes
               longer than its element, plus 7 padding bytes, leaves 13 and fails even if all are
               zero. */
            result = bodySize - elementEnd < 8 && IsAllZero(body + elementEnd, bodySize - elementEnd);
        }
    }
    NstdcFree(body);
    return result;
}

/* Returns 1 when the |tableSize| bytes at |tableOffset| are a well-formed
 * attribute certificate table, 0 when not, or a read or memory error. */
static JvtResult IsAttributeCertificateTable(const RawSource* source, file_pos_t tableOffset, uint32_t tableSize)
{
    /* Walks the records in order. Each record must fit in what is left, so the table is either
       filled exactly or rejected. */
    file_pos_t at = tableOffset;
    uint32_t left = tableSize;
    while (left != 0)
    {
        uint8_t header[8];
        /* Fewer than 8 bytes left cannot hold another header, so the table does not end on a
           record boundary. */
        if (left < sizeof(header))
            return 0;
        JvtResult result = ReadExactly(source, at, header, sizeof(header));
        if (result == jvtErrNotEnough)
            return 0;
        if (result < 0)
            return result;
        uint32_t length = ReadU32(header);
        /* 64 bits: rounding a length near 4 GiB up would wrap. */
        uint64_t recordSize = ((uint64_t)length + 7) & ~(uint64_t)7;
        /* Example: a dwLength of 13 with 16 bytes left gives a 16-byte record that fits, but with
           14 bytes left it does not. The record must also carry the expected revision and
           certificate type. */
        if (length < 8 || recordSize > left || recordSize > MaxAttributeCertificateRecordSize ||
            ReadU16(header + 4) != AttributeCertificateRevision ||
            ReadU16(header + 6) != AttributeCertificatePkcsSignedData)
            return 0;
        /* Passes the declared certificate size and the padded record size; the body starts after
           the 8-byte header. */
        result = HoldsOneDerElement(source, at + sizeof(header), length - 8, (uint32_t)recordSize);
        /* Ends the walk on the first malformed record or on an error. */
        if (result <= 0)
            return result;
        /* The cast keeps the value, because recordSize is at most |left|, a 32-bit count. */
        at += recordSize;
        left -= (uint32_t)recordSize;
    }
    /* Reached when every record has been checked; a zero-sized table passes without any reads. */
    return 1;
}

/* An embedded container vouches only for the bytes before it. Bytes after
 * it are allowed only when they are exactly the PE certificate table that
 * the image's header names, that header lies wholly within the covered
 * bytes (a header in the unsigned tail could be written by whoever appended
 * the tail), and they have the form of an attribute certificate table: the
 * entry itself is read as zeros by every hash, so whoever appends bytes can
 * also make the entry name them. The fields are read raw, not through the
 * format-aware reader, which shows the entry as zeros. Returns 1 when the
 * container's verdict may be taken, 0 when not, or a read or memory
 * error. */
static JvtResult ContainerCoversObject(const JvtVerificationContext* context, const RawSource* source)
{
    /* Example: a container at 1000 with size 200 ends at 1200. */
    file_size_t containerEnd = context->signatureContainerPosition + context->signatureContainerSize;
    /* A container that ends the object covers everything before it, so nothing else is checked. */
    if (containerEnd == context->entireContentSize)
        return 1;
    /* Trailing bytes can be accepted only for a PE format that the format-aware reader recognized. */
    if (containerEnd > context->entireContentSize || context->fileFormat == jvtFileFormatUnspecified)
        return 0;

    /* The DOS header; its last 4 bytes, at offset 60, give where the PE headers begin. */
    uint8_t dos[64];
    JvtResult result = ReadExactly(source, 0, dos, sizeof(dos));
    if (result == jvtErrNotEnough)
        return 0;
    if (result < 0)
        return result;
    /* Read as signed, so large values that convert to negative fail the same test as values under
       64, which would overlap the DOS header itself. */
    int32_t lfanew = (int32_t)ReadU32(dos + 60);
    if (lfanew < 64)
        return 0;
    /* The two PE forms differ here only in the optional header's length, which shifts where the
       entry and the count lie. */
    int pe32 = context->fileFormat == jvtFileFormatPortableExecutable32;
    uint32_t headersSize = pe32 ? 248 : 264;
    uint32_t entryOffset = pe32 ? 152 : 168;
    uint32_t countOffset = pe32 ? 116 : 132; /* NumberOfRvaAndSizes: optional header + 92 / 108 */
    /* The whole header read must lie within the bytes the container covers. Example: PE32 headers
       at 128 end at 376, so the container must start at 376 or later. */
    if ((file_size_t)lfanew + headersSize > context->signatureContainerPosition)
        return 0;

    /* Sized for the larger form; a PE32 read fills only its first 248 bytes. */
    uint8_t headers[264];
    result = ReadExactly(source, (file_pos_t)lfanew, headers, headersSize);
    if (result == jvtErrNotEnough)
        return 0;
    if (result < 0)
        return result;
    /* With fewer than 5 directory entries, the certificate table entry is not present, so nothing
       in the header names the trailing bytes. */
    if (ReadU32(headers + countOffset) < 5)
        return 0;
    /* The entry is 8 bytes: the table's file offset, then its size. */
    uint32_t tableOffset = ReadU32(headers + entryOffset);
    uint32_t tableSize = ReadU32(headers + entryOffset + 4);
    /* Continuing the example, if the object is 1600 bytes long, only a table at 1200 with size 400
       is accepted. */
    if (tableOffset != containerEnd || (file_size_t)tableOffset + tableSize != context->entireContentSize)
        return 0;
    /* The table check's 1, 0 or error becomes this function's result. */
    return IsAttributeCertificateTable(source, tableOffset, tableSize);
}

/* The object is then treated as having no embedded signature. */
static void ForgetContainer(JvtVerificationContext* context)
{
    /* After this, VerifyHashes sees no container, skips the embedded check and relies on the
       catalogs alone, using the whole-object hash. */
    NstdcFree(context->signatureContainer);
    context->signatureContainer = NULL;
    context->signatureContainerSize = 0;
    context->signatureContainerPosition = 0;
    /* The checked size now spans the whole object and the checked hash is zeroed, so the handler
       is told of no covered part. */
    context->checkedContentSize = context->entireContentSize;
    memset(context->checkedContentHash, 0, context->hashSize);
}

/* ---- Verifying the hashes ------------------------------------------------- */

static JvtResult MixInAdditionalContent(JvtVerificationContext* context, uint8_t* hash, const uint8_t* data,
                                        size_t size)
{
    /* Replaces |hash| with the hash of |hash| followed by |data|, reusing the context's hasher;
       the reset comes first so that earlier hashing cannot leak in. Data of size 0 still changes
       the hash, because the old hash is hashed again. */
    JvtResult result = JvtResetHasher(context->hasher);
    if (result >= 0)
        result = JvtUpdateHasher(context->hasher, hash, context->hashSize);
    if (result >= 0)
        result = JvtUpdateHasher(context->hasher, data, size);
    if (result >= 0)
        result = JvtFinalizeHasher(context->hasher, hash, context->hashSize);
    return result;
}

static JvtResult JvtVerificationContext_VerifyHashes(const JvtVerifyRequest* request, JvtVerificationContext* context,
                                                     const uint8_t* additionalContent, size_t additionalContentSize,
                                                     int hasAdditionalContent)
{
    /* Produces the whole verdict in order: mix in additional content, report to the handler, check
       the embedded signature, then consult the catalogs. */
    JvtSignatureVerificationResultHandler* handler = request->resultHandler;
    /* A container with a pointer but zero size is treated as none. */
    int hasContainer = context->signatureContainer != NULL && context->signatureContainerSize != 0;
    JvtResult result;
    if (hasAdditionalContent)
    {
        /* The handler sees the hashes before any additional content is mixed in. */
        result = handler->vtbl->OnAdditionalContent(handler, additionalContent, additionalContentSize,
                                                    context->hashAlgorithmId, context->hashSize,
                                                    context->checkedContentHash, context->entireContentHash);
        if (result < 0)
            return result;
        /* Checked after the handler call. The public forms already reject this pair in
           CheckCommonArguments, but callers of JvtVerifyObjectByBufferImpl skip that check. */
        if (additionalContent == NULL && additionalContentSize != 0)
            return jvtErrInvalidArgument;
        /* The checked hash is mixed only when a container will use it. The whole-object hash is
           always mixed, because the catalogs use it. */
        if (hasContainer)
        {
            result =
                MixInAdditionalContent(context, context->checkedContentHash, additionalContent, additionalContentSize);
            if (result < 0)
                return result;
        }
        result = MixInAdditionalContent(context, context->entireContentHash, additionalContent, additionalContentSize);
        if (result < 0)
            return result;
    }

    /* Reports the hashes as they will be verified, after mixing. */
    result = handler->vtbl->OnContentProcessed(handler, context->checkedContentSize, context->signatureContainerSize,
                                               context->entireContentSize, context->hashAlgorithmId, context->hashSize,
                                               context->checkedContentHash, context->entireContentHash,
                                               CBS_data(&request->requiredPurpose), CBS_len(&request->requiredPurpose));
    if (result < 0)
        return result;

    JvtSignatureVerificationResultFlags embedded = jvtSignatureVerificationNone;
    /* Set when the container was refused for needing too many signature checks, so the final error
       can say so. */
    int refused = 0;
    if (hasContainer)
    {
        uint8_t* payload = NULL;
        size_t payloadSize = 0;
        result = JvtConvertContainerToPayload(context->signatureContainer, context->signatureContainerSize, &payload,
                                              &payloadSize);
        /* A container that does not convert is reported as malformed, without the Signed or
           Embedded flags, and the catalogs are still consulted. */
        if (result == jvtErrInvalidFormat)
        {
            embedded = jvtSignatureVerificationMalformedContent;
            result = handler->vtbl->OnEmbeddedSignatureChecked(handler, embedded);
            if (result < 0)
                return result;
        }
        else if (result < 0)
            return result;
        else
        {
            result = VerifySignaturePayload(request, context, payload, payloadSize, &embedded);
            /* The payload is freed before any result is acted on, so no return below leaks it. */
            NstdcFree(payload);
            /* A container that needs too many signature checks is refused
             * as unusable; the catalogs may still vouch for the object. */
            refused = result == jvtErrTooManySignatureChecks;
            if (refused)
                embedded = jvtSignatureVerificationMalformedContent;
            else if (result < 0)
                return result;
            /* Marked signed and embedded even when refused or untrusted, so the handler can tell a
               present but failing signature from no signature. */
            embedded |= jvtSignatureVerificationSigned | jvtSignatureVerificationEmbedded;
            result = handler->vtbl->OnEmbeddedSignatureChecked(handler, embedded);
            if (result < 0)
                return result;
            /* A trusted embedded signature ends verification: the catalogs are not consulted, and
               a positive handler result is reduced to jvtOk. */
            if (embedded & jvtSignatureVerificationTrusted)
            {
                result = handler->vtbl->OnFinalResult(handler, 1);
                return result < 0 ? result : jvtOk;
            }
        }
    }

    JvtSignatureVerificationResultFlags catalog = jvtSignatureVerificationNone;
    /* Catalogs are always looked up by the whole-object hash, never by the checked-content hash. */
    result = VerifyHashByCatalog(request, context->entireContentHash, context->hashSize, &catalog);
    if (result < 0)
        return result;
    /* A trusted embedded verdict has already returned above, so on this path trust comes from the
       catalog verdict. */
    int trusted = ((embedded | catalog) & jvtSignatureVerificationTrusted) != 0;
    result = handler->vtbl->OnFinalResult(handler, trusted);
    if (result < 0)
        return result;
    if (trusted)
        return jvtOk;
    /* An untrusted object whose container was refused reports jvtErrTooManySignatureChecks rather
       than jvtErrUntrusted. When a catalog vouches for the object, the refusal does not affect the
       result. */
    return refused ? jvtErrTooManySignatureChecks : jvtErrUntrusted;
}

/* ---- Object verification ------------------------------------------------- */

static JvtResult VerifyObjectImpl(const JvtVerifyRequest* request, const RawSource* source,
                                  const uint8_t* additionalContent, size_t additionalContentSize,
                                  int hasAdditionalContent)
{
    /* Order matters: the format-aware reader must exist before content is processed through it,
       and coverage can only be checked after processing has located the container. The reader and
       the context are released on every path past their creation. */
    JvtVerificationContext context;
    JvtResult result = JvtVerificationContext_Initialize(request->verifier->hashAlgorithm, &context);
    if (result < 0)
        return result;
    JvtReaderCallback reader = NULL;
    void* readerContext = NULL;
    JvtFileFormat format = jvtFileFormatUnspecified;
    result =
        JvtCreateFormatAwareReaderFromCallback(source->callback, source->context, &reader, &readerContext, &format);
    if (result < 0)
    {
        JvtVerificationContext_Cleanup(&context);
        return result;
    }
    context.fileFormat = format;
    result = JvtVerificationContext_ProcessContentAndPrepareContext(reader, readerContext, &context);
    /* Runs only when a container was found; an object without one goes straight to the catalogs. */
    if (result >= 0 && context.signatureContainer != NULL)
    {
        /* Coverage is judged from the raw source. A read or memory error ends verification, while
           a container that does not cover the object is forgotten rather than failing, so the
           catalogs may still vouch for the object. */
        JvtResult covers = ContainerCoversObject(&context, source);
        if (covers < 0)
            result = covers;
        else if (covers == 0)
            ForgetContainer(&context);
    }
    /* The handler learns the format only after processing and the coverage check have succeeded. */
    if (result >= 0)
        result = request->resultHandler->vtbl->OnFileFormat(request->resultHandler, format);
    if (result >= 0)
        result = JvtVerificationContext_VerifyHashes(request, &context, additionalContent, additionalContentSize,
                                                     hasAdditionalContent);
    /* Destroyed through the context that the creation call filled in. */
    JvtDestroyFormatAwareReader(readerContext);
    JvtVerificationContext_Cleanup(&context);
    return result;
}

/* Lets a memory buffer serve as a reader callback; it does not own |data|. */
typedef struct BufferSource
{
    const uint8_t* data;
    size_t size;
} BufferSource;

/* Never fails. It copies up to |bufferSize| bytes from |offset| and reports 0 at or past the end,
   which ReadExactly turns into jvtErrNotEnough. Example: a 100-byte buffer read at offset 90 for
   64 bytes yields 10. */
static JvtResult ReadFromBuffer(void* context, file_pos_t offset, uint8_t* buffer, uint32_t bufferSize,
                                uint32_t* bytesRead)
{
    const BufferSource* source = (const BufferSource*)context;
    uint32_t count = 0;
    if (offset < source->size)
    {
        size_t left = source->size - (size_t)offset;
        /* The minimum is taken before narrowing to 32 bits, so a large remainder cannot truncate
           into a wrong count. */
        count = left < bufferSize ? (uint32_t)left : bufferSize;
        memcpy(buffer, source->data + offset, count);
    }
    if (bytesRead != NULL)
        *bytesRead = count;
    return jvtOk;
}

/* Both sources live on this frame and are used only during the call. */
JvtResult JvtVerifyObjectByBufferImpl(const JvtVerifyRequest* request, const uint8_t* bufferData, size_t bufferSize,
                                      const uint8_t* additionalContent, size_t additionalContentSize,
                                      int hasAdditionalContent)
{
    BufferSource buffer = {bufferData, bufferSize};
    RawSource source = {ReadFromBuffer, &buffer};
    return VerifyObjectImpl(request, &source, additionalContent, additionalContentSize, hasAdditionalContent);
}

/* Every verification built here asks for code-signing chains. The purpose view refers to the
   caller's bytes. */
static void MakeRequest(JvtVerifier* verifier, const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                        JvtSignatureVerificationResultHandler* handler, JvtVerifyRequest* request)
{
    request->verifier = verifier;
    CBS_init(&request->requiredPurpose, requiredPurpose, requiredPurposeSize);
    request->certificateChainUsage = jvtCertificateChainUsageCodeSigning;
    request->resultHandler = handler;
}

/* Library initialization is checked before any argument. A null pointer is allowed only with a
   zero size, so an empty purpose or empty additional content may be passed as null. */
static JvtResult CheckCommonArguments(const JvtVerifier* verifier, const uint8_t* requiredPurpose,
                                      size_t requiredPurposeSize, const uint8_t* additionalContent,
                                      size_t additionalContentSize,
                                      const JvtSignatureVerificationResultHandler* handler)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (handler == NULL || verifier == NULL || (requiredPurpose == NULL && requiredPurposeSize != 0) ||
        (additionalContent == NULL && additionalContentSize != 0))
        return jvtErrInvalidArgument;
    return jvtOk;
}

static JvtResult VerifyByCallback(JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction,
                                  void* callbackContext, const uint8_t* additionalContentData,
                                  size_t additionalContentSize, int hasAdditionalContent,
                                  const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                                  JvtSignatureVerificationResultHandler* resultHandler)
{
    JvtResult result = CheckCommonArguments(verifier, requiredPurpose, requiredPurposeSize, additionalContentData,
                                            additionalContentSize, resultHandler);
    if (result < 0)
        return result;
    /* Unlike a buffer, a callback source also needs a non-null context. */
    if (readerCallbackFunction == NULL || callbackContext == NULL)
        return jvtErrInvalidArgument;
    JvtVerifyRequest request;
    MakeRequest(verifier, requiredPurpose, requiredPurposeSize, resultHandler, &request);
    RawSource source = {readerCallbackFunction, callbackContext};
    return VerifyObjectImpl(&request, &source, additionalContentData, additionalContentSize, hasAdditionalContent);
}

static JvtResult VerifyByBuffer(JvtVerifier* verifier, const uint8_t* bufferData, size_t bufferSize,
                                const uint8_t* additionalContentData, size_t additionalContentSize,
                                int hasAdditionalContent, const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                                JvtSignatureVerificationResultHandler* resultHandler)
{
    JvtResult result = CheckCommonArguments(verifier, requiredPurpose, requiredPurposeSize, additionalContentData,
                                            additionalContentSize, resultHandler);
    if (result < 0)
        return result;
    /* A null buffer of size 0 is accepted and verified as an empty object. */
    if (bufferData == NULL && bufferSize != 0)
        return jvtErrInvalidArgument;
    JvtVerifyRequest request;
    MakeRequest(verifier, requiredPurpose, requiredPurposeSize, resultHandler, &request);
    return JvtVerifyObjectByBufferImpl(&request, bufferData, bufferSize, additionalContentData, additionalContentSize,
                                       hasAdditionalContent);
}

/* Verifies a given digest in place of an object. No object is read, the format is reported as
   unspecified, and the digest then goes through the same VerifyHashes path. */
static JvtResult VerifyHash(JvtVerifier* verifier, JvtHashAlgorithmId hashAlgorithm, const uint8_t* digestData,
                            size_t digestSize, const uint8_t* additionalContentData, size_t additionalContentSize,
                            int hasAdditionalContent, const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                            JvtSignatureVerificationResultHandler* resultHandler)
{
    JvtResult result = CheckCommonArguments(verifier, requiredPurpose, requiredPurposeSize, additionalContentData,
                                            additionalContentSize, resultHandler);
    if (result < 0)
        return result;
    /* An invalid algorithm is an argument error, and any algorithm other than jvtGost3411_2012_256
       is not implemented. The digest must then be exactly 32 bytes. */
    if (hashAlgorithm == jvtHashAlgorithmInvalid)
        return jvtErrInvalidArgument;
    if (hashAlgorithm != jvtGost3411_2012_256)
        return jvtErrNotImplemented;
    if (digestData == NULL || digestSize != 32)
        return jvtErrInvalidArgument;
    JvtVerifyRequest request;
    MakeRequest(verifier, requiredPurpose, requiredPurposeSize, resultHandler, &request);
    JvtVerificationContext context;
    /* The context is built for that algorithm, whatever the verifier's own hash algorithm is. */
    result = JvtVerificationContext_Initialize(jvtGost3411_2012_256, &context);
    if (result < 0)
        return result;
    /* Each step runs only if the previous one succeeded, and the context is cleaned on every path
       after initialization. */
    result = JvtVerificationContext_SetCatalogHash(jvtGost3411_2012_256, digestData, digestSize, &context);
    if (result >= 0)
        result = JvtVerificationContext_ResetContentHash(&context);
    if (result >= 0)
        result = resultHandler->vtbl->OnFileFormat(resultHandler, jvtFileFormatUnspecified);
    if (result >= 0)
        result = JvtVerificationContext_VerifyHashes(&request, &context, additionalContentData, additionalContentSize,
                                                     hasAdditionalContent);
    JvtVerificationContext_Cleanup(&context);
    return result;
}

/* ---- Public forms -------------------------------------------------------- */

JvtResult JvtVerifyObjectByCallback_Ex(JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction,
                                       void* callbackContext, const uint8_t* requiredPurpose,
                                       size_t requiredPurposeSize, JvtSignatureVerificationResultHandler* resultHandler)
{
    /* The _Ex forms differ only in the hasAdditionalContent flag. Without it no mixing happens;
       with it, even zero-size additional content is mixed in. */
    return VerifyByCallback(verifier, readerCallbackFunction, callbackContext, NULL, 0, 0, requiredPurpose,
                            requiredPurposeSize, resultHandler);
}

JvtResult JvtVerifyObjectByCallbackWithAdditionalContent_Ex(JvtVerifier* verifier,
                                                            JvtReaderCallback readerCallbackFunction,
                                                            void* callbackContext, const uint8_t* additionalContentData,
                                                            size_t additionalContentSize,
                                                            const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                                                            JvtSignatureVerificationResultHandler* resultHandler)
{
    return VerifyByCallback(verifier, readerCallbackFunction, callbackContext, additionalContentData,
                            additionalContentSize, 1, requiredPurpose, requiredPurposeSize, resultHandler);
}

JvtResult JvtVerifyObjectByBuffer_Ex(JvtVerifier* verifier, const uint8_t* bufferData, size_t bufferSize,
                                     const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                                     JvtSignatureVerificationResultHandler* resultHandler)
{
    return VerifyByBuffer(verifier, bufferData, bufferSize, NULL, 0, 0, requiredPurpose, requiredPurposeSize,
                          resultHandler);
}

JvtResult JvtVerifyObjectByBufferWithAdditionalContent_Ex(JvtVerifier* verifier, const uint8_t* bufferData,
                                                          size_t bufferSize, const uint8_t* additionalContentData,
                                                          size_t additionalContentSize, const uint8_t* requiredPurpose,
                                                          size_t requiredPurposeSize,
                                                          JvtSignatureVerificationResultHandler* resultHandler)
{
    return VerifyByBuffer(verifier, bufferData, bufferSize, additionalContentData, additionalContentSize, 1,
                          requiredPurpose, requiredPurposeSize, resultHandler);
}

JvtResult JvtVerifyHash_Ex(JvtVerifier* verifier, JvtHashAlgorithmId hashAlgorithm, const uint8_t* digestData,
                           size_t digestSize, const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                           JvtSignatureVerificationResultHandler* resultHandler)
{
    return VerifyHash(verifier, hashAlgorithm, digestData, digestSize, NULL, 0, 0, requiredPurpose, requiredPurposeSize,
                      resultHandler);
}

JvtResult JvtVerifyHashWithAdditionalContent_Ex(JvtVerifier* verifier, JvtHashAlgorithmId hashAlgorithm,
                                                const uint8_t* digestData, size_t digestSize,
                                                const uint8_t* additionalContentData, size_t additionalContentSize,
                                                const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                                                JvtSignatureVerificationResultHandler* resultHandler)
{
    return VerifyHash(verifier, hashAlgorithm, digestData, digestSize, additionalContentData, additionalContentSize, 1,
                      requiredPurpose, requiredPurposeSize, resultHandler);
}

/* The plain forms verify with the default handler and hand out its record. */
#define JVT_WITH_DEFAULT_HANDLER(call)                                                                                 \
    JvtSignatureVerificationResultHandlerImpl handler;                                                                 \
    JvtSignatureVerificationResultHandlerImpl_Init(&handler);                                                          \
    JvtSignatureVerificationResultHandler* base = JvtSignatureVerificationResultHandlerImpl_CastToBasePtr(&handler);   \
    JvtResult result = (call);                                                                                         \
    if (verificationResult != NULL)                                                                                    \
        JvtSignatureVerificationResultHandlerImpl_MakeResult(&handler, verificationResult);                            \
    JvtSignatureVerificationResultHandlerImpl_Clean(&handler);                                                         \
    return result

/* Through the macro, the default handler's record is written to |verificationResult| whenever that
   pointer is non-null, including when verification failed. The handler is cleaned before the
   result code is returned. */
JvtResult JvtVerifyObjectByCallback(JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction,
                                    void* callbackContext, const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                                    JvtSignatureVerificationResult* verificationResult)
{
    JVT_WITH_DEFAULT_HANDLER(JvtVerifyObjectByCallback_Ex(verifier, readerCallbackFunction, callbackContext,
                                                          requiredPurpose, requiredPurposeSize, base));
}

JvtResult JvtVerifyObjectByCallbackWithAdditionalContent(JvtVerifier* verifier,
                                                         JvtReaderCallback readerCallbackFunction,
                                                         void* callbackContext, const uint8_t* additionalContentData,
                                                         size_t additionalContentSize, const uint8_t* requiredPurpose,
                                                         size_t requiredPurposeSize,
                                                         JvtSignatureVerificationResult* verificationResult)
{
    JVT_WITH_DEFAULT_HANDLER(JvtVerifyObjectByCallbackWithAdditionalContent_Ex(
        verifier, readerCallbackFunction, callbackContext, additionalContentData, additionalContentSize,
        requiredPurpose, requiredPurposeSize, base));
}

JvtResult JvtVerifyObjectByBuffer(JvtVerifier* verifier, const uint8_t* bufferData, size_t bufferSize,
                                  const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                                  JvtSignatureVerificationResult* verificationResult)
{
    JVT_WITH_DEFAULT_HANDLER(
        JvtVerifyObjectByBuffer_Ex(verifier, bufferData, bufferSize, requiredPurpose, requiredPurposeSize, base));
}

JvtResult JvtVerifyObjectByBufferWithAdditionalContent(JvtVerifier* verifier, const uint8_t* bufferData,
                                                       size_t bufferSize, const uint8_t* additionalContentData,
                                                       size_t additionalContentSize, const uint8_t* requiredPurpose,
                                                       size_t requiredPurposeSize,
                                                       JvtSignatureVerificationResult* verificationResult)
{
    JVT_WITH_DEFAULT_HANDLER(JvtVerifyObjectByBufferWithAdditionalContent_Ex(
        verifier, bufferData, bufferSize, additionalContentData, additionalContentSize, requiredPurpose,
        requiredPurposeSize, base));
}

/* The plain hash forms follow the same default-handler pattern as the object forms. */
JvtResult JvtVerifyHash(JvtVerifier* verifier, JvtHashAlgorithmId hashAlgorithm, const uint8_t* digestData,
                        size_t digestSize, const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                        JvtSignatureVerificationResult* verificationResult)
{
    JVT_WITH_DEFAULT_HANDLER(
        JvtVerifyHash_Ex(verifier, hashAlgorithm, digestData, digestSize, requiredPurpose, requiredPurposeSize, base));
}

JvtResult JvtVerifyHashWithAdditionalContent(JvtVerifier* verifier, JvtHashAlgorithmId hashAlgorithm,
                                             const uint8_t* digestData, size_t digestSize,
                                             const uint8_t* additionalContentData, size_t additionalContentSize,
                                             const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                                             JvtSignatureVerificationResult* verificationResult)
{
    JVT_WITH_DEFAULT_HANDLER(JvtVerifyHashWithAdditionalContent_Ex(verifier, hashAlgorithm, digestData, digestSize,
                                                                   additionalContentData, additionalContentSize,
                                                                   requiredPurpose, requiredPurposeSize, base));
}
