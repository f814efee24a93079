/* GOST R 34.10-2012 signature checks: the raw check over the component, the
 * certificate-signature check and the trusted-root form. */
#include "cryptopro.h"

#include "nstdc.h"
#include "well_known_oids.h"

/* Maps each of the seven GOST signature algorithm ids handled here to the curve the component
   knows. Any other id gives (GostCurveId)0, which JvtCryptoPro_CheckSign rejects as an invalid
   argument before it touches the component. */
static GostCurveId curve_of(JvtSignatureAlgorithmId signatureAlgorithm)
{
    switch (signatureAlgorithm)
    {
    case jvtGost3410_2001_256_CpA:
        return GostCurve256CryptoPro_R3410_2001A;
    case jvtGost3410_2001_256_CpB:
        return GostCurve256CryptoPro_R3410_2001B;
    case jvtGost3410_2001_256_CpC:
        return GostCurve256CryptoPro_R3410_2001C;
    case jvtGost3410_2012_256_TcA:
        return GostCurve256Tc26_Gost3410_2012A;
    case jvtGost3410_2012_512_TcA:
        return GostCurve512Tc26_Gost3410_2012A;
    case jvtGost3410_2012_512_TcB:
        return GostCurve512Tc26_Gost3410_2012B;
    case jvtGost3410_2012_512_TcC:
        return GostCurve512Tc26_Gost3410_2012C;
    default:
        return (GostCurveId)0;
    }
}

/* Verifies a signature that is already in the component's byte order. The context size is queried
   first, then the context is built in heap memory owned by this function. Every path past the
   allocation clears the handle and frees that memory before returning. */
JvtResult JvtCryptoPro_CheckSign(JvtSignatureAlgorithmId signatureAlgorithm, const uint8_t* reversedSign,
                                 size_t signSize, const uint8_t* hash, size_t hashSize, const uint8_t* publicKey,
                                 size_t publicKeySize)
{
    const GostCurveId curve = curve_of(signatureAlgorithm);
    if (curve == 0)
        return jvtErrInvalidArgument;

    size_t size = 0;
    /* An init with no buffer only reports the needed size in |size|. Any answer other than the
       buffer-size error means the component cannot be used here. */
    if (Gost_R34_10_2012_init(NULL, &size, curve, 0, NULL) != GOST_ERR_BUFFER_SIZE)
        return jvtErrCryptoLib;
    void* context = NstdcAlloc(size);
    if (context == NULL)
        return jvtErrBadAlloc;

    GOST_R34_10_HANDLE handle = NULL;
    /* A failure in either init or key loading ends with jvtErrCryptoLib. The handle is cleared
       before the context it lives in is freed. */
    if (Gost_R34_10_2012_init(context, &size, curve, 0, &handle) != GOST_OK ||
        Gost_R34_10_2012_set_public_key(handle, publicKey, publicKeySize) != GOST_OK)
    {
        Gost_R34_10_2012_clear(handle);
        NstdcFree(context);
        return jvtErrCryptoLib;
    }
    /* Any answer but 0, a malformed signature included, is "does not
     * verify". */
    const int verified = Gost_R34_10_2012_verify(handle, hash, hashSize, reversedSign, signSize) == GOST_OK;
    /* The handle is cleared while the memory it was initialised in is still allocated. */
    Gost_R34_10_2012_clear(handle);
    NstdcFree(context);
    return verified ? jvtOk : jvtErrInvalidSignature;
}

/* Only GOST 2012 algorithms pass, even though curve_of also knows the 2001 curves. The signature
   is reversed into a scratch copy because the caller's bytes are const and are read again by
   nobody after this call. */
JvtResult JvtCheckSign(JvtSignatureAlgorithmId signatureAlgorithm, const uint8_t* sign, size_t signSize,
                       const uint8_t* hash, size_t hashSize, const uint8_t* publicKey, size_t publicKeySize)
{
    if (sign == NULL || signSize == 0 || hash == NULL || hashSize == 0 || publicKey == NULL || publicKeySize == 0 ||
        !JvtIsGost2012SignatureAlgorithm(signatureAlgorithm))
        return jvtErrInvalidArgument;

    /* The stored value is s || r big-endian; the component takes r || s
     * little-endian, which is the same bytes last first. */
    uint8_t* reversed = (uint8_t*)NstdcAlloc(signSize);
    if (reversed == NULL)
        return jvtErrBadAlloc;
    /* Example with 4 bytes, s = A B and r = C D stored as A B C D: the copy is D C B A, which is r
       little-endian (D C) followed by s little-endian (B A). */
    for (size_t i = 0; i < signSize; i++)
        reversed[i] = sign[signSize - 1 - i];
    const JvtResult result =
        JvtCryptoPro_CheckSign(signatureAlgorithm, reversed, signSize, hash, hashSize, publicKey, publicKeySize);
    NstdcFree(reversed);
    return result;
}

/* Reads what the issuer fixes for checking the child: its key parameter set, a digest algorithm,
   and the key itself. The digest algorithm comes from the explicit digest parameter set, or is
   implied by the key parameter set when that field is empty. |publicKey| is a view into the
   issuer's data, so it is valid only while the issuer is. */
