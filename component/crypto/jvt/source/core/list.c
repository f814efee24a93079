#include "jvt_list.h"

#include "nstdc.h"

/* ---- Generic list -------------------------------------------------------- */

JvtResult JvtListCreate(JvtList** list, JvtListDestroyItemFunc destroyFunc)
{
    if (list == NULL)
        return jvtErrInvalidArgument;
    JvtList* created = (JvtList*)NstdcAlloc(sizeof(JvtList));
    if (created == NULL)
        return jvtErrBadAlloc;
    JvtListElement* sentinel = (JvtListElement*)NstdcAlloc(sizeof(JvtListElement));
    if (sentinel == NULL)
    {
        NstdcFree(created);
        return jvtErrBadAlloc;
    }
    sentinel->item = NULL;
    sentinel->prev = sentinel;
    sentinel->next = sentinel;
    created->size = 0;
    created->head = sentinel;
    created->destroyFunc = destroyFunc;
    *list = created;
    return jvtOk;
}

static void ReleaseElement(JvtList* list, JvtListElement* element)
{
    if (list->destroyFunc != NULL && element->item != NULL)
        list->destroyFunc(element->item);
    NstdcFree(element);
}

void JvtListClear(JvtList* list)
{
    if (list == NULL)
        return;
    JvtListElement* sentinel = list->head;
    JvtListElement* element = sentinel->next;
    /* Unlink first: a destroy function that looks at the list sees it
     * empty, never half-freed. */
    sentinel->next = sentinel;
    sentinel->prev = sentinel;
    list->size = 0;
    while (element != sentinel)
    {
        JvtListElement* next = element->next;
        ReleaseElement(list, element);
        element = next;
    }
}

void JvtListDestroy(JvtList* list)
{
    if (list == NULL)
        return;
    JvtListClear(list);
    NstdcFree(list->head);
    NstdcFree(list);
}

size_t JvtListGetSize(const JvtList* list)
{
    return list->size;
}

JvtListIterator JvtListGetBegin(const JvtList* list)
{
    return list->head->next;
}

JvtListIterator JvtListGetEnd(const JvtList* list)
{
    return list->head;
}

JvtListIterator JvtListIteratorGetNext(JvtListIterator it)
{
    return it->next;
}

JvtListIterator JvtListIteratorGetPrev(JvtListIterator it)
{
    return it->prev;
}

void* JvtListIteratorGetItem(JvtListIterator it)
{
    return it->item;
}

void* JvtListGetFront(const JvtList* list)
{
    return list->head->next->item;
}

void* JvtListGetBack(const JvtList* list)
{
    return list->head->prev->item;
}

JvtResult JvtListInsert(JvtList* list, JvtListIterator pos, void* item)
{
    JvtListElement* element = (JvtListElement*)NstdcAlloc(sizeof(JvtListElement));
    if (element == NULL)
        return jvtErrBadAlloc;
    element->item = item;
    element->next = pos;
    element->prev = pos->prev;
    pos->prev->next = element;
    pos->prev = element;
    ++list->size;
    return jvtOk;
}

void JvtListErase(JvtList* list, JvtListIterator pos)
{
    /* The sentinel is never erased: that would leave no list behind. */
    if (pos == list->head)
        return;
    pos->prev->next = pos->next;
    pos->next->prev = pos->prev;
    --list->size;
    ReleaseElement(list, pos);
}

JvtResult JvtListPushBack(JvtList* list, void* item)
{
    return JvtListInsert(list, list->head, item);
}

JvtResult JvtListPushFront(JvtList* list, void* item)
{
    return JvtListInsert(list, list->head->next, item);
}

void JvtListPopBack(JvtList* list)
{
    JvtListErase(list, list->head->prev);
}

void JvtListPopFront(JvtList* list)
{
    JvtListErase(list, list->head->next);
}

void JvtListSplice(JvtList* list, JvtListIterator pos, JvtList* another)
{
    if (list == another || another->size == 0)
        return;
    JvtListElement* first = another->head->next;
    JvtListElement* last = another->head->prev;
    another->head->next = another->head;
    another->head->prev = another->head;

    first->prev = pos->prev;
    pos->prev->next = first;
    last->next = pos;
    pos->prev = last;

    list->size += another->size;
    another->size = 0;
}

/* ---- List of 32-bit numbers ---------------------------------------------- */

