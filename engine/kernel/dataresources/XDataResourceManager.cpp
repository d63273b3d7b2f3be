/*
 * Keeps named values in a fixed table of slots and finds them by name. A lookup tries a small
 * cache keyed by the text's address, then the name index; on a miss it works out the slot a new
 * value would take, which the add methods fill through Insert. Slots, name hashes, index,
 * tombstones and free count describe one table and must change together. A slot owns one reference
 * to its resource, and deleting or renaming is refused while others hold more. Hooks come from a
 * fixed pool, go back to it on their last release, and carry the slot number of their resource.
 */
#include "engine/kernel/dataresources/XDataResourceManager.h"

#include "engine/kernel/KernelSettings.h"
#include "engine/kernel/dataresources/DataResourceTableGeneration.h"
#include "engine/kernel/dataresources/XDataBankReadHandlers.h"
#include "engine/kernel/dataresources/XResourceDetails.h"
#include "engine/kernel/dataresources/XStringTable.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/text/ZefNameHash.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {
constexpr ZefGuid kManagerGuid = XDataResourceManager::kClassGuid;
// The one manager while it exists; read on every access to a data value.
std::atomic<XDataResourceManager*> s_pManager{nullptr};

// Installed as the class's create function while a manager exists, so creating the class again
// hands out that one.
ZefObjectBase* ExistingManager()
{
    return s_pManager.load(std::memory_order_acquire);
}

// value mod divisor for a 32-bit value, with reciprocal = UINT64_MAX / divisor + 1 (exact for
// every 32-bit value and divisor).
uint32_t FastMod(uint32_t value, uint64_t reciprocal, uint32_t divisor)
{
    // The low 64 bits hold the fraction of value / divisor, and multiplying by the divisor brings
    // the remainder into the upper half. For 7 and 3 the fraction is about one third, and times 3
    // that gives 1. With divisor 1 the reciprocal wraps to 0 and so does the result, which is
    // right for any value.
    const uint64_t low = reciprocal * value;
    return uint32_t((static_cast<unsigned __int128>(low) * divisor) >> 64);
}
} // namespace

ZEF_IMPLEMENT_CLASS(XDataResourceManager, ZefNoParent, .Kind = kZefKindSingleton)

ZEF_BEGIN_INTERFACE_MAP(XDataResourceManager)
ZEF_INTERFACE_ENTRY(XDataResourceManager, ZefObjectBase)
ZEF_END_INTERFACE_MAP()

namespace {
uint32_t s_tableGeneration = 1;

// The table's values have joined, left or moved: handles look their names up again.
void TableChanged()
{
    // The number skips 0 when it wraps: after 4294967295 comes 1, so 0 never names a state of the
    // table.
    if (++s_tableGeneration == 0)
        s_tableGeneration = 1;
}
} // namespace

uint32_t ZefDataResourceTableGeneration()
{
    return s_tableGeneration;
}

// Makes the manager at most once: a repeated call finds the stored pointer and returns it. The
// release store pairs with the acquire loads, so a thread that sees the pointer also sees the
// finished object.
ZefObjectBase* XDataResourceManager::MakeManager()
{
    if (XDataResourceManager* existing = s_pManager.load(std::memory_order_acquire))
        return existing;
    auto* manager = static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(sClass));
    s_pManager.store(manager, std::memory_order_release);
    // The core's service table holds the manager from now on.
    (void)ZefGetCore()->RegisterService(kManagerGuid,
                                        static_cast<ZefObjectBase*>(manager)); // cannot fail for an object
    // From here on a create through the class answers with this manager; the destructor puts the
    // ordinary create function back.
    sClass.SetCreateFunction(&ExistingManager);
    return manager;
}

XDataResourceManager* ZefGetDataResourceManager()
{
    // While the manager lives the core's service table answers with it (nothing else is
    // registered under its class GUID, and a create hands out the existing one): it is given
    // without taking the table's lock. Otherwise the core finds or makes one.
    if (XDataResourceManager* manager = s_pManager.load(std::memory_order_acquire))
        return manager;
    return static_cast<XDataResourceManager*>(static_cast<ZefObjectBase*>(ZefGetCore()->GetService(kManagerGuid)));
}

// ---------------------------------------------------------------------------------------------
// Hook records

int DataUpdateHook::AddRef()
{
    m_RefCount = m_RefCount + 1;
    return int(m_RefCount);
}

// Hooks are records of the manager's pool, so the last release hands the record back instead of
// deleting it. The test for 0 keeps a surplus release from returning the same record twice, which
// would let two registrations share it.
int DataUpdateHook::Release()
{
    if (m_RefCount == 0)
        return 0;
    m_RefCount = m_RefCount - 1;
    int count = int(m_RefCount);
    if (count == 0 && m_pOwner != nullptr)
        m_pOwner->ReleaseHook(this);
    return count;
}

void XDataResourceManager::ReleaseHook(DataUpdateHook* hook)
{
    // A hook whose resource left the table was detached then and has no slot any more.
    if (XDataResource* resource = SlotResource(hook->m_Slot)) {
        // Unlinking comes before the record is reset, because it still needs the hook's next
        // pointer.
        for (DataUpdateHook** link = &resource->m_pFirstHook; *link != nullptr; link = &(*link)->m_pNext) {
            if (*link == hook) {
                *link = hook->m_pNext;
                break;
            }
        }
    }
    hook->ResetRecord();
    hook->m_Enabled = true;
    // The free list is a stack, so the record returned last is handed out first.
    m_FreeHooks.push_back(hook->m_Index);
}

