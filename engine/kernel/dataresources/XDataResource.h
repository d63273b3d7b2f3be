#pragma once
// XDataResource: one named, typed value of the data resource manager. Its name, flags and value
// live in its value record (a container of the XResourceDetails family); the resource adds the
// section (the bank it belongs to), a plain reference count and its list of update hooks.
//
// Setters compare first: an equal value returns 1 (S_FALSE), changes nothing and runs no hooks;
// a float NaN never equals, so it always stores. Main thread only.
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/runtime/base/XUnknown.h"

#include <cstdint>

class DataUpdateHook;
class XContainer;
class XDataResource;
class XDataResourceManager;
class XResourceDetails;
class XString;
class XStringTable;

// The guard of an in-place edit of a stored container: ending it runs the resource's hooks.
// The guard holds one reference to the resource while it holds the edit, so the table cannot
// delete or rename the resource meanwhile, and a reset of the table cannot free it under the guard.
struct DataResourceEdit
{
    static constexpr uint32_t kEditTag = 58280;

    DataResourceEdit() = default;
    DataResourceEdit(const DataResourceEdit&) = delete;
    DataResourceEdit& operator=(const DataResourceEdit&) = delete;
    // A guard dropped with its edit still open lets go of the resource without running the hooks.
    ~DataResourceEdit();

    XDataResource* Resource = nullptr; // one reference held while set
    uint32_t Tag = 0;                  // kEditTag while the guard holds an edit

    // Runs the held resource's hooks, clears the guard, drops its reference and returns the
    // hooks' result (0 when it held nothing).
    int32_t EndEdit();
};

class XDataResource : public XUnknown
{
public:
    // Never answers: data resources are not engine objects.
    ZefResult QueryInterface(const ZefGuid& iid, void** out) override;
    // Both return the new count.
    int AddRef() override;
    int Release() override;
    virtual void Destroy();
    virtual DataResourceKind GetKind() const = 0;
    virtual const char* GetKindName() const;
    virtual const char* GetName() const;
    virtual uint32_t GetSection() const;
    virtual uint32_t GetFlags() const;
    virtual void SetName(const char* name);
    virtual void SetSection(uint32_t section);
    virtual void SetFlags(uint32_t flags);
    // Appends at the end of the list.
    virtual ZefResult AddHook(DataUpdateHook* hook);
    virtual ZefResult RemoveHook(DataUpdateHook* hook);
    // Calls each enabled hook in order; the last negative result, else 0.
    virtual int32_t RunHooks();
    virtual XResourceDetails* GetDetails() const { return m_pDetails; }

    // Typed access. A call that does not fit the kind returns E_FAIL (getters: 0 / null).
    int32_t GetInt() const; // int32 and uint32
    float GetFloat() const;
    // The stored vector (3 floats), colour (4 bytes) or string (the XString); null otherwise.
    const void* GetValuePtr() const;
    XContainer* GetContainer() const; // container and string-table kinds; not AddRef'd

    ZefResult SetInt(const int32_t* value); // int32 and uint32 (same 32 bits)
    ZefResult SetFloat(const float* value);
    ZefResult SetColor(const Color4ub* value);
    ZefResult SetVector(const float* value);
    ZefResult SetString(const char* value);
    // Returns the hooks' result when it stores, 1 when the value stays.
    ZefResult SetContainer(XContainer* object);
    // Ends an edit the guard holds on another resource, takes the guard and returns the stored
    // container (null for other kinds, which then take no guard).
    XContainer* BeginEdit(DataResourceEdit* guard);

    int GetRefCount() const { return int(m_RefCount); }
    DataUpdateHook* GetFirstHook() const { return m_pFirstHook; }

    // A new resource of the kind with a new value record; null for kDRK_Undefined.
    static XDataResource* Create(DataResourceKind kind);
    // Instances of the container kinds; the shared compare action lives while any does.
    static int GetContainerResourceCount();

protected:
    explicit XDataResource(XResourceDetails* details);
    virtual ~XDataResource();

private:
    friend class XDataResourceManager;
    XResourceDetails* m_pDetails;
    int16_t m_Section = -1;
    DataUpdateHook* m_pFirstHook = nullptr;
    uint32_t m_RefCount = 0;
};
