/*
 * Ties named resources, their sections, the instance pools and the scene bins together under one
 * living manager. Registered rows become unloaded descriptors in the name table; creating an
 * instance finds the descriptor by name, loads its section or just that resource where needed, and
 * lets the descriptor make the instance. Instances and descriptors call back through the installed
 * services, and Update advances the registered instances from separate real-time, exclusive and
 * main lists. Pools must be sized before Initialise, since sizing is refused afterwards; Shutdown
 * unloads the sections, empties the name table and gives the pools back.
 */
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/resources/descriptors/XSpriteSetDescriptor.h"
#include "engine/resources/descriptors/ZefGraphicalSections.h"
#include "engine/resources/descriptors/ZefInstancePools.h"
#include "engine/resources/instances/ZefGraphicalInstanceServices.h"
#include "engine/resources/instances/ZefGraphicalSceneBins.h"
#include "engine/resources/instances/ZefInstancePool.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefSettings.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/system/ZefTimer.h"
#include "engine/scene/actions/XCullSortAction.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/data/attributes/XFog.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XDirectionalLight.h"
#include "engine/scene/graph/XInteriorNode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Not an owning pointer: the constructor sets it and the destructor clears it.
XGraphicalResourceManager* s_pGraphicalResourceManagerManager = nullptr;

// Serves as the class's create function while a manager lives, so creating the class again yields
// the same object.
ZefObjectBase* GraphicalResourceManagerExistingManager()
{
    return s_pGraphicalResourceManagerManager;
}

// The pool settings in the order the kinds are sized.
const char* const kPoolSettings[kResourceKindCount] = {
    "GRM.MaxBitmaps",      "GRM.MaxMeshes", "GRM.MaxCustom", "GRM.MaxSpriteSets",
    "GRM.MaxParticleSets", "GRM.MaxText",   "GRM.MaxNulls",
};

// Removes the first occurrence of instance, moving the last entry into the hole.
bool RemoveUnordered(std::vector<XGraphicalInstanceCore*>& list, XGraphicalInstanceCore* instance)
{
    // Removing b from a, b, c, d leaves a, d, c. An entry moved into a slot that a running loop
    // has passed would miss its update, so Update postpones removals. Only one entry goes: an
    // instance registered twice stays listed once.
    auto it = std::find(list.begin(), list.end(), instance);
    if (it == list.end())
        return false;
    *it = list.back();
    list.pop_back();
    return true;
}

// What instances and descriptors reach of the living manager.
class ManagerServices final : public ZefGraphicalInstanceServices
{
public:
    // This object is static and outlives the manager, so each call looks the manager up anew.
    // Without one the calls answer E_FAIL, and GetFog answers null.
    ZefResult RegisterForUpdate(XGraphicalInstanceCore* instance) override
    {
        return s_pGraphicalResourceManagerManager != nullptr
                   ? s_pGraphicalResourceManagerManager->RegisterForUpdate(instance)
                   : E_FAIL;
    }
    ZefResult UnregisterForUpdate(XGraphicalInstanceCore* instance) override
    {
        return s_pGraphicalResourceManagerManager != nullptr
                   ? s_pGraphicalResourceManagerManager->UnregisterForUpdate(instance)
                   : E_FAIL;
    }
    ZefResult CreateInstance(const char* name, XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime) override
    {
        return s_pGraphicalResourceManagerManager != nullptr
                   ? s_pGraphicalResourceManagerManager->CreateInstance(name, out, bin, realTime)
                   : E_FAIL;
    }
    XFog* GetFog() override
    {
        return s_pGraphicalResourceManagerManager != nullptr ? s_pGraphicalResourceManagerManager->GetFog() : nullptr;
    }
};
ManagerServices s_Services;

using DescriptorPtr = ZefPtr<XBaseResourceDescriptor>;

// A new descriptor of the class, or null when there is no memory for one.
template <class Descriptor> ZefPtr<Descriptor> NewDescriptor()
{
    return ZefPtr<Descriptor>(static_cast<Descriptor*>(Descriptor::sClass.CreateInstance()));
}

} // namespace