// Takes the hooks off a resource that leaves the table. They are not released, since the list held
// no reference to them; whoever holds one keeps a hook that belongs to no slot, and its last
// release then just refills the pool.
void XDataResourceManager::DetachHooks(XDataResource* resource)
{
    DataUpdateHook* hook = resource->m_pFirstHook;
    resource->m_pFirstHook = nullptr;
    while (hook != nullptr) {
        DataUpdateHook* next = hook->m_pNext;
        hook->m_pNext = nullptr;
        hook->m_Slot = kNoSlot;
        hook = next;
    }
}

// Hooks find their resource by slot number, so after a rename the number must follow, or the last
// release would search the wrong slot's list.
void XDataResourceManager::MoveHooks(XDataResource* resource, uint16_t slot)
{
    for (DataUpdateHook* hook = resource->m_pFirstHook; hook != nullptr; hook = hook->m_pNext)
        hook->m_Slot = slot;
}

// ---------------------------------------------------------------------------------------------
// Construction

XDataResourceManager::XDataResourceManager()
{
    uint32_t instances = KernelSetting("DRM.MaxInstances", 3000);
    uint32_t hooks = KernelSetting("DRM.MaxHooks", 256);
    MakeTables(instances, hooks);
    m_pReadHandlers = new XDataBankReadHandlers(this);
}

XDataResourceManager::~XDataResourceManager()
{
    (void)Reset(); // nothing to tell from a destructor
    // The order matters: Reset releases the resources and detaches their hooks while the tables
    // still stand, and only then are the tables emptied and the hooks cut off from this owner.
    FreeTables();
    delete m_pReadHandlers;
    // Only the manager that is currently published withdraws itself. Clearing the pointer and
    // restoring the create function lets a new one be made later.
    if (s_pManager.load(std::memory_order_acquire) == this) {
        s_pManager.store(nullptr, std::memory_order_release);
        sClass.SetCreateFunction(&XDataResourceManager::CreateObject);
    }
}

// Builds empty tables of the given sizes, replacing whatever was there, so it may run only while
// no resource and no hook is in use. The constructor and SetCapacities keep to that.
void XDataResourceManager::MakeTables(uint32_t maxInstances, uint32_t maxHooks)
{
    // At least one slot is needed, since the count is the divisor for the reciprocal below and for
    // the home slot of a name.
    if (maxInstances < 1)
        maxInstances = 1;
    if (maxInstances > kMaxInstancesLimit)
        maxInstances = kMaxInstancesLimit;
    m_MaxInstances = maxInstances;
    m_SlotReciprocal = UINT64_MAX / maxInstances + 1;
    m_Slots.assign(maxInstances, nullptr);
    m_NameHashes.assign(maxInstances, 0);
    m_Index.Reset(maxInstances);
    m_Tombstones.assign(maxInstances, 0);
    m_FreeCount = maxInstances;
    m_MaxHooks = maxHooks;
    // Hooks are given out as pointers into this vector, so replacing or growing it while one is
    // held would leave that pointer dangling.
    m_Hooks = std::vector<DataUpdateHook>(maxHooks);
    m_FreeHooks.clear();
    m_FreeHooks.reserve(maxHooks);
    // Taken from the top: record 0 is handed out first.
    for (uint32_t i = maxHooks; i-- > 0;)
        m_FreeHooks.push_back(i);
    // The owner and the index are what Release and ReleaseHook need to put a record back where it
    // came from.
    for (uint32_t i = 0; i < maxHooks; ++i) {
        m_Hooks[i].m_pOwner = this;
        m_Hooks[i].m_Index = i;
    }
    ResetCache();
}

void XDataResourceManager::FreeTables()
{
    TableChanged();
    m_Slots.clear();
    m_NameHashes.clear();
    m_Index.Reset(0);
    m_Tombstones.clear();
    // Hooks still held outside forget their owner, so their last Release touches nothing.
    for (DataUpdateHook& hook : m_Hooks)
        hook.m_pOwner = nullptr;
    m_FreeHooks.clear();
}

ZefResult XDataResourceManager::SetCapacities(uint32_t maxInstances, uint32_t maxHooks)
{
    // Sizes may change only while the table is empty and every hook is back in the pool.
    if (GetResourceCount() != 0 || m_FreeHooks.size() != m_MaxHooks)
        return E_FAIL;
    // A size out of range is refused here, whereas MakeTables would silently clamp it.
    if (maxInstances < 1 || maxInstances > kMaxInstancesLimit)
        return E_INVALIDARG;
    MakeTables(maxInstances, maxHooks);
    std::fill(m_Tombstones.begin(), m_Tombstones.end(), 0);
    return S_OK;
}

void XDataResourceManager::ResetCache()
{
    // Resetting the cache also moves the generation, so callers that empty or move a slot need no
    // separate call for that.
    TableChanged();
    for (CacheEntry& entry : m_Cache) {
        entry.Text = nullptr;
        entry.Slot = kNoSlot;
    }
}

// ---------------------------------------------------------------------------------------------
// Life cycle

ZefResult XDataResourceManager::Initialise()
{
    // A second call fails until Reset has cleared the flag.
    if (m_Initialised)
        return E_FAIL;
    m_Initialised = true;
    return S_OK;
}

ZefResult XDataResourceManager::Shutdown()
{
    return m_Initialised ? E_NOTIMPL : E_FAIL;
}

