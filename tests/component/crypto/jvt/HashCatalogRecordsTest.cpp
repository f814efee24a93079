// Hash catalog records: deep clones that leave the destination alone on
// failure, the catalog list's growth, digest lookup, and the reader of a
// catalog's hash container.
#include "jvt_parsed_hash_container.h"

#include "HexBytes.h"
#include "cmskit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

namespace kit = nvs::cmskit;
using Bytes = std::vector<std::uint8_t>;

// Copies the bytes into a buffer from the library's allocator, because the records built here are
// later released by the library's Clean and Destroy calls rather than by the test. An empty input
// gives {nullptr, 0} with no allocation, which is the form the clone and search tests expect of an
// empty digest or purpose.
JvtConstBlob blobOf(const Bytes& bytes)
{
    if (bytes.empty())
        return {nullptr, 0};
    auto* data = static_cast<std::uint8_t*>(NstdcAlloc(bytes.size()));
    std::memcpy(data, bytes.data(), bytes.size());
    return {data, bytes.size()};
}

// A {nullptr, 0} blob gives an empty vector, so empty digests compare equal whatever their
// pointer.
Bytes bytesOf(const JvtConstBlob& blob)
{
    return Bytes(blob.data, blob.data + blob.size);
}

// The memory is left uninitialised; the caller sets or inits every element it uses.
template <typename T> T* arrayOf(size_t count)
{
    return static_cast<T*>(NstdcAlloc(count * sizeof(T)));
}

// A heap catalog with |items| digests in one container and one result.
JvtHashCatalog* makeCatalog(const std::vector<Bytes>& digests, std::uint8_t serial)
{
    // Allocated raw and then Init'ed, so that the tests can hand it to a list, which then owns it,
    // or free it with JvtHashCatalogClean followed by NstdcFree.
    auto* catalog = static_cast<JvtHashCatalog*>(NstdcAlloc(sizeof(JvtHashCatalog)));
    JvtHashCatalogInit(catalog);
    // Exactly one container holds every digest; the search tests reach it as
    // hashContainerItems[0].
    catalog->hashContainerItems = arrayOf<JvtHashContainer>(1);
    catalog->hashContainerItemsSize = 1;
    JvtHashContainer& container = catalog->hashContainerItems[0];
    JvtHashContainerInit(&container);
    // The algorithm is checked again after JvtHashContainerClone copies the container.
    container.digestAlgorithm = jvtGost3411_2012_256;
    // Item i holds digests[i], so an item's index is the digest's position in the argument, which
    // the search tests compare against.
    container.hashItems = arrayOf<JvtHashItem>(digests.size());
    container.hashItemsSize = digests.size();
    for (size_t i = 0; i < digests.size(); ++i)
        container.hashItems[i].digest = blobOf(digests[i]);

    // One verification result, carrying a one-byte serial, a null root serial, two purposes and
    // two flag words.
    catalog->verificationResults = arrayOf<JvtHashCatalogVerificationResult>(1);
    catalog->verificationResultsSize = 1;
    JvtHashCatalogVerificationResult& result = catalog->verificationResults[0];
    JvtHashCatalogVerificationResultInit(&result);
    // The serial is a pointer to a single blob, not a blob held inline, so a clone must allocate
    // it anew.
    result.leafCertificateSerialNumber = arrayOf<JvtConstBlob>(1);
    *result.leafCertificateSerialNumber = blobOf({serial});
    // The root's serial number stays null: a null pointer is copied as null.
    result.leafCertificatePurposes = arrayOf<JvtConstBlob>(2);
    // Purpose 0 has bytes and purpose 1 is {nullptr, 0}, so a clone is exercised on both kinds.
    result.leafCertificatePurposes[0] = blobOf({0x2A, 0x03});
    result.leafCertificatePurposes[1] = blobOf({});  // an empty purpose is copied without allocation
    result.leafCertificatePurposesSize = 2;
    // The two flag words hold different nonzero values, so a clone that dropped or exchanged them
    // fails expectSameCatalog.
    result.contentVerificationFlags = 0x3;
    result.timestampVerificationFlags = 0x2;
    return catalog;
}