ZEF_IMPLEMENT_CLASS(XGraphicalResourceManager, ZefNoParent, .Kind = kZefKindSingleton)

ZEF_BEGIN_INTERFACE_MAP(XGraphicalResourceManager)
ZEF_INTERFACE_ENTRY(XGraphicalResourceManager, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XGraphicalResourceManager, XSceneBinSource)
ZEF_END_INTERFACE_MAP()

ZefObjectBase* XGraphicalResourceManager::MakeManager()
{
    // The constructor sets this pointer, so once a manager has been built a second call ends here
    // and registers no second service.
    if (s_pGraphicalResourceManagerManager != nullptr)
        return s_pGraphicalResourceManagerManager;
    auto* manager = static_cast<XGraphicalResourceManager*>(ZefCreateObject<XGraphicalResourceManager>(sClass));
    // Cannot fail for an object.
    (void)ZefGetCore()->RegisterService(kClassGuid, static_cast<ZefObjectBase*>(manager));
    sClass.SetCreateFunction(&GraphicalResourceManagerExistingManager);
    return manager;
}

XGraphicalResourceManager* ZefGetGraphicalResourceManager()
{
    if (s_pGraphicalResourceManagerManager != nullptr)
        return s_pGraphicalResourceManagerManager;
    return static_cast<XGraphicalResourceManager*>(XGraphicalResourceManager::sClass.CreateInstance());
}

XGraphicalResourceManager* ZefGetExistingGraphicalResourceManager()
{
    // Unlike ZefGetGraphicalResourceManager this creates nothing, so callers must expect null.
    return s_pGraphicalResourceManagerManager;
}

XGraphicalResourceManager::XGraphicalResourceManager()
{
    // Set before anything else, so that code reached from the rest of the constructor finds this
    // object instead of making another manager.
    s_pGraphicalResourceManagerManager = this;
    ZefResetGraphicalSections();
    for (uint32_t i = 0; i < kSceneBinCount; ++i) {
        ZefPtr<XInteriorNode> node(ZefNewSceneObject<XInteriorNode>());
        char name[32];
        std::snprintf(name, sizeof(name), "Scene Bin %u", unsigned(i));
        node->m_Name = name;
        m_SceneBins[i] = ZefNewSceneObject<XBinSelector>();
        // Cannot fail below an array's limit.
        (void)m_SceneBins[i]->AddChild(node.Get());
        // Bin 3 gets render bins 6 and 7, and the last bin, 69, gets 138 and 139. All of them fit
        // the 8-bit fields and stay below the hidden bin, 140.
        m_SceneBins[i]->m_OpaqueBin = uint8_t(2 * i);
        m_SceneBins[i]->m_TransparentBin = uint8_t(2 * i + 1);
        // A plain copy of the owning pointer: ZefSetGraphicalSceneBins takes an array of raw
        // pointers and keeps its address, so this array has to live as long as it is installed.
        m_SceneBinPointers[i] = m_SceneBins[i].Get();
        m_SceneBinEnabled[i] = 1;
    }
    ZefSetGraphicalSceneBins(m_SceneBinPointers);
    ZefSetGraphicalInstanceServices(&s_Services);
    // Cannot fail.
    (void)SetBundlePath(nullptr, nullptr, false);
    // This has to happen before Initialise, after which SetMaxInstances refuses. A setting that
    // cannot be read leaves its pool as it was.
    for (uint32_t kind = 0; kind < kResourceKindCount; ++kind) {
        uint32_t count = 0;
        // A size a pool refuses leaves its default; it says why.
        if (ZefSucceeded(ZefGetSetting(kPoolSettings[kind], &count)))
            (void)SetMaxInstances(kind, count);
    }
}

