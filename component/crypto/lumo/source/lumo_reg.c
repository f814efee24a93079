/* Registry blobs: reader and writer of "NVrg" blobs and hash registries.
 *
 * Blob (little-endian):
 *   0  4  "NVrg"
 *   4  4  bits 0-7 registry version, 8-30 registry type, 31 special
 *   8  4  "NVsw"            } written and checked by the raw-data
 *  12  2  wrapper id (0; 3) } wrapper of the stream-wrapper manager
 *  14  .. serialized property tree */
#include "lumo_internal.h"
#include "swmanager.h"

#include <string.h>

/* Size of the scratch buffer passed to DATA_Deserialize and DATA_Serialize; a fresh one is
   allocated for each call and freed before that call returns. */
#define WORK_BUFFER_SIZE 16384u

static const uint8_t kRegMagic[4] = {'N', 'V', 'r', 'g'};

static uint32_t ReadLE32(const uint8_t* p)
{
    /* Little-endian read: bytes 01 02 00 80 give 0x80000201, which ReadHeader splits into version
       1 (bits 0-7), type 2 (bits 8-30) and the special bit 31. */
    return p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/* ---- reading ------------------------------------------------------------------------------ */

/* The header step; *begun tells whether the callback accepted command 1
 * (and so must see command 4). */
static uint32_t ReadHeader(HLUMO instance, void* buffer, uint32_t* size, pfnLUMO_GetBuffer_CallBack callback,
                           void* context, uint32_t object_type, TPX_REG_Header* header, uint32_t* bytes_read,
                           int* begun)
{
    *begun = 0;
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    /* Without traits the registry version cannot be checked, so nothing is read and the callback
       is never begun. */
    if (traits == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    if (buffer == NULL || size == NULL || *size == 0)
        return LUMO_ERR_INVALID_BUFFER;
    if (callback != NULL)
    {
        /* *begun is set before the first read, so even a failing read leaves the pass begun and
           LUMO_DeserializeRegBuffer still ends it. */
        if (callback(context, NULL, 0, LUMO_CB_BEGIN) < 0)
            return LUMO_ERR_CANNOT_READ_REG_FILE;
        *begun = 1;
        int32_t got = callback(context, buffer, *size, LUMO_CB_READ);
        /* The first read must hold the whole header and fit the buffer; a negative result also
           fails this test. *size then becomes the byte count actually read, which ReadTree treats
           as the valid part of the buffer. */
        if (got < (int32_t)LUMO_REG_HEADER_SIZE || (uint32_t)got > *size)
            return LUMO_ERR_CANNOT_READ_REG_FILE;
        *size = (uint32_t)got;
    }
    else if (*size < LUMO_REG_HEADER_SIZE)
    {
        /* Without a callback the buffer is the blob itself, so a short buffer is a malformed
           registry rather than a read error. */
        return LUMO_ERR_INVALID_REG_FILE;
    }
    const uint8_t* bytes = (const uint8_t*)buffer;
    if (memcmp(bytes, kRegMagic, 4) != 0)
        return LUMO_ERR_INVALID_REG_FILE;
    uint32_t word = ReadLE32(bytes + 4);
    if ((word & 0xFFu) != traits->GetRegistryVersion())
        return LUMO_ERR_INVALID_REG_FILE_VERSION;
    /* An object_type of 0 accepts any type; otherwise the 23 type bits must match, e.g. word
       0x80000201 passes for object_type 2. */
    if (object_type != 0 && object_type != ((word >> 8) & 0x7FFFFFu))
        return LUMO_ERR_INVALID_REG_FILE_OBJTYPE;
    if (header != NULL)
    {
        memcpy(header->magic, bytes, 4);
        /* The whole word is kept, version and special bit included; callers shift and mask it to
           get the type. */
        header->object_type = word;
    }
    if (bytes_read != NULL)
        *bytes_read = LUMO_REG_HEADER_SIZE;
    return LUMO_ERR_OK;
}

uint32_t LUMO_ReadRegHeaderFromMemory(HLUMO instance, void* buffer, uint32_t* size, pfnLUMO_GetBuffer_CallBack callback,
                                      void* context, uint32_t object_type, TPX_REG_Header* header, uint32_t* bytes_read)
{
    int begun = 0;
    return ReadHeader(instance, buffer, size, callback, context, object_type, header, bytes_read, &begun);
}

TPX_bool LUMO_LoadFromMemoryCallBack(void* destination, TPX_dword size, TPX_dword* count, void* user_data)
{
    if (count == NULL || user_data == NULL)
        return 0;
    LoadFromMemInfo* info = (LoadFromMemInfo*)((SWM_Info*)user_data)->pUserData;
    *count = 0;
    /* A null destination is a flush: it succeeds with a count of 0. */
    if (destination == NULL)
        return 1; /* a flush */
    uint8_t* out = (uint8_t*)destination;
    uint32_t valid = info->m_nBufferSize - info->m_nRead;
    /* The buffer is refilled at most once per call. With 100 bytes held, 90 consumed and 30
       requested, 10 are copied, the buffer is refilled, and 20 more come from the new bytes, for a
       count of 30. Without a callback, only what remains is returned, so the end of the data reads
       as success with a count of 0. */
    if (size > valid && info->m_pfnCallBack != NULL)
    {
        if (valid != 0)
            memcpy(out, info->m_pBuffer + info->m_nRead, valid);
        *count += valid;
        out += valid;
        size -= valid;
        /* Ask for as many bytes as the buffer held last time, which is never
         * more than it can take. */
        uint32_t ask = info->m_nBufferSize;
        int32_t got = info->m_pfnCallBack(info->m_pvCallBackParams, info->m_pBuffer, ask, LUMO_CB_READ);
        if (got < 0 || (uint32_t)got > ask)
        {
            /* After a failed refill the state is emptied, so any later call delivers no bytes. */
            info->m_nBufferSize = 0;
            info->m_nRead = 0;
            return 0;
        }
        info->m_nBufferSize = (uint32_t)got;
        info->m_nRead = 0;
        valid = info->m_nBufferSize;
    }
    uint32_t n = size < valid ? size : valid;
    if (n != 0)
        memcpy(out, info->m_pBuffer + info->m_nRead, n);
    info->m_nRead += n;
    *count += n;
    return 1;
}

static uint32_t ReadTree(void* buffer, uint32_t valid, pfnLUMO_GetBuffer_CallBack callback, void* context, HDATA* tree)
{
    /* Reads go through a chain: DATA_Deserialize pulls through the proc that SWM_Prepare_To_Read
       puts in destination, and that chain pulls raw bytes from LUMO_LoadFromMemoryCallBack. */
    SWManager* base = SWM_Create_Manager();
    if (base == NULL)
        return LUMO_ERR_DATA_PROCESSING;
    SWM_StreamInfo source = {LUMO_LoadFromMemoryCallBack};
    SWM_StreamInfo destination = {NULL};
    SWManager* work = SWM_Prepare_To_Read(base, &source, &destination);
    if (work == NULL)
    {
        SWM_Shut_Down_Library(base);
        return LUMO_ERR_DATA_PROCESSING;
    }
    uint32_t result = LUMO_ERR_OK;
    void* work_buffer = LUMO_AllocBytes(WORK_BUFFER_SIZE);
    if (work_buffer == NULL)
    {
        result = LUMO_ERR_NOT_ENOUGH_MEMORY;
    }
    else
    {
        /* The read position starts past the header, so only the bytes after it reach the wrapper
           chain; buffer and valid are what ReadHeader left. */
        LoadFromMemInfo state = {(uint8_t*)buffer, valid, callback, context, LUMO_REG_HEADER_SIZE};
        /* LUMO_LoadFromMemoryCallBack finds this state through the pUserData member of the
           SWM_Info passed as user data. */
        SWM_Info info = {work, &state};
        TPX_Serialize_Data opt;
        memset(&opt, 0, sizeof opt);
        opt.proc = destination.m_pProc;
        opt.user_data = &info;
        TPX_dword consumed = 0;
        *tree = DATA_Deserialize(&opt, work_buffer, WORK_BUFFER_SIZE, &consumed);
        if (*tree == NULL)
            result = LUMO_ERR_DATA_PROCESSING;
        LUMO_Free(work_buffer);
    }
    /* The work manager is shut down first, then the base it was prepared from, whether or not the
       tree was read. */
    SWM_Shut_Down_Library(work);
    SWM_Shut_Down_Library(base);
    return result;
}

uint32_t LUMO_DeserializeRegBuffer(HLUMO instance, void* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback,
                                   void* context, uint32_t object_type, HDATA* root)
{
    if (buffer == NULL || size == 0)
        return LUMO_ERR_INVALID_BUFFER;
    TPX_REG_Header header;
    /* valid starts at the caller's size; with a callback ReadHeader shrinks it to the count of the
       first read. */
    uint32_t valid = size;
    int begun = 0;
    uint32_t result = ReadHeader(instance, buffer, &valid, callback, context, object_type, &header, NULL, &begun);
    /* With a null root only the header is validated. */
    if (result == LUMO_ERR_OK && root != NULL)
    {
        HDATA tree = NULL;
        result = ReadTree(buffer, valid, callback, context, &tree);
        if (result == LUMO_ERR_OK)
        {
            /* The special bit and the 23 type bits from the header word are stored as properties
               on the new tree. */
            LUMO_SetIsSpecialProp(tree, (header.object_type & 0x80000000u) != 0);
            LUMO_SetObjTypeProp(tree, (header.object_type >> 8) & 0x7FFFFFu);
            /* An empty *root takes the tree itself; otherwise the tree is attached as a child, and
               if that fails it is removed so it is not left without an owner. */
            if (*root == NULL)
            {
                *root = tree;
            }
            else if (DATA_Attach(*root, NULL, tree, 0) == NULL)
            {
                DATA_Remove(tree, NULL);
                result = LUMO_ERR_DATA_PROCESSING;
            }
        }
    }
    /* Every pass that the callback began is ended, failed or not. */
    if (begun)
        (void)callback(context, NULL, 0, LUMO_CB_END);
    return result;
}

/* ---- writing ------------------------------------------------------------------------------- */

TPX_bool LUMO_SaveToMemoryCallBack(void* data, TPX_dword size, TPX_dword* count, void* user_data)
{
    if (count == NULL || user_data == NULL)
        return 0;
    SaveToMemInfo* info = (SaveToMemInfo*)((SWM_Info*)user_data)->pUserData;
    if (data != NULL)
    {
        /* The end is computed in 64 bits, so a total above 4 GiB fails instead of wrapping. */
        uint64_t end = (uint64_t)info->m_nWritten + size;
        if (end > UINT32_MAX)
            return 0;
        /* With no buffer, bytes are only counted; this is the sizing pass. A buffer bound of 0
           means unbounded. */
        if (info->m_pBuffer != NULL)
        {
            if (info->m_nBufferSize != 0 && end > info->m_nBufferSize)
                return 0;
            memcpy(info->m_pBuffer + info->m_nWritten, data, size);
        }
        info->m_nWritten = (uint32_t)end;
    }
    *count = size;
    return 1;
}

/* Returns the number of bytes the blob takes, or 0 on any failure; a null buffer measures without
   writing. */
uint32_t LUMO_SerializeRegToBuffer(HLUMO instance, uint32_t object_type, HDATA tree, void* buffer, uint32_t size)
{
    SWManager* base = SWM_Create_Manager();
    if (base == NULL)
        return 0;
    SWM_StreamInfo sink = {LUMO_SaveToMemoryCallBack};
    SWM_StreamInfo destination = {NULL};
    SWManager* work = SWM_Prepare_To_Write(base, &sink, &destination);
    uint32_t written = 0;
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    void* work_buffer = NULL;
    if (work == NULL || traits == NULL || tree == NULL)
        goto done;
    /* A buffer of 1 to 3 bytes is rejected outright. */
    if (buffer != NULL && size >= 1 && size <= 3)
        goto done;

    SaveToMemInfo state = {(uint8_t*)buffer, buffer != NULL ? size : 0, 0};
    SWM_Info info = {work, &state};
    /* Type bits above 23 are masked off: object_type 2 with version 1 gives 0x00000201, while
       0x800002 keeps only 0x000002 in bits 8-30. */
    uint32_t word = ((object_type << 8) & 0x7FFFFF00u) | (traits->GetRegistryVersion() & 0xFFu);
    /* The special bit follows the presence of the property, not its value. */
    if (DATA_Find_Prop(tree, NULL, LUMO_PID_REG_IS_SPECIAL) != NULL)
        word |= 0x80000000u;
    uint8_t header[LUMO_REG_HEADER_SIZE] = {
        'N', 'V', 'r', 'g', (uint8_t)word, (uint8_t)(word >> 8), (uint8_t)(word >> 16), (uint8_t)(word >> 24)};
    TPX_dword accepted = 0;
    /* The header goes straight to the sink, bypassing the wrapper chain, so the wrapper's own
       output starts at offset 8. */
    if (!LUMO_SaveToMemoryCallBack(header, 4, &accepted, &info) ||
        !LUMO_SaveToMemoryCallBack(header + 4, 4, &accepted, &info))
        goto done;

    work_buffer = LUMO_AllocBytes(WORK_BUFFER_SIZE);
    if (work_buffer == NULL)
        goto done;
    TPX_Serialize_Data opt;
    memset(&opt, 0, sizeof opt);
    opt.proc = destination.m_pProc;
    opt.user_data = &info;
    TPX_dword produced = 0;
    if (!DATA_Serialize(tree, NULL, &opt, work_buffer, WORK_BUFFER_SIZE, &produced))
        goto done;
    /* A final call with null data flushes the wrapper chain; only after it is m_nWritten the full
       blob size. */
    if (!destination.m_pProc(NULL, 0, &accepted, &info))
        goto done;
    written = state.m_nWritten;
done:
    LUMO_Free(work_buffer);
    if (work != NULL)
        SWM_Shut_Down_Library(work);
    SWM_Shut_Down_Library(base);
    return written;
}

/* ---- hash registries ----------------------------------------------------------------------- */

uint32_t LUMO_PrepareHashReg(HLUMO instance, HLUMOLIST list, HDATA tree)
{
    if (instance == NULL || list == NULL || tree == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    /* Hashes are appended to a single array property on the tree, in list order. */
    HPROP array = DATA_Add_Prop(tree, NULL, LUMO_PID_HASH_ARRAY, 0, 0);
    if (array == NULL)
        return LUMO_ERR_DATA_PROCESSING;
    for (HDATA node = DATA_Get_FirstEx(LUMO_NODE(list), NULL, 0); node != NULL; node = DATA_Get_Next(node, NULL))
    {
        uint8_t* hash = NULL;
        uint32_t size = 0;
        /* Each hash computed here is also kept on its object. Objects without a hash, or of an
           unsupported kind, are skipped; any other error stops the loop and leaves the array
           partly filled. */
        uint32_t result = LUMO_PrepareObjectHash(instance, node, &hash, &size);
        if (result == LUMO_ERR_HASH_NOT_FOUND || result == LUMO_ERR_INVALID_OBJTYPE)
            continue;
        if (result != LUMO_ERR_OK)
            return result;
        TPX_size_t inserted = PROP_Arr_Insert(array, 0xFFFFFFFFu, hash, size);
        LUMO_Free(hash);
        if (inserted == 0)
            return LUMO_ERR_NOT_ENOUGH_MEMORY;
    }
    return LUMO_ERR_OK;
}

/* The blob is built in two passes: a sizing pass with a null buffer, then a write into an exact
   allocation, which must produce the same byte count. On success the caller owns *buffer. */
uint32_t LUMO_HashObjectsToRegBuffer(HLUMO instance, HLUMOLIST list, uint32_t object_type, uint32_t special,
                                     void** buffer, uint32_t* size)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    if (instance == NULL || list == NULL || buffer == NULL || size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    HDATA root = DATA_Add(NULL, NULL, LUMO_PID_LIST, 0, 0);
    if (root == NULL)
        return LUMO_ERR_DATA_PROCESSING;
    uint32_t result = LUMO_PrepareHashReg(instance, list, root);
    if (result == LUMO_ERR_OK)
    {
        LUMO_SetIsSpecialProp(root, special != 0);
        LUMO_SetObjTypeProp(root, object_type);
        uint32_t needed = LUMO_SerializeRegToBuffer(instance, object_type, root, NULL, 0);
        uint8_t* blob = needed != 0 ? (uint8_t*)LUMO_AllocBytes(needed) : NULL;
        if (needed == 0)
        {
            result = LUMO_ERR_CANNOT_WRITE_REG_TOMEM;
        }
        else if (blob == NULL)
        {
            result = LUMO_ERR_NOT_ENOUGH_MEMORY;
        }
        else if (LUMO_SerializeRegToBuffer(instance, object_type, root, blob, needed) != needed)
        {
            LUMO_Free(blob);
            result = LUMO_ERR_CANNOT_WRITE_REG_TOMEM;
        }
        else
        {
            *buffer = blob;
            *size = needed;
        }
    }
    /* The temporary tree is removed on every path; only the blob leaves this function. */
    DATA_Remove(root, NULL);
    return result;
}
