/*
 * Opens a window with its input devices, clears and swaps it once per frame, and closes it again.
 * Settings are only stored until OpenDisplay reads them, which happens through Initialize or
 * through ChangeDisplay while a window exists. The constructor publishes the object for
 * ZefGetRenderManager. Window and devices refer to each other through the event listener, so the
 * code unhooks that before either is destroyed.
 */
#include "engine/kernel/app/XOpenGLRenderManager.h"

#include "engine/kernel/KernelLog.h"
#include "engine/kernel/ZefInputSource.h"
#include "engine/platform/PlatClock.h"
#include "engine/platform/PlatInputDevices.h"
#include "engine/platform/PlatWindow.h"
#include "engine/scene/XCamera.h"

#include <thread>

static XOpenGLRenderManager* s_pRenderManager = nullptr;

XOpenGLRenderManager* ZefGetRenderManager()
{
    return s_pRenderManager;
}

XOpenGLRenderManager::XOpenGLRenderManager()
{
    s_pRenderManager = this;
}

XOpenGLRenderManager::~XOpenGLRenderManager()
{
    CloseDisplay();
    if (s_pRenderManager == this)
        s_pRenderManager = nullptr;
}

ZefResult XOpenGLRenderManager::SetDisplaySettings(const XDisplaySettings& settings)
{
    m_Settings = settings;
    return S_OK;
}

ZefResult XOpenGLRenderManager::Initialize()
{
    return OpenDisplay();
}

ZefResult XOpenGLRenderManager::OpenDisplay()
{
    // The old window is unhooked and destroyed before the new one opens. If opening then fails
    // there is no window at all, and RenderScene returns E_FAIL.
    if (m_pWindow)
        m_pWindow->SetEventListener(nullptr);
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
    // Done on each open, since a new window starts without the devices that were kept from the old
    // one.
    if (m_pDevices)
        m_pWindow->SetEventListener(m_pDevices.get());
    return S_OK;
}

void XOpenGLRenderManager::CloseDisplay()
{
    // The input source is cleared before the devices are freed, or it would be left pointing at a
    // destroyed object. A source that someone else has set since is left alone.
    if (m_pDevices && ZefGetInputSource() == m_pDevices.get())
        ZefSetInputSource(nullptr);
    if (m_pWindow)
        m_pWindow->SetEventListener(nullptr);
    m_pDevices.reset();
    m_pWindow.reset();
}

ZefResult XOpenGLRenderManager::Shutdown()
{
    CloseDisplay();
    m_pCamera.Reset();
    return S_OK;
}

ZefResult XOpenGLRenderManager::RenderScene(uint32_t)
{
    if (!m_pWindow)
        return E_FAIL;
    const uint64_t now = PlatMonotonicMicroseconds();
    // If 1500 microseconds have passed since the last frame, this sleeps for the remaining 2500.
    // The first frame has no earlier time (0) and does not wait.
    if (m_LastFrameMicros && now - m_LastFrameMicros < kMinFrameMicros)
        std::this_thread::sleep_for(std::chrono::microseconds(kMinFrameMicros - (now - m_LastFrameMicros)));
    // The clock is read again because the sleep has made the earlier reading stale.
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
    return false;
}

ZefResult XOpenGLRenderManager::ChangeDisplay(bool fullScreen, bool option)
{
    m_Settings.FullScreen = fullScreen ? 1 : 0;
    m_Settings.WindowOption = option ? 1 : 0;
    // With no window open, the new mode is just kept for the next Initialize.
    if (!m_pWindow)
        return S_OK;
    return OpenDisplay();
}

ZefResult XOpenGLRenderManager::SetLayerCount(uint32_t count)
{
    m_LayerCount = count;
    return S_OK;
}

ZefResult XOpenGLRenderManager::SetLayerCamera(uint32_t layer, XCamera* camera)
{
    // The layer count starts at 0, so SetLayerCount must come first or every layer is refused.
    if (layer >= m_LayerCount)
        return E_INVALIDARG;
    // One camera is held for all layers, so a later call replaces it whichever layer it names.
    m_pCamera = camera;
    return S_OK;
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

ZEF_IMPLEMENT_CLASS(XOpenGLRenderManager, "XOpenGLRenderManager", "{93D5E7BA-0629-43EC-A7AA-D62D39B0E49A}", nullptr,
                    kZefKindSingleton, nullptr)