// Shutdown runs first, while the services and scene bins are still installed, so descriptors and
// instances being taken down can still reach them. Only then are both withdrawn and the bins
// released; the other order would leave the installed array pointing at released selectors.
XGraphicalResourceManager::~XGraphicalResourceManager()
{
    // Nothing to tell from a destructor.
    (void)Shutdown();
    m_Reader.Stop();
    m_Queue.clear();
    ZefSetGraphicalSceneBins(nullptr);
    ZefSetGraphicalInstanceServices(nullptr);
    for (ZefPtr<XBinSelector>& bin : m_SceneBins)
        bin.Reset();
    m_Fog.Reset();
    if (s_pGraphicalResourceManagerManager == this) {
        s_pGraphicalResourceManagerManager = nullptr;
        // Undoes the swap made in MakeManager, so a later request can build a new manager instead
        // of being answered with null.
        sClass.SetCreateFunction(&XGraphicalResourceManager::CreateObject);
    }
}

ZefResult XGraphicalResourceManager::Initialise(XCullSortAction* cullSort)
{
    // Initialising twice shuts down first, and that also clears the name table and empties the
    // pools. Rows registered and pool sizes set before the second call are gone after it.
    if (IsInitialised()) {
        const ZefResult r = Shutdown();
        if (ZefFailed(r))
            return r;
    }
    m_Flags |= kFlagInitialised;
    // Without an action the bin setup is skipped, but the fog below is still made. The count is
    // 141: render bins 0 to 139 belong to the scene bins and 140 is the hidden one.
    if (cullSort != nullptr) {
        // Configuring an action cannot fail.
        (void)cullSort->SetBinCount(kHiddenRenderBin + 1);
        (void)cullSort->SetDefaultBin(0, 0);
        (void)cullSort->SetDefaultBin(1, 1);
        // Only the first 70 render bins take the alternating modes; the rest keep mode 0.
        for (uint32_t bin = 0; bin < kSceneBinCount; ++bin)
            (void)cullSort->SetBinSortMode(bin, bin & 1);
        (void)cullSort->SetBinSortMode(kHiddenRenderBin, kCullSortHidden);
    }
    // Each Initialise replaces the fog, so a pointer taken from GetFog earlier does not refer to
    // the new one.
    m_Fog = ZefNewSceneObject<XFog>();
    if (m_Fog) {
        m_Fog->m_Enable = true;
        ZefMarkModified(m_Fog.Get());
    }
    return S_OK;
}

ZefResult XGraphicalResourceManager::Reserved5()
{
    // Does no work in either state; only the failure code differs.
    return IsInitialised() ? E_NOTIMPL : E_FAIL;
}

ZefResult XGraphicalResourceManager::Shutdown()
{
    // Unloading and the leak report are for an initialised manager only. The steps after this
    // block run regardless, so resources registered without an Initialise are released too.
    if (IsInitialised()) {
        // Shut-down goes on through every step whatever one answers.
        for (uint32_t s = 0; s < kSectionCount; ++s)
            (void)SetSectionAutoUnload(SectionId(s), true);
        (void)UnloadAutoSections();
        // Capacity less free count is what is still handed out: 32 instances with 30 free add 2. A
        // kind without a pool adds 0, as both numbers are 0.
        uint32_t inUse = 0;
        for (uint32_t kind = 0; kind < kResourceKindCount; ++kind)
            inUse += GetMaxInstances(kind) - GetFreeInstances(kind);
        if (inUse != 0) {
            ZefReportError("Some graphical instances were not freed before the Graphical Resource Manager was "
                           "released:\n");
            for (uint32_t i = 0; i < kNameTableSize; ++i)
                if (XBaseResourceDescriptor* d = m_Names.At(i); d != nullptr && d->GetInstanceCount() != 0)
                    ZefReportErrorF("  (%u) %s\n", unsigned(d->GetInstanceCount()), d->GetName());
            (void)UnloadAutoSections();
        }
    }
    m_Flags = uint8_t(m_Flags & ~kFlagInitialised);
    (void)ReleaseAllResources();
    // Comes after the unloading because Resize refuses while an instance of the pool is handed
    // out. Such a pool keeps its storage and its size.
    for (uint32_t kind = 0; kind < kResourceKindCount; ++kind)
        if (ZefInstancePool* pool = ZefGetInstancePool(kind))
            (void)pool->Resize(0);
    return S_OK;
}

