// The library's lists: the sentinel circle, ownership through the destroy
// function, and splicing.
#include "jvt_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Items that record their release.
struct Tracked
{
    // Identifies the item in the orders that the tests compare.
    int value;
    // Points to the test's own vector, which outlives every item and records the order in which
    // releases happen.
    std::vector<int>* released;
};

// The destroy function handed to JvtListCreate. It records the value and then deletes the item, so
// every item it receives must come from new. The released vector shows which items the list freed
// and when.
void releaseTracked(void* item)
{
    auto* tracked = static_cast<Tracked*>(item);
    tracked->released->push_back(tracked->value);
    delete tracked;
}

// Walks forward from Begin until it reaches End. End is the sentinel and holds no item, so the
// loop never reads from it.
std::vector<int> valuesOf(const JvtList* list)
{
    std::vector<int> values;
    for (JvtListIterator it = JvtListGetBegin(list); it != JvtListGetEnd(list); it = JvtListIteratorGetNext(it))
        values.push_back(static_cast<Tracked*>(JvtListIteratorGetItem(it))->value);
    return values;
}

std::vector<int> valuesBackwards(const JvtList* list)
{
    std::vector<int> values;
    // Starts at the element before End, which is the last item, and stops when the walk wraps
    // round to the sentinel again. This works only because the list is a circle through the
    // sentinel.
    for (JvtListIterator it = JvtListIteratorGetPrev(JvtListGetEnd(list)); it != JvtListGetEnd(list);
         it = JvtListIteratorGetPrev(it))
        values.push_back(static_cast<Tracked*>(JvtListIteratorGetItem(it))->value);
    return values;
}

TEST(JvtList, EmptyList)
{
    // A null out-pointer is refused with jvtErrInvalidArgument.
    EXPECT_EQ(JvtListCreate(nullptr, nullptr), jvtErrInvalidArgument);
    JvtList* list = nullptr;
    // A null destroy function means the list only borrows its items and never frees them.
    ASSERT_EQ(JvtListCreate(&list, nullptr), jvtOk);
    EXPECT_EQ(JvtListGetSize(list), 0u);
    EXPECT_EQ(JvtListGetBegin(list), JvtListGetEnd(list));
    EXPECT_EQ(JvtListGetFront(list), nullptr);
    EXPECT_EQ(JvtListGetBack(list), nullptr);
    // Popping from an empty list leaves the sentinel alone.
    JvtListPopBack(list);
    JvtListPopFront(list);
    // Erasing at End is also a no-op: the sentinel is never removed.
    JvtListErase(list, JvtListGetEnd(list));
    EXPECT_EQ(JvtListGetSize(list), 0u);
    // On an empty list the sentinel links to itself, so Next of End is End.
    EXPECT_EQ(JvtListIteratorGetNext(JvtListGetEnd(list)), JvtListGetEnd(list));
    JvtListDestroy(list);
    // Destroy accepts null.
    JvtListDestroy(nullptr);
}

