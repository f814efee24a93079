#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "exception_handling.h"
#include "result_code.h"
#include "urx_exception.h"
#include "urx_trace.h"

namespace
{

using namespace urx::result_code;

const urx::source_location kWhere("src/unit.cpp", 42);

urx::types::string16_t utf16(const char* text)
{
    urx::types::string16_t out;
    for (; *text != '\0'; ++text)
        out.push_back(static_cast<char16_t>(*text));
    return out;
}

// A sink that lends growing buffers and keeps every submitted message.
class CollectingTracer final : public urx::ITracer
{
public:
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    urx::result_t QueryInterface(urx::iid_t, void**) override { return eNoInterface; }

    urx::result_t PrepareMsg(uint32_t level, char** message, size_t size) override
    {
        if (message == nullptr)
            return 0;
        levels.push_back(level);
        if (refuse)
            return eNotMatched;
        auto fresh = std::make_unique<std::vector<char>>(size);
        if (*message != nullptr)
            std::memcpy(fresh->data(), *message, buffer->size());
        buffer = std::move(fresh);
        *message = buffer->data();
        return 0;
    }
    urx::result_t TraceMsg(char* message, size_t size) override
    {
        messages.emplace_back(message, size);
        return 0;
    }

    bool refuse = false;
    std::vector<uint32_t> levels;
    std::vector<std::string> messages;

private:
    std::unique_ptr<std::vector<char>> buffer;
};

// handle_current_exception inside a handler of whatever `raise` throws.
urx::result_t handle(const std::function<void()>& raise, urx::ITracer* tracer, const char* prefix)
{
    try
    {
        raise();
    }
    catch (...)
    {
        return urx::handle_current_exception(tracer, prefix);
    }
    ADD_FAILURE() << "nothing thrown";
    return 0;
}

TEST(ExceptionHandlingTest, ThrownThingsToCodes)
{
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        urx::result_t code;
        std::string trace;  // after the prefix "jvt "
    };
    const std::string rcDisplay = "0x80000046 (Invalid argument). At src/unit.cpp(42) ";
    const Case kCases[] = {
        // Framework exceptions, most derived clause first.
        {"result code", [] { throw urx::ResultCodeException(kWhere, eInvalidArgument, utf16("")); }, eInvalidArgument,
         rcDisplay},
        {"result code 0", [] { throw urx::ResultCodeException(kWhere, urx::result_t(0), utf16("Odd")); },
         eExceptionWithSuccessfulResultCode, "Odd: 0x00000000 (No error). At src/unit.cpp(42) "},
        {"result code 1", [] { throw urx::SystemException(kWhere, urx::result_t(1), utf16("")); },
         eExceptionWithSuccessfulResultCode, "0x00000001 (False). At src/unit.cpp(42) "},
        {"result check", [] { urx::legacy_exception_details::Catapult<int>::Loose(kWhere, eNotFound); }, eNotFound,
         "0x8000004c (Not found). At src/unit.cpp(42) "},
        {"description only", [] { throw urx::Exception(kWhere, utf16("Bad header")); }, eExceptionHasNoResultCode,
         "Bad header. At src/unit.cpp(42) "},
        {"check", [] { urx::legacy_exception_details::Catapult<void>::Loose(kWhere, "Count ", 3u); },
         eExceptionHasNoResultCode, "Count 3. At src/unit.cpp(42) "},
        {"root exception with code",
         [] { throw urx::exception(kWhere, urx::string_view("Raw"), urx::propinfo::result(), eAccessDenied); },
         eAccessDenied, "src/unit.cpp(42): Raw. Properties:\nurx.result=0x80000045\nCall stack:\n"},
        {"root exception without code", [] { throw urx::exception(kWhere); }, eExceptionHasNoResultCode,
         "Unknown exception"},
        // Standard exceptions.
        {"bad_alloc", [] { throw std::bad_alloc(); }, eOutOfMemory, std::bad_alloc().what()},
        {"bad_cast", [] { throw std::bad_cast(); }, eBadCast, std::bad_cast().what()},
        {"length_error", [] { throw std::length_error("too long"); }, eInvalidSize, "too long"},
        {"out_of_range", [] { throw std::out_of_range("past the end"); }, eOutOfRange, "past the end"},
        {"invalid_argument", [] { throw std::invalid_argument("no"); }, eInvalidArgument, "no"},
        {"runtime_error", [] { throw std::runtime_error("broken"); }, eExceptionHasNoResultCode, "broken"},
        // Anything else.
        {"int", [] { throw 7; }, eUnknownException, "unknown exception"},
        // Nested: the outer exception's code; the inner text follows
        // directly when tracing.
        {"nested",
         []
         {
             try
             {
                 throw std::bad_cast();
             }
             catch (...)
             {
                 std::throw_with_nested(urx::ResultCodeException(kWhere, eInvalidArgument, utf16("")));
             }
         },
         eInvalidArgument, rcDisplay + std::bad_cast().what()},
        {"nested twice",
         []
         {
             try
             {
                 try
                 {
                     throw 1;
                 }
                 catch (...)
                 {
                     std::throw_with_nested(std::length_error("inner"));
                 }
             }
             catch (...)
             {
                 std::throw_with_nested(std::runtime_error("outer"));
             }
         },
         eExceptionHasNoResultCode, "outerinnerunknown exception"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Without a tracer only the code.
        EXPECT_EQ(handle(c.raise, nullptr, nullptr), c.code);
        // The null tracer is skipped.
        EXPECT_EQ(handle(c.raise, &urx::detail::NullTracerInstance<true>::g_instance, "jvt"), c.code);

        CollectingTracer tracer;
        EXPECT_EQ(handle(c.raise, &tracer, "jvt"), c.code);
        ASSERT_EQ(tracer.messages.size(), 1u);
        EXPECT_EQ(tracer.messages[0], "jvt " + c.trace);
        ASSERT_FALSE(tracer.levels.empty());
        EXPECT_EQ(tracer.levels[0], 300u);
    }
}

TEST(ExceptionHandlingTest, NoCurrentException)
{
    EXPECT_EQ(urx::handle_current_exception(nullptr, nullptr), eNoCurrentException);
    // An opened message is handed back with the prefix alone.
    CollectingTracer tracer;
    EXPECT_EQ(urx::handle_current_exception(&tracer, "jvt"), eNoCurrentException);
    ASSERT_EQ(tracer.messages.size(), 1u);
    EXPECT_EQ(tracer.messages[0], "jvt ");
}

TEST(ExceptionHandlingTest, RefusedOrUnprefixedMessages)
{
    const auto raise = [] { throw std::runtime_error("broken"); };
    CollectingTracer refusing;
    refusing.refuse = true;
    EXPECT_EQ(handle(raise, &refusing, "jvt"), eExceptionHasNoResultCode);
    EXPECT_TRUE(refusing.messages.empty());

    CollectingTracer plain;
    EXPECT_EQ(handle(raise, &plain, nullptr), eExceptionHasNoResultCode);
    ASSERT_EQ(plain.messages.size(), 1u);
    EXPECT_EQ(plain.messages[0], "broken");
}

// A source path the C locale cannot decode makes DisplayText throw; the
// handler still answers with the code and never throws.
TEST(ExceptionHandlingTest, UndecodableSourcePathIsCaught)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    const urx::source_location odd("src/\xFF.cpp", 9);
    const urx::ResultCodeException e(odd, eAccessDenied, utf16("Open"));
    EXPECT_THROW(e.DisplayText(), std::bad_cast);

