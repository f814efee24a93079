// Read-only I/O with masked areas: a random-access stream of the same size
// and positions as the one it wraps, in which chosen byte ranges read as a
// fixed byte. Writing is refused. Used to compute an image checksum with the
// checksum field itself read as zeros.
#pragma once

#include <cstdint>

#include "intrusive_ptr.h"
#include "optional_t.h"
#include "urx_interfaces.h"
#include "vector_t.h"

namespace crypto
{
namespace io_helper
{
namespace io_filter
{

// Area: |size| bytes from |begin| read as |value|.
struct Area
{
    urx::file_pos_t begin;
    urx::file_size_t size;
    uint8_t value;
};

// Interval: a checked area (non-empty, not past 2^64).
class Interval
{
public:
    explicit Interval(const Area& area) : m_area(area) {}

    uint64_t begin() const { return m_area.begin; }
    uint64_t size() const { return m_area.size; }
    // last: the area's last byte.
    uint64_t last() const { return m_area.begin + m_area.size - 1; }
    uint8_t value() const { return m_area.value; }

    Area m_area;
};

using Areas = urx::types::vector_t<Area>;
using Intervals = urx::types::vector_t<Interval>;

// CreateReadOnlyIoWithExcludedAreas: the wrapping stream; the reference to
// |baseIo| moves into it. Throws urx::CheckFailedException "Invalid base IO"
// for a null stream, urx::CheckResultFailedException with the code when the
// stream cannot tell its size, the texts of MakeSortedIntervalsArray for bad
// areas, std::bad_alloc.
urx::intrusive_ptr<urx::IIO> CreateReadOnlyIoWithExcludedAreas(urx::intrusive_ptr<urx::IIO> baseIo,
                                                               const Areas& excludedAreas);

// MakeSortedIntervalsArray: the areas checked and sorted by begin. Throws
// urx::CheckFailedException for an empty area ("Empty area: ..."), one that
// passes 2^64 ("Invalid area: ...") and overlapping ones ("Intersected
// areas: ..."); areas that only touch are accepted.
Intervals MakeSortedIntervalsArray(const Areas& areas);

// GetBoundBox: from the first interval's begin to the last one's end; none
// for no intervals.
urx::optional_t<Interval> GetBoundBox(const Intervals& intervals);

// IsIntervalsArraySorted: each interval ends before the next begins.
bool IsIntervalsArraySorted(const Intervals& intervals);

// FindFirstIntersectedInterval: the first interval overlapping the bytes
// [first, last], or none.
urx::optional_t<Interval> FindFirstIntersectedInterval(const Intervals& sortedIntervals, uint64_t first, uint64_t last);

}  // namespace io_filter
}  // namespace io_helper
}  // namespace crypto
