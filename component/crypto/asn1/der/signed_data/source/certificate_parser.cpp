// The class parsers over the procedural certificate parsers: adapters turn
// each callback's cursors into ranges over the same bytes and a visitor's
// false into the parser's stop.
#include <utility>

#include "certificate_parser.h"
#include "der_certificate.h"
#include "der_utils.h"
#include "exception_handling.h"
#include "read_utils.h"

namespace crypto
{
namespace asn1
{
namespace der
{

namespace
{

using utils::ConvertToCbs;
using utils::ConvertToConstBlobRange;

// Maps a visitor's go-on or stop to the procedural parser's codes. asndErrFailed halts that
// parser, and the class Parse methods then return false, so to their caller a visitor's stop looks
// the same as malformed input.
AsndResult Verdict(bool goOn)
{
    return goOn ? asndErrOk : asndErrFailed;
}

// base must stay the first member: the parser receives &adapter.base, and each callback casts that
// pointer back to the whole adapter. This works only because base sits at offset zero of this
// standard-layout struct.
struct TbsAdapter
{
    AsndTbsCertificateVisitorInterface base;
    ITbsCertificateVisitor* visitor;

    static ITbsCertificateVisitor& Of(AsndTbsCertificateVisitorInterface* self)
    {
        return *reinterpret_cast<TbsAdapter*>(self)->visitor;
    }
    static AsndResult OnVersion(AsndTbsCertificateVisitorInterface* self, uint64_t version)
    {
        return Verdict(Of(self).OnVersion(version));
    }
    static AsndResult OnSerialNumber(AsndTbsCertificateVisitorInterface* self, CBS* serialNumber)
    {
        return Verdict(Of(self).OnSerialNumber(ConvertToConstBlobRange(*serialNumber)));
    }
    static AsndResult OnSignature(AsndTbsCertificateVisitorInterface* self, const AsndAlgorithmIdentifier* signature)
    {
        return Verdict(Of(self).OnSignature(ConvertToConstBlobRange(signature->algorithmOid),
                                            ConvertToConstBlobRange(signature->algorithmParameters)));
    }
    static AsndResult OnIssuer(AsndTbsCertificateVisitorInterface* self, CBS* issuer)
    {
        return Verdict(Of(self).OnIssuer(ConvertToConstBlobRange(*issuer)));
    }
    static AsndResult OnValidity(AsndTbsCertificateVisitorInterface* self, der_time_t notBefore, der_time_t notAfter)
    {
        return Verdict(Of(self).OnValidity(notBefore, notAfter));
    }
    static AsndResult OnSubject(AsndTbsCertificateVisitorInterface* self, CBS* subject)
    {
        return Verdict(Of(self).OnSubject(ConvertToConstBlobRange(*subject)));
    }
    static AsndResult OnSubjectPublicKeyInfo(AsndTbsCertificateVisitorInterface* self, CBS* subjectPublicKey,
                                             const AsndAlgorithmIdentifier* algorithm, uint8_t unusedBits)
    {
        return Verdict(Of(self).OnSubjectPublicKeyInfo(
            ConvertToConstBlobRange(*subjectPublicKey), ConvertToConstBlobRange(algorithm->algorithmOid),
            ConvertToConstBlobRange(algorithm->algorithmParameters), unusedBits));
    }
    // Any nonzero isCritical from the parser becomes true.
    static AsndResult OnExtension(AsndTbsCertificateVisitorInterface* self, CBS* oid, int isCritical, CBS* value)
    {
        return Verdict(
            Of(self).OnExtension(ConvertToConstBlobRange(*oid), isCritical != 0, ConvertToConstBlobRange(*value)));
    }
};

// The table is filled by position, so the entries must follow the field order of the vtable
// struct. OnSerialNumber, OnIssuer and OnSubject share one signature, so a swapped pair would
// still compile.
const AsndTbsCertificateVisitorVtbl kTbsAdapterVtbl = {TbsAdapter::OnVersion,
                                                       TbsAdapter::OnSerialNumber,
                                                       TbsAdapter::OnSignature,
                                                       TbsAdapter::OnIssuer,
                                                       TbsAdapter::OnValidity,
                                                       TbsAdapter::OnSubject,
                                                       TbsAdapter::OnSubjectPublicKeyInfo,
                                                       TbsAdapter::OnExtension};

// Follows the same layout rule as TbsAdapter: base first, visitor after it.
struct AkiAdapter
{
    AsndCertificateExtensionAuthorityKeyIdentifierVisitorInterface base;
    IAuthorityKeyIdentifierExtensionVisitor* visitor;

