// The render manager's frame: paused frames, the graphical resources' update, a display change
// that makes its textures again, screenshots that never overwrite a file, and the debug text.
#include "tests/engine/render/RenderTestSupport.h"

#include "engine/render/draw/XOglDrawAction.h"
#include "engine/render/manager/XDisplayListener.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/display/XScene.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <cstdlib>
#include <filesystem>

namespace {

using RenderManagerFrameTest = RenderFrameTest;

// Each test sets the layers' cameras and fills the bins, then draws through the fixture's manager
// and render and checks counters, pixels, files or text. The n-th camera given to SetLayers draws
// the n-th bin added to m_Bins, so a bin without a layer stays invisible. m_Manager and m_Render
// act on the same state, so a call on one can be checked through the other. Objects that live on a
// test's stack, such as a listener or a second bin source, are set on the render and withdrawn
// again before the test ends.
TEST_F(RenderManagerFrameTest, APausedFrameNeitherUpdatesTheResourcesNorAdvancesTime)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ASSERT_EQ(m_Manager->RenderScene(250), S_OK);
    EXPECT_EQ(m_Bins.Updates, 1);
    // RenderScene takes milliseconds and GetTime answers seconds, so 250 reads as 0.25.
    EXPECT_FLOAT_EQ(m_Render->GetTime(), 0.25f);
    m_Render->SetRenderPaused(true);
    // A paused frame still answers S_OK. If it advanced anything, the checks below would read 2
    // updates and 0.5 seconds.
    ASSERT_EQ(m_Manager->RenderScene(250), S_OK);
    EXPECT_EQ(m_Bins.Updates, 1);
    EXPECT_FLOAT_EQ(m_Render->GetTime(), 0.25f);
    m_Render->SetRenderPaused(false);
}

TEST_F(RenderManagerFrameTest, OnlyTheLayersUpToTheLayerCountAreDrawn)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XTriangleSet> first = Rectangle(4, 4, 20, 20, -5);
    ZefPtr<XTriangleSet> second = Rectangle(24, 4, 40, 20, -5);
    // Each rectangle is two triangles and each has a bin of its own, so the triangle count tells
    // how many bins were drawn: 2 for one layer, 4 for two.
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(first.Get()).Get()), S_OK);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(second.Get()).Get()), S_OK);
    ASSERT_EQ(m_Render->DrawFrame(16), S_OK);
    EXPECT_EQ(m_Render->GetLastTriangleCount(), 2u);
    // The bins stay as they are and only the layer count grows, so the extra two triangles can
    // only come from the second bin.
    SetLayers({camera.Get(), camera.Get()});
    ASSERT_EQ(m_Render->DrawFrame(16), S_OK);
    EXPECT_EQ(m_Render->GetLastTriangleCount(), 4u);
}

// The frame stats (ZEF_FRAME_STATS) count the draw calls: one a shape, however many triangles.
TEST_F(RenderManagerFrameTest, TheDrawActionCountsOneDrawCallAShape)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    // Both shapes share one bin so that the single layer draws them both: 2 + 2 triangles, but
    // only 2 draw calls.
    XBinSelector* bin = m_Bins.AddBin();
    ZefPtr<XTriangleSet> first = Rectangle(4, 4, 20, 20, -5);
    ZefPtr<XTriangleSet> second = Rectangle(24, 4, 40, 20, -5);
    EXPECT_EQ(bin->AddChild(ShapeOf(first.Get()).Get()), S_OK);
    EXPECT_EQ(bin->AddChild(ShapeOf(second.Get()).Get()), S_OK);
    ASSERT_EQ(m_Render->DrawFrame(16), S_OK);
    EXPECT_EQ(m_Render->GetLastTriangleCount(), 4u);
    EXPECT_EQ(m_Render->GetDrawAction()->GetDrawCallCount(), 2u);
    // Each frame counts afresh.
    ASSERT_EQ(m_Render->DrawFrame(16), S_OK);
    // A counter carried over from the first frame would read 4 here.
    EXPECT_EQ(m_Render->GetDrawAction()->GetDrawCallCount(), 2u);
}

