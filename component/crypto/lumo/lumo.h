/* Key-registry signature library: the public contract.
 *
 * Every object of the library lives in a property tree.  Result codes are
 * 32-bit named values; success is LUMO_ERR_OK, which is deliberately not zero
 * so that a zeroed or forgotten result never reads as success.  Buffers the
 * library hands to a caller are released with LUMO_Free.  No function here
 * exits, aborts, logs or lets anything propagate but its result. */
#ifndef NVS_LUMO_H
#define NVS_LUMO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* ---- result codes ---------------------------------------------------- */

#define LUMO_ERR_OK 0xE9BA5770u
#define LUMO_ERR_NOT_INITIALIZED 0xD10CC37Au
#define LUMO_ERR_CANNOT_CREATE_REG_FILE 0x68B0ACF0u
#define LUMO_ERR_CANNOT_WRITE_REG_TOMEM 0xDAB8D467u
#define LUMO_ERR_CANNOT_OPEN_REG_FILE 0x3D0507BDu
#define LUMO_ERR_CANNOT_READ_REG_FILE 0xFD6EB8BEu
#define LUMO_ERR_CANNOT_WRITE_REG_FILE 0x308015E7u
#define LUMO_ERR_INVALID_REG_FILE 0xC2FEF413u
#define LUMO_ERR_INVALID_REG_FILE_VERSION 0x2A592774u
#define LUMO_ERR_INVALID_REG_FILE_OBJTYPE 0x4EF35E4Du
#define LUMO_ERR_REG_NOT_FOUND 0x8F995FFDu
#define LUMO_ERR_CANNOT_CALC_OBJ_HASH 0x7D11F7E2u
#define LUMO_ERR_NOT_ALL_OBJECTS_FOUND 0xC58506EDu
#define LUMO_ERR_INVALID_SIGN 0x38F3542Du
#define LUMO_ERR_CANNOT_OPEN_FILE 0x14064F2Au
#define LUMO_ERR_INVALID_BUFFER 0xDEABF3F6u
#define LUMO_ERR_INVALID_SIZE 0x504DE1B9u
#define LUMO_ERR_DATA_PROCESSING 0x6EB9A4A4u
#define LUMO_ERR_INVALID_OBJTYPE 0xE75ABF28u
#define LUMO_ERR_ANOTHER_BASE_REG_FOUND 0xDEC30EBEu
#define LUMO_ERR_LIB_CODE_HACKED 0x7051B0ACu
#define LUMO_ERR_CANNOT_CREATE_SIGN 0x5B118908u
#define LUMO_ERR_HASH_NOT_FOUND 0x9CEF5380u
#define LUMO_ERR_CRIPTO_LIB 0xA0F61271u
#define LUMO_ERR_OBJECT_NOT_FOUND 0xA200485Bu
#define LUMO_ERR_CALLBACK_READ_ERROR 0x96BDEA9Fu
#define LUMO_ERR_ANOTHER_REG_FOUND 0x474677E6u
#define LUMO_ERR_MORE_THAN_ONE_KEY 0xC9098782u
#define LUMO_ERR_ANOTHER_SIGN_FOUND 0xDE3346ACu
#define LUMO_ERR_KEY_NOT_FOUND 0x408B1C02u
#define LUMO_ERR_PROP_NOT_FOUND 0xDDEE3E3Du
#define LUMO_ERR_OUT_OF_RANGE 0xBB25EA66u
#define LUMO_ERR_SIGN_NOT_FOUND 0x08CD9BACu
#define LUMO_ERR_REGS_NOT_INITIALIZED 0xEB529C3Du
#define LUMO_ERR_IO_NOT_INITIALIZED 0x04529DA3u
#define LUMO_ERR_IO_NOT_LOADED 0x48097982u
#define LUMO_ERR_INVALID_PARAMETER 0x5AAEEAE0u
#define LUMO_ERR_OBJECTS_NOT_EQUAL 0x2BA71BA6u
#define LUMO_UNKNOWN_ERROR 0x9F1E269Cu
/* Used inside the library; they have no text. */
#define LUMO_ERR_NOT_ENOUGH_MEMORY 0x7AFA8B14u
#define LUMO_ERR_NO_GOST_TRAITS 0xC93BC471u
#define LUMO_ERR_REG_ALREADY_PREPARED 0xF06901C5u
#define LUMO_ERR_SIGN_TRUNCATED 0x28A9A54Fu

    /* LUMO_GetResultName returns the name of a result code that has a text
     * ("LUMO_ERR_OK", ...), or null for any other value, including the four
     * internal codes.  The string is static. */
    const char* LUMO_GetResultName(uint32_t code);

    /* ---- handles, kinds, callbacks --------------------------------------- */

    typedef struct tagHLUMO* HLUMO;
    typedef struct tagHLUMOLIST* HLUMOLIST;
    typedef struct tagHLUMOLISTOBJ* HLUMOLISTOBJ;

    typedef enum LUMO_GOST
    {
        LUMO_GOST_2001 = 0,
        LUMO_GOST_2012 = 1
    } LUMO_GOST;

