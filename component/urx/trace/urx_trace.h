// Tracing: diagnostic lines written into a buffer that the trace sink lends.
// Protocol of ITracer, which every writer follows:
//  1. open:   PrepareMsg(level, &buffer, 512) with buffer null; only a result
//             of 0 with a non-null buffer opens the message;
//  2. grow:   PrepareMsg(1000, &buffer, newSize) with the current buffer in
//             place; the bytes written so far must stay at their positions;
//  3. submit: TraceMsg(buffer, used); the text has no terminating NUL.
// PrepareMsg with a null message pointer is a query.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "basic_string_view.h"
#include "format_stream.h"
#include "intrusive_ptr.h"
#include "result_code.h"
#include "string_t.h"
#include "urx_interfaces.h"
#include "urx_object.h"
#include "urx_trace_interfaces.h"

namespace urx
{

namespace detail
{

// NullTracer: refuses every message; a static object whose AddRef and
// Release count nothing.
class NullTracer final : public ITracer
{
public:
    uint32_t AddRef() override { return 10; }
    uint32_t Release() override { return 10; }
    result_t QueryInterface(iid_t iid, void** object) override
    {
        if (iid == IObject::IfaceId || iid == ITracer::IfaceId)
        {
            *object = static_cast<ITracer*>(this);
            return result_code::sOk;
        }
        return result_code::eNoInterface;
    }
    result_t PrepareMsg(uint32_t, char**, size_t) override { return result_code::eNotSupported; }
    result_t TraceMsg(char*, size_t) override { return result_code::eNotSupported; }
};

template <bool> struct NullTracerInstance
{
    static inline NullTracer g_instance;
};

// is_null_tracer: writers skip the null tracer without calling it.
inline bool is_null_tracer(const ITracer* tracer) noexcept
{
    return dynamic_cast<const NullTracer*>(tracer) != nullptr;
}

struct TraceBufferHolder
{
    static constexpr size_t InitialCapacity = 512;

    char* m_buffer = nullptr;
    ITracer* m_tracer = nullptr;
};

class TraceLevelTester
{
public:
    // ShouldTrace: this tester, holding an opened 512-byte buffer, when a
    // message of `level` may be written; null otherwise (no tracer, the null
    // tracer, or a refusal).
    TraceLevelTester* ShouldTrace(ITracer* tracer, uint32_t level) noexcept
    {
        if (tracer == nullptr)
            return nullptr;
        m_holder.m_buffer = nullptr;
        if (is_null_tracer(tracer))
            return nullptr;
        if (tracer->PrepareMsg(level, &m_holder.m_buffer, TraceBufferHolder::InitialCapacity) != 0 ||
            m_holder.m_buffer == nullptr)
            return nullptr;
        m_holder.m_tracer = tracer;
        return this;
    }

    TraceBufferHolder& holder() noexcept { return m_holder; }

    TraceBufferHolder m_holder;
};

// TraceStream2: formats one message into the tracer's buffer, asking the
// tracer for a larger one when the text outgrows it.
class TraceStream2
{
public:
    using char_type = char;

    enum : uint32_t
    {
        dec = 0x0002,
        hex = 0x0008,
        oct = 0x0040,
        basefield = 0x004A,
        internal = 0x0010,
        left = 0x0020,
        right = 0x0080,
        adjustfield = 0x00B0,
        showbase = 0x0200,
        initial = 0x1000
    };

    explicit TraceStream2(TraceBufferHolder& holder) noexcept : m_BufferHolder(&holder), m_Buffer(holder.m_buffer) {}
    TraceStream2(const TraceStream2&) = delete;
    TraceStream2& operator=(const TraceStream2&) = delete;

    uint32_t flags() const noexcept { return m_Flags; }
    uint32_t flags(uint32_t f) noexcept { return cx_exchange(m_Flags, f); }
    uint32_t setf(uint32_t f) noexcept { return flags(m_Flags | f); }
    uint32_t setf(uint32_t f, uint32_t mask) noexcept { return flags((m_Flags & ~mask) | (f & mask)); }
    size_t width() const noexcept { return m_Width; }
    size_t width(size_t w) noexcept { return cx_exchange(m_Width, w); }
    size_t precision() const noexcept { return m_Precision; }
    size_t precision(size_t p) noexcept { return cx_exchange(m_Precision, p); }
    char fill() const noexcept { return m_Fill; }
    char fill(char c) noexcept { return cx_exchange(m_Fill, c); }
    bool isValid() const noexcept { return m_Buffer != nullptr; }
    uint32_t base() const noexcept
    {
        const uint32_t b = m_Flags & basefield;
        return b == hex ? 16u : (b == oct ? 8u : 10u);
    }
    size_t used() const noexcept { return m_Used; }