// Compares two catalogs field by field and checks that non-empty digests and the leaf serial live
// in different buffers, which is how a deep copy is told from a shallow one. The size checks use
// ASSERT so that a mismatch leaves the helper before it indexes past the shorter array.
void expectSameCatalog(const JvtHashCatalog& a, const JvtHashCatalog& b)
{
    ASSERT_EQ(a.hashContainerItemsSize, b.hashContainerItemsSize);
    for (size_t c = 0; c < a.hashContainerItemsSize; ++c)
    {
        const JvtHashContainer& ca = a.hashContainerItems[c];
        const JvtHashContainer& cb = b.hashContainerItems[c];
        EXPECT_EQ(ca.digestAlgorithm, cb.digestAlgorithm);
        ASSERT_EQ(ca.hashItemsSize, cb.hashItemsSize);
        for (size_t i = 0; i < ca.hashItemsSize; ++i)
        {
            EXPECT_EQ(bytesOf(ca.hashItems[i].digest), bytesOf(cb.hashItems[i].digest));
            // Empty digests are null in both catalogs, so pointer inequality only means something
            // for non-empty ones.
            if (ca.hashItems[i].digest.size != 0)
            {
                EXPECT_NE(ca.hashItems[i].digest.data, cb.hashItems[i].digest.data);  // a copy, not shared
            }
        }
    }
    ASSERT_EQ(a.verificationResultsSize, b.verificationResultsSize);
    for (size_t r = 0; r < a.verificationResultsSize; ++r)
    {
        const JvtHashCatalogVerificationResult& ra = a.verificationResults[r];
        const JvtHashCatalogVerificationResult& rb = b.verificationResults[r];
        // Both serials must be null or both set before either is dereferenced.
        ASSERT_EQ(ra.leafCertificateSerialNumber == nullptr, rb.leafCertificateSerialNumber == nullptr);
        if (ra.leafCertificateSerialNumber != nullptr)
        {
            EXPECT_EQ(bytesOf(*ra.leafCertificateSerialNumber), bytesOf(*rb.leafCertificateSerialNumber));
            EXPECT_NE(ra.leafCertificateSerialNumber, rb.leafCertificateSerialNumber);
        }
        // Only nullness is compared for the root serial, since makeCatalog always leaves it null.
        EXPECT_EQ(ra.rootCertificateSerialNumber == nullptr, rb.rootCertificateSerialNumber == nullptr);
        ASSERT_EQ(ra.leafCertificatePurposesSize, rb.leafCertificatePurposesSize);
        // Purposes are compared by bytes alone; the empty one has null data on both sides.
        for (size_t p = 0; p < ra.leafCertificatePurposesSize; ++p)
            EXPECT_EQ(bytesOf(ra.leafCertificatePurposes[p]), bytesOf(rb.leafCertificatePurposes[p]));
        EXPECT_EQ(ra.contentVerificationFlags, rb.contentVerificationFlags);
        EXPECT_EQ(ra.timestampVerificationFlags, rb.timestampVerificationFlags);
    }
}

