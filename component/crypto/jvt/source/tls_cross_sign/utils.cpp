// TLS cross-sign preparation: the TBSCertificate of an existing certificate
// rebuilt with serial number 1, the validity rounded down to whole days and
// only the required extensions, sorted by OID.
#include <algorithm>
#include <string>
#include <utility>

#include "der_certificate.h"
#include "der_utils.h"
#include "der_well_known_oids.h"
#include "jvt_classes.h"
#include "prefix_tracer.h"
#include "well_known_oids.h"

namespace crypto
{
namespace jvt
{
namespace tls_cross_sign
{

namespace
{

using asn1::der::blob_t;
using asn1::der::const_blob_range_t;

// The extension whose value, a SEQUENCE OF OBJECT IDENTIFIER, names further
// extensions a TLS certificate must carry; its identifier is the one the
// certificate parsers know.
const const_blob_range_t kTlsRequiredExtensions(JvtCertificateExtensionTlsRequiredExtensions,
                                                JvtCertificateExtensionTlsRequiredExtensions + JVT_ENTERPRISE_OID_SIZE);

// One day in der_time_t ticks of 100 ns.
constexpr uint64_t kTicksPerDay = 864000000000ull;

// Ordered and compared by OID alone. Sorting therefore puts extensions with the same OID next to
// each other, and equality finds a repeated OID whatever its value or criticality.
struct Extension
{
    const_blob_range_t extensionOid;
    const_blob_range_t extensionValue;
    bool isCritical = false;

    friend bool operator<(const Extension& a, const Extension& b) { return a.extensionOid < b.extensionOid; }
    friend bool operator==(const Extension& a, const Extension& b) { return a.extensionOid == b.extensionOid; }
};

using Extensions = urx::types::vector_t<Extension>;
using OidList = urx::types::vector_t<const_blob_range_t>;

// Lets the base visitor copy the parsed fields into the builder, with three overrides. The serial
// number is replaced, the validity is cut to whole days, and extensions are gathered into the list
// instead of being added, so that the caller can sort, check and filter them first.
class TbsCloner : public asn1::der::TbsCertificateCloningVisitor
{
public:
    TbsCloner(asn1::der::TbsCertificateBuilder& builder, Extensions& extensions)
        : TbsCertificateCloningVisitor(builder), m_extensions(extensions)
    {
    }

