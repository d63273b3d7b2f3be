/*
 * Flies the bomber over the target and drops parachute bombs at the player's press. SetUp works
 * out the course and waits for the fly-in message; StartRun opens the bombing, Update moves the
 * bomber and takes drop requests, Leave closes the run, and the task removes itself after a last
 * wait. Messages only set flags, which Update acts on at its next call. The static queries read
 * two file-wide values, the current bomber and whether its run is active, so they describe one
 * bomber at a time. SetWeaponName has to come before the initialise message, because SetUp takes
 * the number of bombs from the bound properties.
 */
#include "code/brantle/weapons/SuperBomberLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/ParachutePayloadLogicEntity.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

ZEF_IMPLEMENT_CLASS(SuperBomberLogicEntity, LogicEntity)

namespace {

const char* const kSuperBomberLogicEntityInterestNames[6] = {"Bomber.AnimsComplete",  "Input.FirePressed",
                                                             "Fly.Yaw.Left.Pressed",  "Fly.Yaw.Left.Released",
                                                             "Fly.Yaw.Right.Pressed", "Fly.Yaw.Right.Released"};
// Indexes into the name table above and into m_Interests, so the order must match the table. A new
// entry also needs the literal 6 changed in both loops, and a case ahead of the default, which
// stands for kYawRightReleased.
enum SuperBomberLogicEntityInterest
{
    kAnimsComplete,
    kFirePressed,
    kYawLeftPressed,
    kYawLeftReleased,
    kYawRightPressed,
    kYawRightReleased,
};

MessageNameHandle gSuperBomberLogicEntityAnimsComplete("Bomber.AnimsComplete", MessageNameHandle::kStatic);
MessageNameHandle gCinematicStart("EFMV.Start", MessageNameHandle::kStatic);
MessageNameHandle gSuperBomberLogicEntityCinematicEnd("EFMV.End", MessageNameHandle::kStatic);
MessageNameHandle gSuperBomberLogicEntityStopFollowingSceneCam("Camera.StopFollowingSceneCam",
                                                               MessageNameHandle::kStatic);
MessageNameHandle gCreateCursor("Weapon.CreateSuperBomberCursor", MessageNameHandle::kStatic);
MessageNameHandle gParachuteKill("Parachute.Kill", MessageNameHandle::kStatic);
constexpr const char* kSuperBomberLogicEntityFlyingGroup = "Flying";

// Not an owning pointer: the latest bomber to be set up takes it over, and both the clean-up and
// the destructor clear it only if it is still their own.
SuperBomberLogicEntity* gSuperBomberLogicEntityCurrent = nullptr;
bool gRunActive = false;

XVector3 DataVectorOr(const char* name, const XVector3& fallback)
{
    XVector3 value = fallback;
    (void)ZNGetDataVector(name, &value); // a missing value keeps the fallback
    return value;
}

} // namespace

SuperBomberLogicEntity::~SuperBomberLogicEntity()
{
    if (gSuperBomberLogicEntityCurrent == this)
        gSuperBomberLogicEntityCurrent = nullptr;
}

void SuperBomberLogicEntity::SetWeaponName(const char* weaponName)
{
    m_WeaponName = weaponName != nullptr ? weaponName : "";
    (void)BindWeaponProperties(weaponName, &m_pProperties); // reported there; the run then carries no bombs
}

bool SuperBomberLogicEntity::IsReadyToDrop()
{
    // Strictly later, as in Update: at the very millisecond of m_tNextDrop the bomber is not ready
    // yet.
    return gRunActive && gSuperBomberLogicEntityCurrent != nullptr &&
           gSuperBomberLogicEntityCurrent->m_eState == kBombRun &&
           gSuperBomberLogicEntityCurrent->m_tNextDrop < WeaponNow();
}

bool SuperBomberLogicEntity::IsRunInProgress()
{
    return gRunActive && gSuperBomberLogicEntityCurrent != nullptr; // a bomber gone without its clean-up runs no more
}

uint32_t SuperBomberLogicEntity::GetCurrentBombsLeft()
{
    return gSuperBomberLogicEntityCurrent != nullptr ? gSuperBomberLogicEntityCurrent->m_uBombsLeft : 0;
}