    // Append: room for n bytes at the end, growing the buffer; null when the
    // tracer refused to grow (the text so far is then abandoned).
    char* Append(size_t n) noexcept
    {
        if (m_Used + n > m_Allocated)
        {
            ITracer* tracer = m_BufferHolder->m_tracer;
            if (tracer == nullptr || is_null_tracer(tracer))
                return nullptr;
            const size_t needed = m_Used + n;
            const size_t newSize = 2 * m_Allocated > needed ? 2 * m_Allocated : needed;
            if (tracer->PrepareMsg(ITracer::tlANY, &m_BufferHolder->m_buffer, newSize) == 0 &&
                m_BufferHolder->m_buffer != nullptr)
            {
                m_Allocated = newSize;
                m_Buffer = m_BufferHolder->m_buffer;
            }
            else
            {
                m_Used = 0;
                m_Allocated = 0;
                m_Buffer = m_BufferHolder->m_buffer;
                return nullptr;
            }
        }
        if (m_Buffer == nullptr)
            return nullptr;
        char* at = m_Buffer + m_Used;
        m_Used += n;
        return at;
    }

    size_t write(const char* p, size_t n) noexcept
    {
        if (n == 0)
            return 0;
        char* at = Append(n);
        if (at == nullptr)
            return 0;
        std::memcpy(at, p, n);
        return n;
    }
    size_t write(size_t n, char c) noexcept
    {
        if (n == 0)
            return 0;
        char* at = Append(n);
        if (at == nullptr)
            return 0;
        std::memset(at, c, n);
        return n;
    }
    size_t put(char c) noexcept { return write(&c, 1); }

    // write of UTF-16 units: UTF-8, a surrogate pair as one character, any
    // other unit (a lone surrogate included) as its own value.
    TraceStream2& write(const char16_t* units, size_t n) noexcept
    {
        size_t i = 0;
        while (i < n)
        {
            char32_t c = 0;
            i += text::detail::Utf16CharConverterBase<char16_t>::DecodeChar(units + i, units + n, c);
            char bytes[4];
            write(bytes, text::Utf8CharConverter::EncodeChar(c, bytes));
        }
        return *this;
    }

    // SubmitMessage: hands the buffer to the tracer once.
    void SubmitMessage() noexcept
    {
        m_Buffer = nullptr;
        char* buffer = m_BufferHolder->m_buffer;
        if (buffer == nullptr)
            return;
        m_BufferHolder->m_buffer = nullptr;
        ITracer* tracer = m_BufferHolder->m_tracer;
        if (tracer != nullptr && !is_null_tracer(tracer))
            tracer->TraceMsg(buffer, m_Used);
    }

private:
    TraceBufferHolder* m_BufferHolder;
    char* m_Buffer;
    size_t m_Allocated = TraceBufferHolder::InitialCapacity;
    size_t m_Used = 0;
    uint32_t m_Flags = dec | initial;
    size_t m_Precision = 6;
    size_t m_Width = 0;
    char m_Fill = ' ';
};

// stream_insert: prefix and text padded to the width by the adjustment
// flags; the width is reset afterwards.
inline TraceStream2& stream_insert(TraceStream2& s, const char* prefix, size_t prefixLength, const char* text,
                                   size_t length) noexcept
{
    const size_t width = s.width();
    const size_t padding = prefixLength + length < width ? width - prefixLength - length : 0;
    const uint32_t adjust = s.flags() & TraceStream2::adjustfield;
    if (padding == 0)
    {
        s.write(prefix, prefixLength);
        s.write(text, length);
    }
    else if (adjust == TraceStream2::internal)
    {
        s.write(prefix, prefixLength);
        s.write(padding, s.fill());
        s.write(text, length);
    }
    else if (adjust == TraceStream2::left)
    {
        s.write(prefix, prefixLength);
        s.write(text, length);
        s.write(padding, s.fill());
    }
    else
    {
        s.write(padding, s.fill());
        s.write(prefix, prefixLength);
        s.write(text, length);
    }
    s.width(0);
    return s;
}

inline TraceStream2& operator<<(TraceStream2& s, const char* text) noexcept
{
    if (text == nullptr)
        text = "(null)";
    return stream_insert(s, nullptr, 0, text, std::strlen(text));
}

// stream_insert_uint: radix from the flags, lower-case digits, "0x" or "0"
// with the show-prefix bit.
template <class U> inline TraceStream2& stream_insert_uint(TraceStream2& s, U value) noexcept
{
    static_assert(std::is_unsigned_v<U>, "an unsigned value");
    const uint32_t radix = s.base();
    char digits[24];
    size_t count = 0;
    uint64_t v = value;
    do
    {
        digits[sizeof(digits) - 1 - count] = "0123456789abcdef"[v % radix];
        v /= radix;
        ++count;
    } while (v != 0);
    const char* prefix = nullptr;
    size_t prefixLength = 0;
    if ((s.flags() & TraceStream2::showbase) != 0)
    {
        if (radix == 16)
            prefix = "0x", prefixLength = 2;
        else if (radix == 8)
            prefix = "0", prefixLength = 1;
    }
    return stream_insert(s, prefix, prefixLength, digits + sizeof(digits) - count, count);
}

inline TraceStream2& operator<<(TraceStream2& s, uint32_t value) noexcept
{
    return stream_insert_uint(s, value);
}
inline TraceStream2& operator<<(TraceStream2& s, uint64_t value) noexcept
{
    return stream_insert_uint(s, value);
}

// A result code with its message.
struct result_formatter
{
    result_formatter(result_t rc, result_code_message_ptr rc2message) noexcept : m_rc(rc), m_rc2message(rc2message) {}

