// Helpers shared by the property-tree tests.
#ifndef NVS_TESTS_PROPERTY_TEST_UTIL_H
#define NVS_TESTS_PROPERTY_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "Holders.h"
#include "property.h"

namespace proptest
{

using Bytes = std::vector<uint8_t>;

// Allocation hooks that can be told to fail: after `budget` more successful
// allocations every further one returns null (a negative budget never fails).
inline long g_alloc_budget = -1;
inline void* CountingAlloc(size_t n)
{
    if (g_alloc_budget == 0)
        return nullptr;
    if (g_alloc_budget > 0)
        --g_alloc_budget;
    return std::malloc(n);
}
inline void CountingFree(void* p)
{
    std::free(p);
}

// Every test starts with the counting hooks installed and never failing.
class PropertyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DATA_Deinit_Library();
        g_alloc_budget = -1;
        ASSERT_TRUE(DATA_Init_Library(CountingAlloc, CountingFree));
    }
    void TearDown() override { g_alloc_budget = -1; }
};

using Tree = nvs_test::DataTree;

constexpr TPX_dword Pid(TPX_TYPE type, unsigned app, unsigned id, bool array = false)
{
    return TPX_MAKE_PID(type, app, id) | (array ? TPX_ARRAY_BIT : 0u);
}

inline TPX_size_t Ptr(const void* p)
{
    return reinterpret_cast<TPX_size_t>(p);
}

using nvs_test::hexBytes;
using nvs_test::hexText;

// Serializes into an exactly measured buffer; empty on failure.
inline Bytes Write(HDATA node, TPX_Serialize_Data* opt = nullptr)
{
    TPX_dword measured = 0;
    if (!DATA_Serialize(node, nullptr, opt, nullptr, 0, &measured))
        return {};
    Bytes out(measured);
    TPX_dword written = 0;
    if (!DATA_Serialize(node, nullptr, opt, out.data(), measured, &written))
        return {};
    EXPECT_EQ(written, measured) << "measured and written sizes differ";
    return out;
}

inline Tree Read(Bytes bytes, TPX_dword* used = nullptr)
{
    TPX_dword consumed = 0;
    HDATA t = DATA_Deserialize(nullptr, bytes.data(), static_cast<TPX_dword>(bytes.size()), &consumed);
    if (used)
        *used = consumed;
    return Tree(t);
}

// Compares two trees through the public interface: ids, values, properties
// in chain order, array items one by one (absent and empty strings differ),
// and children in order. Returns an empty string when equal.
std::string Diff(HDATA a, HDATA b, const std::string& where = "root");

}  // namespace proptest

#endif