ZefResult XGraphicalResourceManager::Insert(XBaseResourceDescriptor* descriptor)
{
    // The descriptor starts unloaded, so the first CreateInstance for its name triggers the load.
    descriptor->SetLoaded(false);
    return m_Names.Insert(descriptor);
}

template <class Row, class MakeDescriptor>
ZefResult XGraphicalResourceManager::RegisterRows(const Row* rows, uint32_t count, MakeDescriptor make)
{
    // A null table is accepted when the count is 0, and then nothing is registered.
    if (rows == nullptr && count != 0)
        return E_POINTER;
    ZefResult result = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        // Running out of memory ends the call at once, but the rows before this one stay
        // registered. The make function only builds and fills the descriptor; name, section and
        // default bin are set here for all kinds alike.
        const DescriptorPtr d(make(rows[i]));
        if (!d)
            return E_OUTOFMEMORY;
        d->SetRegistration(rows[i].Name, rows[i].Section, rows[i].DefaultBin);
        // A refused row (a name already taken) fails the call but not the rows after it.
        if (ZefFailed(Insert(d.Get())))
            result = E_FAIL;
    }
    return result;
}

ZefResult XGraphicalResourceManager::RegisterNullResources(const ZefNullResourceRow* rows, uint32_t count)
{
    // The returned pointer is built from the raw one before the temporary typed pointer is
    // destroyed, so the descriptor is held throughout. The other registration functions return
    // theirs the same way.
    return RegisterRows(
        rows, count, [](const ZefNullResourceRow&) -> DescriptorPtr { return NewDescriptor<XNullDescriptor>().Get(); });
}

ZefResult XGraphicalResourceManager::RegisterCustomResources(const ZefCustomResourceRow* rows, uint32_t count)
{
    return RegisterRows(rows, count, [](const ZefCustomResourceRow& row) -> DescriptorPtr {
        ZefPtr<XCustomDescriptor> d(NewDescriptor<XCustomDescriptor>());
        if (d)
            d->SetFunctions(row.LoadFunction, row.InstanceFunction, row.UserData, row.Flags);
        return d.Get();
    });
}

ZefResult XGraphicalResourceManager::RegisterTextResources(const ZefTextResourceRow* rows, uint32_t count)
{
    return RegisterRows(rows, count, [](const ZefTextResourceRow& row) -> DescriptorPtr {
        ZefPtr<XTextDescriptor> d(NewDescriptor<XTextDescriptor>());
        if (d)
            d->SetFont(row.FontFile, row.TextFlags, row.ShadowOffsetX, row.ShadowOffsetY);
        return d.Get();
    });
}

ZefResult XGraphicalResourceManager::RegisterMeshResources(const ZefMeshResourceRow* rows, uint32_t count)
{
    return RegisterRows(rows, count, [](const ZefMeshResourceRow& row) -> DescriptorPtr {
        ZefPtr<XMeshDescriptor> d(NewDescriptor<XMeshDescriptor>());
        if (d)
            d->SetImage(row.ImageName, row.Image, row.MeshFlags, row.PostLoadFunction);
        return d.Get();
    });
}

ZefResult XGraphicalResourceManager::RegisterMeshFileResources(const ZefMeshFileResourceRow* rows, uint32_t count)
{
    return RegisterRows(rows, count, [](const ZefMeshFileResourceRow& row) -> DescriptorPtr {
        ZefPtr<XMeshDescriptor> d(NewDescriptor<XMeshDescriptor>());
        if (d)
            d->SetFile(row.FileName, row.MeshFlags, row.PostLoadFunction);
        return d.Get();
    });
}

ZefResult XGraphicalResourceManager::RegisterBitmapResources(const ZefBitmapResourceRow* rows, uint32_t count)
{
    return RegisterRows(rows, count, [](const ZefBitmapResourceRow& row) -> DescriptorPtr {
        // One table serves two descriptor classes: the flag picks the sprite set, otherwise the
        // row becomes a bitmap. Both take the same four fields.
        if (row.Flags & kBitmapSpriteSet) {
            ZefPtr<XSpriteSetDescriptor> sprites(NewDescriptor<XSpriteSetDescriptor>());
            if (sprites)
                sprites->SetImage(row.ImageFile, row.First, row.Second, row.Flags);
            return sprites.Get();
        }
        ZefPtr<XBitmapDescriptor> bitmap(NewDescriptor<XBitmapDescriptor>());
        if (bitmap)
            bitmap->SetImage(row.ImageFile, row.First, row.Second, row.Flags);
        return bitmap.Get();
    });
}

