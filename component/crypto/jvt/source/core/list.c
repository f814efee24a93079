/*
 * Implements two circular doubly linked lists, one holding pointers and one holding uint32_t, by
 * expanding a single macro once per type. Each list owns a heap sentinel element: its next is the
 * front, its prev is the back, and it doubles as the end iterator. Iterators are element pointers.
 * Insert links a new element before a position, and push, pop and erase work relative to the
 * sentinel. The pointer list can release its items through a destroy function given at creation,
 * while the number list releases nothing; lone number elements can also be made and freed outside
 * any list.
 */
#include "jvt_list.h"

#include "nstdc.h"

/*
 * Both lists are the same circle through a sentinel and differ only in the
 * type of their item and in whether an item is released with its element.
 * JVT_LIST_DEFINE writes the operations once for a list type |P| (whose
 * iterator type is |P##Iterator|), its element type |E| and its item type
 * |I|; RELEASE_ITEM(list, item) is called for each element that goes.
 */
#define JVT_LIST_DEFINE(P, E, I, RELEASE_ITEM)                                                                         \
    /* Allocates the list and its sentinel, in that order; on failure nothing                                          \
     * is kept. */                                                                                                     \
    static P* P##New(void)                                                                                             \
    {                                                                                                                  \
        P* created = (P*)NstdcAlloc(sizeof(P));                                                                        \
        if (created == NULL)                                                                                           \
            return NULL;                                                                                               \
        E* sentinel = (E*)NstdcAlloc(sizeof(E));                                                                       \
        if (sentinel == NULL)                                                                                          \
        {                                                                                                              \
            NstdcFree(created);                                                                                        \
            return NULL;                                                                                               \
        }                                                                                                              \
        sentinel->item = 0;                                                                                            \
        sentinel->prev = sentinel;                                                                                     \
        sentinel->next = sentinel;                                                                                     \
        created->size = 0;                                                                                             \
        created->head = sentinel;                                                                                      \
        return created;                                                                                                \
    }                                                                                                                  \
                                                                                                                       \
    static void P##ReleaseElement(P* list, E* element)                                                                 \
    {                                                                                                                  \
        RELEASE_ITEM(list, element->item);                                                                             \
        NstdcFree(element);                                                                                            \
    }                                                                                                                  \
                                                                                                                       \
    void P##Clear(P* list)                                                                                             \
    {                                                                                                                  \
        if (list == NULL)                                                                                              \
            return;                                                                                                    \
        E* sentinel = list->head;                                                                                      \
        E* element = sentinel->next;                                                                                   \
        /* Unlink first: a destroy function that looks at the list sees it                                             \
         * empty, never half-freed. */                                                                                 \
        sentinel->next = sentinel;                                                                                     \
        sentinel->prev = sentinel;                                                                                     \
        list->size = 0;                                                                                                \
        while (element != sentinel)                                                                                    \
        {                                                                                                              \
            E* next = element->next;                                                                                   \
            P##ReleaseElement(list, element);                                                                          \
            element = next;                                                                                            \
        }                                                                                                              \
    }                                                                                                                  \
                                                                                                                       \
    void P##Destroy(P* list)                                                                                           \
    {                                                                                                                  \
        if (list == NULL)                                                                                              \
            return;                                                                                                    \
        P##Clear(list);                                                                                                \
        NstdcFree(list->head);                                                                                         \
        NstdcFree(list);                                                                                               \
    }                                                                                                                  \
                                                                                                                       \
    size_t P##GetSize(const P* list)                                                                                   \
    {                                                                                                                  \
        return list->size;                                                                                             \
    }                                                                                                                  \
                                                                                                                       \
    P##Iterator P##GetBegin(const P* list)                                                                             \
    {                                                                                                                  \
        return list->head->next;                                                                                       \
    }                                                                                                                  \
                                                                                                                       \
    P##Iterator P##GetEnd(const P* list)                                                                               \
    {                                                                                                                  \
        return list->head;                                                                                             \
    }                                                                                                                  \
                                                                                                                       \
    P##Iterator P##IteratorGetNext(P##Iterator it)                                                                     \
    {                                                                                                                  \
        return it->next;                                                                                               \
    }                                                                                                                  \
                                                                                                                       \
    P##Iterator P##IteratorGetPrev(P##Iterator it)                                                                     \
    {                                                                                                                  \
        return it->prev;                                                                                               \
    }                                                                                                                  \
                                                                                                                       \
    I P##IteratorGetItem(P##Iterator it)                                                                               \
    {                                                                                                                  \
        return it->item;                                                                                               \
    }                                                                                                                  \
                                                                                                                       \
    I P##GetFront(const P* list)                                                                                       \
    {                                                                                                                  \
        return list->head->next->item;                                                                                 \
    }                                                                                                                  \
                                                                                                                       \
    I P##GetBack(const P* list)                                                                                        \
    {                                                                                                                  \
        return list->head->prev->item;                                                                                 \
    }                                                                                                                  \
                                                                                                                       \
    JvtResult P##Insert(P* list, P##Iterator pos, I item)                                                              \
    {                                                                                                                  \
        E* element = (E*)NstdcAlloc(sizeof(E));                                                                        \
        if (element == NULL)                                                                                           \
            return jvtErrBadAlloc;                                                                                     \
        element->item = item;                                                                                          \
        element->next = pos;                                                                                           \
        element->prev = pos->prev;                                                                                     \
        pos->prev->next = element;                                                                                     \
        pos->prev = element;                                                                                           \
        ++list->size;                                                                                                  \
        return jvtOk;                                                                                                  \
    }                                                                                                                  \
                                                                                                                       \
    void P##Erase(P* list, P##Iterator pos)                                                                            \
    {                                                                                                                  \
        /* The sentinel is never erased: that would leave no list behind. */                                           \
        if (pos == list->head)                                                                                         \
            return;                                                                                                    \
        pos->prev->next = pos->next;                                                                                   \
        pos->next->prev = pos->prev;                                                                                   \
        --list->size;                                                                                                  \
        P##ReleaseElement(list, pos);                                                                                  \
    }                                                                                                                  \
                                                                                                                       \
    JvtResult P##PushBack(P* list, I item)                                                                             \
    {                                                                                                                  \
        return P##Insert(list, list->head, item);                                                                      \
    }                                                                                                                  \
                                                                                                                       \
    JvtResult P##PushFront(P* list, I item)                                                                            \
    {                                                                                                                  \
        return P##Insert(list, list->head->next, item);                                                                \
    }                                                                                                                  \
                                                                                                                       \
    void P##PopBack(P* list)                                                                                           \
    {                                                                                                                  \
        P##Erase(list, list->head->prev);                                                                              \
    }                                                                                                                  \
                                                                                                                       \
    void P##PopFront(P* list)                                                                                          \
    {                                                                                                                  \
        P##Erase(list, list->head->next);                                                                              \
    }                                                                                                                  \
                                                                                                                       \
    void P##Splice(P* list, P##Iterator pos, P* another)                                                               \
    {                                                                                                                  \
        if (list == another || another->size == 0)                                                                     \
            return;                                                                                                    \
        E* first = another->head->next;                                                                                \
        E* last = another->head->prev;                                                                                 \
        another->head->next = another->head;                                                                           \
        another->head->prev = another->head;                                                                           \
                                                                                                                       \
        first->prev = pos->prev;                                                                                       \
        pos->prev->next = first;                                                                                       \
        last->next = pos;                                                                                              \
        pos->prev = last;                                                                                              \
                                                                                                                       \
        list->size += another->size;                                                                                   \
        another->size = 0;                                                                                             \
    }