// The game rebuilds the gathered scene after it adds or removes lights: the lights of every
// layer's bin are gathered, and a second rebuild starts from an empty scene.
TEST_F(RenderManagerFrameTest, RebuildingTheGatheredSceneCollectsTheLightsOfEveryLayer)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get(), camera.Get()});
    // One light in the first bin and two in the second make 3, so a rebuild that looked at only
    // one layer would answer 1 or 2.
    EXPECT_EQ(m_Bins.AddBin()->AddChild(Make<XDirectionalLight>().Get()), S_OK);
    XBinSelector* second = m_Bins.AddBin();
    EXPECT_EQ(second->AddChild(Make<XDirectionalLight>().Get()), S_OK);
    EXPECT_EQ(second->AddChild(Make<XDirectionalLight>().Get()), S_OK);
    ASSERT_EQ(m_Render->RebuildGatherScene(), S_OK);
    ASSERT_NE(m_Render->GetGatheredScene(), nullptr);
    EXPECT_EQ(m_Render->GetGatheredScene()->GetLightCount(), 3u);
    // A rebuild that added to the old scene would count 6 lights.
    ASSERT_EQ(m_Render->RebuildGatherScene(), S_OK);
    EXPECT_EQ(m_Render->GetGatheredScene()->GetLightCount(), 3u) << "rebuilt, not added to";
    ASSERT_EQ(m_Render->DrawFrame(16), S_OK);
}

TEST_F(RenderManagerFrameTest, ADisplayChangeMakesTheTexturesAgain)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
    // The image is a single cyan texel and the blend mode replaces the shape's colour, so the
    // rectangle can show 0 255 255 only if the texture is really bound.
    map->SetTexture(ImageOf(1, 1, {0, 255, 255}).Get());
    map->m_Enable = true;
    map->m_Blend = kOglBlendReplace;
    ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
    EXPECT_EQ(shader->m_TextureStages.Append(map.Get()), S_OK);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(Rectangle(8, 8, 40, 40, -5).Get(), shader.Get()).Get()), S_OK);
    // The same reference serves both frames, so the change of display must leave no visible trace.
    // A rect entry is the colour with its alpha, followed by the corners given to Rectangle.
    const std::vector<std::string> reference = {"background 0 0 0", "rect 0 255 255 255 8 8 40 40"};
    ExpectFrame("before_change", reference);
    // The handle is checked after a frame because drawing is what makes the texture.
    EXPECT_NE(map->m_ApiHandle, 0u);

    // The first argument asks for full screen and the second tells whether there is focus, so this
    // makes the window again as a window.
    ASSERT_EQ(m_Manager->ChangeDisplay(false, true), S_OK);
    // The old context deleted the texture and the map forgot its name.
    EXPECT_EQ(map->m_ApiHandle, 0u);
    ExpectFrame("after_change", reference);
    // A new context may hand out the same texture name as the old one, so the check asks for a
    // non-zero name and not for a different one.
    EXPECT_NE(map->m_ApiHandle, 0u);
}

TEST_F(RenderManagerFrameTest, ADisplayChangeKeepsTheClearColour)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    // The 0.5 channels come back as 128, since 0.5 * 255 = 127.5 is rounded up.
    const float teal[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    ASSERT_EQ(m_Render->SetClearColour(true, teal), S_OK);
    ExpectFrame("clear_before", {"background 0 128 128"});
    ASSERT_EQ(m_Manager->ChangeDisplay(false, true), S_OK);
    // The clear colour belongs to the OpenGL context, and a new context starts with black, so this
    // frame is teal only if the render sets the colour again.
    ExpectFrame("clear_after", {"background 0 128 128"});
}

