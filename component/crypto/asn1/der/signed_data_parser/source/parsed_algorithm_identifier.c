/*
 * Sets up, resets and compares AlgorithmIdentifier records, whose OID and parameters are both
 * views into parsed bytes.
 */
#include "read_utils.h"

void AsndAlgorithmIdentifierInit(AsndAlgorithmIdentifier* algorithm)
{
    algorithm->algorithmOid = AsndMakeEmptyCbs();
    algorithm->algorithmParameters = AsndMakeEmptyCbs();
}

/* Cleaning is only a reset, because the record owns no memory. */
void AsndAlgorithmIdentifierClean(AsndAlgorithmIdentifier* algorithm)
{
    AsndAlgorithmIdentifierInit(algorithm);
}

AsndAlgorithmIdentifier AsndAlgorithmIdentifierMakeEmpty(void)
{
    AsndAlgorithmIdentifier algorithm;
    AsndAlgorithmIdentifierInit(&algorithm);
    return algorithm;
}

AsndResult AsndAlgorithmIdentifierCompare(const AsndAlgorithmIdentifier* left, const AsndAlgorithmIdentifier* right)
{
    if (left == NULL || right == NULL)
        return asndErrInvalidArgument;
    /* Null arguments give asndErrInvalidArgument, unlike AsndIsEqualCbs. Differing OIDs return
       asndErrNotMatched before the parameters are looked at. */
    const AsndResult result = AsndIsEqualCbs(&left->algorithmOid, &right->algorithmOid);
    if (result != asndErrOk)
        return result;
    /* Whole elements: absent parameters and an explicit NULL differ. */
    return AsndIsEqualCbs(&left->algorithmParameters, &right->algorithmParameters);
}
