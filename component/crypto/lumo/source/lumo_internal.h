/* Key-registry library: what its units share and nothing outside uses. */
#ifndef NVS_LUMO_INTERNAL_H
#define NVS_LUMO_INTERNAL_H

#include "lumo.h"
#include "property.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

/* Handles of the library are property-tree nodes. */
#define LUMO_NODE(h) ((HDATA)(h))

/* Object kinds are compared on the pid's upper half without bit 31. */
#define LUMO_KIND_MASK 0x7FFF0000u
#define LUMO_ID_MASK 0x0000FFFFu
#define LUMO_PID_CLASS_MASK 0x7FFF0000u

    /* ---- traits -------------------------------------------------------------- */

    typedef struct LUMO_AbstractHashingContext LUMO_AbstractHashingContext;

    typedef struct LUMO_AbstractHashingContext_Vtbl
    {
        uint32_t (*GetHashSize)(LUMO_AbstractHashingContext* ctx);
        uint32_t (*SetInitialHash)(LUMO_AbstractHashingContext* ctx, const uint8_t* hash);
        uint32_t (*UpdateHash)(LUMO_AbstractHashingContext* ctx, const void* bytes, uint32_t count);
        uint32_t (*GetIntermediateHash)(LUMO_AbstractHashingContext* ctx, uint8_t* hash);
        uint32_t (*GetFinalHash)(LUMO_AbstractHashingContext* ctx, uint8_t* hash);
        void (*DestroyContext)(LUMO_AbstractHashingContext* ctx);
    } LUMO_AbstractHashingContext_Vtbl;

    struct LUMO_AbstractHashingContext
    {
        const LUMO_AbstractHashingContext_Vtbl* lpVtbl;
    };

    typedef struct LUMO_AbstractSignatureTraits
    {
        uint32_t (*FindSignatureHeader)(const uint8_t* bytes, uint32_t count, const uint8_t** start);
        uint32_t (*FindSignature)(const uint8_t* bytes, uint32_t count, const uint8_t** start, uint32_t* size);
        uint32_t (*ConvertSignatureToInternalFormat)(const uint8_t* raw, uint32_t raw_size, uint8_t* text,
                                                     uint32_t text_size);
        uint32_t (*ConvertSignatureToRawFormat)(const uint8_t* text, uint32_t text_size, uint8_t* raw,
                                                uint32_t raw_size);
        uint32_t (*ConvertSignatureListToInternalFormat)(HLUMOLIST list, uint8_t** text, uint32_t* text_size);
        uint32_t (*ConvertSignatureToRawList)(const uint8_t* text, uint32_t text_size, HLUMOLIST list);
        uint32_t (*ValidateSignature)(const uint8_t* bytes, uint32_t count, uint32_t* size);
        uint32_t (*GetRawSignatureSize)(void);
        uint32_t (*GetInternalSignatureSize)(void);
    } LUMO_AbstractSignatureTraits;

    typedef uint32_t (*LUMO_CheckSignFun)(HLUMO instance, const uint8_t* sign, uint32_t sign_size, const uint8_t* hash,
                                          uint32_t hash_size, const uint8_t* key, uint32_t key_size);

    typedef struct LUMO_GostTraits
    {
        uint32_t (*DeleteInstance)(HLUMO instance);
        LUMO_GOST (*GetGostVersion)(void);
        uint32_t (*GetMasterKey)(const uint8_t** key, uint32_t* size);
        uint32_t (*PostInit)(HLUMO instance);
        uint32_t (*PostClone)(HLUMO instance);
        uint16_t (*GetRegistryVersion)(void);
        const LUMO_AbstractSignatureTraits* (*GetSignatureTraits)(void);
        uint32_t (*CreateHashingContext)(HLUMO instance, LUMO_AbstractHashingContext** ctx);
        LUMO_CheckSignFun CheckSign;
        uint32_t (*GetCheckedObjHashPropId)(void);
        uint32_t (*GetCheckedObjExternalSignHashPropId)(void);
        uint32_t (*GetCheckedObjSignPropId)(void);
        uint32_t (*GetCheckedObjSignPosPropId)(void);
        uint32_t (*GetCheckedObjSignedByPropId)(void);
        uint32_t (*GetGostLibraryVersionString)(HLUMO instance, const char** text);
    } LUMO_GostTraits;

    extern const LUMO_GostTraits LUMO_Gost2001_GostTraits;
    extern const LUMO_GostTraits LUMO_Gost2012_GostTraits;
    extern const LUMO_AbstractSignatureTraits LUMO_Gost2001_SignatureTraits_Vtbl;
    extern const LUMO_AbstractSignatureTraits LUMO_Gost2012_SignatureTraits_Vtbl;

/* The trust anchors: complete master key registry blobs, defined by the
 * anchors unit that the program (or a test) links. */
