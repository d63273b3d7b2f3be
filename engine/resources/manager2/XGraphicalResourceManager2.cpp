/*
 * Keeps bundles of named resource records in numbered slots, makes and counts instances of those
 * records, owns the scene roots they are drawn from and updates registered objects. Loading a
 * bundle turns its scene and function names into this manager's own numbers and enters each
 * accepted record in the trie, where CreateInstance later looks it up. The instance count of a
 * bundle ties both ends together: CreateInstance raises it, ReleaseInstance lowers it, and a
 * bundle is unloaded or replaced only at zero. Initialise comes first, because it empties the
 * function tables; scene names and functions must then be set before LoadBundle, which resolves
 * them once.
 */
#include "engine/resources/manager2/XGraphicalResourceManager2.h"

#include "engine/resources/ZefGraphShapeCheck.h"
#include "engine/resources/manager2/XBaseResourceDescriptor2.h"
#include "engine/resources/manager2/XBundle2.h"
#include "engine/resources/manager2/XGraphicalInstance2.h"
#include "engine/resources/manager2/XMeshDescriptor2.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XContainerLinks.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/graph/XBinSelector.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds no reference. The constructor sets it and the destructor clears it, so non-null means that
// a manager exists.
XGraphicalResourceManager2* s_pManager = nullptr;

// Stands in as the class's create function while a manager lives, so that creating through the
// class gives the same object instead of a second one.
ZefObjectBase* ExistingManager()
{
    return s_pManager;
}

} // namespace

ZEF_IMPLEMENT_CLASS(XGraphicalResourceManager2, ZefNoParent, .Kind = kZefKindSingleton)

ZEF_BEGIN_INTERFACE_MAP(XGraphicalResourceManager2)
ZEF_INTERFACE_ENTRY(XGraphicalResourceManager2, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XGraphicalResourceManager2, XSceneBinSource)
ZEF_END_INTERFACE_MAP()

ZefObjectBase* XGraphicalResourceManager2::MakeManager()
{
    if (s_pManager != nullptr)
        return s_pManager;
    // The constructor stores the new object in s_pManager, which is why nothing is assigned here.
    auto* manager = static_cast<XGraphicalResourceManager2*>(ZefCreateObject<XGraphicalResourceManager2>(sClass));
    // Cannot fail for an object.
    (void)ZefGetCore()->RegisterService(kClassGuid, static_cast<ZefObjectBase*>(manager));
    // From now on the class answers the existing manager; the destructor puts the ordinary create
    // function back.
    sClass.SetCreateFunction(&ExistingManager);
    return manager;
}

XGraphicalResourceManager2* ZefGetGraphicalResourceManager2()
{
    if (s_pManager != nullptr)
        return s_pManager;
    return static_cast<XGraphicalResourceManager2*>(XGraphicalResourceManager2::sClass.CreateInstance());
}

XGraphicalResourceManager2* ZefGetExistingGraphicalResourceManager2()
{
    return s_pManager;
}

XBinSelector* ZefGetSceneRoot2(uint32_t scene)
{
    // The range is tested on the full 32 bits before the cast. Scene 256 would otherwise narrow to
    // 0 and answer the root of the wrong scene.
    return s_pManager != nullptr && scene < kSceneCount2 ? s_pManager->GetSceneRoot(uint8_t(scene)) : nullptr;
}

void ZefRemoveFromScene2(uint32_t scene, XNode* node)
{
    XBinSelector* root = ZefGetSceneRoot2(scene);
    // No manager, no such scene or no root yet means there is nothing to remove from, so content
    // may be taken down after the manager has gone.
    if (root == nullptr)
        return;
    for (uint32_t i = 0; i < root->GetChildCount(); ++i)
        if (root->GetChild(i) == node) {
            // The index was found above.
            (void)root->m_Children.Remove(i);
            // Only the first entry of the node goes. Leaving at once also matters because the
            // removal has changed the list being walked.
            return;
        }
}

XGraphicalResourceManager2::XGraphicalResourceManager2()
{
    // Published here rather than in MakeManager, so the accessors find the manager however it was
    // constructed.
    s_pManager = this;
}