JvtResult JvtListUint32ElemntCreate(JvtListUint32Elemnt** element)
{
    if (element == NULL)
        return jvtErrInvalidArgument;
    JvtListUint32Elemnt* created = (JvtListUint32Elemnt*)NstdcAlloc(sizeof(JvtListUint32Elemnt));
    if (created == NULL)
        return jvtErrBadAlloc;
    created->item = 0;
    created->prev = NULL;
    created->next = NULL;
    *element = created;
    return jvtOk;
}

void JvtListUint32ElemntDestroy(JvtListUint32Elemnt* element)
{
    NstdcFree(element);
}

JvtResult JvtListUint32Create(JvtListUint32** list)
{
    if (list == NULL)
        return jvtErrInvalidArgument;
    JvtListUint32* created = (JvtListUint32*)NstdcAlloc(sizeof(JvtListUint32));
    if (created == NULL)
        return jvtErrBadAlloc;
    JvtListUint32Elemnt* sentinel = NULL;
    JvtResult result = JvtListUint32ElemntCreate(&sentinel);
    if (result != jvtOk)
    {
        NstdcFree(created);
        return result;
    }
    sentinel->prev = sentinel;
    sentinel->next = sentinel;
    created->size = 0;
    created->head = sentinel;
    *list = created;
    return jvtOk;
}

void JvtListUint32Clear(JvtListUint32* list)
{
    if (list == NULL)
        return;
    JvtListUint32Elemnt* sentinel = list->head;
    JvtListUint32Elemnt* element = sentinel->next;
    sentinel->next = sentinel;
    sentinel->prev = sentinel;
    list->size = 0;
    while (element != sentinel)
    {
        JvtListUint32Elemnt* next = element->next;
        JvtListUint32ElemntDestroy(element);
        element = next;
    }
}

void JvtListUint32Destroy(JvtListUint32* list)
{
    if (list == NULL)
        return;
    JvtListUint32Clear(list);
    JvtListUint32ElemntDestroy(list->head);
    NstdcFree(list);
}

size_t JvtListUint32GetSize(const JvtListUint32* list)
{
    return list->size;
}

JvtListUint32Iterator JvtListUint32GetBegin(const JvtListUint32* list)
{
    return list->head->next;
}

JvtListUint32Iterator JvtListUint32GetEnd(const JvtListUint32* list)
{
    return list->head;
}

JvtListUint32Iterator JvtListUint32IteratorGetNext(JvtListUint32Iterator it)
{
    return it->next;
}

JvtListUint32Iterator JvtListUint32IteratorGetPrev(JvtListUint32Iterator it)
{
    return it->prev;
}

uint32_t JvtListUint32IteratorGetItem(JvtListUint32Iterator it)
{
    return it->item;
}

uint32_t JvtListUint32GetFront(const JvtListUint32* list)
{
    return list->head->next->item;
}

uint32_t JvtListUint32GetBack(const JvtListUint32* list)
{
    return list->head->prev->item;
}

JvtResult JvtListUint32Insert(JvtListUint32* list, JvtListUint32Iterator pos, uint32_t item)
{
    JvtListUint32Elemnt* element = NULL;
    JvtResult result = JvtListUint32ElemntCreate(&element);
    if (result != jvtOk)
        return result;
    element->item = item;
    element->next = pos;
    element->prev = pos->prev;
    pos->prev->next = element;
    pos->prev = element;
    ++list->size;
    return jvtOk;
}

void JvtListUint32Erase(JvtListUint32* list, JvtListUint32Iterator pos)
{
    if (pos == list->head)
        return;
    pos->prev->next = pos->next;
    pos->next->prev = pos->prev;
    --list->size;
    JvtListUint32ElemntDestroy(pos);
}

JvtResult JvtListUint32PushBack(JvtListUint32* list, uint32_t item)
{
    return JvtListUint32Insert(list, list->head, item);
}

JvtResult JvtListUint32PushFront(JvtListUint32* list, uint32_t item)
{
    return JvtListUint32Insert(list, list->head->next, item);
}

void JvtListUint32PopBack(JvtListUint32* list)
{
    JvtListUint32Erase(list, list->head->prev);
}

void JvtListUint32PopFront(JvtListUint32* list)
{
    JvtListUint32Erase(list, list->head->next);
}

void JvtListUint32Splice(JvtListUint32* list, JvtListUint32Iterator pos, JvtListUint32* another)
{
    if (list == another || another->size == 0)
        return;
    JvtListUint32Elemnt* first = another->head->next;
    JvtListUint32Elemnt* last = another->head->prev;
    another->head->next = another->head;
    another->head->prev = another->head;

    first->prev = pos->prev;
    pos->prev->next = first;
    last->next = pos;
    pos->prev = last;

    list->size += another->size;
    another->size = 0;
}
