// Writes the CMS kit's sample catalog, for the cross-check with OpenSSL
// (vectors/make_vectors.sh): fresh keys, thrown away at exit; a root, a
// code-signing leaf and a time-stamping certificate under it; two small
// files and a catalog listing them under their mixed file names.
//
//   valid-catalog.der                the catalog (A0 signer identifiers)
//   valid-catalog.token.der          its time-stamp token
//   valid-catalog.signature.bin      the signer's signature value, which the
//                                    token's message imprint covers
//   tampered-catalog.der             the same with the message digest of
//                                    other content
//   root.der, leaf.der, tsa.der      the certificates
//   a.txt, b.txt                     the listed files
#include "CmsView.h"
#include "MiniCert.h"
#include "cmskit.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace
{

using nvs::cmskit::Bytes;
namespace kit = nvs::cmskit;

void Save(const std::string& dir, const std::string& name, const Bytes& bytes)
{
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + name);
}

// The mixed file name of an ASCII lower-case name: UTF-16LE and a zero unit.
Bytes Mixed(const std::string& name)
{
    Bytes out;
    for (char c : name)
    {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

Bytes TokenOf(const Bytes& catalog)
{
    const nvs_test::SignedDataView sd = nvs_test::ReadSignedDataContentInfo(catalog);
    return sd.signers.at(0).Unsigned(kit::Oid(kit::kOidCounterSignatureAttr)).at(0)->values.at(0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <output directory>\n";
        return 2;
    }
    const std::string dir = argv[1];
    try
    {
        const nvs_test::MiniIdentity root =
            nvs_test::MakeMiniCert({"cmskit sample root", nvs_test::MiniKey(), nullptr, {0x01}, true, {}, {}});
        const nvs_test::MiniIdentity leaf = nvs_test::MakeMiniCert({"cmskit sample leaf",
                                                                    nvs_test::MiniKey(),
                                                                    &root,
                                                                    {0x02},
                                                                    false,
                                                                    {"1.3.6.1.5.5.7.3.3"},
                                                                    {"1.3.6.1.4.1.32473.1800.1.1"}});
        const nvs_test::MiniIdentity tsa = nvs_test::MakeMiniCert(
            {"cmskit sample tsa", nvs_test::MiniKey(), &root, {0x03}, false, {"1.3.6.1.5.5.7.3.8"}, {}});

        const std::string a = "alpha\n", b = "beta\n";
        const Bytes digestA = kit::CatalogDigest(Bytes(a.begin(), a.end()), Mixed("a.txt"));
        const Bytes digestB = kit::CatalogDigest(Bytes(b.begin(), b.end()), Mixed("b.txt"));

        kit::CatalogPlan plan = kit::ValidCatalog({digestA, digestB}, leaf.identity, {leaf.identity.certificate},
                                                  tsa.identity, {tsa.identity.certificate});
        const Bytes catalog = kit::WriteCatalog(plan);
        plan.signedData.signers[0].signerInfo.messageDigest = kit::AttributeForm::OtherValue;
        const Bytes tampered = kit::WriteCatalog(plan);

        Save(dir, "root.der", root.identity.certificate);
        Save(dir, "leaf.der", leaf.identity.certificate);
        Save(dir, "tsa.der", tsa.identity.certificate);
        Save(dir, "a.txt", Bytes(a.begin(), a.end()));
        Save(dir, "b.txt", Bytes(b.begin(), b.end()));
        Save(dir, "valid-catalog.der", catalog);
        Save(dir, "valid-catalog.token.der", TokenOf(catalog));
        Save(dir, "valid-catalog.signature.bin", nvs_test::ReadSignedDataContentInfo(catalog).signers.at(0).signature);
        Save(dir, "tampered-catalog.der", tampered);
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
