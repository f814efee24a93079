#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "FakeAllocator.h"
#include "allocators.h"
#include "datetime"
#include "exception_handling.h"
#include "result_code.h"
#include "urx_exception.h"

namespace
{

using namespace urx::result_code;

const urx::source_location kWhere("src/unit.cpp", 42);

std::string narrow(const urx::types::string16_t& text)
{
    std::string out;
    for (const char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

urx::types::string16_t utf16(const char* text)
{
    urx::types::string16_t out;
    for (; *text != '\0'; ++text)
        out.push_back(static_cast<char16_t>(*text));
    return out;
}

// Every class of the tree as it is thrown, with its three texts.
TEST(ExceptionTest, TextsOfEveryClass)
{
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        std::type_index type;
        const char* what;
        const char* text;
        const char* display;
    };
    const Case kCases[] = {
        // A description alone makes no context: what() has nothing to say.
        {"description", [] { throw urx::Exception(kWhere, utf16("Disk gone")); }, typeid(urx::Exception),
         "Unknown exception", "Disk gone", "Disk gone. At src/unit.cpp(42) "},
        {"no location", [] { throw urx::Exception(urx::source_location(), utf16("Disk gone")); },
         typeid(urx::Exception), "Unknown exception", "Disk gone", "Disk gone. At (0) "},
        // A message makes the context; without properties one space comes
        // before the call stack heading.
        {"message", [] { throw urx::Exception(kWhere, urx::string_view("Disk gone")); }, typeid(urx::Exception),
         "src/unit.cpp(42): Disk gone. Call stack:\n", "", ". At src/unit.cpp(42) "},
        // Result-code exceptions always have a context holding the code.
        {"code, no description", [] { throw urx::ResultCodeException(kWhere, eInvalidArgument, utf16("")); },
         typeid(urx::ResultCodeException), "src/unit.cpp(42): . Properties:\nurx.result=0x80000046\nCall stack:\n",
         "0x80000046 (Invalid argument)", "0x80000046 (Invalid argument). At src/unit.cpp(42) "},
        {"code, description", [] { throw urx::ResultCodeException(kWhere, eNotFound, utf16("Lookup")); },
         typeid(urx::ResultCodeException), "src/unit.cpp(42): . Properties:\nurx.result=0x8000004c\nCall stack:\n",
         "Lookup: 0x8000004c (Not found)", "Lookup: 0x8000004c (Not found). At src/unit.cpp(42) "},
        {"code, message and description",
         []
         {
             urx::ResultCodeException e(kWhere, urx::string_view("Open failed"), urx::propinfo::result(),
                                        eAccessDenied);
             throw e;
         },
         typeid(urx::ResultCodeException),
         "src/unit.cpp(42): Open failed. Properties:\nurx.result=0x80000045\nCall stack:\n",
         "0x80000045 (Access denied)", "0x80000045 (Access denied). At src/unit.cpp(42) "},
        {"system", [] { throw urx::SystemException(kWhere, eFileNotFound, utf16("Open")); },
         typeid(urx::SystemException), "src/unit.cpp(42): . Properties:\nurx.result=0x80010102\nCall stack:\n",
         "Open: 0x80010102 (File not found)", "Open: 0x80010102 (File not found). At src/unit.cpp(42) "},
        // The location set inside the throw expression replaces the first.
        {"time, location set on throw",
         []
         {
             throw urx::datetime::TimeSystemError(urx::source_location("x.h", 1), eAccessDenied,
                                                  utf16("Cannot get system time"))
                 << urx::error_info_source_location{kWhere};
         },
         typeid(urx::datetime::TimeSystemError),
         "src/unit.cpp(42): . Properties:\nurx.result=0x80000045\nCall stack:\n",
         "Cannot get system time: 0x80000045 (Access denied)",
         "Cannot get system time: 0x80000045 (Access denied). At src/unit.cpp(42) "},
        // Check exceptions: pieces make the description, a failed result
        // check has none.
        {"check",
         [] { urx::legacy_exception_details::Catapult<void>::Loose(kWhere, "Value ", 5u, " above ", 3u, "."); },
         typeid(urx::CheckFailedException), "Unknown exception", "Value 5 above 3.",
         "Value 5 above 3.. At src/unit.cpp(42) "},
        {"check, no pieces", [] { urx::legacy_exception_details::Catapult<void>::Loose(kWhere); },
         typeid(urx::CheckFailedException), "Unknown exception", "", ". At src/unit.cpp(42) "},
        {"check, appended pieces",
         []
         {
             throw urx::CheckFailedException(kWhere, utf16("Size ")) << 7u << " of "
                                                                     << "blob";
         },
         typeid(urx::CheckFailedException), "Unknown exception", "Size 7 of blob",
         "Size 7 of blob. At src/unit.cpp(42) "},
        {"result check", [] { urx::legacy_exception_details::Catapult<int>{kWhere}(eFail); },
         typeid(urx::CheckResultFailedException),
         "src/unit.cpp(42): . Properties:\nurx.result=0x8000004b\nCall stack:\n", "0x8000004b (Unspecified error)",
         "0x8000004b (Unspecified error). At src/unit.cpp(42) "},
        {"result check with message",
         []
         { throw urx::CheckResultFailedException(kWhere, urx::string_view("Hash"), urx::propinfo::result(), eFail); },
         typeid(urx::CheckResultFailedException),
         "src/unit.cpp(42): Hash. Properties:\nurx.result=0x8000004b\nCall stack:\n", "0x8000004b (Unspecified error)",
         "0x8000004b (Unspecified error). At src/unit.cpp(42) "},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            c.raise();
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const urx::Exception& e)
        {
            EXPECT_EQ(std::type_index(typeid(e)), c.type);
            EXPECT_STREQ(e.what(), c.what);
            EXPECT_EQ(narrow(e.Text()), c.text);
            EXPECT_EQ(narrow(e.DisplayText()), c.display);
            // The text is built once; asking again gives the same.
            EXPECT_STREQ(e.what(), c.what);
        }
    }
}

// No memory for the display text gives an empty one instead of a throw.
TEST(ExceptionTest, DisplayTextWithoutMemoryIsEmpty)
{
    urx_test::FakeAllocator memory;
    {
        urx::types::string16_t description(u"A description longer than the in-place room",
                                           urx::abi_v1_allocator(&memory));
        const urx::Exception e(kWhere, std::move(description));
        EXPECT_EQ(narrow(e.DisplayText()), "A description longer than the in-place room. At src/unit.cpp(42) ");
        memory.failAfter = 0;
        EXPECT_TRUE(e.DisplayText().empty());
        EXPECT_THROW(e.Text(), std::bad_alloc);
    }
    EXPECT_TRUE(memory.live.empty());
    EXPECT_EQ(memory.refs, 0u);
}

TEST(ExceptionTest, SettingTheResultCodeTwiceKeepsOneProperty)
{
    urx::ResultCodeException e(kWhere, eInvalidArgument, utf16(""));
    e.SetResultCode(eNotFound);
    EXPECT_EQ(e.ResultCode(), eNotFound);
    const urx::property_bag_view bag = static_cast<const urx::exception&>(e).properties();
    ASSERT_EQ(bag.get_all().size(), 1u);
    EXPECT_EQ(bag.get_all().begin()->name.view(), urx::string8_view("urx.result"));
    EXPECT_EQ(bag.get_all().begin()->code, 0x2B193A6Fu);
    EXPECT_STREQ(e.what(), "src/unit.cpp(42): . Properties:\nurx.result=0x8000004c\nCall stack:\n");
}

TEST(ExceptionTest, CopiesShareTheirContext)
{
    urx::ResultCodeException original(kWhere, eInvalidArgument, utf16("First"));
    urx::ResultCodeException copy(original);
    copy.SetResultCode(eAccessDenied);
    EXPECT_EQ(original.ResultCode(), eAccessDenied);

    // The text is cached in the shared context: built from the original, seen
    // by the copy, not rebuilt when the code changes afterwards.
    const std::string first = original.what();
    EXPECT_EQ(first, "src/unit.cpp(42): . Properties:\nurx.result=0x80000045\nCall stack:\n");
    copy.SetResultCode(eNotFound);
    EXPECT_EQ(copy.what(), first);
    EXPECT_EQ(narrow(original.Text()), "First: 0x8000004c (Not found)");

    // The description is the copy's own.
    EXPECT_EQ(narrow(copy.Description()), "First");
}

TEST(ExceptionTest, ResultCodeOfAnExceptionWithoutOne)
{
    const urx::Exception e(kWhere, utf16("No code"));
    EXPECT_EQ(urx::get_result_code(e), eExceptionHasNoResultCode);
    EXPECT_FALSE(e.get_error_info<urx::propinfo::result>().has_value());
    // Reading created no context.
    EXPECT_STREQ(e.what(), "Unknown exception");

    // A code of 0 is returned as stored.
    urx::ResultCodeException zero(kWhere, urx::result_t(0), utf16(""));
    EXPECT_EQ(urx::get_result_code(zero), 0);
}

TEST(ExceptionTest, PropertyBag)
{
    urx::exception e(kWhere);
    urx::property_bag& bag = e.properties();
    bag.add(urx::string8_view("first"), urx::rtti::make_any<int32_t>(1), 11u);
    bag.add(urx::string8_view("second"), urx::rtti::make_any<int32_t>(-1), 22u);
    // Replacing keeps the place and the semantic code.
    bag.add(urx::string8_view("first"), urx::rtti::make_any<int32_t>(7), 33u);

    ASSERT_EQ(bag.get_all().size(), 2u);
    EXPECT_EQ(bag.get_all().begin()->code, 11u);
    ASSERT_NE(bag.try_get<int32_t>(urx::string8_view("first")), nullptr);
    EXPECT_EQ(*bag.try_get<int32_t>(urx::string8_view("first")), 7);
    // Names match whole and exactly; the type must be the stored one.
    EXPECT_EQ(bag.find(urx::string8_view("firs")), nullptr);
    EXPECT_EQ(bag.find(urx::string8_view("First")), nullptr);
    EXPECT_EQ(bag.try_get<uint32_t>(urx::string8_view("first")), nullptr);

    // A name longer than 31 characters cannot be stored.
    EXPECT_THROW(bag.add(urx::string8_view("a-property-name-of-32-characters"), urx::rtti::make_any<int32_t>(0), 0u),
                 std::bad_alloc);
    EXPECT_EQ(bag.get_all().size(), 2u);

    EXPECT_STREQ(e.what(), "src/unit.cpp(42): . Properties:\nfirst=0x00000007\nsecond=0xffffffff\nCall stack:\n");
    EXPECT_EQ(urx::get_result_code(e), eExceptionHasNoResultCode);
}

TEST(ExceptionTest, OperatingSystemResultReadBack)
{
    // An "os.result" holding an unsigned errno value maps through the errno
    // table when no "urx.result" is there.
    const urx::rtti::type_t uint32Type = urx::rtti::detail::make_inline_type(
        4, static_cast<urx::rtti::type_traits_t>(30), urx::string8_view("\x01\x15", 2));
    urx::exception e(kWhere);
    e.properties().add(urx::string8_view("os.result"),
                       urx::rtti::any_t(urx::rtti::typeid_of<uint32_t>(),
                                        urx::rtti::any_storage_t(uint32Type, urx::in_place_type<uint32_t>, 2u)),
                       0x7A26EED9u);
    EXPECT_EQ(urx::get_result_code(e), eFileNotFound);
    EXPECT_EQ(e.get_error_info<urx::posix::propinfo::system_result>()->value(), 2);

    e.set_error_info(urx::propinfo::result(), eFail);
    EXPECT_EQ(urx::get_result_code(e), eFail);
}

TEST(ExceptionTest, ModuleResultReadBack)
{
    // An "os.module_result" holds a loader error text; an undefined symbol
    // maps to eSymbolNotFound, any other text to a failed module load.
    const urx::rtti::type_t textType = urx::rtti::detail::make_inline_type(
        sizeof(urx::types::string8_t), urx::rtti::None, urx::string8_view("\x01\x07", 2));
    struct Case
    {
        const char* text;
        urx::result_t code;
    };
    const Case kCases[] = {
        {"undefined symbol: JvtVerify", eSymbolNotFound},
        {"libjvt.so: cannot open shared object file", eUnknownPlatformError},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.text);
        urx::exception e(kWhere);
        e.properties().add(
            urx::string8_view("os.module_result"),
            urx::rtti::any_t(urx::rtti::typeid_of<urx::types::string8_t>(),
                             urx::rtti::any_storage_t(textType, urx::in_place_type<urx::types::string8_t>, c.text)),
            0xFCD3FBDBu);
        EXPECT_EQ(urx::get_result_code(e), c.code);
        EXPECT_EQ(e.get_error_info<urx::posix::propinfo::module_result>()->error().view(), urx::string8_view(c.text));
    }
}

