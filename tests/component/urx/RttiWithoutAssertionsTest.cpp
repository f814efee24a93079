// Destruction by description as a component built without the framework's
// assertions has it (this program compiles the destruction code with them
// switched off): destroyed storage is not filled, a description that has
// nothing to destroy reports nothing, and real destructors still run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <list>
#include <new>
#include <string>

#include "TrapCounter.h"
#include "rtti_memory.h"
#include "string_t.h"
#include "urx_rtti.h"

#if !defined(URX_DISABLE_ASSERTIONS)
#error "this test program is built without the framework's assertions"
#endif

namespace
{

using urx::rtti::type_t;

// A description over a copy of the code that lives to the end of the
// program (descriptions only view their code).
type_t described(const std::string& source, uint64_t size, uint8_t traits)
{
    static std::list<std::string> keep;
    const std::string& code = keep.emplace_back(source);
    type_t t;
    t.refs = nullptr;
    t.size = size;
    t.traits = static_cast<urx::rtti::type_traits_t>(traits);
    t.flags = urx::rtti::NoFlags;
    t.code_storage = urx::rtti::detail::code_storage_t(urx::string8_view(code.data(), code.size()));
    return t;
}

const std::string kInt32Code("\x01\x14", 2);
const std::string kString8Code("\x01\x07", 2);

TEST(UrxRttiDestroyWithoutAssertions, TrivialStorageKeepsItsBytes)
{
    int32_t value = 0x12345678;
    urx::rtti::destroy(urx::rtti::type_of<int32_t>(), &value);
    EXPECT_EQ(value, 0x12345678);

    int32_t run[3] = {1, 2, 3};
    urx::rtti::destroy_backward(urx::rtti::type_of<int32_t>(), run, run + 3);
    EXPECT_EQ(run[0], 1);
    EXPECT_EQ(run[1], 2);
    EXPECT_EQ(run[2], 3);
}

TEST(UrxRttiDestroyWithoutAssertions, NothingToDestroyReportsNothing)
{
    // An integer described without its trivial bits, and a category past the
    // table: both reach the step that has nothing to do.
    const struct
    {
        const char* name;
        type_t type;
    } cases[] = {
        {"integer without trivial bits", described(kInt32Code, 4, 0)},
        {"category 12", described("\x0C", 4, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        urx_test::TrapScope traps;
        testing::internal::CaptureStdout();
        int32_t value = 7;
        urx::rtti::destroy(c.type, &value);
        urx::rtti::destroy_backward(c.type, &value, &value + 1);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(traps.count(), 0u);
        EXPECT_EQ(value, 7);
    }
}

TEST(UrxRttiDestroyWithoutAssertions, DestructorsStillRun)
{
    // A heap string: a destruction that did not run would leak (seen by the
    // sanitizer build).
    using string8 = urx::types::string8_t;
    alignas(string8) unsigned char raw[sizeof(string8)];
    ::new (raw) string8("a text long enough to live on the heap");
    urx::rtti::destroy(described(kString8Code, sizeof(string8), 0), raw);
}

}  // namespace
