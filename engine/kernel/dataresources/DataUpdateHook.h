#pragma once
// DataUpdateHook: one registered reaction to changes of a data resource. Records come from a
// pool the data resource manager makes once; the caller's holder (ZefPtr<DataUpdateHook>) keeps
// the hook registered, and the last Release takes it off its resource and returns the record.
// The records belong to the manager: holders let go of their hooks before it is destroyed.
#include <cstdint>

class XDataResource;
class XDataResourceManager;

// Called with the changed resource and the registration's context; a negative result is a failure.
using DataUpdateCallback = int32_t (*)(XDataResource* resource, uintptr_t context);

class DataUpdateHook
{
public:
    int AddRef();
    // At zero the hook is unregistered and its record goes back to the pool.
    int Release();

    DataUpdateCallback GetCallback() const { return m_Callback; }
    uintptr_t GetContext() const { return m_Context; }
    // The slot of the resource the hook is registered on; 0xFFFF when it has none (any more).
    uint16_t GetSlot() const { return m_Slot; }
    DataUpdateHook* GetNext() const { return m_pNext; }
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool on) { m_Enabled = on; }
    uint32_t GetRefCount() const { return m_RefCount; }

private:
    friend class XDataResourceManager;
    friend class XDataResource;

    void ResetRecord()
    {
        m_Callback = nullptr;
        m_Slot = 0xFFFF;
        m_pNext = nullptr;
        m_Context = 0;
    }

    DataUpdateCallback m_Callback = nullptr;
    uint16_t m_Slot = 0xFFFF;
    DataUpdateHook* m_pNext = nullptr;
    uintptr_t m_Context = 0;
    uint32_t m_RefCount : 31 = 0;
    uint32_t m_Preserved : 1 = 0;
    bool m_Enabled = true;
    XDataResourceManager* m_pOwner = nullptr;
    uint32_t m_Index = 0; // position in the owner's pool
};
