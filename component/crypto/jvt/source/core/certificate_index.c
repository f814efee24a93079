/*
 * The certificates of one signed data sorted by subject key identifier, so
 * that chain building finds an issuer without walking every certificate
 * again for each signer info and each link.
 *
 * Sorted in place by heap sort: no memory beyond the entries, and no input
 * that makes it slower than n log n.
 */
#include <string.h>

#include "nstdc.h"
#include "trust.h"

struct JvtCertificateIndexEntry
{
    const CBS* keyId;
    const AsndParsedCertificate* certificate;
    size_t position; /* in the list: the first of equal key identifiers wins */
};

typedef struct JvtCertificateIndexEntry Entry;

static int CompareKeyIds(const CBS* left, const CBS* right)
{
    if (CBS_len(left) != CBS_len(right))
        return CBS_len(left) < CBS_len(right) ? -1 : 1;
    return CBS_len(left) == 0 ? 0 : memcmp(CBS_data(left), CBS_data(right), CBS_len(left));
}

static int IsBefore(const Entry* left, const Entry* right)
{
    int order = CompareKeyIds(left->keyId, right->keyId);
    return order != 0 ? order < 0 : left->position < right->position;
}

static void SiftDown(Entry* entries, size_t root, size_t count)
{
    for (;;)
    {
        size_t largest = root, left = 2 * root + 1, right = left + 1;
        if (left < count && IsBefore(&entries[largest], &entries[left]))
            largest = left;
        if (right < count && IsBefore(&entries[largest], &entries[right]))
            largest = right;
        if (largest == root)
            return;
        Entry swap = entries[root];
        entries[root] = entries[largest];
        entries[largest] = swap;
        root = largest;
    }
}

static void Sort(Entry* entries, size_t count)
{
    for (size_t i = count / 2; i > 0; --i)
        SiftDown(entries, i - 1, count);
    for (size_t end = count; end > 1; --end)
    {
        Entry swap = entries[0];
        entries[0] = entries[end - 1];
        entries[end - 1] = swap;
        SiftDown(entries, 0, end - 1);
    }
}

JvtResult JvtCertificateIndex_Build(const JvtList* certificates, JvtCertificateIndex* index)
{
    if (index == NULL)
        return jvtErrInvalidArgument;
    memset(index, 0, sizeof(*index));
    size_t size = certificates == NULL ? 0 : JvtListGetSize(certificates);
    if (size == 0)
        return jvtOk;
    Entry* entries = (Entry*)NstdcAlloc(size * sizeof(Entry));
    if (entries == NULL)
        return jvtErrBadAlloc;
    size_t count = 0, position = 0;
    for (JvtListIterator it = JvtListGetBegin(certificates); it != JvtListGetEnd(certificates);
         it = JvtListIteratorGetNext(it), ++position)
    {
        const AsndParsedCertificate* c = (const AsndParsedCertificate*)JvtListIteratorGetItem(it);
        if (c == NULL || !c->parsedTbsCertificate.parsedExtensions.isSubjectKeyIdentifierSet)
            continue;
        Entry e = {&c->parsedTbsCertificate.parsedExtensions.subjectKeyIdentifier.subjectKeyIdentifier, c, position};
        entries[count++] = e;
    }
    Sort(entries, count);
    index->entries = entries;
    index->count = count;
    return jvtOk;
}

void JvtCertificateIndex_Clean(JvtCertificateIndex* index)
{
    if (index == NULL)
        return;
    NstdcFree(index->entries);
    memset(index, 0, sizeof(*index));
}

const AsndParsedCertificate* JvtCertificateIndex_Find(const JvtCertificateIndex* index, const CBS* keyId)
{
    if (index == NULL || keyId == NULL)
        return NULL;
    /* The first entry not below |keyId|: among equal key identifiers the one
     * earliest in the list. */
    size_t low = 0, high = index->count;
    while (low < high)
    {
        size_t middle = low + (high - low) / 2;
        if (CompareKeyIds(index->entries[middle].keyId, keyId) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < index->count && CompareKeyIds(index->entries[low].keyId, keyId) == 0)
        return index->entries[low].certificate;
    return NULL;
}
