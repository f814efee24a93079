/*
 * Implements the prefix tracer, which borrows each buffer from its base tracer with room for the
 * prefix in front, hands the client a pointer past that room and writes the prefix there on
 * submit, so the base receives one contiguous line; also formats result codes into a trace stream
 * and finds the level state the base tracer shares.
 */
#include "urx_trace.h"

namespace urx
{
namespace detail
{

// Prints "0x" and eight zero-padded hex digits, e.g. 255 as 0x000000ff, then " (message)" only
// when a lookup function is given and it returns non-empty text.
TraceStream2& operator<<(TraceStream2& s, const result_formatter& f) noexcept
{
    stream::format_options_t options;
    options.SetWidth(8);
    options.SetRadix(16);
    options.SetFill(U'0');
    options.SetAdjust(1);
    s.write("0x", 2);
    stream::stream_put_uint(s, options, static_cast<uint32_t>(f.m_rc));
    if (f.m_rc2message != nullptr)
    {
        const string8_view message = f.m_rc2message(f.m_rc);
        if (!message.empty())
        {
            s.write(" (", 2);
            s.write(message.data(), message.size());
            s.write(")", 1);
        }
    }
    return s;
}

}  // namespace detail

namespace trace
{
namespace dont_ever_use_this_namespace
{

const TraceState& GetTraceStateDefault() noexcept
{
    static const TraceState state(ITracer::tlANY);
    return state;
}

const TraceState& GetTraceState(ITracer* base) noexcept
{
    // A null base, a base without ITraceStateProvider, or a null answer all fall back to the
    // static default state at tlANY.
    if (base == nullptr)
        return GetTraceStateDefault();
    ITraceStateProvider* provider = nullptr;
    if (base->QueryInterface(ITraceStateProvider::IfaceId, reinterpret_cast<void**>(&provider)) != 0 ||
        provider == nullptr)
        return GetTraceStateDefault();
    const TraceState& state = provider->GetTraceState();
    provider->Release();
    return state;
}

}  // namespace dont_ever_use_this_namespace

// Only opening (null *message) checks the level; growing keeps a message already admitted. Sizes
// grow by the prefix length, e.g. 512 with a 6-byte prefix asks the base for 518, while 0 stays 0.
result_t PrefixTracer::PrepareMsg(uint32_t level, char** message, size_t size)
{
    if (!m_tracer)
        return result_code::eNotSupported;
    if (message == nullptr)
        return m_tracer->PrepareMsg(level, nullptr, size);
    char* full = nullptr;
    if (*message != nullptr)
    {
        full = ShiftPtrToFullMessage(*message);
    }
    else if (!CheckTraceLevel(level))
    {
        return result_code::eNotMatched;
    }
    const result_t rc = m_tracer->PrepareMsg(level, &full, CalcFullMessageSize(size));
    *message = ShiftPtrToClientMessage(full);
    return rc;
}

result_t PrefixTracer::TraceMsg(char* message, size_t size)
{
    if (!m_tracer)
        return result_code::eNotSupported;
    // The submitted length includes the prefix, which is written into the room reserved in front
    // of the client text.
    char* full = ShiftPtrToFullMessage(message);
    if (!m_prefix.empty())
        std::memcpy(full, m_prefix.c_str(), m_prefix.size());
    return m_tracer->TraceMsg(full, size + m_prefix.size());
}

intrusive_ptr<ITracer> CreatePrefixTracer(ITracer* base, types::string8_t prefix)
{
    auto object = object::Create<PrefixTracer>(base, std::move(prefix));
    intrusive_ptr<ITracer> result;
    result.attach(urx::detail::unambiguous_static_cast<ITracer>(object.detach()));
    return result;
}

// E.g. "net\t" and "tcp" give "net.tcp\t"; an empty base gives "tcp\t", with no leading dot.
types::string8_t MakeTraceDotTabPrefix(string8_view basePrefix, string8_view name)
{
    size_t keep = basePrefix.size();
    if (keep != 0 && basePrefix.data()[keep - 1] == '\t')
        --keep;
    types::string8_t result;
    result.append_by_traits(basePrefix.data(), keep);
    if (keep != 0)
        result.push_back('.');
    result.append_by_traits(name.data(), name.size());
    result.push_back('\t');
    return result;
}

}  // namespace trace
}  // namespace urx