ZefResult XDataResourceManager::Reset()
{
    // The walk ends at the last value held (the table may be large and hold few).
    XDataResource** const slots = m_Slots.data();
    const size_t slotCount = m_Slots.size();
    // Counting down from the number of filled slots lets the loop stop early: with 3 values among
    // 3000 slots it ends right after the third.
    uint32_t held = m_MaxInstances - m_FreeCount;
    for (size_t i = 0; held != 0 && i < slotCount; ++i) {
        if (XDataResource* resource = slots[i]) {
            // The slot is emptied before the release. Unlike DeleteAt, this does not refuse a
            // resource that is held elsewhere: it leaves the table without its hooks and lives on
            // until its last holder lets go.
            slots[i] = nullptr;
            DetachHooks(resource);
            resource->Release();
            --held;
        }
    }
    // With the tombstones gone too, each name starts again from its home slot, as in a new table.
    std::fill(m_Tombstones.begin(), m_Tombstones.end(), uint8_t(0));
    m_Index.Clear();
    m_FreeCount = m_MaxInstances;
    ResetCache();
    m_Initialised = false;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Lookup

ZefResult XDataResourceManager::FindResource(const XString& name, uint16_t* slot, bool adding)
{
    return FindResource(name.GetText(), slot, adding);
}

// On success the slot is that of the resource. On failure it is the slot where the name could be
// added, or kNoSlot when there is none to offer, so callers that add must check it even after a
// failure. Adding changes which free slot is chosen and whether a full table is reported.
ZefResult XDataResourceManager::FindResource(const char* text, uint16_t* slot, bool adding)
{
    if (text == nullptr) {
        *slot = kNoSlot;
        return E_FAIL;
    }
    // The cache is keyed by the address of the text, not its content, so it pays off for callers
    // that pass the same buffer again.
    CacheEntry& cached = m_Cache[ZefAddressByteSum(text) & 0xFF];
    // The address alone proves nothing, because the buffer may have been filled with another text
    // since. The slot must be in use and its current name must equal the text before the entry is
    // believed.
    if (cached.Text == text && cached.Slot < m_MaxInstances) {
        XDataResource* resource = m_Slots[cached.Slot];
        if (resource != nullptr && std::strcmp(resource->m_pDetails->m_Name.GetText(), text) == 0) {
            *slot = cached.Slot;
            return S_OK;
        }
    }

    const size_t length = std::strlen(text);
    // The index narrows the search by hash, and the lambda confirms the name itself, as two names
    // may share a hash. It dereferences the slot unchecked, so a slot must leave the index
    // whenever it is emptied.
    const uint32_t found = m_Index.Find(ZefNameIndex::Hash(text, length), [this, text, length](uint32_t at) {
        const XString& stored = m_Slots[at]->m_pDetails->m_Name;
        return ZefNameIndex::SameName(stored.GetText(), size_t(stored.GetLength()), text, length);
    });
    if (found != ZefNameIndex::kNone) {
        // Only found names enter the cache, so adding a name later cannot be hidden by a
        // remembered miss.
        cached.Text = text;
        cached.Slot = uint16_t(found);
        *slot = uint16_t(found);
        return S_OK;
    }
    return FreeSlotFor(text, slot, adding);
}

// The result is a failure on every path, since the name is known to be missing; the answer lies in
// the slot.
ZefResult XDataResourceManager::FreeSlotFor(const char* text, uint16_t* slot, bool adding)
{
    // The name's place follows from its hash: the first slot from its home slot on that holds no
    // resource. A deleted slot is taken before an empty one further along (the name is known to
    // be missing, so it cannot be shadowed); a plain lookup answers a deleted slot only when an
    // empty one follows, as a search that walked past it would.
    const uint32_t home = FastMod(ZefNameHash(text), m_SlotReciprocal, m_MaxInstances);
    uint32_t firstFree = kNoSlot;
    uint32_t at = home;
    // The walk makes at most one round and wraps after the last slot. Take five slots, home 3,
    // slot 3 in use, slot 4 deleted and slot 0 empty. An add stops at 4 and takes it. A plain
    // lookup goes on to 0, finds it empty and then answers 4 as well; had no empty slot followed,
    // it would answer kNoSlot.
    for (uint32_t probe = 0; probe < m_MaxInstances; ++probe, at = at + 1 < m_MaxInstances ? at + 1 : 0) {
        if (m_Slots[at] != nullptr)
            continue;
        if (m_Tombstones[at] == 0) {
            *slot = uint16_t(firstFree != kNoSlot ? firstFree : at);
            return E_FAIL;
        }
        if (firstFree == kNoSlot) {
            firstFree = at;
            if (adding)
                break;
        }
    }
    if (adding && firstFree != kNoSlot) {
        *slot = uint16_t(firstFree);
        return E_FAIL;
    }
    // An add gets here only when all slots are in use, since an empty or a deleted one would have
    // been taken above.
    if (adding) {
        ZefReportError("XDataResourceManager::FindResource out of resource indices.  Increase 'DRM.MaxInstances'.");
        ZefReportError("\r\n");
    }
    *slot = kNoSlot;
    return E_FAIL;
}

void XDataResourceManager::PlaceName(uint16_t slot, const char* text)
{
    // The hash is kept beside the slot so that the entry can be removed from the index later
    // without the name.
    m_NameHashes[slot] = ZefNameIndex::Hash(text);
    m_Index.Add(m_NameHashes[slot], slot);
}

// ---------------------------------------------------------------------------------------------
// Adding

XDataResource* XDataResourceManager::Insert(const XString& name, uint16_t slot, DataResourceKind kind)
{
    XDataResource* resource = XDataResource::Create(kind);
    // Creation may fail, so it comes before any change to the table. The slot must be a free one,
    // as FindResource gives it when adding.
    if (resource == nullptr)
        return nullptr;
    resource->AddRef(); // the slot's reference
    // The slot is filled before the index learns of it, because the index search reads names
    // through the slots.
    m_Slots[slot] = resource;
    TableChanged();
    PlaceName(slot, name.GetText());
    m_Tombstones[slot] = 0;
    // The record shares the caller's text buffer, so lookups with copies of it hit the cache.
    resource->GetDetails()->m_Name = name;
    --m_FreeCount;
    return resource;
}

// More than a check: the move flag writes the new section into the resource before the comparison,
// and the keep flag replaces the caller's value with the resource's own, so either one makes the
// test pass. With both set the resource's section is copied out and written back, and nothing
// changes. With neither, the low 16 bits must agree.
bool XDataResourceManager::CheckSection(XDataResource* resource, uint32_t* section, uint32_t flags)
{
    if (flags & kADR_KeepSection)
        *section = resource->GetSection();
    if (flags & kADR_MoveSection)
        resource->SetSection(*section);
    return uint16_t(*section) == uint16_t(resource->GetSection());
}

// The common path of the kinds whose value goes in through one setter. An existing name needs the
// overwrite flag, the same kind and an agreeing section; its stored flags stay as they are. A new
// name is inserted first and then given its value.
template <class Setter>
ZefResult XDataResourceManager::AddPlain(const XString& name, DataResourceKind kind, uint32_t section, uint32_t flags,
                                         Setter set)
{
    uint16_t slot;
    if (ZefSucceeded(FindResource(name, &slot, true))) {
        XDataResource* resource = m_Slots[slot];
        if (!(flags & kADR_Overwrite)) {
            ZefReportErrorF("DRM::AddResource - attempting to add a new resource with the same name as an existing "
                            "resource - specify the kADR_Overwrite flag if this is intentional! : %s\n",
                            name.GetText());
            return E_FAIL;
        }
        if (resource->GetKind() != kind) {
            ZefReportErrorF("DRM::AddResource - resource types differ when re-adding resource : %s\n", name.GetText());
            ZefReportErrorF("    was %s now %s\n", resource->GetKindName(), DataResourceKindName(kind));
            return E_FAIL;
        }
        uint32_t wanted = section;
        if (!CheckSection(resource, &wanted, flags)) {
            ZefReportErrorF("DRM::AddResource - section changed when re-adding resource : %s\n", name.GetText());
            ZefReportErrorF("    was %u now %u\n", resource->GetSection(), uint32_t(uint16_t(wanted)));
            return E_FAIL;
        }
        // The setter's own answer is passed on, so the caller sees S_FALSE when the value was
        // already the same.
        return set(resource);
    }
    if (slot == kNoSlot)
        return E_FAIL;
    XDataResource* resource = Insert(name, slot, kind);
    if (resource == nullptr)
        return E_FAIL;
    // A value the new resource refuses leaves no resource behind.
    const ZefResult r = set(resource);
    if (ZefFailed(r)) {
        (void)DeleteResource(name);
        return r;
    }
    // The setter may have answered S_FALSE because the value equals the one the new record starts
    // with. That is no failure, and the add still answers S_OK.
    resource->SetSection(section);
    // The overwrite flag is a request to this call and not a property of the value, so it is not
    // stored.
    resource->SetFlags(flags & ~kADR_Overwrite);
    return S_OK;
}

ZefResult XDataResourceManager::AddResource(const XString& name, const Color4ub* value, uint32_t section,
                                            uint32_t flags)
{
    if (value == nullptr)
        return E_POINTER;
    return AddPlain(name, kDRK_Color, section, flags, [value](XDataResource* r) { return r->SetColor(value); });
}

ZefResult XDataResourceManager::AddResource(const XString& name, XStringTable* table, uint32_t section, uint32_t flags)
{
    // The table is held in a container record of its own kind; a null table adds an empty one.
    ZefPtr<XStringTable> given(table);
    if (!given)
        given = static_cast<XStringTable*>(XStringTable::sClass.CreateInstance());
    if (!given)
        return E_FAIL;
    XStringTable* object = given.Get();
    return AddPlain(name, kDRK_StringTable, section, flags, [object](XDataResource* r) -> ZefResult {
        // A resource without a table, such as one just inserted, gets a clone straight into its
        // record, with no comparison and no hooks. One that has a table goes through SetContainer,
        // which keeps an equal table and runs the hooks after a change.
        if (r->GetContainer() == nullptr) {
            ZefPtr<XContainer> copy(XContainer::Clone(object));
            if (!copy)
                return E_FAIL;
            static_cast<XContainerResourceDetails*>(r->GetDetails())->SetValue(copy.Get());
            return S_OK;
        }
        // A refusal stays a refusal; a hook's own positive answers count as a plain success.
        const ZefResult set = r->SetContainer(object);
        return set == S_FALSE || ZefFailed(set) ? set : S_OK;
    });
}

ZefResult XDataResourceManager::AddResource(const XString& name, const char* value, uint32_t section, uint32_t flags)
{
    uint16_t slot;
    if (ZefSucceeded(FindResource(name, &slot, true))) {
        XDataResource* resource = m_Slots[slot];
        // Strings are always overwritten.
        if (resource->GetKind() != kDRK_String) {
            ZefReportErrorF("Resource has changed type on adding: %s\n", name.GetText());
            return E_FAIL;
        }
        // Here the move flag wins when both section flags are given, and the resource moves; in
        // CheckSection that same pair leaves the section alone.
        if (flags & kADR_MoveSection)
            resource->SetSection(section);
        else if (!(flags & kADR_KeepSection) && uint16_t(section) != uint16_t(resource->GetSection())) {
            ZefReportErrorF("Section differs on adding resource: %s, was %u now %u\n", name.GetText(),
                            resource->GetSection(), uint32_t(uint16_t(section)));
            return E_FAIL;
        }
        return resource->SetString(value);
    }
    if (slot == kNoSlot)
        return E_FAIL;
    XDataResource* resource = Insert(name, slot, kDRK_String);
    if (resource == nullptr)
        return E_FAIL;
    // A text the string refuses (too long: reported) leaves no resource behind.
    const ZefResult r = resource->SetString(value);
    if (ZefFailed(r)) {
        (void)DeleteResource(name);
        return r;
    }
    resource->SetSection(section);
    // None of the three request flags is kept in the record.
    resource->SetFlags(flags & ~(kADR_Overwrite | kADR_KeepSection | kADR_MoveSection));
    return S_OK;
}

ZefResult XDataResourceManager::AddResource(const XString& name, const float* vector, uint32_t section, uint32_t flags)
{
    if (vector == nullptr)
        return E_POINTER;
    return AddPlain(name, kDRK_Vector, section, flags, [vector](XDataResource* r) { return r->SetVector(vector); });
}

ZefResult XDataResourceManager::AddResource(const XString& name, float value, uint32_t section, uint32_t flags)
{
    return AddPlain(name, kDRK_Float32, section, flags, [&value](XDataResource* r) { return r->SetFloat(&value); });
}

ZefResult XDataResourceManager::AddResource(const XString& name, uint32_t value, uint32_t section, uint32_t flags)
{
    // The value travels as signed bits: 4294967295 becomes -1 here and is stored again as the same
    // 32 bits.
    int32_t bits = int32_t(value);
    return AddPlain(name, kDRK_Uint32, section, flags, [&bits](XDataResource* r) { return r->SetInt(&bits); });
}

ZefResult XDataResourceManager::AddResource(const XString& name, int32_t value, uint32_t section, uint32_t flags)
{
    return AddPlain(name, kDRK_Int32, section, flags, [&value](XDataResource* r) { return r->SetInt(&value); });
}

ZefResult XDataResourceManager::AddResource(const XString& name, XContainer* object, uint32_t section, uint32_t flags)
{
    return AddContainerKind(name, object, kDRK_Container, section, flags);
}

// A new name gets a fresh instance of the object's class with the fields copied in, so the table
// does not share the caller's object. For an existing name the fields are copied into the stored
// container, unless the replace flag asks for the given object itself to be stored. A null object
// adds an empty resource or clears an existing one.
ZefResult XDataResourceManager::AddContainerKind(const XString& name, XContainer* object, DataResourceKind kind,
                                                 uint32_t section, uint32_t flags)
{
    // A given object that nothing else holds goes when the add is done.
    ZefPtr<XContainer> given(object);
    uint16_t slot;
    if (ZefFailed(FindResource(name, &slot, true))) {
        if (slot == kNoSlot)
            return E_FAIL;
        XContainer* stored = nullptr;
        if (object != nullptr) {
            // The instance is made and checked before Insert, so a class that yields no container
            // leaves the table as it was.
            ZefObjectBase* created = object->GetClass()->CreateInstance();
            ZefPtr<XContainer> asContainer = ZefQuery<XContainer>(created);
            if (!asContainer) {
                // An instance that nobody holds yet is destroyed by taking one reference and
                // dropping it again.
                if (created != nullptr && created->GetRefCount() == 0) {
                    created->AddRef();
                    created->Release();
                }
                ZefReportErrorF("The container resource has changed type: %s\n", name.GetText());
                return E_FAIL;
            }
            stored = asContainer.Get();
            XDataResource* resource = Insert(name, slot, kind);
            if (resource == nullptr)
                return E_FAIL;
            static_cast<XContainerResourceDetails*>(resource->GetDetails())->SetValue(stored);
            // The guard holds a reference during the copy, and EndEdit must give it back, since a
            // resource held more than once can be neither deleted nor renamed.
            DataResourceEdit edit;
            const ZefResult copied = XContainer::CopyFields(resource->BeginEdit(&edit), object);
            edit.EndEdit();
            resource->SetSection(section);
            resource->SetFlags(flags);
            return ZefFailed(copied) ? copied : S_OK;
        }
        XDataResource* resource = Insert(name, slot, kind);
        if (resource == nullptr)
            return E_FAIL;
        resource->SetSection(section);
        resource->SetFlags(flags);
        return S_OK;
    }

    XDataResource* resource = m_Slots[slot];
    // Either container kind is accepted here, whichever one was asked for; the resource keeps the
    // kind it was created with.
    if (resource->GetKind() != kDRK_Container && resource->GetKind() != kDRK_StringTable) {
        ZefReportErrorF("The existing resource is not a container in AddResource: %s\n", name.GetText());
        return E_FAIL;
    }
    uint32_t wanted = section;
    if (!CheckSection(resource, &wanted, flags)) {
        // Said as the other kinds say it: a bank load into another section must not drop
        // records without a word.
        ZefReportErrorF("DRM::AddResource - section changed when re-adding resource : %s\n", name.GetText());
        ZefReportErrorF("    was %u now %u\n", resource->GetSection(), uint32_t(uint16_t(wanted)));
        return E_FAIL;
    }
    if (!(flags & kADR_Overwrite)) {
        ZefReportErrorF("Failed to add data resource %s - resource already exists!\n", name.GetText());
        return E_FAIL;
    }
    auto* record = static_cast<XContainerResourceDetails*>(resource->GetDetails());
    // Clearing and replacing write to the record directly and run no hooks; only the field copy at
    // the end does, through its edit guard.
    if (object == nullptr) {
        record->SetValue(nullptr);
        return S_OK;
    }
    // The given object itself is stored, so the caller and the resource share it afterwards. An
    // empty resource takes an object of any class; a filled one accepts just the class it already
    // holds.
    if (flags & kADR_ReplaceObject) {
        if (record->m_Value != nullptr && record->m_Value->GetClass() != object->GetClass()) {
            ZefReportErrorF("The container resource has changed type: %s\n", name.GetText());
            return E_FAIL;
        }
        record->SetValue(object);
        return S_OK;
    }
    // An empty resource first gets an instance of the object's class, so that the class test and
    // the copy below treat both cases alike.
    if (record->m_Value == nullptr) {
        ZefPtr<XContainer> fresh = ZefQuery<XContainer>(object->GetClass()->CreateInstance());
        if (!fresh)
            return E_FAIL;
        record->SetValue(fresh.Get());
    }
    if (record->m_Value->GetClass() != object->GetClass()) {
        ZefReportErrorF("The container resource has changed type: %s\n", name.GetText());
        return E_FAIL;
    }
    // Copying into the stored container keeps its address, so pointers handed out earlier go on
    // showing the current value. No comparison is made, so the hooks run even when the fields were
    // already equal.
    DataResourceEdit edit;
    const ZefResult copied = XContainer::CopyFields(resource->BeginEdit(&edit), object);
    edit.EndEdit();
    return ZefFailed(copied) ? copied : S_OK;
}

// ---------------------------------------------------------------------------------------------
// Static tables

namespace {
// A row that fails does not stop the ones after it, and the last failure is what the caller gets:
// if rows 2 and 5 fail, all are tried and row 5's code is returned. A null array is accepted
// together with a count of 0.
template <class Row, class Add> ZefResult AddRows(const Row* rows, uint32_t count, Add add)
{
    if (rows == nullptr && count != 0)
        return E_POINTER;
    ZefResult last = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        ZefResult r = add(rows[i]);
        if (ZefFailed(r))
            last = r;
    }
    return last;
}
} // namespace

