// Key-registry result texts, the two result checks and the adapter's
// exceptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "LumoLibException.h"

namespace
{
using nvs::crypto::checkLumoListResult;
using nvs::crypto::checkLumoResult;
using nvs::crypto::getLumoErrorText;

// Every code with a text: the text is the code's own name. The values are
// written out rather than taken from the library's header, so a changed
// constant shows here.
const struct
{
    uint32_t code;
    const char* text;
} kNamedCodes[] = {
    {0xE9BA5770, "LUMO_ERR_OK"},
    {0xD10CC37A, "LUMO_ERR_NOT_INITIALIZED"},
    {0x48097982, "LUMO_ERR_IO_NOT_LOADED"},
    {0x68B0ACF0, "LUMO_ERR_CANNOT_CREATE_REG_FILE"},
    {0x308015E7, "LUMO_ERR_CANNOT_WRITE_REG_FILE"},
    {0xDAB8D467, "LUMO_ERR_CANNOT_WRITE_REG_TOMEM"},
    {0x3D0507BD, "LUMO_ERR_CANNOT_OPEN_REG_FILE"},
    {0xFD6EB8BE, "LUMO_ERR_CANNOT_READ_REG_FILE"},
    {0xC2FEF413, "LUMO_ERR_INVALID_REG_FILE"},
    {0x2A592774, "LUMO_ERR_INVALID_REG_FILE_VERSION"},
    {0x4EF35E4D, "LUMO_ERR_INVALID_REG_FILE_OBJTYPE"},
    {0x408B1C02, "LUMO_ERR_KEY_NOT_FOUND"},
    {0x8F995FFD, "LUMO_ERR_REG_NOT_FOUND"},
    {0x7D11F7E2, "LUMO_ERR_CANNOT_CALC_OBJ_HASH"},
    {0xC58506ED, "LUMO_ERR_NOT_ALL_OBJECTS_FOUND"},
    {0x38F3542D, "LUMO_ERR_INVALID_SIGN"},
    {0xDEABF3F6, "LUMO_ERR_INVALID_BUFFER"},
    {0x5AAEEAE0, "LUMO_ERR_INVALID_PARAMETER"},
    {0xE75ABF28, "LUMO_ERR_INVALID_OBJTYPE"},
    {0x6EB9A4A4, "LUMO_ERR_DATA_PROCESSING"},
    {0x9CEF5380, "LUMO_ERR_HASH_NOT_FOUND"},
    {0xDEC30EBE, "LUMO_ERR_ANOTHER_BASE_REG_FOUND"},
    {0x7051B0AC, "LUMO_ERR_LIB_CODE_HACKED"},
    {0x5B118908, "LUMO_ERR_CANNOT_CREATE_SIGN"},
    {0xA0F61271, "LUMO_ERR_CRIPTO_LIB"},
    {0xA200485B, "LUMO_ERR_OBJECT_NOT_FOUND"},
    {0x96BDEA9F, "LUMO_ERR_CALLBACK_READ_ERROR"},
    {0x14064F2A, "LUMO_ERR_CANNOT_OPEN_FILE"},
    {0x04529DA3, "LUMO_ERR_IO_NOT_INITIALIZED"},
    {0xEB529C3D, "LUMO_ERR_REGS_NOT_INITIALIZED"},
    {0xC9098782, "LUMO_ERR_MORE_THAN_ONE_KEY"},
    {0x08CD9BAC, "LUMO_ERR_SIGN_NOT_FOUND"},
    {0xDE3346AC, "LUMO_ERR_ANOTHER_SIGN_FOUND"},
    {0x504DE1B9, "LUMO_ERR_INVALID_SIZE"},
    {0xDDEE3E3D, "LUMO_ERR_PROP_NOT_FOUND"},
    {0x2BA71BA6, "LUMO_ERR_OBJECTS_NOT_EQUAL"},
    {0xBB25EA66, "LUMO_ERR_OUT_OF_RANGE"},
    {0x474677E6, "LUMO_ERR_ANOTHER_REG_FOUND"},
    {0x9F1E269C, "LUMO_UNKNOWN_ERROR"},
};

TEST(LumoResultTexts, EveryNamedCodeGivesItsName)
{
    EXPECT_EQ(std::size(kNamedCodes), 39u);
    for (const auto& c : kNamedCodes)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(getLumoErrorText(c.code), c.text);
    }
}

