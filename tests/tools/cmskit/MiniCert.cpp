#include "MiniCert.h"

#include "cert_builder.h"

#include <stdexcept>

namespace nvs_test {

namespace cb = nvs::certbuilder;

std::shared_ptr<const nvs::cmskit::SigningKey> MiniKey(int gostCurveId)
{
    if (gostCurveId != 1 && gostCurveId != 100)
        throw std::invalid_argument("mini certificate: curve 1 or 100 only");
    return std::make_shared<const nvs::cmskit::SigningKey>(
        nvs::cmskit::SigningKey::generate(gostCurveId));
}

MiniIdentity MakeMiniCert(const MiniCertSpec& spec)
{
    const std::vector<std::uint8_t> keyId = cb::keyIdentifierOf(*spec.key);
    const nvs::cmskit::SigningKey& issuerKey =
        spec.issuer ? *spec.issuer->identity.key : *spec.key;

    cb::CertificateDescription d;
    d.subject = spec.subject;
    d.issuer = spec.issuer ? spec.issuer->subject : spec.subject;
    d.serial = spec.serial;
    d.notBefore = cb::derTime(2020, 1, 1);
    d.notAfter = cb::derTime(2099, 12, 31);
    d.subjectKey = spec.key.get();
    d.signerKey = &issuerKey;
    // A 512-bit key names its parameter set alone.
    d.withDigestOid = spec.key->size() != 64;
    d.subjectKeyIdentifier.emplace().keyId = keyId;
    d.authorityKeyIdentifier.emplace().keyId = spec.issuer ? spec.issuer->keyId : keyId;
    d.basicConstraints.emplace().ca = spec.ca;
    // keyCertSign and cRLSign for an authority, digitalSignature otherwise.
    d.keyUsage.emplace().bits = spec.ca ? std::vector<unsigned>{cb::kKeyCertSign, cb::kCrlSign}
                                        : std::vector<unsigned>{cb::kDigitalSignature};
    if (!spec.extendedKeyUsages.empty())
        d.extendedKeyUsage.emplace().oids = spec.extendedKeyUsages;
    if (!spec.purposes.empty())
        d.customPurposes.emplace().oids = spec.purposes;

    MiniIdentity out;
    out.identity.certificate = cb::build(d);
    out.identity.key = spec.key;
    out.subject = spec.subject;
    out.keyId = keyId;
    return out;
}

}  // namespace nvs_test
