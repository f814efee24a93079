/*
 * Exercises the urx string types: version-1 basic_string_t with a fake allocator that counts
 * requests and references, the 24-byte version-2 urx::string with its flag byte, static_string and
 * property_name, three-way comparison and char_traits. Each test builds strings, then drives
 * growth, moves, copies, inserts or failures, and checks capacity, where the characters are
 * stored, allocator traffic and contents. The helpers text and inObject turn a string into a
 * std::basic_string and tell whether its characters lie inside the object itself, which separates
 * in-place storage from a heap block. Where a FakeAllocator is used, its live blocks and
 * references are checked after the scope ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "FakeAllocator.h"
#include "TrapCounter.h"
#include "basic_string.h"
#include "basic_string_view.h"
#include "char_traits.h"
#include "static_string.h"
#include "string_t.h"

namespace
{

using urx::types::basic_string_t;
using urx_test::FakeAllocator;

// Copies by size rather than up to the first null, so embedded null characters and any text after
// them take part in the comparison.
template <class C> std::basic_string<C> text(const basic_string_t<C>& s)
{
    return std::basic_string<C>(s.c_str(), s.size());
}

// True when p points into the bytes [object, object + size); characters found there are stored in
// the string object, not in a heap block.
template <class C> bool inObject(const void* object, size_t size, const C* p)
{
    const auto* base = static_cast<const unsigned char*>(object);
    const auto* at = reinterpret_cast<const unsigned char*>(p);
    return at >= base && at < base + size;
}

// Version-1 strings per character type: in-place capacity, the move to the
// heap at doubled capacity, and the limit.
template <class C> void checkVersion1Capacities(size_t inplace, size_t maxSize)
{
    // The fake is declared outside the inner scope so that its counters can still be checked after
    // the string is destroyed.
    FakeAllocator fake;
    {
        const urx::abi_v1_allocator allocator(&fake);
        // A new string allocates nothing: its terminator sits at index 0 inside the object's own
        // bytes.
        basic_string_t<C> s(allocator);
        EXPECT_EQ(s.size(), 0u);
        EXPECT_EQ(s.capacity(), inplace);
        EXPECT_EQ(s.c_str()[0], C());
        EXPECT_TRUE(inObject(&s, sizeof(s), s.c_str()));
        EXPECT_EQ(s.max_size(), maxSize);
        for (size_t i = 0; i < inplace; ++i)
            s.push_back(static_cast<C>('a' + i));
        EXPECT_EQ(s.capacity(), inplace);
        EXPECT_EQ(fake.allocations(), 0u);
        EXPECT_TRUE(inObject(&s, sizeof(s), s.c_str()));
        // One character past the in-place capacity moves the text to a single heap block at twice
        // the capacity. The request adds one element for the terminator: for char (2 * 15 + 1) * 1
        // = 31 bytes, for char32_t (2 * 3 + 1) * 4 = 28 bytes.
        s.push_back(C('z'));
        EXPECT_EQ(s.size(), inplace + 1);
        EXPECT_EQ(s.capacity(), 2 * inplace);
        ASSERT_EQ(fake.allocations(), 1u);
        EXPECT_EQ(fake.requests[0], (2 * inplace + 1) * sizeof(C));
        EXPECT_FALSE(inObject(&s, sizeof(s), s.c_str()));
        EXPECT_EQ(s.c_str()[s.size()], C());
        EXPECT_EQ(s.c_str()[0], C('a'));
    }
    // After destruction, the fake must have no live blocks and no references left from the
    // allocator object.
    EXPECT_TRUE(fake.live.empty());
    EXPECT_EQ(fake.refs, 0u);
}

TEST(UrxStringV1, CapacityPerCharacterType)
{
    {
        SCOPED_TRACE("char");
        // The in-place capacities 15, 7 and 3 are 16, 8 and 4 elements less one for the
        // terminator, which is 16 bytes for each character type.
        checkVersion1Capacities<char>(15, 0xFFFFFFFFFFFFFFFEull);
    }
    {
        SCOPED_TRACE("char16_t");
        checkVersion1Capacities<char16_t>(7, 0x7FFFFFFFFFFFFFFEull);
    }
    {
        SCOPED_TRACE("char32_t");
        checkVersion1Capacities<char32_t>(3, 0x3FFFFFFFFFFFFFFEull);
    }
}

TEST(UrxStringV1, GrowthTable)
{
    struct
    {
        size_t initial;
        size_t add;
        size_t capacity;
    } const kCases[] = {
        {0, 15, 15},                                           // fits in place
        {0, 16, 30},                                           // double the in-place capacity
        {0, 31, 31},                                           // more than double: exactly what is needed
        {15, 1, 30},                                           // double the in-place capacity
        {0, 40, 40},  {40, 1, 80}, {30, 1, 60}, {16, 14, 30},  // fits the first block
        {16, 15, 60},
    };
    // Each case appends initial characters, then add more. Growth takes twice the current capacity
    // unless the new size is larger, in which case it takes exactly the new size. So 16 + 15 = 31
    // goes past 30 and 30 doubles to 60, 40 + 1 doubles 40 to 80, and 0 + 31 exceeds 2 * 15 and
    // gets exactly 31.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.initial << " + " << c.add);
        urx::types::string8_t s;
        s.append_by_traits(std::string(c.initial, 'x').c_str(), c.initial);
        s.append_by_traits(std::string(c.add, 'y').c_str(), c.add);
        EXPECT_EQ(s.capacity(), c.capacity);
        EXPECT_EQ(text(s), std::string(c.initial, 'x') + std::string(c.add, 'y'));
    }
}

TEST(UrxStringV1, SelfAppendWhileGrowing)
{
    urx::types::string16_t s(u"0123456789abcdefghij");
    // Built from a 20-unit literal, the capacity is exact, so s += s must grow while its source is
    // its own old text.
    ASSERT_EQ(s.capacity(), 20u);
    s += s;
    EXPECT_EQ(text(s), std::u16string(u"0123456789abcdefghij0123456789abcdefghij"));
    // 40 units at capacity max(2 * 20, 40) = 40 leave no room, so this append grows again while
    // reading three units from the block being replaced.
    s.append_by_traits(s.c_str() + 5, 3);
    EXPECT_EQ(text(s).substr(40), u"567");

    // Short strings stay in place: 3, then 6, then 12 characters all fit in 15.
    urx::types::string8_t small("abc");
    small += small;
    small += small;
    EXPECT_EQ(text(small), "abcabcabcabc");
}

TEST(UrxStringV1, Moves)
{
    FakeAllocator fake;
    {
        const urx::abi_v1_allocator allocator(&fake);
        urx::types::string16_t dynamic(u"a text long enough for the heap", allocator);
        const char16_t* block = dynamic.c_str();
        const size_t allocations = fake.allocations();
        // Moving a heap string hands over its block and allocator without a new allocation. The
        // source falls back to empty in-place storage, with the char16_t in-place capacity of 7.
        urx::types::string16_t taken(std::move(dynamic));
        EXPECT_EQ(taken.c_str(), block);
        EXPECT_EQ(fake.allocations(), allocations);
        EXPECT_EQ(taken.get_allocator().resource(), &fake);
        EXPECT_EQ(dynamic.size(), 0u);
        EXPECT_EQ(dynamic.capacity(), 7u);
        EXPECT_TRUE(inObject(&dynamic, sizeof(dynamic), dynamic.c_str()));

        urx::types::string16_t inplace(u"short", allocator);
        // In-place text cannot be handed over, so it is copied into the destination's own bytes.
        urx::types::string16_t copied(std::move(inplace));
        EXPECT_EQ(text(copied), u"short");
        EXPECT_TRUE(inObject(&copied, sizeof(copied), copied.c_str()));
        EXPECT_EQ(inplace.size(), 0u);
        EXPECT_EQ(fake.refs, 5u);  // the allocator, two live strings and two moved-from ones
    }
    EXPECT_TRUE(fake.live.empty());
    EXPECT_EQ(fake.refs, 0u);
}

TEST(UrxStringV1, CopyTakesTheSourceAllocator)
{
    FakeAllocator fake;
    {
        // 40 characters need a heap block, and the copy takes a second block from the same
        // resource, which gives two live blocks.
        urx::types::string8_t source("0123456789012345678901234567890123456789", urx::abi_v1_allocator(&fake));
        urx::types::string8_t copy(source);
        EXPECT_EQ(copy.get_allocator().resource(), &fake);
        EXPECT_EQ(text(copy), text(source));
        EXPECT_EQ(fake.live.size(), 2u);
    }
    EXPECT_TRUE(fake.live.empty());
    EXPECT_EQ(fake.refs, 0u);
}

TEST(UrxStringV1, LimitsThrowAndChangeNothing)
{
    urx::types::string8_t s("some text that lives on the heap");
    const char* block = s.c_str();
    // Counts are not constants, so that the compiler does not look into the
    // copies that the size checks never reach.
    volatile size_t tooMany = urx::types::string8_t::max_size() + 1;
    const size_t capacity = s.capacity();
    try
    {
        // size() + max_size() is past the limit, so reserve_extra throws before anything is
        // allocated, and block, capacity and text stay as they were.
        s.reserve_extra(nullptr, s.max_size());
        FAIL() << "no exception";
    }
    catch (const std::length_error& e)
    {
        EXPECT_STREQ(e.what(), "urx::basic_string_t::reserve_extra()");
    }
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.capacity(), capacity);
    EXPECT_EQ(text(s), "some text that lives on the heap");

    try
    {
        // The count check throws before any character is copied from the one-character source.
        urx::types::string8_t tooLong("x", tooMany);
        FAIL() << "no exception";
    }
    catch (const std::length_error& e)
    {
        EXPECT_STREQ(e.what(), "urx::basic_string_t constructor");
    }
    try
    {
        // assign reports the failure under the name resize_extra_at, and the old heap text is
        // kept.
        s.assign("x", tooMany);
        FAIL() << "no exception";
    }
    catch (const std::length_error& e)
    {
        EXPECT_STREQ(e.what(), "urx::basic_string_t::resize_extra_at");
    }
    EXPECT_EQ(text(s), "some text that lives on the heap");

    FakeAllocator fake;
    {
        urx::types::string8_t refused("0123456789", urx::abi_v1_allocator(&fake));
        // With failAfter at 0 the test expects the fake to refuse allocations. Ten characters fit
        // in place, so only growing to 20 needs a block. That append throws bad_alloc with the old
        // text intact, and so does constructing 19 characters.
        fake.failAfter = 0;
        EXPECT_THROW(refused += "0123456789", std::bad_alloc);
        EXPECT_EQ(text(refused), "0123456789");
        EXPECT_THROW(urx::types::string8_t("0123456789012345678", 19, urx::abi_v1_allocator(&fake)), std::bad_alloc);
    }
    // Failed growth and failed construction must still give back every reference they took on the
    // fake.
    EXPECT_EQ(fake.refs, 0u);
}

TEST(UrxStringV1, ConstructionAssignAndResize)
{
    const char narrow[] = {0x41, static_cast<char>(0xE9)};
    // Narrow bytes widen as signed values (0xE9 -> 0xFFE9), as they always have.
    const urx::types::string16_t widened(narrow, narrow + 2);
    EXPECT_EQ(text(widened), (std::u16string{0x0041, 0xFFE9}));

    const urx::types::string8_t counted("0123456789abcdefXYZ", 19);
    // Construction from a counted text allocates exactly 19, with no doubling.
    EXPECT_EQ(counted.capacity(), 19u);
    EXPECT_EQ(text(counted), "0123456789abcdefXYZ");

    urx::types::string8_t s;
    s.assign("abc", 3);
    EXPECT_EQ(s.capacity(), 15u);
    s.assign("0123456789abcdefghij", 20);
    // Past the in-place 15, assign follows the growth rule: 2 * 15 = 30 is enough for 20.
    EXPECT_EQ(s.capacity(), 30u);
    EXPECT_EQ(text(s), "0123456789abcdefghij");
    s.resize(3);
    EXPECT_EQ(text(s), "012");
    // Shrinking with resize keeps the existing block.
    EXPECT_EQ(s.capacity(), 30u);
    s.resize(6, '!');
    EXPECT_EQ(text(s), "012!!!");
    // Growing without a fill character pads with null characters.
    s.resize(8);
    EXPECT_EQ(s.size(), 8u);
    EXPECT_EQ(s.c_str()[6], '\0');
    s.reserve(100);
    // reserve takes exactly the amount asked for, here 100, and leaves the size alone.
    EXPECT_EQ(s.capacity(), 100u);
    EXPECT_EQ(s.size(), 8u);

    urx::types::string16_t appended(u"x");
    const char more[] = "yz";
    // A char range appended to a UTF-16 string has each byte widened, as in the range constructor
    // above.
    appended.append(more, more + 2);
    appended.append(u"!", u"!" + 1);
    EXPECT_EQ(text(appended), u"xyz!");
}

TEST(UrxStringV2, InPlaceSizeAndFlagByte)
{
    // The last of the 24 bytes, bytes[23], stores 23 minus the size while the text is in place, so
    // at 23 characters it is 0 and doubles as the terminator.
    ASSERT_EQ(sizeof(urx::string), 24u);
    urx::string s;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&s);
    EXPECT_EQ(bytes[23], 23);
    EXPECT_EQ(s.capacity(), 23u);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (size_t n = 1; n <= 23; ++n)
    {
        SCOPED_TRACE(n);
        s.push_back(letters[n - 1]);
        EXPECT_EQ(s.size(), n);
        EXPECT_EQ(bytes[23], 23 - n);
        EXPECT_EQ(bytes[n], 0) << "terminator";
        // While the text is in place, data() is the object's own first byte.
        EXPECT_EQ(s.data(), reinterpret_cast<const char*>(bytes));
    }
    // The 24th character moves the text to the heap at capacity 47, and the high bit of the flag
    // byte marks heap mode.
    s.push_back('x');
    EXPECT_NE(s.data(), reinterpret_cast<const char*>(bytes));
    EXPECT_EQ(s.capacity(), 47u);
    EXPECT_EQ(bytes[23] & 0x80, 0x80);
    EXPECT_EQ(std::string(s.data()), letters.substr(0, 23) + "x");
    EXPECT_EQ(s.data()[24], '\0');
    s.append(letters.data(), 23);
    EXPECT_EQ(s.size(), 47u);
    EXPECT_EQ(s.capacity(), 47u);
    // At 47 the block is full, so one more character doubles the capacity.
    s.push_back('!');
    EXPECT_EQ(s.capacity(), 95u);
    // resize shrinks the text but keeps the heap block and its capacity.
    s.resize(10, '-');
    EXPECT_EQ(std::string(s.data()), letters.substr(0, 10));
    EXPECT_EQ(s.capacity(), 95u);
}

TEST(UrxStringV2, GrowthTable)
{
    struct
    {
        size_t initial;
        size_t add;
        size_t capacity;
    } const kCases[] = {
        {0, 23, 23},    // in place
        {23, 1, 47},    // 2 * 23 = 46 -> block 48
        {0, 24, 47},    // n >= c: 23 + 24 = 47 -> block 48
        {0, 30, 53},    // 23 + 30 = 53 -> block 54
        {10, 20, 47},   // n below c: 2 * 23
        {24, 24, 95},   // 2 * 47 = 94 -> block 96
        {24, 60, 107},  // 47 + 60 = 107 -> block 108
    };
    // The block holds the needed capacity plus a terminator, rounded up to an even size, and the
    // capacity reported is the block less one: 46 + 1 = 47 rounds to 48, which gives 47.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.initial << " + " << c.add);
        urx::string s;
        const std::string first(c.initial, 'x'), second(c.add, 'y');
        s.append(first.data(), first.size());
        s.append(second.data(), second.size());
        EXPECT_EQ(s.capacity(), c.capacity);
        EXPECT_EQ(std::string(s.data(), s.size()), first + second);
    }
}

TEST(UrxStringV2, MoveAssignment)
{
    urx::string heap;
    const std::string long_text(40, 'h');
    heap.append(long_text.data(), long_text.size());
    const char* block = heap.data();
    urx::string target;
    target.append("old", 3);
    // The heap block moves as is into a string that held in-place text.
    target = std::move(heap);
    EXPECT_EQ(target.data(), block);
    EXPECT_EQ(target.size(), 40u);
    const auto* sourceBytes = reinterpret_cast<const unsigned char*>(&heap);
    EXPECT_EQ(heap.size(), 0u);
    // The source returns to the empty in-place layout: a terminator in byte 0 and 23 in the flag
    // byte.
    EXPECT_EQ(sourceBytes[0], 0);
    EXPECT_EQ(sourceBytes[23], 23);

    urx::string inplace;
    inplace.append("short", 5);
    urx::string other;
    other.append(long_text.data(), long_text.size());
    // In-place text is moved over a heap string, and the destination's text becomes "short".
    other = std::move(inplace);
    EXPECT_EQ(std::string(other.data()), "short");
    EXPECT_EQ(inplace.size(), 0u);

    urx::string& alias = other;
    // Self-move through a reference: the test expects an empty string with its terminator
    // afterwards.
    other = std::move(alias);
    EXPECT_EQ(other.size(), 0u);
    EXPECT_EQ(other.data()[0], '\0');

    // A copy of target reads back the 40 characters from the block target took over.
    urx::string copy(target);
    EXPECT_EQ(std::string(copy.data()), long_text);
}

TEST(UrxStringV2, InsertOfItsOwnText)
{
    urx::string s;
    s.append("abcdef", 6);
    // Behind the insertion point, with room to spare: the source moves with
    // the tail.
    s.insert(s.data() + 1, s.data() + 3, 2);
    EXPECT_EQ(std::string(s.data()), "adebcdef");
    // In front of the insertion point.
    s.insert(s.data() + 8, s.data(), 2);
    EXPECT_EQ(std::string(s.data()), "adebcdefad");
    // Growing to the heap.
    const std::string big(20, 'z');
    s.insert(s.data() + 2, big.data(), big.size());
    // The 30-character text is now on the heap at capacity 47. Reading from data() + 4 takes ten
    // of the z's, and inserting them at position 1 gives the string checked below.
    s.insert(s.data() + 1, s.data() + 4, 10);
    EXPECT_EQ(std::string(s.data()), "a" + std::string(10, 'z') + "d" + big + "ebcdefad");
    // An empty insert with a null source changes nothing and returns the insertion position.
    EXPECT_EQ(s.try_insert(s.data() + 3, nullptr, 0), s.data() + 3);
}

TEST(UrxStaticString, TruncationAndLimits)
{
    urx::static_string<char, 255> text255;
    const std::string big(300, 'q');
    // 300 characters into room for 255: the text is cut to the capacity, the returned end points
    // at the terminator, and a later append adds nothing.
    char* end = text255.append_nofail_maybe_truncate(big.c_str());
    EXPECT_EQ(text255.size(), 255u);
    EXPECT_EQ(end, text255.data() + 255);
    EXPECT_EQ(text255.unused_capacity(), 0u);
    EXPECT_EQ(text255.data()[255], '\0');
    text255.append_nofail_maybe_truncate("more");
    EXPECT_EQ(text255.size(), 255u);

    const std::string name32(32, 'n');
    // property_name holds at most 31 characters. A 32-character name throws bad_alloc rather than
    // being truncated.
    EXPECT_THROW(urx::property_name(urx::string8_view(name32.data(), 32)), std::bad_alloc);
    const urx::property_name name31(urx::string8_view(name32.data(), 31));
    EXPECT_EQ(name31.size(), 31u);
    EXPECT_EQ(name31.data()[31], '\0');

    const urx::property_name prop(urx::string8_view("value"));
    EXPECT_TRUE(prop == urx::string8_view("value"));
    EXPECT_FALSE(prop == urx::string8_view("valu"));
    // The last byte, data()[31], stores the unused capacity: 31 - 5 = 26.
    EXPECT_EQ(prop.unused_capacity(), 26u);
    EXPECT_EQ(static_cast<unsigned char>(prop.data()[31]), 26u);

    // Built from a compile-time character sequence, with the byte after the capacity holding 15 -
    // 2 = 13.
    const urx::static_string<char, 15> code(std::integer_sequence<char, '\x14', 'c'>{});
    EXPECT_EQ(code.size(), 2u);
    EXPECT_EQ(code.data()[0], '\x14');
    EXPECT_EQ(static_cast<unsigned char>(code.data()[15]), 13u);

    urx::static_string<char, 255> loader;
    loader.append_nofail_maybe_truncate("undefined symbol: f");
    EXPECT_TRUE(loader.starts_with("undefined symbol:"));
    EXPECT_FALSE(loader.starts_with("Undefined"));
    // An empty string does not start with a non-empty prefix.
    EXPECT_FALSE((urx::static_string<char, 255>().starts_with("u")));
}

TEST(UrxStringCompare, Table)
{
    struct
    {
        const char* a;
        const char* b;
        int result;
    } const kCases[] = {
        {"abc", "abd", -1}, {"abc", "ab", 1}, {"ab", "abc", -1},   {"abc", "abc", 0},
        {"", "", 0},        {"", "a", -1},    {"\x80", "\x7F", 1}, {"\x7F", "\xFF", -1},
    };
    // Results are always -1, 0 or 1, and characters compare as unsigned: 0x80 sorts above 0x7F,
    // and 0xFF above 0x7F.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        const urx::string8_view a(c.a), b(c.b);
        EXPECT_EQ(a.compare(b), c.result);
        EXPECT_EQ(urx::property_name(a).compare(b), c.result);
        EXPECT_EQ(urx::property_name(a) == b, c.result == 0);
        EXPECT_EQ(
            urx::lexicographical_compare_3way(a.begin(), a.end(), b.begin(), b.end(), urx::compare_chars_3way<char>()),
            c.result);
        // char_traits::compare sees only the common length, so "abc" against "ab" gives 0. The
        // full result is expected only when the sizes match or the prefixes already differ.
        const size_t common = std::min(a.size(), b.size());
        const int prefix = urx::char_traits<char>::compare(c.a, c.b, common);
        EXPECT_EQ(prefix, a.size() == b.size() || prefix != 0 ? c.result : 0);
    }
}

TEST(UrxCharTraits, Operations)
{
    const char* text = "hello";
    EXPECT_EQ(urx::char_traits<char>::find(text, 5, 'l'), text + 2);
    EXPECT_EQ(urx::char_traits<char>::find(text, 5, 'z'), nullptr);
    EXPECT_EQ(urx::char_traits<char16_t>::length(u"four"), 4u);
    EXPECT_TRUE(urx::char_traits<char>::lt('\x7F', '\x80'));
    char buffer[8] = "abcdef";
    // An overlapping move of four characters from buffer to buffer + 1 gives "aabcdf"; a copy that
    // overwrote before reading would repeat 'a'.
    urx::char_traits<char>::move(buffer + 1, buffer, 4);
    EXPECT_STREQ(buffer, "aabcdf");
    urx::char_traits<char>::assign(buffer, 3, 'z');
    EXPECT_STREQ(buffer, "zzzcdf");

    // TrapScope counts traps while it lives. length(nullptr) must return 0, trip exactly one trap
    // and print the failed condition to stdout.
    urx_test::TrapScope traps;
    testing::internal::CaptureStdout();
    EXPECT_EQ(urx::char_traits<char32_t>::length(nullptr), 0u);
    // stdout is flushed so that everything printed is in the captured text before it is read.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(traps.count(), 1u);
    EXPECT_NE(out.find("`p != nullptr'"), std::string::npos) << out;
}

}  // namespace
