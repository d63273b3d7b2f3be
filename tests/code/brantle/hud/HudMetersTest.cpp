// The aim arrow and the power bar as the active Grib and the weapon's messages drive them.
#include "tests/code/brantle/hud/HudMatchFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/hud/AimingRingsEntity.h"
#include "code/brantle/hud/AngleMeterEntity.h"
#include "code/brantle/hud/PowerbarMeterEntity.h"
#include "engine/scene/display/XCamera.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Puts match data values and weapon messages in front of the aim arrow, the power bar and the
// aiming rings, then checks what the panels show and, for the bar, which sounds it asks for. The
// fixture adds the values the panels read, and a test then attaches a panel to the kernel. Writing
// a value changes nothing by itself: the panel picks it up on its next frame, so a test writes,
// updates and only then checks. Weapon messages start and end a charge, and sending one also runs
// a kernel pass.
class HudMetersFixture : public HudMatchFixture
{
protected:
    void SetUp() override
    {
        HudMatchFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the lines below would go on with a half-built match.
        if (HasFatalFailure())
            return;
        for (const char* name : {"WeaponPanel.Open", "FCS.GameOver", "EFMV.BordersActive", "HUD.AngleMeter.Invert"})
            EXPECT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("ShotPower"), 0.0f, kMatchSection, 0), S_OK);
        // These two fix the arrow's geometry for the position check: half of 20 is the pivot
        // radius of 10, and half of 24 is the 12 taken off x.
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.AngleMeter.RotXOffset"), 20.0f, kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.AngleMeter.ScaleArrowX"), 24.0f, kMatchSection, 0), S_OK);
        const float offset[3] = {1.0f, 2.0f, 0.0f};
        EXPECT_EQ(m_Manager->AddResource(XString("HUD.AngleMeter.ArrowOffset"), offset, kMatchSection, 0), S_OK);
    }
    template <class Panel> Panel* Make()
    {
        // This reference ends with the function, so the raw pointer handed back relies on the task
        // manager keeping the panel once AddTask has taken it.
        ZefPtr<Panel> panel(static_cast<Panel*>(Panel::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->m_Manager->AddTask(panel.Get()), kNoTask);
        return panel.Get();
    }
    // Writes the angle and marks the slot active. The write handle closes on return, before the
    // caller runs the next Update. A failed ASSERT here leaves only this helper, not the test.
    void Aim(int32_t slot, float angle)
    {
        GameDataWriteHandle handle;
        GribDataContainer* d = ZNGetGribDataForWrite(slot, &handle);
        ASSERT_NE(d, nullptr);
        d->SetWeaponAngle(angle);
        d->SetActive(true);
    }
    // Broadcasts, then runs one kernel pass 20 later, so attached panels have had the message and
    // a frame by the time this returns. A test must allow for that extra frame when it counts what
    // a panel did.
    void Send(const char* name)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
        m_Tasks->Pass(m_Time += 20);
    }
    void SendInt(const char* name, int32_t value)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<IntMessage>(handle, value)) << name;
        m_Tasks->Pass(m_Time += 20);
    }

    // One clock for kernel passes and direct Update calls. Each step adds 20 before using it, so
    // time only moves forward whichever way a frame is run.
    uint32_t m_Time = 1000;
};

// The cases share one meter, so each must replace the angle the one before left. The last part
// relies on the opposite: with nobody active, the old angle stays.
TEST_F(HudMetersFixture, TheArrowFollowsTheActiveGribWithinTheVerticalAndKeepsItsAngleBetweenTurns)
{
    AngleMeterEntity* meter = Make<AngleMeterEntity>();
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 2), S_OK);
    struct Case
    {
        float aimed;
        int32_t invert;
        float shown;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Within the vertical the angle passes through, with its sign turned when inverted. Beyond it
    // the angle is held at a quarter turn, so 3.0 shows as 1.5707964 and -2.0 as its negative. An
    // angle that is not a number shows as 0.
    for (const Case& c : {Case{0.5f, 0, 0.5f}, Case{0.5f, 1, -0.5f}, Case{3.0f, 0, 1.5707964f},
                          Case{-2.0f, 0, -1.5707964f}, Case{nan, 0, 0.0f}}) {
        Aim(2, c.aimed);
        EXPECT_EQ(ZNSetDataInt("HUD.AngleMeter.Invert", c.invert), S_OK);
        (void)meter->Update(m_Time += 20);
        EXPECT_FLOAT_EQ(meter->GetAngle(), c.shown) << c.aimed;
    }
    Aim(2, 1.0f);
    EXPECT_EQ(ZNSetDataInt("HUD.AngleMeter.Invert", 0), S_OK);
    (void)meter->Update(m_Time += 20);
    // The arrow swings about a pivot at half the rotation offset, left of the offset by half its length.
    EXPECT_NEAR(meter->GetArrowPosition().x, 1.0f + 10.0f * std::cos(1.0f) - 12.0f, 1e-4f);
    // At angle 1.0 the sine is about 0.841, so y is about 2 + 8.41 = 10.41, while x comes to about
    // 1 + 5.40 - 12 = -5.60.
    EXPECT_NEAR(meter->GetArrowPosition().y, 2.0f + 10.0f * std::sin(1.0f), 1e-4f);
    EXPECT_TRUE(meter->GetArrow().IsVisible());
    EXPECT_FLOAT_EQ(meter->GetArrow().GetAngle(), 1.0f);
    // The arrow works in radians but the figure is in whole degrees: 1.0 radian is about 57.3.
    EXPECT_EQ(meter->GetFigureText().GetText(), "57");

    // An index of -1 means no Grib has the turn. Slot 2 still gets a new angle and stays marked
    // active, so only the index can keep the meter at 1.0.
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", -1), S_OK);
    Aim(2, -1.0f);
    (void)meter->Update(m_Time += 20);
    EXPECT_FLOAT_EQ(meter->GetAngle(), 1.0f);
    // The open weapon panel leaves the meter up.
    EXPECT_EQ(ZNSetDataInt("WeaponPanel.Open", 1), S_OK);
    (void)meter->Update(m_Time += 20);
    EXPECT_TRUE(meter->GetPanel().IsVisible());
}

