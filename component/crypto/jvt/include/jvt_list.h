/*
 * Container-signature library: the generic list and the list of 32-bit
 * numbers that hold the library's parsed objects.
 *
 * A list is a circle of elements through a sentinel: the sentinel's item is
 * null (0 for numbers), an empty list's sentinel points to itself both ways,
 * the begin iterator is the sentinel's next element and the end iterator is
 * the sentinel. All memory comes from NstdcAlloc.
 *
 * Ownership: a list owns its elements. It owns its items only through its
 * destroy function: when an element is cleared, erased, popped or destroyed
 * and both the destroy function and the item are non-null, the function is
 * called with the item. A list made with a null destroy function holds
 * borrowed pointers.
 *
 * These are the library's own building blocks and are not gated by the
 * initialisation test. Apart from JvtListCreate they trust their arguments:
 * a list or iterator must be one the list operations made. Popping from an
 * empty list and erasing the end iterator change nothing.
 */
#ifndef NVS_CRYPTO_JVT_LIST_H
#define NVS_CRYPTO_JVT_LIST_H

#include <stddef.h>
#include <stdint.h>

#include "jvt.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* ---- Generic list -------------------------------------------------------- */

    typedef void (*JvtListDestroyItemFunc)(void* item);

    typedef struct JvtListElement
    {
        void* item;
        struct JvtListElement* prev;
        struct JvtListElement* next;
    } JvtListElement;

    typedef struct JvtListObject
    {
        size_t size;                        /* number of items */
        JvtListElement* head;               /* the sentinel */
        JvtListDestroyItemFunc destroyFunc; /* may be null */
    } JvtListObject;

    typedef JvtListObject JvtList;
    typedef JvtListElement* JvtListIterator;

    /* JvtListCreate makes an empty list whose items are released with
     * |destroyFunc| (null: the items are borrowed) and stores it in |*list|.
     * jvtErrInvalidArgument for a null |list|; jvtErrBadAlloc, with nothing
     * kept and |*list| unchanged. */
    JvtResult JvtListCreate(JvtList** list, JvtListDestroyItemFunc destroyFunc);

    /* JvtListDestroy releases every item (see above), every element and the
     * list. Null is ignored. */
    void JvtListDestroy(JvtList* list);

    size_t JvtListGetSize(const JvtList* list);

    /* JvtListGetBegin returns the first element (the end iterator when the list
     * is empty); JvtListGetEnd returns the sentinel. */
    JvtListIterator JvtListGetBegin(const JvtList* list);
    JvtListIterator JvtListGetEnd(const JvtList* list);

    JvtListIterator JvtListIteratorGetNext(JvtListIterator it);
    JvtListIterator JvtListIteratorGetPrev(JvtListIterator it);
    void* JvtListIteratorGetItem(JvtListIterator it);

    /* JvtListGetFront and JvtListGetBack return the item of the first and of the
     * last element; null for an empty list. */
    void* JvtListGetFront(const JvtList* list);
    void* JvtListGetBack(const JvtList* list);

    /* JvtListClear releases every item and element; the list stays usable with
     * size 0. */
    void JvtListClear(JvtList* list);

    /* JvtListInsert puts |item| in a new element before |pos|. jvtErrBadAlloc
     * leaves the list unchanged and the item the caller's. */
    JvtResult JvtListInsert(JvtList* list, JvtListIterator pos, void* item);

    /* JvtListErase unlinks |pos|, releases its item and frees it. */
    void JvtListErase(JvtList* list, JvtListIterator pos);

    /* JvtListPushBack and JvtListPushFront insert before the sentinel and after
     * it; as JvtListInsert. */
    JvtResult JvtListPushBack(JvtList* list, void* item);
    JvtResult JvtListPushFront(JvtList* list, void* item);

    /* JvtListPopBack and JvtListPopFront erase the last and the first
     * element. */
    void JvtListPopBack(JvtList* list);
    void JvtListPopFront(JvtList* list);

    /* JvtListSplice moves every element of |another|, in order, in front of
     * |pos| in |list|; |another| ends empty and no item is released. Splicing a
     * list into itself changes nothing. */
    void JvtListSplice(JvtList* list, JvtListIterator pos, JvtList* another);

    /* ---- List of 32-bit numbers ---------------------------------------------- */

    typedef struct JvtListUint32Elemnt
    {
        uint32_t item;
        struct JvtListUint32Elemnt* prev;
        struct JvtListUint32Elemnt* next;
    } JvtListUint32Elemnt;

    typedef struct JvtListUint32Object
    {
        size_t size;
        JvtListUint32Elemnt* head; /* the sentinel, item 0 */
    } JvtListUint32Object;

    typedef JvtListUint32Object JvtListUint32;
    typedef JvtListUint32Elemnt* JvtListUint32Iterator;

    /* The same contracts as the generic list, on numbers. */
    JvtResult JvtListUint32Create(JvtListUint32** list);
    void JvtListUint32Destroy(JvtListUint32* list);
    size_t JvtListUint32GetSize(const JvtListUint32* list);
    JvtListUint32Iterator JvtListUint32GetBegin(const JvtListUint32* list);
    JvtListUint32Iterator JvtListUint32GetEnd(const JvtListUint32* list);
    JvtListUint32Iterator JvtListUint32IteratorGetNext(JvtListUint32Iterator it);
    JvtListUint32Iterator JvtListUint32IteratorGetPrev(JvtListUint32Iterator it);
    uint32_t JvtListUint32IteratorGetItem(JvtListUint32Iterator it);
    /* 0 for an empty list. */
    uint32_t JvtListUint32GetFront(const JvtListUint32* list);
    uint32_t JvtListUint32GetBack(const JvtListUint32* list);
    void JvtListUint32Clear(JvtListUint32* list);
    JvtResult JvtListUint32Insert(JvtListUint32* list, JvtListUint32Iterator pos, uint32_t item);
    void JvtListUint32Erase(JvtListUint32* list, JvtListUint32Iterator pos);
    JvtResult JvtListUint32PushBack(JvtListUint32* list, uint32_t item);
    JvtResult JvtListUint32PushFront(JvtListUint32* list, uint32_t item);
    void JvtListUint32PopBack(JvtListUint32* list);
    void JvtListUint32PopFront(JvtListUint32* list);
    void JvtListUint32Splice(JvtListUint32* list, JvtListUint32Iterator pos, JvtListUint32* another);

    /* JvtListUint32ElemntCreate allocates a detached element with item 0 and
     * null links into |*element|: jvtErrInvalidArgument for a null
     * |element|, jvtErrBadAlloc. JvtListUint32ElemntDestroy frees one (null is
     * ignored). */
    JvtResult JvtListUint32ElemntCreate(JvtListUint32Elemnt** element);
    void JvtListUint32ElemntDestroy(JvtListUint32Elemnt* element);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_LIST_H */