TEST(LumoResultTexts, OtherCodesGiveTheDecimalFallback)
{
    const struct
    {
        uint32_t code;
        const char* text;
    } kCases[] = {
        // The library's internal codes have no text.
        {0x7AFA8B14, "Unknown error(2063239956)"},  // not enough memory
        {0xC93BC471, "Unknown error(3376137329)"},  // no GOST traits
        {0xF06901C5, "Unknown error(4033413573)"},  // registry already prepared
        {0x28A9A54F, "Unknown error(682206543)"},   // signature truncated
        // Unsigned, no leading zeros, no hexadecimal form.
        {0, "Unknown error(0)"},
        {1, "Unknown error(1)"},
        {0xFFFFFFFF, "Unknown error(4294967295)"},
        // One off a named code is no match.
        {0xE9BA5771, "Unknown error(3921303409)"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(getLumoErrorText(c.code), c.text);
    }
}

TEST(LumoResultChecks, OnlySuccessReturns)
{
    EXPECT_NO_THROW(checkLumoResult(0xE9BA5770, "unused"));
    // Verdict codes are failures for the check: callers test them first.
    for (uint32_t code : {0x38F3542Du, 0xC58506EDu, 0x08CD9BACu, 0x2BA71BA6u, 0u})
    {
        SCOPED_TRACE(code);
        EXPECT_THROW(checkLumoResult(code, "context"), nvs::LumoLibException);
    }
    try
    {
        checkLumoResult(0x38F3542D, "LUMO_HashObjectByList failed");
        FAIL() << "no exception";
    }
    catch (const nvs::LumoLibException& e)
    {
        EXPECT_STREQ(e.what(), "LumoLibException: LUMO_HashObjectByList failed : LUMO_ERR_INVALID_SIGN");
    }
}

TEST(LumoResultChecks, ListCheckReadsTheListOnlyWithoutAnObject)
{
    // A non-null object never reaches the library: with a null list the
    // library would answer LUMO_ERR_INVALID_PARAMETER and the check would
    // throw.
    int notAnObject = 0;
    EXPECT_NO_THROW(checkLumoListResult(reinterpret_cast<HLUMOLISTOBJ>(&notAnObject), nullptr, "unused"));
    try
    {
        checkLumoListResult(nullptr, nullptr, "LUMO_ParList_AddObjectHash failed");
        FAIL() << "no exception";
    }
    catch (const nvs::LumoLibException& e)
    {
        EXPECT_STREQ(e.what(), "LumoLibException: LUMO_ParList_AddObjectHash failed : LUMO_ERR_INVALID_PARAMETER");
    }
}

TEST(LumoExceptions, NotVerifiedCarriesItsNamesInOrder)
{
    const std::vector<std::string> names = {"b.bin", "a.txt"};
    try
    {
        throw nvs::LumoLibSignatureNotVerifiedException("LUMO_ERR_NOT_ALL_OBJECTS_FOUND", names);
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "LumoLibException: LUMO_ERR_NOT_ALL_OBJECTS_FOUND");
        EXPECT_NE(dynamic_cast<const nvs::ExceptionBase*>(&e), nullptr);
        EXPECT_NE(dynamic_cast<const nvs::LumoLibException*>(&e), nullptr);
        const auto* notVerified = dynamic_cast<const nvs::LumoLibSignatureNotVerifiedException*>(&e);
        ASSERT_NE(notVerified, nullptr);
        std::vector<std::string> first = notVerified->getFailedObjects();
        EXPECT_EQ(first, names);
        first.clear();  // a copy: the exception keeps its names
        EXPECT_EQ(notVerified->getFailedObjects(), names);
    }
}

TEST(LumoExceptions, SizesBeyond32BitsAreRefusedNotCut)
{
    EXPECT_EQ(nvs::crypto::toLumoSize(0xFFFFFFFFull, "unused"), 0xFFFFFFFFu);
    try
    {
        (void)nvs::crypto::toLumoSize(0x100000000ull, "LUMO_ParList_SetObjectProp failed");
        FAIL() << "no exception";
    }
    catch (const nvs::LumoLibException& e)
    {
        EXPECT_STREQ(e.what(), "LumoLibException: LUMO_ParList_SetObjectProp failed : LUMO_ERR_INVALID_SIZE "
                               "(4294967296 bytes do not fit the library's 32-bit size)");
    }
}
}  // namespace