#define LUMO_HASH_SIZE 32u

/* Read callback commands.  Every reading pass starts with LUMO_CB_BEGIN and,
 * unless that fails, ends with LUMO_CB_END.  LUMO_CB_READ returns the number
 * of bytes placed at the start of the buffer (0 = end of data); a negative
 * value is an error and is the callback's whole failure report: a callback
 * must never let an exception or a longjmp cross the library. */
#define LUMO_CB_BEGIN 1u
#define LUMO_CB_READ 2u
#define LUMO_CB_END 4u
    typedef int32_t (*pfnLUMO_GetBuffer_CallBack)(void* context, void* buffer, uint32_t size, uint32_t command);

#ifndef NV_ALLOC_FUNC_PTR_T_DEFINED
#define NV_ALLOC_FUNC_PTR_T_DEFINED
    typedef void* (*nv_alloc_func_ptr_t)(size_t size);
    typedef void (*nv_free_func_ptr_t)(void* block);
#endif

    /* ---- property ids of the library --------------------------------------- */

#define LUMO_PID_INSTANCE 0x01150000u
#define LUMO_PID_GOST_TRAITS 0x12820001u
#define LUMO_PID_RND_STATE 0x2A3C0001u
#define LUMO_PID_VERIFY_CONTEXT 0x2A3C0002u
#define LUMO_PID_RESULT 0x09280001u
#define LUMO_PID_LIST 0x01000000u
#define LUMO_PID_BUFFER_SIZE 0x090B0001u
#define LUMO_PID_CALLBACK 0x2A0B0002u
#define LUMO_PID_CALLBACK_CONTEXT 0x2A0B0003u
#define LUMO_PID_CALLER_PROP 0x2A5A0000u
#define LUMO_PID_HASHING_PROP 0x2A640000u
#define LUMO_PID_STR_PARAM 0x28020000u
#define LUMO_PID_DWORD_PARAM 0x09010000u
#define LUMO_PID_BINARY_PARAM 0x2A030000u
#define LUMO_PID_REG_OBJ_TYPE 0x091E0001u
#define LUMO_PID_REG_IS_SPECIAL 0x011E0002u
#define LUMO_PID_HASH_ARRAY 0x6A140000u
#define LUMO_PID_REG_HASH 0x2A140000u
#define LUMO_PID_KEY_REG 0x01160000u
#define LUMO_PID_KEY 0x2A1E0000u
#define LUMO_PID_NV_KEY_REG 0x01170000u
#define LUMO_PID_OPERABLE_KEY_REGS 0x01180000u
#define LUMO_PID_HASH_REGS 0x01190000u
#define LUMO_PID_TYPE_ASSOCS 0x011A0000u
#define LUMO_PID_LIST_OBJECT 0x124B0001u
#define LUMO_PID_TYPE_COLLECTION 0x49780000u

/* Object kinds: the upper half of a list child's pid; the low 16 bits are the
 * caller's id. */
#define LUMO_OBJ_FILE 0x2A0A0000u
#define LUMO_OBJ_BUFFER 0x2A0B0000u
#define LUMO_OBJ_HASH 0x2A0C0000u
#define LUMO_OBJ_TYPE_ASSOC 0x090D0000u
#define LUMO_OBJ_ASSOC_FILE 0x2A0E0000u
#define LUMO_OBJ_ASSOC_BUFFER 0x2A0F0000u
#define LUMO_OBJ_REG_FILE 0x2A500000u
#define LUMO_OBJ_REG_BUFFER 0x2A510000u

/* Caller property ids with a fixed meaning. */
#define LUMO_OBJPROP_BUFFER 1u
#define LUMO_OBJPROP_CONTEXT 2u
#define LUMO_OBJPROP_STATUS 3u
#define LUMO_OBJPROP_SIGNED_BY 4u
#define LUMO_OBJPROP_REG_TYPE 5u
#define LUMO_OBJPROP_REG_INDEX 6u
#define LUMO_OBJPROP_SIGN_POS_2001 7u
#define LUMO_OBJPROP_SIGN_POS_2012 8u
#define LUMO_OBJPROP_SIGNED_BY_2001 9u
#define LUMO_OBJPROP_SIGNED_BY_2012 10u

