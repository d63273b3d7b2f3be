// The OpenGL render manager on an off-screen display: made by class GUID and reached through the
// shell's interface, the display it opens and closes (window, main window, input source), the
// frames, the layer cameras and the cameras it makes.
#include "tests/engine/render/RenderTestSupport.h"

#include "engine/kernel/input/ZefInputSource.h"
#include "engine/platform/window/PlatWindow.h"
#include "engine/render/draw/XOglDrawAction.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/render/manager/XRenderManager.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/system/ZefMainWindow.h"
#include "engine/scene/display/XCamera.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

namespace {

// The fixture makes the OpenGL render manager and looks at the one object from two sides: the
// shell's interface, which owns it, and the pointer from the global lookup, which gives access to
// its wider interface. Tests that need a display call Open, which stores the settings before it
// initializes; the others work on the closed manager. Clean-up shuts the display down in either
// case and then lets the manager go. The last test leaves the fixture aside and makes the base
// class on its own.
class RenderManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager has to exist before the lookup below, which answers null while none is
        // alive.
        ASSERT_EQ(ZefGetCore()->CreateInstanceAndQuery(kOpenGLRenderManagerClassGuid, XAppRenderManager::kIid,
                                                       m_Manager.PutVoid()),
                  S_OK);
        ASSERT_TRUE(m_Manager);
        m_Render = ZefGetRenderManager();
        ASSERT_NE(m_Render, nullptr);
    }
    void TearDown() override
    {
        // A test may have released the manager itself. Otherwise Shutdown must succeed even on a
        // display that was never opened or is closed already.
        if (m_Manager) {
            EXPECT_EQ(m_Manager->Shutdown(), S_OK);
        }
        m_Manager.Reset();
    }
    ZefResult Open(uint32_t width = 320, uint32_t height = 200)
    {
        // The window takes its size from the stored settings, so they have to be set before
        // Initialize. Its result is handed back unchecked, because one test expects it to fail.
        XDisplaySettings settings;
        settings.Width = width;
        settings.Height = height;
        EXPECT_EQ(m_Manager->SetDisplaySettings(&settings), S_OK);
        return m_Manager->Initialize();
    }
    ZefPtr<XCamera> NewCamera()
    {
        // The returned pointer holds the camera's only reference; the counts in the layer test
        // build on that.
        return ZefPtr<XCamera>(static_cast<XCamera*>(ZefCreateInstance(XCamera::kClassGuid)));
    }

    ZefPtr<XAppRenderManager> m_Manager;
    // Holds no reference: it is good only as long as m_Manager keeps the object alive.
    XOpenGLRenderManager* m_Render = nullptr;
};

TEST_F(RenderManagerTest, IsMadeByClassGuidAndIsTheSingletonWhileItLives)
{
    EXPECT_EQ(static_cast<XAppRenderManager*>(m_Render), m_Manager.Get());
    EXPECT_EQ(m_Render->GetClass()->GetKind(), kZefKindSingleton);
    EXPECT_STREQ(m_Render->GetClass()->GetName(), "XOpenGLRenderManager");
    ZefPtr<ZefObjectBase> object = ZefQuery<ZefObjectBase>(m_Manager.Get());
    EXPECT_EQ(object.Get(), static_cast<ZefObjectBase*>(m_Render));
    // The queried pointer is a second reference. It must go first, or resetting m_Manager would
    // not end the object and the lookup would still find it.
    object.Reset();
    m_Manager.Reset();
    EXPECT_EQ(ZefGetRenderManager(), nullptr);
}

