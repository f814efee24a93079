// Tracing helpers shared by the class-based crypto components: the prefix
// tracer every component wraps its caller's tracer in, and one-line trace
// messages that start with the source location (file name, ":", line, a
// tab, function, a tab).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "exception_handling.h"
#include "intrusive_ptr.h"
#include "result_code.h"
#include "string_t.h"
#include "urx_interfaces.h"
#include "urx_trace.h"
#include "urx_trace_interfaces.h"

namespace crypto
{
namespace trace
{
namespace detail
{

// GetFileNameFromPath: the part after the last "/", or the whole text.
inline const char* GetFileNameFromPath(const char* path) noexcept
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// WriteLine: one message at |level| made of the source location and |text|;
// nothing when the tracer is null or refuses the level. Never throws.
inline void WriteLine(urx::ITracer* tracer, uint32_t level, const char* location, unsigned line, const char* function,
                      const char* text, size_t length) noexcept
{
    urx::detail::TraceLevelTester tester;
    if (tester.ShouldTrace(tracer, level) == nullptr)
        return;
    urx::detail::TraceStream2 stream(tester.holder());
    stream << location << ":" << static_cast<uint32_t>(line) << "\t" << function << "\t";
    stream.write(text, length);
    stream.SubmitMessage();
}

// Hex: "0x" and the value in lower-case hexadecimal, at least |digits|
// digits.
inline std::string Hex(uint64_t value, int digits = 1)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    do
    {
        out.insert(out.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    while (out.size() < static_cast<size_t>(digits))
        out.insert(out.begin(), '0');
    return "0x" + out;
}

}  // namespace detail

// CreatePrefixTracer: a tracer that writes |prefix| (joined with a dot to the
// prefix |origTracer| already carries, over the innermost base tracer) in
// front of every line. No tracer given: none. An empty prefix: the base
// tracer itself. When the wrapper cannot be made, one error line goes to the
// given tracer and the given tracer comes back. Never throws.
inline urx::intrusive_ptr<urx::ITracer> CreatePrefixTracer(urx::intrusive_ptr<urx::ITracer> origTracer,
                                                           const char* prefix) noexcept
{
    urx::intrusive_ptr<urx::ITracer> target;
    urx::intrusive_ptr<urx::trace::IPrefixTracer> prefixed;
    if (origTracer)
    {
        void* asPrefix = nullptr;
        if (origTracer->QueryInterface(urx::trace::IPrefixTracer::IfaceId, &asPrefix) == urx::result_code::sOk &&
            asPrefix != nullptr)
        {
            prefixed.attach(static_cast<urx::trace::IPrefixTracer*>(asPrefix));
            target.reset(prefixed->GetBaseTracer());
        }
        else
        {
            target = origTracer;
        }
    }
    if (!target)
        return urx::intrusive_ptr<urx::ITracer>();
    if (prefix == nullptr || *prefix == '\0')
        return target;
    try
    {
        const urx::types::string8_t existing = prefixed ? prefixed->GetPrefix() : urx::types::string8_t();
        return urx::trace::CreatePrefixTracer(
            target.get(), urx::trace::MakeTraceDotTabPrefix(urx::string8_view(existing.data(), existing.size()),
                                                            urx::string8_view(prefix, std::strlen(prefix))));
    }
    catch (...)
    {
        const urx::result_t code = urx::handle_current_exception(nullptr, "");
        urx::detail::TraceLevelTester tester;
        if (tester.ShouldTrace(origTracer.get(), urx::ITracer::tlERR) != nullptr)
        {
            urx::detail::TraceStream2 stream(tester.holder());
            stream << "component/crypto/private_include/crypto_internal/tracing/prefix_tracer"
                   << ":26\t"
                   << "CreatePrefixTracer"
                   << "\t"
                   << "result=" << urx::detail::result_formatter(code, &urx::result_code_message)
                   << ", message=cannot create prefix tracer";
            stream.SubmitMessage();
        }
        return origTracer;
    }
}

}  // namespace trace
}  // namespace crypto

// CRYPTO_TRACE: one line at |level| through |tracer| (a raw ITracer pointer)
// with the text of a std::string expression, built only when traced.
#define CRYPTO_TRACE(tracer, level, textExpression)                                                                    \
    do                                                                                                                 \
    {                                                                                                                  \
        ::urx::ITracer* crypto_trace_tracer_ = (tracer);                                                               \
        if (crypto_trace_tracer_ != nullptr && !::urx::detail::is_null_tracer(crypto_trace_tracer_))                   \
        {                                                                                                              \
            try                                                                                                        \
            {                                                                                                          \
                const std::string crypto_trace_text_ = (textExpression);                                               \
                ::crypto::trace::detail::WriteLine(crypto_trace_tracer_, (level),                                      \
                                                   ::crypto::trace::detail::GetFileNameFromPath(__FILE__), __LINE__,   \
                                                   __func__, crypto_trace_text_.data(), crypto_trace_text_.size());    \
            }                                                                                                          \
            catch (...)                                                                                                \
            {                                                                                                          \
            }                                                                                                          \
        }                                                                                                              \
    } while (0)
