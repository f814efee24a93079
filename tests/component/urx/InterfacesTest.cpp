/*
 * Checks the reference-counting and interface-query contract of the urx object model using a
 * hand-written IIO implementation, Counted. Its static live count rises in the constructor and
 * falls in the private destructor, so a test can compare the count before and after a scope to
 * prove that every reference was returned. The tests drive intrusive_ptr through copy, move,
 * assign, reset, detach and the Ref out-parameter used with QueryInterface, and check the object's
 * own count after each step. Further tests pin the return conventions of the atomic helpers and
 * the fixed interface ids, and show that member access through an empty pointer reports an
 * assertion.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "TrapCounter.h"
#include "atomic_ops.h"
#include "intrusive_ptr.h"
#include "result_code.h"
#include "urx_interfaces.h"
#include "urx_trace_interfaces.h"

namespace
{

// A reference-counted object that deletes itself on its last Release and
// keeps a count of live instances.
class Counted final : public urx::IIO
{
public:
    // Instances created and not yet destroyed; tests use it only as a difference against a value
    // read at their start.
    static int live;

    Counted() { ++live; }

    // Returns the count after the increment, as AtomicInc does (EdgeValues shows 0xFFFFFFFF + 1
    // returning 0).
    uint32_t AddRef() override { return urx::AtomicInc(&m_refs); }
    uint32_t Release() override
    {
        // n is the count after the decrement; on zero the object deletes itself, and only the
        // local n is used afterwards.
        const uint32_t n = urx::AtomicDec(&m_refs);
        if (n == 0)
            delete this;
        return n;
    }
    urx::result_t QueryInterface(urx::iid_t iid, void** out) override
    {
        // Only the IObject and IIO ids succeed, and both hand out the same IIO pointer with one
        // added reference that the caller must release.
        if (iid == urx::IObject::IfaceId || iid == urx::IIO::IfaceId)
        {
            AddRef();
            *out = static_cast<urx::IIO*>(this);
            return urx::result_code::sOk;
        }
        *out = nullptr;
        return urx::result_code::eNoInterface;
    }

    // The stream methods are inert: reads and writes report zero bytes, size and position read as
    // 0, and Seek and SetSize return eNotImplemented.
    urx::result_t Read(void*, uint32_t, uint32_t& read) override { return read = 0, urx::result_code::sOk; }
    urx::result_t Write(const void*, uint32_t, uint32_t& written) override
    {
        return written = 0, urx::result_code::sOk;
    }
    urx::result_t Seek(urx::io_seek_method::Type, urx::file_offset_t, urx::file_pos_t*) override
    {
        return urx::result_code::eNotImplemented;
    }
    urx::result_t GetPos(urx::file_pos_t& pos) const override { return pos = 0, urx::result_code::sOk; }
    urx::result_t GetSize(urx::file_size_t& size) const override { return size = 0, urx::result_code::sOk; }
    urx::result_t SetSize(urx::file_size_t) override { return urx::result_code::eNotImplemented; }
    urx::result_t Flush() override { return urx::result_code::sOk; }

    uint32_t refs() const { return m_refs; }

private:
    // Private, so the last Release is the only way an instance is destroyed.
    ~Counted() { --live; }
    // Starts at 1 for the creator, which is why the tests adopt new instances with attach instead
    // of taking a further reference.
    uint32_t m_refs = 1;
};
int Counted::live = 0;

TEST(UrxAtomics, EdgeValues)
{
    uint32_t counter = 0;
    // AtomicDec wraps 0 to 0xFFFFFFFF and returns the new value; AtomicInc then brings the counter
    // back to 0.
    EXPECT_EQ(urx::AtomicDec(&counter), 0xFFFFFFFFu);
    EXPECT_EQ(urx::AtomicInc(&counter), 0u);
    counter = 7;
    // AtomicXchgAdd returns the value before the addition (7); AtomicAdd returns the value after
    // it (12 + 3 = 15).
    EXPECT_EQ(urx::AtomicXchgAdd(&counter, 5), 7u);
    EXPECT_EQ(counter, 12u);
    EXPECT_EQ(urx::AtomicAdd(&counter, 3), 15u);
    // The detail helpers also return the new value: 15 -> 16 -> 20 -> 19 -> 0.
    EXPECT_EQ(urx::detail::atomic_uint32_increment_fetch_relaxed(&counter), 16u);
    EXPECT_EQ(urx::detail::atomic_uint32_add_fetch_relaxed(&counter, 4), 20u);
    EXPECT_EQ(urx::detail::atomic_uint32_decrement_fetch_release(&counter), 19u);
    EXPECT_EQ(urx::detail::atomic_uint32_sub_fetch_release(&counter, 19), 0u);
    urx::detail::atomic_thread_fence_acquire();
}

TEST(UrxInterfaces, IdsAreFixed)
{
    // The ids and constants are compared with literals, so any change to them fails here; the
    // object tests query IObject's id 0 to reach the first interface.
    EXPECT_EQ(urx::IObject::IfaceId, 0u);
    EXPECT_EQ(urx::IIO::IfaceId, 0x0000000Au);
    EXPECT_EQ(urx::IIO::TypedUuid, static_cast<urx::iid_t>(urx::IIO::uuid));
    EXPECT_EQ(urx::ITracer::IfaceId, 0x6EF3329Bu);
    EXPECT_EQ(urx::ITracer::tlERR, 300u);
    EXPECT_EQ(urx::ITracer::tlDBG, 800u);
    EXPECT_EQ(urx::io_seek_method::End, 2u);
    EXPECT_EQ(urx::trace::IPrefixTracer::IfaceId, 0xCE153B3Bu);
    EXPECT_EQ(urx::trace::dont_ever_use_this_namespace::ITraceStateProvider::IfaceId, 0x9397B017u);
}

TEST(UrxIntrusivePtr, CopiesMovesAndResetsBalance)
{
    const int liveBefore = Counted::live;
    {
        urx::intrusive_ptr<Counted> owner;
        owner.attach(new Counted);  // adopts the creation reference
        EXPECT_EQ(Counted::live, liveBefore + 1);
        EXPECT_EQ(owner->refs(), 1u);
        {
            urx::intrusive_ptr<Counted> copy(owner);
            EXPECT_EQ(owner->refs(), 2u);
            // Moving transfers the reference: the source becomes empty and the count stays at 2.
            urx::intrusive_ptr<Counted> moved(std::move(copy));
            EXPECT_FALSE(copy);
            EXPECT_EQ(owner->refs(), 2u);
            urx::intrusive_ptr<Counted> assigned;
            // Copy assignment into an empty pointer adds a reference, making 3.
            assigned = moved;
            EXPECT_EQ(owner->refs(), 3u);
            // Move assignment drops the reference that assigned already held and takes over
            // moved's, so the count falls back to 2.
            assigned = std::move(moved);
            EXPECT_EQ(owner->refs(), 2u);
            assigned.reset();
            EXPECT_EQ(owner->refs(), 1u);
            // The copy_ref tag takes a new reference to a raw pointer instead of adopting one.
            urx::intrusive_ptr<Counted> byCopyRef(urx::copy_ref, owner.get());
            EXPECT_EQ(owner->refs(), 2u);
            // Resetting to the pointer already held leaves the count at 2, so the call neither
            // leaks nor loses a reference.
            byCopyRef.reset(owner.get());
            EXPECT_EQ(owner->refs(), 2u);
        }
        // Leaving the scope releases byCopyRef, the only pointer in that scope that still held a
        // reference.
        EXPECT_EQ(owner->refs(), 1u);
    }
    EXPECT_EQ(Counted::live, liveBefore);
}

TEST(UrxIntrusivePtr, DetachLeavesOneReferenceForTheCaller)
{
    const int liveBefore = Counted::live;
    urx::intrusive_ptr<Counted> owner;
    owner.attach(new Counted);
    // detach empties the pointer and passes its reference to the caller without releasing it.
    Counted* raw = owner.detach();
    EXPECT_FALSE(owner);
    EXPECT_EQ(owner.get(), nullptr);
    EXPECT_EQ(Counted::live, liveBefore + 1);
    EXPECT_EQ(raw->refs(), 1u);
    // intrusive_ptr_release returns the count after the release; 0 means the object has deleted
    // itself.
    EXPECT_EQ(urx::intrusive_ptr_release(raw), 0u);
    EXPECT_EQ(Counted::live, liveBefore);
}

TEST(UrxIntrusivePtr, RefReceivesQueryInterfaceResult)
{
    const int liveBefore = Counted::live;
    {
        urx::intrusive_ptr<Counted> owner;
        owner.attach(new Counted);
        urx::intrusive_ptr<urx::IIO> io;
        // Ref exposes the pointer's own slot as the out parameter, so the reference that the query
        // adds is owned by io: the count is now 2.
        EXPECT_EQ(owner->QueryInterface(urx::IIO::IfaceId, reinterpret_cast<void**>(io.Ref())), urx::result_code::sOk);
        EXPECT_EQ(owner->refs(), 2u);
        urx::intrusive_ptr<urx::IObject> none;
        // An unknown id fails and Counted writes null into the slot, leaving none empty.
        EXPECT_EQ(owner->QueryInterface(0x12345678u, reinterpret_cast<void**>(none.Ref())),
                  urx::result_code::eNoInterface);
        EXPECT_FALSE(none);
        urx::file_size_t size = 1;
        EXPECT_EQ(io->GetSize(size), urx::result_code::sOk);
        EXPECT_EQ(size, 0u);
        // The pointer's own Release returns the object's count after the release (1) and empties
        // io; owner still holds the last reference.
        EXPECT_EQ(io.Release(), 1u);
        EXPECT_FALSE(io);
    }
    EXPECT_EQ(Counted::live, liveBefore);
}

TEST(UrxIntrusivePtr, MemberAccessThroughNullIsReported)
{
    // Counts the assertions reported while it is alive, so the failed check can be observed
    // without ending the run.
    urx_test::TrapScope traps;
    urx::intrusive_ptr<Counted> empty;
    testing::internal::CaptureStdout();
    // operator-> on an empty pointer reports the failed `m_p' check on stdout and still returns
    // null.
    Counted* p = empty.operator->();
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(traps.count(), 1u);
    EXPECT_NE(out.find(": assertion failed: `m_p'\n"), std::string::npos) << out;
}

}  // namespace
