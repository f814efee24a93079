// The revocation database container through the revocation checker: the
// container loader, hierarchy ids, root matching and each database's
// embedded-signature verification, as verifier creation drives them; then
// the checker's lookups of what the container's databases list.
//
// Oracle: the checker of a verifier made over a database knows that
// database's rows. Every certificate it lists is revoked at its revocation
// date and at the end of time, and every signature it lists is revoked,
// under the database's hierarchy id; an id the checker does not know (a
// database of another root, skipped at creation) answers unknown.
//
// Input: u16 little-endian root size, the root certificate (DER), then the
// container. Seeds carry kit-made roots and signed containers
// (make_root_prefixed_seeds.cc).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jvt.h"
#include "jvt_rdb.h"
#include "jvt_verification.h"
#include "nvs_fuzz.h"

namespace
{

using nvs_fuzz::check;

void Expect(bool condition, const char* what, uint32_t slice, uint32_t row)
{
    if (!condition)
        nvs_fuzz::fail("%s (database %u, row %u)", what, slice, row);
}

// Queries |checker| with every row of the database in |content|.
void QueryRows(const JvtRevocationChecker* checker, const uint8_t* content, uint32_t contentSize, uint32_t slice)
{
    JvtRevocationDb* db = nullptr;
    if (JvtRevocationLoadDb(content, contentSize, &db) != jvtOk)
        return;
    JvtRevocationHierarchyId id{};
    JvtDatetime issued = 0;
    uint32_t certificates = 0, signatures = 0;
    check(JvtRevocationGetDbInfo(db, &id, &issued) == jvtOk &&
          JvtRevocationGetCertificateCount(db, &certificates) == jvtOk &&
          JvtRevocationGetSignatureCount(db, &signatures) == jvtOk);
    CBS rootSerial;
    CBS_init(&rootSerial, id.id, id.idSize);

    for (uint32_t i = 0; i < certificates; ++i)
    {
        JvtRevocationCertificate row{};
        JvtDatetime revoked = 0;
        Expect(JvtRevocationGetCertificate(db, i, &row, &revoked) == jvtOk, "listed row not handed out", slice, i);
        if (row.serialNumberSize == 0)  // no lookup key; refused as an argument
            continue;
        CBS serial;
        CBS_init(&serial, row.serialNumber, row.serialNumberSize);
        JvtSignatureVerificationResultFlags atDate = 0, atEnd = 0;
        const JvtResult r = checker->vtbl->CheckCertificateRevocation(checker, &rootSerial, &serial, revoked, &atDate);
        if (r == jvtErrUnknown)  // not this verifier's root
            break;
        // The same serial may be listed again with a later date: only the
        // end of time is past every listing of it.
        Expect(r == jvtOk, "listed certificate refused", slice, i);
        Expect(checker->vtbl->CheckCertificateRevocation(checker, &rootSerial, &serial, UINT64_MAX, &atEnd) == jvtOk &&
                   (atEnd & jvtSignatureVerificationRevoked),
               "listed certificate not revoked", slice, i);
    }
    for (uint32_t i = 0; i < signatures; ++i)
    {
        JvtRevocationSignature row{};
        Expect(JvtRevocationGetSignature(db, i, &row) == jvtOk, "listed row not handed out", slice, i);
        if (row.certificate.serialNumberSize == 0 || row.fileHash.hashValueSize == 0)
            continue;
        CBS serial, digest;
        CBS_init(&serial, row.certificate.serialNumber, row.certificate.serialNumberSize);
        CBS_init(&digest, row.fileHash.hashValue, row.fileHash.hashValueSize);
        JvtSignatureVerificationResultFlags flags = 0;
        const JvtResult r = checker->vtbl->CheckSignatureRevocation(checker, &rootSerial, &serial,
                                                                    row.fileHash.hashAlgorithmId, &digest, &flags);
        if (r == jvtErrUnknown)
            break;
        Expect(r == jvtOk && (flags & jvtSignatureVerificationRevoked), "listed signature not revoked", slice, i);
    }
    JvtRevocationDestroyDb(db);
}

// Queries |checker| with the rows of every database of the container.
void QueryContainer(const JvtRevocationChecker* checker, const std::vector<uint8_t>& container)
{
    JvtRevocationContainer* loaded = nullptr;
    // The verifier was made over it.
    check(JvtRevocationLoadContainer(container.data(), static_cast<uint32_t>(container.size()), &loaded) == jvtOk);
    uint32_t count = 0;
    check(JvtRevocationGetDatabaseCount(loaded, &count) == jvtOk);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* content = nullptr;
        uint32_t contentSize = 0;
        check(JvtRevocationGetDatabase(loaded, i, &content, &contentSize) == jvtOk);
        QueryRows(checker, content, contentSize, i);
    }
    JvtRevocationDestroyContainer(loaded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nvs_fuzz::Once([] { return JvtInitializeLibrary() == jvtOk; });
    // Copies, so that any read past either part is caught.
    nvs_fuzz::Input input(data, size);
    size_t rootSize = 0;
    std::vector<uint8_t> root;
    if (!input.takeU16Le(&rootSize) || !input.takeCopy(rootSize, &root))
        return 0;
    std::vector<uint8_t> container = input.restCopy();
    JvtTrustedRoot trusted{root.data(), root.size()};

    JvtVerifier* verifier = nullptr;
    JvtResult result =
        JvtCreateVerifier(&trusted, 1, container.empty() ? nullptr : container.data(), container.size(), &verifier);
    if (result == jvtOk)
    {
        check(verifier != nullptr);
        // A verifier with a database must answer lookups for its root.
        const JvtRevocationChecker* checker = verifier->revocationChecker;
        CBS serial, digest;
        static const uint8_t kSerial[] = {0x20, 0x01};
        static const uint8_t kDigest[32] = {1};
        CBS_init(&serial, kSerial, sizeof(kSerial));
        CBS_init(&digest, kDigest, sizeof(kDigest));
        JvtSignatureVerificationResultFlags flags = 0;
        CBS rootSerial;
        // The root's serial is what the databases are keyed by; an unknown
        // one must be refused, never crash.
        CBS_init(&rootSerial, kSerial, sizeof(kSerial));
        checker->vtbl->CheckCertificateRevocation(checker, &rootSerial, &serial, 0, &flags);
        checker->vtbl->CheckSignatureRevocation(checker, &rootSerial, &serial, jvtGost3411_2012_256, &digest, &flags);
        if (!container.empty())
            QueryContainer(checker, container);
        check(JvtDeleteVerifier(verifier) == jvtOk);
    }
    else
    {
        check(verifier == nullptr);
    }
    return 0;
}
