#pragma once

// The framework's trace sink over the application logger: the class-based
// code of the container-signature library traces through it into the log,
// or onto standard output when no logger is given.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FlexibleLogger.h"
#include "urx_interfaces.h"

namespace nvs
{
// Not reference-counted: the owner keeps it alive (usually as a local) while
// the framework code it was handed to runs. One thread at a time.
class UrxLogger : public urx::ITracer
{
public:
    explicit UrxLogger(const std::shared_ptr<nvs::logger::IFlexibleLogger>& logger);
    UrxLogger(const UrxLogger&) = delete;
    UrxLogger& operator=(const UrxLogger&) = delete;
    ~UrxLogger();

    // 10 whatever happens: the sink's life is not governed by references.
    uint32_t AddRef() override;
    uint32_t Release() override;
    // The root interface and the tracer are this object; any other id is
    // 0x80000001 with |out| untouched.
    urx::result_t QueryInterface(urx::iid_t iid, void** out) override;
    // Keeps the level for the next message and hands out a buffer of at
    // least |size| bytes that keeps what it held.
    urx::result_t PrepareMsg(uint32_t level, char** buffer, size_t size) override;
    // Writes exactly |length| bytes of |message| (not zero-terminated) as one
    // record: error for level 300, warning for 500, debug for 800, info for
    // every other level.
    urx::result_t TraceMsg(char* message, size_t length) override;

    static nvs::logger::severity_level severityOf(uint32_t level);

private:
    std::shared_ptr<nvs::logger::IFlexibleLogger> m_logger;
    std::vector<char> m_buffer;
    uint32_t m_level = 0;
};
}  // namespace nvs