/* ---- Generic list -------------------------------------------------------- */

#define JVT_LIST_RELEASE_POINTER(list, item)                                                                           \
    do                                                                                                                 \
    {                                                                                                                  \
        if ((list)->destroyFunc != NULL && (item) != NULL)                                                             \
            (list)->destroyFunc(item);                                                                                 \
    } while (0)

/* Expands the operations for the pointer list. Releasing an element calls destroyFunc on its item
   only when both are non-NULL, so a list made without a destroy function, or a NULL item, frees
   just the element. Ownership is per element: a pointer stored in two elements is handed to
   destroyFunc twice. The sentinel's item is 0, so GetFront and GetBack on an empty list return
   NULL. */
JVT_LIST_DEFINE(JvtList, JvtListElement, void*, JVT_LIST_RELEASE_POINTER)

JvtResult JvtListCreate(JvtList** list, JvtListDestroyItemFunc destroyFunc)
{
    /* On any failure the caller's pointer is left untouched. */
    if (list == NULL)
        return jvtErrInvalidArgument;
    /* JvtListNew allocates the list, then the sentinel, and frees the first if the second fails. A
       new list has size 0 and head->next == head->prev == head, so GetBegin equals GetEnd. Forward
       iteration runs IteratorGetNext from GetBegin until it reaches GetEnd; calling
       IteratorGetPrev on GetEnd gives the back. */
    JvtList* created = JvtListNew();
    /* The same code covers a failure of either allocation. */
    if (created == NULL)
        return jvtErrBadAlloc;
    /* Stored before the list is handed out, so every release made by Clear, Erase, PopFront,
       PopBack or Destroy sees it. NULL is allowed and means items are never released by the list. */
    created->destroyFunc = destroyFunc;
    *list = created;
    /* Splice moves elements without releasing them. If list holds x, y and other holds z,
       Splice(list, GetEnd(list), other) gives x, y, z with size 3 and leaves other empty but still
       allocated, to be destroyed separately. A moved item is later released with the receiving
       list's destroyFunc, not the one it came from. */
    return jvtOk;
}