ZefResult XDataResourceManager::AddResources(const DataResourceColorRow* rows, uint32_t count)
{
    return AddRows(rows, count, [this](const DataResourceColorRow& row) {
        return AddResource(XString(row.Name), &row.Value, row.Section, row.Flags);
    });
}

ZefResult XDataResourceManager::AddResources(const DataResourceStringTableRow* rows, uint32_t count)
{
    return AddRows(rows, count, [this](const DataResourceStringTableRow& row) {
        // Rows carry no table, and the null makes the add create an empty one. The cast picks the
        // string table overload, since a bare null would fit several.
        return AddResource(XString(row.Name), static_cast<XStringTable*>(nullptr), row.Section, row.Flags);
    });
}

ZefResult XDataResourceManager::AddResources(const DataResourceContainerRow* rows, uint32_t count)
{
    return AddRows(rows, count, [this](const DataResourceContainerRow& row) {
        ZefPtr<XContainer> object;
        // A row without a class GUID adds an empty container resource. With one, the instance made
        // here serves as the source of the add and goes with its pointer unless the resource keeps
        // it.
        if (row.ClassGuid != nullptr) {
            object = ZefQuery<XContainer>(ZefCreateInstance(*row.ClassGuid));
            if (!object) {
                ZefReportErrorF("DRM::AddResources - no container class for resource : %s\n",
                                row.Name != nullptr ? row.Name : "");
                return E_FAIL;
            }
        }
        return AddResource(XString(row.Name), object.Get(), row.Section, row.Flags);
    });
}

