/* Embedded text signatures: one pass that finds the last signature of an
 * object and hashes every byte before it, whether the object is one buffer
 * or a stream of chunks from a read callback.
 *
 * In the stream only a candidate (bytes from a possible header on) is held
 * back from the running hash.  When a candidate proves to be a signature, a
 * snapshot of the running hash is taken (the hash of everything before it)
 * and the signature itself is then fed as data, so that a later signature
 * covers an earlier one. */
#include "lumo_internal.h"

#include <string.h>

/* ---- streaming state ---------------------------------------------------------------- */

/* The candidate lives at currentSign + currentStart.  Dropping bytes from its
 * front only moves currentStart; the bytes are moved to the buffer's start
 * when room runs out at its end, and the buffer grows to twice what is
 * needed, so that a run of false headers costs linear time. */
typedef struct SignSearch
{
    const LUMO_AbstractSignatureTraits* traits;
    LUMO_AbstractHashingContext* pHashingContext;
    /* Bytes collected before a candidate is first validated; also the floor for currentSignSize
       and for the capacity of fresh candidate buffers. */
    uint32_t minimalSignatureSize;
    /* Length of each hash snapshot buffer, taken from the hashing context. */
    uint32_t hashSize;
    uint8_t* currentSign;
    uint32_t currentCapacity;
    /* Offset of the candidate within currentSign. */
    uint32_t currentStart;
    /* Bytes the candidate must reach before it is validated: the minimum at first, then the size a
       truncated signature declares. */
    uint32_t currentSignSize;
    /* Candidate bytes held so far; zero means no candidate is open. */
    uint32_t currentSignBytes;
    /* Block that owns the last accepted signature, which starts at completeStart and spans
       completeSignSize bytes. */
    uint8_t* completeSign;
    uint32_t completeStart;
    uint32_t completeSignSize;
    /* Stream offset of that signature's first byte. */
    uint64_t completeSignPos;
    /* Hash snapshot taken just before the last accepted signature; tempHash is the scratch block
       it is swapped with. */
    uint8_t* intermediateHash;
    uint8_t* tempHash;
    /* Bytes of all chunks fully processed; the current chunk is added only when ProcessChunk
       finishes it. */
    uint64_t totalBytesRead;
    /* Size of the current chunk and how far into it processing has got. */
    uint32_t bytesRead;
    uint32_t bytesProcessed;
} SignSearch;

#define CANDIDATE(s) ((s)->currentSign + (s)->currentStart)

static uint32_t Feed(SignSearch* s, const uint8_t* bytes, uint32_t count)
{
    /* A zero count skips the context call; callers feed empty runs, such as when a header sits at
       the very start of a chunk. */
    if (count == 0)
        return LUMO_ERR_OK;
    return s->pHashingContext->lpVtbl->UpdateHash(s->pHashingContext, bytes, count);
}

static uint32_t Max(uint32_t a, uint32_t b)
{
    return a > b ? a : b;
}

