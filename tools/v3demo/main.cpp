// nvs_v3demo: the demo V3 hierarchy of a build tree and hash catalogs signed
// under it. Test-only: it signs with private keys kept in the build tree and
// is never installed.
//
//   nvs_v3demo hierarchy <out-dir>
//       A fresh root and three leaves under it, each as <name>.der with its
//       private key in <name>.private: root-certificate, catalog-signer (code
//       signing with the custom purpose every check requires), tsa (time
//       stamping) and crl-signer (CRL signing).
//   nvs_v3demo sign-catalog <demo-dir> <out.cat> <file>...
//       A hash catalog listing each file under its catalog digest (content
//       hash chained with the mixed file name; a PE image hashed with its
//       CheckSum and certificate-table entry as zeros, as the verifier reads
//       it), signed by the catalog signer with a time-stamp token by the
//       demo time-stamping leaf.
//   nvs_v3demo sign-embedded <demo-dir> <in> <out>
//       <in> followed by an embedded signature container over it (a PE
//       image hashed with its CheckSum and certificate-table entry as zeros)
//       and the mixed name of <out>, signed by the catalog signer with a
//       time-stamp token by the demo time-stamping leaf, written to <out>.
//   nvs_v3demo revocation-db <demo-dir> <out.crl> [revoke-catalog-signer]
//       A revocation database container for the demo root, signed by the
//       CRL-signing leaf: empty, or revoking the catalog signer's certificate
//       before the time every catalog is signed at.
//   nvs_v3demo foreign-revocation-db <out.crl>
//       The same for a fresh hierarchy that no build trusts.
//   nvs_v3demo crafted <demo-dir> <shape> catalog <out.cat> <file>...
//   nvs_v3demo crafted <demo-dir> <shape> embedded <in> <out>
//   nvs_v3demo crafted <demo-dir> <shape> revocation-db <out.crl>
//       Signatures crafted to be costly to verify (the craft kit): a catalog
//       listing the files as sign-catalog does, <in> followed by an embedded
//       container over it as sign-embedded makes it, or a revocation
//       database container for the demo root, its genuine signer info by the
//       catalog signer (the CRL-signing leaf for a database). <shape> is a
//       comma-separated list of fillers=N, per-filler=N (signer infos per
//       filler), filler-bytes=N (an extension's size in each filler),
//       chain=N, forged=N, genuine=N, bytes=N (the size the signed data
//       grows to) and signed-data=N (signed data in an embedded container).
#include <gcrypt.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cert_builder.h"
#include "cmskit.h"
#include "craftkit.h"
#include "rdbkit.h"
#include "revdb_writer.h"
#include "test_signer.h"
#include "v1fixture.h"

