/*
 * Object-identifier table of the DER parsers.
 *
 * Each accessor returns a pointer to a static, read-only CBS over the
 * content octets of one object identifier (the base-128 arcs as they stand
 * inside an OBJECT IDENTIFIER element, without the 06 identifier and the
 * length). Compare candidates with AsndIsEqualCbs or CBS_mem_equal; the
 * match is exact, byte for byte. Never modify or free what they return.
 *
 * The identifiers on the library's enterprise arc 1.3.6.1.4.1.32473.1800
 * are constant arrays of exactly 12 content octets; compare them with
 * CBS_mem_equal(cbs, array, 12) or wrap them with AsndMakeCbs(array, 12).
 */
#ifndef NVS_CRYPTO_DER_WELL_KNOWN_OIDS_H
#define NVS_CRYPTO_DER_WELL_KNOWN_OIDS_H

#include <stdint.h>

#include "bytestring.h"

#ifdef __cplusplus
/* Keeps the accessor and array names unmangled, so C++ callers link against the same symbols the C
   definitions export. */
extern "C"
{
#endif

    /* Digest */
    const CBS* AsndOidDigest_Sha1(void);         /* 1.3.14.3.2.26 */
    /* SHA-256, SHA-384 and SHA-512 share the arc 2.16.840.1.101.3.4.2, so each is 9 content octets
       (one for 2.16, two for 840, one for each later arc) and they differ only in the last octet;
       a match must compare the full length, never a prefix. */
    const CBS* AsndOidDigest_Sha256(void);       /* 2.16.840.1.101.3.4.2.1 */
    const CBS* AsndOidDigest_Sha384(void);       /* 2.16.840.1.101.3.4.2.2 */
    const CBS* AsndOidDigest_Sha512(void);       /* 2.16.840.1.101.3.4.2.3 */
    /* MD2 and MD5 differ only in the last arc, 2 against 5; because the compare is byte-exact, a
       candidate of another length matches neither. */
    const CBS* AsndOidDigest_Md2(void);          /* 1.2.840.113549.2.2 */
    const CBS* AsndOidDigest_Md5(void);          /* 1.2.840.113549.2.5 */
    /* The two digest identifiers of the 2012 family differ only in the last arc, 2 for the 256-bit
       and 3 for the 512-bit digest. */
    const CBS* AsndOidDigest_Gost2012_256(void); /* 1.2.643.7.1.1.2.2 */
    const CBS* AsndOidDigest_Gost2012_512(void); /* 1.2.643.7.1.1.2.3 */

    /* Encryption */
    const CBS* AsndOidEncryption_Rsa(void); /* 1.2.840.113549.1.1.1 */

    /* Signature */
    const CBS* AsndOidSignature_Dsa(void);                        /* 1.2.840.10040.4.1 */
    const CBS* AsndOidSignature_EcDsa(void);                      /* 1.2.840.10045.2.1 */
    /* Key identifiers (1.2.643.7.1.1.1.x) and sign-with-digest identifiers (1.2.643.7.1.1.3.x) are
       distinct values; an AlgorithmIdentifier carrying one never equals the other, so callers that
       accept both forms must test both. */
    const CBS* AsndOidSignature_Gost2012_256(void);               /* 1.2.643.7.1.1.1.1 */
    const CBS* AsndOidSignature_Gost2012_512(void);               /* 1.2.643.7.1.1.1.2 */
    const CBS* AsndOidSignature_SignwithdigestGost2012_256(void); /* 1.2.643.7.1.1.3.2 */
    const CBS* AsndOidSignature_SignwithdigestGost2012_512(void); /* 1.2.643.7.1.1.3.3 */

    /* SignatureKeyParams */
    const CBS* AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetA(void); /* 1.2.643.2.2.35.1 */
    /* The 2001 parameter sets sit on 1.2.643.2.2.35 and the 2012 ones on 1.2.643.7.1.2.1, with .1
       for 256-bit and .2 for 512-bit keys. */
    const CBS* AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetB(void); /* 1.2.643.2.2.35.2 */
    const CBS* AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetC(void); /* 1.2.643.2.2.35.3 */
    const CBS* AsndOidSignatureKeyParams_Gost2012_256_Tc26_ParamSetA(void);      /* 1.2.643.7.1.2.1.1.1 */
    const CBS* AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetA(void);      /* 1.2.643.7.1.2.1.2.1 */
    const CBS* AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetB(void);      /* 1.2.643.7.1.2.1.2.2 */
    const CBS* AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetC(void);      /* 1.2.643.7.1.2.1.2.3 */

    /* CertificateExtension */
    const CBS* AsndOidCertificateExtension_AuthorityKeyIdentifier(void);     /* 2.5.29.35 */
    /* Every 2.5.29 identifier here has a last arc below 128, so each is exactly three content
       octets: one for 2.5, one for 29 and one for the last arc. */
    const CBS* AsndOidCertificateExtension_SubjectKeyIdentifier(void);       /* 2.5.29.14 */
    const CBS* AsndOidCertificateExtension_KeyUsage(void);                   /* 2.5.29.15 */
    const CBS* AsndOidCertificateExtension_CertificatePolicies(void);        /* 2.5.29.32 */
    const CBS* AsndOidCertificateExtension_PolicyMappings(void);             /* 2.5.29.33 */
    const CBS* AsndOidCertificateExtension_SubjectAlternativeName(void);     /* 2.5.29.17 */
    const CBS* AsndOidCertificateExtension_IssuerAlternativeName(void);      /* 2.5.29.18 */
    const CBS* AsndOidCertificateExtension_SubjectDirectoryAttributes(void); /* 2.5.29.9 */
    const CBS* AsndOidCertificateExtension_BasicConstraints(void);           /* 2.5.29.19 */
    const CBS* AsndOidCertificateExtension_NameConstraints(void);            /* 2.5.29.30 */
    const CBS* AsndOidCertificateExtension_PolicyConstraints(void);          /* 2.5.29.36 */
    const CBS* AsndOidCertificateExtension_ExtendedKeyUsage(void);           /* 2.5.29.37 */
    const CBS* AsndOidCertificateExtension_CrlDistributionPoints(void);      /* 2.5.29.31 */
    const CBS* AsndOidCertificateExtension_InhibitAnyPolicy(void);           /* 2.5.29.54 */
    const CBS* AsndOidCertificateExtension_FreshestCrl(void);                /* 2.5.29.46 */
    /* The two information-access extensions are on 1.3.6.1.5.5.7.1 and differ only in the last
       arc, 1 against 11. */
    const CBS* AsndOidCertificateExtension_AuthorityInformationAccess(void); /* 1.3.6.1.5.5.7.1.1 */
    const CBS* AsndOidCertificateExtension_SubjectInformationAccess(void);   /* 1.3.6.1.5.5.7.1.11 */

    /* CertificateKeyPurpose */
    const CBS* AsndOidCertificateKeyPurpose_AnyExtendedKeyUsage(void); /* 2.5.29.37.0 */
    /* With AnyExtendedKeyUsage these are the seven purposes the extended-key-usage visitor looks
       up, one record flag each; any other purpose OID is only counted there. */
    const CBS* AsndOidCertificateKeyPurpose_ServerAuth(void);          /* 1.3.6.1.5.5.7.3.1 */
    const CBS* AsndOidCertificateKeyPurpose_ClientAuth(void);          /* 1.3.6.1.5.5.7.3.2 */
    const CBS* AsndOidCertificateKeyPurpose_CodeSigning(void);         /* 1.3.6.1.5.5.7.3.3 */
    const CBS* AsndOidCertificateKeyPurpose_EmailProtection(void);     /* 1.3.6.1.5.5.7.3.4 */
    const CBS* AsndOidCertificateKeyPurpose_TimeStamping(void);        /* 1.3.6.1.5.5.7.3.8 */
    const CBS* AsndOidCertificateKeyPurpose_OcspSigning(void);         /* 1.3.6.1.5.5.7.3.9 */

    /* CertificatePolicy */
    const CBS* AsndOidCertificatePolicy_AnyPolicy(void); /* 2.5.29.32.0 */

    /* CertificatePolicyQualifier */
    const CBS* AsndOidCertificatePolicyQualifier_Cps(void);        /* 1.3.6.1.5.5.7.2.1 */
    /* Qualifier identifiers under 1.3.6.1.5.5.7.2, ending 1 for the CPS pointer and 2 for the user
       notice. */
    const CBS* AsndOidCertificatePolicyQualifier_UserNotice(void); /* 1.3.6.1.5.5.7.2.2 */

    /* CertificateAiaAccessMethod */
    const CBS* AsndOidCertificateAiaAccessMethod_Ocsp(void);      /* 1.3.6.1.5.5.7.48.1 */
    /* Access methods under 1.3.6.1.5.5.7.48: .1 names OCSP and .2 the issuing CA certificates. */
    const CBS* AsndOidCertificateAiaAccessMethod_CaIssuers(void); /* 1.3.6.1.5.5.7.48.2 */

    /* CmsContentType */
    const CBS* AsndOidCmsContentType_Data(void);               /* 1.2.840.113549.1.7.1 */
    /* AsndParseSignedData checks no content type, so callers compare the encapContentInfo's type,
       or an outer ContentInfo's, against these themselves. */
    const CBS* AsndOidCmsContentType_SignedData(void);         /* 1.2.840.113549.1.7.2 */
    const CBS* AsndOidCmsContentType_EnvelopedData(void);      /* 1.2.840.113549.1.7.3 */
    const CBS* AsndOidCmsContentType_DigestedData(void);       /* 1.2.840.113549.1.7.5 */
    const CBS* AsndOidCmsContentType_EncryptedData(void);      /* 1.2.840.113549.1.7.6 */
    /* AuthenticatedData and the TSTInfo content type sit on 1.2.840.113549.1.9.16.1, not on
       1.2.840.113549.1.7 like the other content types. */
    const CBS* AsndOidCmsContentType_AuthenticatedData(void);  /* 1.2.840.113549.1.9.16.1.2 */
    /* The eContentType of a time-stamp token whose eContent is a TSTInfo, the structure
       AsndParseTimestampTokenInfo reads. */
    const CBS* AsndOidCmsContentType_TimestampTokenInfo(void); /* 1.2.840.113549.1.9.16.1.4 */

    /* CmsAttribute */
    const CBS* AsndOidCmsAttribute_ContentType(void);             /* 1.2.840.113549.1.9.3 */
    /* Compared against the attrType view that AsndParseAttributes hands to OnAttribute, which is
       the OID's contents just as these are. */
    const CBS* AsndOidCmsAttribute_MessageDigest(void);           /* 1.2.840.113549.1.9.4 */
    const CBS* AsndOidCmsAttribute_SigningTime(void);             /* 1.2.840.113549.1.9.5 */
    const CBS* AsndOidCmsAttribute_CounterSignature(void);        /* 1.2.840.113549.1.9.6 */
    const CBS* AsndOidCmsAttribute_SigningCertificate(void);      /* 1.2.840.113549.1.9.16.2.12 */
    const CBS* AsndOidCmsAttribute_SigningCertificateV2(void);    /* 1.2.840.113549.1.9.16.2.47 */
    /* Unlike the other attribute identifiers, this one is on a private enterprise arc,
       1.3.6.1.4.1.311, so it shares no prefix with them. */
    const CBS* AsndOidCmsAttribute_Rfc3161CounterSignature(void); /* 1.3.6.1.4.1.311.3.3.1 */

    /* LdapDirectoryName */
    const CBS* AsndOidLdapDirectoryName_CommonName(void);             /* 2.5.4.3 */
    /* Attribute types of directory Name components; all but Email and DomainComponent are three
       content octets on 2.5.4. */
    const CBS* AsndOidLdapDirectoryName_LocalityName(void);           /* 2.5.4.7 */
    const CBS* AsndOidLdapDirectoryName_StateOrProvinceName(void);    /* 2.5.4.8 */
    const CBS* AsndOidLdapDirectoryName_OrganizationName(void);       /* 2.5.4.10 */
    const CBS* AsndOidLdapDirectoryName_OrganizationalUnitName(void); /* 2.5.4.11 */
    const CBS* AsndOidLdapDirectoryName_CountryName(void);            /* 2.5.4.6 */
    const CBS* AsndOidLdapDirectoryName_StreetAddress(void);          /* 2.5.4.9 */
    const CBS* AsndOidLdapDirectoryName_Title(void);                  /* 2.5.4.12 */
    const CBS* AsndOidLdapDirectoryName_GivenName(void);              /* 2.5.4.42 */
    const CBS* AsndOidLdapDirectoryName_Initials(void);               /* 2.5.4.43 */
    const CBS* AsndOidLdapDirectoryName_Surname(void);                /* 2.5.4.4 */
    const CBS* AsndOidLdapDirectoryName_SerialNumber(void);           /* 2.5.4.5 */
    const CBS* AsndOidLdapDirectoryName_Pseudonym(void);              /* 2.5.4.65 */
    const CBS* AsndOidLdapDirectoryName_PostalAddress(void);          /* 2.5.4.16 */
    const CBS* AsndOidLdapDirectoryName_PostalCode(void);             /* 2.5.4.17 */
    /* Email is the PKCS #9 identifier 1.2.840.113549.1.9.1: one octet for 1.2, two for 840, three
       for 113549 and one each for 1, 9 and 1, nine content octets rather than three. */
    const CBS* AsndOidLdapDirectoryName_Email(void);                  /* 1.2.840.113549.1.9.1 */
    /* 0.9 packs into one octet (0*40+9), 2342 into two, 19200300 into four, and 100, 1 and 25 into
       one each, ten content octets in all. */
    const CBS* AsndOidLdapDirectoryName_DomainComponent(void);        /* 0.9.2342.19200300.100.1.25 */

/* Enterprise arc 1.3.6.1.4.1.32473.1800: 2B 06 01 04 01 81 FD 59 8E 08 and
 * the two last arcs. */
#define JVT_ENTERPRISE_OID_SIZE 12

    /* 1.3.6.1.4.1.32473.1800.2.1: certificate extension listing the
     * certificate's custom purposes as a SEQUENCE OF OBJECT IDENTIFIER. */
    extern const uint8_t JvtCertificateExtensionCustomPurposes[JVT_ENTERPRISE_OID_SIZE];

    /* 1.3.6.1.4.1.32473.1800.2.3: certificate extension listing the extensions
     * required for TLS cross-signing. */
    extern const uint8_t JvtCertificateExtensionTlsRequiredExtensions[JVT_ENTERPRISE_OID_SIZE];

    /* 1.3.6.1.4.1.32473.1800.3.1: content type of the payload of an embedded
     * signature container. */
    extern const uint8_t JvtContentTypeEmbeddedSignature[JVT_ENTERPRISE_OID_SIZE];

    /* 1.3.6.1.4.1.32473.1800.3.2: encapsulated content type of a hash catalog. */
    extern const uint8_t JvtEncapsulatedContentTypeExternalSignature[JVT_ENTERPRISE_OID_SIZE];

    /* 1.3.6.1.4.1.32473.1800.3.3: encapsulated content type of an embedded
     * signature. */
    extern const uint8_t JvtEncapsulatedContentTypeEmbeddedSignature[JVT_ENTERPRISE_OID_SIZE];

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_WELL_KNOWN_OIDS_H */
