/*
 * Tests the urx trace path. TraceLevelTester::ShouldTrace asks a tracer to open a message buffer
 * for a level; TraceStream2 writes into it through the tester's holder and asks for larger buffers
 * as the text grows; SubmitMessage hands the text to TraceMsg. RecordingTracer acts as the sink,
 * records each PrepareMsg and TraceMsg call, and can refuse levels or growth. Further tests cover
 * number and result formatting, the null tracer, prefix tracers that put text in front of messages
 * and chain, a base trace state that filters levels, and TracerProviderBase keeping a tracer
 * reference.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "result_code.h"
#include "urx_object.h"
#include "urx_trace.h"

namespace
{

using urx::detail::TraceLevelTester;
using urx::detail::TraceStream2;

// A sink that lends its own buffers, records every call and can refuse a
// chosen growth or levels above a limit.
class RecordingTracer final : public urx::ITracer
{
public:
    // One PrepareMsg call that asked for a buffer: its level, size and whether it grew a buffer
    // already lent.
    struct Call
    {
        uint32_t level;
        size_t size;
        bool growth;
    };

    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    urx::result_t QueryInterface(urx::iid_t iid, void** out) override
    {
        // Id 0 and the ITracer id both answer with this object and take a reference.
        if (iid == 0 || iid == urx::ITracer::IfaceId)
        {
            AddRef();
            *out = static_cast<urx::ITracer*>(this);
            return 0;
        }
        return urx::result_code::eNoInterface;
    }

    urx::result_t PrepareMsg(uint32_t level, char** message, size_t size) override
    {
        // A null message pointer is a query only: it is counted, and no buffer is lent.
        if (message == nullptr)
        {
            ++queries;
            return 0;
        }
        // A non-null *message means a buffer is already lent, so this call grows it.
        const bool growth = *message != nullptr;
        calls.push_back({level, size, growth});
        // Openings above maxLevel are refused with eNotMatched, or with openResult if that is set.
        // Growth is never filtered by level.
        if (!growth && level > maxLevel)
            return openResult == 0 ? urx::result_code::eNotMatched : openResult;
        if (!growth && openResult != 0)
            return openResult;
        if (growth && ++growths == refuseGrowth)
            return urx::result_code::eOutOfMemory;  // the buffer stays in place
        // New buffers are filled with 0xEE so that uncopied bytes stand out. Growth copies from
        // the last buffer lent, up to the smaller of the two sizes, and every buffer stays alive
        // as long as the tracer.
        auto fresh = std::make_unique<std::vector<char>>(size, '\xEE');
        if (growth)
            std::memcpy(fresh->data(), *message, std::min(size, buffers.back()->size()));
        buffers.push_back(std::move(fresh));
        *message = buffers.back()->data();
        return 0;
    }

    urx::result_t TraceMsg(char* message, size_t size) override
    {
        lines.emplace_back(message, size);
        return 0;
    }

    uint32_t refs = 0;
    uint32_t maxLevel = 1000;
    urx::result_t openResult = 0;
    int refuseGrowth = 0;  // the Nth growth is refused
    int growths = 0;
    int queries = 0;
    std::vector<Call> calls;
    std::vector<std::unique_ptr<std::vector<char>>> buffers;
    std::vector<std::string> lines;
};

// Address of the library's null tracer instance, which the tests pass like any other tracer.
urx::ITracer* nullTracer()
{
    return &urx::detail::NullTracerInstance<true>::g_instance;
}

TEST(UrxTrace, OpeningAMessage)
{
    TraceLevelTester tester;
    // Neither a missing tracer nor the null tracer opens a message.
    EXPECT_EQ(tester.ShouldTrace(nullptr, 300), nullptr);
    EXPECT_EQ(tester.ShouldTrace(nullTracer(), 300), nullptr);

    RecordingTracer refusing;
    refusing.openResult = 1;  // only 0 opens a message
    EXPECT_EQ(tester.ShouldTrace(&refusing, 300), nullptr);

    RecordingTracer sink;
    ASSERT_EQ(tester.ShouldTrace(&sink, 800), &tester);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].level, 800u);
    // A message opens with a 512-byte buffer at the level asked for.
    EXPECT_EQ(sink.calls[0].size, 512u);
    TraceStream2 s(tester.m_holder);
    // A null C string is written as "(null)".
    s << "abc" << static_cast<const char*>(nullptr);
    s.SubmitMessage();
    s.SubmitMessage();  // once only
    EXPECT_EQ(sink.lines, std::vector<std::string>{"abc(null)"});
}

TEST(UrxTrace, GrowthKeepsTheText)
{
    RecordingTracer sink;
    TraceLevelTester tester;
    ASSERT_NE(tester.ShouldTrace(&sink, 300), nullptr);
    TraceStream2 s(tester.m_holder);
    const std::string piece(100, 'p');
    for (int i = 0; i < 6; ++i)
        s << piece.c_str();
    s.SubmitMessage();
    // 600 characters outgrow the 512-byte opening, so a second request grows the buffer to 1024,
    // at level 1000 rather than the message's own level, and the text written before is kept.
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_TRUE(sink.calls[1].growth);
    EXPECT_EQ(sink.calls[1].level, 1000u);
    EXPECT_EQ(sink.calls[1].size, 1024u);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], std::string(600, 'p'));
}

TEST(UrxTrace, RefusedGrowthLosesTheText)
{
    for (const bool laterAccepted : {true, false})
    {
        SCOPED_TRACE(laterAccepted ? "later growth accepted" : "nothing more accepted");
        RecordingTracer sink;
        sink.refuseGrowth = 1;
        TraceLevelTester tester;
        ASSERT_NE(tester.ShouldTrace(&sink, 300), nullptr);
        TraceStream2 s(tester.m_holder);
        // 500 + 100 characters need growth to 1024. As the first growth, it is refused, and the
        // text written so far is dropped.
        s << std::string(500, 'a').c_str() << std::string(100, 'b').c_str();
        ASSERT_EQ(sink.calls.size(), 2u);
        EXPECT_EQ(sink.calls[1].size, 1024u);
        if (!laterAccepted)
            sink.refuseGrowth = 2;
        // The refused growth left the old buffer pointer in place, so the next write is again a
        // growth, now for just the 20 characters pending. With refuseGrowth still 1 it is the
        // second growth and is granted; set to 2 it is refused too, and the submitted line is
        // empty.
        s << std::string(20, 'c').c_str();
        ASSERT_EQ(sink.calls.size(), 3u);
        EXPECT_EQ(sink.calls[2].size, 20u);
        s.SubmitMessage();
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_EQ(sink.lines[0], laterAccepted ? std::string(20, 'c') : std::string());
    }
}

TEST(UrxTrace, NumbersAndResultCodes)
{
    RecordingTracer sink;
    TraceLevelTester tester;
    ASSERT_NE(tester.ShouldTrace(&sink, 300), nullptr);
    TraceStream2 s(tester.m_holder);
    // Covers decimal, hex with base, octal, width with fill and left adjustment, result codes with
    // and without message text, format_hex, and UTF-16 written as UTF-8 with a lone surrogate
    // passed as its own three-byte form.
    s << uint32_t{0} << " " << uint64_t{1234567890123ull} << " ";
    s.setf(TraceStream2::hex | TraceStream2::showbase, TraceStream2::basefield | TraceStream2::showbase);
    s << uint32_t{255} << " ";
    s.setf(TraceStream2::oct, TraceStream2::basefield);
    s << uint32_t{8} << " ";
    s.setf(TraceStream2::dec, TraceStream2::basefield | TraceStream2::showbase);
    s.width(6);
    s.fill('*');
    s << uint32_t{42} << "|";
    s.width(6);
    s.setf(TraceStream2::left, TraceStream2::adjustfield);
    s << "ab"
      << "|";
    // With a message function, the code is followed by its text in parentheses. With no function,
    // or an empty text, only the eight-digit hex code is written.
    s << urx::detail::result_formatter(static_cast<urx::result_t>(0x80000046u), urx::result_code_message) << "|"
      << urx::detail::result_formatter(5, nullptr) << "|"
      << urx::detail::result_formatter(5, [](urx::result_t) noexcept { return urx::string8_view(); }) << "|";
    s << urx::stream::format_hex(uint32_t{0xBEEF}, urx::stream::width(6) | urx::stream::fill(U'0'));
    const char16_t units[] = {u'x', 0xD83D, 0xDE00, 0xD800, u'y'};
    s.write(units, 5);
    s.SubmitMessage();
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "0 1234567890123 0xff 010 ****42|ab****|0x80000046 (Invalid argument)|0x00000005|"
                             "0x00000005|00beefx\xF0\x9F\x98\x80\xED\xA0\x80y");
}

TEST(UrxTrace, NullTracer)
{
    urx::ITracer* t = nullTracer();
    // The null tracer keeps no count: AddRef and Release both return 10.
    EXPECT_EQ(t->AddRef(), 10u);
    EXPECT_EQ(t->Release(), 10u);
    // out points at itself, so a failed query can be seen to leave it unchanged.
    void* out = &out;
    EXPECT_EQ(t->QueryInterface(urx::trace::IPrefixTracer::IfaceId, &out), urx::result_code::eNoInterface);
    EXPECT_EQ(out, &out);
    EXPECT_EQ(t->QueryInterface(urx::ITracer::IfaceId, &out), 0);
    EXPECT_EQ(out, t);
    char* buffer = reinterpret_cast<char*>(&out);
    // It lends no buffer and accepts no message, returning eNotSupported and leaving the pointer
    // as it was.
    EXPECT_EQ(t->PrepareMsg(300, &buffer, 512), urx::result_code::eNotSupported);
    EXPECT_EQ(buffer, reinterpret_cast<char*>(&out));
    EXPECT_EQ(t->TraceMsg(buffer, 1), urx::result_code::eNotSupported);
}

TEST(UrxTrace, PrefixTracer)
{
    RecordingTracer base;
    // While it lives, the prefix tracer counts as one module object and holds one reference on its
    // base.
    const uint32_t moduleBefore = urx::detail::module_object_count();
    {
        urx::intrusive_ptr<urx::ITracer> prefixed =
            urx::trace::CreatePrefixTracer(&base, urx::types::string8_t("jvt\t"));
        EXPECT_EQ(base.refs, 1u);
        EXPECT_EQ(urx::detail::module_object_count(), moduleBefore + 1);

        TraceLevelTester tester;
        ASSERT_NE(tester.ShouldTrace(prefixed.get(), 300), nullptr);
        ASSERT_EQ(base.calls.size(), 1u);
        // The opening request reaches the base enlarged by the prefix length: 512 + 4 for jvt
        // followed by a tab.
        EXPECT_EQ(base.calls[0].size, 512u + 4u);
        TraceStream2 s(tester.m_holder);
        s << "abc";
        s.SubmitMessage();
        EXPECT_EQ(base.lines, std::vector<std::string>{"jvt\tabc"});

        // Growth passes through the prefix tracer with the prefix kept in front.
        ASSERT_NE(tester.ShouldTrace(prefixed.get(), 800), nullptr);
        TraceStream2 big(tester.m_holder);
        big << std::string(600, 'x').c_str();
        big.SubmitMessage();
        // Growth requests also carry the prefix: 1024 + 4.
        EXPECT_EQ(base.calls.back().size, 1024u + 4u);
        EXPECT_EQ(base.lines.back(), "jvt\t" + std::string(600, 'x'));

        // Queries go to the base unchanged.
        EXPECT_EQ(prefixed->PrepareMsg(300, nullptr, 7), 0);
        EXPECT_EQ(base.queries, 1);

        urx::intrusive_ptr<urx::trace::IPrefixTracer> view;
        // The IPrefixTracer view exposes prefix and base, and querying id 0 on the view returns
        // the same object as prefixed.
        ASSERT_EQ(prefixed->QueryInterface(urx::trace::IPrefixTracer::IfaceId, reinterpret_cast<void**>(view.Ref())),
                  0);
        EXPECT_EQ(std::string(view->GetPrefix().c_str()), "jvt\t");
        EXPECT_EQ(view->GetBaseTracer(), &base);
        urx::intrusive_ptr<urx::IObject> root;
        ASSERT_EQ(view->QueryInterface(0, reinterpret_cast<void**>(root.Ref())), 0);
        EXPECT_EQ(static_cast<void*>(root.get()), static_cast<void*>(prefixed.get()));
    }
    // Leaving the scope destroys the prefix tracer, which releases the base reference and the
    // module object count.
    EXPECT_EQ(base.refs, 0u);
    EXPECT_EQ(urx::detail::module_object_count(), moduleBefore);
}

TEST(UrxTrace, PrefixTracersChain)
{
    RecordingTracer base;
    {
        auto inner = urx::trace::CreatePrefixTracer(&base, urx::types::string8_t("crypt\t"));
        auto outer = urx::trace::CreatePrefixTracer(inner.get(), urx::trace::MakeTraceDotTabPrefix("jvt\t", "io"));
        TraceLevelTester tester;
        ASSERT_NE(tester.ShouldTrace(outer.get(), 300), nullptr);
        // Both prefixes enlarge the request: 512 + 6 + 7, for the inner 6-character prefix and the
        // outer 7-character one, jvt.io followed by a tab.
        EXPECT_EQ(base.calls.back().size, 512u + 6u + 7u);
        TraceStream2 s(tester.m_holder);
        s << "line";
        s.SubmitMessage();
        // The inner prefix comes first: the outer tracer's text, prefix included, passes through
        // the inner tracer, which puts its own prefix in front.
        EXPECT_EQ(base.lines, std::vector<std::string>{"crypt\tjvt.io\tline"});
        EXPECT_EQ(inner->AddRef(), 3u) << "the outer tracer holds the inner one";
        // Undoes the test's own AddRef so the count returns to its two holders.
        inner->Release();
    }
    EXPECT_EQ(base.refs, 0u);
}

// A base that provides its trace state sets the level threshold.
class StatefulTracer
    : public urx::object::Ifaces<urx::ITracer, urx::trace::dont_ever_use_this_namespace::ITraceStateProvider>
{
public:
    urx::result_t PrepareMsg(uint32_t level, char** message, size_t size) override
    {
        return sink.PrepareMsg(level, message, size);
    }
    urx::result_t TraceMsg(char* message, size_t size) override { return sink.TraceMsg(message, size); }
    const urx::trace::dont_ever_use_this_namespace::TraceState& GetTraceState() const override { return state; }

    RecordingTracer sink;
    // Threshold 300: a prefix tracer over this base filters levels above it.
    urx::trace::dont_ever_use_this_namespace::TraceState state{300};
};

TEST(UrxTrace, PrefixTracerFiltersByTheBaseState)
{
    auto base = urx::object::Create<StatefulTracer>();
    urx::ITracer* baseTracer = urx::detail::unambiguous_static_cast<urx::ITracer>(base.get());
    auto prefixed = urx::trace::CreatePrefixTracer(baseTracer, urx::types::string8_t("p\t"));
    char* buffer = nullptr;
    // 800 is above the base's 300, so the prefix tracer refuses with eNotMatched without calling
    // the sink or setting the buffer pointer.
    EXPECT_EQ(prefixed->PrepareMsg(800, &buffer, 512), urx::result_code::eNotMatched);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_TRUE(base->sink.calls.empty());
    ASSERT_EQ(prefixed->PrepareMsg(300, &buffer, 512), 0);
    ASSERT_NE(buffer, nullptr);
    // Growth at level 1000 always passes.
    EXPECT_EQ(prefixed->PrepareMsg(1000, &buffer, 1024), 0);
    // An empty message still arrives with the prefix in front.
    prefixed->TraceMsg(buffer, 0);
    EXPECT_EQ(base->sink.lines, std::vector<std::string>{"p\t"});
}

TEST(UrxTrace, DotTabPrefixes)
{
    struct
    {
        const char* base;
        const char* name;
        const char* expected;
    } const kCases[] = {
        {"", "jvt", "jvt\t"},      {"crypt.common\t", "jvt", "crypt.common.jvt\t"},
        {"\t", "x", "x\t"},        {"a", "", "a.\t"},
        {"a\t\t", "b", "a\t.b\t"},
    };
    // One trailing tab of the base becomes a dot, followed by the name and a tab. An empty or
    // tab-only base gives just the name and a tab, and a base with no trailing tab gets the dot
    // appended directly.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.expected);
        const urx::types::string8_t prefix = urx::trace::MakeTraceDotTabPrefix(c.base, c.name);
        EXPECT_EQ(std::string(prefix.c_str(), prefix.size()), c.expected);
    }
}

// A writer that traces through the tracer its base provides.
class Reporter : public urx::trace::TracerProviderBase
{
public:
    explicit Reporter(urx::intrusive_ptr<urx::ITracer> tracer) : TracerProviderBase(std::move(tracer)) {}
    void Report(const char* text) const
    {
        TraceLevelTester tester;
        // Traces at the error level. Without a tracer, ShouldTrace returns null and nothing is
        // written.
        if (tester.ShouldTrace(GetTracer(), urx::ITracer::tlERR) == nullptr)
            return;
        TraceStream2 stream(tester.holder());
        stream << text;
        stream.SubmitMessage();
    }
};

TEST(UrxTrace, TracerProviderHoldsItsTracerForItsLife)
{
    RecordingTracer sink;
    {
        // copy_ref takes a new reference on the sink, so the reporter holds one.
        const Reporter reporter(urx::intrusive_ptr<urx::ITracer>(urx::copy_ref, &sink));
        EXPECT_EQ(sink.refs, 1u);
        EXPECT_EQ(reporter.GetTracer(), &sink);
        reporter.Report("abc");
        // A copy of the reporter shares the tracer and adds a second reference.
        const Reporter copy = reporter;
        EXPECT_EQ(sink.refs, 2u);
    }
    EXPECT_EQ(sink.refs, 0u);
    EXPECT_EQ(sink.lines, std::vector<std::string>{"abc"});

    const Reporter silent{urx::intrusive_ptr<urx::ITracer>()};
    EXPECT_EQ(silent.GetTracer(), nullptr);
    // Report on a reporter with no tracer writes nothing and must return quietly.
    silent.Report("nothing");
}

}  // namespace
