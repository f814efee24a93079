/*
 * Tests the generic object implementation, in which a class deriving from object::Ifaces with two
 * interfaces is wrapped by ObjectImpl through object::Create. Create forwards the constructor
 * arguments and returns an owning intrusive_ptr that holds the single starting reference. Queries
 * and casts are checked on both interface views, which sit at different offsets in the object but
 * share one reference count, and id 0 resolves to the first listed interface. Module-wide and
 * per-class live counters must rise with each created object, stay up while any interface
 * reference remains and fall back when the last one goes, and a throwing constructor must leave
 * them unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>

#include "intrusive_ptr.h"
#include "result_code.h"
#include "urx_interfaces.h"
#include "urx_object.h"
#include "urx_trace_interfaces.h"

namespace
{

// An implementation with two interfaces; the second is reached through the
// adjusting thunks of the generic implementation.
class TwoFaces : public urx::object::Ifaces<urx::ITracer, urx::IIO>
{
public:
    // Counts destructor runs across the whole test binary; tests compare it against the value read
    // at their start.
    static int destroyed;

    explicit TwoFaces(int tag) : m_tag(tag)
    {
        // A negative tag makes construction throw, which the throwing-constructor test uses to
        // check that nothing is counted or leaked.
        if (tag < 0)
            throw std::invalid_argument("refused");
    }
    ~TwoFaces() { ++destroyed; }

    urx::result_t PrepareMsg(uint32_t, char**, size_t) override { return urx::result_code::eNotSupported; }
    urx::result_t TraceMsg(char*, size_t) override { return urx::result_code::eNotSupported; }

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
    urx::result_t GetSize(urx::file_size_t& size) const override
    {
        // Reports the constructor's tag as the size, so a call through the IIO view can be traced
        // back to the object that made it.
        size = static_cast<urx::file_size_t>(m_tag);
        return urx::result_code::sOk;
    }
    urx::result_t SetSize(urx::file_size_t) override { return urx::result_code::eNotImplemented; }
    urx::result_t Flush() override { return urx::result_code::sOk; }

private:
    int m_tag;
};
int TwoFaces::destroyed = 0;

using TwoFacesObject = urx::detail::ObjectImpl<TwoFaces>;
using TwoFacesCount = urx::ObjectModuleAutoLockTyped<TwoFaces>;

TEST(UrxObject, CountStartsAtOneAndTheLastReleaseDestroys)
{
    const int destroyedBefore = TwoFaces::destroyed;
    // Create forwards 7 to the TwoFaces constructor and returns a pointer that owns the one
    // starting reference.
    urx::intrusive_ptr<TwoFacesObject> object = urx::object::Create<TwoFaces>(7);
    // detach leaves that reference with raw, so the counts below start at 1.
    TwoFacesObject* raw = object.detach();
    EXPECT_EQ(raw->AddRef(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
    EXPECT_EQ(TwoFaces::destroyed, destroyedBefore);
    // The count reaching 0 destroys the object, and destroyed rises by exactly one.
    EXPECT_EQ(raw->Release(), 0u);
    EXPECT_EQ(TwoFaces::destroyed, destroyedBefore + 1);
}

TEST(UrxObject, QueryInterfaceOverTwoInterfaces)
{
    urx::intrusive_ptr<TwoFacesObject> object = urx::object::Create<TwoFaces>(42);
    // The two views are the ITracer and IIO base subobjects; they must differ for the thunk checks
    // to mean anything.
    urx::ITracer* tracerView = urx::detail::unambiguous_static_cast<urx::ITracer>(object.get());
    urx::IIO* ioView = urx::detail::unambiguous_static_cast<urx::IIO>(object.get());
    ASSERT_NE(static_cast<void*>(tracerView), static_cast<void*>(ioView));

    struct
    {
        urx::iid_t iid;
        void* expected;
    } const kCases[] = {
        {0, tracerView},
        {urx::ITracer::IfaceId, tracerView},
        {urx::IIO::IfaceId, ioView},
    };
    // Each case queries through the IIO view, checks the pointer handed out and checks that
    // exactly one reference was added to the shared count.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.iid);
        void* out = nullptr;
        // Asked through the second interface: the thunk works on the same object.
        ASSERT_EQ(ioView->QueryInterface(c.iid, &out), urx::result_code::sOk);
        EXPECT_EQ(out, c.expected);
        // 1 held by object, plus 1 from the query, plus 1 from this AddRef, gives 3.
        EXPECT_EQ(object->AddRef(), 3u) << "one reference more from the query";
        object->Release();
        // Released through the view that was handed out.
        EXPECT_EQ(static_cast<urx::IObject*>(static_cast<urx::ITracer*>(tracerView))->AddRef(), 3u);
        tracerView->Release();
        // The answer is released through the interface type it was handed out as, which drops the
        // count back to 1.
        if (c.expected == ioView)
            EXPECT_EQ(static_cast<urx::IIO*>(out)->Release(), 1u);
        else
            EXPECT_EQ(static_cast<urx::ITracer*>(out)->Release(), 1u);
    }
    urx::file_size_t size = 0;
    EXPECT_EQ(ioView->GetSize(size), urx::result_code::sOk);
    EXPECT_EQ(size, 42u);

    void* untouched = &size;
    // A failed query leaves the out pointer as it was, unlike Counted in the interfaces test,
    // which clears it.
    EXPECT_EQ(tracerView->QueryInterface(0x12345678u, &untouched), urx::result_code::eNoInterface);
    EXPECT_EQ(untouched, &size);
    // 2 is object's reference plus this one, so the failed query added nothing.
    EXPECT_EQ(object->AddRef(), 2u);
    object->Release();
}

TEST(UrxObject, QueryInterfaceCastFindsEachBaseAtItsOffset)
{
    urx::intrusive_ptr<TwoFacesObject> object = urx::object::Create<TwoFaces>(5);
    const TwoFacesObject* raw = object.get();
    const char* start = reinterpret_cast<const char*>(raw);
    urx::ITracer* tracerView = urx::detail::unambiguous_static_cast<urx::ITracer>(object.get());
    urx::IIO* ioView = urx::detail::unambiguous_static_cast<urx::IIO>(object.get());

    // GetOffsetOf gives each base's byte distance from the start of the object, checked here
    // against pointer arithmetic on the two views.
    const int64_t tracerOffset = urx::detail::GetOffsetOf<urx::ITracer>(raw);
    const int64_t ioOffset = urx::detail::GetOffsetOf<urx::IIO>(raw);
    EXPECT_EQ(tracerOffset, reinterpret_cast<const char*>(tracerView) - start);
    EXPECT_EQ(ioOffset, reinterpret_cast<const char*>(ioView) - start);
    EXPECT_NE(tracerOffset, ioOffset);
    // offset_of_base_of gives the same offset for IIO.
    EXPECT_EQ(urx::detail::offset_of_base_of<urx::IIO>(raw), ioOffset);

    struct
    {
        urx::iid_t iid;
        void* expected;
    } const kCases[] = {
        {0, tracerView},
        {urx::ITracer::IfaceId, tracerView},
        {urx::IIO::IfaceId, ioView},
        {urx::trace::IPrefixTracer::IfaceId, nullptr},
        {0x12345678u, nullptr},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.iid);
        // QueryInterfaceCast maps id 0 and the ITracer id to the ITracer view and the IIO id to
        // the IIO view; IPrefixTracer, which is not among the object's interfaces, and an unknown
        // id both give null.
        EXPECT_EQ(urx::detail::QueryInterfaceCast(raw, c.iid), c.expected);
    }
    // A cast is not a query: no reference was added.
    EXPECT_EQ(object->AddRef(), 2u);
    object->Release();
}

TEST(UrxObject, LiveCountsPerModuleAndClass)
{
    const uint32_t moduleBefore = urx::detail::module_object_count();
    const uint32_t classBefore = TwoFacesCount::live_count();
    {
        // Each Create adds one to both the module count and the class count.
        auto first = urx::object::Create<TwoFaces>(1);
        EXPECT_EQ(urx::detail::module_object_count(), moduleBefore + 1);
        EXPECT_EQ(TwoFacesCount::live_count(), classBefore + 1);
        {
            auto second = urx::object::Create<TwoFaces>(2);
            urx::intrusive_ptr<urx::IIO> io;
            // io takes a reference through IIO before second itself is reset.
            ASSERT_EQ(second->QueryInterface(urx::IIO::IfaceId, reinterpret_cast<void**>(io.Ref())), 0);
            second.reset();
            EXPECT_EQ(TwoFacesCount::live_count(), classBefore + 2) << "the queried reference keeps it";
        }
        // Leaving the inner scope released io, the last reference to second, so only first is
        // still counted.
        EXPECT_EQ(urx::detail::module_object_count(), moduleBefore + 1);
        EXPECT_EQ(TwoFacesCount::live_count(), classBefore + 1);
    }
    EXPECT_EQ(urx::detail::module_object_count(), moduleBefore);
    EXPECT_EQ(TwoFacesCount::live_count(), classBefore);
    // After the block every object made here is gone, so CanUnload returns 0 exactly when the
    // module count at the start was already 0.
    EXPECT_EQ(urx::detail::ObjectModule::CanUnload() == 0, moduleBefore == 0);
}

TEST(UrxObject, ThrowingConstructorCountsNothingAndLeaksNothing)
{
    const uint32_t moduleBefore = urx::detail::module_object_count();
    // Create lets the constructor's exception through.
    EXPECT_THROW(urx::object::Create<TwoFaces>(-1), std::invalid_argument);
    EXPECT_EQ(urx::detail::module_object_count(), moduleBefore);
    // The class count is compared with 0 rather than with a value read earlier, because every
    // TwoFaces made by the other tests is released before their tests end.
    EXPECT_EQ(TwoFacesCount::live_count(), 0u);
}

TEST(UrxObject, LookupWithoutEntriesFindsNothing)
{
    // Each array holds one entry (id 0 at offset 0), but the count argument decides how many
    // entries are searched.
    const uint32_t iids[] = {0};
    const int64_t offsets[] = {0};
    int object = 0;
    for (const urx::iid_t iid : {0u, 10u, 0xFFFFFFFFu})
        EXPECT_EQ(urx::detail::TryQueryInterfaceCast(&object, iid, iids, offsets, 0), nullptr);
    // With a count of 1, the entry for id 0 at offset 0 yields the object's own address.
    EXPECT_EQ(urx::detail::TryQueryInterfaceCast(&object, 0, iids, offsets, 1), &object);
}

}  // namespace
