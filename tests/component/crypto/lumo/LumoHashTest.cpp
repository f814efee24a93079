// Object hashing: whole objects, hashing-property chains, caches, and the
// GOST 2001 hashing context.  References: libgcrypt's Streebog-256 and GOST
// R 34.11-94 (test parameter set), and the cryptoc primitives called
// directly with an explicit start vector.
#include "lumo_test_util.h"

namespace lumo_test
{
namespace
{

// Hashes data in a single call with no callback, so the buffer must hold the whole message; the
// library allocates the digest, and the pointer and size it returns go to Take, which builds the
// Bytes. A failing call is recorded by the EXPECT, but the function still returns whatever Take
// makes of hash and size.
Bytes HashBuffer(HLUMO instance, Bytes data)
{
    void* hash = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(LUMO_HashObjectByBuffer(instance, data.data(), static_cast<std::uint32_t>(data.size()), nullptr, nullptr,
                                      &hash, &size),
              LUMO_ERR_OK);
    return Take(hash, size);
}

// The hash of a list holding one buffered object read through a callback,
// with the given hashing properties.
Bytes HashByList(HLUMO instance, StreamSource& source, std::size_t work, const std::vector<Bytes>& properties,
                 std::uint32_t* result = nullptr)
{
    // The work buffer has work bytes and starts empty; the callback fills it one chunk at a time
    // from source. Id 0 asks the list to pick a fresh id, so callers never need to choose one.
    List list = MakeList();
    Bytes buffer(work);
    HLUMOLISTOBJ obj = LUMO_ParList_AddBufferedObject(
        list.get(), 0, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &StreamSource::Callback, &source);
    EXPECT_NE(obj, nullptr);
    // Properties are set in vector order. HashingPropertiesChainInOrder shows that this order is
    // the order in which the library chains them, so reordering the vector changes the digest.
    for (const Bytes& p : properties)
        EXPECT_EQ(LUMO_ParList_SetObjectHashingProp(list.get(), obj, p.data(), static_cast<std::uint32_t>(p.size())),
                  LUMO_ERR_OK);
    void* hash = nullptr;
    std::uint32_t size = 0;
    std::uint32_t r = LUMO_HashObjectByList(instance, list.get(), &hash, &size);
    // Failure cases pass result and check the code themselves. Without it, any code but OK fails
    // the test at this point.
    if (result != nullptr)
    {
        *result = r;
    }
    else
    {
        EXPECT_EQ(r, LUMO_ERR_OK);
    }
    return Take(hash, size);
}

TEST(LumoHash2012, PlainHashIsStreebog256)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    // The inputs are 3, 1, 63, 64 and 100000 bytes long. They fall on both sides of Streebog's
    // 64-byte block, so a short tail, an exact block and many blocks are each compared with the
    // reference.
    const Bytes kData[] = {Text("abc"), Pattern(1, 2), Pattern(63, 3), Pattern(64, 4), Pattern(100000, 5)};
    for (const Bytes& data : kData)
    {
        SCOPED_TRACE(data.size());
        EXPECT_EQ(hexText(HashBuffer(instance.get(), data)), hexText(Streebog256(data)));
    }
}

TEST(LumoHash2012, ChunkedReadsGiveTheSameHash)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    const Bytes data = Pattern(5000, 9);
    // Each entry is the callback's bytes per read and the work buffer's size. {1, 16} forces 5000
    // one-byte reads, {7, 7} reads exactly a buffer at a time, {98, 4096} reads less than the
    // buffer holds, and {1 << 20, 1 << 20} delivers all 5000 bytes in one read.
    const struct
    {
        std::size_t chunk, work;
    } kReads[] = {{1, 16}, {7, 7}, {98, 4096}, {1 << 20, 1 << 20}};
    for (const auto& r : kReads)
    {
        SCOPED_TRACE(r.chunk);
        StreamSource source;
        source.data = data;
        source.chunk = r.chunk;
        EXPECT_EQ(hexText(HashByList(instance.get(), source, r.work, {})), hexText(Streebog256(data)));
        // After a successful pass the source must have seen the closing command, so the library
        // ends the stream and does not just stop reading.
        EXPECT_TRUE(source.Ended());
    }
}