ZefResult XGraphicalResourceManager::ReleaseAllResources()
{
    m_Names.Clear();
    return S_OK;
}

ZefLoadProgressCallback XGraphicalResourceManager::SetLoadProgressCallback(ZefLoadProgressCallback callback)
{
    // The previous callback is returned so that a caller can put it back afterwards.
    ZefLoadProgressCallback previous = m_Progress;
    m_Progress = callback;
    return previous;
}

ZefResult XGraphicalResourceManager::ListResourcesInUse()
{
    return S_OK;
}

uint32_t XGraphicalResourceManager::GetResourceCount()
{
    return m_Names.GetCount();
}

bool XGraphicalResourceManager::GetNextResource(uint32_t* cursor, XResourceDescriptor** out)
{
    if (cursor == nullptr || out == nullptr)
        return false;
    // Start with a cursor of 0 and pass it back unchanged. With entries in slots 4 and 9 it goes
    // 0, 5, 10 and then to the table size, where further calls keep answering false. The pointer
    // handed out carries no added reference, and out is not written on false.
    for (uint32_t i = *cursor; i < kNameTableSize; ++i) {
        if (XBaseResourceDescriptor* d = m_Names.At(i)) {
            *out = d;
            *cursor = i + 1;
            return true;
        }
    }
    *cursor = kNameTableSize;
    return false;
}

ZefResult XGraphicalResourceManager::Update(float seconds)
{
    // Before Initialise and after Shutdown nothing is updated, yet the call succeeds.
    if (!IsInitialised())
        return S_OK;
    // Set before the unloading so that an instance unregistered from here on is queued rather than
    // taken out of a list.
    m_Flags |= kFlagInUpdate;
    // Sections that cannot unload say why; the update goes on.
    (void)UnloadAutoSections();

    const int64_t now = ZefGetTimeMs();
    // The first call only starts the clock, so real-time instances get 0 seconds from it.
    if (!m_HaveClock) {
        m_LastClockMs = now;
        m_HaveClock = true;
    }
    // A stall is capped: 250 ms since the last call advance real-time instances by 0.1 s, while 16
    // ms pass as 0.016 s. If the clock went back by 5 ms, the unsigned difference is huge and is
    // capped at 100 as well.
    const uint32_t elapsed = std::min<uint32_t>(uint32_t(now - m_LastClockMs), 100);
    m_LastClockMs = now;
    // Indexes, not iterators: an update may register more instances.
    // Each instance reports its own trouble; the others still update.
    for (size_t i = 0; i < m_RealTimeList.size(); ++i)
        (void)m_RealTimeList[i]->Update(float(elapsed) / 1000.0f);

    // In exclusive mode the main list stands still, and only instances registered during that mode
    // get the caller's seconds. Real-time instances were updated above in either mode.
    if (m_Flags & kFlagExclusive) {
        for (size_t i = 0; i < m_ExclusiveList.size(); ++i)
            (void)m_ExclusiveList[i]->Update(seconds);
    } else {
        // The first update after exclusive mode ends moves that mode's instances behind the main
        // ones, so they keep running. Clearing the list keeps them from being added again next
        // time.
        m_MainList.insert(m_MainList.end(), m_ExclusiveList.begin(), m_ExclusiveList.end());
        m_ExclusiveList.clear();
        for (size_t i = 0; i < m_MainList.size(); ++i)
            (void)m_MainList[i]->Update(seconds);
    }

    // Still inside the update, so unregistrations made from here are queued too.
    PollBackgroundLoader();
    // The flag must be cleared before the queue is worked off, or UnregisterForUpdate would queue
    // each instance again instead of removing it.
    m_Flags = uint8_t(m_Flags & ~kFlagInUpdate);
    std::vector<XGraphicalInstanceCore*> deferred;
    deferred.swap(m_Deferred);
    // An instance not registered is no failure here.
    for (XGraphicalInstanceCore* instance : deferred)
        (void)UnregisterForUpdate(instance);
    return S_OK;
}

