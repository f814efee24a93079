// An in-memory urx::IIO for tests: bytes in a vector, a position, and
// failures that can be switched on per operation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "intrusive_ptr.h"
#include "result_code.h"
#include "urx_interfaces.h"
#include "urx_object.h"

namespace nvs_test
{

// Public fields let a test set the contents, position and failure codes directly and inspect them
// afterwards.
class MemoryIo : public urx::object::Ifaces<urx::IIO>
{
public:
    explicit MemoryIo(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

    // Counts every call, failing ones included; a non-zero failRead is returned as is, with the
    // position unchanged.
    urx::result_t Read(void* buffer, uint32_t size, uint32_t& read) override
    {
        ++reads;
        if (failRead != 0)
            return failRead;
        // A position at or beyond the end, which Seek allows, reads 0 bytes and still succeeds.
        const uint64_t available = pos < data.size() ? data.size() - pos : 0;
        read = static_cast<uint32_t>(std::min<uint64_t>(size, available));
        if (read != 0)
            std::memcpy(buffer, data.data() + pos, read);
        pos += read;
        return 0;
    }
    urx::result_t Write(const void* buffer, uint32_t size, uint32_t& written) override
    {
        if (failWrite != 0)
            return failWrite;
        // Writing past the end grows the vector, zero-filling any gap between the old end and pos.
        if (pos + size > data.size())
            data.resize(pos + size);
        std::memcpy(data.data() + pos, buffer, size);
        pos += size;
        written = size;
        return 0;
    }
    urx::result_t Seek(urx::io_seek_method::Type method, urx::file_offset_t offset, urx::file_pos_t* newPos) override
    {
        if (failSeek != 0)
            return failSeek;
        // The base is 0 for Begin, pos for Current and the data size for anything else; offset may
        // be negative.
        const int64_t base = method == urx::io_seek_method::Begin     ? 0
                             : method == urx::io_seek_method::Current ? static_cast<int64_t>(pos)
                                                                      : static_cast<int64_t>(data.size());
        // A target before byte 0 is refused with position unchanged; a target past the end is
        // accepted.
        if (base + offset < 0)
            return urx::result_code::eInvalidArgument;
        pos = static_cast<uint64_t>(base + offset);
        if (newPos != nullptr)
            *newPos = pos;
        return 0;
    }
    urx::result_t GetPos(urx::file_pos_t& out) const override
    {
        out = pos;
        return 0;
    }
    urx::result_t GetSize(urx::file_size_t& out) const override
    {
        if (failSize != 0)
            return failSize;
        out = data.size();
        return 0;
    }
    // pos is left as it is even when the new size puts it past the end.
    urx::result_t SetSize(urx::file_size_t size) override
    {
        data.resize(size);
        return 0;
    }
    urx::result_t Flush() override { return 0; }

    std::vector<uint8_t> data;
    uint64_t pos = 0;
    int reads = 0;
    // Zero means the operation runs normally; any other value is returned by that operation
    // instead.
    urx::result_t failRead = 0;
    urx::result_t failWrite = 0;
    urx::result_t failSeek = 0;
    urx::result_t failSize = 0;
};

// MakeMemoryIo: a new object with one reference, and the implementation
// pointer for poking at it.
inline urx::intrusive_ptr<urx::IIO> MakeMemoryIo(std::vector<uint8_t> bytes, MemoryIo** impl = nullptr)
{
    auto object = urx::object::Create<MemoryIo>(std::move(bytes));
    if (impl != nullptr)
        *impl = object.get();
    urx::intrusive_ptr<urx::IIO> io;
    // detach hands over the object's only reference, which io adopts through attach, so the result
    // holds one reference. *impl is a raw pointer, usable only while that reference lives.
    io.attach(urx::detail::unambiguous_static_cast<urx::IIO>(object.detach()));
    return io;
}

}  // namespace nvs_test
