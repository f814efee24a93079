// Writes the seeds of fuzz_jvt_verify_object (layout: verify_object_input.h):
// files trusted by an embedded container (plain, base64-stored, a PE image
// with an attribute certificate table after the container, one verified
// without the mixed name), a file trusted by a catalog, a file whose
// container signer the database revokes, and containers and a database
// crafted to need more signature checks than a verification makes, all
// under one kit hierarchy. Each
// seed is verified here before it is written, so a seed that stopped meaning
// its name fails the maker. Test-only; the keys are generated per run and
// never leave the process.
// usage: make_jvt_verify_object_seeds <seeds/fuzz_jvt_verify_object>
#include "FileBytes.h"
#include "cmskit.h"
#include "craftkit.h"
#include "jvt.h"
#include "jvt_verification.h"
#include "rdbkit.h"
#include "revdb_writer.h"
#include "verify_object_input.h"

#include <iostream>
#include <stdexcept>
#include <string>

namespace
{

using nvs::rdbkit::Bytes;
namespace kit = nvs::rdbkit;
namespace cms = nvs::cmskit;
namespace rw = nvs::revdbwriter;
namespace craft = nvs::craftkit;

void PutLe32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A PE32 image: headers with 16 directory entries, then |tail| pattern
// bytes; no byte is zero, the CheckSum field and the certificate-table entry
// included.
constexpr size_t kLfanew = 0x80;
constexpr size_t kCheckSum = kLfanew + 24 + 64;
constexpr size_t kDirectory = kLfanew + 24 + 96;
constexpr size_t kSecurityEntry = kDirectory + 8 * 4;
Bytes Pe32(size_t tail)
{
    Bytes image(kDirectory + 8 * 16 + tail);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>((i * 13 + 5) % 255 + 1);
    image[0] = 'M';
    image[1] = 'Z';
    PutLe32(image, 60, kLfanew);
    PutLe32(image, kLfanew, 0x4550);
    image[kLfanew + 20] = static_cast<uint8_t>(kDirectory - kLfanew - 24 + 8 * 16);
    image[kLfanew + 21] = 0;
    image[kLfanew + 24] = 0x0B;
    image[kLfanew + 25] = 0x01;
    PutLe32(image, kDirectory - 4, 16);
    return image;
}

// One attribute certificate record (revision 2.0, PKCS#7 signed data type)
// around one DER element, the whole record a multiple of 8 bytes.
Bytes AttributeCertificateTable()
{
    const Bytes der = {0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02};
    Bytes record(8);
    PutLe32(record, 0, static_cast<uint32_t>(8 + der.size()));
    record[4] = 0x00;
    record[5] = 0x02;
    record[6] = 0x02;
    record[7] = 0x00;
    record.insert(record.end(), der.begin(), der.end());
    return record;
}

// The image signed as the hasher reads it (CheckSum and certificate-table
// entry as zeros), followed by its container and a certificate table that
// the entry names.
Bytes SignedPe(const kit::Hierarchy& h, const Bytes& name)
{
    Bytes image = Pe32(96);
    Bytes masked = image;
    std::fill(masked.begin() + kCheckSum, masked.begin() + kCheckSum + 4, 0);
    std::fill(masked.begin() + kSecurityEntry, masked.begin() + kSecurityEntry + 8, 0);
    const Bytes container = kit::Container(kit::EmbeddedPayload(kit::EmbeddedDigest(masked, &name), h.codeLeaf, h));
    const Bytes table = AttributeCertificateTable();
    PutLe32(image, kSecurityEntry, static_cast<uint32_t>(image.size() + container.size()));
    PutLe32(image, kSecurityEntry + 4, static_cast<uint32_t>(table.size()));
    image.insert(image.end(), container.begin(), container.end());
    image.insert(image.end(), table.begin(), table.end());
    return image;
}

// What the target sees for |in| through the buffer form.
JvtResult Verify(const nvs_fuzz::ObjectInput& in)
{
    JvtTrustedRoot root{in.root.data(), in.root.size()};
    JvtVerifier* verifier = nullptr;
    JvtResult result =
        JvtCreateVerifier(&root, 1, in.database.empty() ? nullptr : in.database.data(), in.database.size(), &verifier);
    if (result != jvtOk)
        return result;
    if (!in.catalog.empty() &&
        (result = JvtLoadSignaturesCatalogByBuffer(verifier, in.catalog.data(), in.catalog.size())) != jvtOk)
    {
        JvtDeleteVerifier(verifier);
        return result;
    }
    const Bytes& purpose = nvs_fuzz::RequiredPurpose();
    const bool withPurpose = in.options & nvs_fuzz::kRequirePurpose;
    const Bytes& name = nvs_fuzz::MixedName();
    JvtSignatureVerificationResult record{};
    if (in.options & nvs_fuzz::kWithoutName)
        result =
            JvtVerifyObjectByBuffer(verifier, in.file.data(), in.file.size(), withPurpose ? purpose.data() : nullptr,
                                    withPurpose ? purpose.size() : 0, &record);
    else
        result = JvtVerifyObjectByBufferWithAdditionalContent(verifier, in.file.data(), in.file.size(), name.data(),
                                                              name.size(), withPurpose ? purpose.data() : nullptr,
                                                              withPurpose ? purpose.size() : 0, &record);
    JvtDeleteVerifier(verifier);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_jvt_verify_object_seeds <seeds directory>\n";
        return 2;
    }
    const std::string dir = argv[1];
    try
    {
        JvtInitializeLibrary();
        const kit::Hierarchy h = kit::MakeHierarchy();
        const Bytes& name = nvs_fuzz::MixedName();
        const std::string words = "a file that check_gost is asked about\n";
        const Bytes text(words.begin(), words.end());
        const Bytes database = kit::SignedContainer(h);
        // Revoked a day before the kit's signing time.
        const rw::RevokedCertificate revoked{kit::SerialOf(h.codeLeaf.certificate),
                                             cms::kSigningTime - UINT64_C(864000000000)};

        auto input = [&](uint8_t options, const Bytes& db, const Bytes& catalog, const Bytes& file)
        {
            nvs_fuzz::ObjectInput in;
            in.options = options;
            in.root = h.root.certificate;
            in.database = db;
            in.catalog = catalog;
            in.file = file;
            return in;
        };
        Bytes base64File = text;
        const Bytes base64Container =
            kit::Container(kit::EmbeddedPayload(kit::EmbeddedDigest(text, &name), h.codeLeaf, h), true);
        base64File.insert(base64File.end(), base64Container.begin(), base64Container.end());

        // Shapes of the craft kit, small enough to fuzz: past the bound on
        // signature checks, or within it.
        const auto shape = [](std::size_t fillers, std::size_t forged, std::size_t genuine)
        {
            craft::Shape s;
            s.fillers = fillers;
            s.forgedCopies = forged;
            s.genuineCopies = genuine;
            return s;
        };
        const craft::Target code{h.root.certificate, h.codeLeaf, h.tsa};
        const craft::Target crl{h.root.certificate, h.crlLeaf, h.tsa};
        auto crafted = [&](const craft::Shape& s)
        {
            Bytes file = text;
            const Bytes container = craft::EmbeddedContainer(code, s, kit::EmbeddedDigest(text, &name));
            file.insert(file.end(), container.begin(), container.end());
            return file;
        };
        const Bytes fillersFile = crafted(shape(jvtMaxSignatureChecksPerVerification + 10, 0, 1));

        const struct
        {
            const char* name;
            nvs_fuzz::ObjectInput input;
            JvtResult expected;
        } kSeeds[] = {
            {"valid-embedded-container", input(0, database, {}, kit::SignWithContainer(text, h.codeLeaf, h, &name)),
             jvtOk},
            {"valid-embedded-container-purpose",
             input(nvs_fuzz::kRequirePurpose, database, {}, kit::SignWithContainer(text, h.codeLeaf, h, &name)), jvtOk},
            {"valid-embedded-container-without-name",
             input(nvs_fuzz::kWithoutName, database, {}, kit::SignWithContainer(text, h.codeLeaf, h)), jvtOk},
            {"valid-catalog",
             input(nvs_fuzz::kRequirePurpose, database,
                   cms::WriteCatalog(cms::ValidCatalog({cms::CatalogDigest(text, name)}, h.codeLeaf,
                                                       {h.codeLeaf.certificate}, h.tsa, {h.tsa.certificate})),
                   text),
             jvtOk},
            {"valid-pe-certificate-table", input(nvs_fuzz::kRequirePurpose, database, {}, SignedPe(h, name)), jvtOk},
            {"valid-base64-container", input(0, database, {}, base64File), jvtOk},
            {"revoked-container-signer",
             input(nvs_fuzz::kRequirePurpose, kit::SignedContainer(h, {revoked}), {},
                   kit::SignWithContainer(text, h.codeLeaf, h, &name)),
             jvtErrUntrusted},
            {"crafted-fillers-container", input(nvs_fuzz::kRequirePurpose, database, {}, fillersFile),
             jvtErrTooManySignatureChecks},
            {"crafted-fillers-container-listed",
             input(nvs_fuzz::kRequirePurpose, database,
                   cms::WriteCatalog(cms::ValidCatalog({cms::CatalogDigest(fillersFile, name)}, h.codeLeaf,
                                                       {h.codeLeaf.certificate}, h.tsa, {h.tsa.certificate})),
                   fillersFile),
             jvtOk},
            {"crafted-forged-container",
             input(0, database, {}, crafted(shape(0, jvtMaxSignatureChecksPerVerification + 10, 1))),
             jvtErrTooManySignatureChecks},
            {"crafted-copies-container", input(nvs_fuzz::kRequirePurpose, database, {}, crafted(shape(0, 0, 40))),
             jvtOk},
            {"crafted-fillers-database",
             input(0,
                   craft::RevocationDatabase(crl, shape(jvtMaxSignatureChecksPerVerification + 10, 0, 1), h.rootSerial),
                   {}, kit::SignWithContainer(text, h.codeLeaf, h, &name)),
             jvtErrTooManySignatureChecks},
        };
        for (const auto& seed : kSeeds)
        {
            const JvtResult result = Verify(seed.input);
            if (result != seed.expected)
                throw std::runtime_error(std::string(seed.name) + " verifies with " + std::to_string(result) +
                                         ", not " + std::to_string(seed.expected));
            if (!nvs_tool::writeFile(dir + "/" + seed.name, nvs_fuzz::JoinObjectInput(seed.input)))
                throw std::runtime_error("cannot write " + dir + "/" + seed.name);
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "make_jvt_verify_object_seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
