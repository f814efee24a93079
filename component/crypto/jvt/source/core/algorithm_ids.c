/* Mapping of digest and key parameter-set object identifiers to the
 * library's hash and signature algorithm identifiers: exact content-octet
 * matches. */
#include "jvt_crypto.h"

#include "well_known_oids.h"

/* Returns jvtHashAlgorithmInvalid for a NULL identifier, for any parameters at all (an explicit
   NULL included), and for any OID other than the two listed. */
JvtHashAlgorithmId JvtConvertDigestAlgorithmToHashAlgorithmId(const AsndAlgorithmIdentifier* digestAlgorithm)
{
    /* The GOST R 34.11-2012 identifiers take no parameters, not even NULL. */
    if (digestAlgorithm == NULL || CBS_len(&digestAlgorithm->algorithmParameters) != 0)
        return jvtHashAlgorithmInvalid;
    /* AsndIsEqualCbs reports asndErrOk on a match; any other code counts as a mismatch and falls
       through to the next OID. */
    if (AsndIsEqualCbs(&digestAlgorithm->algorithmOid, AsndOidDigest_Gost2012_256()) == asndErrOk)
        return jvtGost3411_2012_256;
    if (AsndIsEqualCbs(&digestAlgorithm->algorithmOid, AsndOidDigest_Gost2012_512()) == asndErrOk)
        return jvtGost3411_2012_512;
    return jvtHashAlgorithmInvalid;
}

/* Maps a parameter-set OID to a signature algorithm by comparing it with each known OID in table
   order; a NULL or unknown OID gives jvtInvalidSignatureAlgorithmId. */
JvtSignatureAlgorithmId JvtConvertParamsetOidToSignatureAlgorithmId(const CBS* paramsetOid)
{
    static const struct
    {
        /* Accessor called on every lookup to get the OID's content octets, rather than a stored
           pointer. */
        const CBS* (*oid)(void);
        JvtSignatureAlgorithmId id;
    } kSets[] = {
        {AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetA, jvtGost3410_2001_256_CpA},
        {AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetB, jvtGost3410_2001_256_CpB},
        {AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetC, jvtGost3410_2001_256_CpC},
        {AsndOidSignatureKeyParams_Gost2012_256_Tc26_ParamSetA, jvtGost3410_2012_256_TcA},
        {AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetA, jvtGost3410_2012_512_TcA},
        {AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetB, jvtGost3410_2012_512_TcB},
        {AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetC, jvtGost3410_2012_512_TcC},
    };
    if (paramsetOid == NULL)
        return jvtInvalidSignatureAlgorithmId;
    /* The element count comes from sizeof, so adding a table row needs no other change. */
    for (size_t i = 0; i < sizeof(kSets) / sizeof(kSets[0]); i++)
        if (AsndIsEqualCbs(paramsetOid, kSets[i].oid()) == asndErrOk)
            return kSets[i].id;
    return jvtInvalidSignatureAlgorithmId;
}

int JvtIsGost2012SignatureAlgorithm(JvtSignatureAlgorithmId signatureAlgorithm)
{
    /* A numeric range check: any identifier whose value lies between these two endpoints counts,
       so it depends on the order of the enumeration's members. */
    return signatureAlgorithm >= jvtGost3410_2001_256_CpA && signatureAlgorithm <= jvtGost3410_2012_512_TcC;
}