TEST_F(RenderManagerTest, TheDisplayIsTheMainWindowWithTheInputDevicesWhileItIsOpen)
{
    // Null settings are refused with an error code, and the manager can still be opened
    // afterwards.
    EXPECT_EQ(m_Manager->SetDisplaySettings(nullptr), E_POINTER);
    EXPECT_EQ(m_Manager->RenderScene(16), E_FAIL); // nothing to draw into yet
    ASSERT_EQ(Open(320, 200), S_OK);
    PlatWindow* window = m_Render->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Width(), 320);
    EXPECT_EQ(window->Height(), 200);
    EXPECT_EQ(ZefGetMainWindow(), window);
    EXPECT_NE(ZefGetInputSource(), nullptr);

    // A switch to full screen reopens the window; the main window follows it.
    EXPECT_EQ(m_Manager->ChangeDisplay(true, true), S_OK);
    EXPECT_EQ(m_Render->GetDisplaySettings().FullScreen, 1);
    // The window is asked for again, because the pointer taken before the switch belongs to the
    // window that was closed.
    ASSERT_NE(m_Render->GetWindow(), nullptr);
    EXPECT_EQ(ZefGetMainWindow(), m_Render->GetWindow());
    EXPECT_NE(ZefGetInputSource(), nullptr);

    EXPECT_EQ(m_Manager->Shutdown(), S_OK);
    // Closing must withdraw the main window and the input source along with the window, or the
    // rest of the program would keep pointers to something that is gone. The fixture then calls
    // Shutdown a second time, which has to succeed as well.
    EXPECT_EQ(m_Render->GetWindow(), nullptr);
    EXPECT_EQ(ZefGetMainWindow(), nullptr);
    EXPECT_EQ(ZefGetInputSource(), nullptr);
}

TEST_F(RenderManagerTest, FramesAreDrawnUnlessRenderingIsPaused)
{
    ASSERT_EQ(Open(), S_OK);
    EXPECT_EQ(m_Manager->RenderScene(16), S_OK);
    EXPECT_EQ(m_Manager->RenderSceneGrm2(16), S_OK);
    // Both ways of rendering a scene advance the same counter.
    EXPECT_EQ(m_Render->GetFramesDrawn(), 2u);
    EXPECT_FALSE(m_Manager->IsRenderPaused());
    m_Render->SetRenderPaused(true);
    EXPECT_TRUE(m_Manager->IsRenderPaused());
    // A paused frame is skipped, not failed: the call answers S_OK and the counter stays at 2, so
    // the next frame after the pause is number 3.
    EXPECT_EQ(m_Manager->RenderScene(16), S_OK);
    EXPECT_EQ(m_Render->GetFramesDrawn(), 2u);
    m_Render->SetRenderPaused(false);
    EXPECT_EQ(m_Manager->RenderScene(16), S_OK);
    EXPECT_EQ(m_Render->GetFramesDrawn(), 3u);
}

TEST_F(RenderManagerTest, LayerCamerasAreHeldPerLayer)
{
    ZefPtr<XCamera> first = NewCamera();
    ZefPtr<XCamera> second = NewCamera();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(m_Manager->SetLayerCount(2), S_OK);

    struct Case
    {
        const char* Name;
        uint32_t Layer;
        // Typed as the base interface so that a row can also pass something other than a camera;
        // SetLayerCamera has to find out what it was given.
        XUnknown* Camera;
        ZefResult Result;
    };
    // The rows run in order against one manager. With two layers the valid numbers are 0 and 1, so
    // 2 is refused. The last row aims at layer 1 after it has been filled, to show that a refused
    // object does not push out the camera held there.
    const Case cases[] = {
        {"a camera for layer 0", 0, static_cast<ZefObjectBase*>(first.Get()), S_OK},
        {"another for layer 1", 1, static_cast<ZefObjectBase*>(second.Get()), S_OK},
        {"a layer beyond the count", 2, static_cast<ZefObjectBase*>(first.Get()), E_INVALIDARG},
        {"an object that is no camera", 1, static_cast<ZefObjectBase*>(m_Render), E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_Manager->SetLayerCamera(c.Layer, c.Camera), c.Result) << c.Name;
    }
    EXPECT_EQ(m_Render->GetLayerCamera(0), first.Get());
    EXPECT_EQ(m_Render->GetLayerCamera(1), second.Get());
    // Reading a layer past the count gives null, where setting one gives an error.
    EXPECT_EQ(m_Render->GetLayerCamera(2), nullptr);
    // One reference is the test's and one the layer's. GetLayerCamera adds none, and the refused
    // call on this layer released none.
    EXPECT_EQ(second->GetRefCount(), 2);

    // Dropped layers let go of their cameras; an emptied layer too.
    EXPECT_EQ(m_Manager->SetLayerCount(1), S_OK);
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(m_Manager->SetLayerCamera(0, nullptr), S_OK);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(m_Render->GetLayerCamera(0), nullptr);
    // A refused count must leave the layers as they were, hence still 1 below.
    EXPECT_EQ(m_Manager->SetLayerCount(100000), E_INVALIDARG);
    EXPECT_EQ(m_Render->GetLayerCount(), 1u);
}

