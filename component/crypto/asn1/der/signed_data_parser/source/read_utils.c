/*
 * Reads DER building blocks with CBS cursors. Functions taking a CBS pointer consume from its
 * front and advance it, so callers chain reads in field order. Functions taking a CBS by value
 * refuse any bytes left over. Outputs are views into the input, and all but
 * AsndReadVersionedSequence write them only after every check has passed.
 */
#include "read_utils.h"
#include "versioned_sequence.h"

/* Only tags that AsndIsTagConstructed accepts are read, and its result is passed on otherwise. The
   output is the element's contents, and |in| moves past the element. */
AsndResult AsndReadConstructedTag(CBS* in, CBS* out, AsndTag tag)
{
    if (in == NULL || out == NULL)
        return asndErrInvalidArgument;
    const AsndResult result = AsndIsTagConstructed(tag);
    if (result != asndErrOk)
        return result;
    CBS contents;
    if (!CBS_get_asn1(in, &contents, tag))
        return asndErrInvalidFormat;
    *out = contents;
    return asndErrOk;
}

/* Reads an element of |tag| and hands out its contents. */
static AsndResult read_contents(CBS* in, CBS* out, unsigned tag)
{
    if (in == NULL || out == NULL)
        return asndErrInvalidArgument;
    /* On a tag mismatch or a bad length, nothing is written to |out|. The four wrappers below
       differ only in the tag they pass. */
    CBS contents;
    if (!CBS_get_asn1(in, &contents, tag))
        return asndErrInvalidFormat;
    *out = contents;
    return asndErrOk;
}

AsndResult AsndReadSequenceTag(CBS* in, CBS* out)
{
    return read_contents(in, out, CBS_ASN1_SEQUENCE);
}

AsndResult AsndReadSetTag(CBS* in, CBS* out)
{
    return read_contents(in, out, CBS_ASN1_SET);
}

AsndResult AsndReadOctetStringTag(CBS* in, CBS* out)
{
    return read_contents(in, out, CBS_ASN1_OCTETSTRING);
}

AsndResult AsndReadIntegerTag(CBS* in, CBS* out)
{
    return read_contents(in, out, CBS_ASN1_INTEGER);
}

/* |in| must be the BOOLEAN's contents alone: exactly one byte, 0x00 for false or 0xFF for true.
   For example, 01 is refused. The byte is consumed, which leaves |in| empty. */
AsndResult AsndReadBoolean(CBS* in, int* outBoolean)
{
    if (in == NULL || outBoolean == NULL)
        return asndErrInvalidArgument;
    if (CBS_len(in) != 1)
        return asndErrInvalidFormat;
    const uint8_t value = CBS_data(in)[0];
    if (value != 0x00 && value != 0xff)
        return asndErrInvalidFormat;
    CBS_skip(in, 1);
    *outBoolean = value != 0;
    return asndErrOk;
}

/* Reads SEQUENCE { OID, optional parameters } from the front of |inParent|, which may hold more
   elements after it. The OID is stored as contents only, while the parameters keep their whole
   encoding; an explicit NULL, for example, stays 05 00. Absent parameters stay an empty view, and
   a second parameter element is refused. */
AsndResult AsndReadAlgorithmIdentifier(CBS* inParent, AsndAlgorithmIdentifier* out)
{
    if (inParent == NULL || out == NULL)
        return asndErrInvalidArgument;
    CBS sequence;
    CBS oid;
    CBS parameters = AsndMakeEmptyCbs();
    if (!CBS_get_asn1(inParent, &sequence, CBS_ASN1_SEQUENCE) || !CBS_get_asn1(&sequence, &oid, CBS_ASN1_OBJECT))
        return asndErrInvalidFormat;
    if (CBS_len(&sequence) != 0 && !CBS_get_any_asn1_element(&sequence, &parameters, NULL, NULL))
        return asndErrInvalidFormat;
    if (CBS_len(&sequence) != 0)
        return asndErrInvalidFormat;
    out->algorithmOid = oid;
    out->algorithmParameters = parameters;
    return asndErrOk;
}

AsndResult AsndReadValidityPeriod(CBS* inParent, der_time_t* outNotBefore, der_time_t* outNotAfter)
{
    if (inParent == NULL || outNotBefore == NULL || outNotAfter == NULL)
        return asndErrInvalidArgument;
    CBS sequence;
    der_time_t notBefore, notAfter;
    /* Both times are read in order by CBS_get_asn1_time, and the SEQUENCE must end right after
       them. */
    if (!CBS_get_asn1(inParent, &sequence, CBS_ASN1_SEQUENCE) || !CBS_get_asn1_time(&sequence, &notBefore) ||
        !CBS_get_asn1_time(&sequence, &notAfter) || CBS_len(&sequence) != 0)
        return asndErrInvalidFormat;
    *outNotBefore = notBefore;
    *outNotAfter = notAfter;
    return asndErrOk;
}