namespace
{

namespace cb = nvs::certbuilder;
using nvs::cmskit::Identity;
using nvs::v1fixture::Bytes;
using nvs::v1fixture::Key;
using nvs::v1fixture::ReadFile;
using nvs::v1fixture::WriteFile;

const char* const kCurve = "GOST2012-256-A";
const char* const kRootName = "NVS demo root";
// The purpose the check command requires of a catalog signer.
const char* const kCatalogPurpose = "1.3.6.1.4.1.32473.1800.1.1.17";

struct Member
{
    Key key;
    Bytes certificate;
};

void Save(const std::string& dir, const std::string& name, const Member& m)
{
    WriteFile(dir + "/" + name + ".der", m.certificate);
    m.key.save(dir + "/" + name + ".private");
}

Identity Load(const std::string& dir, const std::string& name)
{
    const Key key = Key::load(dir + "/" + name + ".private", kCurve);
    return Identity{ReadFile(dir + "/" + name + ".der"),
                    std::make_shared<const nvs::testsigner::SigningKey>(key.signer())};
}

void Hierarchy(const std::string& out)
{
    Member root{Key::generate(kCurve), {}};
    const auto rootSigner = root.key.signer();
    cb::CertificateDescription rootDescription = cb::rootDescription(rootSigner, kRootName);
    rootDescription.serial = {0x10, 0x01};
    root.certificate = cb::build(rootDescription);

    auto issue = [&](const std::string& name, Bytes serial, auto adjust)
    {
        Member m{Key::generate(kCurve), {}};
        const auto signer = m.key.signer();
        cb::CertificateDescription d = cb::issuedDescription(signer, name, rootSigner, kRootName);
        d.serial = std::move(serial);
        adjust(d);
        m.certificate = cb::build(d);
        return m;
    };
    const Member catalog = issue("NVS demo catalog signer", {0x20, 0x01},
                                 [](cb::CertificateDescription& d)
                                 {
                                     d.keyUsage = cb::KeyUsage{{cb::kDigitalSignature}, true};
                                     d.extendedKeyUsage = cb::OidList{{cb::oid::kCodeSigning}, false};
                                     d.customPurposes = cb::OidList{{kCatalogPurpose}, false};
                                 });
    const Member crl = issue("NVS demo CRL signer", {0x30, 0x01},
                             [](cb::CertificateDescription& d) {
                                 d.keyUsage = cb::KeyUsage{{cb::kDigitalSignature, cb::kCrlSign}, true};
                             });
    const Member tsa = issue("NVS demo TSA", {0x40, 0x01},
                             [](cb::CertificateDescription& d)
                             {
                                 d.keyUsage = cb::KeyUsage{{cb::kDigitalSignature}, true};
                                 d.extendedKeyUsage = cb::OidList{{cb::oid::kTimeStamping}, true};
                             });
    Save(out, "root-certificate", root);
    Save(out, "catalog-signer", catalog);
    Save(out, "crl-signer", crl);
    Save(out, "tsa", tsa);
}

std::uint32_t Le(const Bytes& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b[at + i];
    return v;
}

void Zero(Bytes& b, std::size_t at, std::size_t n)
{
    if (at <= b.size() && n <= b.size() - at)
        std::fill(b.begin() + at, b.begin() + at + n, 0);
}

// The bytes of a PE32 or PE32+ image with its CheckSum and certificate-table
// entry as zeros; anything else unchanged.
Bytes PeNormalised(Bytes b)
{
    if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z')
        return b;
    const std::size_t pe = Le(b, 60, 4);
    if (pe > b.size() || b.size() - pe < 26 || Le(b, pe, 4) != 0x00004550)
        return b;
    const std::size_t optional = pe + 24;
    const std::uint32_t magic = Le(b, optional, 2);
    const std::size_t directories = magic == 0x10b ? optional + 96 : magic == 0x20b ? optional + 112 : 0;
    if (directories == 0)
        return b;
    Zero(b, optional + 64, 4);
    Zero(b, directories + 4 * 8, 8);
    return b;
}

void SignCatalog(const std::string& demo, const std::string& out, const std::vector<std::string>& paths)
{
    const Identity leaf = Load(demo, "catalog-signer");
    const Identity tsa = Load(demo, "tsa");
    std::vector<Bytes> digests;
    for (const std::string& path : paths)
        digests.push_back(nvs::cmskit::CatalogDigest(PeNormalised(ReadFile(path)), nvs::v1fixture::MixedName(path)));
    WriteFile(out, nvs::cmskit::WriteCatalog(
                       nvs::cmskit::ValidCatalog(digests, leaf, {leaf.certificate}, tsa, {tsa.certificate})));
}

nvs::rdbkit::Hierarchy LoadHierarchy(const std::string& demo)
{
    nvs::rdbkit::Hierarchy h;
    h.root = Load(demo, "root-certificate");
    h.codeLeaf = Load(demo, "catalog-signer");
    h.crlLeaf = Load(demo, "crl-signer");
    h.tsa = Load(demo, "tsa");
    h.rootSerial = nvs::rdbkit::SerialOf(h.root.certificate);
    h.rootName = kRootName;
    return h;
}

void SignEmbedded(const std::string& demo, const std::string& in, const std::string& out)
{
    const nvs::rdbkit::Hierarchy h = LoadHierarchy(demo);
    Bytes file = ReadFile(in);
    const Bytes name = nvs::v1fixture::MixedName(out);
    const Bytes container = nvs::rdbkit::Container(
        nvs::rdbkit::EmbeddedPayload(nvs::rdbkit::EmbeddedDigest(PeNormalised(file), &name), h.codeLeaf, h));
    file.insert(file.end(), container.begin(), container.end());
    WriteFile(out, file);
}

void RevocationDb(const std::string& demo, const std::string& out, bool revokeCatalogSigner)
{
    const nvs::rdbkit::Hierarchy h = LoadHierarchy(demo);
    std::vector<nvs::revdbwriter::RevokedCertificate> revoked;
    if (revokeCatalogSigner)
        revoked.push_back({nvs::rdbkit::SerialOf(h.codeLeaf.certificate), cb::derTime(2025, 1, 1)});
    WriteFile(out, nvs::rdbkit::SignedContainer(h, revoked));
}

void ForeignRevocationDb(const std::string& out)
{
    nvs::rdbkit::HierarchyPlan plan;
    plan.name = "NVS foreign";
    plan.rootSerial = {0x7E, 0x01};
    WriteFile(out, nvs::rdbkit::SignedContainer(nvs::rdbkit::MakeHierarchy(plan)));
}

nvs::craftkit::Shape ParseShape(const std::string& text)
{
    nvs::craftkit::Shape shape;
    std::size_t at = 0;
    while (at < text.size())
    {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, end - at);
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos)
            throw std::runtime_error("shape item without a count: " + item);
        const std::string name = item.substr(0, equals);
        const std::size_t count = std::stoul(item.substr(equals + 1));
        if (name == "fillers")
            shape.fillers = count;
        else if (name == "chain")
            shape.chainSignerInfos = count;
        else if (name == "forged")
            shape.forgedCopies = count;
        else if (name == "genuine")
            shape.genuineCopies = count;
        else if (name == "bytes")
            shape.targetBytes = count;
        else if (name == "per-filler")
            shape.signerInfosPerFiller = count;
        else if (name == "filler-bytes")
            shape.fillerExtraBytes = count;
        else if (name == "signed-data")
            shape.signedData = count;
        else
            throw std::runtime_error("unknown shape item: " + name);
        at = end + 1;
    }
    return shape;
}

