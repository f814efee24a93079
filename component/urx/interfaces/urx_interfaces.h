// The framework's root interface and the interfaces that need nothing but the
// basic types: objects are reached through abstract interfaces with a
// reference count, identified by 32-bit ids. No interface has a virtual
// destructor: an object is destroyed only by its last Release.
#pragma once

#include <cstddef>
#include <cstdint>

namespace urx
{

using iid_t = uint32_t;
using result_t = int32_t;

using file_pos_t = uint64_t;
using file_size_t = uint64_t;
using file_offset_t = int64_t;

namespace io_seek_method
{
using Type = uint32_t;
enum : uint32_t
{
    Begin = 0,
    Current = 1,
    End = 2
};
}  // namespace io_seek_method

class IObject
{
public:
    enum : uint32_t
    {
        uuid = 0
    };
    static constexpr iid_t IfaceId = uuid;
    static constexpr iid_t TypedUuid = uuid;

    // AddRef: adds one reference, returns the new count.
    virtual uint32_t AddRef() = 0;
    // Release: drops one reference, returns the new count; the object is gone
    // when it returns 0.
    virtual uint32_t Release() = 0;
    // QueryInterface: on success stores a referenced pointer to interface
    // `iid` in `*ppObject` and returns 0.
    virtual result_t QueryInterface(iid_t iid, void** ppObject) = 0;

protected:
    IObject() = default;
    IObject(const IObject&) = default;
    IObject(IObject&&) = default;
    IObject& operator=(const IObject&) = default;
    IObject& operator=(IObject&&) = default;
    ~IObject() = default;
};

// Random-access byte I/O. A short Read (fewer bytes than asked) marks the end
// of the data and is no failure by itself.
class IIO : public IObject
{
public:
    enum : uint32_t
    {
        uuid = 0x0000000A
    };
    static constexpr iid_t IfaceId = uuid;
    static constexpr iid_t TypedUuid = uuid;

    virtual result_t Read(void* buffer, uint32_t size, uint32_t& read) = 0;
    virtual result_t Write(const void* buffer, uint32_t size, uint32_t& written) = 0;
    // Seek: `newPos` may be null.
    virtual result_t Seek(io_seek_method::Type method, file_offset_t offset, file_pos_t* newPos) = 0;
    virtual result_t GetPos(file_pos_t& pos) const = 0;
    virtual result_t GetSize(file_size_t& size) const = 0;
    virtual result_t SetSize(file_size_t size) = 0;
    virtual result_t Flush() = 0;

protected:
    IIO() = default;
    IIO(const IIO&) = default;
    IIO(IIO&&) = default;
    IIO& operator=(const IIO&) = default;
    IIO& operator=(IIO&&) = default;
    ~IIO() = default;
};

// Trace sink with numeric levels: PrepareMsg accepts or refuses a message of a
// level and hands out a buffer of `size` bytes; TraceMsg takes the filled
// buffer.
class ITracer : public IObject
{
public:
    enum : uint32_t
    {
        uuid = 0x6EF3329B
    };
    static constexpr iid_t IfaceId = uuid;
    static constexpr iid_t TypedUuid = uuid;

    enum TraceLevel : uint32_t
    {
        tlNON = 0,
        tlALW = 100,
        tlCRT = 200,
        tlERR = 300,
        tlDNG = 400,
        tlWRN = 500,
        tlIMP = 600,
        tlINF = 700,
        tlDBG = 800,
        tlPRN = 900,
        tlANY = 1000
    };

    virtual result_t PrepareMsg(uint32_t level, char** message, size_t size) = 0;
    virtual result_t TraceMsg(char* message, size_t size) = 0;

protected:
    ITracer() = default;
    ITracer(const ITracer&) = default;
    ITracer(ITracer&&) = default;
    ITracer& operator=(const ITracer&) = default;
    ITracer& operator=(ITracer&&) = default;
    ~ITracer() = default;
};

// The allocator interface of the version-1 containers. Neither alignment nor
// size travels through it: Allocate gets the byte count, Free the pointer.
class IAllocator : public IObject
{
public:
    enum : uint32_t
    {
        uuid = 0x3A1C5E07
    };
    static constexpr iid_t IfaceId = uuid;
    static constexpr iid_t TypedUuid = uuid;

    // Allocate: a block of `size` bytes, or null when no memory is left.
    virtual void* Allocate(size_t size) = 0;
    // Reallocate: the framework never calls it.
    virtual void* Reallocate(void* ptr, size_t size) = 0;
    // Free: releases a block from Allocate; does nothing for null.
    virtual void Free(void* ptr) = 0;

protected:
    IAllocator() = default;
    IAllocator(const IAllocator&) = default;
    IAllocator(IAllocator&&) = default;
    IAllocator& operator=(const IAllocator&) = default;
    IAllocator& operator=(IAllocator&&) = default;
    ~IAllocator() = default;
};

}  // namespace urx