ZefResult XDataResourceManager::AddResources(const DataResourceStringRow* rows, uint32_t count)
{
    return AddRows(rows, count, [this](const DataResourceStringRow& row) {
        return AddResource(XString(row.Name), row.Value != nullptr ? row.Value : "", row.Section, row.Flags);
    });
}

ZefResult XDataResourceManager::AddResources(const DataResourceVectorRow* rows, uint32_t count)
{
    return AddRows(rows, count, [this](const DataResourceVectorRow& row) {
        return AddResource(XString(row.Name), row.Value, row.Section, row.Flags);
    });
}

ZefResult XDataResourceManager::AddResources(const DataResourceFloatRow* rows, uint32_t count)
{
    return AddRows(rows, count, [this](const DataResourceFloatRow& row) {
        return AddResource(XString(row.Name), row.Value, row.Section, row.Flags);
    });
}

ZefResult XDataResourceManager::AddResources(const DataResourceUintRow* rows, uint32_t count)
{
    return AddRows(rows, count, [this](const DataResourceUintRow& row) {
        return AddResource(XString(row.Name), row.Value, row.Section, row.Flags);
    });
}

ZefResult XDataResourceManager::AddResources(const DataResourceIntRow* rows, uint32_t count)
{
    return AddRows(rows, count, [this](const DataResourceIntRow& row) {
        return AddResource(XString(row.Name), row.Value, row.Section, row.Flags);
    });
}

