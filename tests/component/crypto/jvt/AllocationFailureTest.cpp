// Every allocation of the lists, parsed objects, catalog records and digests
// made to fail in turn: each operation must then report a failure, leave its
// outputs as they were, and give back every byte it took. This executable
// links the refusing allocation shims (RefusingAllocator.cpp) in place of
// the library's: they count live blocks and can refuse the n-th request.
#include "jvt_parsed_hash_container.h"
#include "jvt_parsed_objects.h"
#include "jvt_util.h"
#include "nstdc.h"

#include "HexBytes.h"
#include "cert_builder.h"
#include "cmskit.h"

#include "RefusingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using refusing_allocator::g_failAt;
using refusing_allocator::g_live;
using refusing_allocator::g_requests;

namespace
{

namespace cb = nvs::certbuilder;
namespace kit = nvs::cmskit;
using Bytes = std::vector<std::uint8_t>;
using nvs::testsigner::SigningKey;

// Inside an operation: work that sets up the next round, outside the count.
struct Unrefused
{
    // The initializers capture the round's refusal point and request count before the body clears
    // g_failAt, so no refusal applies only while the guard lives. The destructor puts both back,
    // so setup work done inside an operation is neither refused nor counted toward the round's
    // requests.
    long failAt = g_failAt;
    long requests = g_requests;
    Unrefused() { g_failAt = -1; }
    ~Unrefused()
    {
        g_failAt = failAt;
        g_requests = requests;
    }
};

CBS view(const Bytes& bytes)
{
    return AsndMakeCbs(bytes.data(), bytes.size());
}

// Runs |operation| with the 0th, 1st, 2nd ... allocation refused until it
// runs without a refusal. Each refused run must fail with one of |failures|
// and leave no block behind; the last run must succeed and clean up too.
// Returns the number of allocations the operation needs.
long everyRefusal(const std::function<JvtResult()>& operation, std::vector<JvtResult> failures)
{
    // Round n refuses request n, counting from 0. For an operation that makes three requests,
    // rounds 0, 1 and 2 each see a refusal. Round 3 sees g_requests == 3, which is not above 3, so
    // it is the clean run and 3 is returned.
    for (long n = 0;; ++n)
    {
        SCOPED_TRACE(testing::Message() << "refusing allocation " << n);
        // Live blocks are sampled per round, so blocks held across rounds, such as a kept catalog
        // or a parsed root certificate, do not count as left behind.
        const long live = g_live;
        g_requests = 0;
        g_failAt = n;
        const JvtResult result = operation();
        // Refusals stop as soon as the operation returns, so nothing done for the checks or the
        // next round is refused.
        g_failAt = -1;
        EXPECT_EQ(g_live, live) << "blocks left behind";
        // If the operation made no more than n requests, request n was never reached and nothing
        // was refused, so this is the run that must succeed.
        if (g_requests <= n)
        {
            EXPECT_EQ(result, jvtOk);
            return n;
        }
        EXPECT_NE(std::find(failures.begin(), failures.end(), result), failures.end()) << "result " << result;
        // This bound ends the test with a failure if the operation's request count keeps growing
        // with n, instead of looping forever.
        if (n > 100000)
        {
            ADD_FAILURE() << "no end";
            return n;
        }
    }
}

struct Fixtures
{
    // The keys and certificates are built once and shared through fixtures(). The leaf and TSA
    // certificates are both issued under rootKey, and the leaf alone carries two custom purposes.
    std::shared_ptr<const SigningKey> rootKey = std::make_shared<SigningKey>(SigningKey::generate(1));
    std::shared_ptr<const SigningKey> leafKey = std::make_shared<SigningKey>(SigningKey::generate(1));
    std::shared_ptr<const SigningKey> tsaKey = std::make_shared<SigningKey>(SigningKey::generate(1));
    Bytes root = cb::build(cb::rootDescription(*rootKey, "Refusal root"));
    Bytes leaf = cb::build(
        [&]
        {
            cb::CertificateDescription d = cb::issuedDescription(*leafKey, "Refusal leaf", *rootKey, "Refusal root");
            d.customPurposes = cb::OidList{{"1.2.643.100.1", "1.2.643.100.2"}};
            return d;
        }());
    Bytes tsa = cb::build(cb::issuedDescription(*tsaKey, "Refusal TSA", *rootKey, "Refusal root"));