// Only the fill comes and goes with the charge; the base is already up beforehand.
TEST_F(HudMetersFixture, TheBarFillsWhilePoweringAndEmptiesWhenThePayloadLeavesOrTheWeaponGoes)
{
    PowerbarMeterEntity* bar = Make<PowerbarMeterEntity>();
    (void)bar->Update(m_Time += 20);
    (void)bar->Update(m_Time += 20);
    EXPECT_TRUE(bar->GetBase().IsVisible());
    EXPECT_FALSE(bar->GetMeter().IsVisible());
    // This message only tells the bar which weapon task it serves. Powering waits for the separate
    // start message below.
    SendInt("Weapon.PowerBarLogicStart", 77);
    EXPECT_EQ(bar->GetPoweredWeapon(), TaskId(77));
    EXPECT_FALSE(bar->IsPowering());

    struct Case
    {
        float power;
        float fraction;
    };
    Send("Weapon.PoweringUpStart");
    EXPECT_TRUE(bar->IsPowering());
    const float base = bar->GetBase().GetHeight();
    // A picture's Y is its middle, so half the height is taken off to find the lower edge. The
    // fill must keep to this edge: at a quarter charge it is base / 4 high with its middle base /
    // 8 above the bottom.
    const float bottom = bar->GetBase().GetY() - base / 2.0f;
    // Power is held between 0 and 1, so 7 fills the bar and -3 empties it. Infinity counts as no
    // charge, not a full one. Even at zero height the fill stays visible while powering.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.25f, 0.25f}, Case{1.0f, 1.0f}, Case{7.0f, 1.0f}, Case{-3.0f, 0.0f},
                          Case{std::numeric_limits<float>::infinity(), 0.0f}}) {
        EXPECT_EQ(ZNSetDataFloat("ShotPower", c.power), S_OK);
        (void)bar->Update(m_Time += 20);
        EXPECT_FLOAT_EQ(bar->GetFraction(), c.fraction) << c.power;
        EXPECT_TRUE(bar->GetMeter().IsVisible());
        EXPECT_NEAR(bar->GetMeter().GetHeight(), c.fraction * base, 1e-3f);
        EXPECT_NEAR(bar->GetMeter().GetY() - bar->GetMeter().GetHeight() / 2.0f, bottom, 1e-3f); // grows upwards
    }
    // Both messages must end the charge. ShotPower is still 0.5 afterwards, so it is the message
    // that hides the fill, not a power fallen to zero.
    for (const char* end : {"Weapon.LaunchPayload", "Weapon.Delete"}) {
        Send("Weapon.PoweringUpStart");
        EXPECT_EQ(ZNSetDataFloat("ShotPower", 0.5f), S_OK);
        (void)bar->Update(m_Time += 20);
        EXPECT_TRUE(bar->GetMeter().IsVisible());
        Send(end);
        (void)bar->Update(m_Time += 20);
        EXPECT_FALSE(bar->IsPowering()) << end;
        EXPECT_FALSE(bar->GetMeter().IsVisible()) << end;
    }
}

