/*
 * Serves the framework's two-step trace protocol: PrepareMsg stores the level and lends m_buffer,
 * then TraceMsg writes the text as one record whose severity comes from that stored level.
 */
#include "UrxLogger.h"

#include <cstdio>
#include <string>

namespace nvs
{
namespace
{
constexpr urx::result_t kNoInterface = static_cast<urx::result_t>(0x80000001u);
}

UrxLogger::UrxLogger(const std::shared_ptr<nvs::logger::IFlexibleLogger>& logger) : m_logger(logger)
{
}

UrxLogger::~UrxLogger() = default;

uint32_t UrxLogger::AddRef()
{
    return 10;
}

uint32_t UrxLogger::Release()
{
    return 10;
}

urx::result_t UrxLogger::QueryInterface(urx::iid_t iid, void** out)
{
    if (iid != urx::IObject::IfaceId && iid != urx::ITracer::IfaceId)
        return kNoInterface;
    if (out == nullptr)
        return kNoInterface;
    *out = static_cast<urx::ITracer*>(this);
    return 0;
}

urx::result_t UrxLogger::PrepareMsg(uint32_t level, char** buffer, size_t size)
{
    m_level = level;
    // The buffer only grows, so a pointer handed out earlier can move only when a larger size is
    // asked for.
    if (m_buffer.size() < size)
        m_buffer.resize(size);
    if (buffer != nullptr)
        *buffer = m_buffer.data();
    return 0;
}

nvs::logger::severity_level UrxLogger::severityOf(uint32_t level)
{
    switch (level)
    {
    case urx::ITracer::tlERR:
        return nvs::logger::error;
    case urx::ITracer::tlWRN:
        return nvs::logger::warning;
    case urx::ITracer::tlDBG:
        return nvs::logger::debug;
    default:
        return nvs::logger::info;
    }
}

urx::result_t UrxLogger::TraceMsg(char* message, size_t length)
{
    // A null message still yields a record, an empty one.
    const std::string text = message != nullptr ? std::string(message, length) : std::string();
    if (!m_logger)
    {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        // Flushing puts each trace on standard output at once rather than when the stream's buffer
        // fills.
        std::fflush(stdout);
        return 0;
    }
    m_logger->write(severityOf(m_level), static_cast<nvs::logger::channel>(0)) << text;
    return 0;
}
}  // namespace nvs
