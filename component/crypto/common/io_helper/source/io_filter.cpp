/*
 * Wraps a random-access stream so that chosen byte ranges read as a fixed value, while size,
 * position and seeking stay those of the wrapped stream. Writing, resizing and flushing are
 * refused. MakeSortedIntervalsArray validates and orders the areas once, and the stream keeps them
 * together with their bound box. Each Read walks the requested range, reading clean stretches from
 * the base stream and seeking over masked ones while filling them. FindFirstIntersectedInterval
 * and the bound box both depend on the intervals being sorted and disjoint.
 */
#include "io_filter.h"

#include <algorithm>
#include <cstring>

#include "exception_handling.h"
#include "urx_object.h"
#include "urx_trace.h"

namespace crypto
{
namespace io_helper
{
namespace io_filter
{

namespace
{

using urx::legacy_exception_details::Catapult;

void ThrowIfFailed(urx::result_t code)
{
    if (code < 0)
        Catapult<int>::Loose(URX_SOURCE_LOCATION(), code);
}

class ReadonlyIoWithMaskedIntervals : public urx::object::Ifaces<urx::IIO>
{
public:
    // m_boundBox is initialised from m_maskedIntervals. This works because members are initialised
    // in declaration order and m_maskedIntervals is declared first.
    ReadonlyIoWithMaskedIntervals(urx::intrusive_ptr<urx::IIO> baseIo, Intervals&& intervals)
        : m_baseIo(std::move(baseIo)), m_maskedIntervals(std::move(intervals)),
          m_boundBox(GetBoundBox(m_maskedIntervals))
    {
    }

    urx::result_t Read(void* buffer, uint32_t size, uint32_t& read) override
    {
        try
        {
            uint32_t done = 0;
            ReadImpl(static_cast<uint8_t*>(buffer), size, done);
            // Exceptions from ReadImpl become result codes below, and |read| then keeps its old
            // value, although bytes may already be in |buffer| and the base position may have
            // moved.
            read = done;
            return urx::result_code::sOk;
        }
        catch (...)
        {
            return urx::handle_current_exception(&urx::detail::NullTracerInstance<true>::g_instance, "");
        }
    }

    urx::result_t Write(const void*, uint32_t, uint32_t&) override { return urx::result_code::eProhibited; }

    // Forwarded so that positions match the wrapped stream; ReadImpl takes its starting position
    // from the base stream.
    urx::result_t Seek(urx::io_seek_method::Type method, urx::file_offset_t offset, urx::file_pos_t* newPos) override
    {
        return m_baseIo->Seek(method, offset, newPos);
    }
    urx::result_t GetPos(urx::file_pos_t& pos) const override { return m_baseIo->GetPos(pos); }
    urx::result_t GetSize(urx::file_size_t& size) const override { return m_baseIo->GetSize(size); }
    urx::result_t SetSize(urx::file_size_t) override { return urx::result_code::eProhibited; }
    urx::result_t Flush() override { return urx::result_code::eProhibited; }

private:
    // ReadBase: a plain read of the wrapped stream; a failure is thrown.
    uint32_t ReadBase(uint8_t* buffer, uint32_t size)
    {
        uint32_t got = 0;
        ThrowIfFailed(m_baseIo->Read(buffer, size, got));
        return got;
    }

    void ReadImpl(uint8_t* buffer, uint32_t n, uint32_t& done)
    {
        uint64_t pos = 0;
        ThrowIfFailed(m_baseIo->GetPos(pos));
        // Refuses a read whose end would pass 2^64, so pos + n - 1 below cannot wrap.
        if (pos + n < pos)
            Catapult<void>::Loose(URX_SOURCE_LOCATION(), "Read range overflows: pos=", pos, ", size=", n);
        while (n != 0)
        {
            const uint64_t last = pos + n - 1;
            urx::optional_t<Interval> hit;
            // The bound box test skips the interval search for reads that lie wholly outside every
            // area.
            if (m_boundBox && m_boundBox->begin() <= last && m_boundBox->last() >= pos)
                hit = FindFirstIntersectedInterval(m_maskedIntervals, pos, last);
            if (!hit)
            {
                done += ReadBase(buffer, n);
                return;
            }
            // Example: with an area {begin=100, size=4, value=0}, a read of 10 bytes at 98 takes 2
            // bytes from the base. It then fills 4 zeros for 100..103 while seeking the base past
            // them. The next pass reads the last 4 bytes at 104 plainly, for done=10.
            if (pos < hit->begin())
            {
                const uint32_t clean = static_cast<uint32_t>(hit->begin() - pos);
                const uint32_t got = ReadBase(buffer, clean);
                done += got;
                // A short base read means the stream has ended, so the masked part is never
                // reached.
                if (got < clean)
                    return;
                buffer += clean;
                pos += clean;
                n -= clean;
            }
            const uint64_t maskedLength = std::min(hit->last(), last) - pos + 1;
            uint64_t basePos = 0, baseSize = 0;
            ThrowIfFailed(m_baseIo->GetPos(basePos));
            ThrowIfFailed(m_baseIo->GetSize(baseSize));
            // A position already at or past the end leaves nothing to mask.
            const uint64_t remaining = basePos < baseSize ? baseSize - basePos : 0;
            // Capping the mask at the bytes the base still holds gives the same count a plain read
            // would give at the end of the stream.
            const uint32_t k = static_cast<uint32_t>(std::min(maskedLength, remaining));
            const urx::result_t seek = m_baseIo->Seek(urx::io_seek_method::Current, k, nullptr);
            if (seek < 0)
                throw urx::CheckResultFailedException(URX_SOURCE_LOCATION(), seek,
                                                      urx::types::string16_t(u"Expression failed"));
            std::memset(buffer, hit->value(), k);
            done += k;
            // Stops when the mask was cut short by the end of the stream, or when it filled
            // everything that was asked for.
            if (k < maskedLength || k == n)
                return;
            buffer += k;
            pos += k;
            n -= k;
        }
    }

