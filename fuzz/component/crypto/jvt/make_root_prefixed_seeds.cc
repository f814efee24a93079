// Writes the seeds of fuzz_jvt_revocation_checker and fuzz_jvt_catalog:
// each is a u16 little-endian root size, the root certificate, then a
// kit-made container or catalog under that root.
// usage: make_jvt_root_prefixed_seeds <fuzz/component/crypto/jvt/seeds>
#include "FileBytes.h"
#include "cmskit.h"
#include "rdbkit.h"
#include "revdb_writer.h"

#include <iostream>
#include <string>

namespace
{

using nvs::rdbkit::Bytes;
namespace kit = nvs::rdbkit;
namespace cms = nvs::cmskit;
namespace rw = nvs::revdbwriter;

// The seed is the root's size as two bytes, low byte first, then the root, then the body. For
// example, a 600-byte root starts 0x58, 0x02. A failed write throws runtime_error, so main ends by
// exception.
void Write(const std::string& dir, const std::string& name, const Bytes& root, const Bytes& body)
{
    Bytes out = {static_cast<std::uint8_t>(root.size()), static_cast<std::uint8_t>(root.size() >> 8)};
    out.insert(out.end(), root.begin(), root.end());
    out.insert(out.end(), body.begin(), body.end());
    if (!nvs_tool::writeFile(dir + "/" + name, out))
        throw std::runtime_error("cannot write " + dir + "/" + name);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_jvt_root_prefixed_seeds <seeds directory>\n";
        return 2;
    }
    const std::string base = argv[1];
    // Each fuzzer's seeds go under its own subdirectory of the given base.
    const std::string rdb = base + "/fuzz_jvt_revocation_checker";
    const std::string catalogs = base + "/fuzz_jvt_catalog";

    // A second hierarchy with its own name and root serial 0x77, so its databases are keyed by a
    // root serial other than h's.
    kit::Hierarchy h = kit::MakeHierarchy();
    kit::HierarchyPlan otherPlan;
    otherPlan.name = "NVS other";
    otherPlan.rootSerial = {0x77};
    kit::Hierarchy other = kit::MakeHierarchy(otherPlan);
    // The serial of h's code-signing leaf serves as the revoked serial in certificate and
    // signature rows.
    const Bytes leaf = kit::SerialOf(h.codeLeaf.certificate);

    Write(rdb, "valid-certificates-and-signatures", h.root.certificate,
          kit::SignedContainer(h, {rw::RevokedCertificate{leaf, cms::kSigningTime}},
                               {rw::RevokedSignature{1, Bytes(32, 0x5A), leaf}}));
    Write(rdb, "valid-empty-database", h.root.certificate, kit::SignedContainer(h));
    rw::Database own = rw::MakeDatabase(h.rootSerial, cms::kSigningTime, {}, {});
    rw::Database foreign = rw::MakeDatabase(other.rootSerial, cms::kSigningTime, {}, {});
    // The foreign database comes first and h's own second. Each is signed by its own hierarchy's
    // CRL leaf, and the checker built over h's root knows only the second.
    Write(rdb, "valid-two-roots", h.root.certificate,
          rw::ContainerBytes({kit::SignedSlice(foreign, other.crlLeaf, other), kit::SignedSlice(own, h.crlLeaf, h)}));
    // Rows in both databases: the checker knows only its own root's.
    const Bytes otherLeaf = kit::SerialOf(other.codeLeaf.certificate);
    // Revocation dates at 0 and UINT64_MAX, and a three-byte serial, alongside the leaf. A second
    // signature pairs the 32-byte 0x01 hash with serial 0x01.
    rw::Database ownRows = rw::MakeDatabase(
        h.rootSerial, cms::kSigningTime,
        {rw::RevokedCertificate{leaf, cms::kSigningTime}, rw::RevokedCertificate{{0x01, 0x02}, 0},
         rw::RevokedCertificate{{0x7F, 0xFF, 0xFF}, UINT64_MAX}},
        {rw::RevokedSignature{1, Bytes(32, 0x5A), leaf}, rw::RevokedSignature{1, Bytes(32, 0x01), {0x01}}});
    rw::Database foreignRows =
        rw::MakeDatabase(other.rootSerial, cms::kSigningTime, {rw::RevokedCertificate{otherLeaf, cms::kSigningTime}},
                         {rw::RevokedSignature{1, Bytes(32, 0x33), otherLeaf}});
    // Rows in the foreign database answer unknown to a checker over h's root, while every row of
    // ownRows must be revoked.
    Write(rdb, "valid-two-roots-with-rows", h.root.certificate,
          rw::ContainerBytes(
              {kit::SignedSlice(foreignRows, other.crlLeaf, other), kit::SignedSlice(ownRows, h.crlLeaf, h)}));
    // The database goes in as a plain Slice with no embedded signature.
    Write(rdb, "unsigned-database", h.root.certificate, rw::ContainerBytes({rw::Slice(rw::DatabaseBytes(own))}));
    // A container with no databases at all.
    Write(rdb, "no-database", h.root.certificate, rw::ContainerBytes({}));

    // The file name passed to CatalogDigest: 'a' followed by three zero bytes.
    const Bytes name = {'a', 0, 0, 0};
    // Two entries, a CatalogDigest of {1, 2, 3} with the name and a 32-byte digest of sevens. They
    // are signed by h's code leaf with a time stamp from h's TSA.
    Write(catalogs, "valid-catalog", h.root.certificate,
          cms::WriteCatalog(cms::ValidCatalog({cms::CatalogDigest({1, 2, 3}, name), Bytes(32, 7)}, h.codeLeaf,
                                              {h.codeLeaf.certificate}, h.tsa, {h.tsa.certificate})));
    cms::CatalogPlan two =
        cms::ValidCatalog({Bytes(32, 1)}, h.codeLeaf, {h.codeLeaf.certificate}, h.tsa, {h.tsa.certificate});
    // A second hash entry under Streebog-512 with one 64-byte digest, so the catalog carries two
    // digest algorithms.
    cms::HashEntry wide;
    wide.digestAlgorithm = cms::AlgorithmIdentifier(cms::Oid(cms::kOidStreebog512));
    wide.items.push_back(cms::HashItem{Bytes(64, 2), {}});
    two.entries.push_back(wide);
    Write(catalogs, "valid-two-algorithms", h.root.certificate, cms::WriteCatalog(two));
    cms::SignedDataPlan otherType;
    // Signed data whose content type is the data OID rather than a catalog's. The content is {1,
    // 2, 3} with one valid signer.
    otherType.contentType = cms::Oid(cms::kOidData);
    otherType.content = {1, 2, 3};
    otherType.certificates = {h.codeLeaf.certificate};
    otherType.signers.push_back(cms::ValidSigner(h.codeLeaf, h.tsa, {h.tsa.certificate}));
    Write(catalogs, "signed-data-of-another-type", h.root.certificate, cms::WriteSignedDataContentInfo(otherType));
    return 0;
}