ZefResult SuperBomberLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        SetUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CleanUp();
        return LogicEntity::HandleMessage(message);
    }
    for (int i = 0; i < 6; ++i) {
        if (!ZNIsInterestMessage(message, m_Interests[i]))
            continue;
        switch (i) {
        case kAnimsComplete:
            // Only the first message starts the run; a repeated one would otherwise push the drop
            // and end times back.
            if (m_eState == kFlyingIn)
                StartRun();
            break;
        case kFirePressed:
            // Only noted here. Update clears it on its next call in the bomb run, even if it is
            // too early to drop.
            m_bDropRequested = true;
            break;
        case kYawLeftPressed:
            // Fly makes the acceleration grow while a key is held, so each press or release starts
            // it again from the base value. The last key pressed wins: with left held, pressing
            // right banks right, and letting go of left afterwards does not stop that.
            m_vBankAcceleration = m_vBaseBankAcceleration;
            m_bYawLeft = true;
            m_bYawRight = false;
            break;
        case kYawLeftReleased:
            m_vBankAcceleration = m_vBaseBankAcceleration;
            m_bYawLeft = false;
            break;
        case kYawRightPressed:
            m_vBankAcceleration = m_vBaseBankAcceleration;
            m_bYawRight = true;
            m_bYawLeft = false;
            break;
        default:
            m_vBankAcceleration = m_vBaseBankAcceleration;
            m_bYawRight = false;
            break;
        }
        return S_OK;
    }
    return LogicEntity::HandleMessage(message);
}

void SuperBomberLogicEntity::SetUp()
{
    gSuperBomberLogicEntityCurrent = this;
    for (int i = 0; i < 6; ++i)
        (void)ZNRegisterInterest(this, kSuperBomberLogicEntityInterestNames[i],
                                 &m_Interests[i]); // without it the run is not steered
    gRunActive = true;
    const XVector3 direction = DataVectorOr("Airstrike.Direction", XVector3{0.0f, 0.0f, 1.0f});
    const XVector3 target = DataVectorOr("Airstrike.TargetPoint", XVector3{0.0f, 0.0f, 0.0f});
    const XVector3 up = DataVectorOr("Airstrike.UpVector", XVector3{0.0f, 1.0f, 0.0f});
    const float acceleration = WeaponDataFloat("SuperBomber.BaseAcceleration", 0.0f);
    const PayloadWeaponPropertiesContainer* properties =
        GetWeaponProperties<PayloadWeaponPropertiesContainer>(m_pProperties);
    // Without properties the count is 0. The bomber still flies its run, and the first accepted
    // press then ends it, as DropBomb reports that nothing is left.
    m_uBombs = properties != nullptr ? properties->GetNumStrikeBombs() : 0;
    if (m_uBombs > kMaxBombs) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "SuperBomberLogicEntity: " << m_uBombs << " bombs cut to " << kMaxBombs << "\n";
        m_uBombs = kMaxBombs;
    }
    m_uBombsLeft = m_uBombs;
    // The flight runs level, across the chosen direction and the up vector.
    XVector3 flight = XVector3::Cross(direction, up);
    // With the fallback vectors, direction (0,0,1) and up (0,1,0), the flight is (-1,0,0).
    flight.y = 0.0f;
    // Zero when the direction is missing its length or runs along the up vector. Normalising needs
    // a length, so a fixed heading steps in; written with the negation, the test also catches a
    // NaN.
    if (!(flight.LengthSquared() > 0.0f))
        flight = XVector3{0.0f, 0.0f, 1.0f};
    flight.Normalise();
    // A quarter turn about y banks to the side.
    m_vBaseBankAcceleration = XVector3{flight.z, 0.0f, -flight.x} * acceleration;
    m_vBankAcceleration = m_vBaseBankAcceleration;
    m_vForwardVelocity = flight * WeaponDataFloat("SuperBomber.ForwardSpeed", 0.0f);
    // Steps of 20 ms, matching what Update returns. The start lies 4.5 times the distance flown
    // during the initial delay before the target: a delay of 1000 is 50 steps, so the lead is 225
    // steps, of which 175 remain when the first drop opens.
    const float lead = 4.5f * float(WeaponDataMs("SuperBomber.InitialDelay", 0) / 20);
    // A fixed extra height, added once: 10000 ms in total would be 500 steps and 60 units. Fly
    // does not change the height, as both of its velocities are level.
    const float climb = 0.12f * float((kLeaveMs + WeaponDataMs("SuperBomber.TotalBombRunTime", 0)) / 20);
    m_vPosition =
        XVector3{target.x - lead * m_vForwardVelocity.x,
                 WeaponDataFloat("Land.MaxHeight", 0.0f) + WeaponDataFloat("Bomber.ExtraHeight", 0.0f) + climb,
                 target.z - lead * m_vForwardVelocity.z};
    (void)ZNSetDataInt("Bomber.Mesh", 0); // written by the helicopter's graphic, which may not exist
    PostWeaponInt(WeaponMsg::LogicEntityCreated, static_cast<int32_t>(GetTaskId()));
    // Read straight after the post, so only a graphic that has written its value by now is
    // followed. The 0 set before the post keeps a value from an earlier run from being taken for
    // this one.
    const int32_t mesh = ZNDataWholeOr("Bomber.Mesh", 0); // no value: no helicopter to follow
    if (RelayWeaponMessage(gSuperBomberLogicEntityAnimsComplete, WeaponNow() + kFlyInMs) == 0)
        StartRun(); // nothing to wait for the fly-in with
    // The camera rides the helicopter's scene camera (presentation only: the run is the same without).
    if (mesh != 0)
        WeaponFollowSceneCamera(TaskId(mesh));
    if (ZefFailed(ZNRegisterActiveObject("BomberLogicEntity exists", __FILE__, __LINE__, &m_hActiveObject)))
        m_hActiveObject.Reset(); // no registry: nothing to hold the turn open with
    if (properties != nullptr) {
        GetWeaponWorld().StartLoopingRumble(properties->GetRumbleHeavy(), properties->GetRumbleLight(), m_vPosition,
                                            kRumblePeriodMs, 1);
        // Lets CleanUp stop the rumble only if this bomber started one.
        m_bRumbling = true;
    }
    PostWeaponMessage(gCinematicStart);
}