    using Self = AsndCertificateExtensionAuthorityKeyIdentifierVisitorInterface;
    static IAuthorityKeyIdentifierExtensionVisitor& Of(Self* self)
    {
        return *reinterpret_cast<AkiAdapter*>(self)->visitor;
    }
    static AsndResult OnKeyIdentifier(Self* self, CBS* value)
    {
        return Verdict(Of(self).OnKeyIdentifier(ConvertToConstBlobRange(*value)));
    }
    static AsndResult OnAuthorityCertIssuer(Self* self, CBS* value)
    {
        return Verdict(Of(self).OnAuthorityCertIssuer(ConvertToConstBlobRange(*value)));
    }
    static AsndResult OnAuthorityCertSerialNumber(Self* self, CBS* value)
    {
        return Verdict(Of(self).OnAuthorityCertSerialNumber(ConvertToConstBlobRange(*value)));
    }
};

// All three callbacks share one signature, so only this order decides which visitor method
// receives which field.
const AsndCertificateExtensionAuthorityKeyIdentifierVisitorVtbl kAkiAdapterVtbl = {
    AkiAdapter::OnKeyIdentifier, AkiAdapter::OnAuthorityCertIssuer, AkiAdapter::OnAuthorityCertSerialNumber};

// Follows the same layout rule as the other adapters.
struct EkuAdapter
{
    AsndCertificateExtensionExtendedKeyUsageVisitorInterface base;
    IExtendedKeyUsageExtensionVisitor* visitor;

