// The mouse pointer: moves are kept inside the screen box, and while the application is busy the
// pointer runs through its four busy frames, one every 160 ms, in whole 20 ms steps, drawn from the
// busy picture; the pointer's picture, turned and moved as the entity draws it, puts its tip on the
// position, and the busy picture's lit quarter turns from frame to frame.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/frontend/MouseEntity.h"
#include "code/brantle/frontend/ZNFE_AppBusy.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/image/ZefTgaReader.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XResourceDescriptor.h"
#include "engine/runtime/io/XMemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

bool s_MouseTestBusy = false;

class MouseEntityTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        ZNFE_SetBusyQuery([] { return s_MouseTestBusy; });
        m_Mouse = static_cast<MouseEntity*>(MouseEntity::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Mouse.Get()), kNoTask);
    }
    void TearDown() override
    {
        ZNFE_SetBusyQuery(nullptr);
        s_MouseTestBusy = false;
        m_Mouse.Reset();
        FlowTest::TearDown();
    }
    ZefPtr<MouseEntity> m_Mouse;
};

TEST_F(MouseEntityTest, MovesStayInsideTheScreenBox)
{
    struct MoveCase
    {
        float X, Y;
        float ExpectX, ExpectY;
    };
    const MoveCase cases[] = {
        {400.0f, 0.0f, 320.0f, 0.0f},
        {-10.0f, -500.0f, -10.0f, -240.0f},
        {1e30f, -1e30f, 320.0f, -240.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const MoveCase& c : cases) {
        TwoFloatMessage move{uint16_t(ZNFindMessageId("Input.MouseMoved")), c.X, c.Y};
        ASSERT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&move)));
        EXPECT_FLOAT_EQ(m_Mouse->GetX(), c.ExpectX) << c.X;
        EXPECT_FLOAT_EQ(m_Mouse->GetY(), c.ExpectY) << c.Y;
    }
    EXPECT_TRUE(m_Mouse->MoveTo(std::nanf(""), 1.0f));
    EXPECT_FLOAT_EQ(m_Mouse->GetX(), -320.0f);
}

TEST_F(MouseEntityTest, TheBusyPointerChangesFrameEvery160Ms)
{
    m_Mouse->Advance(0);
    m_Mouse->Advance(1000);
    const uint8_t start = m_Mouse->GetBusyFrame();
    s_MouseTestBusy = true;
    m_Mouse->Advance(1010); // too short a frame: nothing yet
    EXPECT_FALSE(m_Mouse->IsShowingBusy());
    uint32_t now = 1010;
    uint32_t changes = 0;
    uint8_t frame = m_Mouse->GetBusyFrame();
    for (int i = 0; i < 64; ++i) { // 64 steps of 20 ms: eight frame changes
        now += 20;
        m_Mouse->Advance(now);
        changes += m_Mouse->GetBusyFrame() != frame ? 1u : 0u;
        frame = m_Mouse->GetBusyFrame();
    }
    EXPECT_TRUE(m_Mouse->IsShowingBusy());
    EXPECT_EQ(changes, 8u);
    EXPECT_EQ(m_Mouse->GetBusyFrame(), start); // four frames, twice round
    s_MouseTestBusy = false;
    m_Mouse->Advance(now + 20);
    EXPECT_FALSE(m_Mouse->IsShowingBusy());
    EXPECT_EQ(m_Mouse->GetRebuilds(), 2u);
}

