/*
 * Fills an AsndParsedTimestampTokenInfo record from the time-stamp token info parser.
 * AsndPrepareParsedTimestampTokenInfo hands AsndParseTimestampTokenInfo a visitor, and each
 * callback copies one parsed field into the record. The callbacks are the only writers, so a field
 * whose callback does not run keeps what the caller put there. Running
 * AsndParsedTimestampTokenInfoInit first makes such fields empty. A failed parse may leave the
 * record partly filled.
 */
#include "parsed_timestamp_token_info.h"

#include <string.h>

/* The cast holds because the interface is the first member of AsndParsedTimestampTokenInfoVisitor,
   as the initializer in AsndPrepareParsedTimestampTokenInfo shows. */
static AsndParsedTimestampTokenInfo* record_of(AsndTimestampTokenInfoVisitorInterface* visitor)
{
    return ((AsndParsedTimestampTokenInfoVisitor*)visitor)->parsedTimestampTokenInfo;
}

static AsndResult OnVersion(AsndTimestampTokenInfoVisitorInterface* visitor, uint64_t version)
{
    record_of(visitor)->version = version;
    return asndErrOk;
}

static AsndResult OnPolicy(AsndTimestampTokenInfoVisitorInterface* visitor, CBS* policy)
{
    record_of(visitor)->policy = *policy;
    return asndErrOk;
}

static AsndResult OnMessageImprint(AsndTimestampTokenInfoVisitorInterface* visitor,
                                   const AsndAlgorithmIdentifier* hashAlgorithm, CBS* hashedMessage)
{
    record_of(visitor)->hashAlgorithm = *hashAlgorithm;
    record_of(visitor)->hashedMessage = *hashedMessage;
    return asndErrOk;
}

static AsndResult OnSerialNumber(AsndTimestampTokenInfoVisitorInterface* visitor, CBS* serialNumber)
{
    record_of(visitor)->serialNumber = *serialNumber;
    return asndErrOk;
}

static AsndResult OnGenTime(AsndTimestampTokenInfoVisitorInterface* visitor, der_time_t genTime)
{
    record_of(visitor)->genTime = genTime;
    return asndErrOk;
}

static AsndResult OnAccuracy(AsndTimestampTokenInfoVisitorInterface* visitor, const AsndAccuracy* accuracy)
{
    record_of(visitor)->accuracy = *accuracy;
    return asndErrOk;
}

static AsndResult OnOrdering(AsndTimestampTokenInfoVisitorInterface* visitor, int ordering)
{
    /* Any non-zero value is stored as 1. */
    record_of(visitor)->ordering = ordering != 0;
    return asndErrOk;
}

static AsndResult OnNonce(AsndTimestampTokenInfoVisitorInterface* visitor, CBS* nonce)
{
    record_of(visitor)->nonce = *nonce;
    return asndErrOk;
}

static AsndResult OnTsa(AsndTimestampTokenInfoVisitorInterface* visitor, CBS* tsa)
{
    record_of(visitor)->tsa = *tsa;
    return asndErrOk;
}

/* No extension of a time-stamp is understood here, so a critical one cannot
 * be honoured. */
static AsndResult OnExtension(AsndTimestampTokenInfoVisitorInterface* visitor, CBS* oid, int isCritical, CBS* value)
{
    (void)visitor;
    (void)oid;
    (void)value;
    return isCritical ? asndErrNotSupported : asndErrOk;
}

/* The initializer is positional, so its order must match the field order of
   AsndTimestampTokenInfoVisitorVtbl. */
const AsndTimestampTokenInfoVisitorVtbl asndParsedTimestampTokenInfoVisitorVtbl = {
    OnVersion,  OnPolicy,   OnMessageImprint, OnSerialNumber, OnGenTime,
    OnAccuracy, OnOrdering, OnNonce,          OnTsa,          OnExtension,
};

void AsndParsedTimestampTokenInfoInit(AsndParsedTimestampTokenInfo* info)
{
    if (info == NULL)
        return;
    /* The memset zeroes the non-view fields, such as version, genTime, accuracy and ordering. The
       views are then set through AsndMakeEmptyCbs. */
    memset(info, 0, sizeof(*info));
    info->policy = AsndMakeEmptyCbs();
    info->hashAlgorithm = AsndAlgorithmIdentifierMakeEmpty();
    info->hashedMessage = AsndMakeEmptyCbs();
    info->serialNumber = AsndMakeEmptyCbs();
    info->nonce = AsndMakeEmptyCbs();
    info->tsa = AsndMakeEmptyCbs();
}

AsndResult AsndPrepareParsedTimestampTokenInfo(CBS timestampTokenInfo, AsndParsedTimestampTokenInfo* out)
{
    if (out == NULL)
        return asndErrInvalidArgument;
    /* The output record is not reset here, so initialise it beforehand. */
    AsndParsedTimestampTokenInfoVisitor visitor = {{&asndParsedTimestampTokenInfoVisitorVtbl}, out};
    return AsndParseTimestampTokenInfo(timestampTokenInfo, &visitor.base);
}
