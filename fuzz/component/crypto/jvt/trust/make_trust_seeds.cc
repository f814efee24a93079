// Writes the seeds of fuzz_jvt_signed_data_verify: kit-made catalogs over a
// builder-made hierarchy, each prefixed with its root (2-byte big-endian
// length, then the DER); the valid ones also followed by a change inside
// their signed bytes (3-byte position, 1-byte mask); and the craft kit's
// costly shapes under the same hierarchy. Test-only; the keys are generated
// per run and never leave the process.
// usage: make_jvt_trust_seeds <output directory>
#include "FileBytes.h"
#include "cert_builder.h"
#include "cmskit.h"
#include "craftkit.h"
#include "jvt.h"

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace cb = nvs::certbuilder;
namespace kit = nvs::cmskit;
using Bytes = std::vector<std::uint8_t>;
using Key = nvs::testsigner::SigningKey;

namespace
{

// Every key of the hierarchy comes from here, made anew on each call and shared by the
// certificates and identities that use it.
std::shared_ptr<const Key> newKey()
{
    return std::make_shared<const Key>(Key::generate(4));
}

// Holds a root, an intermediate, a leaf issued by the root, the same leaf issued by the
// intermediate, and a TSA; the keys are initialized before the constructor body that needs them.
struct Pki
{
    std::shared_ptr<const Key> rootKey = newKey(), interKey = newKey(), leafKey = newKey(), tsaKey = newKey();
    Bytes root, inter, leaf, leafUnderInter, tsa;

    Pki()
    {
        auto r = cb::rootDescription(*rootKey, "NVS seed root");
        // The root and the intermediate carry the same custom purpose; the leaf's and the TSA's
        // purposes extend it with .1 and .2.
        r.customPurposes = cb::OidList{{"1.3.6.1.4.1.32473.1800.5"}};
        root = cb::build(r);

        auto i = cb::issuedDescription(*interKey, "NVS seed intermediate", *rootKey, "NVS seed root");
        // Basic constraints and key-cert-sign usage are what X.509 asks of a certificate that
        // issues others, here leafUnderInter.
        i.basicConstraints = cb::BasicConstraints{};
        i.keyUsage = cb::KeyUsage{{cb::kKeyCertSign}};
        i.customPurposes = cb::OidList{{"1.3.6.1.4.1.32473.1800.5"}};
        inter = cb::build(i);

        auto l = cb::issuedDescription(*leafKey, "NVS seed signer", *rootKey, "NVS seed root");
        l.extendedKeyUsage = cb::OidList{{cb::oid::kCodeSigning}};
        l.customPurposes = cb::OidList{{"1.3.6.1.4.1.32473.1800.5.1"}};
        leaf = cb::build(l);
        // The leaf description is reused with the same subject, key and purposes; only the issuer
        // name, signing key and authority key identifier switch to the intermediate.
        l.issuer = "NVS seed intermediate";
        l.signerKey = interKey.get();
        l.authorityKeyIdentifier = cb::KeyIdentifier{cb::keyIdentifierOf(*interKey)};
        leafUnderInter = cb::build(l);

        auto t = cb::issuedDescription(*tsaKey, "NVS seed TSA", *rootKey, "NVS seed root");
        t.extendedKeyUsage = cb::OidList{{cb::oid::kTimeStamping}, true};
        t.customPurposes = cb::OidList{{"1.3.6.1.4.1.32473.1800.5.2"}};
        tsa = cb::build(t);
    }