// The second kind of frame draws the scenes of the second resource manager (a stand-in here),
// and updates them after the draw.
TEST_F(RenderManagerFrameTest, TheSecondKindOfFrameDrawsTheSecondManagersScenes)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    // Red lies at x 4 to 28 and blue at x 36 to 60. They never overlap, so a frame that drew the
    // wrong scene, or both, would differ from its reference.
    ZefPtr<XTriangleSet> red = Rectangle(4, 4, 28, 44, -5);
    Colour(red.Get(), 1, 0, 0);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(red.Get()).Get()), S_OK);
    TestSceneBins second;
    ZefPtr<XTriangleSet> blue = Rectangle(36, 4, 60, 44, -5);
    Colour(blue.Get(), 0, 0, 1);
    EXPECT_EQ(second.AddBin()->AddChild(ShapeOf(blue.Get()).Get()), S_OK);
    // The source is a local object, so it has to be withdrawn at the end of the test before it
    // goes out of scope.
    m_Render->SetSecondSceneBinSource(&second);
    ExpectFrame("first_manager", {"background 0 0 0", "rect 255 0 0 255 4 4 28 44"});
    // The last argument asks for the second kind of frame.
    ExpectFrame("second_manager", {"background 0 0 0", "rect 0 0 255 255 36 4 60 44"}, true);
    // Two frames were drawn and each source was updated once, so a frame updates only the source
    // that it draws.
    EXPECT_EQ(second.Updates, 1);
    EXPECT_EQ(m_Bins.Updates, 1);
    m_Render->SetSecondSceneBinSource(nullptr);
}