void SuperBomberLogicEntity::StartRun()
{
    const uint32_t now = WeaponNow();
    m_eState = kBombRun;
    PostWeaponPointer(WeaponMsg::EnableGroup, kSuperBomberLogicEntityFlyingGroup);
    PostWeaponMessage(gSuperBomberLogicEntityCinematicEnd);
    // Both times count from the start of the run, not from the set-up, so the length of the fly-in
    // does not shorten the bombing.
    m_tNextDrop = now + WeaponDataMs("SuperBomber.InitialDelay", 0);
    m_tEnd = now + WeaponDataMs("SuperBomber.TotalBombRunTime", 0);
    PostWeaponInt(gCreateCursor, static_cast<int32_t>(GetTaskId()));
}

int32_t SuperBomberLogicEntity::Update(uint32_t timeMs)
{
    if (m_eState == kBombRun) {
        if (!m_bAllDropped && m_bDropRequested) {
            // Cleared before the time test, so an early press is lost and not saved up: with the
            // next drop at 5000, a press handled at 4990 drops nothing.
            m_bDropRequested = false;
            if (m_tNextDrop < timeMs) {
                if (DropBomb()) {
                    m_bAllDropped = true;
                    // The last bomb replaces the planned end of the run with a new one, which may
                    // fall before or after it.
                    m_tEnd = timeMs + WeaponDataMs("SuperBomber.EndDelay", 0);
                } else {
                    // With a delay of 500, a drop at 6000 allows the next one only after 6500, so
                    // at 6520 in steps of 20.
                    m_tNextDrop = timeMs + WeaponDataMs("SuperBomber.DelayBetweenBombs", 0);
                }
            }
        }
        Fly();
        // The same m_tEnd serves twice: here as the end of the run, and after Leave has set it
        // anew, as the time of removal.
        if (m_tEnd < timeMs)
            Leave();
    } else if (m_eState == kLeaving && m_tEnd < timeMs) {
        (void)RemoveTask(); // without a task manager there is nothing to remove
    }
    return 20;
}