#define LUMO_MASTER_KEY_SIZE 120u
    extern const uint8_t gost2001MasterKey[LUMO_MASTER_KEY_SIZE];
    extern const uint8_t gost2012MasterKey[LUMO_MASTER_KEY_SIZE];

    const LUMO_GostTraits* LUMO_GetGostTraits(HLUMO instance);
    const LUMO_AbstractSignatureTraits* LUMO_CreateSignatureTraits(HLUMO instance);
    uint32_t LUMO_CreateHashingContext(HLUMO instance, LUMO_AbstractHashingContext** ctx);
    HLUMO LUMO_Instance_Create_Impl(const LUMO_GostTraits* traits);
    uint32_t LUMO_Instance_Delete_Impl(HLUMO instance);
    uint32_t LUMO_InitCriptoLibrary(HLUMO instance);
    uint32_t LUMO_DeInitCriptoLibrary(HLUMO instance);
    uint32_t LUMO_CryptoCToLumoError(int code);

    /* ---- hashing contexts ------------------------------------------------------ */

    uint32_t LUMO_CryptoC_CreateHashingContext(HLUMO instance, LUMO_AbstractHashingContext** ctx);
    uint32_t LUMO_CryptoPro_CreateHashingContext(uint32_t digest_size, LUMO_AbstractHashingContext** ctx);

    /* ---- check sign and text formats ------------------------------------------ */

    uint32_t LUMO_Gost2001_CheckSign(HLUMO instance, const uint8_t* sign, uint32_t sign_size, const uint8_t* hash,
                                     uint32_t hash_size, const uint8_t* key, uint32_t key_size);
    uint32_t LUMO_Gost2012_CheckSign(HLUMO instance, const uint8_t* sign, uint32_t sign_size, const uint8_t* hash,
                                     uint32_t hash_size, const uint8_t* key, uint32_t key_size);
    uint32_t LUMO_CryptoPro_CheckSign(uint32_t curve, const uint8_t* sign, uint32_t sign_size, const uint8_t* hash,
                                      uint32_t hash_size, const uint8_t* key, uint32_t key_size);

    /* 6-bit text form: T(n) = ceil(8n / 6) characters for n bytes. */
    uint32_t LUMO_TextSize(uint32_t n);
    uint32_t BinToText(const uint8_t* src, uint32_t n, uint8_t* dst, uint32_t capacity);
    uint32_t TextToBin(const uint8_t* src, uint32_t s, uint8_t* dst, uint32_t capacity);
    uint32_t GetSignatureSizeByCurveId(uint32_t curve);
    uint32_t GetSignDescriptorSize(uint32_t payload_version, const uint8_t* descriptor, uint32_t available);

    /* ---- lists and objects ------------------------------------------------------ */

    HLUMOLISTOBJ LUMO_ParList_PrepareBufferedObject(HLUMOLIST list, uint32_t kind, uint32_t id, void* buffer,
                                                    uint32_t size, pfnLUMO_GetBuffer_CallBack callback, void* context);
    void LUMO_ParList_SetLastError(HLUMOLIST list, uint32_t code);

    /* The buffered-object properties of a list node: 1 when all are present. */
    typedef struct LUMO_BufferedObject
    {
        void* buffer;
        uint32_t size;
        pfnLUMO_GetBuffer_CallBack callback;
        void* context;
    } LUMO_BufferedObject;
    int LUMO_GetBufferedObject(HDATA object, LUMO_BufferedObject* out);

    /* ---- hashing ------------------------------------------------------------------ */

    uint32_t LUMO_HashObjectByBufferImp(HLUMO instance, void* buffer, uint32_t size,
                                        pfnLUMO_GetBuffer_CallBack callback, void* context, uint8_t** hash,
                                        uint32_t* hash_size);
    uint32_t LUMO_HashBufferToHash(HLUMO instance, const uint8_t* bytes, uint32_t count, uint8_t* hash, uint32_t size);
    uint32_t LUMO_HashAdditionObjectParams(HLUMO instance, HDATA object, uint8_t* hash, uint32_t size);
    uint32_t LUMO_PrepareObjectHash(HLUMO instance, HDATA object, uint8_t** hash, uint32_t* size);
    /* LUMO_CopyHashOnly adds under |tree| a node with the id of |object|, an
     * object given by its hash, whose value is the hash LUMO_PrepareObjectHash
     * gives for |object| and which carries nothing else, so that
     * LUMO_PrepareObjectHash on the node gives that same hash; |object| is
     * only read. For a working tree that reads such an object for its hash
     * alone: a list of many files is then not held twice. Null, with nothing
     * added, when |object| is of another kind or has children, or its hash
     * cannot be had. */
    HDATA LUMO_CopyHashOnly(HLUMO instance, HDATA tree, HDATA object);

    /* ---- embedded signatures ------------------------------------------------------ */

    uint32_t LUMO_HashBufferFindSign(HLUMO instance, void* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback,
                                     void* context, uint8_t* hash, uint32_t hash_size, uint8_t** sign,
                                     uint32_t* sign_size, uint64_t* position);
    /* As LUMO_HashBufferFindSign; *total (when given) receives the number of
     * bytes the object turned out to have, so that a caller can tell whether
     * data follows the signature. */
    uint32_t LUMO_HashBufferFindSignEx(HLUMO instance, void* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback,
                                       void* context, uint8_t* hash, uint32_t hash_size, uint8_t** sign,
                                       uint32_t* sign_size, uint64_t* position, uint64_t* total);
    uint32_t LUMO_HashObjectFindSign(HLUMO instance, HDATA object, uint8_t** hash, uint32_t* hash_size, uint8_t** sign,
                                     uint32_t* sign_size);
    uint32_t LUMO_HashObjectByBufferCheckSignImp(HLUMO instance, void* buffer, uint32_t size,
                                                 pfnLUMO_GetBuffer_CallBack callback, void* context, uint8_t** hash,
                                                 uint32_t* hash_size, int another_sign_is_error);

    /* ---- registry blobs ------------------------------------------------------------- */