    // The chain lists the signer's certificate and, through the intermediate, the intermediate as
    // well, but never the root, which the target takes from the seed's prefix; the single entry
    // digests the bytes 'seed'.
    kit::CatalogPlan catalog(bool throughIntermediate) const
    {
        kit::Identity signer{throughIntermediate ? leafUnderInter : leaf, leafKey};
        std::vector<Bytes> chain{signer.certificate};
        if (throughIntermediate)
            chain.push_back(inter);
        return kit::ValidCatalog({kit::CatalogDigest({'s', 'e', 'e', 'd'}, {})}, signer, chain,
                                 kit::Identity{tsa, tsaKey}, {tsa});
    }
};

void write(const std::string& dir, const std::string& name, const Bytes& root, const Bytes& catalog,
           const Bytes& change = {})
{
    // Layout the target reads: two-byte big-endian root length (a 700-byte root gives 0x02 0xBC),
    // the root DER, the catalog, then the optional four change bytes.
    Bytes out = {static_cast<std::uint8_t>(root.size() >> 8), static_cast<std::uint8_t>(root.size() & 0xFF)};
    out.insert(out.end(), root.begin(), root.end());
    out.insert(out.end(), catalog.begin(), catalog.end());
    out.insert(out.end(), change.begin(), change.end());
    // A failed write throws, and main reports it and exits with 1.
    if (!nvs_tool::writeFile(dir + "/" + name, out))
        throw std::runtime_error("cannot write " + name);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_jvt_trust_seeds <output directory>\n";
        return 2;
    }
    const std::string dir = argv[1];
    try
    {
        Pki pki;
        using Change = std::function<void(kit::CatalogPlan&)>;
        const struct
        {
            const char* name;
            bool throughIntermediate;
            Change change;
        } kSeeds[] = {
            {"valid-root-leaf", false, [](kit::CatalogPlan&) {}},
            {"valid-root-intermediate-leaf", true, [](kit::CatalogPlan&) {}},
            {"valid-without-signed-attributes", false,
             [](kit::CatalogPlan& c) { c.signedData.signers[0].signerInfo.noSignedAttributes = true; }},
            {"valid-two-signers", false,
             [](kit::CatalogPlan& c)
             {
                 // A copy of the genuine signer with a corrupted signature goes first, so trust
                 // has to come from the second signer info.
                 auto broken = c.signedData.signers[0];
                 broken.signerInfo.corruptSignature = true;
                 c.signedData.signers.insert(c.signedData.signers.begin(), broken);
             }},
            {"tampered-no-counter-signature", false,
             [](kit::CatalogPlan& c) { c.signedData.signers[0].noCounterSignature = true; }},
            {"tampered-token-two-signers", false,
             [](kit::CatalogPlan& c) { c.signedData.signers[0].timestamp->twoSignerInfos = true; }},
            {"tampered-imprint", false,
             [](kit::CatalogPlan& c) { c.signedData.signers[0].timestamp->imprintOverOtherBytes = true; }},
            {"tampered-message-digest", false,
             [](kit::CatalogPlan& c)
             { c.signedData.signers[0].signerInfo.messageDigest = kit::AttributeForm::OtherValue; }},
            {"tampered-root-in-signed-data", false, [](kit::CatalogPlan&) {}},
        };
        // Each seed starts from a fresh plan, so one seed's change never reaches the next.
        for (const auto& seed : kSeeds)
        {
            kit::CatalogPlan plan = pki.catalog(seed.throughIntermediate);
            seed.change(plan);
            // This seed's own change is empty; the root certificate is added here by name instead.
            if (std::string(seed.name) == "tampered-root-in-signed-data")
                plan.signedData.certificates.push_back(pki.root);
            const Bytes catalog = kit::WriteCatalog(plan);
            write(dir, seed.name, pki.root, catalog);
            // The valid ones again with a change inside their signed bytes
            // (position, mask), which the target must see refused.
            const std::string name = seed.name;
            // Only names that start with 'valid-' get changed copies; substr(6) drops that prefix,
            // so valid-two-signers yields changed-two-signers-1 to -3.
            if (name.rfind("valid-", 0) == 0)
            {
                // Each change is a three-byte little-endian position and a mask: {0x34, 0x12,
                // 0x00, 0xFF} gives position 0x1234 = 4660 modulo the signed bytes' length, XORed
                // with 0xFF.
                const Bytes changes[] = {{0x00, 0x00, 0x00, 0x01}, {0x34, 0x12, 0x00, 0xFF}, {0xFF, 0xFF, 0x7F, 0x10}};
                for (size_t i = 0; i < sizeof(changes) / sizeof(changes[0]); ++i)
                    write(dir, "changed-" + name.substr(6) + "-" + std::to_string(i + 1), pki.root, catalog,
                          changes[i]);
            }
        }

        // Costly shapes: past the bound on signature checks (fillers in the
        // root's name, forged copies of the genuine signer info), within it
        // (a self-made chain, copies), and a large filler named many times.
        const nvs::craftkit::Target target{pki.root, kit::Identity{pki.leaf, pki.leafKey},
                                           kit::Identity{pki.tsa, pki.tsaKey}};
        // Ten more than the library's bound on signature checks.
        const std::size_t past = jvtMaxSignatureChecksPerVerification + 10;
        nvs::craftkit::Shape fillers, forged, chain, copies, large;
        fillers.fillers = past;
        fillers.genuineCopies = 1;
        forged.forgedCopies = past;
        forged.genuineCopies = 1;
        // Within the bound: ten fillers with twenty chain signer infos; copies has 40 genuine
        // copies; large has one filler with 40 signer infos and 20000 extra bytes.
        chain.fillers = 10;
        chain.chainSignerInfos = 20;
        chain.genuineCopies = 1;
        copies.genuineCopies = 40;
        large.fillers = 1;
        large.signerInfosPerFiller = 40;
        large.fillerExtraBytes = 20000;
        const std::pair<const char*, nvs::craftkit::Shape> kCrafted[] = {
            {"crafted-fillers", fillers}, {"crafted-forged", forged},      {"crafted-chain", chain},
            {"crafted-copies", copies},   {"crafted-large-filler", large},
        };
        const Bytes digest = kit::CatalogDigest({'s', 'e', 'e', 'd'}, {});
        for (const auto& [name, shape] : kCrafted)
            write(dir, name, pki.root, nvs::craftkit::Catalog(target, shape, {digest}));
        // The copies shape again with change {0x10, 0, 0, 1}: position 16 modulo the signed
        // length, mask 1.
        write(dir, "crafted-copies-changed", pki.root, nvs::craftkit::Catalog(target, copies, {digest}),
              {0x10, 0x00, 0x00, 0x01});
    }
    catch (const std::exception& e)
    {
        // Exits with 1 on any thrown error, 2 on bad usage and 0 when every seed was written.
        std::cerr << "make_jvt_trust_seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