    const result_t m_rc;
    const result_code_message_ptr m_rc2message;
};

TraceStream2& operator<<(TraceStream2& s, const result_formatter& f) noexcept;

template <class T>
inline TraceStream2& operator<<(TraceStream2& s, const stream::OutputFormatter<stream::Cls_Integer<T>>& f) noexcept
{
    stream::stream_put(s, f.GetOptions(), f.GetValue().value);
    return s;
}

}  // namespace detail

namespace stream
{
namespace detail
{
// The trace stream as a target of the formatting functions.
using streambuf_stream = urx::detail::TraceStream2;
}  // namespace detail
}  // namespace stream

namespace trace
{

namespace dont_ever_use_this_namespace
{

// The highest level a prefix tracer lets through.
struct TraceState
{
    explicit TraceState(uint32_t level = ITracer::tlANY) noexcept : m_level(level) {}
    std::atomic<uint32_t> m_level;
};

const TraceState& GetTraceStateDefault() noexcept;

// GetTraceState: the state the base tracer provides, else the default one.
const TraceState& GetTraceState(ITracer* base) noexcept;

}  // namespace dont_ever_use_this_namespace

// PrefixTracer: puts its prefix in front of every line and passes the line
// to its base tracer, which lends the buffers.
class PrefixTracer : public object::Ifaces<ITracer, IPrefixTracer>
{
public:
    PrefixTracer(ITracer* base, types::string8_t&& prefix)
        : PrefixTracer(base, std::move(prefix), dont_ever_use_this_namespace::GetTraceState(base))
    {
    }
    PrefixTracer(ITracer* base, types::string8_t&& prefix, const dont_ever_use_this_namespace::TraceState& state)
        : m_tracer(copy_ref, base), m_traceState(state), m_prefix(std::move(prefix))
    {
    }

    result_t PrepareMsg(uint32_t level, char** message, size_t size) override;
    result_t TraceMsg(char* message, size_t size) override;
    const types::string8_t& GetPrefix() const override { return m_prefix; }
    ITracer* GetBaseTracer() const override { return m_tracer.get(); }

private:
    size_t CalcFullMessageSize(size_t size) const noexcept { return size == 0 ? 0 : size + m_prefix.size(); }
    char* ShiftPtrToFullMessage(char* message) const noexcept { return message - m_prefix.size(); }
    char* ShiftPtrToClientMessage(char* full) const noexcept
    {
        return full == nullptr ? nullptr : full + m_prefix.size();
    }
    bool CheckTraceLevel(uint32_t level) const noexcept { return level <= m_traceState.m_level.load(); }

    const intrusive_ptr<ITracer> m_tracer;
    const dont_ever_use_this_namespace::TraceState& m_traceState;
    const types::string8_t m_prefix;
};

// CreatePrefixTracer: a new prefix tracer over `base`; std::bad_alloc when
// no memory is left.
intrusive_ptr<ITracer> CreatePrefixTracer(ITracer* base, types::string8_t prefix);

// MakeTraceDotTabPrefix: the base prefix without its trailing tab, "." when
// that is not empty, the name, then a tab.
types::string8_t MakeTraceDotTabPrefix(string8_view basePrefix, string8_view name);

// TracerProviderBase: the base of a class that traces through one tracer of
// its own; holds one reference to it for as long as the object lives.
class TracerProviderBase
{
public:
    // GetTracer: the tracer, without a new reference; null when none.
    ITracer* GetTracer() const noexcept { return m_tracer.get(); }

protected:
    explicit TracerProviderBase(intrusive_ptr<ITracer> tracer) noexcept : m_tracer(std::move(tracer)) {}
    ~TracerProviderBase() = default;

private:
    intrusive_ptr<ITracer> m_tracer;
};

}  // namespace trace
}  // namespace urx