XGraphicalResourceManager2::~XGraphicalResourceManager2()
{
    // Instances still alive keep their records; they no longer reach this manager.
    for (uint32_t slot = 0; slot < kBundleSlotCount2; ++slot)
        ReleaseBundle(uint8_t(slot));
    for (ZefPtr<XBinSelector>& root : m_SceneRoots)
        root.Reset();
    // The lists hold plain pointers and disappear with the manager, so objects still in them must
    // stop being marked as registered. Blanked entries are skipped, as they can be present if a
    // pass is under way.
    for (XGraphicalInstance2* object : m_MainList)
        if (object != nullptr)
            object->SetRegistered(false);
    for (XGraphicalInstance2* object : m_ExclusiveList)
        if (object != nullptr)
            object->SetRegistered(false);
    // Clearing the pointer and restoring the create function belong together: afterwards a request
    // through the class can make a new manager instead of answering a dead one.
    if (s_pManager == this) {
        s_pManager = nullptr;
        sClass.SetCreateFunction(&XGraphicalResourceManager2::CreateObject);
    }
}

// ---------------------------------------------------------------- set-up

ZefResult XGraphicalResourceManager2::Initialise()
{
    // Shutdown refuses while instances live, so a second Initialise fails in that case and leaves
    // the working set-up alone. On success it also leaves m_Initialised false, which is what a
    // failed allocation below reports.
    ZefResult r = Shutdown();
    if (ZefFailed(r))
        return r;
    for (uint32_t i = 0; i < kSceneCount2; ++i) {
        m_SceneRoots[i] = ZefNewSceneObject<XBinSelector>();
        if (!m_SceneRoots[i])
            return E_OUTOFMEMORY;
        // Each scene owns two neighbouring render bins, so no two scenes share one: scene 0 gets 0
        // and 1, scene 3 gets 6 and 7. The total matches GetRenderBinCount.
        m_SceneRoots[i]->m_OpaqueBin = uint8_t(2 * i);
        m_SceneRoots[i]->m_TransparentBin = uint8_t(2 * i + 1);
        m_SceneEnabled[i] = 1;
    }
    m_FirstActive = 0;
    m_LastActive = kSceneCount2 - 1;
    // Functions registered before Initialise are lost, here and in Shutdown. Scene names are not
    // touched by either and carry over.
    m_LoadFunctions.clear();
    m_InstanceFunctions.clear();
    m_Initialised = true;
    return S_OK;
}

ZefResult XGraphicalResourceManager2::Shutdown()
{
    // All slots are tested before the first one is released, so a refusal leaves every bundle,
    // scene and function in place.
    for (uint32_t slot = 0; slot < kBundleSlotCount2; ++slot)
        if (!IsUnused(uint8_t(slot))) {
            ZefReportErrorF("Bundle %u still has %u instances: the manager stays as it is\r\n", unsigned(slot),
                            unsigned(m_Bundles[slot]->m_NumInstances));
            return E_FAIL;
        }
    for (uint32_t slot = 0; slot < kBundleSlotCount2; ++slot)
        ReleaseBundle(uint8_t(slot));
    for (uint32_t i = 0; i < kSceneCount2; ++i) {
        m_SceneRoots[i].Reset();
        m_SceneEnabled[i] = 0;
    }
    m_LoadFunctions.clear();
    m_InstanceFunctions.clear();
    m_Initialised = false;
    return S_OK;
}

ZefResult XGraphicalResourceManager2::IsInitialised(uint32_t, bool* initialised)
{
    if (initialised == nullptr)
        return E_POINTER;
    *initialised = m_Initialised;
    return S_OK;
}

// ---------------------------------------------------------------- function tables

template <class F>
ZefResult XGraphicalResourceManager2::Register(std::vector<Named<F>>& table, const char* name, F function)
{
    if (name == nullptr)
        return E_POINTER;
    if (table.size() >= kFunctionTableSize) {
        ZefReportErrorF("No room for the function %s: the table holds %u\r\n", name, unsigned(kFunctionTableSize));
        return E_FAIL;
    }
    table.push_back({name, function});
    // IndexOf searches by halving and needs the table sorted by name. The stable sort keeps equal
    // names in order of registration, so the one registered first is found, and a later one takes
    // over once the first is unregistered.
    std::stable_sort(table.begin(), table.end(), [](const Named<F>& a, const Named<F>& b) { return a.Name < b.Name; });
    return S_OK;
}

