/*
 * Implements the typed value behind one resource name: reference counting, typed getters and
 * setters, update hooks and in-place edits. Create makes a value record and wraps it in a class
 * fixed to one kind; the accessors check that kind before they cast the record. A setter compares,
 * stores and then runs the hooks, while BeginEdit and EndEdit do the same around a change made
 * directly in a stored container, without the comparison. The container kinds share one graph
 * comparison, counted by their constructors and destructors.
 */
#include "engine/kernel/dataresources/XDataResource.h"

#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/kernel/dataresources/XResourceDetails.h"
#include "engine/kernel/dataresources/XStringTable.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/ZefGraphComparison.h"
#include "engine/runtime/memory/ZefHeap.h"

#include <cstring>
#include <new>

namespace {

// Indexed by the kind's number, so the rows must stay in the order of DataResourceKind. The table
// below has the same order and the same eight entries.
const char* const kDumpNames[] = {"int32",  "uint32",    "float32",     "vector",
                                  "string", "container", "stringTable", "color"};
const char* const kKindNames[] = {"Int32",  "Uint32",    "Float32",     "Vector",
                                  "String", "Container", "StringTable", "Color"};

// One graph comparison for all container resources: made with the first, dropped with the last.
ZefGraphComparison* s_pCompare = nullptr;
// String tables are counted here as well, since they store containers too.
int s_ContainerResources = 0;

template <DataResourceKind K> class XTypedDataResource final : public XDataResource
{
public:
    explicit XTypedDataResource(XResourceDetails* details) : XDataResource(details)
    {
        // The test is made at compile time, so the other six kinds never touch the counter or the
        // shared comparison.
        if constexpr (K == kDRK_Container || K == kDRK_StringTable) {
            if (s_ContainerResources++ == 0)
                s_pCompare = new ZefGraphComparison;
        }
    }
    ~XTypedDataResource() override
    {
        if constexpr (K == kDRK_Container || K == kDRK_StringTable) {
            if (--s_ContainerResources == 0) {
                delete s_pCompare;
                s_pCompare = nullptr;
            }
        }
    }
    DataResourceKind GetKind() const override { return K; }
};

// The record is made first, so a failure there leaves no storage behind. The object is built with
// placement new in heap storage, which Destroy undoes by hand; a plain delete would not match it.
template <DataResourceKind K> XDataResource* MakeResource(ZefClass& recordClass)
{
    ZefObjectBase* record = recordClass.CreateInstance();
    if (record == nullptr)
        return nullptr;
    void* storage = ZefAllocAligned(sizeof(XTypedDataResource<K>), 16);
    return new (storage) XTypedDataResource<K>(static_cast<XResourceDetails*>(record));
}

} // namespace

const char* DataResourceDumpName(int32_t kind)
{
    return kind >= 0 && kind < 8 ? kDumpNames[kind] : "Undefined";
}

const char* DataResourceKindName(int32_t kind)
{
    return kind >= 0 && kind < 8 ? kKindNames[kind] : "Undefined";
}

// Container and StringTable use the same record class, so the resource's kind is what separates
// them. The new resource has a count of 0 and the caller takes the first reference.
XDataResource* XDataResource::Create(DataResourceKind kind)
{
    switch (kind) {
    case kDRK_Int32:
        return MakeResource<kDRK_Int32>(XIntResourceDetails::sClass);
    case kDRK_Uint32:
        return MakeResource<kDRK_Uint32>(XUintResourceDetails::sClass);
    case kDRK_Float32:
        return MakeResource<kDRK_Float32>(XFloatResourceDetails::sClass);
    case kDRK_Vector:
        return MakeResource<kDRK_Vector>(XVectorResourceDetails::sClass);
    case kDRK_String:
        return MakeResource<kDRK_String>(XStringResourceDetails::sClass);
    case kDRK_Container:
        return MakeResource<kDRK_Container>(XContainerResourceDetails::sClass);
    case kDRK_StringTable:
        return MakeResource<kDRK_StringTable>(XContainerResourceDetails::sClass);
    case kDRK_Color:
        return MakeResource<kDRK_Color>(XColorResourceDetails::sClass);
    default:
        return nullptr;
    }
}

int XDataResource::GetContainerResourceCount()
{
    return s_ContainerResources;
}

XDataResource::XDataResource(XResourceDetails* details) : m_pDetails(details)
{
    m_pDetails->AddRef();
}

XDataResource::~XDataResource()
{
    if (m_pDetails != nullptr)
        m_pDetails->Release();
}

ZefResult XDataResource::QueryInterface(const ZefGuid&, void** out)
{
    if (out != nullptr)
        *out = nullptr;
    return E_FAIL;
}

int XDataResource::AddRef()
{
    return int(++m_RefCount);
}

int XDataResource::Release()
{
    // A count of 0 stays 0 instead of wrapping to 4294967295, and Destroy is not run a second
    // time.
    if (m_RefCount == 0)
        return 0;
    int count = int(--m_RefCount);
    if (count == 0)
        Destroy();
    return count;
}