/* Registry types of the NVrg header (23 bits). */
#define LUMO_REG_TYPE_MASTER_KEY 0x7FFFFEu
#define LUMO_REG_TYPE_NV_KEY 0x7FFFFCu
#define LUMO_REG_TYPE_OPERABLE_KEYS 0x7FFFFAu
#define LUMO_REG_TYPE_ASSOCIATIONS 0x7FFFF7u

    /* ---- library frame ----------------------------------------------------- */

    /* LUMO_Initialize_Library installs malloc and free as the allocation hooks of
     * the property tree and of the stream-wrapper manager.  Returns LUMO_ERR_OK,
     * also when called again; LUMO_ERR_INVALID_PARAMETER when another pair of
     * hooks is already installed. */
    uint32_t LUMO_Initialize_Library(void);
    /* LUMO_DeInitialize_Library returns LUMO_ERR_OK and releases nothing; the
     * library stays usable. */
    uint32_t LUMO_DeInitialize_Library(void);
    /* LUMO_IsInitialized is non-zero while both allocation hooks are set. */
    int LUMO_IsInitialized(void);
    void GetNvAlloc(nv_alloc_func_ptr_t* alloc, nv_free_func_ptr_t* release);
    void LUMO_GetAlloc(nv_alloc_func_ptr_t* alloc, nv_free_func_ptr_t* release);
    /* LUMO_Alloc and LUMO_Free use the installed hooks without a state check:
     * call them only after LUMO_Initialize_Library.  LUMO_Alloc returns null for
     * a negative size. */
    void* LUMO_Alloc(int32_t size);
    void LUMO_Free(void* block);

    /* LUMO_Instance_Create returns a new instance of the given generation, or
     * null when the library is not initialised, the kind is not 0 or 1, or any
     * step fails (nothing is left behind). */
    HLUMO LUMO_Instance_Create(LUMO_GOST kind);
    /* LUMO_Instance_Delete releases an instance and everything below it; a null
     * handle is LUMO_ERR_OK. */
    uint32_t LUMO_Instance_Delete(HLUMO instance);
    /* LUMO_GetMasterKey points *key at the instance's built-in master key
     * registry blob (constant data, not to be released) and sets *size to 120. */
    uint32_t LUMO_GetMasterKey(HLUMO instance, const uint8_t** key, uint32_t* size);
    /* LUMO_GetAlgorithmLibraryVersion points *text at the static version text of
     * the instance's GOST primitives. */
    uint32_t LUMO_GetAlgorithmLibraryVersion(HLUMO instance, const char** text);
    int LUMO_IsTestBuild(void);
    /* LUMO_GetGostVersion returns the instance's generation; LUMO_GOST_2001 also
     * for an instance without traits. */
    LUMO_GOST LUMO_GetGostVersion(HLUMO instance);

    /* ---- parameter lists --------------------------------------------------- */

    uint32_t LUMO_ParList_Create(HLUMOLIST* list);
    uint32_t LUMO_ParList_Delete(HLUMOLIST list);
    uint32_t LUMO_ParList_GetLastError(HLUMOLIST list);
    /* The buffer, callback and context stay the caller's and must outlive the
     * list.  With a callback the buffer is a work buffer that the library fills
     * by calling back; without one it holds the whole object.  An id of 0 (or
     * one whose low 16 bits are 0) makes the library pick an unused id. */
    HLUMOLISTOBJ LUMO_ParList_AddBufferedObject(HLUMOLIST list, uint32_t id, void* buffer, uint32_t size,
                                                pfnLUMO_GetBuffer_CallBack callback, void* context);
    HLUMOLISTOBJ LUMO_ParList_AddBufferedReg(HLUMOLIST list, uint32_t id, void* buffer, uint32_t size,
                                             pfnLUMO_GetBuffer_CallBack callback, void* context);
    HLUMOLISTOBJ LUMO_ParList_AddObjectHash(HLUMOLIST list, uint32_t id, const void* hash, uint32_t size);
    uint32_t LUMO_ParList_SetObjectHashingProp(HLUMOLIST list, HLUMOLISTOBJ object, const void* data, uint32_t size);
    uint32_t LUMO_ParList_SetObjectProp(HLUMOLIST list, HLUMOLISTOBJ object, uint32_t prop_id, const void* data,
                                        uint32_t size);
    /* LUMO_ParList_GetObjectProp: with a null buffer only *size is set; with a
     * buffer smaller than the value, LUMO_ERR_INVALID_SIZE and the size needed. */
    uint32_t LUMO_ParList_GetObjectProp(HLUMOLIST list, HLUMOLISTOBJ object, uint32_t prop_id, void* buffer,
                                        uint32_t* size);
    HLUMOLISTOBJ LUMO_ParList_GetFirstObject(HLUMOLIST list);
    HLUMOLISTOBJ LUMO_ParList_GetNextObject(HLUMOLIST list, HLUMOLISTOBJ object);
    HLUMOLISTOBJ LUMO_ParList_GetFirstParam(HLUMOLIST list, HLUMOLISTOBJ object);
    HLUMOLISTOBJ LUMO_ParList_GetNextParam(HLUMOLIST list, HLUMOLISTOBJ param);
    uint32_t LUMO_ParList_GetFirstObjectError(HLUMOLIST list, uint32_t* code);
    uint32_t LUMO_ParList_GetNextObjectError(HLUMOLIST list, uint32_t id, uint32_t* code);
    HLUMOLISTOBJ LUMO_ParList_GetObject(HLUMOLIST list, uint32_t id, void* buffer, uint32_t* size);
    uint32_t LUMO_ParList_GetObjectId(HLUMOLIST list, HLUMOLISTOBJ object);
    uint32_t LUMO_ParList_RemoveObjectById(HLUMOLIST list, uint32_t id);
    uint32_t LUMO_ParList_RemoveObjectByH(HLUMOLIST list, HLUMOLISTOBJ object);
    HLUMOLISTOBJ LUMO_ParList_AddStrParam(HLUMOLIST list, uint32_t param_id, const char* text);
    HLUMOLISTOBJ LUMO_ParList_AddDWordParam(HLUMOLIST list, uint32_t param_id, uint32_t value);
    HLUMOLISTOBJ LUMO_ParList_AddBinaryPtrParam(HLUMOLIST list, uint32_t param_id, const void* data, uint32_t size);

    /* ---- object hashing ---------------------------------------------------- */

    /* On success *hash is a new buffer of the instance's hash size (LUMO_Free). */
    uint32_t LUMO_HashObjectByBuffer(HLUMO instance, void* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback,
                                     void* context, void** hash, uint32_t* hash_size);
    /* A null hash buffer or *hash_size 0 is a size query (32). */
    uint32_t LUMO_HashObjectByBufferGivenHashBuffer(HLUMO instance, void* buffer, uint32_t size,
                                                    pfnLUMO_GetBuffer_CallBack callback, void* context, void* hash,
                                                    uint32_t* hash_size);
    /* The hash of the first list child that has one, chained with its hashing
     * properties.  LUMO_ERR_OK with *hash null when no child yields a hash. */
    uint32_t LUMO_HashObjectByList(HLUMO instance, HLUMOLIST list, void** hash, uint32_t* hash_size);

    /* ---- embedded text signatures -------------------------------------------- */

    /* LUMO_FindSignatureByBuffer finds the last text signature of an object in a
     * buffer or behind a callback; *sign is a new buffer (LUMO_Free).
     * LUMO_ERR_SIGN_NOT_FOUND when there is none. */
    uint32_t LUMO_FindSignatureByBuffer(HLUMO instance, void* buffer, uint32_t size,
                                        pfnLUMO_GetBuffer_CallBack callback, void* context, void** sign,
                                        uint32_t* sign_size, uint64_t* position);
    /* LUMO_FindSignature: *start points into the caller's buffer. */
    uint32_t LUMO_FindSignature(HLUMO instance, const void* buffer, uint32_t size, const void** start,
                                uint32_t* sign_size);

    /* ---- signature appending ----------------------------------------------- */

    uint32_t LUMO_SignOneObjectToObjectBySignBuffer(HLUMO instance, HLUMOLIST list, const void* sign,
                                                    uint32_t sign_size, void** signed_buffer, uint32_t* signed_size);
    uint32_t LUMO_SignBufferBySign(HLUMO instance, void* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback,
                                   void* context, const void* sign, uint32_t sign_size, void** signed_buffer,
                                   uint32_t* signed_size);

    /* ---- registry blobs ------------------------------------------------------ */

    uint32_t LUMO_HashObjectsToRegBuffer(HLUMO instance, HLUMOLIST list, uint32_t object_type, uint32_t special,
                                         void** buffer, uint32_t* size);

    /* ---- registry sets: the chain of trust ------------------------------------ */

    /* LUMO_PrepareRegsSet verifies the registries of the list along the chain
     * master key -> NV key registry (type 0x7FFFFC) -> operable key registries
     * (0x7FFFFA) -> hash registries, and keeps what verified in the instance.
     * Each registry is parsed only up to its embedded signature, and only after
     * that signature verified.  object_type 0 takes every type associated with
     * the list.  Every registry node of the list receives a status (and, when
     * accepted, LUMO_OBJPROP_REG_TYPE); object nodes lose theirs.  The caller's
     * buffers are not modified. */
    uint32_t LUMO_PrepareRegsSet(HLUMO instance, HLUMOLIST list, uint32_t object_type);
    /* LUMO_CheckObjectsUsingRegsSet checks every object of the list against the
     * prepared set: LUMO_ERR_OK when each is vouched for (signed-by 1: an entry
     * of a hash registry equal to its full hash; 2: an embedded signature),
     * LUMO_ERR_NOT_ALL_OBJECTS_FOUND when some are not; exactly those keep a
     * status, which the error walk reports. */
    uint32_t LUMO_CheckObjectsUsingRegsSet(HLUMO instance, HLUMOLIST list, uint32_t object_type);
    uint32_t LUMO_IsRegsSetPrepared(HLUMO instance, HLUMOLIST list, uint32_t object_type);
    /* Checks the list's buffered objects with keys taken directly from the
     * given key registries (whose own signatures are not checked: the caller
     * vouches for them); succeeds only when something verified and nothing
     * failed. */
    uint32_t LUMO_CheckObjectsUsingInsideSignAndKeyRegsList(HLUMO instance, HLUMOLIST list, uint32_t object_type,
                                                            HLUMOLIST regs);
    uint32_t LUMO_CompareObjectsIgnoreSign(HLUMO instance, HLUMOLIST list);
    uint32_t LUMO_ParList_SetSignedByProp(HLUMO instance, HLUMOLISTOBJ object, uint32_t signed_by);
    uint32_t LUMO_ParList_GetSignedByProp(HLUMOLIST list, HLUMOLISTOBJ object, HLUMO instance, uint32_t* signed_by);

    /* ---- registry and signature extensions ----------------------------------- */

    /* Raw forms: a 64-byte signature, a 32-byte hash and a 64-byte key. */
    uint32_t LUMO_CheckRawSignature(HLUMO instance, const void* sign, uint32_t sign_size, const void* hash,
                                    uint32_t hash_size, const void* key, uint32_t key_size);
    /* Lists the entries of a hash registry (not verified) as hash objects of a
     * new list, which the caller deletes also after a failure that follows its
     * creation. */
    uint32_t LUMO_GetHashesFromHashRegBuffer(HLUMO instance, const void* blob, uint32_t size, HLUMOLIST* list,
                                             uint32_t* object_type, uint32_t* special);
    uint32_t LUMO_GetKeysFromKeyRegBuffer(HLUMO instance, HLUMOLIST params, uint32_t object_type, uint32_t key_type,
                                          const void* blob, uint32_t size, HLUMOLIST* list);
    /* Adds a key that may sign objects of object_type, restricted by the list's
     * parameters, to the key registry blob of type key_type (a null blob starts a
     * new registry).  *out is a new blob (LUMO_Free); the input is not changed. */
    uint32_t LUMO_SaveKeyToBufferedKeyReg(HLUMO instance, HLUMOLIST params, uint32_t object_type, uint32_t key_type,
                                          const void* key, uint32_t key_size, const void* blob, uint32_t size,
                                          void** out, uint32_t* out_size);
    uint32_t LUMO_ConvertSignatureFromRawToInternalFormat(HLUMO instance, const void* raw, uint32_t size, void** text,
                                                          uint32_t* text_size);
    uint32_t LUMO_ConvertSignatureFromInternalToRawFormat(HLUMO instance, const void* text, uint32_t size, void** raw,
                                                          uint32_t* raw_size);
    uint32_t LUMO_ConvertSignatureFromInternalToRawListFormat(HLUMO instance, const void* text, uint32_t size,
                                                              HLUMOLIST list);
    uint32_t LUMO_ConvertSignatureListFromRawToInternalFormat(HLUMO instance, HLUMOLIST list, void** text,
                                                              uint32_t* text_size);

#ifdef __cplusplus
}
#endif

#endif