/* Reads SubjectPublicKeyInfo ::= SEQUENCE { AlgorithmIdentifier, BIT STRING }, with nothing else
   inside. The key view comes from AsndParseBitString, and outUnusedBits may be null. */
AsndResult AsndReadSubjectPublicKeyInfo(CBS* inParent, AsndAlgorithmIdentifier* outAlgorithm, CBS* outSubjectPublicKey,
                                        uint8_t* outUnusedBits)
{
    if (inParent == NULL || outAlgorithm == NULL || outSubjectPublicKey == NULL)
        return asndErrInvalidArgument;
    CBS sequence;
    CBS bitStringContents;
    AsndAlgorithmIdentifier algorithm;
    AsndParsedBitString key;
    if (!CBS_get_asn1(inParent, &sequence, CBS_ASN1_SEQUENCE))
        return asndErrInvalidFormat;
    AsndResult result = AsndReadAlgorithmIdentifier(&sequence, &algorithm);
    if (result != asndErrOk)
        return result;
    if (!CBS_get_asn1(&sequence, &bitStringContents, CBS_ASN1_BITSTRING) || CBS_len(&sequence) != 0)
        return asndErrInvalidFormat;
    result = AsndParseBitString(bitStringContents, &key);
    if (result != asndErrOk)
        return result;
    /* A caller that takes no count accepts whole bytes only. */
    if (outUnusedBits == NULL && key.unusedBits != 0)
        return asndErrInvalidArgument;
    *outAlgorithm = algorithm;
    *outSubjectPublicKey = key.bytes;
    if (outUnusedBits != NULL)
        *outUnusedBits = key.unusedBits;
    return asndErrOk;
}

/* |inExtension| is the contents of an Extension SEQUENCE: an OID, an optional BOOLEAN critical
   flag and an OCTET STRING value, with nothing after. An absent flag gives 0. The value output is
   the OCTET STRING contents. */
AsndResult AsndParseCertificateExtension(CBS inExtension, CBS* outExtensionOid, int* outIsCritical,
                                         CBS* outExtensionValue)
{
    if (outExtensionOid == NULL || outIsCritical == NULL || outExtensionValue == NULL)
        return asndErrInvalidArgument;
    CBS oid;
    CBS criticalContents;
    CBS value;
    int present;
    int isCritical = 0;
    if (!CBS_get_asn1(&inExtension, &oid, CBS_ASN1_OBJECT) ||
        !CBS_get_optional_asn1(&inExtension, &criticalContents, &present, CBS_ASN1_BOOLEAN))
        return asndErrInvalidFormat;
    if (present && AsndReadBoolean(&criticalContents, &isCritical) != asndErrOk)
        return asndErrInvalidFormat;
    if (!CBS_get_asn1(&inExtension, &value, CBS_ASN1_OCTETSTRING) || CBS_len(&inExtension) != 0)
        return asndErrInvalidFormat;
    *outExtensionOid = oid;
    *outIsCritical = isCritical;
    *outExtensionValue = value;
    return asndErrOk;
}

/* ContentInfo must be exactly one SEQUENCE { contentType, [0] content }. The content output is
   what sits inside the [0] wrapper, that is, the inner element with its own header. */
AsndResult AsndParseContentInfo(CBS contentInfo, CBS* outContentType, CBS* outContent)
{
    if (outContentType == NULL || outContent == NULL)
        return asndErrInvalidArgument;
    CBS sequence;
    CBS contentType;
    CBS content;
    if (!CBS_get_asn1(&contentInfo, &sequence, CBS_ASN1_SEQUENCE) || CBS_len(&contentInfo) != 0 ||
        !CBS_get_asn1(&sequence, &contentType, CBS_ASN1_OBJECT) ||
        !CBS_get_asn1(&sequence, &content, AsndConstructContextSpecificTag(0)) || CBS_len(&sequence) != 0)
        return asndErrInvalidFormat;
    *outContentType = contentType;
    *outContent = content;
    return asndErrOk;
}

