#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace nvs
{
// A readable byte stream.
class Stream
{
public:
    // Reads up to out.size() bytes into the start of |out|, shrinks |out| to
    // the count and returns it; 0 at the end.
    virtual size_t read(std::vector<uint8_t>& out) = 0;
    // Reads up to |size| bytes to |out| and returns the count; 0 at the end.
    // This one goes through read() above; a stream that can copy straight
    // into |out| does so.
    virtual size_t readInto(uint8_t* out, size_t size);
    virtual void rewind() = 0;
    virtual size_t getSize() const = 0;
    virtual ~Stream();
};

namespace utils
{
using ConstByteIterator = std::vector<uint8_t>::const_iterator;

// A stream over a range of a byte vector that the caller owns; the vector
// must outlive the stream and stay unchanged while it is read.
class StreamFromPair : public Stream
{
public:
    StreamFromPair(ConstByteIterator begin, ConstByteIterator end);
    ~StreamFromPair() override;

    size_t read(std::vector<uint8_t>& out) override;
    size_t readInto(uint8_t* out, size_t size) override;
    void rewind() override;
    size_t getSize() const override;

private:
    ConstByteIterator m_begin;
    ConstByteIterator m_end;
    ConstByteIterator m_current;
};

// A stream over the whole of |bytes|, which it refers to, not copies. A
// temporary would be gone before the stream is read, so none is accepted.
std::shared_ptr<Stream> createStreamRef(const std::vector<uint8_t>& bytes);
std::shared_ptr<Stream> createStreamRef(const std::vector<uint8_t>&& bytes) = delete;
// A stream over [first, second) of a vector the caller owns.
std::shared_ptr<Stream> createStreamRef(const std::pair<ConstByteIterator, ConstByteIterator>& range);
}  // namespace utils
}  // namespace nvs