#define LUMO_REG_HEADER_SIZE 8u
    typedef struct TPX_REG_Header
    {
        uint8_t magic[4];
        uint32_t object_type; /* version 0-7, base type 8-30, special 31 */
    } TPX_REG_Header;

    uint32_t LUMO_DeserializeRegBuffer(HLUMO instance, void* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback,
                                       void* context, uint32_t object_type, HDATA* root);
    uint32_t LUMO_ReadRegHeaderFromMemory(HLUMO instance, void* buffer, uint32_t* size,
                                          pfnLUMO_GetBuffer_CallBack callback, void* context, uint32_t object_type,
                                          TPX_REG_Header* header, uint32_t* bytes_read);
    uint32_t LUMO_SerializeRegToBuffer(HLUMO instance, uint32_t object_type, HDATA tree, void* buffer, uint32_t size);
    uint32_t LUMO_PrepareHashReg(HLUMO instance, HLUMOLIST list, HDATA tree);

    typedef struct LoadFromMemInfo
    {
        uint8_t* m_pBuffer;
        uint32_t m_nBufferSize;
        pfnLUMO_GetBuffer_CallBack m_pfnCallBack;
        void* m_pvCallBackParams;
        uint32_t m_nRead;
    } LoadFromMemInfo;

    typedef struct SaveToMemInfo
    {
        uint8_t* m_pBuffer;
        uint32_t m_nBufferSize;
        uint32_t m_nWritten;
    } SaveToMemInfo;

    TPX_bool LUMO_LoadFromMemoryCallBack(void* destination, TPX_dword size, TPX_dword* count, void* user_data);
    TPX_bool LUMO_SaveToMemoryCallBack(void* data, TPX_dword size, TPX_dword* count, void* user_data);

    /* ---- utilities ------------------------------------------------------------------ */

    TPX_dword LUMO_FindUniquePID(HDATA parent, TPX_dword source_pid);
    TPX_dword LUMO_FindUniquePropPID(HDATA node, TPX_dword source_pid);
    uint32_t LUMO_IsObject(HDATA node);
    HPROP LUMO_AddOrSetProperty(HDATA node, const TPX_dword* path, TPX_dword pid, TPX_size_t value, TPX_dword size);
    uint8_t* LUMO_GetPropValueAsString(HPROP prop, uint32_t* size);
    void LUMO_SetIsSpecialProp(HDATA root, int special);
    void LUMO_SetObjTypeProp(HDATA root, uint32_t object_type);
    uint32_t LUMO_SaveParamsToTypeNode(HLUMOLIST list, HDATA type_node);
    void LUMO_SecureZeroMemory(void* bytes, uint32_t size);

    /* Small property helpers: a missing property or a value of another size
     * gives 0 and leaves *out alone. */
    int LUMO_GetDwordProp(HDATA node, TPX_dword pid, uint32_t* out);
    int LUMO_GetBinProp(HDATA node, TPX_dword pid, void* out, uint32_t size);
    int LUMO_GetPtrProp(HDATA node, TPX_dword pid, void** out);
    /* A new copy of a binary property's bytes (LUMO_Free); 0 when it is missing
     * or cannot be copied, 1 with *out null for an empty value. */
    int LUMO_DupBinProp(HDATA node, TPX_dword pid, uint8_t** out, uint32_t* size);
    uint32_t LUMO_SetBinProp(HDATA node, TPX_dword pid, const void* data, uint32_t size);
    uint32_t LUMO_SetDwordProp(HDATA node, TPX_dword pid, uint32_t value);

    /* Allocation through the property tree's hooks. */
    void* LUMO_AllocBytes(size_t size);

#ifdef __cplusplus
}
#endif

#endif