JvtResult JvtReadGost2012Link(const AsndParsedCertificate* issuer, const AsndParsedCertificate* child,
                              JvtHashAlgorithmId* hashAlgorithm, JvtSignatureAlgorithmId* signatureAlgorithm,
                              CBS* publicKey)
{
    const AsndParsedTbsCertificate* tbs = &issuer->parsedTbsCertificate;
    CBS paramSet;
    CBS digestParamSet;
    if (AsndParsePublicKeyParametersForGost2012(tbs->subjectPublicKeyAlgorithm.algorithmParameters, &paramSet,
                                                &digestParamSet) != asndErrOk)
        return jvtErrInvalidFormat;
    AsndAlgorithmIdentifier digestAlgorithm = AsndAlgorithmIdentifierMakeEmpty();
    if (CBS_len(&digestParamSet) != 0)
    {
        digestAlgorithm.algorithmOid = digestParamSet;
    }
    else
    {
        const CBS* implied = AsndDetermineGost2012DigestAlgorithmOidByKeyParamsetOid(paramSet);
        if (implied == NULL)
            return jvtErrInvalidFormat;
        digestAlgorithm.algorithmOid = *implied;
    }
    *hashAlgorithm = JvtConvertDigestAlgorithmToHashAlgorithmId(&digestAlgorithm);
    *signatureAlgorithm = JvtConvertParamsetOidToSignatureAlgorithmId(&paramSet);
    if (*hashAlgorithm == jvtHashAlgorithmInvalid || *signatureAlgorithm == jvtInvalidSignatureAlgorithmId)
        return jvtErrInvalidFormat;
    if (AsndParseEncodedPublicKeyForGost2012(tbs->subjectPublicKey, publicKey) != asndErrOk)
        return jvtErrInvalidFormat;
    /* The signature is a BIT STRING. A non-zero unused-bit count means it is not whole bytes, so
       it is rejected along with an empty one. */
    if (CBS_len(&child->signatureValue) == 0 || child->signatureUnusedBits != 0)
        return jvtErrInvalidSignature;
    return jvtOk;
}

/* Hashes one buffer with a fresh hasher, which is destroyed on every path after it was created. */
JvtResult JvtDigestOfBytes(JvtHashAlgorithmId hashAlgorithm, const uint8_t* data, size_t size,
                           uint8_t digest[JvtMaxDigestSize], size_t* digestSize)
{
    JvtHasher* hasher = NULL;
    JvtResult result = JvtCryptoPro_CreateHasher(hashAlgorithm, &hasher);
    if (result != jvtOk)
        return result;
    *digestSize = hasher->vtbl->GetHashSize(hasher);
    result = hasher->vtbl->UpdateHash(hasher, data, size);
    /* The size check runs before GetFinalHash, so a digest longer than |digest| never gets written
       into it. */
    if (result == jvtOk && *digestSize > JvtMaxDigestSize)
        result = jvtErrUnknown;
    if (result == jvtOk)
        result = hasher->vtbl->GetFinalHash(hasher, digest);
    hasher->vtbl->DestroyHasher(hasher);
    return result;
}

/* Hashes the child's TBS body with the issuer's digest algorithm. That digest is then checked
   against the child's signature value under the issuer's key. */
JvtResult JvtCheckGost2012CertificateSign(const AsndParsedCertificate* parentCertificate,
                                          const AsndParsedCertificate* childCertificate)
{
    if (parentCertificate == NULL || childCertificate == NULL)
        return jvtErrInvalidArgument;
    JvtHashAlgorithmId hashAlgorithm = jvtHashAlgorithmInvalid;
    JvtSignatureAlgorithmId signatureAlgorithm = jvtInvalidSignatureAlgorithmId;
    CBS publicKey;
    JvtResult result =
        JvtReadGost2012Link(parentCertificate, childCertificate, &hashAlgorithm, &signatureAlgorithm, &publicKey);
    if (result != jvtOk)
        return result;
    uint8_t digest[JvtMaxDigestSize];
    size_t digestSize = 0;
    result = JvtDigestOfBytes(hashAlgorithm, CBS_data(&childCertificate->tbsCertificateBody),
                              CBS_len(&childCertificate->tbsCertificateBody), digest, &digestSize);
    if (result != jvtOk)
        return result;

    return JvtCheckSign(signatureAlgorithm, CBS_data(&childCertificate->signatureValue),
                        CBS_len(&childCertificate->signatureValue), digest, digestSize, CBS_data(&publicKey),
                        CBS_len(&publicKey));
}

/* A root must name itself as issuer (byte-equal names) and carry a subject key identifier and CA
   basic constraints. It must also verify under its own key. */
JvtResult JvtIsValidGost2012RootCertificate(const AsndParsedCertificate* certificate)
{
    if (certificate == NULL)
        return jvtErrInvalidArgument;
    const AsndParsedTbsCertificate* tbs = &certificate->parsedTbsCertificate;
    const AsndParsedExtensions* extensions = &tbs->parsedExtensions;
    if (AsndIsEqualCbs(&tbs->issuer, &tbs->subject) != asndErrOk || !extensions->isSubjectKeyIdentifierSet ||
        !extensions->isBasicConstraintsSet || !extensions->basicConstraints.isCa)
        return jvtErrInvalidValue;
    return JvtCheckGost2012CertificateSign(certificate, certificate);
}

/* The pointer is handed on as the component gives it; nothing is copied or freed here. */
JvtResult JvtGetGostLibraryVersionString(const char** version)
{
    if (version == NULL)
        return jvtErrInvalidArgument;
    const char* text = NULL;
    if (CryptoPro_GetLibraryVersion(&text) != GOST_OK || text == NULL)
        return jvtErrCryptoLib;
    *version = text;
    return jvtOk;
}