// While a shot charges, the outer ring lies at a full charge's reach around the active Grib and the
// inner one at the charge so far, each dot where the world camera sees its point on the ground.
TEST_F(HudMetersFixture, TheAimingRingsShowTheReachAndTheChargeAroundTheActiveGrib)
{
    ZefPtr<XCamera> camera(static_cast<XCamera*>(XCamera::sClass.CreateInstance()));
    ASSERT_EQ(camera->SetFrustum(XCameraFrustum{-0.64f, 0.64f, -0.48f, 0.48f, 5.0f, 15000.0f, false}), S_OK);
    // Above the ground and back along z, looking down at the origin. Points further along +z
    // therefore appear higher on the screen, which the dot checks below rely on.
    ASSERT_EQ(camera->SetPosition({0.0f, 300.0f, -600.0f}), S_OK);
    ASSERT_EQ(camera->SetTarget({0.0f, 0.0f, 0.0f}), S_OK);
    // The rings find the camera through the app data, so it must be in place before their first
    // Update.
    GetAppData()->WorldCamera = ZefPtr<XUnknown>(static_cast<ZefObjectBase*>(camera.Get()));
    {
        GameDataWriteHandle handle;
        GribDataContainer* d = ZNGetGribDataForWrite(2, &handle);
        ASSERT_NE(d, nullptr);
        // The Grib stands where the camera looks, so the rings centre on the middle of the screen
        // and x can be compared with 0.
        d->SetPosition({0.0f, 0.0f, 0.0f});
    }
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 2), S_OK);
    AimingRingsEntity* rings = Make<AimingRingsEntity>();
    (void)rings->Update(m_Time += 20);
    EXPECT_FALSE(rings->GetDot(0, 0).IsVisible()) << "nothing before the charge";

    Send("Weapon.PoweringUpStart");
    EXPECT_TRUE(rings->IsCharging());
    EXPECT_EQ(ZNSetDataFloat("ShotPower", 0.5f), S_OK);
    (void)rings->Update(m_Time += 20);
    // No radius value has been added yet, so the outer ring takes the default, and half power puts
    // the inner one at half of it.
    EXPECT_FLOAT_EQ(rings->GetRadius(0), AimingRingsEntity::kDefaultRadius);
    EXPECT_FLOAT_EQ(rings->GetRadius(1), AimingRingsEntity::kDefaultRadius * 0.5f);
    for (int ring = 0; ring < AimingRingsEntity::kRings; ++ring)
        for (int dot = 0; dot < AimingRingsEntity::kDotsPerRing; ++dot)
            EXPECT_TRUE(rings->GetDot(ring, dot).IsVisible()) << ring << " " << dot;
    // Dot 0 lies towards +x, dot 6 (a quarter round) towards +z, away from the camera: the first
    // right of the middle, the second above it and nearer the middle than the ring's width.
    const HudBarPicture& right = rings->GetDot(0, 0);
    const HudBarPicture& far = rings->GetDot(0, AimingRingsEntity::kDotsPerRing / 4);
    EXPECT_GT(std::fabs(right.GetX()), 20.0f);
    // The dot half a round on lies as far to the other side at the same depth, so both must appear
    // at the same height.
    EXPECT_NEAR(right.GetY(), rings->GetDot(0, AimingRingsEntity::kDotsPerRing / 2).GetY(), 1e-3f);
    EXPECT_NEAR(far.GetX(), 0.0f, 1e-3f);
    EXPECT_GT(far.GetY(), right.GetY());
    // The inner ring is the outer one drawn in towards the Grib.
    const HudBarPicture& inner = rings->GetDot(1, 0);
    // The lower limit matters too: a ring collapsed onto the Grib would also pass as nearer than
    // the outer one.
    EXPECT_GT(std::fabs(inner.GetX()), 1.0f);
    EXPECT_LT(std::fabs(inner.GetX()), std::fabs(right.GetX()));

    // A modder's radius is taken; a shot power out of range is held to it.
    EXPECT_EQ(m_Manager->AddResource(XString("HUD.AimingRings.Radius"), 80.0f, kMatchSection, 0), S_OK);
    // Held to 1, the power of 7 brings the inner ring out to the full 80, level with the outer
    // one.
    EXPECT_EQ(ZNSetDataFloat("ShotPower", 7.0f), S_OK);
    (void)rings->Update(m_Time += 20);
    EXPECT_FLOAT_EQ(rings->GetRadius(0), 80.0f);
    EXPECT_FLOAT_EQ(rings->GetRadius(1), 80.0f);

    for (const char* end : {"Weapon.LaunchPayload", "Weapon.Delete"}) {
        Send("Weapon.PoweringUpStart");
        (void)rings->Update(m_Time += 20);
        EXPECT_TRUE(rings->GetDot(0, 0).IsVisible()) << end;
        Send(end);
        (void)rings->Update(m_Time += 20);
        EXPECT_FALSE(rings->IsCharging()) << end;
        EXPECT_FALSE(rings->GetDot(0, 0).IsVisible()) << end;
        // Ending the charge clears the radius as well as hiding the dots, so no reach is left over
        // from the last shot.
        EXPECT_FLOAT_EQ(rings->GetRadius(0), 0.0f) << end;
    }
    // The app data holds its own reference, dropped here so the camera is not left behind when the
    // test ends.
    GetAppData()->WorldCamera.Reset();
}