TEST(ExceptionTest, CallStackLinesAndModuleLookup)
{
    urx::call_stack stack;
    urx::module_information first;
    first.name = urx::types::string8_t("libone");
    first.id = urx::types::string8_t("a1");
    first.loadAddress = 0x1000;
    first.imageSize = 0x100;
    urx::module_information second = first;
    second.name = urx::types::string8_t("libtwo");
    second.id = urx::types::string8_t("b2");
    second.loadAddress = 0x4000;
    stack.context().loadedModules.push_back(first);
    stack.context().loadedModules.push_back(second);

    // The end of a module's range belongs to it.
    EXPECT_EQ(stack.get_module(0x1100), &stack.get_modules()[0]);
    EXPECT_EQ(stack.get_module(0x1000), &stack.get_modules()[0]);
    EXPECT_EQ(stack.get_module(0x1101), nullptr);
    EXPECT_EQ(stack.get_module(0xFFF), nullptr);
    EXPECT_EQ(stack.get_module(0x4020), &stack.get_modules()[1]);
    EXPECT_EQ(stack.get_module(0x5000), nullptr);

    for (uint64_t address :
         {0x1010ull, 0x2000ull, 0x4100ull, 0x10ull, 0x1ull, 0x2ull, 0x3ull, 0x4ull, 0x5ull, 0x6ull, 0x7ull})
        stack.context().callStack.push_back(address);
    urx::string text;
    urx::stream::narrow_stream s(&text);
    s << stack;
    EXPECT_EQ(
        std::string(text.c_str()),
        " 0# libone!a1!10\n 1# 2000\n 2# libtwo!b2!100\n 3# 10\n 4# 1\n 5# 2\n 6# 3\n 7# 4\n 8# 5\n 9# 6\n10# 7\n");
}

