/*
 * Component tests for the urx containers and helpers: vector_t growth, storage, limits and
 * exception safety, byte range ordering and construction, optional_t, aligned storage and the
 * memory utilities. Most vector tests allocate through a FakeAllocator wrapped in an
 * abi_v1_allocator, so they can count allocations, see each requested size and check, once the
 * inner block closes, that every block came back. Fragile's static counters are shared by the
 * strong-guarantee test and the construct_fill check; copies and throwAt are set before each use,
 * and live is expected to be at zero between tests. The empty-optional test relies on
 * TrapCounter's SIGTRAP handler to carry on past the assertion it provokes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeAllocator.h"
#include "HexBytes.h"
#include "TrapCounter.h"
#include "aligned_storage.h"
#include "optional_t.h"
#include "range_t.h"
#include "vector_t.h"

namespace
{

using urx::types::blob_t;
using urx::types::const_blob_range_t;
using urx::types::vector_t;
using urx_test::FakeAllocator;

// Copies the elements into a std::vector so whole contents compare with EXPECT_EQ and print on
// failure.
template <class T> std::vector<T> contents(const vector_t<T>& v)
{
    return std::vector<T>(v.begin(), v.end());
}

// Growth: at least the needed size, otherwise double, never below 4; sized
// and list constructors allocate exactly.
TEST(UrxVector, GrowthTable)
{
    // Each case builds a vector, appends add copies of 0xAB and checks the capacity chosen.
    // Example: sized 5 + 1 needs 6 and doubling gives 10, so 10 wins; sized 1 + 1 needs 2 and
    // doubling gives 2, so the floor raises it to 4.
    struct
    {
        const char* name;
        std::function<blob_t(const urx::abi_v1_allocator&)> make;
        size_t capacityBefore;
        size_t add;
        size_t capacityAfter;
    } const kCases[] = {
        {"empty + 1", [](auto& a) { return blob_t(a); }, 0, 1, 4},
        {"empty + 5", [](auto& a) { return blob_t(a); }, 0, 5, 5},
        {"list of 3 + 10",
         [](auto& a) {
             return blob_t({1, 2, 3}, a);
         },
         3, 10, 13},
        {"list of 3 + 1",
         [](auto& a) {
             return blob_t({1, 2, 3}, a);
         },
         3, 1, 6},
        {"full 8 + 1",
         [](auto& a) {
             return blob_t({1, 2, 3, 4, 5, 6, 7, 8}, a);
         },
         8, 1, 16},
        {"sized 5 + 1", [](auto& a) { return blob_t(5, a); }, 5, 1, 10},
        {"sized 1 + 1", [](auto& a) { return blob_t(1, a); }, 1, 1, 4},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // A fresh fake per case, so one case's counts and requests never reach the next.
        FakeAllocator fake;
        {
            // The allocator and the vector live in an inner block so the leak checks below run
            // after both are destroyed.
            const urx::abi_v1_allocator allocator(&fake);
            blob_t v = c.make(allocator);
            EXPECT_EQ(v.capacity(), c.capacityBefore);
            const size_t sizeBefore = v.size();
            const size_t allocationsBefore = fake.allocations();
            v.append(c.add, uint8_t{0xAB});
            EXPECT_EQ(v.size(), sizeBefore + c.add);
            EXPECT_EQ(v.capacity(), c.capacityAfter);
            // Growth takes exactly one allocation, and the last request the fake saw equals the
            // new capacity.
            EXPECT_EQ(fake.allocations(), allocationsBefore + 1);
            EXPECT_EQ(fake.requests.back(), c.capacityAfter);
            EXPECT_EQ(v.back(), 0xAB);
        }
        // Nothing is left allocated, no block was freed that the fake never handed out, and its
        // refs count is back at zero.
        EXPECT_TRUE(fake.live.empty());
        EXPECT_EQ(fake.unknownFrees, 0u);
        EXPECT_EQ(fake.refs, 0u);
    }
}

TEST(UrxVector, ConstructionAndStorage)
{
    FakeAllocator fake;
    {
        const urx::abi_v1_allocator allocator(&fake);
        // Empty and zero-sized vectors hold no block, and neither makes an allocation.
        blob_t empty(allocator);
        EXPECT_EQ(empty.data(), nullptr);
        EXPECT_EQ(empty.capacity(), 0u);
        blob_t none(0, allocator);
        EXPECT_EQ(none.data(), nullptr);
        EXPECT_EQ(fake.allocations(), 0u);

        blob_t zeros(5, allocator);
        EXPECT_EQ(contents(zeros), std::vector<uint8_t>(5, 0));
        EXPECT_EQ(zeros.capacity(), 5u);

        // default_init gives 7 elements without a fill, still sized exactly.
        blob_t raw(7, urx::default_init, allocator);
        EXPECT_EQ(raw.size(), 7u);
        EXPECT_EQ(raw.capacity(), 7u);

        // clear keeps the block, so appending 5 into capacity 5 makes no new allocation.
        zeros.clear();
        EXPECT_EQ(zeros.capacity(), 5u);
        const size_t before = fake.allocations();
        zeros.append({1, 2, 3, 4, 5});
        EXPECT_EQ(fake.allocations(), before);

        // Moving hands the block over and leaves the source with no data.
        blob_t moved(std::move(zeros));
        EXPECT_EQ(zeros.data(), nullptr);
        EXPECT_EQ(contents(moved), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
        blob_t assigned(allocator);
        assigned = std::move(moved);
        EXPECT_EQ(assigned.size(), 5u);
        // A copy keeps the same memory resource as its source.
        blob_t copy(assigned);
        EXPECT_EQ(contents(copy), contents(assigned));
        EXPECT_EQ(copy.get_allocator().resource(), &fake);
    }
    EXPECT_TRUE(fake.live.empty());
    EXPECT_EQ(fake.refs, 0u);
}

TEST(UrxVector, LimitsThrowLengthErrorAndChangeNothing)
{
    vector_t<uint64_t> v{1, 2};
    const uint64_t* data = v.data();
    // Counts are not constants, so that the compiler does not look into the
    // fills that the size checks never reach.
    volatile size_t allElements = v.max_size();
    try
    {
        // Size 2 plus max_size elements is past the limit, so append throws, and the checks after
        // show the data pointer, contents and capacity unchanged.
        v.append(allElements, uint64_t{0});
        FAIL() << "no exception";
    }
    catch (const std::length_error& e)
    {
        EXPECT_STREQ(e.what(), "vector::append");
    }
    EXPECT_EQ(v.data(), data);
    EXPECT_EQ(contents(v), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(v.capacity(), 2u);

    try
    {
        v.reserve(v.max_size() + 1);
        FAIL() << "no exception";
    }
    catch (const std::length_error& e)
    {
        EXPECT_STREQ(e.what(), "vector::reserve");
    }
    try
    {
        volatile size_t tooMany = vector_t<uint64_t>::max_size() + 1;
        vector_t<uint64_t> huge(tooMany);
        FAIL() << "no exception";
    }
    catch (const std::length_error& e)
    {
        // The sized constructor reports its limit as construct, unlike the vector:: names used by
        // append and reserve.
        EXPECT_STREQ(e.what(), "construct");
    }
    // For 1-byte elements the limit is the whole size_t range.
    EXPECT_EQ(blob_t::max_size(), std::numeric_limits<size_t>::max());
}

TEST(UrxVector, AllocationFailureChangesNothing)
{
    FakeAllocator fake;
    {
        const urx::abi_v1_allocator allocator(&fake);
        blob_t v({1, 2, 3}, allocator);
        // With failAfter at 0 the fake refuses the allocations below, so push_back and reserve on
        // a full vector of capacity 3 both throw bad_alloc and keep the old block.
        fake.failAfter = 0;
        const uint8_t* data = v.data();
        EXPECT_THROW(v.push_back(4), std::bad_alloc);
        EXPECT_THROW(v.reserve(100), std::bad_alloc);
        EXPECT_EQ(v.data(), data);
        EXPECT_EQ(contents(v), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(v.capacity(), 3u);
        // try_push_back reports the same failure as a null pointer instead of throwing.
        EXPECT_EQ(v.try_push_back(4), nullptr);
        fake.failAfter = -1;
    }
    EXPECT_TRUE(fake.live.empty());
}

// An element whose copy throws on the Nth copy made; it has no move, so
// relocation copies too.
struct Fragile
{
    // live counts Fragile objects built and not yet destroyed; a copy that throws never adds to
    // it.
    static int live;
    static int copies;
    // Copies are numbered from 1 after copies is reset, so throwAt 0 never throws.
    static int throwAt;

    explicit Fragile(int v) : value(v) { ++live; }
    Fragile(const Fragile& other) : value(other.value)
    {
        if (++copies == throwAt)
            throw std::runtime_error("copy refused");
        ++live;
    }
    Fragile& operator=(const Fragile&) = default;
    ~Fragile() { --live; }

    int value;
};
int Fragile::live = 0;
int Fragile::copies = 0;
int Fragile::throwAt = 0;

std::vector<int> values(const vector_t<Fragile>& v)
{
    std::vector<int> out;
    for (const Fragile& f : v)
        out.push_back(f.value);
    return out;
}

TEST(UrxVector, StrongGuaranteeWhenTheNthCopyThrows)
{
    // Reallocating: 3 new copies, then 4 relocated by copy (7 in all).
    // In place: 3 new copies into spare room.
    for (const bool realloc : {true, false})
    {
        // Realloc: reserve(4) and 4 elements leave no room, so appending 3 needs 7 and moves to a
        // new block; in place: reserve(8) leaves room for all 3. n walks every copy the append
        // makes, 7 or 3.
        for (int n = 1; n <= (realloc ? 7 : 3); ++n)
        {
            SCOPED_TRACE(testing::Message() << (realloc ? "realloc" : "in place") << ", throw at copy " << n);
            FakeAllocator fake;
            {
                const urx::abi_v1_allocator allocator(&fake);
                vector_t<Fragile> v(allocator);
                v.reserve(realloc ? 4 : 8);
                for (int i = 0; i < 4; ++i)
                    v.emplace_back(i);
                const int liveBefore = Fragile::live;
                const Fragile* data = v.data();
                const size_t capacity = v.capacity();
                // Block count before the append, to show that a block taken by the failed append
                // is given back.
                const size_t blocks = fake.live.size();
                Fragile::copies = 0;
                Fragile::throwAt = n;
                const Fragile extra(9);
                EXPECT_THROW(v.append(3, extra), std::runtime_error);
                Fragile::throwAt = 0;
                EXPECT_EQ(values(v), (std::vector<int>{0, 1, 2, 3}));
                EXPECT_EQ(v.data(), data);
                EXPECT_EQ(v.capacity(), capacity);
                // liveBefore plus extra: every copy the failed append made was destroyed again.
                EXPECT_EQ(Fragile::live, liveBefore + 1);
                EXPECT_EQ(fake.live.size(), blocks);
                // With throwAt back at 0 the same append succeeds, so the vector is still usable.
                v.append(3, extra);
                EXPECT_EQ(values(v), (std::vector<int>{0, 1, 2, 3, 9, 9, 9}));
            }
            EXPECT_TRUE(fake.live.empty());
            EXPECT_EQ(Fragile::live, 0);
        }
    }
}

TEST(UrxVector, EmplaceOfAnElementOfTheSameFullVector)
{
    const std::string a(40, 'a'), b(40, 'b');
    vector_t<std::string> v{a, b};
    // Size equals capacity, so the first emplace reallocates while its argument still refers into
    // the old block; the copy has to be taken before that block is released. With growth 2 to 4 to
    // 8, emplacing v.back() as the fifth element reallocates the same way.
    ASSERT_EQ(v.size(), v.capacity());
    v.emplace_back(v[0]);
    v.push_back(v[1]);
    v.emplace_back(v.back());
    v.emplace_back(v.front());
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(contents(v), (std::vector<std::string>{a, b, a, b, b, a}));
}

TEST(UrxVector, InsertAtEveryPosition)
{
    const std::vector<std::string> start{"zero-zero-zero-zero-zero", "one", "two-two-two-two-two-two", "three"};
    for (const bool room : {false, true})
    {
        for (size_t pos = 0; pos <= start.size(); ++pos)
        {
            SCOPED_TRACE(testing::Message() << (room ? "room" : "full") << ", position " << pos);
            // Built from an iterator range the capacity is exactly 4; reserve(8) gives room, so
            // the insert shifts in place instead of reallocating.
            vector_t<std::string> v(start.begin(), start.end());
            if (room)
                v.reserve(8);
            ASSERT_EQ(v.capacity(), room ? 8u : 4u);
            // The returned iterator must point at the new element in both the full and the roomy
            // case.
            auto it = v.insert(v.begin() + pos, std::string("inserted-element-long-enough"));
            std::vector<std::string> expected = start;
            expected.insert(expected.begin() + static_cast<ptrdiff_t>(pos), "inserted-element-long-enough");
            EXPECT_EQ(contents(v), expected);
            EXPECT_EQ(it, v.begin() + pos);
            EXPECT_EQ(v.capacity(), room ? 8u : 8u);
        }
    }
    vector_t<int> ints;
    // Each insert goes to index i / 2: [0], [1,0], [1,2,0], [1,3,2,0], [1,3,4,2,0], then
    // [1,3,5,4,2,0].
    for (int i = 0; i < 6; ++i)
        ints.insert(ints.begin() + (i / 2), int{i});
    EXPECT_EQ(contents(ints), (std::vector<int>{1, 3, 5, 4, 2, 0}));
}

TEST(UrxVector, EraseResizeAndShrink)
{
    vector_t<std::string> v{"a", "b", "c", "d", "e"};
    // Removing b leaves a,c,d,e; erasing from index 2 to the end leaves a,c.
    v.erase(v.begin() + 1);
    v.erase(v.begin() + 2, v.end());
    EXPECT_EQ(contents(v), (std::vector<std::string>{"a", "c"}));
    v.resize(4, "x");
    EXPECT_EQ(contents(v), (std::vector<std::string>{"a", "c", "x", "x"}));
    // resize(1) keeps a, shrink_to_fit trims capacity to 1, pop_back empties it and at(0) is range
    // checked.
    v.resize(1);
    v.shrink_to_fit();
    EXPECT_EQ(v.capacity(), 1u);
    v.pop_back();
    EXPECT_TRUE(v.empty());
    EXPECT_THROW(v.at(0), std::out_of_range);
}

TEST(UrxRange, ByteRangeOrder)
{
    // Each case gives the sign of comparing a with b: bytes compare unsigned and in order, the
    // first differing byte decides and a proper prefix orders first. So 80 is above 7F, 01FF is
    // above 010203 though shorter, and empty is below 00.
    struct
    {
        const char* a;
        const char* b;
        int order;
    } const kCases[] = {
        {"0102", "0102", 0}, {"0102", "010203", -1}, {"01FF", "010203", 1}, {"", "", 0},
        {"", "00", -1},      {"80", "7F", 1},        {"0001", "0100", -1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        const std::vector<uint8_t> a = nvs_test::hexBytes(c.a);
        const std::vector<uint8_t> b = nvs_test::hexBytes(c.b);
        const const_blob_range_t ra = urx::make_range(a.data(), a.size());
        const const_blob_range_t rb = urx::make_range(b.data(), b.size());
        EXPECT_EQ(ra == rb, c.order == 0);
        EXPECT_EQ(ra != rb, c.order != 0);
        EXPECT_EQ(ra < rb, c.order < 0);
        EXPECT_EQ(rb<ra, c.order> 0);
        EXPECT_EQ(ra > rb, c.order > 0);
    }
}

TEST(UrxRange, ConstructionFromContainers)
{
    const uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_TRUE(urx::make_range(bytes, 0).empty());
    // A range built from an array takes all 12 bytes.
    const const_blob_range_t whole(bytes);
    EXPECT_EQ(whole.size(), 12u);
    EXPECT_EQ(whole.data(), bytes);
    EXPECT_EQ(whole.front(), 1);
    EXPECT_EQ(whole.back(), 12);
    // Applied to a copy: 12 minus 2 at the front minus 1 at the back leaves 9.
    EXPECT_EQ(const_blob_range_t(whole).advance_begin(2).advance_end(-1).size(), 9u);

    // The copy-one inserter with a 12-byte array makes ranges over it.
    vector_t<const_blob_range_t> spans{whole};
    // Count 2 adds two ranges after whole, so size is 3 and each covers the 12 bytes.
    spans.append_inserter(urx::vector_detail::inserter_copy_1_t<uint8_t[12]>{&bytes}, 2);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[2].data(), bytes);
    EXPECT_EQ(spans[2].size(), 12u);

    const blob_t v{7, 8, 9};
    const urx::types::range_t<const uint8_t*> fromVector(v);
    EXPECT_EQ(fromVector.size(), 3u);
    const urx::string8_view view("text");
    const urx::types::range_t<const char*> fromView(view);
    EXPECT_EQ(fromView.size(), 4u);
    const std::string s = "standard";
    // make_literal_range gives the string's 8 characters; a null pointer gives an empty range.
    EXPECT_EQ(urx::make_literal_range(s).size(), 8u);
    EXPECT_TRUE(urx::make_literal_range(static_cast<const char*>(nullptr)).empty());
}

TEST(UrxOptional, ValueAndNone)
{
    const urx::optional_t<int> none;
    EXPECT_FALSE(none.has_value());
    EXPECT_TRUE(none.is_empty());
    const auto some = urx::make_optional(uint64_t{42});
    EXPECT_TRUE(some.has_value());
    EXPECT_TRUE(static_cast<bool>(some));
    EXPECT_EQ(*some, 42u);

    urx::optional_t<std::string> a(std::string(30, 'a'));
    urx::optional_t<std::string> b;
    // swap moves the string to b and leaves a empty, which converts to false.
    a.swap(b);
    EXPECT_FALSE(a);
    EXPECT_EQ(b->size(), 30u);
    a = b;
    EXPECT_TRUE(a == b);
    b.reset();
    // An empty optional orders before an engaged one and is not equal to it.
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(b == a);

    const int x = 5;
    // With reference_wrapper the optional holds a reference, so value().get() is x itself.
    urx::optional_t<std::reference_wrapper<const int>> ref(std::cref(x));
    EXPECT_EQ(&ref.value().get(), &x);
}

TEST(UrxOptional, ReadingAnEmptyOptionalIsReported)
{
    // TrapScope counts only the traps raised from here on.
    urx_test::TrapScope traps;
    urx::optional_t<int> none;
    testing::internal::CaptureStdout();
    (void)none.value();
    // Flush so the assertion's text is in the capture before it is read.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    // One trap from the assertion, and its message names the failed condition.
    EXPECT_EQ(traps.count(), 1u);
    EXPECT_NE(out.find("`this->m_initialized'"), std::string::npos) << out;
}

TEST(UrxAlignedStorage, HoldsABlob)
{
    using storage = urx::detail::make_aligned_storage_for<blob_t>::type;
    storage s;
    // construct builds the blob in place and returns it; get returns that same object, and destroy
    // is called before s goes out of scope.
    blob_t& blob = s.construct<blob_t>(16, urx::default_init);
    EXPECT_EQ(blob.size(), 16u);
    EXPECT_EQ(&s.get<blob_t>(), &blob);
    s.destroy<blob_t>();
}

TEST(UrxMemory, Helpers)
{
    // An empty null range relocates nothing and returns the null destination.
    EXPECT_EQ(urx::memory::relocate_forward<int>(nullptr, nullptr, nullptr), nullptr);
    int a = 1;
    EXPECT_EQ(urx::cx_exchange(a, 7), 1);
    EXPECT_EQ(a, 7);
    // urx_max of one object returns a reference to that object.
    EXPECT_EQ(&urx::urx_max(a, a), &a);
    const int b = 9;
    EXPECT_EQ(urx::urx_max(a, b), 9);
    EXPECT_EQ(urx::urx_min(a, b), 7);
    const uint32_t words[4] = {};
    // 4 words of 4 bytes are 16 bytes apart.
    EXPECT_EQ(urx::distance_bytes(words, words + 4), 16u);
    enum class E : uint16_t
    {
        v = 300
    };
    EXPECT_EQ(urx::to_underlying_type(E::v), 300);

    // A fill that fails part-way leaves nothing built.
    alignas(Fragile) unsigned char raw[sizeof(Fragile) * 4];
    Fragile* first = reinterpret_cast<Fragile*>(raw);
    const Fragile value(3);
    Fragile::copies = 0;
    Fragile::throwAt = 3;
    // The third copy of value throws after two were built in raw; construct_fill destroys those
    // two, so only value itself stays alive.
    EXPECT_THROW(urx::memory::construct_fill(first, first + 4, value), std::runtime_error);
    Fragile::throwAt = 0;
    EXPECT_EQ(Fragile::live, 1);
}

}  // namespace
