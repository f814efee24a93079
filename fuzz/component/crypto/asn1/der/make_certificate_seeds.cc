// Writes seeds of fuzz_der_certificate made by the test certificate builder:
// a root and a leaf per curve and the builder's malformed variants.
// usage: make_der_certificate_seeds <seed directory>
#include <cstdio>
#include <string>

#include "FileBytes.h"
#include "cert_builder.h"

namespace cb = nvs::certbuilder;

// Returns 2 on a usage error, 1 if any seed could not be written, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    // The write comes before `&& ok`, so every seed is still attempted after a failed write. `ok`
    // remembers any failure.
    auto save = [&](const std::string& name, const cb::Bytes& bytes)
    { ok = nvs_tool::writeFile(dir + "/" + name, bytes) && ok; };

    // Signs every leaf, and is the subject key of the version-1 seed and of each malformed root.
    const auto issuerKey = nvs::testsigner::SigningKey::generate(4);
    // One root and one leaf per curve number. The number is part of the file name.
    for (int curve : {1, 2, 3, 4, 100, 101, 102})
    {
        const auto key = nvs::testsigner::SigningKey::generate(curve);
        save("valid-root-" + std::to_string(curve), cb::build(cb::rootDescription(key)));
        cb::CertificateDescription leaf = cb::issuedDescription(key, "Leaf", issuerKey, "Issuer");
        leaf.withDigestOid = curve <= 3;  // the TC26 sets may leave the digest out
        leaf.extendedKeyUsage = cb::OidList{{cb::oid::kCodeSigning, cb::oid::kTimeStamping}};
        leaf.customPurposes = cb::OidList{{"1.3.6.1.4.1.32473.1800.4.1", "1.3.6.1.4.1.32473.1800.4.2"}, true};
        leaf.crlDistributionPoints = cb::CrlDistributionPoints{"http://crl.example/root.crl"};
        leaf.basicConstraints = cb::BasicConstraints{false, true, 0, false};
        save("valid-leaf-" + std::to_string(curve), cb::build(leaf));
    }

    // A description with only a key and version 1 set, everything else left at the builder's
    // defaults.
    cb::CertificateDescription d;
    d.subjectKey = &issuerKey;
    d.version = 1;
    save("valid-v1", cb::build(d));

    // Each malformed seed starts from a fresh root description, so the changes do not pile up.
    d = cb::rootDescription(issuerKey);
    d.duplicateExtension = cb::oid::kKeyUsage;
    save("malformed-duplicate-key-usage", cb::build(d));
    d = cb::rootDescription(issuerKey);
    d.outerSignatureAlgorithm = cb::AlgorithmForm{"", true};
    save("malformed-outer-algorithm", cb::build(d));
    d = cb::rootDescription(issuerKey);
    d.extraExtensions = {{"1.2.3.4", true, {0x05, 0x00}}};
    save("unknown-critical-extension", cb::build(d));
    d = cb::rootDescription(issuerKey);
    // Purposes that are present but empty.
    d.customPurposes = cb::OidList{};
    save("malformed-empty-purposes", cb::build(d));
    // A single message covers every failed write. Each failure was already recorded in `ok`.
    if (!ok)
        std::fprintf(stderr, "cannot write the seeds into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