void SuperBomberLogicEntity::Fly()
{
    const float maximum = WeaponDataFloat("SuperBomber.MaxBankSpeed", 0.0f);
    const float growth = WeaponDataFloat("SuperBomber.BankingAcceleration", 1.0f);
    if (m_bYawLeft || m_bYawRight) {
        const XVector3 next =
            m_bYawLeft ? m_vBankVelocity + m_vBankAcceleration : m_vBankVelocity - m_vBankAcceleration;
        // The limit is held against the squared length: a value of 16 keeps the sideways speed
        // below 4 units a step. A step that would reach it is refused whole, and speed and
        // acceleration stay as they are.
        if (next.LengthSquared() < maximum) {
            m_vBankAcceleration *= growth;
            m_vBankVelocity = next;
        }
    } else {
        // With no key held the sideways speed fades by 3% a step, to about half after 23 steps.
        m_vBankVelocity *= 0.97f;
    }
    // Banking only adds a sideways shift; the forward velocity keeps its direction for the whole
    // run.
    m_vPosition += m_vForwardVelocity + m_vBankVelocity;
}

bool SuperBomberLogicEntity::DropBomb()
{
    if (m_uBombsLeft == 0)
        return true;
    const XVector3 drop = m_vPosition - XVector3{0.0f, WeaponDataFloat("SuperBomber.PayloadYOffset", 0.0f), 0.0f};
    ZefPtr<ParachutePayloadLogicEntity> bomb(
        static_cast<ParachutePayloadLogicEntity*>(ParachutePayloadLogicEntity::sClass.CreateInstance()));
    // Name and position are given before the bomb joins the world. One that cannot be bound or
    // added is let go, and the failure is logged below.
    if (bomb && bomb->SetWeaponProperties(m_WeaponName.c_str())) {
        bomb->SetPosition(drop);
        if (ZNAddWorldObject(bomb.Get()) == kNoTask)
            bomb.Reset();
    } else {
        bomb.Reset();
    }
    if (!bomb)
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "SuperBomberLogicEntity: a bomb of " << m_WeaponName.c_str() << " could not be dropped\n";
    // The full count marks the first drop; its point is kept for the camera of the last bomb.
    if (m_uBombsLeft == m_uBombs)
        m_vFirstDrop = drop;
    // A bomb that failed is used up as well. Otherwise a weapon that cannot be created would keep
    // the count from ever reaching 0.
    --m_uBombsLeft;
    // The camera gets the first and last drop points, which are the same when there was a single
    // bomb.
    if (m_uBombsLeft == 0 && bomb)
        bomb->SetupCinematicCamera(m_vFirstDrop, drop);
    return m_uBombsLeft == 0;
}

void SuperBomberLogicEntity::Leave()
{
    const uint32_t now = WeaponNow();
    m_eState = kLeaving;
    PostWeaponPointer(WeaponMsg::DisableGroup, kSuperBomberLogicEntityFlyingGroup);
    PostWeaponMessage(gSuperBomberLogicEntityStopFollowingSceneCam);
    // Released now and not at the removal, so the bomber does not count as an active object while
    // it waits out kLeaveMs.
    m_hActiveObject.Reset();
    // Only if a drop was made: the parachutes are told to go two seconds later and a new cinematic
    // starts.
    if (m_uBombsLeft < m_uBombs) {
        if (RelayWeaponMessage(gParachuteKill, now + 2000) == 0)
            PostWeaponMessage(gParachuteKill); // no relay: the chutes go at once
        PostWeaponMessage(gCinematicStart);
    }
    // From here the static queries report no run, though the bomber remains the current one until
    // its clean-up.
    gRunActive = false;
    m_tEnd = now + kLeaveMs;
}

void SuperBomberLogicEntity::CleanUp()
{
    // The rotors' rumble runs until it is stopped: it ends with the helicopter.
    if (m_bRumbling)
        GetWeaponWorld().StopLoopingRumble(kRumbleFadeMs);
    m_bRumbling = false;
    m_hActiveObject.Reset();
    for (MessageInterestHolder& interest : m_Interests)
        interest.Reset();
    // If a newer bomber has taken over, its pointer and its active run must be left alone.
    if (gSuperBomberLogicEntityCurrent == this) {
        gSuperBomberLogicEntityCurrent = nullptr;
        gRunActive = false;
    }
}