// With a display the pointer draws its picture: the ordinary pointer, then while busy the
// "Land.Changing" frame of the moment in its own scene bin, and the pointer again afterwards.
TEST_F(MouseEntityTest, TheBusyPointerDrawsTheLandChangingFrames)
{
    WriteTga("pointer.tga", 32, 32);
    WriteTga("busy.tga", 128, 32);
    const ZefBitmapResourceRow rows[] = {
        {MouseEntity::kPointerPicture, 46, 34, "pointer.tga", 1, 1, kBitmapFrameCounts},
        {MouseEntity::kBusyPicture, 46, 58, "busy.tga", 4, 1, kBitmapFrameCounts},
    };
    ASSERT_EQ(Resources()->RegisterBitmapResources(rows, 2), S_OK);
    ASSERT_EQ(Resources()->LoadSection(46), S_OK);
    ZefPtr<MouseEntity> mouse(static_cast<MouseEntity*>(MouseEntity::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(mouse.Get()), kNoTask);
    const auto shown = [&mouse]() -> std::string {
        XGraphicalInstanceCore* cursor = mouse->GetCursor();
        XResourceDescriptor* d = cursor != nullptr ? cursor->GetDescriptor() : nullptr;
        return d != nullptr ? d->GetName() : "";
    };
    EXPECT_EQ(shown(), MouseEntity::kPointerPicture);
    mouse->Advance(0);
    mouse->Advance(1000);
    s_MouseTestBusy = true;
    uint32_t now = 1000;
    for (int i = 0; i < 20; ++i) {
        now += 20;
        mouse->Advance(now);
        ASSERT_EQ(shown(), MouseEntity::kBusyPicture) << i;
        EXPECT_EQ(mouse->GetCursor()->GetBin(), MouseEntity::kBusySceneBin);
        EXPECT_EQ(static_cast<XBitmapInstance*>(mouse->GetCursor())->GetFrame(), mouse->GetBusyFrame()) << i;
    }
    s_MouseTestBusy = false;
    mouse->Advance(now + 20);
    EXPECT_EQ(shown(), MouseEntity::kPointerPicture);
    EXPECT_EQ(mouse->GetRebuilds(), 2u);
    mouse.Reset();
}

// The busy pointer's picture: four frames of a ring whose one lit quarter goes a quarter round,
// clockwise, from one frame to the next, and frames otherwise alike.
TEST(MousePointerPicture, TheBusyFramesTurnTheLitQuarterClockwise)
{
    std::ifstream file(ZEF_DATA_DIR "/Land_Changing.tga", std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    uint32_t written = 0;
    ASSERT_EQ(stream->Write(bytes.data(), uint32_t(bytes.size()), &written), S_OK);
    ASSERT_EQ(stream->Seek(0, kZefSeekSet, nullptr), S_OK);
    const std::unique_ptr<ZefTgaImage> tga = ZefReadTga(stream.Get(), "busy", false);
    ASSERT_NE(tga, nullptr);
    ASSERT_EQ(tga->Width, 128u);
    ASSERT_EQ(tga->Height, 32u);
    ASSERT_EQ(tga->BytesPerTexel, 4u);
    // Per frame, the centre of the brightest texels (rows of the loaded image from the bottom:
    // y up), as an angle clockwise from the top.
    std::vector<float> angles;
    for (uint32_t frame = 0; frame < 4; ++frame) {
        float sx = 0.0f, sy = 0.0f, n = 0.0f;
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x) {
                const uint8_t* t = &tga->Texels[(size_t(y) * 128 + frame * 32 + x) * 4];
                if (t[3] == 255 && t[0] == 255) {
                    sx += float(x) + 0.5f - 16.0f;
                    sy += float(y) + 0.5f - 16.0f;
                    n += 1.0f;
                }
            }
        ASSERT_GT(n, 10.0f) << frame;
        angles.push_back(std::atan2(sx, sy));
    }
    for (uint32_t frame = 0; frame < 4; ++frame) {
        float step = angles[(frame + 1) % 4] - angles[frame];
        while (step < 0.0f)
            step += 6.2831853f;
        EXPECT_NEAR(step, 1.5707963f, 0.05f) << frame;
    }
}

// The built pointer as the screen shows it: size 16 (one unit a texel), turned 0.98 radians
// clockwise, centred kTipOffset right of and below the position. Ink lies just right of and below
// the position, none above or left of it, and the arrow's mass hangs below and to the right.
TEST(MousePointerPicture, TheTurnedPictureStandsItsTipOnThePosition)
{
    std::ifstream file(ZEF_DATA_DIR "/FE_Mouse.tga", std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    uint32_t written = 0;
    ASSERT_EQ(stream->Write(bytes.data(), uint32_t(bytes.size()), &written), S_OK);
    ASSERT_EQ(stream->Seek(0, kZefSeekSet, nullptr), S_OK);
    const std::unique_ptr<ZefTgaImage> tga = ZefReadTga(stream.Get(), "pointer", false);
    ASSERT_NE(tga, nullptr);
    ASSERT_EQ(tga->BytesPerTexel, 4u);
    ASSERT_EQ(tga->Width, 32u);
    ASSERT_EQ(tga->Height, 32u);
    // The alpha at a screen point (y up) relative to the position; 0 off the picture.
    const auto alphaAt = [&tga](float x, float y) {
        const float c = std::cos(0.98f);
        const float s = std::sin(0.98f);
        const float rx = x - MouseEntity::kTipOffset;
        const float ry = y + MouseEntity::kTipOffset;
        // Back through the clockwise turn; rows of the loaded image run from the bottom.
        const float px = rx * c - ry * s + 16.0f;
        const float py = rx * s + ry * c + 16.0f;
        if (!(px >= 0.0f && px < 32.0f && py >= 0.0f && py < 32.0f))
            return 0;
        return int(tga->Texels[(size_t(py) * 32 + size_t(px)) * 4 + 3]);
    };
    EXPECT_GT(alphaAt(5.0f, -8.0f), 128);
    for (const float d : {2.0f, 6.0f, 12.0f}) {
        EXPECT_EQ(alphaAt(-d, 0.0f), 0) << d;
        EXPECT_EQ(alphaAt(0.0f, d), 0) << d;
        EXPECT_EQ(alphaAt(-d, d), 0) << d;
    }
    float sumX = 0.0f;
    float sumY = 0.0f;
    float mass = 0.0f;
    for (float y = -30.0f; y <= 2.0f; y += 1.0f)
        for (float x = -2.0f; x <= 30.0f; x += 1.0f) {
            const float a = float(alphaAt(x, y));
            sumX += a * x;
            sumY += a * y;
            mass += a;
        }
    ASSERT_GT(mass, 0.0f);
    EXPECT_GT(sumX / mass, 3.0f);
    EXPECT_LT(sumY / mass, -8.0f);
}

} // namespace
