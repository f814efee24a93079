// Once-per-process initialisation of the key-registry library by the first
// instance. One test: it needs a process whose library is untouched.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "DigestAlgorithm.h"
#include "GostSignatureAlgorithm.h"
#include "LumoLibException.h"
#include "LumoLibWrapper.h"
#include "LumoListWrapper.h"
#include "lumo.h"

namespace
{
using nvs::crypto::Lumo;

TEST(LumoInitialization, TheFirstInstanceInitialisesTheLibraryForGood)
{
    ASSERT_EQ(LUMO_IsInitialized(), 0);
    try
    {
        nvs::crypto::LumoList list(true);
        FAIL() << "a list before the library";
    }
    catch (const nvs::LumoLibException& e)
    {
        EXPECT_STREQ(e.what(), "LumoLibException: LUMO_ParList_Create failed : LUMO_ERR_NOT_INITIALIZED");
    }

    // Refused before anything is initialised.
    try
    {
        Lumo lumo{nvs::DigestAlgorithm(nvs::DigestAlgorithm::SHA256)};
        FAIL() << "SHA256 accepted";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Invalid digest algorithm: SHA256");
    }
    EXPECT_THROW(Lumo{nvs::gost::GostSignatureAlgorithm()}, std::invalid_argument);
    EXPECT_EQ(LUMO_IsInitialized(), 0);

    auto first = std::make_unique<Lumo>(nvs::DigestAlgorithm(nvs::DigestAlgorithm::GOST94));
    EXPECT_NE(LUMO_IsInitialized(), 0);
    first.reset();
    EXPECT_NE(LUMO_IsInitialized(), 0);
    auto second = std::make_unique<Lumo>(nvs::gost::GOST2012SignatureAlgorithm);
    nvs::crypto::LumoList list(true);
    list.clean();
    second.reset();
    EXPECT_NE(LUMO_IsInitialized(), 0);

    // An instance the library refuses is an error where it is made.
    try
    {
        Lumo lumo(static_cast<LUMO_GOST>(5));
        FAIL() << "kind 5 accepted";
    }
    catch (const nvs::LumoLibException& e)
    {
        EXPECT_STREQ(e.what(), "LumoLibException: LUMO_Instance_Create failed for GOST generation 5");
    }
}
}  // namespace
