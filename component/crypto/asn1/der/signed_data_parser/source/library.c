/*
 * Holds shared CBS helpers, which build views and compare them byte by byte, and helpers for GOST
 * R 34.10-2012 keys. The GOST helpers split the public-key parameters, unwrap the encoded key and
 * map a key parameter set to its digest OID. Every result is a view into the caller's bytes, and
 * nothing here allocates memory.
 */
#include "certificate_parser.h"
#include "read_utils.h"
#include "well_known_oids.h"

#include <string.h>

/* Views match only when both length and bytes match, because CBS_mem_equal compares both. For
   example, views of 2A 03 and 2A 03 04 differ, while two empty views match. A null side gives
   asndErrNotMatched rather than asndErrInvalidArgument, so it reads as a plain mismatch. */
AsndResult AsndIsEqualCbs(const CBS* left, const CBS* right)
{
    if (left == NULL || right == NULL)
        return asndErrNotMatched;
    return CBS_mem_equal(left, CBS_data(right), CBS_len(right)) ? asndErrOk : asndErrNotMatched;
}

CBS AsndMakeCbs(const uint8_t* data, size_t size)
{
    CBS cbs;
    CBS_init(&cbs, data, size);
    return cbs;
}

CBS AsndMakeEmptyCbs(void)
{
    return AsndMakeCbs(NULL, 0);
}

/* ---- GOST R 34.10-2012 key helpers */

AsndResult AsndParsePublicKeyParametersForGost2012(CBS inPublicKeyParams, CBS* outPublicKeyParamSetOid,
                                                   CBS* outDigestParamSetOid)
{
    if (outPublicKeyParamSetOid == NULL || outDigestParamSetOid == NULL)
        return asndErrInvalidArgument;
    /* GostR3410-2012-PublicKeyParameters ::= SEQUENCE {
     *   publicKeyParamSet  OBJECT IDENTIFIER,
     *   digestParamSet     OBJECT IDENTIFIER OPTIONAL }
     * An encryption parameter set after them is refused. */
    CBS sequence;
    CBS paramSet;
    CBS digestParamSet = AsndMakeEmptyCbs();
    /* The input must hold exactly one SEQUENCE, and that SEQUENCE must open with the parameter-set
       OID. Both outputs are OID contents without tag or length. */
    if (!CBS_get_asn1(&inPublicKeyParams, &sequence, CBS_ASN1_SEQUENCE) || CBS_len(&inPublicKeyParams) != 0 ||
        !CBS_get_asn1(&sequence, &paramSet, CBS_ASN1_OBJECT))
        return asndErrInvalidFormat;
    /* When the digest parameter set is absent, its output stays an empty view. */
    if (CBS_len(&sequence) != 0 && !CBS_get_asn1(&sequence, &digestParamSet, CBS_ASN1_OBJECT))
        return asndErrInvalidFormat;
    if (CBS_len(&sequence) != 0)
        return asndErrInvalidFormat;
    *outPublicKeyParamSetOid = paramSet;
    *outDigestParamSetOid = digestParamSet;
    return asndErrOk;
}

AsndResult AsndParseEncodedPublicKeyForGost2012(CBS inEncodedPublicKey, CBS* outRawPublicKey)
{
    if (outRawPublicKey == NULL)
        return asndErrInvalidArgument;
    CBS key;
    /* The encoded key must be exactly one OCTET STRING, and its contents, without header, are the
       raw key. */
    if (!CBS_get_asn1(&inEncodedPublicKey, &key, CBS_ASN1_OCTETSTRING) || CBS_len(&inEncodedPublicKey) != 0)
        return asndErrInvalidFormat;
    *outRawPublicKey = key;
    return asndErrOk;
}

/* Finds the digest OID by table membership. A match in the 256-bit table gives the 256-bit digest
   OID, and a match in the 512-bit table gives the 512-bit one. Any other parameter set gives NULL.
   The tables hold accessor functions, and each one is called again on every lookup. */
const CBS* AsndDetermineGost2012DigestAlgorithmOidByKeyParamsetOid(CBS publicKeyParamsetOid)
{
    static const CBS* (*const k256[])(void) = {
        AsndOidSignatureKeyParams_Gost2012_256_Tc26_ParamSetA,
        AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetA,
        AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetB,
        AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetC,
    };
    static const CBS* (*const k512[])(void) = {
        AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetA,
        AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetB,
        AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetC,
    };
    for (size_t i = 0; i < sizeof(k256) / sizeof(k256[0]); i++)
        if (AsndIsEqualCbs(&publicKeyParamsetOid, k256[i]()) == asndErrOk)
            return AsndOidDigest_Gost2012_256();
    for (size_t i = 0; i < sizeof(k512) / sizeof(k512[0]); i++)
        if (AsndIsEqualCbs(&publicKeyParamsetOid, k512[i]()) == asndErrOk)
            return AsndOidDigest_Gost2012_512();
    return NULL;
}
