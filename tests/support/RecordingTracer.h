// A tracer for tests that records every submitted line with its level and
// accepts levels up to a limit.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "intrusive_ptr.h"
#include "result_code.h"
#include "urx_interfaces.h"
#include "urx_object.h"

namespace nvs_test
{

class RecordingTracer : public urx::object::Ifaces<urx::ITracer>
{
public:
    struct Line
    {
        uint32_t level;
        std::string text;
    };

    urx::result_t PrepareMsg(uint32_t level, char** message, size_t size) override
    {
        if (message == nullptr)
            return 0;
        if (*message == nullptr)
        {
            if (level > maxLevel)
                return urx::result_code::eNotMatched;
            m_level = level;
            m_buffer.assign(size, '\0');
        }
        else
        {
            m_buffer.resize(size);
        }
        *message = m_buffer.data();
        return 0;
    }
    urx::result_t TraceMsg(char* message, size_t size) override
    {
        lines.push_back({m_level, std::string(message, size)});
        return 0;
    }

    uint32_t maxLevel = 1000;
    std::vector<Line> lines;

private:
    uint32_t m_level = 0;
    std::vector<char> m_buffer;
};

inline urx::intrusive_ptr<urx::ITracer> MakeRecordingTracer(RecordingTracer** impl)
{
    auto object = urx::object::Create<RecordingTracer>();
    *impl = object.get();
    urx::intrusive_ptr<urx::ITracer> tracer;
    tracer.attach(urx::detail::unambiguous_static_cast<urx::ITracer>(object.detach()));
    return tracer;
}

// TextAfterLocation: a line without its prefix and its "file:line\tfunction\t"
// start (message texts hold no tab).
inline std::string TextAfterLocation(const std::string& line)
{
    const size_t last = line.rfind('\t');
    return last == std::string::npos ? line : line.substr(last + 1);
}

}  // namespace nvs_test
