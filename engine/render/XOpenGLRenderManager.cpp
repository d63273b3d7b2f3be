/*
 * Turns recorded display settings into an open window with input devices, then paces, clears and
 * swaps its frames. SetDisplaySettings only stores, so it has to come before Initialize;
 * Initialize and ChangeDisplay both go through OpenDisplay. The manager owns window and devices
 * but lends raw pointers to the main window, the input source and the window's listener, which
 * CloseDisplay withdraws before destroying anything. Layer cameras survive a reopened display;
 * Shutdown drops them.
 */
#include "engine/render/XOpenGLRenderManager.h"

#include "engine/kernel/KernelLog.h"
#include "engine/kernel/input/ZefInputSource.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/platform/input/PlatInputDevices.h"
#include "engine/platform/window/PlatWindow.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/system/ZefMainWindow.h"
#include "engine/scene/display/XCamera.h"

#include <thread>

static XOpenGLRenderManager* s_pRenderManager = nullptr;

XOpenGLRenderManager* ZefGetRenderManager()
{
    return s_pRenderManager;
}

XOpenGLRenderManager::XOpenGLRenderManager()
{
    // The newest manager becomes the current one; the destructor clears the pointer only if it is
    // still its own, so an older manager going away does not hide a newer one.
    s_pRenderManager = this;
}

XOpenGLRenderManager::~XOpenGLRenderManager()
{
    CloseDisplay();
    if (s_pRenderManager == this)
        s_pRenderManager = nullptr;
}

ZefResult XOpenGLRenderManager::SetDisplaySettings(const XDisplaySettings* settings)
{
    if (!settings)
        return E_POINTER;
    m_Settings = *settings;
    return S_OK;
}

ZefResult XOpenGLRenderManager::Initialize()
{
    return OpenDisplay();
}

ZefResult XOpenGLRenderManager::OpenDisplay()
{
    // The old window is unhooked and destroyed before the new one opens, so a failed open leaves
    // no display: RenderScene then returns E_FAIL.
    if (m_pWindow) {
        m_pWindow->SetEventListener(nullptr);
        ZefSetMainWindow(nullptr);
    }
    m_pWindow.reset();
    auto window = std::make_unique<PlatWindow>();
    PlatWindow::Options options;
    options.title = "Brantle";
    options.width = int(m_Settings.Width);
    options.height = int(m_Settings.Height);
    options.fullscreen = m_Settings.FullScreen != 0;
    if (!window->Open(options)) {
        KernelLogErrorF("Failed to open OpenGL display window: %s\n", window->LastError().c_str());
        return E_FAIL;
    }
    m_pWindow = std::move(window);
    // The shell pumps the window's messages through the program-wide main window.
    ZefSetMainWindow(m_pWindow.get());
    // The devices outlive a reopened window, so the input service keeps reading the same ones.
    if (!m_pDevices) {
        auto devices = std::make_unique<PlatInputDevices>();
        if (devices->Open()) {
            m_pDevices = std::move(devices);
            ZefSetInputSource(m_pDevices.get());
        } else {
            // The game still runs without input devices; the line says why there is no input.
            KernelLogErrorF("Input devices unavailable: %s\n", devices->LastError().c_str());
        }
    }
    // Each new window starts without a listener, so devices kept from an earlier window are
    // attached again.
    if (m_pDevices)
        m_pWindow->SetEventListener(m_pDevices.get());
    return S_OK;
}

void XOpenGLRenderManager::CloseDisplay()
{
    // Globals are cleared only while they point at this manager's objects, and before those are
    // destroyed. With nothing open this does nothing, so the destructor may call it again after
    // Shutdown.
    if (m_pDevices && ZefGetInputSource() == m_pDevices.get())
        ZefSetInputSource(nullptr);
    if (m_pWindow) {
        m_pWindow->SetEventListener(nullptr);
        if (ZefGetMainWindow() == m_pWindow.get())
            ZefSetMainWindow(nullptr);
    }
    m_pDevices.reset();
    m_pWindow.reset();
}

ZefResult XOpenGLRenderManager::Shutdown()
{
    CloseDisplay();
    m_LayerCameras.clear();
    m_LayerCount = 0;
    return S_OK;
}