// ---------------------------------------------------------------------------------------------
// Deleting and renaming

ZefResult XDataResourceManager::DeleteResource(const XString& name)
{
    uint16_t slot;
    ZefResult r = FindResource(name, &slot, false);
    if (ZefFailed(r)) {
        ZefReportErrorF("Error deleting resource - resource not found : %s\n", name.GetText());
        return r;
    }
    return DeleteAt(slot, name.GetText());
}

// A count of 1 is the slot's own reference, and anything above it belongs to holders outside: with
// a count of 3 the message names 2 objects. A refusal leaves the table untouched.
ZefResult XDataResourceManager::DeleteAt(uint16_t slot, const char* name)
{
    XDataResource* resource = m_Slots[slot];
    if (resource->GetRefCount() > 1) {
        ZefReportErrorF("Error deleting resource - resource still referenced (%dobjects) : %s\n",
                        resource->GetRefCount() - 1, name);
        return E_FAIL;
    }
    m_Slots[slot] = nullptr;
    // The index entry is removed with the stored hash, so the name is not needed again.
    m_Index.Remove(m_NameHashes[slot], slot);
    // The mark tells a probing lookup that the slot was once in use and that the search goes on
    // past it.
    m_Tombstones[slot] = 1;
    ++m_FreeCount;
    ResetCache();
    DetachHooks(resource);
    // The release destroys the resource, and the name passed in may point into its record, as it
    // does from ClearBank, so neither may be used after this.
    resource->Release();
    return S_OK;
}