template <class F> ZefResult XGraphicalResourceManager2::Unregister(std::vector<Named<F>>& table, const char* name)
{
    // A null name gives -1 here as well, so it ends in E_FAIL and not in E_POINTER as it does for
    // Register.
    const int32_t index = IndexOf(table, name);
    if (index < 0)
        return E_FAIL;
    table.erase(table.begin() + index);
    return S_OK;
}

template <class F> int32_t XGraphicalResourceManager2::IndexOf(const std::vector<Named<F>>& table, const char* name)
{
    if (name == nullptr)
        return -1;
    // The search stops at the first entry not less than the name, which need not be equal. With
    // "Attach" and "Prepare" in the table, "Build" stops at "Prepare", and the comparison below
    // turns that into -1. The byte order of strcmp agrees with the order used by the sort.
    auto it = std::lower_bound(table.begin(), table.end(), name, [](const Named<F>& entry, const char* key) {
        return std::strcmp(entry.Name.c_str(), key) < 0;
    });
    return it != table.end() && it->Name == name ? int32_t(it - table.begin()) : -1;
}

ZefResult XGraphicalResourceManager2::RegisterLoadFunction(const char* name, ZefLoadFunction2 function)
{
    return Register(m_LoadFunctions, name, function);
}

ZefResult XGraphicalResourceManager2::UnregisterLoadFunction(const char* name)
{
    return Unregister(m_LoadFunctions, name);
}

ZefResult XGraphicalResourceManager2::RegisterInstanceFunction(const char* name, ZefInstanceFunction2 function)
{
    return Register(m_InstanceFunctions, name, function);
}

ZefResult XGraphicalResourceManager2::UnregisterInstanceFunction(const char* name)
{
    return Unregister(m_InstanceFunctions, name);
}

// ---------------------------------------------------------------- bundles

XBundle2* XGraphicalResourceManager2::GetBundle(uint8_t slot) const
{
    return slot < kBundleSlotCount2 ? m_Bundles[slot].Get() : nullptr;
}

// Indexes without a range check: callers must pass a slot below kBundleSlotCount2. An empty slot
// counts as unused.
bool XGraphicalResourceManager2::IsUnused(uint8_t slot) const
{
    return !m_Bundles[slot] || m_Bundles[slot]->m_NumInstances == 0;
}

ZefResult XGraphicalResourceManager2::LoadBundle(const char* path, uint8_t slot)
{
    if (path == nullptr)
        return E_POINTER;
    if (slot >= kBundleSlotCount2) {
        ZefReportErrorF("Bundle slot %u is past the last of %u\r\n", unsigned(slot), unsigned(kBundleSlotCount2));
        return E_INVALIDARG;
    }
    if (!m_Initialised) {
        ZefReportErrorF("Bundle %s loaded before the graphical resource manager was set up\r\n", path);
        return E_FAIL;
    }
    ZefObjectBase* object = nullptr;
    // The records' own graphs are checked (and cut when left out) as they bind.
    ZefResult r = ZefLoadObjectGraph(path, &object);
    if (ZefFailed(r))
        return r;
    // Takes over the reference that came with the loaded object, so every early return below lets
    // go of it.
    ZefPtr<ZefObjectBase> loaded;
    loaded.Attach(object);
    if (object == nullptr || !object->GetClass()->IsDerivedFrom(&XBundle2::sClass)) {
        ZefReportErrorF("File %s is not a bundle\r\n", path);
        return E_FAIL;
    }
    // Done only after the new file has loaded and proved to be a bundle, so a bad path keeps the
    // old bundle. It must still come before BindRecords, or names present in both bundles would be
    // refused by the trie as already existing.
    if (ZefFailed(r = UnloadBundle(slot)))
        return r;
    auto* bundle = static_cast<XBundle2*>(object);
    // The count starts at zero whatever the loaded object carries, since UnloadBundle and the
    // other checks rely on it to mean living instances.
    bundle->m_NumInstances = 0;
    m_Bundles[slot] = bundle;
    BindRecords(bundle, slot);
    // What still refers back to itself would outlive the unload: unbound, then cut and refused.
    if (XContainerGraphHasCycle(bundle)) {
        // Takes the records' names back out of the trie first, while the bundle still lists them;
        // cutting the graph might change what it lists.
        ReleaseBundle(slot);
        ZefObjectBase* held = bundle;
        // The pointer handed over carries a reference of its own, apart from the one that the
        // smart pointer above drops on return.
        held->AddRef();
        return ZefRefuseObjectCycle(&held, path);
    }
    // The load functions run in a second pass, when every accepted record is bound, so a function
    // can already find the bundle's other records by name. The index is now a position in
    // m_LoadFunctions, not in the bundle's list.
    const uint32_t count = bundle->m_Resources.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        XBaseResourceDescriptor2* record = bundle->m_Resources[i];
        // The game's own function reports its own trouble.
        if (record->m_LoadFuncIndex != XBaseResourceDescriptor2::kNoFunction)
            (void)m_LoadFunctions[record->m_LoadFuncIndex].Function(record);
    }
    return S_OK;
}