TEST_F(RenderManagerTest, CamerasAreMadeAsAsked)
{
    // The vectors are position, target and up; the frustum runs left, right, bottom, top, near,
    // far, and the last value asks for an orthographic camera.
    const XCameraSetup setup{XVector3{7.0f, 10.0f, 4.0f},
                             XVector3{1.0f, 2.0f, 3.0f},
                             XVector3{0.0f, 1.0f, 0.0f},
                             {-0.64f, 0.64f, -0.48f, 0.48f, 1.0f, 1000.0f},
                             true};
    ZefPtr<XUnknown> made;
    // CreateCamera hands its reference to the caller. Attach takes it over without adding another;
    // a plain assignment would leave one too many and the count below would be 3.
    made.Attach(m_Manager->CreateCamera(setup));
    ZefPtr<XCamera> camera = ZefQuery<XCamera>(made.Get());
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->GetRefCount(), 2); // the caller's reference and this one
    EXPECT_EQ(camera->GetPosition().y, 10.0f);
    EXPECT_EQ(camera->GetTarget().z, 3.0f);
    EXPECT_EQ(camera->GetUp().y, 1.0f);
    const XCameraFrustum& f = camera->GetFrustum();
    // Exact comparison works here because the numbers are passed through unchanged, with no
    // arithmetic that could round them.
    EXPECT_EQ(f.Left, -0.64f);
    EXPECT_EQ(f.Right, 0.64f);
    EXPECT_EQ(f.Bottom, -0.48f);
    EXPECT_EQ(f.Top, 0.48f);
    EXPECT_EQ(f.Near, 1.0f);
    EXPECT_EQ(f.Far, 1000.0f);
    EXPECT_TRUE(f.Orthographic);

    // A frustum without extent gives no camera.
    XCameraSetup flat = setup;
    // Right becomes equal to left, -0.64, so the width is 0. The answer is a null pointer, which
    // callers have to check for.
    flat.Frustum[1] = flat.Frustum[0];
    EXPECT_EQ(m_Manager->CreateCamera(flat), nullptr);
}

} // namespace

// The debug views are the draw action's, reached through the render manager while the display
// is open; without a display they are refused and read as off.
TEST_F(RenderManagerTest, DebugViewsAreForwardedToTheDrawAction)
{
    // The draw action comes with the display. Before that the setter reports failure and stores
    // nothing, while the getter has no way to report it and answers false.
    EXPECT_EQ(m_Render->SetShowMipLevels(true), E_FAIL);
    EXPECT_FALSE(m_Render->GetShowMipLevels());
    ASSERT_EQ(Open(), S_OK);
    // Fetched only after Open. Reading a switch here after setting it through the manager shows
    // that the two share one value and the manager keeps no copy that could drift.
    XOglDrawAction* draw = m_Render->GetDrawAction();
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(m_Render->SetShowMipLevels(true), S_OK);
    EXPECT_TRUE(draw->GetShowMipLevels());
    EXPECT_TRUE(m_Render->GetShowMipLevels());
    EXPECT_EQ(m_Render->SetColourByShader(true), S_OK);
    EXPECT_TRUE(draw->GetColourByShader());
    EXPECT_EQ(m_Render->SetColourByGeometry(true), S_OK);
    EXPECT_TRUE(m_Render->GetColourByGeometry());
    EXPECT_EQ(m_Render->SetShowBoundSpheres(true), S_OK);
    EXPECT_TRUE(draw->GetShowBoundSpheres());
    // Switching off has to be forwarded too, and not only switching on.
    EXPECT_EQ(m_Render->SetShowMipLevels(false), S_OK);
    EXPECT_FALSE(draw->GetShowMipLevels());
}

// A window handle the video system cannot borrow (the off-screen driver has no windows of other
// programs) fails the display with one error line; without the handle it opens as usual.
TEST_F(RenderManagerTest, AWindowThatCannotBeBorrowedFailsTheDisplay)
{
    // The handle must be set before Open, since Initialize decides by it whether to borrow a
    // window or make one.
    m_Render->SetWindowHandle(0x12345);
    {
        // The capture ends with this block, so it counts the messages of the failing Open alone.
        ErrorReportCapture capture;
        EXPECT_EQ(Open(), E_FAIL);
        EXPECT_EQ(capture.Occurrences("Failed to open OpenGL display window"), 1) << capture.Text();
    }
    // A failed opening leaves no half-made window behind, and the same manager can be opened again
    // once the handle is 0.
    EXPECT_EQ(m_Render->GetWindow(), nullptr);
    m_Render->SetWindowHandle(0);
    EXPECT_EQ(Open(), S_OK);
    EXPECT_NE(m_Render->GetWindow(), nullptr);
}

