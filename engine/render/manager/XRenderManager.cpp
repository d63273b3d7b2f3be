/*
 * Keeps the drawing state that needs no display and makes the actions that prepare a scene for
 * drawing. Scene bins are looked up as a service on construction, and InitializeActions later
 * connects them to the shared cull-sort action. Layers are numbered from 0, and that number
 * selects both a camera and a scene bin. Passes hold their own targets, items and actions in a
 * table whose accessors check the pass number. Scene bins and the display listener are raw
 * pointers with manual reference counts, so their setters and ReleaseAll must keep AddRef and
 * Release balanced; the other held objects are released by their smart pointers.
 */
#include "engine/render/manager/XRenderManager.h"

#include "engine/render/manager/XDebugTextOverlay.h"
#include "engine/render/manager/XDisplayListener.h"
#include "engine/render/manager/XSceneBinSource.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/actions/XBoundAction.h"
#include "engine/scene/actions/XCullSortAction.h"
#include "engine/scene/actions/XDrawAction.h"
#include "engine/scene/actions/XGatherSceneAction.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/display/XScene.h"

#include <algorithm>

// The query writes straight into m_SceneBins, and the reference it yields is the one ReleaseAll or
// SetSceneBinSource gives back. The cull-sort action does not exist yet, so the bins are not
// initialised here; InitializeActions does that.
XRenderManager::XRenderManager()
{
    // A program without graphical resources has no such class: nothing is drawn from bins then.
    // None when the service has no scene bins: nothing is drawn from bins then.
    if (ZefGetCore()->FindClass(kGraphicalResourceManagerGuid) != nullptr)
        if (XUnknown* service = ZefGetCore()->GetService(kGraphicalResourceManagerGuid))
            (void)service->QueryInterface(XSceneBinSource::kIid, reinterpret_cast<void**>(&m_SceneBins));
}

XRenderManager::~XRenderManager()
{
    ReleaseAll();
}

// Pointers are nulled as they are released, so a second call, such as the one from the destructor
// after an earlier release, finds nothing left to release twice.
void XRenderManager::ReleaseAll()
{
    m_DebugText.reset();
    if (m_DisplayListener != nullptr)
        m_DisplayListener->Release();
    m_DisplayListener = nullptr;
    // The passes hold references to the shared cull-sort action too, so clearing them here leaves
    // m_CullSortAction to drop this manager's last one further down.
    m_Passes.clear();
    m_GatherAction.Reset();
    m_Scene.Reset();
    m_LayerCameras.clear();
    m_CullSortAction.Reset();
    m_StaticBoundAction.Reset();
    m_BoundAction.Reset();
    if (m_SceneBins != nullptr)
        m_SceneBins->Release();
    m_SceneBins = nullptr;
    if (m_SceneBins2 != nullptr)
        m_SceneBins2->Release();
    m_SceneBins2 = nullptr;
}

ZefResult XRenderManager::Initialize()
{
    return E_NOTIMPL;
}

ZefResult XRenderManager::Shutdown()
{
    return E_NOTIMPL;
}

ZefResult XRenderManager::ChangeDisplay(bool, bool)
{
    return E_NOTIMPL;
}

ZefResult XRenderManager::Screenshot(const char*, XStorage*)
{
    return E_FAIL;
}

ZefResult XRenderManager::RenderScene(uint32_t)
{
    return E_NOTIMPL;
}

ZefResult XRenderManager::RenderSceneGrm2(uint32_t)
{
    return E_NOTIMPL;
}

// The flag and the colour are set independently: with a null rgba the earlier colour stays.
// Starting from flags 0x3, clear false gives 0x3 & ~0x2 = 0x1, so the debug text bit survives.
ZefResult XRenderManager::SetClearColour(bool clear, const float rgba[4])
{
    m_Flags = uint8_t(clear ? m_Flags | kFlagClearColour : m_Flags & ~kFlagClearColour);
    if (rgba != nullptr)
        std::copy(rgba, rgba + 4, m_ClearColour);
    return S_OK;
}

