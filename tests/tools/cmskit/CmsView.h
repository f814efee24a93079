// A strict reader of what the CMS kit writes, over the DER reader alone, for
// the kit's tests: ContentInfo, SignedData, SignerInfo, attributes, TSTInfo,
// the hash container and a certificate's GOST public key.  Anything
// malformed, or anything left after an element, throws std::runtime_error.
#ifndef NVS_TESTS_TOOLS_CMSKIT_CMSVIEW_H
#define NVS_TESTS_TOOLS_CMSKIT_CMSVIEW_H

#include "bytestring.h"
#include "der_time.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nvs_test
{

using Bytes = std::vector<std::uint8_t>;

struct AttributeView
{
    Bytes type;                 // OID contents
    std::vector<Bytes> values;  // whole elements
};

struct SignerInfoView
{
    std::uint64_t version = 0;
    Bytes sid;               // the signer identifier element, whole
    Bytes digestAlgorithm;   // whole AlgorithmIdentifier
    Bytes signedAttributes;  // the whole [0] element; empty when absent
    std::vector<AttributeView> signedAttrs;
    Bytes signatureAlgorithm;  // whole AlgorithmIdentifier
    Bytes signature;           // OCTET STRING contents
    bool hasUnsigned = false;
    std::vector<AttributeView> unsignedAttrs;

    // The attributes of |type|, in document order.
    std::vector<const AttributeView*> Signed(const Bytes& type) const;
    std::vector<const AttributeView*> Unsigned(const Bytes& type) const;
};

struct SignedDataView
{
    std::uint64_t version = 0;
    std::vector<Bytes> digestAlgorithms;  // whole elements
    Bytes contentType;                    // OID contents
    bool hasContent = false;
    Bytes content;                    // eContent octets
    std::vector<Bytes> certificates;  // whole elements, in order
    std::vector<SignerInfoView> signers;
};

struct ContentInfoView
{
    Bytes contentType;  // OID contents
    Bytes content;      // the element inside [0], whole
};

struct TstInfoView
{
    std::uint64_t version = 0;
    Bytes policy;
    Bytes imprintAlgorithm;  // whole AlgorithmIdentifier
    Bytes imprint;
    Bytes serialNumber;
    der_time_t genTime = 0;
    bool hasExtensions = false;
};

struct HashEntryView
{
    Bytes digestAlgorithm;  // whole AlgorithmIdentifier
    std::vector<Bytes> digests;
    std::vector<std::vector<AttributeView>> attributes;  // per digest
};

ContentInfoView ReadContentInfo(const Bytes& der);
SignedDataView ReadSignedData(const Bytes& der);
// ContentInfo of type id-signedData around a SignedData.
SignedDataView ReadSignedDataContentInfo(const Bytes& der);
TstInfoView ReadTstInfo(const Bytes& der);
std::vector<HashEntryView> ReadHashContainer(const Bytes& der);
// The elements of a SET (or SEQUENCE) element, whole, in order.
std::vector<Bytes> ReadElements(const Bytes& der, unsigned tag);
// An element's contents under |tag|.
Bytes ReadContents(const Bytes& der, unsigned tag);

// The digest a signer signed over its signed attributes: the digest of the
// element with its [0] identifier read as SET OF.
Bytes SignedAttributesDigest(const Bytes& signedAttributes, unsigned bits);

// Verifies a CMS / X.509 signature value (s || r, big-endian) over |digest|
// with the GOST public key of |certificate| through the primitives
// component: true when it verifies.
bool VerifiesWith(const Bytes& certificate, const Bytes& digest, const Bytes& signatureValue);

}  // namespace nvs_test

#endif
