#pragma once
// XGraphicalResourceManager2: a second resource manager that learns everything from bundle
// files. Each bundle (XBundle2) in one of 32 slots carries its resource records, the names of
// the scenes they go to and the names of the load and instance functions the game registered;
// records are found by name through a trie that ignores letter case. Instances hang in 64
// scenes (scene roots the renderer can draw) and objects may ask for an update each frame.
//
//   XGraphicalResourceManager2* grm = ZefGetGraphicalResourceManager2();
//   grm->Initialise();
//   grm->SetSceneName(3, "HUD");
//   grm->RegisterLoadFunction("Prepare", &Prepare);
//   grm->LoadBundle("Data/Bundles/Front.zef", 0);
//   ZefPtr<XGraphicalInstance2> icon;
//   grm->CreateInstance("FE.Icon", icon.Put(), 255);
//
// Every problem of a bundle is logged; records that name a missing scene go to scene 0, records
// with a function index past the bundle's lists or naming a function nobody registered, with an
// invalid or doubled name, are refused and the rest loads. A bundle is unloaded only while no
// instance of it lives.
#include "engine/render/manager/XSceneBinSource.h"
#include "engine/resources/manager2/ZefResourceTrie.h"
#include "engine/resources/manager2/ZefScenes2.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <string>
#include <vector>

class XBaseResourceDescriptor2;
class XBinSelector;
class XBundle2;
class XGraphicalInstance2;

using ZefLoadFunction2 = ZefResult (*)(XBaseResourceDescriptor2* record);
using ZefInstanceFunction2 = ZefResult (*)(XBaseResourceDescriptor2* record, XGraphicalInstance2** holder);

class XGraphicalResourceManager2 : public ZefObjectBase, public XSceneBinSource
{
    ZEF_DECLARE_CLASS(XGraphicalResourceManager2, ZefNoParent, "{A3078E58-4947-44D0-92C2-AEEC40079FF5}")
    ZEF_DECLARE_INTERFACES()
public:
    // One manager: its class makes it once, then answers it.
    template <class T, class C> static ZefObjectBase* NewRegistered(C&) { return MakeManager(); }
    static ZefObjectBase* MakeManager();
    static constexpr uint32_t kFunctionTableSize = 64;

    XGraphicalResourceManager2();
    ~XGraphicalResourceManager2() override;

    // Shuts down, then makes every scene root, enables every scene, active scenes 0 to 63.
    virtual ZefResult Initialise();
    // Lets go of every bundle and scene root and empties the function tables; E_FAIL (logged,
    // nothing changed) while instances of a bundle live.
    virtual ZefResult Shutdown();
    virtual ZefResult LoadBundle(const char* path, uint8_t slot);
    // 0 for an empty slot; E_FAIL (logged) while instances of the bundle live.
    virtual ZefResult UnloadBundle(uint8_t slot);
    virtual ZefResult UnloadUnusedBundles();
    virtual ZefResult SetBundleAutoUnload(uint8_t slot, bool autoUnload);
    // S_FALSE (and true) for an empty slot.
    virtual ZefResult IsBundleUnused(uint8_t slot, bool* unused);
    virtual ZefResult IsInitialised(uint32_t ignored, bool* initialised);
    // E_FAIL when the table is full.
    virtual ZefResult RegisterLoadFunction(const char* name, ZefLoadFunction2 function);
    virtual ZefResult UnregisterLoadFunction(const char* name);
    virtual uint32_t GetResourceCount();
    // (slot << 16) | index of the first record, or -1.
    virtual int32_t FindFirstResource();
    // The record at the cursor (none for -1); the cursor moves to the next record or -1.
    virtual XBaseResourceDescriptor2* FindNextResource(int32_t* cursor);
    ZefResult Update(float seconds) override;
    // No reference added; null before Initialise or past the last scene.
    virtual XBinSelector* GetSceneRoot(uint8_t scene);
    // Marks the object registered; no duplicate check.
    virtual ZefResult RegisterForUpdate(XGraphicalInstance2* object);
    // During Update the removal waits for the end of the pass.
    virtual ZefResult UnregisterForUpdate(XGraphicalInstance2* object);
    virtual ZefResult SetExclusiveUpdate(bool exclusive);
    // *holder gets the instance with one reference; scene 255 is the record's default scene.
    virtual ZefResult CreateInstance(const char* name, XGraphicalInstance2** holder, uint8_t scene);
    virtual ZefResult RegisterInstanceFunction(const char* name, ZefInstanceFunction2 function);
    virtual ZefResult UnregisterInstanceFunction(const char* name);
    // No reference added.
    virtual XBaseResourceDescriptor2* FindResource(const char* name);
    virtual uint32_t GetRenderBinCount() { return 2 * kSceneCount2; }
    virtual ZefResult SetSceneEnabled(uint8_t scene, bool enabled);
    virtual bool IsSceneEnabled(uint8_t scene);
    virtual ZefResult SetActiveScenes(uint8_t first, uint8_t last);
    virtual ZefResult SetSceneName(uint8_t scene, const char* name);
    virtual ZefResult GetSceneName(uint8_t scene, XString* out);
    virtual uint16_t GetBundleSlotCount() { return kBundleSlotCount2; }
    virtual uint8_t GetSceneCount() { return kSceneCount2; }
    virtual uint8_t GetFirstActiveScene() { return m_FirstActive; }
    virtual uint8_t GetLastActiveScene() { return m_LastActive; }
    // The instance's last reference went: its bundle counts one instance less and its record
    // destroys it.
    virtual ZefResult ReleaseInstance(XGraphicalInstance2* instance);