ZefResult XRenderManager::SetDisplaySettings(const XDisplaySettings* settings)
{
    if (!settings)
        return E_POINTER;
    m_Settings = *settings;
    return S_OK;
}

// The new listener is referenced before the old one is released. Were it the other way round,
// setting the same listener again could destroy it while it is still being stored.
ZefResult XRenderManager::SetDisplayListener(XDisplayListener* listener)
{
    if (listener != nullptr)
        listener->AddRef();
    if (m_DisplayListener != nullptr)
        m_DisplayListener->Release();
    m_DisplayListener = listener;
    return S_OK;
}

// The pointer is lent without an AddRef, so a caller that keeps it must take its own reference. It
// is null when there are no scene bins.
XUnknown* XRenderManager::GetGraphicalResourceManager()
{
    return m_SceneBins;
}

ZefResult XRenderManager::SetLayerCount(uint32_t count)
{
    // Only the low 8 bits of the count reach a frame, so more layers than that are refused.
    if (count > 256)
        return E_INVALIDARG;
    m_LayerCount = count;
    // Growing adds empty camera slots; shrinking releases the cameras of the layers cut off and
    // keeps the rest.
    m_LayerCameras.resize(count);
    return S_OK;
}

ZefResult XRenderManager::SetLayerCamera(uint32_t layer, XUnknown* camera)
{
    if (layer >= m_LayerCount)
        return E_INVALIDARG;
    if (!camera) {
        m_LayerCameras[layer].Reset();
        return S_OK;
    }
    // The camera is queried into a local first, so an object that is not a camera leaves the
    // layer's present camera in place.
    ZefPtr<XCamera> typed = ZefQuery<XCamera>(camera);
    if (!typed)
        return E_NOINTERFACE;
    m_LayerCameras[layer] = typed;
    return S_OK;
}

XCamera* XRenderManager::GetLayerCamera(uint32_t layer) const
{
    return layer < m_LayerCameras.size() ? m_LayerCameras[layer].Get() : nullptr;
}

ZefResult XRenderManager::RebuildGatherScene()
{
    // An existing scene is emptied, not replaced, so whoever holds a pointer to it sees the newly
    // gathered contents.
    if (m_Scene)
        m_Scene->Clear();
    else
        m_Scene = static_cast<XScene*>(XScene::CreateObject());
    if (!m_GatherAction)
        m_GatherAction = ZefNewSceneObject<XGatherSceneAction>();
    if (!m_Scene || !m_GatherAction)
        return E_OUTOFMEMORY;
    // Without scene bins the call still succeeds and leaves an empty scene.
    if (m_SceneBins == nullptr)
        return S_OK;
    // The bin number is passed as a byte, so the loop stops at 255; a number of 256 would wrap to
    // 0 and gather the first bin twice. Layers without a bin are skipped.
    for (uint32_t m = 0; m < m_LayerCount && m < 256; ++m) {
        const uint8_t number = uint8_t(m);
        XContainer* bin = m_SceneBins->GetSceneBin(&number);
        if (bin == nullptr)
            continue;
        // A scene gathered as far as the walk reached.
        (void)m_GatherAction->SetScene(m_Scene.Get());
        (void)m_GatherAction->Apply(bin);
    }
    return S_OK;
}

// Passes below the new count keep their contents. Added ones start empty, without a cull-sort
// action until InitializeActions runs again or one is set.
ZefResult XRenderManager::SetPassCount(int32_t count)
{
    if (count < 0 || count > 256)
        return E_INVALIDARG;
    m_Passes.resize(size_t(count));
    return S_OK;
}