// Moves a resource to the slot its new name calls for, taking its hooks along. Renaming to the
// same name fails, because that name is found as already existing.
ZefResult XDataResourceManager::RenameResource(const XString& oldName, const XString& newName)
{
    uint16_t from;
    if (ZefFailed(FindResource(oldName, &from, false))) {
        ZefReportErrorF("Error renaming resource - resource not found : %s\n", oldName.GetText());
        return E_FAIL;
    }
    XDataResource* resource = m_Slots[from];
    if (resource->GetRefCount() > 1) {
        ZefReportErrorF("Error renaming resource - resource still referenced (%dobjects) : %s\n",
                        resource->GetRefCount() - 1, oldName.GetText());
        return E_FAIL;
    }
    uint16_t to;
    // Looked up as an add, so a deleted slot may be taken and a full table is reported. The old
    // slot is still in use at this point, so the new one is always different, and a full table
    // refuses the rename although a slot would come free.
    if (ZefSucceeded(FindResource(newName, &to, true))) {
        ZefReportErrorF("Error renaming resource - new resource already exists : %s\n", newName.GetText());
        return E_FAIL;
    }
    if (to == kNoSlot)
        return E_FAIL; // the table is full; FindResource has said so
    m_Slots[from] = nullptr;
    // The old hash must be used before PlaceName files the new one. The free count stays as it is,
    // since one slot is emptied and one is filled.
    m_Index.Remove(m_NameHashes[from], from);
    m_Tombstones[from] = 1;
    m_Slots[to] = resource;
    PlaceName(to, newName.GetText());
    m_Tombstones[to] = 0;
    resource->GetDetails()->m_Name = newName;
    MoveHooks(resource, to);
    ResetCache();
    return S_OK;
}

