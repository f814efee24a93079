#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>

#include "FakeAllocator.h"
#include "TrapCounter.h"
#include "alignment.h"
#include "allocators.h"

namespace
{

using urx_test::FakeAllocator;

TEST(UrxAllocator, SizesOfTheAllocators)
{
    EXPECT_EQ(sizeof(urx::abi_v1_allocator), sizeof(void*));
    EXPECT_TRUE(std::is_empty_v<urx::abi_v2_allocator>);
}

TEST(UrxAllocator, CopiesShareTheInterfaceOneReferenceEach)
{
    FakeAllocator fake;
    {
        urx::abi_v1_allocator a(&fake);
        EXPECT_EQ(fake.refs, 1u);
        {
            urx::abi_v1_allocator b(a);
            urx::abi_v1_allocator c(b);
            urx::abi_v1_allocator d(c);
            EXPECT_EQ(fake.refs, 4u);
            EXPECT_EQ(d.resource(), &fake);
        }
        EXPECT_EQ(fake.refs, 1u);
    }
    EXPECT_EQ(fake.refs, 0u);
    EXPECT_EQ(fake.allocations(), 0u);
}

TEST(UrxAllocator, DefaultAllocatorUsesNoInterface)
{
    urx::abi_v1_allocator a;
    {
        urx::abi_v1_allocator b(a), c(b), d(c);
        EXPECT_EQ(d.resource(), nullptr);
    }
    void* p = a.try_allocate_bytes(100, 8);
    ASSERT_NE(p, nullptr);
    a.deallocate_bytes(p, 100, 8);
}

TEST(UrxAllocator, InterfaceReceivesSizeAndPointer)
{
    FakeAllocator fake;
    {
        const urx::abi_v1_allocator a(&fake);
        void* p = a.try_allocate_bytes(100, 8);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(fake.requests, std::vector<size_t>{100});
        a.deallocate_bytes(p, 100, 8);
        EXPECT_EQ(fake.frees, 1u);

        char32_t* q = a.allocate_object<char32_t>(5);
        ASSERT_EQ(fake.requests.back(), 20u);
        a.deallocate_object(q, 5);
    }
    EXPECT_TRUE(fake.live.empty());
    EXPECT_EQ(fake.unknownFrees, 0u);
    EXPECT_EQ(fake.refs, 0u);
}

TEST(UrxAllocator, NoMemoryIsNullOrBadAlloc)
{
    FakeAllocator fake;
    fake.failAfter = 0;
    const urx::abi_v1_allocator a(&fake);
    EXPECT_EQ(a.try_allocate_object<char32_t>(5), nullptr);
    EXPECT_THROW(a.allocate_object<char32_t>(5), std::bad_alloc);
    EXPECT_EQ(a.try_allocate_bytes(7, 1), nullptr);
    EXPECT_THROW(a.allocate_bytes(7, 1), std::bad_alloc);
    EXPECT_EQ(fake.allocations(), 4u);
}

// A count whose byte size does not fit in size_t is refused before anything
// is asked of the heap; the wrapped product would be a short block.
TEST(UrxAllocator, CountWhoseByteSizeOverflowsIsRefused)
{
    const size_t wraps = std::numeric_limits<size_t>::max() / sizeof(uint64_t) + 2;  // * 8 wraps to 8
    FakeAllocator fake;
    const urx::abi_v1_allocator a(&fake);
    EXPECT_EQ(a.try_allocate_object<uint64_t>(wraps), nullptr);
    EXPECT_THROW(a.allocate_object<uint64_t>(wraps), std::bad_alloc);
    EXPECT_EQ(fake.allocations(), 0u);

    using heap = urx::stateless_allocator<urx::malloc_free_memory_resource>;
    EXPECT_EQ(heap::try_allocate_object<uint64_t>(wraps), nullptr);
    EXPECT_THROW(heap::allocate_object<uint64_t>(wraps), std::bad_alloc);
    EXPECT_EQ(urx::abi_v1_allocator().try_allocate_object<char32_t>(std::numeric_limits<size_t>::max() / 2), nullptr);
}

TEST(UrxAllocator, StatelessHeapRoundTrip)
{
    using heap = urx::stateless_allocator<urx::malloc_free_memory_resource>;
    char* p = heap::allocate_object<char>(24);
    ASSERT_NE(p, nullptr);
    p[23] = 'x';
    heap::deallocate_object(p, 24);
    urx::abi_v2_allocator v2;
    uint64_t* q = v2.try_allocate_object<uint64_t>(3);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(urx::math::is_aligned(q, alignof(uint64_t)));
    v2.deallocate_object(q, 3);
}

TEST(UrxAllocator, AlignmentAboveSixteenIsReportedAndServedAllTheSame)
{
    urx_test::TrapScope traps;
    testing::internal::CaptureStdout();
    const urx::abi_v1_allocator a;
    void* p = a.try_allocate_bytes(64, 32);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(p, nullptr);
    a.deallocate_bytes(p, 64, 32);
    EXPECT_GE(traps.count(), 1u);
    EXPECT_NE(out.find("`alignment <= alignof(std::max_align_t)'"), std::string::npos) << out;
}

TEST(UrxAlignment, Table)
{
    struct
    {
        uint64_t value;
        uint64_t alignment;
        bool aligned;
        uint64_t down;
    } const kCases[] = {
        {24, 8, true, 24}, {20, 8, false, 16}, {23, 8, false, 16}, {9, 3, true, 9},
        {10, 3, false, 9}, {0, 16, true, 0},   {7, 1, true, 7},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " / " << c.alignment);
        EXPECT_EQ(urx::math::is_aligned(c.value, c.alignment), c.aligned);
        EXPECT_EQ(urx::math::align_down(c.value, c.alignment), c.down);
    }
    EXPECT_TRUE(urx::math::is_aligned(static_cast<const void*>(nullptr), size_t(8)));
}

TEST(UrxMemoryResource, TypeErasedHeapResource)
{
    const urx::default_heap_resource first;
    const urx::default_heap_resource second;
    EXPECT_EQ(static_cast<uint32_t>(first.type()), 0x91D3C6E2u);
    urx::polymorphic_memory_resource& a = const_cast<urx::default_heap_resource&>(first);
    urx::polymorphic_memory_resource& b = const_cast<urx::default_heap_resource&>(second);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    void* p = a.try_allocate_bytes(32, 8);
    ASSERT_NE(p, nullptr);
    a.deallocate_bytes(p, 32, 8);
    EXPECT_EQ(static_cast<uint32_t>(urx::detail::default_heap_resource_instance.type()), 0x91D3C6E2u);
}

TEST(UrxAllocator, CompatibleAllocatorIsACopy)
{
    urx::abi_v2_allocator a;
    urx::abi_v2_allocator b = urx::detail::make_compatible_allocator(a);
    (void)b;
    FakeAllocator fake;
    {
        urx::abi_v1_allocator v1(&fake);
        urx::abi_v1_allocator copy = urx::detail::make_compatible_allocator(v1);
        EXPECT_EQ(copy.resource(), &fake);
        EXPECT_EQ(fake.refs, 2u);
    }
    EXPECT_EQ(fake.refs, 0u);
}

}  // namespace
