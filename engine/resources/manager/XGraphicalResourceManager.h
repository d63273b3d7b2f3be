#pragma once
// XGraphicalResourceManager: the service that knows every named graphical resource and hands
// out instances of them. The game registers its resource tables at start-up; resources load in
// numbered sections (loose, from bundle files, or in the background); instances come from the
// pools of their kinds and hang in the 70 scene bins that the render manager culls and draws.
// Once per frame the render manager calls Update, which runs the instances registered for
// updates and binds a section whose bundle the background reader has finished.
//
//   XGraphicalResourceManager* grm = ZefGetGraphicalResourceManager();
//   grm->RegisterNullResources(rows, rowCount);
//   ZefPtr<XGraphicalInstanceCore> marker;
//   grm->CreateInstance("NULL", marker.Put(), kDefaultSceneBin, false);
#include "engine/render/manager/XSceneBinSource.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/XCustomDescriptor.h"
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/descriptors/XNullDescriptor.h"
#include "engine/resources/descriptors/XTextDescriptor.h"
#include "engine/resources/manager/ZefBundleReader.h"
#include "engine/resources/manager/ZefResourceNameTable.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <deque>
#include <vector>

class XBinSelector;
class XFog;
class XGraphSet;
class XInteriorNode;
class XLight;
class XNode;

using ZefLoadProgressCallback = void (*)(uint32_t current, uint32_t total);

class XGraphicalResourceManager : public ZefObjectBase, public XSceneBinSource
{
    ZEF_DECLARE_CLASS(XGraphicalResourceManager, ZefNoParent, "{D22C035C-EE5A-42E1-B2BF-3362943DBE5B}")
    ZEF_DECLARE_INTERFACES()
public:
    // One manager: its class makes it once, then answers it.
    template <class T, class C> static ZefObjectBase* NewRegistered(C&) { return MakeManager(); }
    static ZefObjectBase* MakeManager();
    // Tries a bundle that cannot be read this many times before dropping its section.
    static constexpr uint32_t kBundleReadAttempts = 3;

    XGraphicalResourceManager();
    ~XGraphicalResourceManager() override;

    // Sets the cull-sort's 141 render bins and sort modes, creates the shared fog.
    ZefResult Initialise(XCullSortAction* cullSort) override;
    virtual ZefResult Reserved5();
    virtual ZefResult Shutdown();
    virtual ZefResult RegisterNullResources(const ZefNullResourceRow* rows, uint32_t count);
    virtual ZefResult RegisterTextResources(const ZefTextResourceRow* rows, uint32_t count);
    virtual ZefResult RegisterCustomResources(const ZefCustomResourceRow* rows, uint32_t count);
    virtual ZefResult RegisterMeshResources(const ZefMeshResourceRow* rows, uint32_t count);
    virtual ZefResult RegisterMeshFileResources(const ZefMeshFileResourceRow* rows, uint32_t count);
    // Rows whose flags have bit 3 set become sprite sets, the others bitmaps.
    virtual ZefResult RegisterBitmapResources(const ZefBitmapResourceRow* rows, uint32_t count);
    virtual ZefResult ReleaseAllResources();
    virtual ZefResult LoadSection(const SectionId& section);
    virtual ZefResult LoadSectionAsync(const SectionId& section);
    virtual ZefResult UnloadSection(const SectionId& section);
    virtual ZefResult UnloadUnusedInSection(const SectionId& section);
    virtual ZefResult UnloadAutoSections();
    virtual ZefResult SetSectionAutoUnload(const SectionId& section, bool autoUnload);
    virtual ZefResult IsSectionUnused(const SectionId& section, bool* unused);
    virtual ZefResult IsSectionLoaded(const SectionId& section, bool* loaded);
    virtual ZefResult SetSectionExplicit(const SectionId& section, bool explicitLoad);
    // Answers the previous callback.
    virtual ZefLoadProgressCallback SetLoadProgressCallback(ZefLoadProgressCallback callback);
    // Writes the section's loaded descriptors as a bundle (to the bundle path without a name).
    virtual ZefResult SaveBundle(const SectionId& section, const char* fileName);
    // Folder (null: "Bundles/"), pattern (null: "Bundl%03d.zef" and loose loading), writing.
    virtual ZefResult SetBundlePath(const char* folder, const char* pattern, bool writeBundles);
    virtual ZefResult ListResourcesInUse();
    virtual uint32_t GetResourceCount();
    virtual bool GetNextResource(uint32_t* cursor, XResourceDescriptor** out);
    ZefResult Update(float seconds) override;
    // No range check beyond the last bin: null there.
    XContainer* GetSceneBin(const uint8_t* bin) override;
    virtual ZefResult RegisterForUpdate(XGraphicalInstanceCore* instance);
    virtual ZefResult UnregisterForUpdate(XGraphicalInstanceCore* instance);
    // S_FALSE when unchanged.
    virtual ZefResult SetExclusiveUpdate(bool exclusive);
    virtual bool IsExclusiveUpdate();
    // E_FAIL once initialised or for an unknown kind.
    virtual ZefResult SetMaxInstances(uint32_t kind, uint32_t count);
    // bin 255: the resource's default scene bin.
    virtual ZefResult CreateInstance(const char* name, XGraphicalInstanceCore** out, SceneBinIndex bin, bool realTime);
    // No reference added.
    virtual XResourceDescriptor* FindResource(const char* name);
    virtual ZefResult Reserved38(const char* name);
    virtual ZefResult SetSceneBinRenderBins(uint32_t bin, uint32_t opaque, uint32_t transparent);
    virtual ZefResult GetSceneBinRenderBins(uint32_t bin, uint32_t* opaque, uint32_t* transparent);
    virtual uint32_t GetRenderBinCount();
    virtual ZefResult SetSceneBinEnabled(uint32_t bin, bool enabled);
    virtual bool IsSceneBinEnabled(uint32_t bin);
    virtual ZefResult SetActiveSceneBins(uint32_t first, uint32_t last);
    virtual uint32_t GetSectionCount();
    virtual uint32_t GetMaxInstances(uint32_t kind);
    virtual uint32_t GetNameTableSize();
    virtual uint32_t GetSceneBinCount();
    virtual uint32_t GetFreeInstances(uint32_t kind);
    virtual uint8_t GetFirstActiveSceneBin();
    virtual uint8_t GetLastActiveSceneBin();
    // Appends the light (a new directional light when none is given) to the bin node; no reference
    // added to the answer.
    virtual XLight* AddLight(uint32_t bin, const char* name, XLight* light);
    virtual ZefResult RemoveLight(uint32_t bin, const char* name, bool rebuild);
    virtual XLight* FindLight(uint32_t bin, const char* name);
    virtual XFog* GetFog();