TEST(ExceptionTest, PropertyListInAStream)
{
    urx::property_bag bag;
    urx::string text;
    urx::stream::narrow_stream s(&text);
    s << urx::FormatRangeInColumn(bag.get_all(), "\n", "");
    EXPECT_EQ(std::string(text.c_str()), "");
    bag.add(urx::string8_view("urx.result"), urx::rtti::make_any<int32_t>(eInvalidArgument), 0x2B193A6Fu);
    bag.add(urx::string8_view("n"), urx::rtti::make_any<int32_t>(5), 1u);
    s << urx::FormatRangeInColumn(bag.get_all(), "\n", "");
    EXPECT_EQ(std::string(text.c_str()), "\nurx.result=0x80000046\nn=0x00000005");
}

TEST(ExceptionTest, FormatExceptionDescription)
{
    EXPECT_EQ(narrow(urx::legacy_exception_details::FormatExceptionDescription("Expected ", 4u, " bytes, got ", 0u)),
              "Expected 4 bytes, got 0");
    EXPECT_EQ(narrow(urx::legacy_exception_details::FormatExceptionDescription("a", 1u, "b", 2u, "c", 3u, "d", 4u, "e",
                                                                               4294967295u)),
              "a1b2c3d4e4294967295");
}

}  // namespace