    urx::intrusive_ptr<urx::IIO> m_baseIo;
    Intervals m_maskedIntervals;
    urx::optional_t<Interval> m_boundBox;
};

}  // namespace

Intervals MakeSortedIntervalsArray(const Areas& areas)
{
    Intervals sorted;
    sorted.reserve(areas.size());
    for (size_t i = 0; i < areas.size(); ++i)
    {
        const Area& area = areas[i];
        if (area.size == 0)
            Catapult<void>::Loose(URX_SOURCE_LOCATION(), "Empty area: i=", uint64_t(i), ", {begin=", area.begin,
                                  ", size=", area.size, "}");
        if (area.begin + area.size < area.begin)
            Catapult<void>::Loose(URX_SOURCE_LOCATION(), "Invalid area: i=", uint64_t(i), ", {begin=", area.begin,
                                  ", size=", area.size, "}");
        const Interval fresh(area);
        // Insertion sort: |at| stops at the first interval beginning after the new one, and every
        // earlier interval is checked for overlap. Example: [{0,4},{10,2}] plus {5,3} gives at=1
        // and [{0,4},{5,3},{10,2}]. {4,1} after {0,4} only touches it and is accepted.
        size_t at = 0;
        for (; at < sorted.size(); ++at)
        {
            const Interval& current = sorted[at];
            if (fresh.last() < current.begin())
                break;
            if (current.last() >= fresh.begin())
                Catapult<void>::Loose(URX_SOURCE_LOCATION(), "Intersected areas: area i=", uint64_t(i),
                                      ", {begin=", area.begin, ", size=", area.size,
                                      "} is intersected with area {begin=", current.begin(), ", size=", current.size(),
                                      "}");
        }
        sorted.push_back(fresh);
        // Moves the appended interval from the end to index |at|, shifting the later intervals
        // right by one.
        std::rotate(sorted.begin() + at, sorted.end() - 1, sorted.end());
    }
    return sorted;
}

urx::optional_t<Interval> GetBoundBox(const Intervals& intervals)
{
    if (intervals.empty())
        return urx::optional_t<Interval>();
    const uint64_t begin = intervals.front().begin();
    const uint64_t end = intervals.back().begin() + intervals.back().size();
    if (end <= begin)
        Catapult<void>::Loose(URX_SOURCE_LOCATION(), "Invalid bound box: begin=", begin, ", end=", end);
    // The box's value of 0 is never read; only its extent is used, by ReadImpl's quick test.
    return Interval(Area{begin, end - begin, 0});
}

bool IsIntervalsArraySorted(const Intervals& intervals)
{
    for (size_t i = 1; i < intervals.size(); ++i)
        if (intervals[i - 1].last() >= intervals[i].begin())
            return false;
    return true;
}

urx::optional_t<Interval> FindFirstIntersectedInterval(const Intervals& sortedIntervals, uint64_t first, uint64_t last)
{
    for (const Interval& interval : sortedIntervals)
    {
        // Because the intervals are sorted, the scan stops at the first interval starting after
        // |last|.
        if (interval.begin() > last)
            break;
        if (interval.last() >= first)
            return interval;
    }
    return urx::optional_t<Interval>();
}

urx::intrusive_ptr<urx::IIO> CreateReadOnlyIoWithExcludedAreas(urx::intrusive_ptr<urx::IIO> baseIo,
                                                               const Areas& excludedAreas)
{
    if (!baseIo)
        Catapult<void>::Loose(URX_SOURCE_LOCATION(), "Invalid base IO");
    urx::file_size_t size = 0;
    // The size is not kept. Asking for it makes a stream that cannot report its size fail here
    // rather than on the first read.
    ThrowIfFailed(baseIo->GetSize(size));
    Intervals intervals = MakeSortedIntervalsArray(excludedAreas);
    auto object = urx::object::Create<ReadonlyIoWithMaskedIntervals>(std::move(baseIo), std::move(intervals));
    urx::intrusive_ptr<urx::IIO> result;
    result.attach(urx::detail::unambiguous_static_cast<urx::IIO>(object.detach()));
    return result;
}

}  // namespace io_filter
}  // namespace io_helper
}  // namespace crypto