    // This builds a SignedData over a two-item hash container with two signers, one keyed by the
    // leaf and one by the TSA. The first signer also gets an extra unsigned attribute with two
    // equal values, so the parse has more attribute lists to allocate.
    Bytes signedData()
    {
        kit::SignedDataPlan plan;
        plan.contentType = kit::Oid(kit::kOidCatalogContent);
        plan.content = kit::WriteHashContainer({{{}, {{Bytes(32, 1), {}}, {Bytes(32, 2), {}}}}});
        plan.certificates = {leaf, tsa, root};
        plan.signers = {kit::ValidSigner({leaf, leafKey}, {tsa, tsaKey}, {tsa}),
                        kit::ValidSigner({tsa, tsaKey}, {tsa, tsaKey}, {tsa})};
        const Bytes value = {0x02, 0x01, 0x01};
        plan.signers[0].signerInfo.extraUnsignedAttributes = {
            kit::Attribute(kit::Oid("1.2.643.100.9"), {value, value})};
        return kit::WriteSignedData(plan);
    }
};

Fixtures& fixtures()
{
    // The function-local static is built on first use, and every test calls fixtures() before its
    // refusal rounds begin.
    static Fixtures f;
    return f;
}

TEST(JvtAllocationRefusals, Lists)
{
    everyRefusal(
        []
        {
            JvtList* list = nullptr;
            // The list frees the items it holds with NstdcFree when destroyed. An item whose push
            // fails is still the caller's and is freed here, or the refused push would leave it
            // behind.
            JvtResult r = JvtListCreate(&list, [](void* item) { NstdcFree(item); });
            for (int i = 0; r == jvtOk && i < 3; ++i)
            {
                void* item = NstdcAlloc(8);
                if (item == nullptr)
                    r = jvtErrBadAlloc;
                else if ((r = JvtListPushBack(list, item)) != jvtOk)
                    NstdcFree(item);
            }
            JvtListDestroy(list);
            return r;
        },
        {jvtErrBadAlloc});
    everyRefusal(
        []
        {
            JvtListUint32* list = nullptr;
            // Three front insertions on the uint32 list. Any refusal among them must surface as
            // jvtErrBadAlloc.
            JvtResult r = JvtListUint32Create(&list);
            for (uint32_t i = 0; r == jvtOk && i < 3; ++i)
                r = JvtListUint32PushFront(list, i);
            JvtListUint32Destroy(list);
            return r;
        },
        {jvtErrBadAlloc});
}

TEST(JvtAllocationRefusals, SignedDataWithTokens)
{
    const Bytes der = fixtures().signedData();
    // A refused allocation in this parse may surface as jvtErrInvalidFormat as well as
    // jvtErrBadAlloc, so both are accepted.
    const long needed = everyRefusal(
        [&]
        {
            JvtParsedSignedData* parsed = nullptr;
            JvtResult r = JvtParsedSignedData_Create(&parsed);
            if (r != jvtOk)
                return r;
            // If this parse fails, the loop below is skipped: its iterator starts as nullptr and
            // the r == jvtOk test ends the loop before any list call.
            r = JvtParseSignedData(view(der), parsed);
            // Each signer's time-stamp token as well.
            for (JvtListIterator it = r == jvtOk ? JvtListGetBegin(parsed->signerInfos) : nullptr;
                 r == jvtOk && it != JvtListGetEnd(parsed->signerInfos); it = JvtListIteratorGetNext(it))
            {
                const auto* signer = static_cast<const JvtParsedSignerInfo*>(JvtListIteratorGetItem(it));
                JvtParsedSignedData* token = nullptr;
                // Each signer's token gets its own parsed object, destroyed in the same iteration
                // whether or not its parse succeeded. A refusal in a later signer therefore leaves
                // no earlier token behind.
                r = JvtParsedSignedData_Create(&token);
                if (r == jvtOk)
                    r = ParseCounterSignatureSignedData(LocateCounterSignatureAttribute(&signer->parsedUnsignedAttrs),
                                                        token);
                JvtParsedSignedData_Destroy(token);
            }
            JvtParsedSignedData_Destroy(parsed);
            return r;
        },
        {jvtErrBadAlloc, jvtErrInvalidFormat});
    EXPECT_GT(needed, 30);  // the refusals reached deep into the parse
}

TEST(JvtAllocationRefusals, Certificates)
{
    Fixtures& f = fixtures();
    everyRefusal(
        [&]
        {
            const JvtCertificate certs[] = {
                {f.root.data(), f.root.size()}, {f.leaf.data(), f.leaf.size()}, {f.tsa.data(), f.tsa.size()}};
            JvtParsedCertificate* array = nullptr;
            // All three certificates are parsed into one array. A failed call must leave array
            // null, which the check below asserts before the destroy.
            const JvtResult r = ParsedCertificateArray_Create(certs, 3, &array);
            if (r != jvtOk)
            {
                EXPECT_EQ(array, nullptr);
            }
            ParsedCertificateArray_Destroy(array, 3);
            return r;
        },
        {jvtErrBadAlloc, jvtErrInvalidFormat});

    // A target that already holds a certificate keeps it when a parse fails.
    JvtParsedCertificate cert;
    JvtParsedCertificate_Init(&cert);
    // The target holds the root before the rounds, so each round's live count already includes the
    // root's blocks.
    ASSERT_EQ(JvtParsedCertificate_Parse(f.root.data(), f.root.size(), &cert), jvtOk);
    everyRefusal(
        [&]
        {
            const JvtResult r = JvtParsedCertificate_Parse(f.leaf.data(), f.leaf.size(), &cert);
            // A failed parse must leave the root's body in place; a successful one replaces it
            // with the leaf's.
            const Bytes& expected = r == jvtOk ? f.leaf : f.root;
            EXPECT_EQ(Bytes(cert.body.data, cert.body.data + cert.body.size), expected);
            // After a success the target goes back to the root, so every round starts from the
            // same target and the same live count.
            if (r == jvtOk)
            {
                Unrefused guard;  // back to the root for the next round
                EXPECT_EQ(JvtParsedCertificate_Parse(f.root.data(), f.root.size(), &cert), jvtOk);
            }
            return r;
        },
        {jvtErrBadAlloc, jvtErrInvalidFormat});
    JvtParsedCertificate_Clean(&cert);
}

JvtHashCatalog* makeCatalog(std::uint8_t seed)
{
    // The staging shell is allocated with calloc and freed with std::free. Only its contents come
    // from the clone, and the shell is copied into an NstdcAlloc block before returning.
    JvtHashCatalog* catalog = static_cast<JvtHashCatalog*>(std::calloc(1, sizeof(JvtHashCatalog)));
    // Built through a clone of stack records, so that every block is the
    // library's own.
    JvtConstBlob digests[] = {{nullptr, 0}, {nullptr, 0}};
    // Each catalog gets two digests, {seed, 1} and {seed, 2, 3}. With seed 5 these are the first
    // and second digests looked up in DigestIndexFallsBackToTheScan.
    std::uint8_t d0[] = {seed, 1};
    std::uint8_t d1[] = {seed, 2, 3};
    digests[0] = {d0, sizeof(d0)};
    digests[1] = {d1, sizeof(d1)};
    JvtHashItem items[] = {{digests[0]}, {digests[1]}};
    JvtHashContainer container = {jvtGost3411_2012_256, items, 2, nullptr};
    std::uint8_t serial[] = {seed};
    JvtConstBlob serialBlob = {serial, sizeof(serial)};
    std::uint8_t purpose[] = {0x2A, 0x03};
    // The second purpose is empty, so the clone also copies a zero-length blob.
    JvtConstBlob purposes[] = {{purpose, sizeof(purpose)}, {nullptr, 0}};
    JvtHashCatalogVerificationResult result = {&serialBlob, &serialBlob, purposes, 2, 0x3, 0x2};
    JvtHashCatalog source = {&container, 1, &result, 1};
    JvtHashCatalogInit(catalog);
    EXPECT_EQ(JvtHashCatalogClone(&source, catalog), jvtOk);
    // The returned catalog lives entirely in NstdcAlloc blocks. Callers release it with
    // JvtHashCatalogClean and NstdcFree, or by adding it to a list and cleaning the list.
    JvtHashCatalog* owned = static_cast<JvtHashCatalog*>(NstdcAlloc(sizeof(JvtHashCatalog)));
    *owned = *catalog;
    std::free(catalog);
    return owned;
}

TEST(JvtAllocationRefusals, CatalogRecords)
{
    JvtHashCatalogsList list;
    JvtHashCatalogsListInit(&list);
    // The source list holds two catalogs, and dst holds one, kept, so a failed clone can be
    // checked for leaving dst untouched.
    ASSERT_EQ(JvtHashCatalogsListAddItem(&list, makeCatalog(1)), jvtOk);
    ASSERT_EQ(JvtHashCatalogsListAddItem(&list, makeCatalog(2)), jvtOk);

    JvtHashCatalogsList dst;
    JvtHashCatalogsListInit(&dst);
    JvtHashCatalog* kept = makeCatalog(9);
    ASSERT_EQ(JvtHashCatalogsListAddItem(&dst, kept), jvtOk);
    everyRefusal(
        [&]
        {
            // On success dst holds the source's two catalogs, not three, so the clone replaces
            // what dst held.
            const JvtResult r = JvtHashCatalogsListClone(&list, &dst);
            if (r != jvtOk)
            {
                // The destination is as it was.
                EXPECT_EQ(dst.hashCatalogItemsSize, 1u);
                // The check is on the very same pointer, not just an equal catalog.
                EXPECT_EQ(dst.hashCatalogItems[0], kept);
                return r;
            }
            EXPECT_EQ(dst.hashCatalogItemsSize, 2u);
            // Back to the one catalog for the next round.
            Unrefused guard;
            // dst is cleaned and rebuilt under the guard, so the next round starts with one
            // catalog and the same live count, and none of these requests are refused.
            JvtHashCatalogsListClean(&dst);
            kept = makeCatalog(9);
            EXPECT_EQ(JvtHashCatalogsListAddItem(&dst, kept), jvtOk);
            return r;
        },
        {jvtErrBadAlloc});

    // Adding: a refused array leaves the list and the catalog the caller's.
    JvtHashCatalog* extra = makeCatalog(3);
    // Request 0 of this add is refused, and the add must fail with the list still at two. The
    // extra catalog remains the caller's, which cleans and frees it below.
    g_requests = 0;
    g_failAt = 0;
    EXPECT_EQ(JvtHashCatalogsListAddItem(&list, extra), jvtErrBadAlloc);
    g_failAt = -1;
    EXPECT_EQ(list.hashCatalogItemsSize, 2u);
    JvtHashCatalogClean(extra);
    NstdcFree(extra);

    JvtHashCatalogsListClean(&list);
    JvtHashCatalogsListClean(&dst);
}

// A catalog added to a list gets a digest index for each container; when that
// allocation is refused the catalog is still added and its look-ups scan,
// with the same answers.
TEST(JvtAllocationRefusals, DigestIndexFallsBackToTheScan)
{
    for (const long refused : {-1L, 1L})  // none, or the index after the list's array
    {
        SCOPED_TRACE(refused);
        JvtHashCatalogsList list;
        JvtHashCatalogsListInit(&list);
        JvtHashCatalog* catalog = makeCatalog(5);
        g_requests = 0;
        g_failAt = refused;
        // The add makes exactly two requests in both passes: request 0 and request 1. Refusing
        // request 1 must still return jvtOk.
        EXPECT_EQ(JvtHashCatalogsListAddItem(&list, catalog), jvtOk);
        g_failAt = -1;
        EXPECT_EQ(g_requests, 2);
        ASSERT_EQ(list.hashCatalogItemsSize, 1u);
        const JvtHashContainer* container = &catalog->hashContainerItems[0];
        // The digest index is null exactly when its allocation was refused.
        EXPECT_EQ(container->digestIndex == nullptr, refused >= 0);
        const std::uint8_t first[] = {5, 1};
        const std::uint8_t second[] = {5, 2, 3};
        // absent differs from second only in its last byte, so finding nothing shows the look-up
        // compares the whole digest.
        const std::uint8_t absent[] = {5, 2, 4};
        EXPECT_EQ(JvtHashContainerFindByDigest(container, first, sizeof(first)), &container->hashItems[0]);
        EXPECT_EQ(JvtHashContainerFindByDigest(container, second, sizeof(second)), &container->hashItems[1]);
        EXPECT_EQ(JvtHashContainerFindByDigest(container, absent, sizeof(absent)), nullptr);
        JvtHashCatalogsListClean(&list);
    }
}

TEST(JvtAllocationRefusals, AttributesAndHashContainer)
{
    const Bytes attributes =
        nvs_test::hexBytes("A1 1B 30 0C 06 02 2A 03 31 06 02 01 05 04 01 07 30 0B 06 02 2A 03 31 05 02 03 01 00 01");
    everyRefusal(
        [&]
        {
            JvtParsedAttributes parsed;
            JvtResult r = JvtParsedAttributesInit(&parsed);
            if (r != jvtOk)
                return r;
            // The attributes are read under context tag [1]. A refused allocation may surface as
            // jvtErrBadAlloc or jvtErrInvalidFormat.
            r = JvtParseAttributes(view(attributes), AsndConstructContextSpecificTag(1), &parsed);
            JvtParsedAttributesDestroy(&parsed);
            return r;
        },
        {jvtErrBadAlloc, jvtErrInvalidFormat});

    // SEQUENCE { catalog type, [0] { OCTET STRING hash container } }
    Bytes container;
    {
        std::vector<kit::HashItem> items;
        // Twenty items of 32 bytes each, item i filled with the byte i.
        for (std::uint8_t i = 0; i < 20; ++i)
            items.push_back({Bytes(32, i), {}});
        container = kit::WriteHashContainer({{{}, items}});
    }
    CBB cbb, seq, oid, explicitContent, octets;
    ASSERT_TRUE(CBB_init(&cbb, 64));
    ASSERT_TRUE(CBB_add_asn1(&cbb, &seq, CBS_ASN1_SEQUENCE));
    ASSERT_TRUE(CBB_add_asn1(&seq, &oid, CBS_ASN1_OBJECT));
    const Bytes type = kit::Oid(kit::kOidCatalogContent);
    ASSERT_TRUE(CBB_add_bytes(&oid, type.data(), type.size()));
    ASSERT_TRUE(CBB_add_asn1(&seq, &explicitContent, CBS_ASN1_CONTEXT_SPECIFIC | CBS_ASN1_CONSTRUCTED | 0));
    ASSERT_TRUE(CBB_add_asn1(&explicitContent, &octets, CBS_ASN1_OCTETSTRING));
    ASSERT_TRUE(CBB_add_bytes(&octets, container.data(), container.size()));
    std::uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(CBB_finish(&cbb, &data, &size));
    const Bytes eci(data, data + size);
    std::free(data);  // the builder's block came from the C library directly
    // For this parse, jvtErrInvalidFormat is the only failure accepted in a refused round.
    everyRefusal(
        [&]
        {
            AsndParsedHashContainerList list;
            AsndParsedHashContainerListInit(&list);
            const JvtResult r = JvtCoreParseHashContainer(view(eci), &list);
            AsndParsedHashContainerListClean(&list);
            return r;
        },
        {jvtErrInvalidFormat});
}

TEST(JvtAllocationRefusals, Digests)
{
    // The library is set up before the rounds, so its own allocations are neither refused nor part
    // of any round's count.
    ASSERT_EQ(JvtInitializeLibrary(), jvtOk);
    const Bytes data(100, 0x5A);
    everyRefusal(
        [&]
        {
            std::uint8_t* digest = nullptr;
            size_t size = 0;
            const JvtResult r = JvtCalculateDataDigest(jvtGost3411_2012_256, view(data), &digest, &size);
            if (r != jvtOk)
            {
                // A failed digest must leave the output pointer null.
                EXPECT_EQ(digest, nullptr);
            }
            NstdcFree(digest);
            return r;
        },
        {jvtErrBadAlloc});
    JvtDeInitializeLibrary();
}

}  // namespace