// Works in two steps: first one table per name list, from bundle number to manager number, then
// each record is checked and rewritten through them. If the bundle lists "World" and "HUD" and
// these are the manager's scenes 5 and 3, the table is 5, 3, and a record with default scene 1
// ends up with 3.
void XGraphicalResourceManager2::BindRecords(XBundle2* bundle, uint8_t slot)
{
    // The bundle's names as the manager's numbers; -1 for a name it does not know.
    std::vector<int32_t> scenes, loads, instances;
    for (uint32_t i = 0; i < bundle->m_SceneNames.GetCount(); ++i) {
        const char* name = bundle->m_SceneNames[i].c_str();
        int32_t found = -1;
        // The lowest scene wins when several carry the same name.
        for (uint32_t s = 0; s < kSceneCount2 && found < 0; ++s)
            if (std::strcmp(m_SceneNames[s].c_str(), name) == 0)
                found = int32_t(s);
        if (found < 0) {
            ZefReportErrorF("A scene in the bank called %s was not set up in the graphical resource manager\r\n", name);
            // An unknown scene falls back to scene 0 and its records stay usable, whereas an
            // unknown function makes the records that name it drop out.
            found = 0;
        }
        scenes.push_back(found);
    }
    for (uint32_t i = 0; i < bundle->m_LoadFunctions.GetCount(); ++i) {
        const char* name = bundle->m_LoadFunctions[i].c_str();
        // A missing function still takes its place as -1. Skipping it would shift the later
        // entries away from the numbers stored in the records.
        loads.push_back(IndexOf(m_LoadFunctions, name));
        if (loads.back() < 0)
            ZefReportErrorF(
                "A load function in the bank called %s was not set up in the graphical resource manager\r\n", name);
    }
    for (uint32_t i = 0; i < bundle->m_InstanceFunctions.GetCount(); ++i) {
        const char* name = bundle->m_InstanceFunctions[i].c_str();
        instances.push_back(IndexOf(m_InstanceFunctions, name));
        if (instances.back() < 0)
            ZefReportErrorF(
                "An instance function in the bank called %s was not set up in the graphical resource manager\r\n",
                name);
    }

    // A record whose numbers cannot be made good, or whose name the trie refuses, leaves the list.
    std::vector<ZefPtr<XBaseResourceDescriptor2>> accepted;
    const uint32_t count = bundle->m_Resources.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        // A stored list may name any object of the file: only records stay.
        XContainer* entry = reinterpret_cast<XContainer* const*>(bundle->m_Resources.GetData())[i];
        if (entry == nullptr || !entry->GetClass()->IsDerivedFrom(&XBaseResourceDescriptor2::sClass)) {
            ZefReportErrorF("Resource %u of the bank is not a resource record\r\n", unsigned(i));
            continue;
        }
        auto* record = static_cast<XBaseResourceDescriptor2*>(entry);
        const char* name = record->m_Name.c_str();
        // A bundle without scene names loses all its records here, since even index 0 is past the
        // end of an empty table.
        if (record->m_DefaultSceneIndex >= scenes.size()) {
            ZefReportErrorF("The resource %s names scene %u of the %u in the bank\r\n", name,
                            unsigned(record->m_DefaultSceneIndex), unsigned(scenes.size()));
            continue;
        }
        // Still the bundle's own number. The record is rewritten only after every check has
        // passed, so a refused record keeps the values it was loaded with.
        const uint8_t load = record->m_LoadFuncIndex;
        if (load != XBaseResourceDescriptor2::kNoFunction && (load >= loads.size() || loads[load] < 0)) {
            ZefReportErrorF("The resource %s names load function %u, which is missing: it is left out\r\n", name,
                            unsigned(load));
            continue;
        }
        const uint8_t instance = record->m_InstanceFuncIndex;
        if (instance != XBaseResourceDescriptor2::kNoFunction &&
            (instance >= instances.size() || instances[instance] < 0)) {
            ZefReportErrorF("The resource %s names instance function %u, which is missing: it is left out\r\n", name,
                            unsigned(instance));
            continue;
        }
        // Every instance hangs the mesh's graph in a scene, where the walks must be able to take it.
        if (record->GetClass()->IsDerivedFrom(&XMeshDescriptor2::sClass)) {
            auto* mesh = static_cast<XMeshDescriptor2*>(record);
            if (ZefFailed(ZefCheckGraphShape(mesh->m_Graph, name))) {
                ZefCutGraph(mesh->m_Graph);
                continue;
            }
        }
        // The last test, because it has a lasting effect: a record refused earlier must not be
        // found by name, and nothing after this point can refuse it.
        const ZefResult inserted = m_Trie.Insert(record);
        if (ZefFailed(inserted)) {
            const char* why = inserted == E_FAIL         ? "Resource already exists  : "
                              : inserted == E_INVALIDARG ? "Not a valid resource name: "
                                                         : "Unknown error            : ";
            ZefReportErrorF("%s%s\r\n", why, name);
            continue;
        }
        record->m_DefaultSceneIndex = uint8_t(scenes[record->m_DefaultSceneIndex]);
        if (load != XBaseResourceDescriptor2::kNoFunction)
            record->m_LoadFuncIndex = uint8_t(loads[load]);
        if (instance != XBaseResourceDescriptor2::kNoFunction)
            record->m_InstanceFuncIndex = uint8_t(instances[instance]);
        // CreateInstance and ReleaseInstance get from a record to its bundle, and so to the
        // instance count, through this slot number.
        record->m_BankIndex = slot;
        record->m_InstanceCount = 0;
        // The reference keeps the record alive while the bundle's own list is emptied and refilled
        // below.
        accepted.push_back(ZefPtr<XBaseResourceDescriptor2>(record));
    }
    // Equal sizes mean that nothing was refused and the list can stay. Otherwise it is rebuilt in
    // the same order, so that the later walks over it meet accepted records only and can use them
    // without checking their class.
    if (accepted.size() != count) {
        // Emptying an array cannot fail.
        (void)bundle->m_Resources.Remove(0, count);
        // Cannot fail below an array's limit.
        for (const ZefPtr<XBaseResourceDescriptor2>& record : accepted)
            (void)bundle->m_Resources.Append(record.Get());
    }
}