TEST(LumoHash2012, HashingPropertiesChainInOrder)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    const Bytes data = Pattern(777, 1);
    // The mixed file name "a.txt" as UTF-16 units with the closing zero unit.
    const Bytes p1 = {'a', 0, '.', 0, 't', 0, 'x', 0, 't', 0, 0, 0};
    const Bytes p2 = Text("second");
    const Bytes h0 = Streebog256(data);
    // Each chaining step hashes the previous 32-byte digest followed by the property bytes as one
    // message: h1 = Streebog(h0 || p1) and h2 = Streebog(h1 || p2).
    const Bytes h1 = Streebog256(Concat({h0, p1}));
    const Bytes h2 = Streebog256(Concat({h1, p2}));

    StreamSource source;
    source.data = data;
    EXPECT_EQ(hexText(HashByList(instance.get(), source, 64, {p1})), hexText(h1));
    EXPECT_EQ(hexText(HashByList(instance.get(), source, 64, {p1, p2})), hexText(h2));
    // Swapping the two properties must change the digest, so the order of the properties is part
    // of the result and not only which properties are present.
    EXPECT_NE(hexText(HashByList(instance.get(), source, 64, {p2, p1})), hexText(h2));
}

TEST(LumoHash2012, HashObjectsChainAndCache)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    List list = MakeList();
    const Bytes h0 = Pattern(32, 6);
    const Bytes p = Text("name");
    // A hash object holds a ready 32-byte digest, so hashing the list reads no data and starts
    // chaining from h0. The expected value is Streebog(h0 || "name").
    HLUMOLISTOBJ obj = LUMO_ParList_AddObjectHash(list.get(), 2, h0.data(), 32);
    ASSERT_EQ(LUMO_ParList_SetObjectHashingProp(list.get(), obj, p.data(), 4), LUMO_ERR_OK);
    void* hash = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(LUMO_HashObjectByList(instance.get(), list.get(), &hash, &size), LUMO_ERR_OK);
    const Bytes first = Take(hash, size);
    EXPECT_EQ(hexText(first), hexText(Streebog256(Concat({h0, p}))));
    // A property added later does not change the cached value.
    ASSERT_EQ(LUMO_ParList_SetObjectHashingProp(list.get(), obj, "x", 1), LUMO_ERR_OK);
    ASSERT_EQ(LUMO_HashObjectByList(instance.get(), list.get(), &hash, &size), LUMO_ERR_OK);
    EXPECT_EQ(Take(hash, size), first);
    // The cache is per generation: a 2001 instance computes its own.
    Instance i2001 = MakeInstance(LUMO_GOST_2001);
    // The same list, with its cached 2012 value still in place, must give a different digest under
    // the 2001 instance.
    ASSERT_EQ(LUMO_HashObjectByList(i2001.get(), list.get(), &hash, &size), LUMO_ERR_OK);
    EXPECT_NE(Take(hash, size), first);
}

TEST(LumoHash2012, SizeQueryAndSmallBuffer)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    Bytes data = Text("abc");
    // A null output buffer makes this a size query. size comes back as 32, the length of a 256-bit
    // digest.
    std::uint32_t size = 0;
    EXPECT_EQ(LUMO_HashObjectByBufferGivenHashBuffer(instance.get(), data.data(), 3, nullptr, nullptr, nullptr, &size),
              LUMO_ERR_OK);
    EXPECT_EQ(size, 32u);
    Bytes small(16);
    // size is both input and output. A 16-byte capacity is below the 32 needed, so the call is
    // refused with INVALID_PARAMETER.
    size = 16;
    EXPECT_EQ(
        LUMO_HashObjectByBufferGivenHashBuffer(instance.get(), data.data(), 3, nullptr, nullptr, small.data(), &size),
        LUMO_ERR_INVALID_PARAMETER);
    Bytes out(40);
    // A larger buffer is accepted and size is cut back to 32, so only the first 32 of the 40 bytes
    // are compared with the reference.
    size = 40;
    EXPECT_EQ(
        LUMO_HashObjectByBufferGivenHashBuffer(instance.get(), data.data(), 3, nullptr, nullptr, out.data(), &size),
        LUMO_ERR_OK);
    EXPECT_EQ(size, 32u);
    out.resize(32);
    EXPECT_EQ(out, Streebog256(data));
}

TEST(LumoHash2012, CallbackFailures)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    // fail_read is the 1-based number of the read that fails, or -1 for none. end_expected says
    // whether the source should see the closing command.
    const struct
    {
        const char* what;
        bool fail_begin;
        int fail_read;
        bool end_expected;
    } kCases[] = {
        // A failing begin ends the pass without command 4.
        {"begin", true, -1, false},
        {"second read", false, 2, true},
        {"first read", false, 1, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        StreamSource source;
        source.data = Pattern(100, 1);
        source.chunk = 10;
        source.fail_begin = c.fail_begin;
        source.fail_read = c.fail_read;
        std::uint32_t result = 0;
        Bytes hash = HashByList(instance.get(), source, 10, {}, &result);
        // Whichever step fails, the code is CALLBACK_READ_ERROR and no digest is handed out. The
        // closing command still follows a failed read, but it is not sent after a failed begin.
        EXPECT_EQ(result, LUMO_ERR_CALLBACK_READ_ERROR);
        EXPECT_TRUE(hash.empty());
        EXPECT_EQ(source.Ended(), c.end_expected);
    }
}

