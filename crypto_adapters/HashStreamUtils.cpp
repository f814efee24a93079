/*
 * Byte streams over memory. The base readInto goes through the vector read(); StreamFromPair walks
 * a caller-owned iterator range, copies straight out of it and advances a cursor that rewind()
 * resets.
 */
#include "HashStreamUtils.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace nvs
{
Stream::~Stream() = default;

size_t Stream::readInto(uint8_t* out, size_t size)
{
    // The temporary vector of size bytes bounds what read() may return; a stream that reports more
    // is refused before anything is copied out.
    std::vector<uint8_t> chunk(size);
    const size_t count = read(chunk);
    if (count > size)
        throw std::length_error("Stream read more than asked");
    std::copy(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count), out);
    return count;
}

namespace utils
{
StreamFromPair::StreamFromPair(ConstByteIterator begin, ConstByteIterator end)
    : m_begin(begin), m_end(end), m_current(begin)
{
}

StreamFromPair::~StreamFromPair() = default;

size_t StreamFromPair::read(std::vector<uint8_t>& out)
{
    // Copies min(requested, remaining), e.g. 100 requested with 30 left gives 30, then 0 on every
    // later read until rewind.
    const size_t left = static_cast<size_t>(m_end - m_current);
    const size_t count = std::min(out.size(), left);
    std::copy(m_current, m_current + count, out.begin());
    m_current += count;
    out.resize(count);
    return count;
}

size_t StreamFromPair::readInto(uint8_t* out, size_t size)
{
    const size_t left = static_cast<size_t>(m_end - m_current);
    const size_t count = std::min(size, left);
    std::copy(m_current, m_current + static_cast<std::ptrdiff_t>(count), out);
    m_current += static_cast<std::ptrdiff_t>(count);
    return count;
}

void StreamFromPair::rewind()
{
    m_current = m_begin;
}

size_t StreamFromPair::getSize() const
{
    // The size is the whole range, independent of the cursor.
    return static_cast<size_t>(m_end - m_begin);
}

std::shared_ptr<Stream> createStreamRef(const std::vector<uint8_t>& bytes)
{
    return createStreamRef(std::make_pair(bytes.cbegin(), bytes.cend()));
}

std::shared_ptr<Stream> createStreamRef(const std::pair<ConstByteIterator, ConstByteIterator>& range)
{
    return std::make_shared<StreamFromPair>(range.first, range.second);
}
}  // namespace utils
}  // namespace nvs