// Does not look at the instance count: callers that must respect living instances test it first,
// while the destructor releases regardless. An empty slot is left alone, including its auto-unload
// flag.
void XGraphicalResourceManager2::ReleaseBundle(uint8_t slot)
{
    XBundle2* bundle = m_Bundles[slot].Get();
    if (bundle == nullptr)
        return;
    for (uint32_t i = 0; i < bundle->m_Resources.GetCount(); ++i) {
        XBaseResourceDescriptor2* record = bundle->m_Resources[i];
        // Names leave the trie before the bundle is dropped, since its list is what tells which
        // records to take out. A failure is logged and the remaining records are still removed.
        const ZefResult removed = m_Trie.Remove(record);
        if (ZefFailed(removed)) {
            const char* why = removed == E_INVALIDARG ? "Not a valid resource name    : "
                              : removed == E_FAIL     ? "Resource not found on delete : "
                                                      : "Unknown error                : ";
            ZefReportErrorF("%s%s\r\n", why, record != nullptr ? record->m_Name.c_str() : "");
        }
    }
    m_Bundles[slot].Reset();
    m_AutoUnload[slot] = 0;
}

ZefResult XGraphicalResourceManager2::UnloadBundle(uint8_t slot)
{
    if (slot >= kBundleSlotCount2)
        return E_INVALIDARG;
    // An empty slot is a success, which lets LoadBundle call this without asking whether the slot
    // is filled.
    if (!m_Bundles[slot])
        return S_OK;
    if (!IsUnused(slot)) {
        ZefReportErrorF("Bundle %u still has %u instances: it stays loaded\r\n", unsigned(slot),
                        unsigned(m_Bundles[slot]->m_NumInstances));
        return E_FAIL;
    }
    // The setting belongs to the slot and not to the bundle. ReleaseBundle clears it, so it is
    // carried across and also applies to the next bundle loaded there.
    const uint8_t autoUnload = m_AutoUnload[slot];
    ReleaseBundle(slot);
    m_AutoUnload[slot] = autoUnload;
    return S_OK;
}