ZefResult XOpenGLRenderManager::RenderScene(uint32_t)
{
    if (m_RenderPaused)
        return S_OK;
    if (!m_pWindow)
        return E_FAIL;
    // A zero m_LastFrameMicros marks the first frame, which does not wait. Otherwise the rest of
    // the gap is slept: with the last frame at 10000 and now 11500, the thread sleeps 2500
    // microseconds.
    const uint64_t now = PlatMonotonicMicroseconds();
    if (m_LastFrameMicros && now - m_LastFrameMicros < kMinFrameMicros)
        std::this_thread::sleep_for(std::chrono::microseconds(kMinFrameMicros - (now - m_LastFrameMicros)));
    // Read again after the sleep, so the next gap counts from this frame's drawing and not from
    // before the wait.
    m_LastFrameMicros = PlatMonotonicMicroseconds();
    m_pWindow->Clear(0.10f, 0.20f, 0.35f, 1.0f);
    m_pWindow->Swap();
    ++m_FramesDrawn;
    return S_OK;
}

ZefResult XOpenGLRenderManager::RenderSceneGrm2(uint32_t frameMs)
{
    return RenderScene(frameMs);
}

bool XOpenGLRenderManager::IsRenderPaused()
{
    return m_RenderPaused;
}

ZefResult XOpenGLRenderManager::ChangeDisplay(bool fullScreen, bool)
{
    // Recorded even without a window, for the next open. With one, the window is rebuilt even if
    // the mode is unchanged, so pointers taken from GetWindow go stale.
    m_Settings.FullScreen = fullScreen ? 1 : 0;
    if (!m_pWindow)
        return S_OK;
    return OpenDisplay();
}

ZefResult XOpenGLRenderManager::SetLayerCount(uint32_t count)
{
    // Only the low 8 bits of the count reach a frame, so more layers than that are refused.
    if (count > 256)
        return E_INVALIDARG;
    // Going from 2 layers to 4 keeps cameras 0 and 1 and adds empty layers 2 and 3; shrinking lets
    // go of the cameras beyond the count.
    m_LayerCount = count;
    m_LayerCameras.resize(count);
    return S_OK;
}

ZefResult XOpenGLRenderManager::SetLayerCamera(uint32_t layer, XUnknown* camera)
{
    if (layer >= m_LayerCount)
        return E_INVALIDARG;
    if (!camera) {
        m_LayerCameras[layer].Reset();
        return S_OK;
    }
    // An object without the XCamera interface is refused, and the layer keeps the camera it had.
    ZefPtr<XCamera> typed = ZefQuery<XCamera>(camera);
    if (!typed)
        return E_NOINTERFACE;
    m_LayerCameras[layer] = typed;
    return S_OK;
}

XCamera* XOpenGLRenderManager::GetLayerCamera(uint32_t layer) const
{
    return layer < m_LayerCameras.size() ? m_LayerCameras[layer].Get() : nullptr;
}

void* XOpenGLRenderManager::GetGraphicalResourceManager()
{
    return nullptr;
}

void XOpenGLRenderManager::SetShowDebugText(bool show)
{
    m_ShowDebugText = show;
}

XTextStream* XOpenGLRenderManager::CreateDebugText(const char*)
{
    return nullptr;
}

XUnknown* XOpenGLRenderManager::CreateCamera(const XCameraSetup& setup)
{
    // Early returns let the smart pointer release the camera; Detach hands its reference to the
    // caller, who has to release it.
    ZefPtr<XCamera> camera;
    if (ZefFailed(ZefGetCore()->CreateInstanceAndQuery(XCamera::kClassGuid, XCamera::kIid, camera.PutVoid())))
        return nullptr;
    const XCameraFrustum frustum{setup.Frustum[0], setup.Frustum[1], setup.Frustum[2],  setup.Frustum[3],
                                 setup.Frustum[4], setup.Frustum[5], setup.Orthographic};
    // The camera says why it refuses a frustum.
    if (ZefFailed(camera->SetFrustum(frustum)))
        return nullptr;
    camera->SetPosition(setup.Position);
    camera->SetTarget(setup.Target);
    camera->SetUp(setup.Up);
    return static_cast<ZefObjectBase*>(camera.Detach());
}

ZEF_IMPLEMENT_CLASS(XOpenGLRenderManager, "XOpenGLRenderManager", "{93D5E7BA-0629-43EC-A7AA-D62D39B0E49A}", nullptr,
                    kZefKindSingleton, nullptr)

ZEF_BEGIN_INTERFACE_MAP(XOpenGLRenderManager)
ZEF_INTERFACE_ENTRY(XOpenGLRenderManager, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XOpenGLRenderManager, XAppRenderManager)
ZEF_END_INTERFACE_MAP()