    uint8_t GetFirstActiveBin() override { return GetFirstActiveSceneBin(); }
    uint8_t GetLastActiveBin() override { return GetLastActiveSceneBin(); }

    bool IsInitialised() const { return (m_Flags & kFlagInitialised) != 0; }
    ZefResourceNameTable& GetNameTable() { return m_Names; }
    // The type of every entry of a bundle's graph set.
    static constexpr ZefGuid kBundleEntryType = ZefMakeGuid("{6E43CC99-BE6F-4BF5-85D2-BFCDF9AE4283}");

    // The bundle path of a section under the current settings (read and written alike).
    std::string BundlePathOf(SectionId section) const;
    // True while a section waits for or is in background loading.
    bool IsLoadingInBackground() const { return !m_Queue.empty(); }

    // Lets go of the loaded files (images, graphs) that no resource holds any more, and with them
    // their textures and display lists (between phases, so a game's pictures do not stay in the
    // menu).
    void PurgeCachedFiles();
    // While set, nothing lets go of the loaded files: a section unloaded and loaded again (the menu
    // after a game) takes its pictures and graphs from the cache instead of reading them again.
    void SetKeepCachedFiles(bool keep) { m_KeepCachedFiles = keep; }
    bool GetKeepCachedFiles() const { return m_KeepCachedFiles; }

private:
    static constexpr uint8_t kFlagInitialised = 1;
    static constexpr uint8_t kFlagInUpdate = 2;
    static constexpr uint8_t kFlagExclusive = 4;

    // Inserts a new descriptor of the row; E_FAIL on a duplicate name.
    ZefResult Insert(XBaseResourceDescriptor* descriptor);
    // Registers one descriptor a row: make builds the row's own kind and settings (null for no
    // memory), the name, section and default bin are common to every kind of row.
    template <class Row, class MakeDescriptor>
    ZefResult RegisterRows(const Row* rows, uint32_t count, MakeDescriptor make);
    ZefResult LoadLoose(SectionId section);
    ZefResult LoadFromBundle(SectionId section);
    // Binds the entries of a bundle read for section one by one: an entry that does not fit its
    // registration or cannot be bound is logged and leaves that registration as it was, marked
    // as failed; E_FAIL (or the binding's failure) when any entry was refused.
    ZefResult BindBundle(SectionId section, ZefObjectBase* root, const char* fileName);
    // The section's resources lose their failure marks.
    void ForgetLoadFailures(SectionId section);
    bool AnyLoaded(SectionId section) const;
    void PollBackgroundLoader();
    // The slots of the section's descriptors, in name-table order.
    std::vector<uint32_t> SlotsOf(SectionId section) const;
    // Unloads the section's descriptors that loaded (an undone load).
    void UnloadLoadedOf(SectionId section);
    XInteriorNode* BinNode(uint32_t bin) const;

    uint8_t m_Flags = 0;
    ZefResourceNameTable m_Names;
    std::vector<XGraphicalInstanceCore*> m_MainList;
    std::vector<XGraphicalInstanceCore*> m_ExclusiveList;
    std::vector<XGraphicalInstanceCore*> m_RealTimeList;
    std::vector<XGraphicalInstanceCore*> m_Deferred;
    ZefLoadProgressCallback m_Progress = nullptr;
    uint8_t m_FirstActiveBin = 0;
    uint8_t m_LastActiveBin = kSceneBinCount - 1;
    // Background loading: the queue of sections and the reader of one bundle at a time.
    std::deque<SectionId> m_Queue;
    ZefBundleReader m_Reader;
    uint32_t m_ReadAttempts = 0;
    bool m_ReaderStarted = false;
    // Bundle settings.
    std::string m_BundleFolder;
    std::string m_BundlePattern;
    bool m_UseBundles = false;
    bool m_KeepCachedFiles = false;
    bool m_WriteBundles = false;
    uint8_t m_SceneBinEnabled[kSceneBinCount];
    ZefPtr<XFog> m_Fog;
    ZefPtr<XBinSelector> m_SceneBins[kSceneBinCount];
    XBinSelector* m_SceneBinPointers[kSceneBinCount];
    bool m_HaveClock = false;
    int64_t m_LastClockMs = 0;
};

// The manager, made and registered with the runtime core on first use.
XGraphicalResourceManager* ZefGetGraphicalResourceManager();
// The manager if one lives, without making one.
XGraphicalResourceManager* ZefGetExistingGraphicalResourceManager();