// The list stores the very pointers it is given and owns them from then on; they are released by
// JvtHashCatalogsListClean at the end of the test, not by the test itself.
TEST(JvtHashCatalogsList, GrowsByOnePerCatalogAndClonesDeeply)
{
    JvtHashCatalogsList list;
    JvtHashCatalogsListInit(&list);
    EXPECT_EQ(list.hashCatalogItemsSize, 0u);
    JvtHashCatalog* first = makeCatalog({{1, 2, 3}, {4, 5, 6}}, 0x11);
    ASSERT_EQ(JvtHashCatalogsListAddItem(&list, first), jvtOk);
    EXPECT_EQ(list.hashCatalogItemsSize, 1u);
    JvtHashCatalog* second = makeCatalog({{7}}, 0x22);
    ASSERT_EQ(JvtHashCatalogsListAddItem(&list, second), jvtOk);
    EXPECT_EQ(list.hashCatalogItemsSize, 2u);
    EXPECT_EQ(list.hashCatalogItems[0], first);
    EXPECT_EQ(list.hashCatalogItems[1], second);
    // A null catalog or a null list is refused and does not change the size.
    EXPECT_EQ(JvtHashCatalogsListAddItem(&list, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtHashCatalogsListAddItem(nullptr, first), jvtErrInvalidArgument);

    // The destination's old contents are replaced and released.
    JvtHashCatalogsList copy;
    JvtHashCatalogsListInit(&copy);
    // The destination starts out holding one catalog, so the clone has to replace it and release
    // it.
    ASSERT_EQ(JvtHashCatalogsListAddItem(&copy, makeCatalog({{9, 9}}, 0x33)), jvtOk);
    ASSERT_EQ(JvtHashCatalogsListClone(&list, &copy), jvtOk);
    ASSERT_EQ(copy.hashCatalogItemsSize, 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        // Distinct catalog pointers as well as equal contents: the list clone copies each catalog,
        // not the pointers.
        EXPECT_NE(copy.hashCatalogItems[i], list.hashCatalogItems[i]);
        expectSameCatalog(*copy.hashCatalogItems[i], *list.hashCatalogItems[i]);
    }
    // The copy outlives the original.
    JvtHashCatalogsListClean(&list);
    // Clean leaves the list's array pointer null.
    EXPECT_EQ(list.hashCatalogItems, nullptr);
    // {4, 5, 6} is the second digest of the first catalog; it is read only from the copy, after
    // the original is gone.
    EXPECT_EQ(bytesOf(copy.hashCatalogItems[0]->hashContainerItems[0].hashItems[1].digest), (Bytes{4, 5, 6}));

    // Destroy is given a list from the library's allocator, while the lists on the stack get
    // Clean.
    auto* heap = static_cast<JvtHashCatalogsList*>(NstdcAlloc(sizeof(JvtHashCatalogsList)));
    JvtHashCatalogsListInit(heap);
    // Swap exchanges whole contents: the heap list gets both catalogs and copy gets the empty
    // state.
    JvtHashCatalogsListSwap(heap, &copy);
    EXPECT_EQ(copy.hashCatalogItemsSize, 0u);
    EXPECT_EQ(heap->hashCatalogItemsSize, 2u);
    JvtHashCatalogsListDestroy(heap);
    // A null list is accepted by Destroy.
    JvtHashCatalogsListDestroy(nullptr);
    // copy is empty after the swap; cleaning it anyway matches how every stack list in this file
    // is closed.
    JvtHashCatalogsListClean(&copy);
}

// A failure while copying the second catalog leaves the destination as it
// was, and the half-built copy is released (LeakSanitizer).
TEST(JvtHashCatalogsList, FailedCloneLeavesTheDestination)
{
    // The first catalog is valid, so the clone has already copied it by the time it fails on the
    // second.
    JvtHashCatalogsList list;
    JvtHashCatalogsListInit(&list);
    ASSERT_EQ(JvtHashCatalogsListAddItem(&list, makeCatalog({{1}, {2}}, 0x01)), jvtOk);
    JvtHashCatalog* broken = makeCatalog({{3}}, 0x02);
    ASSERT_EQ(JvtHashCatalogsListAddItem(&list, broken), jvtOk);
    // The second catalog claims purposes it does not have.
    JvtHashCatalogVerificationResult& result = broken->verificationResults[0];
    // Both are saved so the real purposes array can be put back before cleaning; otherwise Clean
    // could not release it.
    JvtConstBlob* purposes = result.leafCertificatePurposes;
    const size_t purposesSize = result.leafCertificatePurposesSize;
    // The size stays 2 while the pointer is null, so the clone meets a count with no array behind
    // it.
    result.leafCertificatePurposes = nullptr;

    JvtHashCatalogsList dst;
    JvtHashCatalogsListInit(&dst);
    JvtHashCatalog* kept = makeCatalog({{8, 8}}, 0x08);
    ASSERT_EQ(JvtHashCatalogsListAddItem(&dst, kept), jvtOk);
    // The failure is reported as jvtErrInvalidArgument.
    EXPECT_EQ(JvtHashCatalogsListClone(&list, &dst), jvtErrInvalidArgument);
    ASSERT_EQ(dst.hashCatalogItemsSize, 1u);
    // The same catalog pointer is still there, not a replacement with equal contents.
    EXPECT_EQ(dst.hashCatalogItems[0], kept);
    EXPECT_EQ(bytesOf(kept->hashContainerItems[0].hashItems[0].digest), (Bytes{8, 8}));

    // Restored so that the list's Clean frees the purposes array and its blobs that makeCatalog
    // allocated.
    result.leafCertificatePurposes = purposes;
    result.leafCertificatePurposesSize = purposesSize;
    JvtHashCatalogsListClean(&list);
    JvtHashCatalogsListClean(&dst);
}

TEST(JvtHashCatalogRecords, SingleRecordsCloneAndSwap)
{
    JvtHashItem item;
    JvtHashItemInit(&item);
    item.digest = blobOf({1, 2});
    JvtHashItem other;
    JvtHashItemInit(&other);
    // The destination starts from Init, so there is nothing of its own to release.
    ASSERT_EQ(JvtHashItemClone(&item, &other), jvtOk);
    EXPECT_EQ(bytesOf(other.digest), (Bytes{1, 2}));
    // A separate buffer, so cleaning other below leaves item's digest intact.
    EXPECT_NE(other.digest.data, item.digest.data);
    JvtHashItemClean(&other);
    JvtHashItem empty;
    JvtHashItemInit(&empty);
    // Cloning an empty source clears the destination to {nullptr, 0}, as the next two checks
    // confirm.
    ASSERT_EQ(JvtHashItemClone(&empty, &item), jvtOk);  // replaces and frees {1, 2}
    EXPECT_EQ(item.digest.data, nullptr);
    EXPECT_EQ(item.digest.size, 0u);
    // A null source is refused.
    EXPECT_EQ(JvtHashItemClone(nullptr, &item), jvtErrInvalidArgument);

    JvtHashCatalog* catalog = makeCatalog({{5}}, 0x05);
    JvtHashCatalog copy;
    JvtHashCatalogInit(&copy);
    ASSERT_EQ(JvtHashCatalogClone(catalog, &copy), jvtOk);
    expectSameCatalog(*catalog, copy);
    JvtHashCatalog swapped;
    JvtHashCatalogInit(&swapped);
    // Swapping with a freshly Init'ed catalog moves the contents and leaves copy with no
    // containers.
    JvtHashCatalogSwap(&swapped, &copy);
    EXPECT_EQ(copy.hashContainerItemsSize, 0u);
    expectSameCatalog(*catalog, swapped);

    JvtHashCatalogVerificationResult result;
    JvtHashCatalogVerificationResultInit(&result);
    // The record clone keeps the null root serial null and leaves the empty purpose's data null,
    // without allocating for it.
    ASSERT_EQ(JvtHashCatalogVerificationResultClone(&catalog->verificationResults[0], &result), jvtOk);
    EXPECT_EQ(bytesOf(*result.leafCertificateSerialNumber), (Bytes{0x05}));
    EXPECT_EQ(result.rootCertificateSerialNumber, nullptr);
    EXPECT_EQ(result.leafCertificatePurposes[1].data, nullptr);
    JvtHashCatalogVerificationResultClean(&result);
    // The second Clean runs on an already cleaned record, so Clean has to cope with that state.
    JvtHashCatalogVerificationResultClean(&result);

    JvtHashContainer container;
    JvtHashContainerInit(&container);
    // The container is cloned on its own, outside any catalog.
    ASSERT_EQ(JvtHashContainerClone(&catalog->hashContainerItems[0], &container), jvtOk);
    EXPECT_EQ(container.digestAlgorithm, jvtGost3411_2012_256);
    JvtHashContainerClean(&container);

    // swapped lives on the stack and only needs Clean; catalog came from NstdcAlloc, so its struct
    // is freed after its contents.
    JvtHashCatalogClean(&swapped);
    JvtHashCatalogClean(catalog);
    NstdcFree(catalog);
}

TEST(JvtHashContainerFindByDigest, FirstMatchBySizeAndBytes)
{
    // Items are 0: {1, 2, 3}, 1: {1, 2}, 2: {} and 3: {1, 2}. This catalog is never added to a
    // list, unlike the one in the indexed test below.
    JvtHashCatalog* catalog = makeCatalog({{1, 2, 3}, {1, 2}, {}, {1, 2}}, 0x01);
    const JvtHashContainer* container = &catalog->hashContainerItems[0];
    const std::uint8_t digest[] = {1, 2, 3};
    // An exact size-and-bytes match at index 0.
    EXPECT_EQ(JvtHashContainerFindByDigest(container, digest, 3), &container->hashItems[0]);
    // Same prefix, other size: the two-byte item, the first of two equal ones.
    EXPECT_EQ(JvtHashContainerFindByDigest(container, digest, 2), &container->hashItems[1]);
    // Two empty digests are equal.
    EXPECT_EQ(JvtHashContainerFindByDigest(container, nullptr, 0), &container->hashItems[2]);
    const std::uint8_t other[] = {1, 2, 4};
    EXPECT_EQ(JvtHashContainerFindByDigest(container, other, 3), nullptr);
    // A null container gives null instead of an error code.
    EXPECT_EQ(JvtHashContainerFindByDigest(nullptr, digest, 3), nullptr);
    // Null data with a nonzero size matches nothing, not even the empty item.
    EXPECT_EQ(JvtHashContainerFindByDigest(container, nullptr, 3), nullptr);
    JvtHashContainer empty;
    JvtHashContainerInit(&empty);
    // A container with no items returns null even for an empty query.
    EXPECT_EQ(JvtHashContainerFindByDigest(&empty, nullptr, 0), nullptr);
    JvtHashCatalogClean(catalog);
    NstdcFree(catalog);
}

// Once its catalog is in a list a container is searched through its digest
// index: every digest still finds the first equal item in array order, with
// duplicates far apart, sizes that sort before and after one another, empty
// digests, and in a copy of the list.
TEST(JvtHashContainerFindByDigest, IndexedSearchFindsTheFirstInArrayOrder)
{
    // Length 1 + i % 3 and byte value i % 7 repeat every 21 indices, so before the insert below i
    // = 0, 21 and 42 all give the one-byte digest {0}: duplicates far apart in the array.
    std::vector<Bytes> digests;
    for (std::uint8_t i = 0; i < 60; ++i)
        digests.push_back(Bytes(1 + i % 3, static_cast<std::uint8_t>(i % 7)));  // each one 3 or 4 times
    // The empty digest at position 17 shifts every later one up by one, and the second empty at
    // the end is its duplicate.
    digests.insert(digests.begin() + 17, Bytes{});
    digests.push_back(Bytes{});
    // {0xFF} appears once and comes last in the array.
    digests.push_back(Bytes{0xFF});
    // The expected answer by a plain scan in array order: the index of the first equal digest, or
    // -1 when none is equal.
    auto firstOf = [&](const Bytes& digest) -> long
    {
        for (size_t i = 0; i < digests.size(); ++i)
            if (digests[i] == digest)
                return static_cast<long>(i);
        return -1;
    };
    // Every digest is queried, duplicates included, so each must lead to its first occurrence and
    // not to a later one.
    std::vector<Bytes> queries = digests;
    queries.push_back({0xFF, 0xFF});  // absent: after every other digest
    queries.push_back({0x00, 0x07});  // absent: between two present ones
    // Four zero bytes.
    queries.push_back(Bytes(4, 0));   // absent: longer than any

    JvtHashCatalogsList list;
    JvtHashCatalogsListInit(&list);
    JvtHashCatalog* catalog = makeCatalog(digests, 0x01);
    ASSERT_EQ(JvtHashCatalogsListAddItem(&list, catalog), jvtOk);
    JvtHashCatalogsList copy;
    JvtHashCatalogsListInit(&copy);
    // The copy must carry a working index of its own, not one pointing into the original.
    ASSERT_EQ(JvtHashCatalogsListClone(&list, &copy), jvtOk);
    for (const JvtHashCatalogsList* searched : {&list, &copy})
    {
        const JvtHashContainer* container = &searched->hashCatalogItems[0]->hashContainerItems[0];
        // Adding the catalog to a list, or cloning the list, leaves the container with a non-null
        // digestIndex.
        ASSERT_NE(container->digestIndex, nullptr);
        for (const Bytes& query : queries)
        {
            SCOPED_TRACE(testing::Message()
                         << "digest of " << query.size() << " bytes, first " << (query.empty() ? -1 : query[0]));
            const long first = firstOf(query);
            const JvtHashItem* found = JvtHashContainerFindByDigest(container, query.data(), query.size());
            // Compared by address, so returning a later item with equal bytes fails the test.
            EXPECT_EQ(found, first < 0 ? nullptr : &container->hashItems[first]);
        }
    }
    JvtHashCatalogsListClean(&copy);
    JvtHashCatalogsListClean(&list);
}

TEST(JvtHashContainerFindByDigest, DigestsAlikeInTheirFirstBytesAreTold)
{
    // 32-byte digests that share their first 8 or 31 bytes, or differ only in
    // the first: each finds itself and nothing else does.
    Bytes base(32);
    // Byte i is 0xA0 + i, so all 32 bytes differ from one another.
    for (std::size_t i = 0; i < base.size(); ++i)
        base[i] = static_cast<std::uint8_t>(0xA0 + i);
    Bytes late = base, last = base, first = base;
    // Each variant flips the low bit of a single byte: byte 8, byte 31 or byte 0.
    late[8] ^= 1;
    last[31] ^= 1;
    first[0] ^= 1;
    // base appears twice, at 3 and 4; its query must return item 3.
    JvtHashCatalog* catalog = makeCatalog({late, last, first, base, base}, 0x01);
    const JvtHashContainer* container = &catalog->hashContainerItems[0];
    EXPECT_EQ(JvtHashContainerFindByDigest(container, late.data(), 32), &container->hashItems[0]);
    EXPECT_EQ(JvtHashContainerFindByDigest(container, last.data(), 32), &container->hashItems[1]);
    EXPECT_EQ(JvtHashContainerFindByDigest(container, first.data(), 32), &container->hashItems[2]);
    EXPECT_EQ(JvtHashContainerFindByDigest(container, base.data(), 32), &container->hashItems[3]);
    Bytes absent = base;
    // Byte 20 differs from every item, all of which agree with base there.
    absent[20] ^= 1;
    EXPECT_EQ(JvtHashContainerFindByDigest(container, absent.data(), 32), nullptr);
    // A shorter digest equal to the others' beginning is not one of them.
    EXPECT_EQ(JvtHashContainerFindByDigest(container, base.data(), 8), nullptr);
    JvtHashCatalogClean(catalog);
    NstdcFree(catalog);
}

// The EncapsulatedContentInfo element of a signed data over |content|.
Bytes encapsulatedContentInfo(const Bytes& contentType, const Bytes& content)
{
    // Builds SEQUENCE { OBJECT IDENTIFIER, [0] EXPLICIT { OCTET STRING } } with BoringSSL's CBB.
    // EXPECT rather than ASSERT lets the helper return a value; if CBB_finish fails, data stays
    // null and size 0, and the result is empty.
    CBB cbb, seq, oid, explicitContent, octets;
    EXPECT_TRUE(CBB_init(&cbb, 64));
    EXPECT_TRUE(CBB_add_asn1(&cbb, &seq, CBS_ASN1_SEQUENCE));
    EXPECT_TRUE(CBB_add_asn1(&seq, &oid, CBS_ASN1_OBJECT));
    // contentType is added as the OID's body; CBB_add_asn1 above supplies its tag and length.
    EXPECT_TRUE(CBB_add_bytes(&oid, contentType.data(), contentType.size()));
    // A constructed, context-specific tag number 0: the explicit wrapper around the content.
    EXPECT_TRUE(CBB_add_asn1(&seq, &explicitContent, CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 0));
    EXPECT_TRUE(CBB_add_asn1(&explicitContent, &octets, CBS_ASN1_OCTETSTRING));
    EXPECT_TRUE(CBB_add_bytes(&octets, content.data(), content.size()));
    std::uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_TRUE(CBB_finish(&cbb, &data, &size));
    Bytes out(data, data + size);
    std::free(data);  // the builder's bytes come from the C library
    return out;
}

TEST(JvtCoreParseHashContainer, CatalogContentTypeOnly)
{
    // Two containers: the first holds the 0xAA and 0xBB digests, the second only the 0xCC one,
    // each 32 bytes.
    const Bytes container =
        kit::WriteHashContainer({{{}, {{Bytes(32, 0xAA), {}}, {Bytes(32, 0xBB), {}}}}, {{}, {{Bytes(32, 0xCC), {}}}}});
    const struct
    {
        const char* name;
        Bytes eci;
        JvtResult result;
    } kCases[] = {
        {"catalog type", encapsulatedContentInfo(kit::Oid(kit::kOidCatalogContent), container), jvtOk},
        // The embedded-signature type (...1800.3.3) is not a catalog.
        {"embedded type", encapsulatedContentInfo(kit::Oid(kit::kOidEmbeddedContent), container), jvtErrInvalidFormat},
        {"not a hash container", encapsulatedContentInfo(kit::Oid(kit::kOidCatalogContent), {0x04, 0x00}),
         jvtErrInvalidFormat},
        {"no content", nvs_test::hexBytes("30 0E 06 0C 2B 06 01 04 01 81 FD 59 8E 08 03 02"), jvtErrInvalidFormat},
        {"not an encapsulated content info", {0x30, 0x00}, jvtErrInvalidFormat},
    };
    // Each case gets a fresh list, which is cleaned whether the parse succeeded or not.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        AsndParsedHashContainerList list;
        AsndParsedHashContainerListInit(&list);
        EXPECT_EQ(JvtCoreParseHashContainer(AsndMakeCbs(c.eci.data(), c.eci.size()), &list), c.result);
        if (c.result == jvtOk)
        {
            // The parsed containers keep their order and their item counts.
            ASSERT_EQ(list.hashContainerItemsSize, 2u);
            EXPECT_EQ(list.hashContainerItems[0]->hashItemsSize, 2u);
            EXPECT_EQ(list.hashContainerItems[1]->hashItemsSize, 1u);
            const CBS& digest = list.hashContainerItems[1]->hashItems[0]->digest;
            EXPECT_EQ(Bytes(CBS_data(&digest), CBS_data(&digest) + CBS_len(&digest)), Bytes(32, 0xCC));
        }
        AsndParsedHashContainerListClean(&list);
    }
    const Bytes eci = encapsulatedContentInfo(kit::Oid(kit::kOidCatalogContent), container);
    // A valid input with a null output list is refused as an argument error.
    EXPECT_EQ(JvtCoreParseHashContainer(AsndMakeCbs(eci.data(), eci.size()), nullptr), jvtErrInvalidArgument);
}

}  // namespace