// The render manager without a display: made by its own class GUID, it keeps layers, passes and
// settings like the OpenGL one and answers E_NOTIMPL for every operation that needs a display.
TEST(DisplaylessRenderManager, KeepsItsStateAndRefusesTheDisplayOperations)
{
    // A plain TEST, because the fixture would make an OpenGL render manager and the lookup below
    // would then find that one.
    ZefPtr<XRenderManager> manager;
    ASSERT_EQ(ZefGetCore()->CreateInstanceAndQuery(XRenderManager::kClassGuid, XRenderManager::kIid,
                                                   manager.PutVoid()),
              S_OK);
    // The class is of the generic kind, not a singleton, so making an instance does not enter it
    // as the program's render manager.
    EXPECT_EQ(manager->GetClass()->GetKind(), kZefKindGeneric);
    EXPECT_EQ(ZefGetRenderManager(), nullptr) << "only the OpenGL render manager is the program's";
    EXPECT_TRUE(XOpenGLRenderManager::sClass.IsDerivedFrom(&XRenderManager::sClass));

    EXPECT_EQ(manager->Initialize(), E_NOTIMPL);
    EXPECT_EQ(manager->Shutdown(), E_NOTIMPL);
    EXPECT_EQ(manager->ChangeDisplay(true, true), E_NOTIMPL);
    EXPECT_EQ(manager->RenderScene(16), E_NOTIMPL);
    EXPECT_EQ(manager->RenderSceneGrm2(16), E_NOTIMPL);
    EXPECT_EQ(manager->Screenshot(nullptr, nullptr), E_FAIL);
    EXPECT_EQ(manager->GetContext(), nullptr);

    XDisplaySettings settings;
    settings.Width = 640;
    EXPECT_EQ(manager->SetDisplaySettings(&settings), S_OK);
    EXPECT_EQ(manager->GetDisplaySettings().Width, 640u);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    EXPECT_EQ(manager->SetClearColour(false, grey), S_OK);
    EXPECT_FALSE(manager->GetClearColourEnabled());
    EXPECT_EQ(manager->SetLayerCount(3), S_OK);
    EXPECT_EQ(manager->GetLayerCount(), 3u);
    ZefPtr<XCamera> camera(static_cast<XCamera*>(ZefCreateInstance(XCamera::kClassGuid)));
    // Three layers are numbered 0 to 2: 2 is the last that can be set and 3 is refused, with no
    // display involved.
    EXPECT_EQ(manager->SetLayerCamera(2, static_cast<ZefObjectBase*>(camera.Get())), S_OK);
    EXPECT_EQ(manager->GetLayerCamera(2), camera.Get());
    EXPECT_EQ(manager->SetLayerCamera(3, static_cast<ZefObjectBase*>(camera.Get())), E_INVALIDARG);
    EXPECT_EQ(manager->SetPassCount(2), S_OK);
    EXPECT_EQ(manager->GetPassDrawAction(0), nullptr) << "no display, so no draw action of its own";
    // A pass target is held as a plain XUnknown, so even a camera is accepted and read back as the
    // same pointer. Layers are stricter and take cameras only.
    EXPECT_EQ(manager->SetPassTarget(1, static_cast<ZefObjectBase*>(camera.Get())), S_OK);
    EXPECT_EQ(manager->GetPassTarget(1), static_cast<XUnknown*>(static_cast<ZefObjectBase*>(camera.Get())));
    // The pass number is checked even when the target is null, so clearing a pass that does not
    // exist is an error: two passes allow 0 and 1.
    EXPECT_EQ(manager->SetPassTarget(2, nullptr), E_INVALIDARG);
    manager->SetRenderPaused(true);
    EXPECT_TRUE(manager->IsRenderPaused());
    // Gathering the scene needs no display, so it succeeds here and leaves a scene to read.
    EXPECT_EQ(manager->RebuildGatherScene(), S_OK);
    EXPECT_NE(manager->GetGatheredScene(), nullptr);
}
