// The lens flare over a real land block: the sun's place in the view, the elements' sprites along
// the line through the centre, hiding off the view, the 200 ms fade behind the land and back, the
// fade held by a sphere on the line of sight, and flare sets that are off or broken.
#include "tests/code/brantle/land/LandTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/shared/ZNSunPosition.h"
#include "code/brantle/data/world/LensFlareContainer.h"
#include "code/brantle/graphics/LensFlareGraphicEntity.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "engine/scene/display/XCamera.h"

#include <limits>
#include <string>

namespace {

using Flare = LensFlareGraphicEntity;

ZefPtr<LensFlareElementContainer> FlareElement(LensElementType type, float scale, float size, float fadeIn)
{
    ZefPtr<LensFlareElementContainer> e(
        static_cast<LensFlareElementContainer*>(LensFlareElementContainer::sClass.CreateInstance()));
    e->m_Type = type;
    e->m_Scale = scale;
    e->m_Size = size;
    e->m_FadeIn = fadeIn;
    e->m_Color = Color4ub{200, 100, 50, 255};
    return e;
}

ZefPtr<LensFlareContainer> FlareSet(bool active, uint32_t elements)
{
    ZefPtr<LensFlareContainer> set(static_cast<LensFlareContainer*>(LensFlareContainer::sClass.CreateInstance()));
    set->m_Active = active;
    set->m_LensScale = 0.5f;
    for (uint32_t i = 0; i < elements; ++i)
        (void)set->m_Elements.Append(
            FlareElement(i == 0 ? kLens_SunGlow : kLens_Ring, 0.25f * float(i), 100.0f, i == 0 ? 2.0f : 0.5f).Get());
    return set;
}

TEST(LensFlareSprites, ElementsLieOnTheLineThroughTheCentreAndFadeTowardTheEdge)
{
    ZefPtr<LensFlareContainer> set = FlareSet(true, 3);
    // The sun at the centre: the glow at its full size, the fading element at half its colour.
    Flare::Sprite glow = Flare::ElementSprite(*set, 0, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(glow.Size, 100.0f);
    EXPECT_EQ(glow.Red, 200);
    Flare::Sprite ring = Flare::ElementSprite(*set, 1, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(ring.Size, 50.0f); // the set's lens scale
    EXPECT_EQ(ring.Red, 100);
    EXPECT_EQ(ring.Frame, uint8_t(kLens_Ring));
    // Off centre: scale 0 on the sun, 0.5 at the centre; the glow shrinks toward the edge.
    glow = Flare::ElementSprite(*set, 0, 0.6f, -0.2f, 0.8f, 0.5f);
    EXPECT_FLOAT_EQ(glow.ScreenX, 0.6f);
    EXPECT_FLOAT_EQ(glow.Size, 60.0f);
    EXPECT_EQ(glow.Green, 50); // FadeIn above 1: full, times the fade
    const Flare::Sprite centre = Flare::ElementSprite(*set, 2, 0.6f, -0.2f, 0.8f, 1.0f);
    EXPECT_FLOAT_EQ(centre.ScreenX, 0.0f);
    // No such element, and broken numbers.
    EXPECT_EQ(Flare::ElementSprite(*set, 9, 0, 0, 0, 1).Size, 0.0f);
    set->m_Elements[1]->m_Size = std::numeric_limits<float>::quiet_NaN();
    set->m_Elements[1]->m_FadeIn = std::numeric_limits<float>::infinity();
    ring = Flare::ElementSprite(*set, 1, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(ring.Size, 0.0f);
    EXPECT_EQ(ring.Red, 0);
}

// One solid block of 8 units a side centred on (0, 20, 0) stands between some views and the sun.
class LensFlareOverLand : public LandFixture
{
protected:
    LensFlareOverLand()
    {
        ZefPtr<LandFrameStore> block = MakeStore("Block", 4, 4, 4, 1);
        block->m_Scale = {2.0f, 2.0f, 2.0f};
        block->m_Position = {0.0f, 20.0f, 0.0f};
        ZefPtr<LandFrameStore> root = MakeRoot("Level", {block.Get()});
        EXPECT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK);
        ZNResetSunPosition();
        m_Camera = static_cast<XCamera*>(XCamera::sClass.CreateInstance());
        const XCameraFrustum frustum{-0.64f, 0.64f, -0.48f, 0.48f, 5.0f, 15000.0f, false};
        EXPECT_EQ(m_Camera->SetFrustum(frustum), S_OK);
        GetAppData()->WorldCamera = ZefPtr<XUnknown>(static_cast<ZefObjectBase*>(m_Camera.Get()));
    }
    ~LensFlareOverLand() override
    {
        m_Manager->RemoveAllTasks();
        GetAppData()->WorldCamera.Reset();
        CollisionManagerService::Reset();
    }
    void UseSet(LensFlareContainer* set, const char* name = "Sky.Flare1")
    {
        if (ZefFailed(m_Data->AddResource(XString(name), static_cast<XContainer*>(set), 0, 0)))
            ADD_FAILURE() << "no flare set";
    }
    Flare* StartFlare(uint8_t index = 0)
    {
        m_Flare = static_cast<Flare*>(Flare::sClass.CreateInstance());
        m_Flare->SetFlareSet(index);
        EXPECT_NE(m_Manager->AddTask(m_Flare.Get()), kNoTask);
        return m_Flare.Get();
    }
    // The camera at eye looking at the sun, turned away from it by the angle's tangent sideways.
    void Look(const XVector3& eye, float sideways = 0.0f)
    {
        const XVector3 sun = ZNGetSunPosition();
        ASSERT_EQ(m_Camera->SetPosition(eye), S_OK);
        ASSERT_EQ(m_Camera->SetTarget(sun + XVector3{sideways * (sun - eye).Length(), 0.0f, 0.0f}), S_OK);
        ASSERT_EQ(m_Camera->SetUp({0.0f, 1.0f, 0.0f}), S_OK);
    }
    void DrawAt(uint32_t time)
    {
        (void)m_Flare->Update(time);
        m_Flare->Draw();
    }

    ZefPtr<XCamera> m_Camera;
    ZefPtr<Flare> m_Flare;
};

const XVector3 kBehindHill{0.0f, 14.0f, 10.0f};
const XVector3 kClearView{50.0f, 14.0f, 10.0f};

TEST_F(LensFlareOverLand, TheSunAtTheCentreShowsTheFlareAndTurningAwayHidesIt)
{
    ZefPtr<LensFlareContainer> set = FlareSet(true, 3);
    UseSet(set.Get());
    Flare* flare = StartFlare();
    EXPECT_FALSE(flare->IsShown());
    EXPECT_EQ(flare->GetSpriteCount(), 3u);
    Look(kClearView);
    float x = 1.0f, y = 1.0f;
    ASSERT_TRUE(Flare::ProjectSun(m_Camera.Get(), ZNGetSunPosition(), &x, &y));
    EXPECT_NEAR(x, 0.0f, 1e-4f);
    EXPECT_NEAR(y, 0.0f, 1e-4f);
    DrawAt(0);
    EXPECT_TRUE(flare->IsShown());
    EXPECT_FALSE(flare->IsOccluded());
    EXPECT_NEAR(flare->GetSprite(0).Size, 100.0f, 0.01f);
    EXPECT_NEAR(flare->GetSprite(1).Red, 100, 1); // half its colour, the sun a hair off centre

    // Turned far enough that the sun leaves the view: hidden, and back at full strength.
    Look(kBehindHill);
    DrawAt(100);
    EXPECT_LT(flare->GetFade(), 1.0f);
    Look(kClearView, 1.0f);
    DrawAt(150);
    EXPECT_FALSE(flare->IsShown());
    EXPECT_EQ(flare->GetFade(), 1.0f);
    // The sun behind the camera is off the view too.
    EXPECT_FALSE(Flare::ProjectSun(m_Camera.Get(), XVector3{50.0f, 14.0f, 1000.0f}, &x, &y));
}

TEST_F(LensFlareOverLand, TheFlareFadesBehindTheLandInTwoHundredMillisecondsAndBack)
{
    ZefPtr<LensFlareContainer> set = FlareSet(true, 2);
    UseSet(set.Get());
    Flare* flare = StartFlare();
    Look(kBehindHill);
    DrawAt(0);
    EXPECT_TRUE(flare->IsOccluded());
    EXPECT_EQ(flare->GetFade(), 1.0f);
    DrawAt(100);
    EXPECT_FLOAT_EQ(flare->GetFade(), 0.5f);
    DrawAt(200);
    EXPECT_EQ(flare->GetFade(), 0.0f);
    EXPECT_TRUE(flare->IsShown());
    DrawAt(220); // faded out and still hidden: not drawn at all
    EXPECT_FALSE(flare->IsShown());
    Look(kClearView);
    DrawAt(320);
    EXPECT_FLOAT_EQ(flare->GetFade(), 0.5f);
    DrawAt(420);
    EXPECT_EQ(flare->GetFade(), 1.0f);
}

TEST_F(LensFlareOverLand, ASphereOnTheLineOfSightHoldsTheFade)
{
    ZefPtr<LensFlareContainer> set = FlareSet(true, 2);
    UseSet(set.Get());
    Flare* flare = StartFlare();
    Look(kBehindHill);
    DrawAt(0);
    DrawAt(100);
    ASSERT_FLOAT_EQ(flare->GetFade(), 0.5f);
    // A Grib's sphere between the camera and the sun.
    const XVector3 sun = ZNGetSunPosition();
    XVector3 d = sun - kBehindHill;
    d = d * (1.0f / d.Length());
    CollisionObjectHandle grib;
    grib.CreateAt(kBehindHill + d * 60.0f, 2.0f, 1, 0);
    DrawAt(200);
    DrawAt(300);
    EXPECT_FLOAT_EQ(flare->GetFade(), 0.5f);
    // Clear again, it fades on by the time since its last full draw.
    grib.Release();
    DrawAt(300);
    EXPECT_EQ(flare->GetFade(), 0.0f);
}

TEST_F(LensFlareOverLand, ASetThatIsOffOrTooLongStaysSane)
{
    ZefPtr<LensFlareContainer> off = FlareSet(false, 2);
    UseSet(off.Get());
    Flare* flare = StartFlare();
    Look(kClearView);
    DrawAt(0);
    EXPECT_FALSE(flare->IsShown());
    (void)flare->RemoveTask();

    ZefPtr<LensFlareContainer> many = FlareSet(true, 500);
    UseSet(many.Get(), "Sky.Flare2");
    flare = StartFlare(1);
    EXPECT_EQ(flare->GetSpriteCount(), Flare::kMaxElements);
    EXPECT_NE(m_Log.m_Text.find("500 flare elements"), std::string::npos);
    DrawAt(0);
    EXPECT_TRUE(flare->IsShown());
}

} // namespace
