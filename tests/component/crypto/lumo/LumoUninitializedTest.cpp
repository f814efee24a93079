// The library before LUMO_Initialize_Library: its own program, since
// initialisation lasts for the rest of the process.
#include "lumo.h"

#include <gtest/gtest.h>

namespace
{

TEST(LumoUninitialized, RefusesUntilInitialisedThenWorks)
{
    EXPECT_FALSE(LUMO_IsInitialized());
    EXPECT_EQ(LUMO_Instance_Create(LUMO_GOST_2001), nullptr);
    EXPECT_EQ(LUMO_Instance_Create(LUMO_GOST_2012), nullptr);
    EXPECT_EQ(LUMO_Instance_Delete(nullptr), LUMO_ERR_NOT_INITIALIZED);
    HLUMOLIST list = nullptr;
    EXPECT_EQ(LUMO_ParList_Create(&list), LUMO_ERR_NOT_INITIALIZED);
    EXPECT_EQ(LUMO_ParList_GetLastError(nullptr), LUMO_ERR_INVALID_PARAMETER);
    const char* text = nullptr;
    EXPECT_EQ(LUMO_GetAlgorithmLibraryVersion(nullptr, &text), LUMO_ERR_NOT_INITIALIZED);
    // No hooks yet: nothing to allocate with, nothing to release.
    EXPECT_EQ(LUMO_Alloc(16), nullptr);
    LUMO_Free(nullptr);

    EXPECT_EQ(LUMO_Initialize_Library(), LUMO_ERR_OK);
    EXPECT_EQ(LUMO_Initialize_Library(), LUMO_ERR_OK);
    HLUMO instance = LUMO_Instance_Create(LUMO_GOST_2001);
    EXPECT_NE(instance, nullptr);
    EXPECT_EQ(LUMO_Instance_Delete(instance), LUMO_ERR_OK);
}

}  // namespace
