// The scanner's map of the world around the camera, its Grib dots and its compass.
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/hud/ScannerHudEntity.h"
#include "code/brantle/hud/ScannerMapping.h"

#include <cmath>
#include <limits>

namespace {

bool ScannerSameColour(const Color4ub& a, const Color4ub& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(ScannerMapping, PutsThingsBehindTheCameraBelowTheCentreAndFarThingsOnTheRim)
{
    ScannerMapping map;
    map.SetCamera({0.0f, 0.0f, 0.0f}, 1.0f, 0.0f); // right axis +x, looking along -z
    map.distScale = 0.1f;
    map.radius = 50.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        XVector3 at;
        float x, y;
    } cases[] = {
        {{0.0f, 0.0f, 1000.0f}, 0.0f, -50.0f}, // behind, beyond the rim
        {{0.0f, 0.0f, -1000.0f}, 0.0f, 50.0f}, // ahead
        {{0.0f, 5.0f, -100.0f}, 0.0f, 10.0f},  // height does not count
        {{-200.0f, 0.0f, 0.0f}, -20.0f, 0.0f}, // to the left
        {{nan, 0.0f, 0.0f}, 0.0f, -50.0f},     // not a number: on the rim, not off the disc
    };
    for (const auto& c : cases) {
        float x = 0.0f, y = 0.0f;
        map.Map(c.at, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-3f) << c.at.x << "," << c.at.z;
        EXPECT_NEAR(y, c.y, 1e-3f) << c.at.x << "," << c.at.z;
    }
    // Turning the camera by a right angle turns the map and the compass by one about the centre.
    float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f, angleA = 0.0f, angleB = 0.0f;
    map.Map({-200.0f, 0.0f, 0.0f}, &ax, &ay);
    map.MapCompass(1.0f, 0.0f, 40.0f, &ax, &ay, &angleA);
    ScannerMapping turned = map;
    turned.SetCamera({0.0f, 0.0f, 0.0f}, 0.0f, 1.0f);
    turned.MapCompass(1.0f, 0.0f, 40.0f, &bx, &by, &angleB);
    EXPECT_NEAR(std::hypot(ax, ay), 40.0f, 1e-3f);
    EXPECT_NEAR(std::hypot(bx, by), 40.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(ax * bx + ay * by), 0.0f, 1e-2f);
    float dx = 0.0f, dy = 0.0f, ex = 0.0f, ey = 0.0f;
    map.Map({-200.0f, 0.0f, 0.0f}, &dx, &dy);
    turned.Map({-200.0f, 0.0f, 0.0f}, &ex, &ey);
    EXPECT_NEAR(dx * ex + dy * ey, 0.0f, 1e-2f);
    // The corners of the compass square are pulled onto its circle.
    map.MapCompass(1.0f, 1.0f, 40.0f, &ax, &ay, &angleA);
    EXPECT_NEAR(std::hypot(ax, ay), 40.0f, 1e-3f);
}

class ScannerFixture : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        m_Tasks = std::make_unique<KernelFixtureBase>();
        AddMatch();
        for (const char* name : {"WeaponPanel.Open", "FCS.GameOver", "EFMV.BordersActive"})
            EXPECT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.Scanner.FlashRate"), int32_t(100), kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.Scanner.DistScale"), 0.1f, kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.Scanner.Radius"), 50.0f, kMatchSection, 0), S_OK);
        const float dot[3] = {7.0f, 7.0f, 1.0f};
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.Scanner.DotScale"), dot, kMatchSection, 0), S_OK);
    }
    void TearDown() override
    {
        m_Tasks.reset();
        GameDataFixture::TearDown();
    }
    void SetGrib(int32_t slot, uint8_t team, XVector3 at, bool active = true, bool teleporting = false)
    {
        GameDataWriteHandle handle;
        GribDataContainer* d = ZNGetGribDataForWrite(slot, &handle);
        ASSERT_NE(d, nullptr);
        d->SetTeamIndex(team);
        d->SetPosition(at);
        d->SetActive(active);
        d->SetTeleportIn(teleporting);
    }
    ScannerHudEntity* Make()
    {
        ZefPtr<ScannerHudEntity> made(static_cast<ScannerHudEntity*>(ScannerHudEntity::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->m_Manager->AddTask(made.Get()), kNoTask);
        return made.Get();
    }

    std::unique_ptr<KernelFixtureBase> m_Tasks;
};

TEST_F(ScannerFixture, GribDotsShowTheGribsInPlayAndTheActiveOneFlashes)
{
    ScannerHudEntity* scanner = Make();
    SetGrib(0, 0, {0.0f, 0.0f, -100.0f});
    SetGrib(1, 0, {0.0f, 0.0f, 100.0f});
    SetGrib(2, 1, {100.0f, 0.0f, 0.0f});
    SetGrib(3, 1, {0.0f, 0.0f, 0.0f}, true, true); // teleporting in
    SetGrib(4, 2, {0.0f, 0.0f, 0.0f});
    SetGrib(5, 3, {0.0f, 0.0f, 0.0f}, false); // dead
    ZNGetTeamData(2)->SetSurrendered(true);
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 0), S_OK);
    (void)scanner->Update(1000);
    for (int32_t slot : {0, 1, 2})
        EXPECT_TRUE(scanner->GetGribDot(slot).IsVisible()) << slot;
    for (int32_t slot : {3, 4, 5, 6, 15})
        EXPECT_FALSE(scanner->GetGribDot(slot).IsVisible()) << slot;
    const HudQuad& ahead = scanner->GetGribDot(0);
    EXPECT_NEAR(ahead.GetX() - scanner->GetCentreX(), 0.0f, 1e-3f);
    EXPECT_NEAR(ahead.GetY() - scanner->GetCentreY(), 10.0f, 1e-3f);
    // The active team's dots are 1.4 times smaller.
    EXPECT_NEAR(scanner->GetGribDot(1).GetWidth(), 5.0f, 1e-3f);
    EXPECT_NEAR(scanner->GetGribDot(2).GetWidth(), 7.0f, 1e-3f);

    // The active Grib's dot alternates every flash period between pale cyan and its team's colour.
    const Color4ub pale{200, 255, 255, 255};
    const Color4ub first = scanner->GetGribDot(0).GetColour();
    EXPECT_TRUE(ScannerSameColour(first, scanner->GetGribDot(1).GetColour())); // its team's, at first
    (void)scanner->Update(1050);
    EXPECT_TRUE(ScannerSameColour(scanner->GetGribDot(0).GetColour(), first));
    (void)scanner->Update(1100);
    EXPECT_TRUE(ScannerSameColour(scanner->GetGribDot(0).GetColour(), pale));
    (void)scanner->Update(1200);
    EXPECT_TRUE(ScannerSameColour(scanner->GetGribDot(0).GetColour(), first));

    // The weapon panel does not hide the scanner; the end of the game slides it out.
    EXPECT_EQ(ZNSetDataInt("WeaponPanel.Open", 1), S_OK);
    (void)scanner->Update(1220);
    EXPECT_TRUE(scanner->GetPanel().IsVisible());
    EXPECT_EQ(ZNSetDataInt("FCS.GameOver", 1), S_OK);
    (void)scanner->Update(1240);
    EXPECT_EQ(scanner->GetPanel().GetStatus(), kHPS_GoingOut);
    (void)scanner->Update(1240 + HudPanelPriority::kOutMs);
    EXPECT_FALSE(scanner->GetGribDot(0).IsVisible());
    EXPECT_TRUE(scanner->GetCrateDots().empty()); // no match rules: no crates
}

} // namespace
