/* Stream-wrapper manager: the layer between a serialized property tree and
 * the bytes of a registry blob.  A registry stream is framed by a 6-byte
 * wrapper header, "NVsw" and a 16-bit little-endian wrapper id; the only
 * wrapper is raw data (id 0; id 3 is read the same way).
 *
 * Procs are Buffer_Proc callbacks of the property stream; every proc of a
 * chain receives an SWM_Info as its user data. */
#ifndef NVS_SWMANAGER_H
#define NVS_SWMANAGER_H

#include "property.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

#define SW_RAWDATA_ID 0u
#define SW_RAWDATA_ALT_ID 3u
#define SW_HEADER_SIZE 6u
#define SW_TABLE_END 0xFFFFFFFFu

    typedef struct SWManager SWManager;
    typedef struct SWControl SWControl;

    typedef struct SWM_Info
    {
        SWManager* pSWMHandle;
        void* pUserData; /* the reader's or writer's state */
    } SWM_Info;

    typedef struct SWM_StreamInfo
    {
        Buffer_Proc m_pProc;
    } SWM_StreamInfo;

    typedef struct SWContext
    {
        uint8_t* m_pBuffer;
        uint32_t m_nBufferSize;
        uint32_t m_nBufferFilled;
        uint8_t* m_pCurrPosition;
        int m_bHeaderProcessed;
        Buffer_Proc m_pReadProc;
        Buffer_Proc m_pWriteProc;
        Buffer_Proc m_pSiblingProc;
        uint32_t m_nLevel; /* 0 = not in use */
        int m_bProcessingCompleted;
        int m_bProcessingStarted;
        void* m_pData;
    } SWContext;

    typedef struct SWControlVtbl
    {
        uint32_t (*AddRef)(SWControl* self);
        uint32_t (*Release)(SWControl* self);
        uint32_t (*SWGetId)(SWControl* self);
        int (*SWAcceptBuffer)(SWControl* self, SWManager* manager, const uint8_t* buffer, uint32_t size,
                              void* user_data);
        int (*SWCreateInstance)(SWControl* self, SWManager* manager, SWControl** out);
        int (*SWDuplicate)(SWControl* self, SWControl** out);
    } SWControlVtbl;

    struct SWControl
    {
        uint32_t m_cRef;
        SWContext* m_pSWContext;
        SWControlVtbl* lpVtbl;
    };

    typedef struct SWDescriptor
    {
        uint32_t m_nSWId;
        SWControl* m_piSWControl;
    } SWDescriptor;

    typedef struct SWManagerVtbl
    {
        uint32_t (*AddRef)(SWManager* self);
        uint32_t (*Release)(SWManager* self);
        int (*SWMIsSWRegistered)(SWManager* self, uint32_t id);
        SWContext* (*SWMGetContext)(SWManager* self, uint32_t id);
        int (*SWMAttachSW)(SWManager* self, uint32_t new_id, uint32_t old_id, const uint8_t* buffer, uint32_t size,
                           void* user_data);
        void (*SWMEnterBufferProc)(SWManager* self);
        void (*SWMLeaveBufferProc)(SWManager* self);
    } SWManagerVtbl;

    struct SWManager
    {
        uint32_t m_cRef;
        uint32_t m_nCurrLevel;
        SWDescriptor* m_pSWTable; /* ended by a row whose id is SW_TABLE_END */
        uint32_t m_nSWTableCount; /* rows including the end row */
        SWManagerVtbl* lpVtbl;
    };

    /* Allocation hooks, with the contract of the property tree's: both must be
     * given; a different pair than the installed one is refused (0). */
    TPX_bool SWM_Init_Library(nv_alloc_func_ptr_t alloc, nv_free_func_ptr_t release);
    TPX_bool SWM_Init_LibraryEx(nv_alloc_func_ptr_t alloc, nv_free_func_ptr_t release, TPX_Lock_Proc lock,
                                TPX_Lock_Proc unlock, void* context);
    TPX_bool SWM_Deinit_Library(void);

    /* SWM_Create_Manager returns a new empty manager (reference count 1), or
     * null when memory runs out. */
    SWManager* SWM_Create_Manager(void);
    /* SWM_Shut_Down_Library releases one reference of |manager|, or for null
     * the process-wide manager. */
    void SWM_Shut_Down_Library(SWManager* manager);

    /* SWM_Prepare_To_Read and SWM_Prepare_To_Write return a working manager
     * (released with SWM_Shut_Down_Library) whose chain reads from (writes to)
     * |source|'s proc; |destination|'s proc is set to the chain's entry.  A null
     * |base| is the process-wide manager.  Null on failure. */
    SWManager* SWM_Prepare_To_Read(SWManager* base, const SWM_StreamInfo* source, SWM_StreamInfo* destination);
    SWManager* SWM_Prepare_To_Write(SWManager* base, const SWM_StreamInfo* source, SWM_StreamInfo* destination);

    /* Register the reading (UnRawData) or writing (RawData) raw-data wrapper. */
    int SWM_Register_UnRawData(SWManager* manager);
    int SWM_Register_RawData(SWManager* manager);

    SWManager* SWMCreateInstance(SWManager* old);
    int SWMAdvise(SWManager* manager, SWControl* wrapper);

#ifdef __cplusplus
}
#endif

#endif