// A callback that reports more bytes than the work buffer holds.
std::int32_t Overreporting(void*, void*, std::uint32_t size, std::uint32_t command)
{
    // Claims 100 bytes more than requested on every read and returns 0 for every other command.
    // With the 16-byte buffer below, each read reports 116 bytes.
    return command == LUMO_CB_READ ? static_cast<std::int32_t>(size) + 100 : 0;
}

TEST(LumoHash2012, CountBeyondTheWorkBufferIsAReadError)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    Bytes buffer(16);
    void* hash = nullptr;
    std::uint32_t size = 0;
    // A count larger than the work buffer is refused as a read error rather than hashed, and hash
    // is left null.
    EXPECT_EQ(LUMO_HashObjectByBuffer(instance.get(), buffer.data(), 16, &Overreporting, nullptr, &hash, &size),
              LUMO_ERR_CALLBACK_READ_ERROR);
    EXPECT_EQ(hash, nullptr);
}

TEST(LumoHashList, EmptyListAndUnsignedRegistry)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    List list = MakeList();
    // hash starts as a non-null sentinel, so the null check below shows that the call really wrote
    // null for an empty list.
    void* hash = reinterpret_cast<void*>(1);
    std::uint32_t size = 0;
    EXPECT_EQ(LUMO_HashObjectByList(instance.get(), list.get(), &hash, &size), LUMO_ERR_OK);
    EXPECT_EQ(hash, nullptr);
    // Parameters yield no hash and are passed over.
    LUMO_ParList_AddDWordParam(list.get(), 1, 1);
    EXPECT_EQ(LUMO_HashObjectByList(instance.get(), list.get(), &hash, &size), LUMO_ERR_OK);
    EXPECT_EQ(hash, nullptr);
    Bytes reg = Pattern(300, 2);
    LUMO_ParList_AddBufferedReg(list.get(), 1, reg.data(), 300, nullptr, nullptr);
    // The only object left is a buffered registry with no signature, and it makes the whole call
    // fail with SIGN_NOT_FOUND.
    EXPECT_EQ(LUMO_HashObjectByList(instance.get(), list.get(), &hash, &size), LUMO_ERR_SIGN_NOT_FOUND);
    // A null instance is refused with INVALID_PARAMETER.
    EXPECT_EQ(LUMO_HashObjectByList(nullptr, list.get(), &hash, &size), LUMO_ERR_INVALID_PARAMETER);
}

// ---- GOST 2001 -------------------------------------------------------------

TEST(LumoHash2001, PlainHashIsGostR3411_94WithTheTestParameters)
{
    Instance instance = MakeInstance(LUMO_GOST_2001);
    // The two messages of the standard's own examples, and others.
    const Bytes kData[] = {Text("This is message, length=32 bytes"),
                           Text("Suppose the original message has length = 50 bytes"), Text("abc"), Pattern(1000, 7)};
    for (const Bytes& data : kData)
    {
        SCOPED_TRACE(data.size());
        EXPECT_EQ(hexText(HashBuffer(instance.get(), data)), hexText(Gost94(data)));
    }
}

TEST(LumoHash2001, EmptyStreamHashesTheZeroBlock)
{
    Instance instance = MakeInstance(LUMO_GOST_2001);
    StreamSource source;  // delivers nothing
    // The empty-message value of the library's GOST R 34.11-94, which
    // processes one zero block (it differs from the published standard's).
    EXPECT_EQ(hexText(HashByList(instance.get(), source, 32, {})),
              "891d358a84c6033cf17bac82d77bb5d6791695a08ffce3768d39fbcacf8b29bd");
}