void XDataResource::Destroy()
{
    // The destructor is virtual, so the typed class's part runs first and updates the container
    // count. The memory goes afterwards, and no member may be touched from then on.
    this->~XDataResource();
    ZefFree(this);
}

const char* XDataResource::GetKindName() const
{
    return DataResourceKindName(GetKind());
}

const char* XDataResource::GetName() const
{
    return m_pDetails->m_Name.GetText();
}

uint32_t XDataResource::GetSection() const
{
    // Going through 16 unsigned bits avoids sign extension: the initial -1 reads as 65535, not
    // 4294967295.
    return uint32_t(uint16_t(m_Section));
}

uint32_t XDataResource::GetFlags() const
{
    return m_pDetails->m_Flags;
}

void XDataResource::SetName(const char* name)
{
    m_pDetails->m_Name = name != nullptr ? name : "";
}

void XDataResource::SetSection(uint32_t section)
{
    // Only the low 16 bits are kept, so 65537 is stored as 1.
    m_Section = int16_t(uint16_t(section));
}

void XDataResource::SetFlags(uint32_t flags)
{
    m_pDetails->m_Flags = flags;
}

// The list takes no reference to the hook. Walking the links rather than the hooks lets an empty
// list and a tail be handled by the same assignment.
ZefResult XDataResource::AddHook(DataUpdateHook* hook)
{
    if (hook == nullptr)
        return E_POINTER;
    hook->m_pNext = nullptr;
    DataUpdateHook** link = &m_pFirstHook;
    while (*link != nullptr)
        link = &(*link)->m_pNext;
    *link = hook;
    return S_OK;
}

ZefResult XDataResource::RemoveHook(DataUpdateHook* hook)
{
    // The link that leads to the hook is rewritten in place, so removing the first one needs no
    // special case. It must be rewritten before the hook's own next pointer is cleared.
    for (DataUpdateHook** link = &m_pFirstHook; *link != nullptr; link = &(*link)->m_pNext) {
        if (*link == hook) {
            *link = hook->m_pNext;
            hook->m_pNext = nullptr;
            return S_OK;
        }
    }
    ZefReportError("Error removing update hook - hook not found!\n");
    return E_FAIL;
}

int32_t XDataResource::RunHooks()
{
    // Without hooks the count is left alone. A fresh resource still at 0 would otherwise be
    // destroyed by the Release at the end.
    if (m_pFirstHook == nullptr)
        return 0;
    int32_t result = 0;
    // The resource and each hook stay alive through their callback, which may let go of either.
    AddRef();
    DataUpdateHook* hook = m_pFirstHook;
    while (hook != nullptr) {
        hook->AddRef();
        if (hook->m_Enabled && hook->m_Callback != nullptr) {
            int32_t r = hook->m_Callback(this, hook->m_Context);
            // Positive answers are dropped and a later failure replaces an earlier one: -1, 5, -2
            // gives -2.
            if (r < 0)
                result = r;
        }
        // The next pointer is read after the callback, so a hook appended by it is still reached,
        // and before the release, which may return this record to the pool.
        DataUpdateHook* next = hook->m_pNext;
        hook->Release();
        hook = next;
    }
    Release();
    return result;
}

int32_t XDataResource::GetInt() const
{
    if (GetKind() == kDRK_Int32)
        return static_cast<XIntResourceDetails*>(m_pDetails)->m_Value;
    // The bits are passed on unchanged, so a stored 4294967295 comes out as -1; a caller that
    // casts back gets the original value.
    if (GetKind() == kDRK_Uint32)
        return int32_t(static_cast<XUintResourceDetails*>(m_pDetails)->m_Value);
    return 0;
}

float XDataResource::GetFloat() const
{
    return GetKind() == kDRK_Float32 ? static_cast<XFloatResourceDetails*>(m_pDetails)->m_Value : 0.0f;
}

const void* XDataResource::GetValuePtr() const
{
    switch (GetKind()) {
    case kDRK_Vector:
        return static_cast<XVectorResourceDetails*>(m_pDetails)->m_Value;
    case kDRK_Color:
        return static_cast<XColorResourceDetails*>(m_pDetails)->m_Value;
    case kDRK_String:
        return &static_cast<XStringResourceDetails*>(m_pDetails)->m_Value;
    default:
        return nullptr;
    }
}

XContainer* XDataResource::GetContainer() const
{
    if (GetKind() == kDRK_Container || GetKind() == kDRK_StringTable)
        return static_cast<XContainerResourceDetails*>(m_pDetails)->m_Value;
    return nullptr;
}

ZefResult XDataResource::SetInt(const int32_t* value)
{
    if (value == nullptr)
        return E_POINTER;
    // Both integer kinds are handled as the same 32 bits, so one comparison and one store serve
    // them: -1 set on a uint32 resource becomes 4294967295.
    uint32_t* stored;
    if (GetKind() == kDRK_Int32)
        stored = reinterpret_cast<uint32_t*>(&static_cast<XIntResourceDetails*>(m_pDetails)->m_Value);
    else if (GetKind() == kDRK_Uint32)
        stored = &static_cast<XUintResourceDetails*>(m_pDetails)->m_Value;
    else
        return E_FAIL;
    uint32_t bits;
    std::memcpy(&bits, value, sizeof bits);
    if (*stored == bits)
        return S_FALSE;
    *stored = bits;
    // The hooks' result is dropped and a stored value answers S_OK, unlike SetContainer, which
    // passes that result on.
    RunHooks();
    return S_OK;
}