    // What the render manager's second kind of frame asks: the scene roots by number (a disabled
    // scene is none), and the active scenes. The cull-sort is set up by the first manager.
    ZefResult Initialise(XCullSortAction* cullSort) override;
    XContainer* GetSceneBin(const uint8_t* scene) override;
    uint8_t GetFirstActiveBin() override { return m_FirstActive; }
    uint8_t GetLastActiveBin() override { return m_LastActive; }

    // No reference added; null for an empty slot or one past the last.
    XBundle2* GetBundle(uint8_t slot) const;
    const ZefResourceTrie& GetTrie() const { return m_Trie; }

private:
    template <class F> struct Named
    {
        std::string Name;
        F Function;
    };
    template <class F> static ZefResult Register(std::vector<Named<F>>& table, const char* name, F function);
    template <class F> static ZefResult Unregister(std::vector<Named<F>>& table, const char* name);
    // The table index of the first entry of that name, or -1.
    template <class F> static int32_t IndexOf(const std::vector<Named<F>>& table, const char* name);

    // Checks and maps each record's scene and function indexes and puts it in the trie; the
    // records refused leave the bundle's list.
    void BindRecords(XBundle2* bundle, uint8_t slot);
    bool IsUnused(uint8_t slot) const;
    void ReleaseBundle(uint8_t slot);
    // The next (slot << 16 | index) at or after the slot with resources, or -1.
    int32_t FirstRecordFrom(uint32_t slot) const;
    static bool RemoveFirst(std::vector<XGraphicalInstance2*>& list, XGraphicalInstance2* object, bool clearOnly);

    bool m_Initialised = false;
    ZefPtr<XBundle2> m_Bundles[kBundleSlotCount2];
    uint8_t m_AutoUnload[kBundleSlotCount2] = {};
    uint8_t m_SceneEnabled[kSceneCount2] = {};
    XString m_SceneNames[kSceneCount2];
    std::vector<Named<ZefLoadFunction2>> m_LoadFunctions;
    std::vector<Named<ZefInstanceFunction2>> m_InstanceFunctions;
    ZefPtr<XBinSelector> m_SceneRoots[kSceneCount2];
    uint8_t m_FirstActive = 0;
    uint8_t m_LastActive = kSceneCount2 - 1;
    bool m_InUpdate = false;
    bool m_Exclusive = false;
    std::vector<XGraphicalInstance2*> m_MainList;
    std::vector<XGraphicalInstance2*> m_ExclusiveList;
    std::vector<XGraphicalInstance2*> m_Deferred;
    ZefResourceTrie m_Trie;
};

// The manager, made and registered with the runtime core on first use.
XGraphicalResourceManager2* ZefGetGraphicalResourceManager2();
// The manager if one lives, without making one.
XGraphicalResourceManager2* ZefGetExistingGraphicalResourceManager2();