AsndResult AsndParseEncapsulatedContentInfo(CBS encapsulatedContentInfo, CBS* outContentType,
                                            CBS* outContentAsOctetString)
{
    if (outContentType == NULL || outContentAsOctetString == NULL)
        return asndErrInvalidArgument;
    CBS sequence;
    CBS contentType;
    CBS explicitContent;
    /* Stays an empty view when eContent is absent, so absent content and an empty OCTET STRING
       look the same to callers. */
    CBS content = AsndMakeEmptyCbs();
    int present;
    if (!CBS_get_asn1(&encapsulatedContentInfo, &sequence, CBS_ASN1_SEQUENCE) ||
        CBS_len(&encapsulatedContentInfo) != 0 || !CBS_get_asn1(&sequence, &contentType, CBS_ASN1_OBJECT) ||
        !CBS_get_optional_asn1(&sequence, &explicitContent, &present, AsndConstructContextSpecificTag(0)) ||
        CBS_len(&sequence) != 0)
        return asndErrInvalidFormat;
    /* The tag 4 asked for refuses the constructed form (tag 0x24). */
    if (present && (!CBS_get_asn1(&explicitContent, &content, CBS_ASN1_OCTETSTRING) || CBS_len(&explicitContent) != 0))
        return asndErrInvalidFormat;
    *outContentType = contentType;
    *outContentAsOctetString = content;
    return asndErrOk;
}

/* Reads MessageImprint ::= SEQUENCE { AlgorithmIdentifier, OCTET STRING } from the front of
   |parent|. The hashed message is the octet contents. */
AsndResult AsndReadMessageImprint(CBS* parent, AsndAlgorithmIdentifier* outHashAlgorithm, CBS* outHashedMessage)
{
    if (parent == NULL || outHashAlgorithm == NULL || outHashedMessage == NULL)
        return asndErrInvalidArgument;
    CBS sequence;
    CBS hashedMessage;
    AsndAlgorithmIdentifier algorithm;
    if (!CBS_get_asn1(parent, &sequence, CBS_ASN1_SEQUENCE))
        return asndErrInvalidFormat;
    const AsndResult result = AsndReadAlgorithmIdentifier(&sequence, &algorithm);
    if (result != asndErrOk)
        return result;
    if (!CBS_get_asn1(&sequence, &hashedMessage, CBS_ASN1_OCTETSTRING) || CBS_len(&sequence) != 0)
        return asndErrInvalidFormat;
    *outHashAlgorithm = algorithm;
    *outHashedMessage = hashedMessage;
    return asndErrOk;
}

/* Reads an optional non-negative INTEGER under |tag| into |*out| (left as it
 * is when absent) and checks it against [minimum, maximum]. */
static int read_optional_bounded(CBS* cbs, unsigned tag, uint64_t minimum, uint64_t maximum, uint32_t* out)
{
    if (!CBS_peek_asn1_tag(cbs, tag))
        return 1;
    uint64_t value;
    /* Every maximum passed in this file is at most UINT32_MAX, so the narrowing store below keeps
       the value. */
    if (!CBS_get_asn1_uint64_tagged(cbs, &value, tag) || value < minimum || value > maximum)
        return 0;
    *out = (uint32_t)value;
    return 1;
}

/* Accuracy holds seconds, then [0] millis, then [1] micros, all optional and in that order; absent
   fields stay 0. For example, seconds 2 with millis 500 gives {2, 500, 0}, while millis 0 or 1000
   is refused. Fields out of order are left unread and then refused by the final length check. */
AsndResult AsndReadAccuracy(CBS* parent, AsndAccuracy* outAccuracy)
{
    if (parent == NULL || outAccuracy == NULL)
        return asndErrInvalidArgument;
    CBS sequence;
    AsndAccuracy accuracy = {0, 0, 0};
    if (!CBS_get_asn1(parent, &sequence, CBS_ASN1_SEQUENCE) ||
        !read_optional_bounded(&sequence, CBS_ASN1_INTEGER, 0, UINT32_MAX, &accuracy.seconds) ||
        !read_optional_bounded(&sequence, CBS_ASN1_CONTEXT_SPECIFIC | 0, 1, 999, &accuracy.millis) ||
        !read_optional_bounded(&sequence, CBS_ASN1_CONTEXT_SPECIFIC | 1, 1, 999, &accuracy.micros) ||
        CBS_len(&sequence) != 0)
        return asndErrInvalidFormat;
    *outAccuracy = accuracy;
    return asndErrOk;
}

/* |input| must be exactly one SEQUENCE whose first field is an INTEGER read as a uint64.
   |sequence| is left just past the version, ready for the next field. Outputs are written as they
   are read, so a failure may leave them partly set. */
AsndResult AsndReadVersionedSequence(CBS input, CBS* sequence, uint64_t* version)
{
    if (!CBS_get_asn1(&input, sequence, CBS_ASN1_SEQUENCE) || CBS_len(&input) != 0)
        return asndErrInvalidFormat;
    if (!CBS_get_asn1_uint64(sequence, version))
        return asndErrInvalidFormat;
    return asndErrOk;
}