TEST_F(RenderManagerFrameTest, ScreenshotsTakeTheFirstFreeNumberAndNeverReplaceAFile)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XTriangleSet> quad = Rectangle(8, 8, 40, 40, -5);
    Colour(quad.Get(), 1, 0.5f, 0);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(quad.Get()).Get()), S_OK);
    ASSERT_EQ(m_Render->DrawFrame(16), S_OK);

    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // array and the folder is read from it afterwards.
    char pattern[] = "/tmp/zef_screenshots_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    // With 000 and 002 taken, the free numbers are 001 and then 003. Each of these files holds the
    // five bytes of "taken", so a later size of 5 shows that it was not overwritten.
    for (const char* taken : {"Screen000.bmp", "Screen002.bmp"})
        std::ofstream(folder / taken) << "taken";
    ZefPtr<XStorage> storage(XFileStorage::Create((folder.string() + "/").c_str()));

    // A null name lets Screenshot pick the number. The first call steps over 000 and writes 001,
    // and the second steps over 000, 001 and 002 and writes 003.
    ASSERT_EQ(m_Render->Screenshot(nullptr, storage.Get()), S_OK);
    ASSERT_EQ(m_Render->Screenshot(nullptr, storage.Get()), S_OK);
    EXPECT_TRUE(std::filesystem::exists(folder / "Screen001.bmp"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Screen003.bmp"));
    EXPECT_EQ(std::filesystem::file_size(folder / "Screen002.bmp"), 5u); // left alone
    // A name given by the caller is not renumbered: if the file exists, the call fails and the
    // file keeps its five bytes.
    EXPECT_NE(m_Render->Screenshot("Screen000.bmp", storage.Get()), S_OK);
    EXPECT_EQ(std::filesystem::file_size(folder / "Screen000.bmp"), 5u);

    // Pillow reads the picture back: its size and the colour at the centre of the quad.
    const std::string command =
        "/usr/bin/python3 -c \"from PIL import Image; i = Image.open('" + (folder / "Screen001.bmp").string() +
        "').convert('RGB'); print(i.size, i.getpixel((24, 24)))\" > " + (folder / "read.txt").string();
    // The exit status is 0 only if Python started, Pillow was found and the picture could be
    // decoded.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream read(folder / "read.txt");
    std::string line;
    std::getline(read, line);
    // The frame is 64 x 48, the quad runs from 8 to 40 so its centre is (8 + 40) / 2 = 24, and the
    // green of 0.5 is stored as 128.
    EXPECT_EQ(line, "(64, 48) (255, 128, 0)");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(RenderManagerFrameTest, DebugTextIsDiscardedWhileItIsNotShown)
{
    // The test makes no font file of this name, and a stream must be created all the same.
    XTextStream* stream = m_Manager->CreateDebugText("NoSuchFont.tga");
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(m_Render->GetShowDebugText());
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    EXPECT_EQ(stream->Printf("hello\n"), S_OK);
    ASSERT_EQ(m_Render->DrawFrame(16), S_OK);
    m_Manager->SetShowDebugText(false);
    EXPECT_EQ(stream->Printf("unseen\n"), S_OK);
    ASSERT_EQ(m_Render->DrawFrame(16), S_OK);
    // The hidden frame must have emptied the stream. Text left waiting would show here as the
    // seven bytes of "unseen\n" and would pile up with every frame.
    XStreamStat stat{};
    EXPECT_EQ(stream->GetStream()->Stat(&stat), S_OK);
    EXPECT_EQ(stat.Size, 0u);
}

// Writes down each display call in order, as text such as "changing window", so that a test can
// compare the whole sequence at once.
class RecordingListener : public XDisplayListener
{
public:
    ZefResult QueryInterface(const ZefGuid&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    int AddRef() override { return ++References; }
    // Only counts and never deletes, because the listener lives on the test's stack.
    int Release() override { return --References; }
    void DisplayChanging(XDisplaySettings* settings) override
    {
        Heard.push_back(std::string("changing ") + (settings->FullScreen ? "full" : "window"));
    }
    void DisplayClosed() override { Heard.push_back("closed"); }
    void DisplayChanged(XDisplaySettings* settings) override
    {
        Heard.push_back(std::string("changed ") + (settings->FullScreen ? "full" : "window"));
    }
    std::vector<std::string> Heard;
    // Starts at 0 and not at 1, so the number is exactly the references that the render holds.
    int References = 0;
};

TEST_F(RenderManagerFrameTest, TheDisplayListenerHearsAChangeAroundTheClose)
{
    RecordingListener listener;
    EXPECT_EQ(m_Render->SetDisplayListener(&listener), S_OK);
    EXPECT_EQ(listener.References, 1);
    // Full screen without the focus opens a window.
    ASSERT_EQ(m_Manager->ChangeDisplay(true, false), S_OK);
    // The settings already say window in the first call, so the fall back from full screen is
    // decided before the listener hears of the change.
    EXPECT_EQ(listener.Heard, (std::vector<std::string>{"changing window", "closed", "changed window"}));
    EXPECT_EQ(m_Render->GetDisplaySettings().FullScreen, 0);
    // Setting null makes the render drop its reference, which must happen before the local
    // listener goes away.
    EXPECT_EQ(m_Render->SetDisplayListener(nullptr), S_OK);
    EXPECT_EQ(listener.References, 0);
}

TEST_F(RenderManagerFrameTest, PassEntriesAreCheckedAndPassZeroDrawsWithTheManagersAction)
{
    EXPECT_EQ(m_Render->GetPassDrawAction(0), m_Render->GetDrawAction());
    // Pass 0 takes no target, so even a null one is refused.
    EXPECT_EQ(m_Render->SetPassTarget(0, nullptr), E_INVALIDARG);
    // Two passes and three layers make passes 0 to 1 and layers 0 to 2 valid. The entry (1, 2) is
    // therefore the last one, while (1, 3) and (2, 0) are each one past an end.
    ASSERT_EQ(m_Render->SetPassCount(2), S_OK);
    EXPECT_EQ(m_Render->GetPassCount(), 2);
    EXPECT_EQ(m_Manager->SetLayerCount(3), S_OK);
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    // The converted pointer is kept so that the getter's answer is compared with the very pointer
    // that was stored.
    XUnknown* item = static_cast<ZefObjectBase*>(camera.Get());
    EXPECT_EQ(m_Render->SetPassLayerItem(1, 2, item), S_OK);
    EXPECT_EQ(m_Render->GetPassLayerItem(1, 2), item);
    EXPECT_EQ(m_Render->SetPassLayerItem(1, 3, item), E_INVALIDARG);
    EXPECT_EQ(m_Render->SetPassLayerItem(2, 0, item), E_INVALIDARG);
    // Out of range, the getter answers null where the setter answers an error.
    EXPECT_EQ(m_Render->GetPassLayerItem(5, 0), nullptr);
    // A later pass has no draw action until one is set. It does not fall back to the manager's own
    // as pass 0 does.
    EXPECT_EQ(m_Render->GetPassDrawAction(1), nullptr);
    m_Render->SetOption(2, true);
    EXPECT_TRUE(m_Render->GetOption(2));
    EXPECT_FALSE(m_Render->GetOption(0));
}

} // namespace