ZefResult XDataResource::SetFloat(const float* value)
{
    if (value == nullptr)
        return E_POINTER;
    if (GetKind() != kDRK_Float32)
        return E_FAIL;
    float& stored = static_cast<XFloatResourceDetails*>(m_pDetails)->m_Value;
    // Zero and negative zero compare equal, so setting one over the other changes nothing.
    if (stored == *value) // a NaN never equals, so it always stores
        return S_FALSE;
    stored = *value;
    RunHooks();
    return S_OK;
}

ZefResult XDataResource::SetColor(const Color4ub* value)
{
    if (value == nullptr)
        return E_POINTER;
    if (GetKind() != kDRK_Color)
        return E_FAIL;
    uint8_t* stored = static_cast<XColorResourceDetails*>(m_pDetails)->m_Value;
    if (std::memcmp(stored, value, 4) == 0)
        return S_FALSE;
    std::memcpy(stored, value, 4);
    RunHooks();
    return S_OK;
}

ZefResult XDataResource::SetVector(const float* value)
{
    if (value == nullptr)
        return E_POINTER;
    if (GetKind() != kDRK_Vector)
        return E_FAIL;
    float* stored = static_cast<XVectorResourceDetails*>(m_pDetails)->m_Value;
    // One differing component is enough to store all three.
    if (stored[0] == value[0] && stored[1] == value[1] && stored[2] == value[2])
        return S_FALSE;
    stored[0] = value[0];
    stored[1] = value[1];
    stored[2] = value[2];
    RunHooks();
    return S_OK;
}

ZefResult XDataResource::SetString(const char* value)
{
    if (GetKind() != kDRK_String)
        return E_FAIL;
    if (value == nullptr)
        value = "";
    XString& stored = static_cast<XStringResourceDetails*>(m_pDetails)->m_Value;
    if (std::strcmp(stored.GetText(), value) == 0)
        return S_FALSE;
    // A text that the string refuses ends here, before any hook runs.
    if (ZefFailed(stored.Assign(value)))
        return E_FAIL;
    RunHooks();
    return S_OK;
}

// Stores a clone, so later changes to the given object do not reach the resource. A stored graph
// with equal content is kept, and pointers to it stay good.
ZefResult XDataResource::SetContainer(XContainer* object)
{
    if (GetKind() != kDRK_Container && GetKind() != kDRK_StringTable)
        return E_FAIL;
    auto* record = static_cast<XContainerResourceDetails*>(m_pDetails);
    XContainer* stored = record->m_Value;
    if (object == stored)
        return S_FALSE;
    if (object == nullptr) {
        record->SetValue(nullptr);
        return ZefResult(RunHooks());
    }
    // The comparison is shared by all container resources, so its reference is set for this one
    // call and cleared again straight after.
    if (stored != nullptr && s_pCompare != nullptr) {
        s_pCompare->SetReference(stored);
        ZefResult compared = s_pCompare->Compare(object);
        s_pCompare->SetReference(nullptr);
        if (compared == 0)
            return S_FALSE;
    }
    // The clone is made before the record is touched, so a failed clone leaves the old value in
    // place.
    XContainer* copy = XContainer::Clone(object);
    if (copy == nullptr)
        return E_FAIL;
    record->SetValue(copy);
    return ZefResult(RunHooks());
}

XContainer* XDataResource::BeginEdit(DataResourceEdit* guard)
{
    if (guard == nullptr)
        return nullptr;
    if (GetKind() != kDRK_Container && GetKind() != kDRK_StringTable)
        return nullptr;
    // Beginning again with a guard that already holds this resource takes no second reference,
    // which matches the single Release in EndEdit.
    if (guard->Resource != this) {
        // Held first: the other resource's hooks may let go of this one.
        AddRef();
        if (guard->Resource != nullptr)
            guard->EndEdit();
        guard->Resource = this;
    }
    guard->Tag = DataResourceEdit::kEditTag;
    // This may be null when the resource stores no container yet; the edit is open all the same.
    return static_cast<XContainerResourceDetails*>(m_pDetails)->m_Value;
}

DataResourceEdit::~DataResourceEdit()
{
    if (XDataResource* resource = Resource) {
        Resource = nullptr;
        resource->Release();
    }
}

int32_t DataResourceEdit::EndEdit()
{
    // The guard is emptied before the hooks run, so a hook that begins a new edit with the same
    // guard does not have it wiped afterwards.
    XDataResource* resource = Resource;
    Resource = nullptr;
    Tag = 0;
    if (resource == nullptr)
        return 0;
    // Hooks belong to the table slot: a resource that left the table while the edit was open had
    // them detached then, so it runs none here, and this release is its last.
    int32_t result = resource->RunHooks();
    resource->Release();
    return result;
}
