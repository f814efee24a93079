/*
 * The signature checks of one verification: of a catalog, of an object's
 * embedded container or of a revocation database's, with every signed data,
 * signer info, certificate link and time-stamp token in it.
 *
 * Each check is remembered by what it checks: the algorithm, the signer's
 * key, the digest of the signed bytes and the signature value, failing ones
 * as well as good ones. A copy of a signer info, of its time-stamp token or
 * of a certificate link is then answered from memory wherever it stands in
 * the input, and no input can make one check run twice. Those are all
 * fixed-size values (a key or a signature of a larger size can never verify
 * and is refused without a check), so a memory entry costs the same whatever
 * the input holds.
 *
 * The digest of a certificate's signed bytes is kept by the address and
 * size of those bytes: a certificate named by many signer infos is hashed
 * once, however large. Every certificate of a verification lies in bytes
 * that stay in place and unchanged while it runs (the caller's input, the
 * payload of the container, the verifier's own roots), so an address names
 * one content for the life of these records.
 *
 * What is left are distinct checks, and those are counted: past
 * jvtMaxSignatureChecksPerVerification a further one is not made and the
 * verification ends with jvtErrTooManySignatureChecks. The memory of checks
 * therefore never holds more than that many entries.
 */
#include <string.h>

#include "cryptopro.h"
#include "nstdc.h"
#include "trust.h"

/* GOST R 34.10-2012 on its largest curves: two 64-byte halves. */
#define MaxSignatureSize 128
#define MaxKeySize 128

/* One check made: the fields it compares by come first, in that order. */
struct JvtCheckedSignature
{
    uint8_t algorithm;
    uint8_t digestSize;
    uint8_t signatureSize;
    uint8_t keySize;
    uint8_t bytes[JvtMaxDigestSize + MaxSignatureSize + MaxKeySize]; /* digest || signature || key */
    JvtResult result;
};

/* The digest of some signed bytes; a free slot has algorithm 0. */
struct JvtSignedBytesDigest
{
    const uint8_t* data;
    size_t size;
    JvtHashAlgorithmId algorithm;
    size_t digestSize;
    uint8_t digest[JvtMaxDigestSize];
};

void JvtSignatureChecks_Init(JvtSignatureChecks* checks)
{
    if (checks != NULL)
        memset(checks, 0, sizeof(*checks));
}

void JvtSignatureChecks_Clean(JvtSignatureChecks* checks)
{
    if (checks == NULL)
        return;
    NstdcFree(checks->checked);
    NstdcFree(checks->digests);
    memset(checks, 0, sizeof(*checks));
}

size_t JvtSignatureChecks_Made(const JvtSignatureChecks* checks)
{
    return checks == NULL ? 0 : checks->made;
}

/* ---- Checks made, by what they check ------------------------------------------- */

static int CompareSizes(uint8_t a, uint8_t b)
{
    return a < b ? -1 : a > b;
}

static int Compare(const struct JvtCheckedSignature* a, const struct JvtCheckedSignature* b)
{
    int order = CompareSizes(a->algorithm, b->algorithm);
    if (order == 0)
        order = CompareSizes(a->digestSize, b->digestSize);
    if (order == 0)
        order = CompareSizes(a->signatureSize, b->signatureSize);
    if (order == 0)
        order = CompareSizes(a->keySize, b->keySize);
    if (order != 0)
        return order;
    return memcmp(a->bytes, b->bytes, (size_t)a->digestSize + a->signatureSize + a->keySize);
}

/* The place of |key| in the sorted records: where it is, or where it would
 * go. */
