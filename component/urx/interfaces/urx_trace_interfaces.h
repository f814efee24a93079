// The tracing interfaces that carry framework strings: the prefixing tracer
// and the trace-state provider.
#pragma once

#include <cstdint>

#include "string_t.h"
#include "urx_interfaces.h"

namespace urx
{
namespace trace
{

namespace dont_ever_use_this_namespace
{

struct TraceState;

class ITraceStateProvider : public IObject
{
public:
    enum : uint32_t
    {
        uuid = 0x9397B017
    };
    static constexpr iid_t IfaceId = uuid;
    static constexpr iid_t TypedUuid = uuid;

    virtual const TraceState& GetTraceState() const = 0;

protected:
    ITraceStateProvider() = default;
    ITraceStateProvider(const ITraceStateProvider&) = default;
    ITraceStateProvider(ITraceStateProvider&&) = default;
    ITraceStateProvider& operator=(const ITraceStateProvider&) = default;
    ITraceStateProvider& operator=(ITraceStateProvider&&) = default;
    ~ITraceStateProvider() = default;
};

}  // namespace dont_ever_use_this_namespace

// A tracer that writes its prefix (ending in a tab) in front of every line
// and passes the line on to its base tracer.
class IPrefixTracer : public IObject
{
public:
    enum : uint32_t
    {
        uuid = 0xCE153B3B
    };
    static constexpr iid_t IfaceId = uuid;
    static constexpr iid_t TypedUuid = uuid;

    virtual const types::string8_t& GetPrefix() const = 0;
    virtual ITracer* GetBaseTracer() const = 0;

protected:
    IPrefixTracer() = default;
    IPrefixTracer(const IPrefixTracer&) = default;
    IPrefixTracer(IPrefixTracer&&) = default;
    IPrefixTracer& operator=(const IPrefixTracer&) = default;
    IPrefixTracer& operator=(IPrefixTracer&&) = default;
    ~IPrefixTracer() = default;
};

}  // namespace trace
}  // namespace urx