/* Makes room for a candidate of |need| bytes, keeping its contents. */
static uint32_t Reserve(SignSearch* s, uint32_t need)
{
    /* Three cases, e.g. with capacity 64 and start 40: need 20 fits as is, need 32 fits only after
       sliding the candidate to the front, and need 100 allocates 200 bytes. */
    if ((uint64_t)s->currentStart + need <= s->currentCapacity)
        return LUMO_ERR_OK;
    if (need <= s->currentCapacity)
    {
        memmove(s->currentSign, CANDIDATE(s), s->currentSignBytes);
        s->currentStart = 0;
        return LUMO_ERR_OK;
    }
    uint64_t capacity = 2 * (uint64_t)need;
    /* If doubling would pass the 32-bit capacity field, exactly |need| bytes are allocated. */
    if (capacity > UINT32_MAX)
        capacity = need;
    uint8_t* grown = (uint8_t*)LUMO_AllocBytes((size_t)capacity);
    if (grown == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    if (s->currentSignBytes != 0)
        memcpy(grown, CANDIDATE(s), s->currentSignBytes);
    LUMO_Free(s->currentSign);
    s->currentSign = grown;
    s->currentCapacity = (uint32_t)capacity;
    s->currentStart = 0;
    return LUMO_ERR_OK;
}

/* Keeps the candidate bytes from |from| on as the new candidate. */
static void KeepFrom(SignSearch* s, uint32_t from)
{
    s->currentStart += from;
    s->currentSignBytes -= from;
    /* When the kept bytes already exceed the minimum, the size to reach becomes their count, so
       ValidateCandidate's loop checks them again at once; otherwise more input must arrive first. */
    s->currentSignSize = Max(s->minimalSignatureSize, s->currentSignBytes);
}

/* A complete candidate that is a valid signature of |size| bytes. */
static uint32_t AcceptSignature(SignSearch* s, uint32_t size)
{
    /* The snapshot goes into tempHash and replaces intermediateHash only after every later step
       succeeds, so a failure leaves the previous result in place. */
    uint32_t result = s->pHashingContext->lpVtbl->GetIntermediateHash(s->pHashingContext, s->tempHash);
    if (result != LUMO_ERR_OK)
        return result;
    /* The candidate ends at the last byte taken from the chunk, so its start is that stream offset
       minus its size; e.g. 1000 earlier bytes, 50 processed and a 30-byte candidate give 1020. */
    uint64_t position = s->totalBytesRead + s->bytesProcessed - s->currentSignSize;
    const uint8_t* candidate = CANDIDATE(s);

    uint32_t fresh_capacity = s->minimalSignatureSize;
    uint32_t fresh_bytes = 0;
    uint32_t feed = s->currentSignBytes;
    /* A later signature may start inside this one: a text whose declared size
     * happens to end on a later footer swallows the signature that really is
     * last.  So the next candidate is searched from the byte after this one's
     * start, not from its end; a well-formed text holds no header and is
     * unaffected. */
    const uint8_t* header = NULL;
    if (s->traits->FindSignatureHeader(candidate + 1, s->currentSignBytes - 1, &header) != 0)
    {
        /* Bytes up to that header are fed as signature data and the rest become the next
           candidate; e.g. a 40-byte candidate with a header at 25 feeds 25 bytes and carries 15. */
        feed = (uint32_t)(header - candidate);
        fresh_bytes = s->currentSignBytes - feed;
        fresh_capacity = Max(s->minimalSignatureSize, fresh_bytes);
    }
    /* The next candidate's buffer is allocated before anything is fed or moved, so an allocation
       failure leaves the state unchanged. */
    uint8_t* fresh = (uint8_t*)LUMO_AllocBytes(fresh_capacity);
    if (fresh == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    if (fresh_bytes != 0)
        memcpy(fresh, candidate + feed, fresh_bytes);
    result = Feed(s, candidate, feed);
    if (result != LUMO_ERR_OK)
    {
        LUMO_Free(fresh);
        return result;
    }

    LUMO_Free(s->completeSign);
    /* The old candidate buffer is handed over whole rather than copied; completeStart records
       where the signature begins inside it. */
    s->completeSign = s->currentSign;
    s->completeStart = s->currentStart;
    s->completeSignSize = size;
    s->completeSignPos = position;
    s->currentSign = fresh;
    s->currentCapacity = fresh_capacity;
    s->currentStart = 0;
    s->currentSignBytes = fresh_bytes;
    /* Setting the size to the fresh capacity means carried bytes at or above the minimum are
       validated again at once by the caller's loop, while fewer bytes wait for more input. */
    s->currentSignSize = fresh_capacity;
    uint8_t* swap = s->intermediateHash;
    s->intermediateHash = s->tempHash;
    s->tempHash = swap;
    return LUMO_ERR_OK;
}

/* Validates complete candidates until the candidate is incomplete or gone. */
static uint32_t ValidateCandidate(SignSearch* s)
{
    /* Each pass either accepts the candidate, raises the size it needs, or drops bytes from its
       front, so the loop ends once the candidate is short or empty. */
    while (s->currentSignBytes != 0 && s->currentSignBytes >= s->currentSignSize)
    {
        uint32_t size = 0;
        uint32_t verdict = s->traits->ValidateSignature(CANDIDATE(s), s->currentSignBytes, &size);
        /* A truncated verdict must declare a size beyond the current one, since otherwise the loop
           could not progress; a smaller size is reported as a library error. */
        if (verdict == LUMO_ERR_SIGN_TRUNCATED)
        {
            /* The signature declares more bytes: keep collecting up to its size. */
            if (size <= s->currentSignSize)
                return LUMO_ERR_CRIPTO_LIB;
            uint32_t result = Reserve(s, size);
            if (result != LUMO_ERR_OK)
                return result;
            /* The held bytes now fall short of the size, so the loop exits and ProcessChunk keeps
               filling the candidate from later bytes. */
            s->currentSignSize = size;
            continue;
        }
        if (verdict == LUMO_ERR_OK)
        {
            uint32_t result = AcceptSignature(s, size);
            if (result != LUMO_ERR_OK)
                return result;
            continue;
        }
        /* Not a signature: a later header inside the candidate may still start one. */
        const uint8_t* header = NULL;
        /* Everything before the next header is hashed as ordinary data and the candidate restarts
           at that header. With no header, all of its bytes are hashed and the candidate is closed. */
        if (s->traits->FindSignatureHeader(CANDIDATE(s) + 1, s->currentSignBytes - 1, &header) != 0)
        {
            uint32_t from = (uint32_t)(header - CANDIDATE(s));
            uint32_t result = Feed(s, CANDIDATE(s), from);
            if (result != LUMO_ERR_OK)
                return result;
            KeepFrom(s, from);
        }
        else
        {
            uint32_t result = Feed(s, CANDIDATE(s), s->currentSignBytes);
            if (result != LUMO_ERR_OK)
                return result;
            s->currentSignBytes = 0;
            s->currentStart = 0;
            s->currentSignSize = s->minimalSignatureSize;
        }
    }
    return LUMO_ERR_OK;
}

/* Consumes bytesRead bytes of |chunk|, alternating between topping up an open candidate and
   scanning for the next header. E.g. in a 100-byte chunk with a header at 40 and a minimum of 16,
   it feeds 40 bytes, copies 16 and resumes at 56. */
static uint32_t ProcessChunk(SignSearch* s, const uint8_t* chunk)
{
    s->bytesProcessed = 0;
    while (s->bytesProcessed < s->bytesRead)
    {
        const uint8_t* rest = chunk + s->bytesProcessed;
        uint32_t left = s->bytesRead - s->bytesProcessed;
        if (s->currentSignBytes != 0)
        {
            /* Room is made for the full size the candidate needs, not only for the bytes taken
               now, since one candidate may span many chunks. */
            uint32_t result = Reserve(s, s->currentSignSize);
            if (result != LUMO_ERR_OK)
                return result;
            uint32_t take = s->currentSignSize - s->currentSignBytes;
            if (take > left)
                take = left;
            memcpy(CANDIDATE(s) + s->currentSignBytes, rest, take);
            s->currentSignBytes += take;
            s->bytesProcessed += take;
        }
        else
        {
            const uint8_t* header = NULL;
            if (s->traits->FindSignatureHeader(rest, left, &header) == 0)
            {
                s->bytesProcessed += left;
                uint32_t result = Feed(s, rest, left);
                if (result != LUMO_ERR_OK)
                    return result;
                continue;
            }
            uint32_t before = (uint32_t)(header - rest);
            uint32_t result = Feed(s, rest, before);
            if (result != LUMO_ERR_OK)
                return result;
            s->currentStart = 0;
            s->currentSignSize = s->minimalSignatureSize;
            uint32_t take = left - before;
            if (take > s->currentSignSize)
                take = s->currentSignSize;
            memcpy(CANDIDATE(s), header, take);
            s->currentSignBytes = take;
            s->bytesProcessed += before + take;
        }
        uint32_t result = ValidateCandidate(s);
        if (result != LUMO_ERR_OK)
            return result;
    }
    /* Counted only after the whole chunk, because AcceptSignature derives positions from
       totalBytesRead plus bytesProcessed. */
    s->totalBytesRead += s->bytesRead;
    return LUMO_ERR_OK;
}

/* The candidate left at the end of the stream. */
static uint32_t FinishLeftover(SignSearch* s)
{
    /* The leftover holds fewer bytes than its needed size, so it goes to FindSignature as a whole
       instead of ValidateCandidate, and a hit there becomes the last signature. */
    if (s->currentSignBytes == 0)
        return LUMO_ERR_OK;
    const uint8_t* candidate = CANDIDATE(s);
    const uint8_t* start = NULL;
    uint32_t size = 0;
    /* totalBytesRead already includes the final chunk, so subtracting the held bytes gives the
       candidate's stream offset. */
    uint64_t leftover_pos = s->totalBytesRead - s->currentSignBytes;
    /* Any result other than OK, not only not-found, leads to the whole leftover being hashed as
       data. */
    if (s->traits->FindSignature(candidate, s->currentSignBytes, &start, &size) != LUMO_ERR_OK)
        return Feed(s, candidate, s->currentSignBytes);
    uint32_t offset = (uint32_t)(start - candidate);
    uint8_t* sign = (uint8_t*)LUMO_AllocBytes(size);
    if (sign == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    /* The signature is copied out because the candidate buffer stays owned by the search state and
       may hold bytes around it. */
    memcpy(sign, start, size);
    uint32_t result = Feed(s, candidate, offset);
    if (result == LUMO_ERR_OK)
        result = s->pHashingContext->lpVtbl->GetIntermediateHash(s->pHashingContext, s->intermediateHash);
    if (result == LUMO_ERR_OK)
        result = Feed(s, candidate + offset, s->currentSignBytes - offset);
    if (result != LUMO_ERR_OK)
    {
        LUMO_Free(sign);
        return result;
    }
    LUMO_Free(s->completeSign);
    s->completeSign = sign;
    s->completeStart = 0;
    s->completeSignSize = size;
    s->completeSignPos = leftover_pos + offset;
    return LUMO_ERR_OK;
}

static uint32_t SearchStream(SignSearch* s, uint8_t* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback,
                             void* context, uint8_t* hash, uint8_t** sign, uint32_t* sign_size, uint64_t* position,
                             uint64_t* total)
{
    if (callback(context, NULL, 0, LUMO_CB_BEGIN) < 0)
        return LUMO_ERR_CALLBACK_READ_ERROR;
    uint32_t result = LUMO_ERR_OK;
    /* Allocation failures skip the read loop but still reach the END call, since BEGIN has already
       succeeded. */
    s->intermediateHash = (uint8_t*)LUMO_AllocBytes(s->hashSize);
    s->tempHash = (uint8_t*)LUMO_AllocBytes(s->hashSize);
    s->currentSign = (uint8_t*)LUMO_AllocBytes(s->minimalSignatureSize);
    s->currentCapacity = s->minimalSignatureSize;
    s->currentSignSize = s->minimalSignatureSize;
    if (s->intermediateHash == NULL || s->tempHash == NULL || s->currentSign == NULL)
        result = LUMO_ERR_NOT_ENOUGH_MEMORY;

    while (result == LUMO_ERR_OK)
    {
        int32_t got = callback(context, buffer, size, LUMO_CB_READ);
        if (got < 0)
            result = LUMO_ERR_CALLBACK_READ_ERROR;
        /* A zero count marks the end of the stream. */
        if (got <= 0)
            break;
        /* A count beyond the work buffer would make us read bytes the callback
         * never wrote (and past the buffer's end). */
        if ((uint32_t)got > size)
        {
            result = LUMO_ERR_CALLBACK_READ_ERROR;
            break;
        }
        s->bytesRead = (uint32_t)got;
        result = ProcessChunk(s, buffer);
    }
    (void)callback(context, NULL, 0, LUMO_CB_END);

    if (result == LUMO_ERR_OK)
        result = FinishLeftover(s);
    if (result == LUMO_ERR_OK)
    {
        if (total != NULL)
            *total = s->totalBytesRead;
        /* With a signature, the hash returned is the snapshot taken before it, not the final hash
           of the whole stream. */
        if (s->completeSign != NULL)
        {
            memcpy(hash, s->intermediateHash, s->hashSize);
            /* The caller releases the block itself, so the signature starts it. */
            if (s->completeStart != 0)
                memmove(s->completeSign, s->completeSign + s->completeStart, s->completeSignSize);
            *sign = s->completeSign;
            *sign_size = s->completeSignSize;
            if (position != NULL)
                *position = s->completeSignPos;
            /* Ownership passes to the caller; clearing the field keeps the cleanup in
               LUMO_HashBufferFindSignEx from releasing the block. */
            s->completeSign = NULL;
        }
        else
        {
            /* Without a signature, the final hash of every byte is still written to |hash| before
               LUMO_ERR_SIGN_NOT_FOUND is returned. */
            result = s->pHashingContext->lpVtbl->GetFinalHash(s->pHashingContext, hash);
            if (result == LUMO_ERR_OK)
                result = LUMO_ERR_SIGN_NOT_FOUND;
        }
    }
    return result;
}

/* Lets the traits' FindSignature choose the signature in one call over the whole buffer. It then
   hashes the bytes before that signature, or all the bytes if none was copied. */
static uint32_t SearchBuffer(SignSearch* s, const uint8_t* buffer, uint32_t size, uint8_t* hash, uint8_t** sign,
                             uint32_t* sign_size, uint64_t* position, uint64_t* total)
{
    const uint8_t* start = NULL;
    uint32_t found_size = 0;
    uint32_t search = s->traits->FindSignature(buffer, size, &start, &found_size);
    uint8_t* copy = NULL;
    if (search == LUMO_ERR_OK)
    {
        copy = (uint8_t*)LUMO_AllocBytes(found_size);
        if (copy == NULL)
            search = LUMO_ERR_NOT_ENOUGH_MEMORY;
        else
            memcpy(copy, start, found_size);
    }
    /* If the copy could not be allocated, the whole buffer is hashed and the memory error is
       returned after the hash is written. */
    uint32_t covered = copy != NULL ? (uint32_t)(start - buffer) : size;
    uint32_t hashing = Feed(s, buffer, covered);
    if (hashing == LUMO_ERR_OK)
        hashing = s->pHashingContext->lpVtbl->GetFinalHash(s->pHashingContext, hash);
    /* A failed hash is never handed out as the hash of the object, whether or
     * not a signature was found. */
    if (hashing != LUMO_ERR_OK)
    {
        LUMO_Free(copy);
        return hashing;
    }
    if (total != NULL)
        *total = size;
    /* Without a copy the search status is returned, e.g. not found, with |hash| and |total|
       already set. */
    if (copy == NULL)
        return search;
    *sign = copy;
    *sign_size = found_size;
    if (position != NULL)
        *position = (uint64_t)(start - buffer);
    return LUMO_ERR_OK;
}

uint32_t LUMO_HashBufferFindSignEx(HLUMO instance, void* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback,
                                   void* context, uint8_t* hash, uint32_t hash_size, uint8_t** sign,
                                   uint32_t* sign_size, uint64_t* position, uint64_t* total)
{
    SignSearch s;
    memset(&s, 0, sizeof s);
    /* Traits are checked before the arguments, so a missing traits object is reported even when
       the other input is bad. */
    s.traits = LUMO_CreateSignatureTraits(instance);
    if (s.traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    if (buffer == NULL || size == 0)
        return LUMO_ERR_INVALID_BUFFER;
    if (hash == NULL || sign == NULL || sign_size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    uint32_t result = LUMO_CreateHashingContext(instance, &s.pHashingContext);
    if (result != LUMO_ERR_OK)
        return result;
    if (s.pHashingContext == NULL)
        return LUMO_UNKNOWN_ERROR;
    s.hashSize = s.pHashingContext->lpVtbl->GetHashSize(s.pHashingContext);
    s.minimalSignatureSize = s.traits->GetInternalSignatureSize();
    /* The caller's hash buffer must be exactly the context's hash size; a mismatch skips the
       search but still reaches the cleanup below. */
    if (hash_size != s.hashSize)
    {
        result = LUMO_ERR_CANNOT_CALC_OBJ_HASH;
    }
    else if (callback == NULL)
    {
        result = SearchBuffer(&s, (const uint8_t*)buffer, size, hash, sign, sign_size, position, total);
    }
    else
    {
        result = SearchStream(&s, (uint8_t*)buffer, size, callback, context, hash, sign, sign_size, position, total);
    }
    /* Every path after the context is created ends here, releasing whatever the search still owns. */
    LUMO_Free(s.currentSign);
    LUMO_Free(s.completeSign);
    LUMO_Free(s.intermediateHash);
    LUMO_Free(s.tempHash);
    s.pHashingContext->lpVtbl->DestroyContext(s.pHashingContext);
    return result;
}

uint32_t LUMO_HashBufferFindSign(HLUMO instance, void* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback,
                                 void* context, uint8_t* hash, uint32_t hash_size, uint8_t** sign, uint32_t* sign_size,
                                 uint64_t* position)
{
    return LUMO_HashBufferFindSignEx(instance, buffer, size, callback, context, hash, hash_size, sign, sign_size,
                                     position, NULL);
}

/* ---- list objects ----------------------------------------------------------------------- */

uint32_t LUMO_HashObjectFindSign(HLUMO instance, HDATA object, uint8_t** hash, uint32_t* hash_size, uint8_t** sign,
                                 uint32_t* sign_size)
{
    /* Results are cached on the object as properties. A cached hash of LUMO_HASH_SIZE bytes
       together with a readable sign property is returned without reading the object again. */
    LUMO_BufferedObject o;
    if (instance == NULL || object == NULL || hash == NULL || hash_size == NULL || sign == NULL || sign_size == NULL ||
        !LUMO_GetBufferedObject(object, &o))
        return LUMO_ERR_INVALID_PARAMETER;
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    TPX_dword hash_pid = traits->GetCheckedObjHashPropId();
    TPX_dword sign_pid = traits->GetCheckedObjSignPropId();
    TPX_dword pos_pid = traits->GetCheckedObjSignPosPropId();

    uint8_t* cached_hash = NULL;
    uint32_t cached_hash_size = 0;
    if (LUMO_DupBinProp(object, hash_pid, &cached_hash, &cached_hash_size))
    {
        uint8_t* cached_sign = NULL;
        uint32_t cached_sign_size = 0;
        if (cached_hash_size == LUMO_HASH_SIZE && LUMO_DupBinProp(object, sign_pid, &cached_sign, &cached_sign_size))
        {
            /* A sign property that yields no bytes is reported as LUMO_ERR_SIGN_NOT_FOUND without
               rehashing. */
            if (cached_sign == NULL)
            {
                LUMO_Free(cached_hash);
                return LUMO_ERR_SIGN_NOT_FOUND;
            }
            *hash = cached_hash;
            *hash_size = cached_hash_size;
            *sign = cached_sign;
            *sign_size = cached_sign_size;
            return LUMO_ERR_OK;
        }
        /* A cached hash of the wrong size, or one without a sign property, is discarded and the
           object is hashed again. */
        LUMO_Free(cached_hash);
    }

    uint8_t* digest = (uint8_t*)LUMO_AllocBytes(LUMO_HASH_SIZE);
    if (digest == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    uint8_t* found = NULL;
    uint32_t found_size = 0;
    uint64_t position = 0;
    uint32_t result = LUMO_HashBufferFindSign(instance, o.buffer, o.size, o.callback, o.context, digest, LUMO_HASH_SIZE,
                                              &found, &found_size, &position);
    if (result == LUMO_ERR_OK || result == LUMO_ERR_SIGN_NOT_FOUND)
    {
        uint32_t verdict = result;
        /* The buffer hash is passed with the object to LUMO_HashAdditionObjectParams before
           anything is cached, so the stored hash is the result of that step. */
        result = LUMO_HashAdditionObjectParams(instance, object, digest, LUMO_HASH_SIZE);
        if (result == LUMO_ERR_OK)
        {
            /* The sign property is written empty when no signature was found. The position is
               stored only for a found signature, as the address of the local value with its size. */
            if (LUMO_SetBinProp(object, hash_pid, digest, LUMO_HASH_SIZE) != LUMO_ERR_OK ||
                LUMO_SetBinProp(object, sign_pid, found, found != NULL ? found_size : 0) != LUMO_ERR_OK ||
                (found != NULL &&
                 LUMO_AddOrSetProperty(object, NULL, pos_pid, (TPX_size_t)&position, sizeof position) == NULL))
                result = LUMO_UNKNOWN_ERROR;
            else
                result = verdict;
        }
    }
    /* A not-found verdict still ends as an error here: the properties have been written, but the
       caller receives nothing and both blocks are freed. */
    if (result == LUMO_ERR_OK)
    {
        *hash = digest;
        *hash_size = LUMO_HASH_SIZE;
        *sign = found;
        *sign_size = found_size;
        return LUMO_ERR_OK;
    }
    LUMO_Free(digest);
    LUMO_Free(found);
    return result;
}

uint32_t LUMO_HashObjectByBufferCheckSignImp(HLUMO instance, void* buffer, uint32_t size,
                                             pfnLUMO_GetBuffer_CallBack callback, void* context, uint8_t** hash,
                                             uint32_t* hash_size, int another_sign_is_error)
{
    /* Returns the hash of the bytes before any embedded signature. The signature itself is
       discarded, and finding one counts as an error only when another_sign_is_error is set. */
    if (LUMO_CreateSignatureTraits(instance) == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    uint8_t* digest = (uint8_t*)LUMO_AllocBytes(LUMO_HASH_SIZE);
    if (digest == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    uint8_t* sign = NULL;
    uint32_t sign_size = 0;
    uint32_t result = LUMO_HashBufferFindSign(instance, buffer, size, callback, context, digest, LUMO_HASH_SIZE, &sign,
                                              &sign_size, NULL);
    LUMO_Free(sign);
    if (result == LUMO_ERR_OK && another_sign_is_error)
        result = LUMO_ERR_ANOTHER_SIGN_FOUND;
    else if (result == LUMO_ERR_SIGN_NOT_FOUND)
        result = LUMO_ERR_OK;
    /* With a NULL |hash| the digest is freed, and only the status reports the outcome. */
    if (result == LUMO_ERR_OK && hash != NULL)
    {
        *hash = digest;
        if (hash_size != NULL)
            *hash_size = LUMO_HASH_SIZE;
    }
    else
    {
        LUMO_Free(digest);
    }
    return result;
}

/* ---- public search ------------------------------------------------------------------------- */

uint32_t LUMO_FindSignatureByBuffer(HLUMO instance, void* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback,
                                    void* context, void** sign, uint32_t* sign_size, uint64_t* position)
{
    if (instance == NULL || buffer == NULL || size == 0 || sign == NULL || sign_size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    /* Local scratch space for the hash, which this search does not return. */
    uint8_t hash[64];
    uint8_t* found = NULL;
    /* The signature size goes straight into the caller's |sign_size|, while |sign| is set only on
       success. */
    uint32_t result = LUMO_HashBufferFindSign(instance, buffer, size, callback, context, hash, LUMO_HASH_SIZE, &found,
                                              sign_size, position);
    if (result == LUMO_ERR_OK)
        *sign = found;
    return result;
}

uint32_t LUMO_FindSignature(HLUMO instance, const void* buffer, uint32_t size, const void** start, uint32_t* sign_size)
{
    if (instance == NULL || buffer == NULL || size == 0 || start == NULL || sign_size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    const LUMO_AbstractSignatureTraits* traits = LUMO_CreateSignatureTraits(instance);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    const uint8_t* found = NULL;
    /* |*start| points into the caller's buffer; nothing is copied or allocated. */
    uint32_t result = traits->FindSignature((const uint8_t*)buffer, size, &found, sign_size);
    if (result == LUMO_ERR_OK)
        *start = found;
    return result;
}