ZefResult XGraphicalResourceManager2::UnloadUnusedBundles()
{
    // An unused bundle can always be unloaded.
    for (uint32_t slot = 0; slot < kBundleSlotCount2; ++slot)
        if (m_Bundles[slot] && IsUnused(uint8_t(slot)))
            (void)UnloadBundle(uint8_t(slot));
    return S_OK;
}

ZefResult XGraphicalResourceManager2::SetBundleAutoUnload(uint8_t slot, bool autoUnload)
{
    if (slot >= kBundleSlotCount2)
        return E_INVALIDARG;
    m_AutoUnload[slot] = autoUnload ? 1 : 0;
    // Switching it on unloads a bundle that is already unused. Loading does not look at the flag,
    // so a bundle loaded afterwards stays until its last instance has come and gone.
    if (autoUnload && m_Bundles[slot] && IsUnused(slot))
        (void)UnloadBundle(slot);
    return S_OK;
}

ZefResult XGraphicalResourceManager2::IsBundleUnused(uint8_t slot, bool* unused)
{
    if (unused == nullptr)
        return E_POINTER;
    // A slot past the last gets the same answer as an empty one, unlike the other bundle calls,
    // which return E_INVALIDARG.
    if (slot >= kBundleSlotCount2 || !m_Bundles[slot]) {
        *unused = true;
        return S_FALSE;
    }
    *unused = m_Bundles[slot]->m_NumInstances == 0;
    return S_OK;
}

// ---------------------------------------------------------------- records

uint32_t XGraphicalResourceManager2::GetResourceCount()
{
    uint32_t count = 0;
    for (const ZefPtr<XBundle2>& bundle : m_Bundles)
        if (bundle)
            count += bundle->m_Resources.GetCount();
    return count;
}

int32_t XGraphicalResourceManager2::FirstRecordFrom(uint32_t slot) const
{
    // Slots without a bundle or with an empty list are passed over, so a cursor that is not -1
    // points at a real record when it is made. Slot 2 gives 2 << 16, which is 131072, with index
    // 0.
    for (; slot < kBundleSlotCount2; ++slot)
        if (m_Bundles[slot] && m_Bundles[slot]->m_Resources.GetCount() != 0)
            return int32_t(slot << 16);
    return -1;
}

int32_t XGraphicalResourceManager2::FindFirstResource()
{
    return FirstRecordFrom(0);
}

XBaseResourceDescriptor2* XGraphicalResourceManager2::FindNextResource(int32_t* cursor)
{
    if (cursor == nullptr || *cursor < 0)
        return nullptr;
    // The upper half is the slot and the lower 16 bits the index: 131075 is slot 2, index 3.
    const uint32_t slot = uint32_t(*cursor) >> 16, index = uint32_t(*cursor) & 0xFFFF;
    XBundle2* bundle = slot < kBundleSlotCount2 ? m_Bundles[slot].Get() : nullptr;
    // The cursor is only a number and may be stale: if the bundle was unloaded between two calls,
    // the walk ends here instead of reading past the list.
    if (bundle == nullptr || index >= bundle->m_Resources.GetCount()) {
        *cursor = -1;
        return nullptr;
    }
    // The cursor then moves on within the bundle, or to the next filled slot. If slot 2 holds four
    // records, index 3 is the last and the search goes on from slot 3.
    XBaseResourceDescriptor2* record = bundle->m_Resources[index];
    *cursor =
        index + 1 < bundle->m_Resources.GetCount() ? int32_t((slot << 16) | (index + 1)) : FirstRecordFrom(slot + 1);
    return record;
}

XBaseResourceDescriptor2* XGraphicalResourceManager2::FindResource(const char* name)
{
    return m_Trie.Find(name);
}

