// The revocation database loaders on arbitrary bytes, read as a container and
// as a database. Besides surviving the input, whatever loads must answer for
// itself: the hierarchy id reader agrees with the loader, every row the
// enumeration hands out is found by its lookup (the loader refuses any order
// that would hide one), and indexes past the end are refused.
#include <cstdint>

#include "jvt.h"
#include "jvt_rdb.h"
#include "nvs_fuzz.h"

namespace
{

using nvs_fuzz::check;

void checkDatabase(const uint8_t* content, uint32_t size)
{
    JvtRevocationHierarchyId header{};
    const JvtResult headerResult = JvtRevocationGetHierarchyId(content, size, &header);
    JvtRevocationDb* db = nullptr;
    const JvtResult loadResult = JvtRevocationLoadDb(content, size, &db);
    if (loadResult != jvtOk)
    {
        check(db == nullptr);
        // A header the id reader refuses fails the load with the same code.
        if (headerResult != jvtOk)
            nvs_fuzz::checkEqual(loadResult, headerResult, "load of a header the id reader refuses");
        return;
    }
    check(headerResult == jvtOk);

    JvtRevocationHierarchyId id{};
    JvtDatetime issued = 0;
    check(JvtRevocationGetDbInfo(db, &id, &issued) == jvtOk);
    nvs_fuzz::checkEqual(id.idSize, header.idSize, "hierarchy id size of the loader and the reader");
    check(id.idSize <= 64);
    if (id.idSize == 0)
        check(id.id == nullptr);
    else
        nvs_fuzz::checkSameBytes(id.id, id.idSize, header.id, header.idSize,
                                 "hierarchy id of the loader and the reader");

    uint32_t count = 0;
    check(JvtRevocationGetCertificateCount(db, &count) == jvtOk);
    for (uint32_t i = 0; i < count; i++)
    {
        JvtRevocationCertificate certificate{};
        JvtDatetime revoked = 0;
        check(JvtRevocationGetCertificate(db, i, &certificate, &revoked) == jvtOk);
        check(certificate.serialNumber != nullptr && certificate.serialNumberSize != 0);
        JvtDatetime found = 0;
        check(JvtRevocationFindCertificate(db, &certificate, &found) == jvtOk);
    }
    JvtRevocationCertificate certificate{};
    JvtDatetime revoked = 0;
    check(JvtRevocationGetCertificate(db, count, &certificate, &revoked) == jvtErrNotFound);

    check(JvtRevocationGetSignatureCount(db, &count) == jvtOk);
    for (uint32_t i = 0; i < count; i++)
    {
        JvtRevocationSignature signature{};
        check(JvtRevocationGetSignature(db, i, &signature) == jvtOk);
        // A row of an empty hash or serial number cannot be looked up.
        if (signature.fileHash.hashValueSize != 0 && signature.certificate.serialNumberSize != 0)
            check(JvtRevocationFindSignature(db, &signature) == jvtOk);
    }
    JvtRevocationSignature signature{};
    check(JvtRevocationGetSignature(db, count, &signature) == jvtErrNotFound);

    check(JvtRevocationDestroyDb(db) == jvtOk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(nvs_fuzz::Once([] { return JvtInitializeLibrary() == jvtOk; }));
    if (size == 0 || size > UINT32_MAX)
        return 0;
    const uint32_t size32 = static_cast<uint32_t>(size);

    JvtRevocationContainer* container = nullptr;
    if (JvtRevocationLoadContainer(data, size32, &container) == jvtOk)
    {
        uint32_t count = 0;
        check(JvtRevocationGetDatabaseCount(container, &count) == jvtOk);
        for (uint32_t i = 0; i < count; i++)
        {
            const uint8_t* slice = nullptr;
            uint32_t sliceSize = 0;
            check(JvtRevocationGetDatabase(container, i, &slice, &sliceSize) == jvtOk);
            check(slice != nullptr && sliceSize != 0);
            checkDatabase(slice, sliceSize);
        }
        const uint8_t* slice = nullptr;
        uint32_t sliceSize = 0;
        check(JvtRevocationGetDatabase(container, count, &slice, &sliceSize) == jvtErrInvalidValue);
        check(JvtRevocationDestroyContainer(container) == jvtOk);
    }
    else
    {
        check(container == nullptr);
    }
    checkDatabase(data, size32);
    return 0;
}
