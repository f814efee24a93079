#include "MiniCert.h"

#include "cert_builder.h"

#include <stdexcept>

namespace nvs_test
{

namespace cb = nvs::certbuilder;

std::shared_ptr<const nvs::cmskit::SigningKey> MiniKey(int gostCurveId)
{
    if (gostCurveId != 1 && gostCurveId != 100)
        throw std::invalid_argument("mini certificate: curve 1 or 100 only");
    return std::make_shared<const nvs::cmskit::SigningKey>(nvs::cmskit::SigningKey::generate(gostCurveId));
}

MiniIdentity MakeMiniCert(const MiniCertPlan& plan)
{
    const std::vector<std::uint8_t> keyId = cb::keyIdentifierOf(*plan.key);
    const nvs::cmskit::SigningKey& issuerKey = plan.issuer ? *plan.issuer->identity.key : *plan.key;

    cb::CertificateDescription d;
    d.subject = plan.subject;
    d.issuer = plan.issuer ? plan.issuer->subject : plan.subject;
    d.serial = plan.serial;
    d.notBefore = cb::derTime(2020, 1, 1);
    d.notAfter = cb::derTime(2099, 12, 31);
    d.subjectKey = plan.key.get();
    d.signerKey = &issuerKey;
    // A 512-bit key names its parameter set alone.
    d.withDigestOid = plan.key->size() != 64;
    d.subjectKeyIdentifier.emplace().keyId = keyId;
    d.authorityKeyIdentifier.emplace().keyId = plan.issuer ? plan.issuer->keyId : keyId;
    d.basicConstraints.emplace().ca = plan.ca;
    // keyCertSign and cRLSign for an authority, digitalSignature otherwise.
    d.keyUsage.emplace().bits =
        plan.ca ? std::vector<unsigned>{cb::kKeyCertSign, cb::kCrlSign} : std::vector<unsigned>{cb::kDigitalSignature};
    if (!plan.extendedKeyUsages.empty())
        d.extendedKeyUsage.emplace().oids = plan.extendedKeyUsages;
    if (!plan.purposes.empty())
        d.customPurposes.emplace().oids = plan.purposes;

    MiniIdentity out;
    out.identity.certificate = cb::build(d);
    out.identity.key = plan.key;
    out.subject = plan.subject;
    out.keyId = keyId;
    return out;
}

}  // namespace nvs_test