static size_t Find(const JvtSignatureChecks* checks, const struct JvtCheckedSignature* key, int* found)
{
    size_t low = 0, high = checks->checkedCount;
    *found = 0;
    while (low < high)
    {
        size_t middle = low + (high - low) / 2;
        int order = Compare(&checks->checked[middle], key);
        if (order == 0)
        {
            *found = 1;
            return middle;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

/* Remembers a check when memory is there; one not remembered is merely
 * made again, and counted again. */
static void Remember(JvtSignatureChecks* checks, size_t at, const struct JvtCheckedSignature* record)
{
    if (checks->checkedCount == checks->checkedCapacity)
    {
        size_t capacity = checks->checkedCapacity == 0 ? 8 : checks->checkedCapacity * 2;
        struct JvtCheckedSignature* grown =
            (struct JvtCheckedSignature*)NstdcAlloc(capacity * sizeof(struct JvtCheckedSignature));
        if (grown == NULL)
            return;
        if (checks->checkedCount != 0)
            memcpy(grown, checks->checked, checks->checkedCount * sizeof(struct JvtCheckedSignature));
        NstdcFree(checks->checked);
        checks->checked = grown;
        checks->checkedCapacity = capacity;
    }
    memmove(&checks->checked[at + 1], &checks->checked[at],
            (checks->checkedCount - at) * sizeof(struct JvtCheckedSignature));
    checks->checked[at] = *record;
    checks->checkedCount++;
}

/* JvtCheckSign, made once per distinct check and within the bound. */
static JvtResult Verify(JvtSignatureChecks* checks, JvtSignatureAlgorithmId algorithm, const CBS* signature,
                        const uint8_t* digest, size_t digestSize, const CBS* key)
{
    const uint8_t* signatureData = CBS_data(signature);
    size_t signatureSize = CBS_len(signature);
    if (checks == NULL)
        return JvtCheckSign(algorithm, signatureData, signatureSize, digest, digestSize, CBS_data(key), CBS_len(key));
    if (signatureSize > MaxSignatureSize || CBS_len(key) > MaxKeySize || digestSize > JvtMaxDigestSize)
        return jvtErrInvalidSignature;
    if (signatureSize == 0 || CBS_len(key) == 0 || digestSize == 0 || (unsigned)algorithm > UINT8_MAX)
        return JvtCheckSign(algorithm, signatureData, signatureSize, digest, digestSize, CBS_data(key), CBS_len(key));

    struct JvtCheckedSignature record;
    memset(&record, 0, sizeof(record));
    record.algorithm = (uint8_t)algorithm;
    record.digestSize = (uint8_t)digestSize;
    record.signatureSize = (uint8_t)signatureSize;
    record.keySize = (uint8_t)CBS_len(key);
    memcpy(record.bytes, digest, digestSize);
    memcpy(record.bytes + digestSize, signatureData, signatureSize);
    memcpy(record.bytes + digestSize + signatureSize, CBS_data(key), CBS_len(key));
    int found = 0;
    size_t at = Find(checks, &record, &found);
    if (found)
        return checks->checked[at].result;

    if (checks->made >= jvtMaxSignatureChecksPerVerification)
        return jvtErrTooManySignatureChecks;
    checks->made++;
    record.result =
        JvtCheckSign(algorithm, signatureData, signatureSize, digest, digestSize, CBS_data(key), CBS_len(key));
    /* Memory running out says nothing about the signature: not remembered. */
    if (record.result != jvtErrBadAlloc)
        Remember(checks, at, &record);
    return record.result;
}

/* ---- Digests of signed bytes, by their address ------------------------------- */

static size_t SlotOf(const uint8_t* data, size_t size, JvtHashAlgorithmId algorithm, size_t capacity)
{
    /* The finaliser of SplitMix64: every bit of the address and size moves
     * the slot, so bytes laid out at a regular stride spread evenly. */
    uint64_t x = (uint64_t)(uintptr_t)data ^ ((uint64_t)size << 17) ^ ((uint64_t)algorithm << 59);
    x ^= x >> 30;
    x *= UINT64_C(0xBF58476D1CE4E5B9);
    x ^= x >> 27;
    x *= UINT64_C(0x94D049BB133111EB);
    x ^= x >> 31;
    return (size_t)(x & (capacity - 1));
}

static struct JvtSignedBytesDigest* Probe(struct JvtSignedBytesDigest* slots, size_t capacity, const uint8_t* data,
                                          size_t size, JvtHashAlgorithmId algorithm)
{
    size_t i = SlotOf(data, size, algorithm, capacity);
    while (slots[i].algorithm != jvtHashAlgorithmInvalid &&
           !(slots[i].data == data && slots[i].size == size && slots[i].algorithm == algorithm))
        i = (i + 1) & (capacity - 1);
    return &slots[i];
}

/* Keeps a digest when memory is there; one not kept is merely computed
 * again. The table stays at most half full. */
static void KeepDigest(JvtSignatureChecks* checks, const struct JvtSignedBytesDigest* entry)
{
    if (2 * (checks->digestsCount + 1) > checks->digestsCapacity)
    {
        size_t capacity = checks->digestsCapacity == 0 ? 64 : checks->digestsCapacity * 2;
        if (capacity > SIZE_MAX / sizeof(struct JvtSignedBytesDigest))
            return;
        struct JvtSignedBytesDigest* slots =
            (struct JvtSignedBytesDigest*)NstdcAlloc(capacity * sizeof(struct JvtSignedBytesDigest));
        if (slots == NULL)
            return;
        memset(slots, 0, capacity * sizeof(struct JvtSignedBytesDigest));
        for (size_t i = 0; i < checks->digestsCapacity; ++i)
        {
            const struct JvtSignedBytesDigest* old = &checks->digests[i];
            if (old->algorithm != jvtHashAlgorithmInvalid)
                *Probe(slots, capacity, old->data, old->size, old->algorithm) = *old;
        }
        NstdcFree(checks->digests);
        checks->digests = slots;
        checks->digestsCapacity = capacity;
    }
    *Probe(checks->digests, checks->digestsCapacity, entry->data, entry->size, entry->algorithm) = *entry;
    checks->digestsCount++;
}

static JvtResult DigestOf(JvtSignatureChecks* checks, JvtHashAlgorithmId algorithm, const CBS* signedBytes,
                          uint8_t digest[JvtMaxDigestSize], size_t* digestSize)
{
    const uint8_t* data = CBS_data(signedBytes);
    size_t size = CBS_len(signedBytes);
    if (checks != NULL && checks->digestsCapacity != 0)
    {
        const struct JvtSignedBytesDigest* kept =
            Probe(checks->digests, checks->digestsCapacity, data, size, algorithm);
        if (kept->algorithm != jvtHashAlgorithmInvalid)
        {
            memcpy(digest, kept->digest, kept->digestSize);
            *digestSize = kept->digestSize;
            return jvtOk;
        }
    }
    JvtResult result = JvtDigestOfBytes(algorithm, data, size, digest, digestSize);
    if (result == jvtOk && checks != NULL && algorithm != jvtHashAlgorithmInvalid)
    {
        struct JvtSignedBytesDigest entry;
        entry.data = data;
        entry.size = size;
        entry.algorithm = algorithm;
        entry.digestSize = *digestSize;
        memcpy(entry.digest, digest, *digestSize);
        KeepDigest(checks, &entry);
    }
    return result;
}

/* ---- The two kinds of check ---------------------------------------------------- */

JvtResult JvtSignatureChecks_CheckCertificateSign(JvtSignatureChecks* checks, const AsndParsedCertificate* parent,
                                                  const AsndParsedCertificate* child)
{
    if (parent == NULL || child == NULL)
        return jvtErrInvalidArgument;
    JvtHashAlgorithmId hashAlgorithm = jvtHashAlgorithmInvalid;
    JvtSignatureAlgorithmId signatureAlgorithm = jvtInvalidSignatureAlgorithmId;
    CBS key;
    JvtResult result = JvtReadGost2012Link(parent, child, &hashAlgorithm, &signatureAlgorithm, &key);
    if (result != jvtOk)
        return result;
    uint8_t digest[JvtMaxDigestSize];
    size_t digestSize = 0;
    result = DigestOf(checks, hashAlgorithm, &child->tbsCertificateBody, digest, &digestSize);
    if (result != jvtOk)
        return result;
    return Verify(checks, signatureAlgorithm, &child->signatureValue, digest, digestSize, &key);
}

JvtResult JvtSignatureChecks_CheckSignature(JvtSignatureChecks* checks, const CBS* signature,
                                            const CBS* digestAlgorithmOid, const uint8_t* digest, size_t digestSize,
                                            const CBS* subjectPublicKey, const CBS* subjectPublicKeyAlgorithmParameters)
{
    CBS rawKey, paramSet, digestOid;
    if (AsndParseEncodedPublicKeyForGost2012(*subjectPublicKey, &rawKey) != asndErrOk ||
        AsndParsePublicKeyParametersForGost2012(*subjectPublicKeyAlgorithmParameters, &paramSet, &digestOid) !=
            asndErrOk)
        return jvtErrInvalidFormat;
    if (CBS_len(&digestOid) == 0)
    {
        const CBS* implied = AsndDetermineGost2012DigestAlgorithmOidByKeyParamsetOid(paramSet);
        if (implied != NULL)
            digestOid = *implied;
    }
    if (AsndIsEqualCbs(digestAlgorithmOid, &digestOid) != asndErrOk)
        return jvtErrInvalidSignature;
    JvtSignatureAlgorithmId id = JvtConvertParamsetOidToSignatureAlgorithmId(&paramSet);
    if (id == jvtInvalidSignatureAlgorithmId)
        return jvtErrInvalidSignature;
    return Verify(checks, id, signature, digest, digestSize, &rawKey);
}