TEST(JvtList, InsertEraseAndOwnership)
{
    std::vector<int> released;
    JvtList* list = nullptr;
    ASSERT_EQ(JvtListCreate(&list, releaseTracked), jvtOk);
    ASSERT_EQ(JvtListPushBack(list, new Tracked{2, &released}), jvtOk);
    ASSERT_EQ(JvtListPushBack(list, new Tracked{3, &released}), jvtOk);
    ASSERT_EQ(JvtListPushFront(list, new Tracked{1, &released}), jvtOk);
    // Trace: push back 2 and 3 gives [2, 3], and push front 1 gives [1, 2, 3]. Next of Begin is
    // the element holding 2, and Insert puts 9 before that iterator, giving [1, 9, 2, 3].
    ASSERT_EQ(JvtListInsert(list, JvtListIteratorGetNext(JvtListGetBegin(list)), new Tracked{9, &released}), jvtOk);
    // A null item is held but never handed to the destroy function.
    ASSERT_EQ(JvtListPushBack(list, nullptr), jvtOk);
    // Removes the null item. If it reached releaseTracked it would be dereferenced, and the
    // released order checked below holds no entry for it.
    JvtListPopBack(list);
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 9, 2, 3}));
    EXPECT_EQ(valuesBackwards(list), (std::vector<int>{3, 2, 9, 1}));
    EXPECT_EQ(JvtListGetSize(list), 4u);
    EXPECT_EQ(static_cast<Tracked*>(JvtListGetFront(list))->value, 1);
    EXPECT_EQ(static_cast<Tracked*>(JvtListGetBack(list))->value, 3);

    // Erasing the second element (9), then popping the front (1) and the back (3), releases each
    // item at the moment of removal, in that order. This leaves [2].
    JvtListErase(list, JvtListIteratorGetNext(JvtListGetBegin(list)));
    JvtListPopFront(list);
    JvtListPopBack(list);
    EXPECT_EQ(released, (std::vector<int>{9, 1, 3}));
    EXPECT_EQ(valuesOf(list), (std::vector<int>{2}));

    // Clear sends each remaining item through the destroy function and keeps the sentinel, so the
    // list can be reused.
    JvtListClear(list);
    EXPECT_EQ(JvtListGetSize(list), 0u);
    EXPECT_EQ(released, (std::vector<int>{9, 1, 3, 2}));
    // Still usable after a clear.
    ASSERT_EQ(JvtListPushBack(list, new Tracked{5, &released}), jvtOk);
    // Destroy also releases the items still held, here 5.
    JvtListDestroy(list);
    EXPECT_EQ(released.back(), 5);
}

TEST(JvtList, BorrowedItemsOutliveTheList)
{
    std::vector<int> released;
    // Stack items: with no destroy function the list must never delete them, or these objects
    // would be freed while still in scope.
    Tracked a{1, &released};
    Tracked b{2, &released};
    JvtList* list = nullptr;
    ASSERT_EQ(JvtListCreate(&list, nullptr), jvtOk);
    ASSERT_EQ(JvtListPushBack(list, &a), jvtOk);
    ASSERT_EQ(JvtListPushBack(list, &b), jvtOk);
    JvtListPopFront(list);
    JvtListDestroy(list);
    EXPECT_TRUE(released.empty());
    // Reading a and b after the list is gone shows that neither popping nor destroying touched
    // them.
    EXPECT_EQ(a.value + b.value, 3);
}

TEST(JvtList, Splice)
{
    std::vector<int> released;
    JvtList* list = nullptr;
    JvtList* another = nullptr;
    ASSERT_EQ(JvtListCreate(&list, releaseTracked), jvtOk);
    ASSERT_EQ(JvtListCreate(&another, releaseTracked), jvtOk);
    for (int v : {1, 4})
        ASSERT_EQ(JvtListPushBack(list, new Tracked{v, &released}), jvtOk);
    for (int v : {2, 3})
        ASSERT_EQ(JvtListPushBack(another, new Tracked{v, &released}), jvtOk);

    // An empty list spliced in changes nothing.
    JvtList* empty = nullptr;
    ASSERT_EQ(JvtListCreate(&empty, releaseTracked), jvtOk);
    // Splicing an empty list at any position leaves the target unchanged.
    JvtListSplice(list, JvtListGetBegin(list), empty);
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 4}));
    JvtListDestroy(empty);

    // Splice moves every element of another before the given iterator, here the element holding 4:
    // [1, 4] becomes [1, 2, 3, 4]. Items are relinked, not released, and another is left as a bare
    // sentinel with Begin equal to End.
    JvtListSplice(list, JvtListIteratorGetNext(JvtListGetBegin(list)), another);
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(valuesBackwards(list), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(JvtListGetSize(list), 4u);
    EXPECT_EQ(JvtListGetSize(another), 0u);
    EXPECT_EQ(JvtListGetBegin(another), JvtListGetEnd(another));
    EXPECT_TRUE(released.empty());

    // Into itself: nothing moves.
    JvtListSplice(list, JvtListGetEnd(list), list);
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 2, 3, 4}));

    // At the end, back again.
    ASSERT_EQ(JvtListPushBack(another, new Tracked{7, &released}), jvtOk);
    // Splicing at End appends the items, the same as pushing each one back.
    JvtListSplice(list, JvtListGetEnd(list), another);
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 2, 3, 4, 7}));
    // another is empty after the splice, so destroying it releases nothing. list now owns all five
    // items and frees all of them on its own destroy.
    JvtListDestroy(another);
    EXPECT_TRUE(released.empty());
    JvtListDestroy(list);
    EXPECT_EQ(released.size(), 5u);
}