    static AsndResult OnExtendedKeyUsage(AsndCertificateExtensionExtendedKeyUsageVisitorInterface* self, CBS* oid)
    {
        return Verdict(reinterpret_cast<EkuAdapter*>(self)->visitor->OnExtendedKeyUsage(ConvertToConstBlobRange(*oid)));
    }
};

const AsndCertificateExtensionExtendedKeyUsageVisitorVtbl kEkuAdapterVtbl = {EkuAdapter::OnExtendedKeyUsage};

}  // namespace

// Rejects a count above 7, a nonzero count with no bytes, and a last byte whose padding bits are
// set. For instance, a count of 3 masks 0x07, so a last byte of A8 passes and A9 fails.
BitString::BitString(const_blob_range_t bytes, uint8_t unusedBits) : m_bytes(bytes), m_unusedBits(unusedBits)
{
    using urx::legacy_exception_details::Catapult;
    if (unusedBits > 7)
        Catapult<void>::Loose(URX_SOURCE_LOCATION(), "unused bits above 7: ", unsigned(unusedBits));
    if (unusedBits != 0 && bytes.empty())
        Catapult<void>::Loose(URX_SOURCE_LOCATION(), "unused bits without data: ", unsigned(unusedBits));
    if (unusedBits != 0 && (bytes.back() & ((1u << unusedBits) - 1)) != 0)
        Catapult<void>::Loose(URX_SOURCE_LOCATION(), "unused bits are not zero: ", unsigned(unusedBits));
}

// Bit 0 is the most significant bit of the first byte, and bits in the padding or past the end
// read as false. With bytes 05 A0 and 5 unused bits, bit 5 is true (0x05 & 0x04), bit 10 is true
// (0xA0 & 0x20), bit 11 is false as padding (3 >= 8 - 5), and bit 16 is false as past the end.
bool BitString::AssertsBit(size_t bit) const
{
    const size_t byte = bit / 8;
    if (byte >= m_bytes.size() || (byte + 1 == m_bytes.size() && bit % 8 >= 8u - m_unusedBits))
        return false;
    return (m_bytes[byte] & (0x80u >> (bit % 8))) != 0;
}

// The outputs are assigned only when parsing succeeds, and outSignatureUnusedBits may be null.
bool ParseCertificate(const_blob_range_t data, const_blob_range_t& outTbsCertificate,
                      const_blob_range_t& outSignatureAlgorithmOid, const_blob_range_t& outSignatureAlgorithmParameters,
                      const_blob_range_t& outSignature, uint8_t* outSignatureUnusedBits)
{
    CBS tbs, signature;
    AsndAlgorithmIdentifier algorithm;
    AsndAlgorithmIdentifierInit(&algorithm);
    uint8_t unusedBits = 0;
    if (AsndParseCertificateBody(ConvertToCbs(data), &tbs, &algorithm, &signature, &unusedBits) != asndErrOk)
        return false;
    outTbsCertificate = ConvertToConstBlobRange(tbs);
    outSignatureAlgorithmOid = ConvertToConstBlobRange(algorithm.algorithmOid);
    outSignatureAlgorithmParameters = ConvertToConstBlobRange(algorithm.algorithmParameters);
    outSignature = ConvertToConstBlobRange(signature);
    if (outSignatureUnusedBits != nullptr)
        *outSignatureUnusedBits = unusedBits;
    return true;
}

// The adapter lives on this stack frame and serves only during the call, so the visitor need not
// outlive Parse.
bool TbsCertificateParser::Parse(ITbsCertificateVisitor& visitor) const
{
    TbsAdapter adapter{{&kTbsAdapterVtbl}, &visitor};
    return AsndParseTbsCertificate(ConvertToCbs(m_tbsCertificate), &adapter.base) == asndErrOk;
}

// Takes the value octets that an extension visitor received for this extension's OID.
bool AuthorityKeyIdentifierExtensionParser::Parse(IAuthorityKeyIdentifierExtensionVisitor& visitor) const
{
    AkiAdapter adapter{{&kAkiAdapterVtbl}, &visitor};
    return AsndHandleCertificateExtensionAuthorityKeyIdentifier(ConvertToCbs(m_extensionValue), &adapter.base) ==
           asndErrOk;
}

bool ExtendedKeyUsageExtensionParser::Parse(IExtendedKeyUsageExtensionVisitor& visitor) const
{
    EkuAdapter adapter{{&kEkuAdapterVtbl}, &visitor};
    return AsndHandleCertificateExtensionExtendedKeyUsage(ConvertToCbs(m_extensionValue), &adapter.base) == asndErrOk;
}

bool ParseSubjectKeyIdentifierExtension(const_blob_range_t extensionValue, const_blob_range_t& outKeyIdentifier)
{
    AsndParsedExtensionSubjectKeyIdentifier parsed;
    AsndParsedExtensionSubjectKeyIdentifierInit(&parsed);
    if (AsndParseCertificateExtensionSubjectKeyIdentifier(0, ConvertToCbs(extensionValue), &parsed) != asndErrOk)
        return false;
    outKeyIdentifier = ConvertToConstBlobRange(parsed.subjectKeyIdentifier);
    return true;
}

// UINT64_MAX from the procedural parser means that pathLenConstraint is absent, which is turned
// into an empty optional. Both outputs are written only on success.
bool ParseBasicConstraintsExtension(const_blob_range_t extensionValue, bool& outIsCa,
                                    urx::optional_t<uint64_t>& outPathLenConstraint)
{
    AsndParsedExtensionBasicConstraints parsed;
    AsndParsedExtensionBasicConstraintsInit(&parsed);
    if (AsndParseCertificateExtensionBasicConstraints(0, ConvertToCbs(extensionValue), &parsed) != asndErrOk)
        return false;
    outIsCa = parsed.isCa != 0;
    if (parsed.pathLenConstraint == UINT64_MAX)
        outPathLenConstraint.reset();
    else
        outPathLenConstraint = parsed.pathLenConstraint;
    return true;
}

// Read directly with the byte-string reader: an optional [0], then an optional [1], in that order
// only, both implicit and primitive. For instance, 30 03 81 01 02 gives no requireExplicitPolicy
// and an inhibitPolicyMapping of 2, and 30 00 gives both absent. The outputs are assigned only
// after the whole value checks out.
bool ParsePolicyConstraintsExtension(const_blob_range_t extensionValue,
                                     urx::optional_t<uint64_t>& outRequireExplicitPolicy,
                                     urx::optional_t<uint64_t>& outInhibitPolicyMapping)
{
    CBS in = ConvertToCbs(extensionValue);
    CBS seq;
    if (!utils::ReadSequence(&in, &seq) || CBS_len(&in) != 0)
        return false;
    urx::optional_t<uint64_t> require, inhibit;
    uint64_t value = 0;
    if (CBS_peek_asn1_tag(&seq, 0x80000000u))
    {
        if (!CBS_get_asn1_uint64_tagged(&seq, &value, 0x80000000u))
            return false;
        require = value;
    }
    if (CBS_peek_asn1_tag(&seq, 0x80000001u))
    {
        if (!CBS_get_asn1_uint64_tagged(&seq, &value, 0x80000001u))
            return false;
        inhibit = value;
    }
    // A [0] after [1], a repeated field, or any other element is left unread here and fails the
    // call.
    if (CBS_len(&seq) != 0)
        return false;
    outRequireExplicitPolicy = require;
    outInhibitPolicyMapping = inhibit;
    return true;
}

// The BitString constructor checks the parsed count and padding again, and its rejections go
// through Catapult rather than through this function's false.
bool ParseKeyUsageExtension(const_blob_range_t extensionValue, BitString& outKeyUsage)
{
    AsndParsedExtensionKeyUsage parsed;
    AsndParsedExtensionKeyUsageInit(&parsed);
    if (AsndParseCertificateExtensionKeyUsage(0, ConvertToCbs(extensionValue), &parsed) != asndErrOk)
        return false;
    outKeyUsage = BitString(ConvertToConstBlobRange(parsed.keyUsage.bytes), parsed.keyUsage.unusedBits);
    return true;
}

}  // namespace der
}  // namespace asn1
}  // namespace crypto