XContainer* XGraphicalResourceManager::GetSceneBin(const uint8_t* bin)
{
    // The number comes by pointer; null or anything past bin 69 gives null.
    if (bin == nullptr || *bin >= kSceneBinCount)
        return nullptr;
    return m_SceneBins[*bin].Get();
}

XInteriorNode* XGraphicalResourceManager::BinNode(uint32_t bin) const
{
    return ZefGetGraphicalBinNode(bin);
}

ZefResult XGraphicalResourceManager::RegisterForUpdate(XGraphicalInstanceCore* instance)
{
    if (instance == nullptr)
        return E_POINTER;
    // Real time is tested first, so such an instance keeps its own list even in exclusive mode.
    // Registering is not postponed during an update: the loops read the list size on each turn, so
    // an instance added to the list being walked is updated in the same pass.
    if (instance->IsRealTime())
        m_RealTimeList.push_back(instance);
    else if (m_Flags & kFlagExclusive)
        m_ExclusiveList.push_back(instance);
    else
        m_MainList.push_back(instance);
    return S_OK;
}

ZefResult XGraphicalResourceManager::UnregisterForUpdate(XGraphicalInstanceCore* instance)
{
    // During an update the removal only waits in the queue and S_OK is answered unchecked; an
    // instance that was never registered is reported when the queue is worked off. Until then it
    // stays listed and can still be updated.
    if (m_Flags & kFlagInUpdate) {
        m_Deferred.push_back(instance);
        return S_OK;
    }
    // The search stops at the first list that holds the instance. All three are tried because the
    // mode may have changed, or the lists been merged, since it was registered.
    if (RemoveUnordered(m_MainList, instance) || RemoveUnordered(m_ExclusiveList, instance) ||
        RemoveUnordered(m_RealTimeList, instance))
        return S_OK;
    XResourceDescriptor* d = instance != nullptr ? instance->GetDescriptor() : nullptr;
    ZefReportErrorF("The specified instance could not be found when unregistering for update from %s\r\n",
                    d != nullptr ? d->GetName() : "");
    return E_FAIL;
}

ZefResult XGraphicalResourceManager::SetExclusiveUpdate(bool exclusive)
{
    // S_FALSE tells that the mode was already as asked. A change only flips the flag; the lists
    // are merged by the next Update.
    if (exclusive == IsExclusiveUpdate())
        return S_FALSE;
    m_Flags = uint8_t(exclusive ? (m_Flags | kFlagExclusive) : (m_Flags & ~kFlagExclusive));
    return S_OK;
}

bool XGraphicalResourceManager::IsExclusiveUpdate()
{
    return (m_Flags & kFlagExclusive) != 0;
}

ZefResult XGraphicalResourceManager::SetMaxInstances(uint32_t kind, uint32_t count)
{
    // Sizes are fixed while the manager is initialised. The pool itself also refuses more than
    // 65535 instances, or any change while one is handed out.
    if (IsInitialised() || kind >= kResourceKindCount)
        return E_FAIL;
    ZefInstancePool* pool = ZefGetInstancePool(kind);
    // Kinds without an instance class keep no pool.
    return pool != nullptr ? pool->Resize(count) : S_OK;
}

