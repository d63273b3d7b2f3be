#pragma once
// What the renderer's tests share: the classes and the action system brought up once, a render
// manager on a small off-screen window fed by scene bins the test fills, scene building helpers,
// and the comparison of a read-back frame with a reference that Pillow draws
// (compare_frame.py), so the check is made by a tool other than the renderer.
#include "engine/render/device/XOglWindow.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/render/manager/XSceneBinSource.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/actions/XCullSortAction.h"
#include "engine/scene/actions/XStateManager.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XShape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

class RenderTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
        ASSERT_EQ(ZefFileStaticRegistrations(), S_OK);
        ASSERT_EQ(ZefStartActionSystem(), S_OK);
    }
    void TearDown() override
    {
        ZefStopAttributeSlots();
        ZefStopActionSystem();
        EXPECT_EQ(ZefGetCore()->ReleaseAllServices(), S_OK);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
    }
};

inline ::testing::Environment* const gRenderTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new RenderTestEnvironment);

template <class T> ZefPtr<T> Make()
{
    return ZefPtr<T>(static_cast<T*>(T::CreateObject()));
}

// Scene bins the test fills: bin m is drawn under layer m's camera; render bins as the game
// sets them (scene bin m routes to render bins 2m and 2m + 1).
class TestSceneBins : public XSceneBinSource
{
public:
    ZefResult QueryInterface(const ZefGuid& iid, void** out) override
    {
        if (iid == kIid) {
            *out = static_cast<XSceneBinSource*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    ZefResult Initialise(XCullSortAction* cull) override
    {
        EXPECT_EQ(cull->SetBinCount(141), S_OK);
        EXPECT_EQ(cull->SetDefaultBin(0, 0), S_OK);
        EXPECT_EQ(cull->SetDefaultBin(1, 1), S_OK);
        for (uint32_t i = 0; i < 70; ++i) {
            EXPECT_EQ(cull->SetBinSortMode(i, i & 1), S_OK);
        }
        EXPECT_EQ(cull->SetBinSortMode(140, kCullSortHidden), S_OK);
        return S_OK;
    }
    ZefResult Update(float) override
    {
        ++Updates;
        return S_OK;
    }
    XContainer* GetSceneBin(const uint8_t* bin) override { return *bin < Bins.size() ? Bins[*bin].Get() : nullptr; }
    uint8_t GetFirstActiveBin() override { return 0; }
    uint8_t GetLastActiveBin() override { return 69; }

    // A new scene bin at the end, routing its shapes to render bins 2m and 2m + 1.
    XBinSelector* AddBin()
    {
        ZefPtr<XBinSelector> bin = Make<XBinSelector>();
        const uint8_t m = uint8_t(Bins.size());
        bin->m_OpaqueBin = uint8_t(2 * m);
        bin->m_TransparentBin = uint8_t(2 * m + 1);
        Bins.push_back(bin);
        return bin.Get();
    }

    std::vector<ZefPtr<XBinSelector>> Bins;
    int Updates = 0;
};

// A camera looking down -z whose orthographic frustum makes world x, y window pixels (y up).
inline ZefPtr<XCamera> PixelCamera(float width, float height, float x = 0.0f, float y = 0.0f)
{
    ZefPtr<XCamera> camera(static_cast<XCamera*>(ZefCreateInstance(XCamera::kClassGuid)));
    EXPECT_EQ(camera->SetFrustum({0.0f, width, 0.0f, height, 1.0f, 100.0f, true}), S_OK);
    EXPECT_EQ(camera->SetPosition({x, y, 0.0f}), S_OK);
    EXPECT_EQ(camera->SetTarget({x, y, -1.0f}), S_OK);
    EXPECT_EQ(camera->SetUp({0.0f, 1.0f, 0.0f}), S_OK);
    return camera;
}

// A triangle set of the given counter-clockwise triangles (x, y triples at depth z).
inline ZefPtr<XTriangleSet> Triangles(std::initializer_list<float> xy, float z)
{
    ZefPtr<XTriangleSet> set = Make<XTriangleSet>();
    ZefPtr<XCoord3fSet> coords = Make<XCoord3fSet>();
    const uint32_t count = uint32_t(xy.size() / 2);
    XVector3* out = coords->m_Coord.Edit(count);
    const float* in = xy.begin();
    for (uint32_t i = 0; i < count; ++i)
        out[i] = {in[2 * i], in[2 * i + 1], z};
    set->SetCoordSet(coords.Get());
    set->m_PrimitiveCount = count / 3;
    return set;
}

// The rectangle [x0, x1) x [y0, y1) as two triangles, with texture coordinates 0..1.
inline ZefPtr<XTriangleSet> Rectangle(float x0, float y0, float x1, float y1, float z)
{
    ZefPtr<XTriangleSet> set = Triangles({x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1}, z);
    ZefPtr<XTexCoord2fSet> uv = Make<XTexCoord2fSet>();
    const ZefVec2f corners[6] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    ZefVec2f* out = uv->m_TexCoord.Edit(6);
    for (int i = 0; i < 6; ++i)
        out[i] = corners[i];
    set->SetTexCoordSet(uv.Get());
    return set;
}

inline void Colour(XGeoSet* set, float r, float g, float b, float a = 1.0f)
{
    ZefPtr<XConstColorSet> colour = Make<XConstColorSet>();
    colour->m_Color = {r, g, b, a};
    set->SetColorSet(colour.Get());
}

inline ZefPtr<XShape> ShapeOf(XContainer* geometry, XContainer* shader = nullptr)
{
    ZefPtr<XShape> shape = Make<XShape>();
    shape->SetGeometry(geometry);
    if (shader != nullptr)
        shape->SetShader(shader);
    return shape;
}

// An RGB image of width x height texels, rows bottom first.
inline ZefPtr<XImage> ImageOf(uint16_t width, uint16_t height, std::initializer_list<uint8_t> rgb)
{
    ZefPtr<XImage> image = Make<XImage>();
    image->m_Width = width;
    image->m_Height = height;
    image->m_Format = kImageFormat_R8G8B8;
    image->m_MipLevels = 1;
    EXPECT_EQ(image->AllocateMipLevels(), S_OK);
    uint32_t size = 0;
    uint8_t* data = image->GetData(0, XImage::kImageDataResize, &size);
    EXPECT_GE(size, rgb.size());
    size_t i = 0;
    for (uint8_t v : rgb)
        data[i++] = v;
    return image;
}

// Makes the OpenGL render manager on a window of the given size, drawing the given bins; the
// caller asserts on the manager and on the result of its Initialize.
inline ZefResult OpenTestRenderWindow(uint32_t width, uint32_t height, XSceneBinSource* bins,
                                      ZefPtr<XAppRenderManager>* manager)
{
    const ZefResult made = ZefGetCore()->CreateInstanceAndQuery(kOpenGLRenderManagerClassGuid, XAppRenderManager::kIid,
                                                                manager->PutVoid());
    if (ZefFailed(made) || !*manager)
        return ZefFailed(made) ? made : E_FAIL;
    ZefGetRenderManager()->SetSceneBinSource(bins);
    XDisplaySettings settings;
    settings.Width = width;
    settings.Height = height;
    const ZefResult set = (*manager)->SetDisplaySettings(&settings);
    if (ZefFailed(set))
        return set;
    return (*manager)->Initialize();
}

class RenderFrameTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kWidth = 64;
    static constexpr uint32_t kHeight = 48;

    void SetUp() override
    {
        const ZefResult opened = OpenTestRenderWindow(kWidth, kHeight, &m_Bins, &m_Manager);
        m_Render = ZefGetRenderManager();
        ASSERT_EQ(opened, S_OK);
    }
    void TearDown() override
    {
        if (m_Manager) {
            m_Render->SetSceneBinSource(nullptr);
            EXPECT_EQ(m_Manager->Shutdown(), S_OK);
        }
        m_Bins.Bins.clear();
        m_Manager.Reset();
    }
    // Layer i sees scene bin i through cameras[i].
    void SetLayers(std::initializer_list<XCamera*> cameras)
    {
        EXPECT_EQ(m_Manager->SetLayerCount(uint32_t(cameras.size())), S_OK);
        uint32_t i = 0;
        for (XCamera* camera : cameras) {
            EXPECT_EQ(m_Manager->SetLayerCamera(i++, static_cast<ZefObjectBase*>(camera)), S_OK);
        }
    }
    // Draws a frame and compares it with the reference lines (see compare_frame.py); the frame
    // of the second resource manager's scenes when asked.
    void ExpectFrame(const std::string& name, const std::vector<std::string>& reference, bool second = false)
    {
        EXPECT_EQ(CompareFrame(name, reference, second), 0) << name << ": " << m_Said;
    }
    // The comparison's exit status (0 a match).
    int CompareFrame(const std::string& name, const std::vector<std::string>& reference, bool second = false)
    {
        if ((second ? m_Render->DrawFrameGrm2(16) : m_Render->DrawFrame(16)) != S_OK)
            return -1;
        ZefPtr<XImage> frame = Make<XImage>();
        if (m_Render->GetOglWindow()->ReadPixels(0, 0, int(kWidth), int(kHeight), frame.Get()) != S_OK)
            return -1;
        const std::string dir = ::testing::TempDir();
        const std::string ppm = dir + "frame_" + name + ".ppm";
        const std::string text = dir + "reference_" + name + ".txt";
        {
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
            // The read-back runs bottom row first; the picture file runs top first.
            const uint8_t* data = frame->m_Data.GetData();
            for (int y = int(kHeight) - 1; y >= 0; --y)
                out.write(reinterpret_cast<const char*>(data + size_t(y) * frame->m_Width * 3u), kWidth * 3);
        }
        {
            std::ofstream out(text);
            out << "size " << kWidth << " " << kHeight << "\n";
            for (const std::string& line : reference)
                out << line << "\n";
        }
        const std::string command = "/usr/bin/python3 " ZEF_SOURCE_DIR "/tests/engine/render/compare_frame.py " + ppm +
                                    " " + text + " > " + dir + "compare_" + name + ".log 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream log(dir + "compare_" + name + ".log");
        m_Said = std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>()) + " (frame " +
                 ppm + ")";
        return status;
    }

    TestSceneBins m_Bins;
    ZefPtr<XAppRenderManager> m_Manager;
    XOpenGLRenderManager* m_Render = nullptr;
    std::string m_Said;
};