int Crafted(const std::string& demo, const std::string& shapeText, const std::vector<std::string>& rest)
{
    const nvs::rdbkit::Hierarchy h = LoadHierarchy(demo);
    const nvs::craftkit::Shape shape = ParseShape(shapeText);
    const nvs::craftkit::Target code{h.root.certificate, h.codeLeaf, h.tsa};
    if (rest.size() >= 3 && rest[0] == "catalog")
    {
        std::vector<Bytes> digests;
        for (std::size_t i = 2; i < rest.size(); ++i)
            digests.push_back(
                nvs::cmskit::CatalogDigest(PeNormalised(ReadFile(rest[i])), nvs::v1fixture::MixedName(rest[i])));
        WriteFile(rest[1], nvs::craftkit::Catalog(code, shape, digests));
        return 0;
    }
    if (rest.size() == 3 && rest[0] == "embedded")
    {
        Bytes file = ReadFile(rest[1]);
        const Bytes name = nvs::v1fixture::MixedName(rest[2]);
        const Bytes container =
            nvs::craftkit::EmbeddedContainer(code, shape, nvs::rdbkit::EmbeddedDigest(PeNormalised(file), &name));
        file.insert(file.end(), container.begin(), container.end());
        WriteFile(rest[2], file);
        return 0;
    }
    if (rest.size() == 2 && rest[0] == "revocation-db")
    {
        const nvs::craftkit::Target crl{h.root.certificate, h.crlLeaf, h.tsa};
        WriteFile(rest[1], nvs::craftkit::RevocationDatabase(crl, shape, h.rootSerial));
        return 0;
    }
    return 2;
}

int Usage(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s hierarchy <out-dir>\n"
                 "       %s sign-catalog <demo-dir> <out.cat> <file>...\n"
                 "       %s sign-embedded <demo-dir> <in> <out>\n"
                 "       %s revocation-db <demo-dir> <out.crl> [revoke-catalog-signer]\n"
                 "       %s foreign-revocation-db <out.crl>\n"
                 "       %s crafted <demo-dir> <shape> catalog <out.cat> <file>...\n"
                 "       %s crafted <demo-dir> <shape> embedded <in> <out>\n"
                 "       %s crafted <demo-dir> <shape> revocation-db <out.crl>\n",
                 self, self, self, self, self, self, self, self);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage(argv[0]);
    const std::string command = argv[1];
    try
    {
        gcry_check_version(nullptr);
        if (command == "hierarchy" && argc == 3)
        {
            Hierarchy(argv[2]);
        }
        else if (command == "sign-catalog" && argc >= 5)
        {
            SignCatalog(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
        }
        else if (command == "sign-embedded" && argc == 5)
        {
            SignEmbedded(argv[2], argv[3], argv[4]);
        }
        else if (command == "revocation-db" && (argc == 4 || argc == 5))
        {
            if (argc == 5 && std::string(argv[4]) != "revoke-catalog-signer")
                return Usage(argv[0]);
            RevocationDb(argv[2], argv[3], argc == 5);
        }
        else if (command == "foreign-revocation-db" && argc == 3)
        {
            ForeignRevocationDb(argv[2]);
        }
        else if (command == "crafted" && argc >= 6)
        {
            if (Crafted(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc)) != 0)
                return Usage(argv[0]);
        }
        else
        {
            return Usage(argv[0]);
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "nvs_v3demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