ZefResult XGraphicalResourceManager::CreateInstance(const char* name, XGraphicalInstanceCore** out, SceneBinIndex bin,
                                                    bool realTime)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    XBaseResourceDescriptor* d = m_Names.Find(name);
    if (d == nullptr)
        return E_FAIL;
    // A loaded descriptor skips straight to making the instance. Otherwise this call loads what is
    // missing before it returns, so the first instance of a resource can take much longer than
    // later ones.
    if (!d->IsLoaded()) {
        // Its load failed and was logged: it is not read again until its section is.
        if (d->HasLoadFailed())
            return E_FAIL;
        const SectionId section = d->GetSectionId();
        ZefGraphicalSection* entry = ZefGetGraphicalSection(section);
        // This is only reported; the load below still goes ahead.
        if (entry != nullptr && entry->Explicit)
            ZefReportErrorF("Error creating %s - This section (%u) must be explicitly loaded.\r\n", name,
                            unsigned(section));
        ZefResult r;
        // LoadSection is for a section not yet loaded. Here only the one descriptor is read,
        // PostLoad runs only if Load succeeded, and the outcome is remembered so that a failed
        // resource is not read again on every request.
        if (entry != nullptr && entry->Loaded) {
            // A loaded section whose unused resources were unloaded: load just this one again.
            r = d->Load();
            if (ZefSucceeded(r))
                r = d->PostLoad();
            d->SetLoadFailed(ZefFailed(r));
        } else {
            r = LoadSection(section);
        }
        if (ZefFailed(r))
            return r;
        // The section's load may have replaced the descriptor (a bundle binds its own).
        d = m_Names.Find(name);
        if (d == nullptr)
            return E_FAIL;
    }
    return d->CreateInstance(out, bin, realTime);
}

XResourceDescriptor* XGraphicalResourceManager::FindResource(const char* name)
{
    // A plain lookup: unlike CreateInstance it loads nothing, so the descriptor may be unloaded.
    return m_Names.Find(name);
}

ZefResult XGraphicalResourceManager::Reserved38(const char* name)
{
    uint32_t index = 0;
    const ZefResult r = m_Names.Lookup(name, &index);
    // Only the name is checked: a failed lookup gives its own code, a known name E_NOTIMPL.
    return ZefFailed(r) ? r : E_NOTIMPL;
}

ZefResult XGraphicalResourceManager::SetSceneBinRenderBins(uint32_t bin, uint32_t opaque, uint32_t transparent)
{
    // Only the low byte counts, as in the other calls that take a bin number: 258 means bin 2,
    // while 70 to 255 are refused.
    bin &= 0xFF;
    if (bin >= kSceneBinCount)
        return E_INVALIDARG;
    // The render bins are stored as 8-bit values without a range check. The hidden bin, 140, fits,
    // so passing it for both keeps the scene bin from being drawn.
    m_SceneBins[bin]->m_OpaqueBin = uint8_t(opaque);
    m_SceneBins[bin]->m_TransparentBin = uint8_t(transparent);
    return S_OK;
}

ZefResult XGraphicalResourceManager::GetSceneBinRenderBins(uint32_t bin, uint32_t* opaque, uint32_t* transparent)
{
    bin &= 0xFF;
    // On failure neither output is written.
    if (bin >= kSceneBinCount || opaque == nullptr || transparent == nullptr)
        return E_INVALIDARG;
    *opaque = m_SceneBins[bin]->m_OpaqueBin;
    *transparent = m_SceneBins[bin]->m_TransparentBin;
    return S_OK;
}

uint32_t XGraphicalResourceManager::GetRenderBinCount()
{
    // The hidden bin's number is also the count of the bins before it, 0 to 139; the hidden one is
    // not counted.
    return kHiddenRenderBin;
}

ZefResult XGraphicalResourceManager::SetSceneBinEnabled(uint32_t bin, bool enabled)
{
    bin &= 0xFF;
    if (bin >= kSceneBinCount)
        return E_INVALIDARG;
    m_SceneBinEnabled[bin] = enabled ? 1 : 0;
    return S_OK;
}

bool XGraphicalResourceManager::IsSceneBinEnabled(uint32_t bin)
{
    bin &= 0xFF;
    // A number past the last bin reads as disabled.
    return bin < kSceneBinCount && m_SceneBinEnabled[bin] != 0;
}

ZefResult XGraphicalResourceManager::SetActiveSceneBins(uint32_t first, uint32_t last)
{
    // If either number is past bin 69, both keep their old values.
    if (first >= kSceneBinCount || last >= kSceneBinCount)
        return E_FAIL;
    m_FirstActiveBin = uint8_t(first);
    m_LastActiveBin = uint8_t(last);
    return S_OK;
}