ZefResult XRenderManager::SetPassLayerItem(int32_t pass, uint32_t index, XUnknown* item)
{
    Pass* chosen = PassAt(pass);
    if (chosen == nullptr || index >= m_LayerCount)
        return E_INVALIDARG;
    auto& items = chosen->LayerItems;
    // The item list is sized only when an item is set, and follows the layer count of that moment.
    // With 4 layers, setting index 2 on a fresh pass gives 4 entries, of which 0, 1 and 3 are
    // null.
    items.resize(m_LayerCount);
    items[index] = item;
    return S_OK;
}

XUnknown* XRenderManager::GetPassLayerItem(int32_t pass, uint32_t index) const
{
    const Pass* chosen = PassAt(pass);
    if (chosen == nullptr)
        return nullptr;
    const auto& items = chosen->LayerItems;
    // A pass whose items were never set has an empty list, so the index is checked against the
    // list and not the layer count.
    return index < items.size() ? items[index].Get() : nullptr;
}

ZefResult XRenderManager::SetPassTarget(int32_t pass, XUnknown* target)
{
    Pass* chosen = PassAt(pass);
    if (chosen == nullptr)
        return E_INVALIDARG;
    chosen->Target = target;
    return S_OK;
}

XUnknown* XRenderManager::GetPassTarget(int32_t pass) const
{
    const Pass* chosen = PassAt(pass);
    return chosen != nullptr ? chosen->Target.Get() : nullptr;
}

ZefResult XRenderManager::SetPassDrawAction(int32_t pass, XDrawAction* action)
{
    Pass* chosen = PassAt(pass);
    if (chosen == nullptr)
        return E_INVALIDARG;
    chosen->DrawAction = action;
    return S_OK;
}

XDrawAction* XRenderManager::GetPassDrawAction(int32_t pass) const
{
    if (pass == 0)
        return m_OwnDrawAction;
    const Pass* chosen = PassAt(pass);
    return chosen != nullptr ? chosen->DrawAction.Get() : nullptr;
}

ZefResult XRenderManager::SetPassCullSortAction(int32_t pass, XCullSortAction* action)
{
    Pass* chosen = PassAt(pass);
    if (chosen == nullptr)
        return E_INVALIDARG;
    chosen->CullSortAction = action;
    return S_OK;
}

XCullSortAction* XRenderManager::GetPassCullSortAction(int32_t pass) const
{
    const Pass* chosen = PassAt(pass);
    return chosen != nullptr ? chosen->CullSortAction.Get() : nullptr;
}

// Replaces any earlier overlay, which is destroyed even if the new one then fails. On failure null
// is returned, no overlay remains and the show flag is left as it was.
XTextStream* XRenderManager::CreateDebugText(const char* fontName)
{
    m_DebugText = std::make_unique<XDebugTextOverlay>();
    if (ZefFailed(m_DebugText->Create(fontName))) {
        m_DebugText.reset();
        return nullptr;
    }
    SetShowDebugText(true);
    return m_DebugText->GetTextStream();
}

void XRenderManager::SetShowDebugText(bool show)
{
    m_Flags = uint8_t(show ? m_Flags | kFlagShowDebugText : m_Flags & ~kFlagShowDebugText);
}

bool XRenderManager::IsRenderPaused()
{
    return m_RenderPaused;
}

// Returns a camera whose reference passes to the caller, or null. On an early return the smart
// pointer releases the half-made camera.
XUnknown* XRenderManager::CreateCamera(const XCameraSetup& setup)
{
    ZefPtr<XCamera> camera;
    if (ZefFailed(ZefGetCore()->CreateInstanceAndQuery(XCamera::kClassGuid, XCamera::kIid, camera.PutVoid())))
        return nullptr;
    const XCameraFrustum frustum{setup.Frustum[0], setup.Frustum[1], setup.Frustum[2],  setup.Frustum[3],
                                 setup.Frustum[4], setup.Frustum[5], setup.Orthographic};
    // The camera says why it refuses a frustum.
    if (ZefFailed(camera->SetFrustum(frustum)))
        return nullptr;
    // Placing a new camera cannot fail.
    (void)camera->SetPosition(setup.Position);
    (void)camera->SetTarget(setup.Target);
    (void)camera->SetUp(setup.Up);
    return static_cast<ZefObjectBase*>(camera.Detach());
}

