// A component built without assertions evaluates no condition.
#define URX_DISABLE_ASSERTIONS
#include <gtest/gtest.h>

#include "TrapCounter.h"
#include "urx_assert.h"

namespace
{

TEST(UrxAssert, SwitchedOffNeitherEvaluatesNorReports)
{
    urx_test::TrapScope traps;
    int evaluated = 0;
    URX_ASSERT(++evaluated == 100);
    URX_ASSUME(++evaluated == 100);
    EXPECT_EQ(evaluated, 0);
    EXPECT_EQ(traps.count(), 0u);
}

}  // namespace
