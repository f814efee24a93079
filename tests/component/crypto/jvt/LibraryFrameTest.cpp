// Library frame: the initialisation counter and the result-code table.
#include <gtest/gtest.h>

#include "jvt.h"

namespace
{

// Each test starts and must end with the library not initialised.
class JvtLibraryFrame : public ::testing::Test
{
protected:
    // SetUp asserts the counter is 0 before the test body runs, so a count left over from an
    // earlier test fails here instead of shifting the values the body checks.
    void SetUp() override { ASSERT_EQ(JvtIsInitializedLibrary(), 0); }
    void TearDown() override
    {
        // TearDown loops instead of making one call because a test that stops early can leave the
        // counter above 1; each call lowers it by one until the library reports 0.
        while (JvtIsInitializedLibrary())
            JvtDeInitializeLibrary();
    }
};

}  // namespace

TEST_F(JvtLibraryFrame, InitializeAndDeInitialize)
{
    EXPECT_EQ(JvtInitializeLibrary(), jvtOk);
    EXPECT_EQ(JvtIsInitializedLibrary(), 1);
    EXPECT_EQ(JvtDeInitializeLibrary(), jvtOk);
    EXPECT_EQ(JvtIsInitializedLibrary(), 0);
}

TEST_F(JvtLibraryFrame, CallsNest)
{
    ASSERT_EQ(JvtInitializeLibrary(), jvtOk);
    ASSERT_EQ(JvtInitializeLibrary(), jvtOk);
    // Two initialisations need two de-initialisations: after the first of them the library still
    // reports 1, and only the second brings it to 0.
    EXPECT_EQ(JvtDeInitializeLibrary(), jvtOk);
    EXPECT_EQ(JvtIsInitializedLibrary(), 1);
    EXPECT_EQ(JvtDeInitializeLibrary(), jvtOk);
    EXPECT_EQ(JvtIsInitializedLibrary(), 0);
}

TEST_F(JvtLibraryFrame, DeInitializeWithoutInitialize)
{
    // An unbalanced call reports jvtErrInvalidState and leaves the counter at 0, not below it.
    EXPECT_EQ(JvtDeInitializeLibrary(), jvtErrInvalidState);
    EXPECT_EQ(JvtIsInitializedLibrary(), 0);
    // The counter stayed at 0: one initialisation is undone by one call.
    ASSERT_EQ(JvtInitializeLibrary(), jvtOk);
    EXPECT_EQ(JvtDeInitializeLibrary(), jvtOk);
    EXPECT_EQ(JvtIsInitializedLibrary(), 0);
}

TEST(JvtResultCodes, Table)
{
    const struct
    {
        JvtResult code;
        int value;
    } kCodes[] = {
        {jvtOk, 0},
        {jvtErrOk, 0},
        {jvtSignatureNotFound, 1},
        {jvtIncompleteSignature, 2},
        {jvtErrNotInitialized, -1},
        {jvtErrInvalidState, -2},
        {jvtErrInvalidArgument, -3},
        {jvtErrInvalidFormat, -4},
        {jvtErrNotImplemented, -5},
        {jvtErrInvalidValue, -6},
        {jvtErrBadAlloc, -7},
        {jvtErrUnknown, -8},
        {jvtErrNotEnough, -9},
        {jvtErrAlreadyExists, -10},
        {jvtErrNotFound, -11},
        {jvtErrCryptoLib, -12},
        {jvtErrInvalidSignature, -13},
        {jvtErrInvalidSize, -14},
        {jvtErrSigningFailed, -15},
        {jvtErrCallbackRead, -16},
        {jvtErrUntrusted, -17},
        {jvtErrNotMatched, -18},
        {jvtErrRdbAbsent, -19},
        {jvtErrRdbAlreadyExists, -20},
        {jvtErrIncorrectInternalDataAlignment, -21},
        {jvtErrTooManySignatureChecks, -22},
    };
    // Each enumerator is compared with its fixed integer value, so renumbering any code fails
    // here. jvtOk and jvtErrOk are two names for the same 0.
    for (const auto& c : kCodes)
        EXPECT_EQ(c.code, c.value);
    // The sizes are pinned: JvtResult takes 4 bytes and file_pos_t takes 8.
    EXPECT_EQ(sizeof(JvtResult), 4u);
    EXPECT_EQ(sizeof(file_pos_t), 8u);
    // Converting -1 sets every bit, and the comparison with the 64-bit all-ones constant pins
    // file_size_t at 64 bits: a 32-bit unsigned type would give 0xffffffff and fail.
    EXPECT_EQ(static_cast<file_size_t>(-1), 0xffffffffffffffffu);  // unsigned
}