ZefResult XDataResourceManager::ClearBank(uint32_t section)
{
    // Just the low 8 bits count: 257 clears section 1. A resource whose section was never set
    // reads as 65535 and so never matches.
    uint8_t wanted = uint8_t(section);
    for (uint32_t i = 0; i < m_Slots.size(); ++i) {
        XDataResource* resource = m_Slots[i];
        // Its slot is known: no copy of the name and no lookup by it.
        if (resource != nullptr && resource->GetSection() == wanted)
            (void)DeleteAt(uint16_t(i), resource->GetName()); // one still held stays, and says so
    }
    ResetCache();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Walking and reading

ZefResult XDataResourceManager::CheckResources()
{
    // Every defined kind counts as sound, the string tables and colours included.
    for (XDataResource* resource : m_Slots)
        if (resource != nullptr && (resource->GetKind() < 0 || resource->GetKind() > kDRK_Color))
            return E_FAIL;
    return S_OK;
}

uint32_t XDataResourceManager::GetResourceCount()
{
    return m_MaxInstances - m_FreeCount;
}

// Walks the table one value per call, starting from a cursor of 0. With values in slots 2 and 5
// the calls give slot 2 and cursor 3, then slot 5 and cursor 6, then false. The holder keeps a
// reference to the value, so that value cannot be deleted or renamed until the holder moves on or
// lets go.
bool XDataResourceManager::GetNextResource(uint32_t* cursor, ZefPtr<XDataResource>* holder)
{
    if (cursor == nullptr || holder == nullptr)
        return false;
    for (uint32_t i = *cursor; i < m_Slots.size(); ++i) {
        if (m_Slots[i] != nullptr) {
            *holder = m_Slots[i];
            *cursor = i + 1;
            return true;
        }
    }
    holder->Reset();
    *cursor = uint32_t(m_Slots.size());
    return false;
}

ZefResult XDataResourceManager::Reserved0()
{
    return S_OK;
}

ZefResult XDataResourceManager::Reserved1()
{
    return S_OK;
}

ZefResult XDataResourceManager::GetResource(const XString& name, ZefPtr<XDataResource>* holder)
{
    return GetResource(name.GetText(), holder);
}

ZefResult XDataResourceManager::GetResource(const char* name, ZefPtr<XDataResource>* holder)
{
    if (holder == nullptr)
        return E_POINTER;
    uint16_t slot;
    ZefResult r = FindResource(name, &slot, false);
    if (ZefFailed(r)) {
        // The holder is emptied on a miss, so a value from an earlier call cannot be taken for
        // this one.
        holder->Reset();
        return r;
    }
    *holder = m_Slots[slot];
    return S_OK;
}

ZefResult XDataResourceManager::RegisterUpdateHook(const XString& name, DataUpdateCallback callback, uintptr_t context,
                                                   ZefPtr<DataUpdateHook>* holder)
{
    if (holder == nullptr)
        return E_POINTER;
    uint16_t slot;
    ZefResult r = FindResource(name, &slot, false);
    if (ZefFailed(r))
        return r;
    if (m_FreeHooks.empty()) {
        ZefReportErrorF("XDataResourceManager::RegisterUpdateHook - Ran out of hooks (%s)\n", name.GetText());
        return E_FAIL;
    }
    // The record goes to the caller's holder, and that is the only reference taken, as the
    // resource's list takes none. Letting go of the holder therefore ends the registration and
    // returns the record to the pool.
    DataUpdateHook* hook = &m_Hooks[m_FreeHooks.back()];
    m_FreeHooks.pop_back();
    hook->m_Callback = callback;
    // The slot number is what the hook's last release uses to find the list it must be unlinked
    // from.
    hook->m_Slot = slot;
    hook->m_Context = context;
    hook->m_Enabled = true;
    hook->m_pNext = nullptr;
    *holder = hook;
    (void)m_Slots[slot]->AddHook(hook); // a fresh hook always links
    return S_OK;
}

// The pointer is borrowed: no reference is taken, so it must not be kept across a call that may
// delete the resource.
XDataResource* XDataResourceManager::LookupText(const char* text)
{
    uint16_t slot;
    return text != nullptr && ZefSucceeded(FindResource(text, &slot, false)) ? m_Slots[slot] : nullptr;
}

namespace {
// One lookup, a kind check, a copy: the game reads its shared values this way every frame.
template <class Out>
ZefResult GetTyped(XDataResource* resource, DataResourceKind kind, Out* out, void (*copy)(XDataResource*, Out*))
{
    if (out == nullptr)
        return E_POINTER;
    // The kind must match exactly, so reading an int32 value as uint32 fails even though both have
    // 32 bits. On failure the output is left as it was.
    if (resource == nullptr || resource->GetKind() != kind)
        return E_FAIL;
    copy(resource, out);
    return S_OK;
}
} // namespace

ZefResult XDataResourceManager::GetColor(const char* name, Color4ub* out)
{
    return GetTyped<Color4ub>(LookupText(name), kDRK_Color, out,
                              [](XDataResource* r, Color4ub* o) { std::memcpy(o, r->GetValuePtr(), 4); });
}

ZefResult XDataResourceManager::GetColor(const XString& name, Color4ub* out)
{
    return GetColor(name.GetText(), out);
}

ZefResult XDataResourceManager::GetStringTable(const XString& name, XStringTable** out)
{
    if (out == nullptr)
        return E_POINTER;
    ZefPtr<XDataResource> resource;
    if (ZefFailed(GetResource(name, &resource)))
        return E_FAIL;
    XContainer* object = resource->GetContainer();
    // Banks bring string tables in as container resources; those answer here too.
    bool fits =
        resource->GetKind() == kDRK_StringTable || (resource->GetKind() == kDRK_Container && object != nullptr &&
                                                    object->GetClass()->IsDerivedFrom(&XStringTable::sClass));
    // An empty resource of the string table kind succeeds and gives null, while an empty one of
    // the container kind fails, as its class cannot be checked. The table handed out is borrowed,
    // and the local holder lets go on return.
    if (!fits)
        return E_FAIL;
    *out = static_cast<XStringTable*>(object);
    return S_OK;
}

ZefResult XDataResourceManager::GetContainer(const char* name, XContainer** out)
{
    // Values added under the string table kind do not answer here. The container is borrowed, and
    // an empty resource succeeds with null.
    return GetTyped<XContainer*>(LookupText(name), kDRK_Container, out,
                                 [](XDataResource* r, XContainer** o) { *o = r->GetContainer(); });
}

ZefResult XDataResourceManager::GetContainer(const XString& name, XContainer** out)
{
    return GetContainer(name.GetText(), out);
}

ZefResult XDataResourceManager::GetString(const char* name, const char** out)
{
    // The text belongs to the stored string and is not copied, so it should not be kept across a
    // change of the value.
    return GetTyped<const char*>(LookupText(name), kDRK_String, out, [](XDataResource* r, const char** o) {
        *o = static_cast<const XString*>(r->GetValuePtr())->GetText();
    });
}

ZefResult XDataResourceManager::GetString(const XString& name, const char** out)
{
    return GetString(name.GetText(), out);
}

ZefResult XDataResourceManager::GetVector(const char* name, float* out)
{
    // The output must have room for three floats.
    return GetTyped<float>(LookupText(name), kDRK_Vector, out,
                           [](XDataResource* r, float* o) { std::memcpy(o, r->GetValuePtr(), 3 * sizeof(float)); });
}

ZefResult XDataResourceManager::GetVector(const XString& name, float* out)
{
    return GetVector(name.GetText(), out);
}

ZefResult XDataResourceManager::GetFloat(const char* name, float* out)
{
    return GetTyped<float>(LookupText(name), kDRK_Float32, out, [](XDataResource* r, float* o) { *o = r->GetFloat(); });
}

ZefResult XDataResourceManager::GetFloat(const XString& name, float* out)
{
    return GetFloat(name.GetText(), out);
}

ZefResult XDataResourceManager::GetUint(const char* name, uint32_t* out)
{
    return GetTyped<uint32_t>(LookupText(name), kDRK_Uint32, out,
                              [](XDataResource* r, uint32_t* o) { *o = uint32_t(r->GetInt()); });
}

ZefResult XDataResourceManager::GetUint(const XString& name, uint32_t* out)
{
    return GetUint(name.GetText(), out);
}

ZefResult XDataResourceManager::GetInt(const char* name, int32_t* out)
{
    return GetTyped<int32_t>(LookupText(name), kDRK_Int32, out, [](XDataResource* r, int32_t* o) {
        *o = static_cast<XIntResourceDetails*>(r->m_pDetails)->m_Value;
    });
}

ZefResult XDataResourceManager::GetInt(const XString& name, int32_t* out)
{
    return GetInt(name.GetText(), out);
}

ZefResult XDataResourceManager::GetResourceKind(const char* name, DataResourceKind* out)
{
    if (out == nullptr)
        return E_POINTER;
    XDataResource* resource = LookupText(name);
    *out = resource != nullptr ? resource->GetKind() : kDRK_Undefined;
    return resource != nullptr ? S_OK : E_FAIL;
}

ZefResult XDataResourceManager::GetResourceKind(const XString& name, DataResourceKind* out)
{
    return GetResourceKind(name.GetText(), out);
}

ZefResult XDataResourceManager::DumpResources()
{
    ZefReportError("Current resources are:");
    ZefReportError("\r\n");
    // One line is written per slot, empty ones included, so the numbers shown are the slot
    // numbers. An int32 named speed in section 1 at slot 3 reads "(3) section 1 int32 'speed'".
    for (uint32_t i = 0; i < m_Slots.size(); ++i) {
        XDataResource* resource = m_Slots[i];
        std::string line = "\t(" + std::to_string(i) + ") ";
        if (resource == nullptr) {
            line += "NULL";
        } else {
            line += "section " + std::to_string(resource->GetSection()) + " " +
                    DataResourceDumpName(resource->GetKind()) + " '" + resource->GetName() + "'";
        }
        // Filling a slot clears its mark, so the suffix appears on empty slots, as in "(7) NULL
        // (deleted)".
        if (m_Tombstones[i] != 0)
            line += " (deleted)";
        line += "\r\n";
        ZefReportError(line.c_str());
    }
    return S_OK;
}
