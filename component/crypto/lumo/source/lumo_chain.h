/* Key-registry library: what the units of the chain of trust (type
 * associations, single-object checks, registry-set preparation, the object
 * check and the registry extensions) share, and nothing outside uses.
 *
 * Trees named here are property-tree nodes: a "keys tree" is a node whose
 * children are key nodes (value: raw public key); a "parameter list" is a
 * list node whose non-object children are caller parameters. */
#ifndef NVS_LUMO_CHAIN_H
#define NVS_LUMO_CHAIN_H

#include "lumo_internal.h"

#ifdef __cplusplus
extern "C"
{
#endif

/* Children of the instance node that hold the registry set. */
#define LUMO_APP_NV_KEY_REG 0x17u
#define LUMO_APP_OPERABLE_REG 0x18u
#define LUMO_APP_HASH_REG 0x19u
#define LUMO_APP_TYPE_ASSOC 0x1Au
#define LUMO_PID_TYPE_GROUP 0x011A0000u /* groups below the association root */

/* The caller property ids as list-node property pids. */
#define LUMO_CALLER_PID(id) (LUMO_PID_CALLER_PROP | ((id)&LUMO_ID_MASK))

    /* Where a registry search takes its keys from: exactly one of the three
     * sources is set. */
    typedef struct CObjectCheckParams
    {
        HLUMOLIST m_hObjectsList;  /* parameters that filter keys, or null */
        HDATA m_hKeyRegsRoot;      /* container of key registries tried in turn */
        HDATA m_hKeyReg;           /* one key registry tree */
        const uint8_t* m_pKeyData; /* a serialized key registry */
        uint32_t m_dwKeyDataSize;
    } CObjectCheckParams;

    /* Read limiter: lets a wrapped callback deliver at most AllowedBytes. */
    typedef struct LUMO_StripCallbackCtx
    {
        pfnLUMO_GetBuffer_CallBack OriginalCallback;
        void* OriginalContext;
        uint64_t AllowedBytes;
        uint64_t ReadBytes;
    } LUMO_StripCallbackCtx;

    /* ---- small node helpers --------------------------------------------------------- */

    uint32_t LUMO_KindOf(HDATA node);
    /* The instance's direct child whose application byte is |app| and, when
     * |pid| is not 0, whose pid is |pid|. */
    HDATA LUMO_FindInstanceChild(HLUMO instance, uint32_t pid, uint32_t app);
    /* A new collection node (array of u32 object types). */
    HDATA LUMO_NewTypeCollection(void);
    uint32_t LUMO_CollectionCount(HDATA collection);
    uint32_t LUMO_CollectionItem(HDATA collection, uint32_t index);
    /* Moves |node| (with its subtree) to the end of |set|; 0 on failure. */
    int LUMO_MoveNode(HDATA set, HDATA node);
    uint32_t LUMO_SetStatus(HDATA node, uint32_t status);

    /* ---- type associations and parameter matching --------------------------------------- */

    /* LUMO_FindParamList: 1 when the key or type node fits every parameter of
     * the list that it carries a counterpart for; a null list always fits. */
    int LUMO_FindParamList(HDATA hParamList, HDATA hCurrRegData);
    uint32_t LUMO_PrepareTypeAssocByKeys(HLUMO instance, HLUMOLIST hObjectsList, HDATA hKeysData);
    uint32_t LUMO_SaveKeyParamsToTypeNode(HDATA hKeyData, HDATA hTypeNode);
    uint32_t LUMO_CheckObjectTypeByAssoc(HLUMO instance, HLUMOLIST hObjectsList, HDATA hParamList,
                                         uint32_t dwObjectsType, HDATA hCollectionData);
    uint32_t LUMO_FindObjectType(HDATA hRegData, HDATA hParamList, uint32_t dwObjectsType, uint32_t* pbFound,
                                 HDATA hCollectionData);

    /* ---- single-object signature checks --------------------------------------------------- */

    /* LUMO_CheckObject: LUMO_ERR_OK when the object's last embedded signature
     * verifies with one of the keys and, for an object other than a registry,
     * nothing follows that signature but the certificate table its PE header
     * names (else LUMO_ERR_INVALID_SIGN). */
    uint32_t LUMO_CheckObject(HLUMO instance, HDATA hObject, HDATA hKeysData);
    uint32_t LUMO_CheckObjectByBuffer(HLUMO instance, HDATA hObject, HDATA hKeysData);
    uint32_t LUMOCheckRawSign(HLUMO instance, const uint8_t* pSign, uint32_t dwSignSize, const uint8_t* pHash,
                              uint32_t dwHashSize, const uint8_t* pKey, uint32_t dwKeySize);
    /* LUMO_CheckObjectList stamps a status on every object of the list and
     * succeeds only when at least one buffered object verified and no object
     * failed. */
    uint32_t LUMO_CheckObjectList(HLUMO instance, HLUMOLIST list, HDATA hKeysData);

    /* ---- registry-set preparation ------------------------------------------------------------ */

    uint32_t LUMO_FindRegObject(HLUMO instance, HLUMOLIST list, uint32_t dwObjectsType, HDATA* phRegObjData,
                                HDATA* phRegRootData, uint32_t* pbCheckSpecial, CObjectCheckParams* params,
                                HDATA hObjectRegRootData);
    uint32_t LUMO_CheckRegObject(HLUMO instance, HLUMOLIST list, uint32_t dwObjectsType, HDATA hRegObject,
                                 HDATA hKeyReg, const uint8_t* pKeyData, uint32_t dwKeyDataSize);
    uint32_t LUMO_CheckRegType(HDATA hObjData, HDATA hRegData, uint32_t dwObjectsType, uint32_t dwResult);
    int32_t LUMO_StripCallback(void* ctx, void* buffer, uint32_t size, uint32_t command);
    HDATA LUMO_FindKeyData(HDATA hParamList, uint32_t dwObjectsType, HDATA hRegRootData, HDATA hKeysTree);
    uint32_t LUMO_FindKeysTreeInBuffer(HLUMO instance, HLUMOLIST list, uint32_t dwObjectsType, const uint8_t* bytes,
                                       uint32_t size, HDATA hKeysTree);
    uint32_t LUMO_FindKeysTreeInObject(HLUMO instance, HLUMOLIST list, uint32_t dwObjectsType, HDATA hKeyRegObject,
                                       HDATA hKeysTree);
    uint32_t LUMO_FindKeyInBuffer(HLUMO instance, HLUMOLIST list, uint32_t dwObjectsType, const uint8_t* bytes,
                                  uint32_t size, void** pKey, uint32_t* dwKeySize);
    uint32_t LUMO_CountDataChildren(HDATA node);
    uint32_t LUMO_ProcessObjectsError(HDATA hObjectsList, HDATA hNotProcessedObjects, uint32_t dwResult);
    uint32_t LUMO_GetObjectsHash(HDATA tree, void** hash, uint32_t* size);
    int LUMO_CompareObjectsHash(HDATA tree, const uint8_t* bytes, uint32_t size);

    /* ---- checking objects against the registry set ------------------------------------------------ */

    uint32_t LUMO_CheckObjectByHashRegData(HLUMO instance, HDATA hRegData, HDATA hObject, HDATA hCorrespondingObject);
    uint32_t LUMO_CheckObjectByInsideSign(HLUMO instance, HDATA hObject, HDATA hKeysData, HDATA hCorrespondingObject);
    uint32_t LUMO_CheckObjectsByHashRegData(HLUMO instance, HDATA hObjects, HDATA hRegData);
    uint32_t LUMO_CheckObjectsByInsideSign(HLUMO instance, HDATA hObjects, HDATA hKeysData);
    HDATA LUMO_CopyObjectsTree(HDATA list);
    HDATA LUMO_FindCorrespondingListObject(HDATA object);

#ifdef __cplusplus
}
#endif

#endif