uint32_t XGraphicalResourceManager::GetSectionCount()
{
    return kSectionCount;
}

uint32_t XGraphicalResourceManager::GetMaxInstances(uint32_t kind)
{
    // An unknown kind and a kind without a pool both answer 0. GetFreeInstances does the same, so
    // the difference Shutdown takes cannot go below 0 for them.
    ZefInstancePool* pool = kind < kResourceKindCount ? ZefGetInstancePool(kind) : nullptr;
    return pool != nullptr ? pool->GetCapacity() : 0;
}

uint32_t XGraphicalResourceManager::GetNameTableSize()
{
    return kNameTableSize;
}

uint32_t XGraphicalResourceManager::GetSceneBinCount()
{
    return kSceneBinCount;
}

uint32_t XGraphicalResourceManager::GetFreeInstances(uint32_t kind)
{
    ZefInstancePool* pool = kind < kResourceKindCount ? ZefGetInstancePool(kind) : nullptr;
    return pool != nullptr ? pool->GetFreeCount() : 0;
}

uint8_t XGraphicalResourceManager::GetFirstActiveSceneBin()
{
    return m_FirstActiveBin;
}

uint8_t XGraphicalResourceManager::GetLastActiveSceneBin()
{
    return m_LastActiveBin;
}

XLight* XGraphicalResourceManager::AddLight(uint32_t bin, const char* name, XLight* light)
{
    // BinNode gives null past the last bin, which also keeps the m_SceneBins index further down in
    // range.
    XInteriorNode* node = BinNode(bin & 0xFF);
    if (node == nullptr)
        return nullptr;
    // A null light asks for a new directional one. The local pointer holds the light until the bin
    // node has it as a child; the caller gets a plain pointer with no reference added.
    ZefPtr<XLight> held(light);
    if (!held)
        held = ZefNewSceneObject<XDirectionalLight>();
    if (!held)
        return nullptr;
    held->m_Name = name != nullptr ? name : "";
    // Cannot fail below an array's limit.
    (void)node->AddChild(held.Get());
    // The change is marked on the selector above the node, since the light was added below it.
    ZefMarkModified(m_SceneBins[bin & 0xFF].Get());
    return held.Get();
}

ZefResult XGraphicalResourceManager::RemoveLight(uint32_t bin, const char* name, bool rebuild)
{
    XInteriorNode* node = BinNode(bin & 0xFF);
    if (node == nullptr || name == nullptr)
        return E_FAIL;
    XNode* found = XSearchAction::FindNode(node, name);
    // Only a direct child of the bin node is removed; a match found anywhere else ends in E_FAIL.
    // The loop returns right after the removal, because the child indexes have shifted and found
    // may no longer be alive.
    for (uint32_t i = 0; found != nullptr && i < node->GetChildCount(); ++i) {
        if (node->GetChild(i) == found) {
            // The index was found above.
            (void)node->m_Children.Remove(i);
            // The renderer gathered the light into its scene: it gathers the bins anew.
            // Cannot fail.
            if (rebuild)
                if (XOpenGLRenderManager* renderer = ZefGetRenderManager())
                    (void)renderer->RebuildGatherScene();
            return S_OK;
        }
    }
    return E_FAIL;
}

XLight* XGraphicalResourceManager::FindLight(uint32_t bin, const char* name)
{
    XInteriorNode* node = BinNode(bin & 0xFF);
    if (node == nullptr || name == nullptr)
        return nullptr;
    XNode* found = XSearchAction::FindNode(node, name);
    // The search goes by name alone, so the class is checked before the cast; a node of that name
    // that is no light gives null.
    if (found == nullptr || !found->GetClass()->IsDerivedFrom(&XLight::sClass))
        return nullptr;
    return static_cast<XLight*>(found);
}

XFog* XGraphicalResourceManager::GetFog()
{
    // Null until the first Initialise. Shutdown leaves the fog in place; the destructor releases
    // it.
    return m_Fog.Get();
}