    CollectingTracer tracer;
    EXPECT_EQ(handle([&] { throw e; }, &tracer, "jvt"), eAccessDenied);
    ASSERT_EQ(tracer.messages.size(), 1u);
    EXPECT_EQ(tracer.messages[0], "jvt ");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ExceptionHandlingTest, ExceptionInATraceStreamIsPaddedToTheWidth)
{
    CollectingTracer tracer;
    urx::detail::TraceLevelTester tester;
    ASSERT_NE(tester.ShouldTrace(&tracer, 300), nullptr);
    urx::detail::TraceStream2 s(tester.holder());
    const urx::Exception e(urx::source_location("a.c", 1), utf16("x"));
    s.width(16);
    s << e << "|";
    s.setf(urx::detail::TraceStream2::left, urx::detail::TraceStream2::adjustfield);
    s.width(16);
    s << e << "|";
    // The width holds for one insertion only.
    s << e;
    s.SubmitMessage();
    ASSERT_EQ(tracer.messages.size(), 1u);
    EXPECT_EQ(tracer.messages[0], "   x. At a.c(1) |x. At a.c(1)    |x. At a.c(1) ");
}

TEST(ExceptionHandlingTest, NestedExceptionStack)
{
    try
    {
        try
        {
            throw std::out_of_range("inner");
        }
        catch (...)
        {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    }
    catch (...)
    {
        std::vector<std::string> texts;
        for (const std::exception_ptr& e : urx::current_exception_stack())
        {
            try
            {
                std::rethrow_exception(e);
            }
            catch (const std::exception& x)
            {
                texts.emplace_back(x.what());
            }
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"outer", "inner"}));
    }
}

}  // namespace
