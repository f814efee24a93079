// Prefix tracers of the class-based components: one wrapper over the plain
// tracer whatever the nesting, prefixes joined with a dot.
#include <gtest/gtest.h>

#include "RecordingTracer.h"
#include "jvt_classes.h"
#include "pe_format_helper.h"
#include "urx_trace.h"

namespace
{

// Reads a tracer's prefix through QueryInterface: a nonzero result gives "(none)", and on success
// attach takes over the pointer it returned.
std::string PrefixOf(urx::ITracer* tracer)
{
    void* out = nullptr;
    if (tracer->QueryInterface(urx::trace::IPrefixTracer::IfaceId, &out) != 0)
        return "(none)";
    urx::intrusive_ptr<urx::trace::IPrefixTracer> prefixed;
    prefixed.attach(static_cast<urx::trace::IPrefixTracer*>(out));
    return std::string(prefixed->GetPrefix().data(), prefixed->GetPrefix().size());
}

// Sends one message at level 300; the ASSERT ends only this helper when the tracer would not trace
// at that level.
void Trace(urx::ITracer* tracer, const char* text)
{
    urx::detail::TraceLevelTester tester;
    ASSERT_NE(tester.ShouldTrace(tracer, 300), nullptr);
    urx::detail::TraceStream2 stream(tester.holder());
    stream << text;
    stream.SubmitMessage();
}

}  // namespace

TEST(PrefixTracers, PrefixesJoinOverTheInnermostTracer)
{
    nvs_test::RecordingTracer* plain = nullptr;
    auto plainRef = nvs_test::MakeRecordingTracer(&plain);

    auto common = crypto::pe_format_helper::CreatePrefixTracer(plainRef);
    ASSERT_TRUE(common);
    // Each prefix ends in a tab, which separates it from the message text in the recorded lines.
    EXPECT_EQ(PrefixOf(common.get()), "crypt.common\t");
    Trace(common.get(), "one");

    // Wrapping a prefix tracer puts ".jvt" after the existing prefix, before its tab.
    auto joined = crypto::jvt::util::CreatePrefixTracer(common);
    EXPECT_EQ(PrefixOf(joined.get()), "crypt.common.jvt\t");
    void* out = nullptr;
    ASSERT_EQ(joined->QueryInterface(urx::trace::IPrefixTracer::IfaceId, &out), 0);
    urx::intrusive_ptr<urx::trace::IPrefixTracer> prefixed;
    prefixed.attach(static_cast<urx::trace::IPrefixTracer*>(out));
    EXPECT_EQ(prefixed->GetBaseTracer(), plainRef.get());  // not stacked
    Trace(joined.get(), "two");

    ASSERT_EQ(plain->lines.size(), 2u);
    EXPECT_EQ(plain->lines[0].text, "crypt.common\tone");
    EXPECT_EQ(plain->lines[1].text, "crypt.common.jvt\ttwo");

    // An empty tracer pointer gives an empty result rather than a wrapper.
    EXPECT_FALSE(crypto::jvt::util::CreatePrefixTracer(urx::intrusive_ptr<urx::ITracer>()));
}
