/*
 * Carries out the steps of a computer player's turn through Grib commands, shared data values and
 * broadcast input messages. The actions end in different ways: some do their work in Start and are
 * done at once, some send a command and stay at the front until the Grib reports it complete, and
 * others watch a clock or a game value in Update. Start must run before Update, because the timed
 * actions take their reference time there.
 */
#include "code/brantle/ai/AIActions.h"

#include "code/brantle/ai/AIGribCommand.h"
#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AIService.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/weapons/ComputerStrikeAim.h"
#include "code/brantle/weapons/SuperBomberLogicEntity.h"

#include <cmath>

namespace {

// The camera kind of the blimp view that aims a strike.
constexpr int32_t kAIBlimpCameraKind = 3;

// Does nothing when the program has no camera director.
void AISelectCamera(const char* name)
{
    if (ZNCameraDirector* cameras = ZNGetCameraDirector())
        cameras->SetCamera(name);
}

} // namespace

bool AIMeleeTargetInReach()
{
    return ZNDataIntOr("Weapon.Melee.TargetInRange", 0) != 0;
}

// Done as soon as the command is sent, without waiting for the Grib to report back.
int32_t AIActionSetWeapon::Start()
{
    GribCommandMessage command = AIMakeGribCommand(1);
    command.m_Weapon = WeaponNameEnum(m_Weapon);
    AISendGribCommand(command);
    SetDone(true);
    return 0;
}

// Each update keeps 85% of the remaining angle, so the aim slows as it nears the target. From 1
// radian away it takes about 40 updates, or 0.8 seconds at 20 ms each.
void AIActionSetAimAngle::Update(uint32_t)
{
    const int32_t active = AIActiveGrib();
    const GribDataContainer* grib = active != -1 ? ZNGetGribData(active) : nullptr;
    if (grib == nullptr) {
        SetDone(true); // no Grib to aim: nothing is left to do
        return;
    }
    const float current = grib->m_WeaponAngle;
    const float next = m_Target + (current - m_Target) * 0.85f;
    GameDataWriteHandle handle;
    if (GribDataContainer* write = ZNGetGribDataForWrite(active, &handle))
        write->SetWeaponAngle(next);
    handle.EndEdit();
    // The easing comes ever closer without landing on the target, so the action ends within a
    // tenth of a degree of it.
    if (std::fabs(next - m_Target) < 0.0017453294f)
        SetDone(true);
}

int32_t AIActionSetFireWeapon::Start()
{
    // m_EndTime holds the hold time until now and becomes a point in time here: 1500 ms started at
    // 20000 ends at 21500. A second Start would push it further out.
    m_EndTime += AINow();
    GribCommandMessage command = AIMakeGribCommand(4);
    command.m_Target = m_Position;
    command.m_CheckPosition = uint8_t(m_Check != 0);
    AISendGribCommand(command);
    return 0;
}

void AIActionSetFireWeapon::Update(uint32_t)
{
    // The release goes out on the first update past the end time, so the hold can run over by up
    // to one update.
    if (int64_t(AINow()) > m_EndTime) {
        AIBroadcast("Input.FireReleased");
        SetDone(true);
    }
}

int32_t AIActionSetWeaponFuse::Start()
{
    const int32_t active = AIActiveGrib();
    if (GribDataContainer* grib = active != -1 ? ZNGetGribData(active) : nullptr) {
        // Straight into the record: the fuse is no change the Grib's hooks react to. A fuse
        // that is no number or out of range is held to the range a fuse can have.
        float fuse = std::isfinite(m_Fuse) ? m_Fuse : 0.0f;
        // The limits apply before the cast, since a negative float cannot be converted to
        // unsigned. The fraction is dropped: 2.9 is stored as 2.
        fuse = fuse < 0.0f ? 0.0f : (fuse > 1.0e6f ? 1.0e6f : fuse);
        grib->m_WeaponFuse = uint32_t(fuse);
    }
    // Also done without an active Grib, so the queue does not stall.
    SetDone(true);
    return 0;
}

int32_t AIActionDelay::Start()
{
    m_StartTime = AINow();
    return 0;
}

void AIActionDelay::Update(uint32_t)
{
    // The sum is made in 64 bits so that it cannot wrap. A delay of 100 ms started at 1000 ends on
    // the first update at 1101 or later.
    if (int64_t(AINow()) > int64_t(m_StartTime) + m_Delay)
        SetDone(true);
}

int32_t AIActionRethink::Start()
{
    AIService::SendPerformDefaultAITurn();
    SetDone(true);
    return 0;
}

int32_t AIActionSetLaunchVelocity::Start()
{
    (void)ZNSetDataVector("AI.LaunchVelocity", m_Velocity);
    SetDone(true);
    return 0;
}

// Flattens the direction to the ground plane and scales it to length 1: (3, 5, 4) becomes (0.6, 0,
// 0.8).
int32_t AIActionSetStrikeDirection::Start()
{
    XVector3 d = m_Direction;
    // A vertical or zero direction has no horizontal part to normalise, so x stands in and the
    // division by zero is avoided.
    if (d.x == 0.0f && d.z == 0.0f)
        d = {1.0f, 0.0f, 0.0f};
    d.y = 0.0f;
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    if (length > 0.0f && std::isfinite(length))
        d = {d.x / length, 0.0f, d.z / length};
    else
        d = {1.0f, 0.0f, 0.0f}; // a direction that is no number flies along x
    (void)ZNSetDataVector("AIStrike.Direction", d);
    (void)ZNSetDataVector("AIStrike.UpVector", XVector3{0.0f, 1.0f, 0.0f});
    (void)ZNSetDataVector("Airstrike.Direction", d);
    SetDone(true);
    return 0;
}

