/*
 * Sets up two small records used during verification. One is a set of three result flags, all
 * reset to none. The other is a trust anchor holding a root certificate, a revocation database and
 * a flag saying whether a CRL may be absent. The setters only store pointers, and Clean destroys
 * whatever root and database were stored.
 */
#include "jvt_parsed_objects.h"
#include "jvt_rdb.h"
#include "jvt_verification.h"

void JvtVerificationFlagsSet_Init(JvtVerificationFlagsSet* flagsSet)
{
    if (flagsSet == NULL)
        return;
    flagsSet->contentVerificationResultFlags = jvtSignatureVerificationNone;
    flagsSet->timestampVerificationResultFlags = jvtSignatureVerificationNone;
    flagsSet->signerInfoVerificationResultFlags = jvtSignatureVerificationNone;
}

void JvtTrustAnchor_Init(JvtTrustAnchor* anchor)
{
    if (anchor == NULL)
        return;
    anchor->root = NULL;
    anchor->rdb = NULL;
    anchor->isCrlOptional = 0;
}

void JvtTrustAnchor_SetRoot(JvtTrustAnchor* anchor, JvtParsedCertificate* root, int isCrlOptional)
{
    if (anchor == NULL)
        return;
    anchor->root = root;
    anchor->isCrlOptional = isCrlOptional;
}

void JvtTrustAnchor_SetRdb(JvtTrustAnchor* anchor, JvtRevocationDb* rdb)
{
    if (anchor == NULL)
        return;
    anchor->rdb = rdb;
}

void JvtTrustAnchor_Clean(JvtTrustAnchor* anchor)
{
    if (anchor == NULL)
        return;
    JvtParsedCertificate_Destroy(anchor->root);
    if (anchor->rdb != NULL)
        JvtRevocationDestroyDb(anchor->rdb);
    /* Resetting the pointers means a second Clean will not destroy the same root and database
       again. */
    JvtTrustAnchor_Init(anchor);
}