/* ---- List of 32-bit numbers ---------------------------------------------- */

/* Numbers own nothing. */
#define JVT_LIST_RELEASE_NUMBER(list, item) ((void)(list), (void)(item))

/* Expands the operations for the number list. Items are uint32_t values stored in the elements,
   and the release macro ignores both arguments, so Clear, Erase and Destroy only free elements.
   Example: PushBack 7, PushBack 9, then PushFront 5 gives 5, 7, 9 with size 3. PopBack erases
   sentinel->prev, which holds 9. On an empty list, PopBack finds sentinel->prev == sentinel and
   Erase returns unchanged, and GetFront returns the sentinel's 0, which looks the same as a stored
   0. */
JVT_LIST_DEFINE(JvtListUint32, JvtListUint32Elemnt, uint32_t, JVT_LIST_RELEASE_NUMBER)

JvtResult JvtListUint32Create(JvtListUint32** list)
{
    /* On any failure the caller's pointer is left untouched. */
    if (list == NULL)
        return jvtErrInvalidArgument;
    /* Destroy on this list runs Clear, then frees the sentinel and then the list. This order is
       needed because Clear still reads list->head. A NULL list is ignored by Clear and Destroy. */
    JvtListUint32* created = JvtListUint32New();
    if (created == NULL)
        return jvtErrBadAlloc;
    *list = created;
    /* Insert links the new element before the position, so passing GetEnd appends. When its
       allocation fails it returns jvtErrBadAlloc with the list unchanged. */
    return jvtOk;
}

/* Makes a lone element that belongs to no list. None of the list operations link an outside
   element in, since Insert allocates its own. */
JvtResult JvtListUint32ElemntCreate(JvtListUint32Elemnt** element)
{
    if (element == NULL)
        return jvtErrInvalidArgument;
    /* On allocation failure the caller's pointer is left untouched. */
    JvtListUint32Elemnt* created = (JvtListUint32Elemnt*)NstdcAlloc(sizeof(JvtListUint32Elemnt));
    if (created == NULL)
        return jvtErrBadAlloc;
    /* Every field is set, so no value is left from the allocator: item 0 and both links NULL. */
    created->item = 0;
    created->prev = NULL;
    created->next = NULL;
    *element = created;
    return jvtOk;
}

/* Frees only the element; its number item owns nothing. It does not unlink, so it must not be
   given an element still inside a list, whose neighbours and size would not be updated. */
void JvtListUint32ElemntDestroy(JvtListUint32Elemnt* element)
{
    NstdcFree(element);
}