// The sounds asked for, by name, the ones let go, and where each was put (the listener is where
// the test says).
class ChargeSounds : public ZNGameSounds
{
public:
    void StopMusic() override {}
    uint32_t PlaySound(const char* name) override
    {
        // Built from the other two calls, so a sound played in one go is named and logged just
        // like one created first and started later.
        const uint32_t sound = CreateStoppedSound(name);
        StartSound(sound);
        return sound;
    }
    uint32_t CreateStoppedSound(const char* name) override
    {
        m_Names.push_back(name);
        // The id is the name's place counted from 1, so 0 is never given out and the logging
        // methods look up sound - 1. Names are never removed, which keeps old ids good.
        return uint32_t(m_Names.size());
    }
    void StartSound(uint32_t sound) override { m_Log.push_back("play " + m_Names[sound - 1]); }
    void SetEnvelope(uint32_t, uint32_t, float) override {}
    float GetVolume(uint32_t) override { return 0.0f; }
    void SetVolume(uint32_t, float) override {}
    void ReleaseSound(uint32_t sound) override { m_Log.push_back("stop " + m_Names[sound - 1]); }
    bool IsSoundPositional(uint32_t) override { return true; }
    void SetSoundPosition(uint32_t sound, const XVector3& position) override
    {
        // to_string writes six decimals, so the float nearest 20.7 appears as 20.700001 in the
        // expected log.
        m_Log.push_back("at " + m_Names[sound - 1] + " " + std::to_string(position.x) + " " +
                        std::to_string(position.y) + " " + std::to_string(position.z));
    }
    bool GetListenerPosition(XVector3* position) override
    {
        *position = m_Listener;
        return true;
    }
    std::vector<std::string> m_Names, m_Log;
    XVector3 m_Listener{100.0f, 20.0f, -50.0f};
};

// The log is compared whole, so an extra placing, a second start or a missing release would fail
// as surely as a wrong name.
TEST_F(HudMetersFixture, TheChargeSoundFollowsTheWeaponAndEndsWithTheCharge)
{
    EXPECT_STREQ(PowerbarMeterEntity::ChargeSoundFor(kWeaponHomingMissile), "HomingMissilePowerUp");
    EXPECT_STREQ(PowerbarMeterEntity::ChargeSoundFor(kWeaponPoisonArrow), "BowCreak");
    // An undefined weapon and a number that is no weapon at all both fall back to the rocket's
    // sound, so the lookup always has a name to give in these cases.
    EXPECT_STREQ(PowerbarMeterEntity::ChargeSoundFor(kWeaponUndefined), "RocketPowerUp");
    EXPECT_STREQ(PowerbarMeterEntity::ChargeSoundFor(-12345), "RocketPowerUp");

    ChargeSounds sounds;
    // The game is handed a pointer to a local object, so it must be cleared before the test
    // returns.
    ZNSetGameSounds(&sounds);
    PowerbarMeterEntity* bar = Make<PowerbarMeterEntity>();
    {
        GameDataWriteHandle handle;
        GribDataContainer* d = ZNGetGribDataForWrite(0, &handle);
        ASSERT_NE(d, nullptr);
        // Set before the charge starts, since the bar picks its sound by the weapon held: the
        // poison arrow gives BowCreak.
        d->SetWeaponIndex(kWeaponPoisonArrow);
    }
    Send("Weapon.PoweringUpStart");
    EXPECT_TRUE(bar->HasChargeSound());
    // Heard where the player is: 0.7 above the listener before it plays, and after it as the view moves.
    sounds.m_Listener = {-30.0f, 5.0f, 8.0f};
    (void)bar->Update(m_Time += 20);
    // The sound is let go before the bar would place it again, so the log has only one line for
    // the moved listener, followed by the stop.
    Send("Weapon.Delete");
    (void)bar->Update(m_Time += 20); // the frame after the weapon went
    EXPECT_FALSE(bar->HasChargeSound());
    // (The message's delivery runs the bar's frame once more before the listener moves.)
    EXPECT_EQ(sounds.m_Log, (std::vector<std::string>{"at BowCreak 100.000000 20.700001 -50.000000", "play BowCreak",
                                                      "at BowCreak 100.000000 20.700001 -50.000000",
                                                      "at BowCreak -30.000000 5.700000 8.000000", "stop BowCreak"}));
    // Takes the local object out of use and also sets up the last case, where there is nothing to
    // play sounds with.
    ZNSetGameSounds(nullptr);

    // Sound off: the bar charges in silence.
    Send("Weapon.PoweringUpStart");
    EXPECT_TRUE(bar->IsPowering());
    EXPECT_FALSE(bar->HasChargeSound());
}

} // namespace
