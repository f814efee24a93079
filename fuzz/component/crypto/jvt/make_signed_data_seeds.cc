// Writes the seeds of fuzz_jvt_signed_data_object with the CMS kit and the
// certificate builder: SignedData elements, valid unless named otherwise.
// usage: make_jvt_signed_data_seeds <seed directory>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "cert_builder.h"
#include "cmskit.h"

namespace cb = nvs::certbuilder;
namespace kit = nvs::cmskit;
using Bytes = std::vector<std::uint8_t>;
using nvs::testsigner::SigningKey;

namespace
{

// Output directory from argv[1], set once in main before any save call joins it with a seed's
// name.
std::string g_dir;

// Writes g_dir/name and passes on writeFile's success, so main can stop at the first failed write.
bool save(const char* name, const Bytes& bytes)
{
    return nvs_tool::writeFile(g_dir + "/" + name, bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
        return 2;
    }
    g_dir = argv[1];

    // Keys are made anew on each run, so the seed bytes differ between runs; the root key issues
    // both the leaf and the TSA certificate.
    auto rootKey = std::make_shared<SigningKey>(SigningKey::generate(1));
    auto leafKey = std::make_shared<SigningKey>(SigningKey::generate(1));
    auto tsaKey = std::make_shared<SigningKey>(SigningKey::generate(4));
    const Bytes root = cb::build(cb::rootDescription(*rootKey, "Seed root"));
    const Bytes leaf = cb::build(cb::issuedDescription(*leafKey, "Seed leaf", *rootKey, "Seed root"));
    const Bytes tsa = cb::build(cb::issuedDescription(*tsaKey, "Seed TSA", *rootKey, "Seed root"));
    const kit::Identity leafId{leaf, leafKey};
    const kit::Identity tsaId{tsa, tsaKey};

    // Returns a fresh one-signer plan on each call, so each variant below starts from the valid
    // seed and not from earlier edits.
    auto base = [&]()
    {
        kit::SignedDataPlan plan;
        plan.contentType = kit::Oid(kit::kOidData);
        plan.content = {'s', 'e', 'e', 'd'};
        plan.certificates = {leaf};
        plan.signers = {kit::ValidSigner(leafId, tsaId, {tsa})};
        return plan;
    };

    // In ok && save(...), once ok is false the save call, and with it WriteSignedData, is no
    // longer evaluated, although later plans are still edited.
    bool ok = save("valid-one-signer", kit::WriteSignedData(base()));

    kit::SignedDataPlan plan = base();
    plan.certificates = {};
    ok = ok && save("valid-no-certificates", kit::WriteSignedData(plan));

    plan = base();
    plan.certificates = {leaf, tsa, root};
    ok = ok && save("valid-three-certificates", kit::WriteSignedData(plan));

    plan = base();
    plan.signers[0].signerInfo.idForm = kit::SignerIdForm::IssuerAndSerial;
    ok = ok && save("valid-issuer-and-serial", kit::WriteSignedData(plan));

    plan = base();
    plan.signers[0].signerInfo.idForm = kit::SignerIdForm::KeyId80;
    // Only the signer identifier form changes; the name marks this seed as one the target should
    // refuse.
    ok = ok && save("refused-key-id-80", kit::WriteSignedData(plan));

    plan = base();
    plan.signers[0].signerInfo.noSignedAttributes = true;
    plan.signers[0].noCounterSignature = true;
    ok = ok && save("valid-no-attributes", kit::WriteSignedData(plan));

    plan = base();
    const Bytes value = {0x02, 0x01, 0x2A};
    // Three unsigned attributes with zero, one and two copies of the same value, together with a
    // counter-signature written twice.
    plan.signers[0].signerInfo.extraUnsignedAttributes = {kit::Attribute(kit::Oid("1.2.643.100.1"), {}),
                                                          kit::Attribute(kit::Oid("1.2.643.100.2"), {value}),
                                                          kit::Attribute(kit::Oid("1.2.643.100.3"), {value, value})};
    plan.signers[0].counterSignatureTwice = true;
    ok = ok && save("valid-attributes-0-1-2-values", kit::WriteSignedData(plan));

    plan = base();
    // This dereferences timestamp, so it relies on ValidSigner giving the signer a timestamp; only
    // the token's outer content type changes.
    plan.signers[0].timestamp->outerContentType = kit::Oid(kit::kOidData);
    ok = ok && save("valid-token-not-signed-data", kit::WriteSignedData(plan));

    plan = base();
    // The TSA identity signs as a second signer and timestamps itself, so its certificate is
    // listed next to the leaf's.
    plan.signers.push_back(kit::ValidSigner(tsaId, tsaId, {tsa}));
    plan.certificates = {leaf, tsa};
    ok = ok && save("valid-two-signers", kit::WriteSignedData(plan));

    // The immediately invoked lambda copies the catalog's signed data, then swaps in the catalog
    // content type and the hash container written from the two 32-byte entries.
    kit::CatalogPlan catalog = kit::ValidCatalog({Bytes(32, 0x11), Bytes(32, 0x22)}, leafId, {leaf}, tsaId, {tsa});
    ok = ok && save("valid-catalog", kit::WriteSignedData(
                                         [&]
                                         {
                                             kit::SignedDataPlan s = catalog.signedData;
                                             s.contentType = kit::Oid(kit::kOidCatalogContent);
                                             s.content = kit::WriteHashContainer(catalog.entries);
                                             return s;
                                         }()));

    // A root-key certificate whose outer signature algorithm is overridden; listed next to the
    // leaf, it makes a seed named as refused.
    cb::CertificateDescription mismatched = cb::rootDescription(*rootKey, "Mismatched");
    mismatched.outerSignatureAlgorithm = cb::AlgorithmForm{cb::oid::kSignWithDigest256, true};
    plan = base();
    plan.certificates = {leaf, cb::build(mismatched)};
    ok = ok && save("refused-invalid-certificate", kit::WriteSignedData(plan));

    // Exits with 1 on a failed write, 2 on bad usage and 0 when every seed was written.
    if (!ok)
    {
        std::fprintf(stderr, "cannot write the seeds to %s\n", g_dir.c_str());
        return 1;
    }
    return 0;
}