TEST(LumoHash2001, ChainingStartsFromThePreviousHash)
{
    Instance instance = MakeInstance(LUMO_GOST_2001);
    const Bytes data = Pattern(500, 3);
    const Bytes p1 = Text("one");
    const Bytes p2 = Text("two");
    const Bytes h0 = Gost94(data);
    // Gost94WithStart hashes p1 with h0 as the starting vector rather than zeros. So 2001 chaining
    // differs from 2012 chaining, which hashes h0 and the property together as one message.
    const Bytes h1 = Gost94WithStart(h0, p1);
    const Bytes h2 = Gost94WithStart(h1, p2);
    StreamSource source;
    source.data = data;
    // 33-byte reads cut across the 32-byte blocks of GOST R 34.11-94, so block boundaries fall
    // inside reads.
    source.chunk = 33;
    EXPECT_EQ(hexText(HashByList(instance.get(), source, 64, {p1})), hexText(h1));
    EXPECT_EQ(hexText(HashByList(instance.get(), source, 64, {p1, p2})), hexText(h2));

    // The chaining step itself: the start vector 1, 2, ..., 32 over "abc".
    Bytes start(32);
    for (int i = 0; i < 32; ++i)
        start[i] = static_cast<std::uint8_t>(i + 1);
    Bytes chained = start;
    // chained is read as the start vector and then overwritten in place with the new 32-byte
    // digest.
    ASSERT_EQ(LUMO_HashBufferToHash(instance.get(), p1.data(), 3, chained.data(), 32), LUMO_ERR_OK);
    EXPECT_EQ(hexText(chained), hexText(Gost94WithStart(start, p1)));
    // A hash of another size cannot be chained.
    Bytes wrong(20);
    // A 20-byte hash cannot serve as a 32-byte start vector, and the call reports
    // LUMO_ERR_CRIPTO_LIB.
    EXPECT_EQ(LUMO_HashBufferToHash(instance.get(), p1.data(), 3, wrong.data(), 20), LUMO_ERR_CRIPTO_LIB);
}

TEST(LumoHash2001, IntermediateHashLeavesTheRunningHashAlone)
{
    Instance instance = MakeInstance(LUMO_GOST_2001);
    LUMO_AbstractHashingContext* ctx = nullptr;
    ASSERT_EQ(LUMO_CreateHashingContext(instance.get(), &ctx), LUMO_ERR_OK);
    const Bytes a = Pattern(40, 1);
    const Bytes b = Pattern(70, 2);
    Bytes mid(32), end(32);
    // Neither 40 nor 70 is a multiple of the 32-byte block. So the intermediate value has to
    // finish a partial block, and the running state must still keep those 8 pending bytes for the
    // final digest of a||b.
    ASSERT_EQ(ctx->lpVtbl->UpdateHash(ctx, a.data(), 40), LUMO_ERR_OK);
    ASSERT_EQ(ctx->lpVtbl->GetIntermediateHash(ctx, mid.data()), LUMO_ERR_OK);
    ASSERT_EQ(ctx->lpVtbl->UpdateHash(ctx, b.data(), 70), LUMO_ERR_OK);
    ASSERT_EQ(ctx->lpVtbl->GetFinalHash(ctx, end.data()), LUMO_ERR_OK);
    ctx->lpVtbl->DestroyContext(ctx);
    EXPECT_EQ(hexText(mid), hexText(Gost94(a)));
    EXPECT_EQ(hexText(end), hexText(Gost94(Concat({a, b}))));
}

TEST(LumoHash2001, AContextThatCannotStartNeverYieldsAHash)
{
    // An instance without its generator state: the hash cannot start, and
    // every step says so instead of handing out a zero digest.
    HDATA bare = DATA_Add(nullptr, nullptr, LUMO_PID_INSTANCE, 0, 0);
    LUMO_AbstractHashingContext* ctx = nullptr;
    // Creating the context still succeeds; the failure only appears once a step runs.
    ASSERT_EQ(LUMO_CryptoC_CreateHashingContext(reinterpret_cast<HLUMO>(bare), &ctx), LUMO_ERR_OK);
    // out is prefilled with 0xAA, so the check below shows that neither Get call wrote a digest.
    Bytes out(32, 0xAA);
    EXPECT_EQ(ctx->lpVtbl->UpdateHash(ctx, "abc", 3), LUMO_ERR_CRIPTO_LIB);
    EXPECT_EQ(ctx->lpVtbl->GetIntermediateHash(ctx, out.data()), LUMO_ERR_CRIPTO_LIB);
    EXPECT_EQ(ctx->lpVtbl->GetFinalHash(ctx, out.data()), LUMO_ERR_CRIPTO_LIB);
    EXPECT_EQ(out, Bytes(32, 0xAA));
    ctx->lpVtbl->DestroyContext(ctx);
    DATA_Remove(bare, nullptr);
}

}  // namespace
}  // namespace lumo_test