ZefResult XGraphicalResourceManager2::CreateInstance(const char* name, XGraphicalInstance2** holder, uint8_t scene)
{
    if (holder == nullptr)
        return E_POINTER;
    *holder = nullptr;
    XBaseResourceDescriptor2* record = FindResource(name);
    if (record == nullptr) {
        ZefReportErrorF("Specified resource not found: %s\r\n", name != nullptr ? name : "");
        return E_FAIL;
    }
    // The bundle is needed for its count. At UINT32_MAX no further instance is made, because the
    // count would wrap to zero and the bundle would look unused.
    XBundle2* bundle = GetBundle(record->m_BankIndex);
    ZefResult r =
        bundle != nullptr && bundle->m_NumInstances != UINT32_MAX ? record->CreateInstance(holder, scene) : E_FAIL;
    if (ZefFailed(r)) {
        ZefReportErrorF("Failed to create an instance of :%s\r\n", name);
        return r;
    }
    // Counted only after the record has made the instance, and before the game's function runs, so
    // a release from inside that function finds the count already raised.
    ++bundle->m_NumInstances;
    // The index is checked against the table again because functions may have been unregistered
    // since the bundle was bound.
    if (record->m_InstanceFuncIndex != XBaseResourceDescriptor2::kNoFunction &&
        record->m_InstanceFuncIndex < m_InstanceFunctions.size())
        // The game's own function reports its own trouble.
        (void)m_InstanceFunctions[record->m_InstanceFuncIndex].Function(record, holder);
    return S_OK;
}

ZefResult XGraphicalResourceManager2::ReleaseInstance(XGraphicalInstance2* instance)
{
    if (instance == nullptr)
        return E_POINTER;
    // The instance holds its record; keep it while the instance goes.
    ZefPtr<XBaseResourceDescriptor2> record(instance->GetRecord());
    // An instance without a record belongs to no bundle, so there is no count to lower and no
    // record to destroy it.
    if (!record) {
        delete instance;
        return S_OK;
    }
    // The count drops only if the bundle now in the slot really lists this record. A slot number
    // alone does not prove it, since the slot may have been filled anew.
    if (XBundle2* bundle = GetBundle(record->m_BankIndex);
        bundle != nullptr && bundle->m_NumInstances != 0 && bundle->m_Resources.GetCount() != 0)
        for (uint32_t i = 0; i < bundle->m_Resources.GetCount(); ++i)
            if (bundle->m_Resources[i] == record.Get()) {
                --bundle->m_NumInstances;
                break;
            }
    const uint8_t slot = record->m_BankIndex;
    // The instance is destroyed before the auto-unload below, so the bundle goes only when nothing
    // made from it is left.
    const ZefResult r = record->ReleaseInstance(instance);
    // An unused bundle can always be unloaded.
    if (slot < kBundleSlotCount2 && m_AutoUnload[slot] && m_Bundles[slot] && IsUnused(slot))
        (void)UnloadBundle(slot);
    return r;
}

// ---------------------------------------------------------------- scenes

ZefResult XGraphicalResourceManager2::Initialise(XCullSortAction*)
{
    return S_OK;
}

XContainer* XGraphicalResourceManager2::GetSceneBin(const uint8_t* scene)
{
    // A disabled scene has no bin for the renderer, while GetSceneRoot still answers its root, so
    // content can be hung in it or removed from it meanwhile.
    if (scene == nullptr || *scene >= kSceneCount2 || !m_SceneEnabled[*scene])
        return nullptr;
    return GetSceneRoot(*scene);
}

XBinSelector* XGraphicalResourceManager2::GetSceneRoot(uint8_t scene)
{
    return scene < kSceneCount2 ? m_SceneRoots[scene].Get() : nullptr;
}

ZefResult XGraphicalResourceManager2::SetSceneEnabled(uint8_t scene, bool enabled)
{
    if (scene >= kSceneCount2)
        return E_INVALIDARG;
    m_SceneEnabled[scene] = enabled ? 1 : 0;
    return S_OK;
}

bool XGraphicalResourceManager2::IsSceneEnabled(uint8_t scene)
{
    return scene < kSceneCount2 && m_SceneEnabled[scene] != 0;
}

ZefResult XGraphicalResourceManager2::SetActiveScenes(uint8_t first, uint8_t last)
{
    // Both ends are stored as given. Initialise sets them back to the full range.
    m_FirstActive = first;
    m_LastActive = last;
    return S_OK;
}