// Not marked done here; the action stays at the front until the Grib reports the turn complete.
int32_t AIActionSetGribOrientation::Start()
{
    GribCommandMessage command = AIMakeGribCommand(5);
    command.m_Target = m_Point;
    AISendGribCommand(command);
    return 0;
}

int32_t AIActionSetStrikeTarget::Start()
{
    (void)ZNSetDataVector("AIStrike.TargetPoint", m_Point);
    AISelectCamera("Blimp");
    (void)ZNSetDataVector("Airstrike.TargetPoint", m_Point);
    (void)ZNSetDataVector("Payload.Target", m_Point);
    (void)ZNSetDataInt("Airstrike.HasTarget", 1);
    (void)ZNSetDataInt("Airstrike.WaterTarget", 0);
    SetDone(true);
    return 0;
}

// Repeats its requests on each update and does not mark itself done, so the end has to come from
// outside, through the completion call.
void AIActionStrikeOnTargetDelay::Update(uint32_t)
{
    ZNCameraDirector* cameras = ZNGetCameraDirector();
    if (cameras == nullptr) {
        // No blimp camera will frame the target and hand the aim over (a program without a
        // camera manager, such as a test of the players alone): the strike is aimed here, or it would wait
        // for the end of the turn and never fly. Once: a second completion would end the next
        // action early.
        if (!m_AimHanded) {
            (void)ZNSetDataInt("AIStrike.SeekTarget", 1);
            HandComputerStrikeAim(nullptr, nullptr);
            m_AimHanded = true;
        }
    } else {
        (void)ZNSetDataInt("AIStrike.SeekTarget", 1);
        // The camera is set again only when another kind has taken over, which leaves a running
        // blimp view undisturbed.
        if (cameras->GetCurrentCameraKind() != kAIBlimpCameraKind)
            cameras->SetCamera("Blimp");
    }
    AIBroadcast("HUD.Target.Selected");
}

int32_t AIActionSetCamera::Start()
{
    AISelectCamera(m_Name.c_str());
    SetDone(true);
    return 0;
}

int32_t AIActionStrafeTowards::Start()
{
    GribCommandMessage command = AIMakeGribCommand(7);
    command.m_TargetGrib = m_Grib;
    command.m_Factor = m_Speed;
    AISendGribCommand(command);
    return 0;
}

int32_t AIActionDetonateWhenGoingAwayFrom::Start()
{
    GribCommandMessage command = AIMakeGribCommand(15);
    command.m_Target = m_Point;
    AISendGribCommand(command);
    return 0;
}

// Counting from the start makes the first press wait 800 ms too.
int32_t AIActionGribSelect::Start()
{
    m_LastPress = AINow();
    return 0;
}

void AIActionGribSelect::Update(uint32_t)
{
    const uint32_t now = AINow();
    // Unsigned subtraction gives the right elapsed time even across a wrap of the clock. After a
    // press at 5000, nothing happens before 5800.
    if (now - m_LastPress < 800)
        return;
    // Tested before pressing, so a Grib that is already the wanted one is confirmed without
    // cycling past it.
    if (AIActiveGrib() == m_Wanted) {
        AIBroadcastSomeInput();
        SetDone(true);
        return;
    }
    AIBroadcast("GribManager.SelectNextGrib");
    m_LastPress = now;
}

int32_t AIActionSendSomeInput::Start()
{
    AIBroadcastSomeInput();
    AIBroadcast("Camera.Cancel");
    SetDone(true);
    return 0;
}

int32_t AIActionSendFireWeaponDirect::Start()
{
    // Press and release go out back to back, so the shot has no hold time.
    AIBroadcast("Input.FirePressed");
    AIBroadcast("Input.FireReleased");
    SetDone(true);
    return 0;
}

int32_t AIActionMoveForwardTillInMeleeRange::Start()
{
    GribCommandMessage command = AIMakeGribCommand(2);
    command.m_Target = m_Point;
    AISendGribCommand(command);
    m_StartTime = AINow();
    return 0;
}

void AIActionMoveForwardTillInMeleeRange::Update(uint32_t)
{
    if (AIMeleeTargetInReach()) {
        SetDone(true);
        return;
    }
    // After two seconds without a target in reach the action fails instead of finishing, which
    // hands control to a new think and keeps the planned blow from being struck at nothing.
    if (int64_t(AINow()) > int64_t(m_StartTime) + 2000) {
        AIPlanLog("AIActionMoveForwardTillInMeleeRange out of time to get in range");
        OnFailed();
    }
}

// Presses fire again on each update in which the bomber is ready and has bombs left. The bomb
// count is read only once it is ready, and zero ends the action.
void AIActionWaitForSuperAirstrikeReady::Update(uint32_t)
{
    if (!SuperBomberLogicEntity::IsReadyToDrop())
        return;
    if (SuperBomberLogicEntity::GetCurrentBombsLeft() == 0) {
        SetDone(true);
        return;
    }
    AIBroadcast("Input.FirePressed");
    AIBroadcast("Input.FireReleased");
}