// Bits from 3 up are ignored. With options 1, turning bit 2 on gives 1 | 4 = 5, and turning it off
// again gives 5 & ~4 = 1.
void XRenderManager::SetOption(uint32_t bit, bool on)
{
    if (bit < 3)
        m_Options = uint8_t(on ? m_Options | (1u << bit) : m_Options & ~(1u << bit));
}

void XRenderManager::SetGatheredScene(XScene* scene)
{
    m_Scene = scene;
}

// The new source is referenced before the old one is released, so passing the current source is
// harmless. If the cull-sort action is not made yet, initialising the source is left to
// InitializeActions.
void XRenderManager::SetSceneBinSource(XSceneBinSource* source)
{
    if (source != nullptr)
        source->AddRef();
    if (m_SceneBins != nullptr)
        m_SceneBins->Release();
    m_SceneBins = source;
    // The bins' set-up reports its own trouble.
    if (m_SceneBins != nullptr && m_CullSortAction)
        (void)m_SceneBins->Initialise(m_CullSortAction.Get());
}

void XRenderManager::SetSecondSceneBinSource(XSceneBinSource* source)
{
    if (source != nullptr)
        source->AddRef();
    if (m_SceneBins2 != nullptr)
        m_SceneBins2->Release();
    m_SceneBins2 = source;
}

// A source set by hand is used as it is. While the pointer is null, the lookup is repeated on the
// next call; once found, the reference is kept until replaced or released.
XSceneBinSource* XRenderManager::SecondSceneBins()
{
    // A program without the second resource manager has no such class: nothing is drawn then.
    if (m_SceneBins2 == nullptr && ZefGetCore()->FindClass(kGraphicalResourceManager2Guid) != nullptr)
        if (XUnknown* service = ZefGetCore()->GetService(kGraphicalResourceManager2Guid))
            (void)service->QueryInterface(XSceneBinSource::kIid, reinterpret_cast<void**>(&m_SceneBins2)); // none: null
    return m_SceneBins2;
}

// Can be called again: existing actions and the scene are kept, and only what is absent is made.
// The scene bins are initialised on each successful pass through here, and their status becomes
// the result.
ZefResult XRenderManager::InitializeActions()
{
    if (!m_BoundAction) {
        m_BoundAction = ZefNewSceneObject<XBoundAction>();
        m_StaticBoundAction = ZefNewSceneObject<XBoundAction>();
        // Cannot fail.
        if (m_StaticBoundAction)
            (void)m_StaticBoundAction->SetMode(XBoundAction::kStaticGeometry | XBoundAction::kStaticShapes |
                                               XBoundAction::kStaticGroups);
    }
    if (!m_Scene)
        m_Scene = static_cast<XScene*>(XScene::CreateObject());
    if (!m_CullSortAction)
        m_CullSortAction = ZefNewSceneObject<XCullSortAction>();
    // Overwrites any cull-sort action a pass was given earlier, so a pass that needs its own must
    // be given it after this call.
    for (Pass& pass : m_Passes)
        pass.CullSortAction = m_CullSortAction;
    if (!m_BoundAction || !m_CullSortAction)
        return E_OUTOFMEMORY;
    if (m_SceneBins != nullptr)
        return m_SceneBins->Initialise(m_CullSortAction.Get());
    return S_OK;
}

ZEF_IMPLEMENT_CLASS(XRenderManager, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XRenderManager)
ZEF_INTERFACE_ENTRY(XRenderManager, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XRenderManager, XRenderManager)
ZEF_INTERFACE_ENTRY(XRenderManager, XAppRenderManager)
ZEF_END_INTERFACE_MAP()