ZefResult XGraphicalResourceManager2::SetSceneName(uint8_t scene, const char* name)
{
    if (scene >= kSceneCount2)
        return E_INVALIDARG;
    // Names are read while a bundle is bound, so a change affects bundles loaded later and not
    // records already bound.
    m_SceneNames[scene] = name != nullptr ? name : "";
    return S_OK;
}

ZefResult XGraphicalResourceManager2::GetSceneName(uint8_t scene, XString* out)
{
    if (out == nullptr)
        return E_POINTER;
    if (scene >= kSceneCount2)
        return E_INVALIDARG;
    *out = m_SceneNames[scene];
    return S_OK;
}

// ---------------------------------------------------------------- updates

bool XGraphicalResourceManager2::RemoveFirst(std::vector<XGraphicalInstance2*>& list, XGraphicalInstance2* object,
                                             bool clearOnly)
{
    auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end())
        return false;
    // Blanking keeps the positions of the other entries, which the running loop in Update depends
    // on. Erasing would move the next object into a place already passed, and it would miss its
    // update.
    if (clearOnly)
        *it = nullptr;
    else
        list.erase(it);
    return true;
}

ZefResult XGraphicalResourceManager2::RegisterForUpdate(XGraphicalInstance2* object)
{
    // The lists take no reference, so an object must be unregistered before it is destroyed. An
    // object registered twice is updated twice and must be unregistered twice.
    if (object == nullptr)
        return E_POINTER;
    (m_Exclusive ? m_ExclusiveList : m_MainList).push_back(object);
    object->SetRegistered(true);
    return S_OK;
}

ZefResult XGraphicalResourceManager2::UnregisterForUpdate(XGraphicalInstance2* object)
{
    if (object == nullptr)
        return E_POINTER;
    // During a pass the entry is blanked (so an object that goes away during the pass is never
    // called again) and the blanks leave the lists after the pass.
    if (!RemoveFirst(m_MainList, object, m_InUpdate) && !RemoveFirst(m_ExclusiveList, object, m_InUpdate))
        return E_FAIL;
    // Only tells Update that there are blanks to sweep out. The stored pointers are not followed,
    // so the object may be gone by then.
    if (m_InUpdate)
        m_Deferred.push_back(object);
    // The flag stays set while another entry of the same object remains in either list.
    if (std::find(m_MainList.begin(), m_MainList.end(), object) == m_MainList.end() &&
        std::find(m_ExclusiveList.begin(), m_ExclusiveList.end(), object) == m_ExclusiveList.end())
        object->SetRegistered(false);
    return S_OK;
}

ZefResult XGraphicalResourceManager2::SetExclusiveUpdate(bool exclusive)
{
    // While this is on, new objects go to the exclusive list and only that list is updated. With A
    // and B registered before and C after switching it on, only C is updated; once it is off, the
    // next Update moves C behind A and B.
    m_Exclusive = exclusive;
    return S_OK;
}

ZefResult XGraphicalResourceManager2::Update(float seconds)
{
    m_InUpdate = true;
    if (!m_Exclusive) {
        m_MainList.insert(m_MainList.end(), m_ExclusiveList.begin(), m_ExclusiveList.end());
        m_ExclusiveList.clear();
    }
    // Chosen once for the whole pass, so an object that switches the exclusive mode during its
    // update affects the next pass only.
    std::vector<XGraphicalInstance2*>& list = m_Exclusive ? m_ExclusiveList : m_MainList;
    // Objects registered during the pass wait for the next one.
    const size_t count = list.size();
    // Each instance reports its own trouble; the others still update.
    for (size_t i = 0; i < count && i < list.size(); ++i)
        if (list[i] != nullptr)
            (void)list[i]->Update(seconds);
    // Cleared before the sweep, as entries may be erased from the lists again once the loop has
    // ended.
    m_InUpdate = false;
    // Both lists are swept, because an object may have been unregistered from the list that was
    // not being updated.
    if (!m_Deferred.empty()) {
        m_Deferred.clear();
        for (std::vector<XGraphicalInstance2*>* each : {&m_MainList, &m_ExclusiveList})
            each->erase(std::remove(each->begin(), each->end(), nullptr), each->end());
    }
    return S_OK;
}