// The same forward walk as valuesOf, but over the list that stores uint32_t values directly, with
// no destroy function.
std::vector<uint32_t> numbersOf(const JvtListUint32* list)
{
    std::vector<uint32_t> values;
    for (JvtListUint32Iterator it = JvtListUint32GetBegin(list); it != JvtListUint32GetEnd(list);
         it = JvtListUint32IteratorGetNext(it))
        values.push_back(JvtListUint32IteratorGetItem(it));
    return values;
}

TEST(JvtListUint32, Operations)
{
    // A null out-pointer is refused here as well.
    EXPECT_EQ(JvtListUint32Create(nullptr), jvtErrInvalidArgument);
    JvtListUint32* list = nullptr;
    JvtListUint32* another = nullptr;
    ASSERT_EQ(JvtListUint32Create(&list), jvtOk);
    ASSERT_EQ(JvtListUint32Create(&another), jvtOk);
    // On an empty list Front and Back return 0, the same as a stored zero, so only GetSize tells
    // the two apart.
    EXPECT_EQ(JvtListUint32GetFront(list), 0u);
    EXPECT_EQ(JvtListUint32GetBack(list), 0u);
    JvtListUint32PopBack(list);
    EXPECT_EQ(JvtListUint32GetSize(list), 0u);

    ASSERT_EQ(JvtListUint32PushBack(list, 20), jvtOk);
    ASSERT_EQ(JvtListUint32PushFront(list, 10), jvtOk);
    // Inserting at End appends, and the largest uint32_t value comes back unchanged.
    ASSERT_EQ(JvtListUint32Insert(list, JvtListUint32GetEnd(list), 0xFFFFFFFFu), jvtOk);
    EXPECT_EQ(numbersOf(list), (std::vector<uint32_t>{10, 20, 0xFFFFFFFFu}));
    EXPECT_EQ(JvtListUint32GetBack(list), 0xFFFFFFFFu);
    EXPECT_EQ(JvtListUint32IteratorGetItem(JvtListUint32IteratorGetPrev(JvtListUint32GetEnd(list))), 0xFFFFFFFFu);

    ASSERT_EQ(JvtListUint32PushBack(another, 15), jvtOk);
    // 15 is moved in before the element holding 20, giving [10, 15, 20, max].
    JvtListUint32Splice(list, JvtListUint32IteratorGetNext(JvtListUint32GetBegin(list)), another);
    EXPECT_EQ(numbersOf(list), (std::vector<uint32_t>{10, 15, 20, 0xFFFFFFFFu}));
    EXPECT_EQ(JvtListUint32GetSize(another), 0u);

    // Erasing Begin removes 10, PopBack removes the max and PopFront removes 15, which leaves
    // [20].
    JvtListUint32Erase(list, JvtListUint32GetBegin(list));
    JvtListUint32PopBack(list);
    JvtListUint32PopFront(list);
    EXPECT_EQ(numbersOf(list), (std::vector<uint32_t>{20}));
    JvtListUint32Clear(list);
    EXPECT_EQ(JvtListUint32GetSize(list), 0u);
    JvtListUint32Destroy(list);
    JvtListUint32Destroy(another);
    JvtListUint32Destroy(nullptr);

    // A standalone element: Create zeroes the item and leaves both links null. Destroy frees only
    // that element.
    JvtListUint32Elemnt* element = nullptr;
    EXPECT_EQ(JvtListUint32ElemntCreate(nullptr), jvtErrInvalidArgument);
    ASSERT_EQ(JvtListUint32ElemntCreate(&element), jvtOk);
    EXPECT_EQ(element->item, 0u);
    EXPECT_EQ(element->prev, nullptr);
    EXPECT_EQ(element->next, nullptr);
    JvtListUint32ElemntDestroy(element);
}

}  // namespace