    // The input serial is ignored entirely; every output carries the same one-byte serial.
    bool OnSerialNumber(const_blob_range_t) override
    {
        m_builder.SetSerialNumber(blob_t(m_fixedSerialNumber, m_fixedSerialNumber + sizeof(m_fixedSerialNumber)));
        return true;
    }
    bool OnValidity(der_time_t notBefore, der_time_t notAfter) override
    {
        // Each bound is truncated to the start of its day. Example: notBefore of 3 * kTicksPerDay
        // + 5000 becomes 3 * kTicksPerDay, and a value already on a day boundary is kept.
        m_builder.SetValidity(notBefore - notBefore % kTicksPerDay, notAfter - notAfter % kTicksPerDay);
        return true;
    }
    bool OnExtension(const_blob_range_t extensionOid, bool isCritical, const_blob_range_t extensionValue) override
    {
        Extension extension;
        extension.extensionOid = extensionOid;
        extension.extensionValue = extensionValue;
        extension.isCritical = isCritical;
        m_extensions.push_back(extension);
        return true;
    }

private:
    // The contents octet 0x01 encodes the INTEGER 1.
    static constexpr uint8_t m_fixedSerialNumber[1] = {0x01};
    Extensions& m_extensions;
};

// Reuses the extended key usage parser because the custom extension's value has the same SEQUENCE
// OF OBJECT IDENTIFIER shape. Each OID it yields is appended to the required list.
class EkuVisitor : public asn1::der::IExtendedKeyUsageExtensionVisitor
{
public:
    explicit EkuVisitor(OidList& requiredExtensionOids) : m_requiredExtensionOids(requiredExtensionOids) {}
    bool OnExtendedKeyUsage(const_blob_range_t oid) override
    {
        m_requiredExtensionOids.push_back(oid);
        return true;
    }

private:
    OidList& m_requiredExtensionOids;
};

std::string ResultText(urx::result_t code, const char* message)
{
    // Example: code 5 with "Cannot parse" gives "Result: 5. Cannot parse".
    return "Result: " + std::to_string(code) + ". " + message;
}

}  // namespace

urx::result_t PrepareTbsCertificateForSigning(urx::ITracer* tracer, urx::types::const_blob_range_t inTbsCertificate,
                                              urx::types::blob_t& outTbsCertificate)
{
    const urx::intrusive_ptr<urx::ITracer> traced =
        util::CreatePrefixTracer(urx::intrusive_ptr<urx::ITracer>(urx::copy_ref, tracer));
    urx::ITracer* const log = traced.get();

    asn1::der::TbsCertificateBuilder builder;
    // In X.509 the version value 2 denotes a v3 certificate, the version that can carry
    // extensions.
    builder.SetVersion(2);
    Extensions extensions;
    TbsCloner cloner(builder, extensions);
    // On a parse failure, nothing is written to |outTbsCertificate|.
    if (!asn1::der::TbsCertificateParser(inTbsCertificate).Parse(cloner))
    {
        CRYPTO_TRACE(log, urx::ITracer::tlERR,
                     ResultText(urx::result_code::eInvalidArgument, "Cannot parse input tbsCertificate"));
        return urx::result_code::eInvalidArgument;
    }

    // The sort also fixes the order in which the kept extensions are added to the output, since
    // the filter below keeps this order.
    std::sort(extensions.begin(), extensions.end());
    if (std::adjacent_find(extensions.begin(), extensions.end()) != extensions.end())
    {
        CRYPTO_TRACE(log, urx::ITracer::tlERR,
                     ResultText(urx::result_code::eNotMatched, "Extensions in input tbsCertificate are not unique"));
        return urx::result_code::eNotMatched;
    }

    namespace ext = asn1::der::well_known_oids::certificate_extensions;
    // These five are required in every case; the custom extension can only add to them.
    OidList required = {ext::SubjectKeyIdentifier(), ext::KeyUsage(), ext::BasicConstraints(),
                        ext::CrlDistributionPoints(), ext::AuthorityKeyIdentifier()};
    const auto tls = std::find_if(extensions.begin(), extensions.end(),
                                  [](const Extension& e) { return e.extensionOid == kTlsRequiredExtensions; });
    if (tls != extensions.end())
    {
        EkuVisitor listed(required);
        if (!asn1::der::ExtendedKeyUsageExtensionParser(tls->extensionValue).Parse(listed))
        {
            CRYPTO_TRACE(log, urx::ITracer::tlERR,
                         ResultText(urx::result_code::eInvalidArgument, "Cannot parse custom extension"));
            return urx::result_code::eInvalidArgument;
        }
        // Adding the custom extension itself keeps it in the output. Sorting and removing repeats
        // means an OID that it also lists, such as KeyUsage, is checked once.
        required.push_back(kTlsRequiredExtensions);
        std::sort(required.begin(), required.end());
        required.resize(static_cast<size_t>(std::unique(required.begin(), required.end()) - required.begin()));
    }

    // Any extension whose OID is not required is dropped. Example: an input with KeyUsage and an
    // unrelated extension keeps only KeyUsage.
    Extensions kept;
    for (const Extension& extension : extensions)
        if (std::find(required.begin(), required.end(), extension.extensionOid) != required.end())
            kept.push_back(extension);

    // The first required OID missing from the input stops the call with eNotFound, and the trace
    // names it in dotted text.
    for (const const_blob_range_t& oid : required)
    {
        const bool present =
            std::any_of(kept.begin(), kept.end(), [&](const Extension& e) { return e.extensionOid == oid; });
        if (!present)
        {
            const urx::types::string8_t text = asn1::der::ConvertObjectIdentifierToString(oid);
            const std::string message =
                "Required extension " + std::string(text.data(), text.size()) + " not present in input tbsCertificate";
            CRYPTO_TRACE(log, urx::ITracer::tlERR, ResultText(urx::result_code::eNotFound, message.c_str()));
            return urx::result_code::eNotFound;
        }
    }

    for (const Extension& extension : kept)
        builder.AddExtension(blob_t(extension.extensionOid.begin(), extension.extensionOid.end()),
                             blob_t(extension.extensionValue.begin(), extension.extensionValue.end()),
                             extension.isCritical);
    // Any failure of Build is reported as eOutOfMemory.
    if (!builder.Build(outTbsCertificate))
    {
        CRYPTO_TRACE(log, urx::ITracer::tlERR,
                     ResultText(urx::result_code::eOutOfMemory, "Cannot build output tbsCertificate"));
        return urx::result_code::eOutOfMemory;
    }
    return urx::result_code::sOk;
}

}  // namespace tls_cross_sign
}  // namespace jvt
}  // namespace crypto
