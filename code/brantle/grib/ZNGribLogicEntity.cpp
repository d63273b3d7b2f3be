// The Grib's life, messages, control input and computer-player commands.
#include "code/brantle/grib/ZNGribLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/grib/CanGribWalk.h"
#include "code/brantle/grib/GribCommandMessage.h"
#include "code/brantle/grib/GribComputerPlayers.h"
#include "code/brantle/grib/GribLogicHelpers.h"
#include "code/brantle/grib/GribMessages.h"
#include "code/brantle/grib/GribMovementTweaks.h"
#include "code/brantle/grib/GribPresentation.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>
#include <cstring>

ZEF_IMPLEMENT_CLASS(ZNGribLogicEntity, LogicEntity)

ZNGribLogicEntity* ZNGribLogicEntity::sActive = nullptr;

namespace {

// The program-wide auto-aim cursor over the Grib slots.
int32_t gAutoAimIndex = 0;

// Initialise pairs entry i with m_Interests[i] for kInterestCount entries, so the list and that
// count must change together.
MessageNameHandle* const kInterestNames[] = {
    &GribMsg::Explosion,       &GribMsg::AIIssueGribCommand, &GribMsg::GribDamageComplete, &GribMsg::GribPoison,
    &GribMsg::GribAntidote,    &GribMsg::GribApplyPoison,    &GribMsg::GribVapourize,      &GribMsg::TweaksUpdated,
    &GribMsg::ArmourCollected, &GribMsg::GribKillNow,        &GribMsg::AutoAimLeft,        &GribMsg::AutoAimRight,
};

// The pressed and released names of the eight keys, in key order.
MessageNameHandle* const kPressed[kGribKeyCount] = {
    &GribMsg::JumpPressed,     &GribMsg::OpenPanelPressed, &GribMsg::MoveForwardPressed, &GribMsg::MoveBackwardPressed,
    &GribMsg::MoveLeftPressed, &GribMsg::MoveRightPressed, &GribMsg::TurnLeftPressed,    &GribMsg::TurnRightPressed,
};
// The open-panel key has no release name. DummyNull only keeps the order, and HandleControlInput
// skips that entry.
MessageNameHandle* const kReleased[kGribKeyCount] = {
    &GribMsg::JumpReleased,         &GribMsg::DummyNull,         &GribMsg::MoveForwardReleased,
    &GribMsg::MoveBackwardReleased, &GribMsg::MoveLeftReleased,  &GribMsg::MoveRightReleased,
    &GribMsg::TurnLeftReleased,     &GribMsg::TurnRightReleased,
};

// Whether the record is a number naming the Grib; a record of another kind is refused.
bool NamesGrib(const TaskMessage* message, int32_t slot)
{
    const auto* named = ZefMessageAs<IntMessage>(message);
    return named != nullptr && named->GetValue() == slot;
}

// Copies the exact bits, so checksums differ on the smallest change, even between 0 and -0.
uint32_t FloatBits(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

} // namespace

ZNGribLogicEntity::ZNGribLogicEntity()
{
    m_Sphere.Create();
}

ZNGribLogicEntity::~ZNGribLogicEntity()
{
    // The static pointer must not outlive the entity it points to.
    if (sActive == this)
        sActive = nullptr;
    m_Sphere.Release();
}

ZNGribLogicEntity* ZNGribLogicEntity::GetActiveEntity()
{
    return sActive;
}

// Gives null while the index is negative, and passes on whatever the game data returns for the
// slot, so callers test the result before use.
GribDataContainer* ZNGribLogicEntity::Data() const
{
    return m_GribIndex >= 0 ? ZNGetGribData(m_GribIndex) : nullptr;
}

// Busy means holding the active, moving or dying registration. The damage and burning
// registrations do not count here.
bool ZNGribLogicEntity::IsBusy() const
{
    return m_ActiveRegistration || m_MovingRegistration || m_DyingRegistration;
}

// Answers for the entity that is active now, whichever one is asked, and says no when there is
// none.
bool ZNGribLogicEntity::IsActiveGribAmbulatory()
{
    if (sActive == nullptr)
        return false;
    const GribDataContainer* d = sActive->Data();
    return d != nullptr && d->GetPhysicsState() == kGPS_Ambulatory;
}

// Registers the messages this entity wants and sets its turn, command and movement state to their
// starting values. The Grib has no slot or record work here; that follows in Spawn.
void ZNGribLogicEntity::Initialise()
{
    if (MessageRegistrationService* registry = MessageRegistrationService::Get()) {
        for (int i = 0; i < kInterestCount; ++i) {
            // A name without an id is passed over and its interest holder is left as it was.
            const int16_t id = kInterestNames[i]->GetId(true);
            if (id == -1)
                continue;
            const uint16_t interest = uint16_t(id);
            // the registry reports a refusal (no interests left) itself
            (void)registry->RegisterInterest(this, &interest, &m_Interests[i]);
        }
    }
    m_bSpawned = false;
    m_ComputerControlled = m_CommandActive = 0;
    m_CommandKind = 0;
    m_CommandTarget = {0, 0, 0};
    m_Hull.InitGribHull();
    m_TurnRate = 0.0f;
    m_DamagedThisTurn = m_AimMouseMoved = 0;
    m_JumpForward = m_AbductionDamage = 1;
    m_StuckCounter = m_JumpCharge = 0;
    m_SupportObject = kNoCollisionObject;
    m_ZapTimer = -1;
    m_bInitialised = true;
}

// Binds the entity to a Grib slot and prepares its record and collision sphere. A slot out of
// range changes nothing; a record that cannot be written leaves the entity spawned, but without
// the physics and sphere set-up.
void ZNGribLogicEntity::Spawn(int32_t grib)
{
    if (grib < 0 || grib >= kGribSlotCount)
        return;
    m_GribIndex = grib;
    m_bSpawned = true;
    CreateGraphic();
    GameDataWriteHandle edit;
    GribDataContainer* d = ZNGetGribDataForWrite(grib, &edit);
    if (d == nullptr)
        return;
    d->SetControlX(0.0f);
    d->SetControlY(0.0f);
    m_MoveX = m_MoveY = 0.0f;
    d->SetPhysicsState(kGPS_Undefined);
    m_SpawnPosition = d->GetPosition();
    d->SetInputImpulse({0, 0, 0});
    int32_t* pools = d->m_PoolDamagePending.Edit(kDamageKindCount);
    // The loop does nothing when the pool array cannot be edited.
    for (int i = 0; pools != nullptr && i < kDamageKindCount; ++i)
        pools[i] = 0;
    SetFallingAcceleration(d);
    m_Sphere.SetCategory(kCollisionGrib);
    m_Sphere.SetQueryMask(0x811);
    m_Sphere.SetOwner(GetTaskId());
    // The sphere is centred 5 above the Grib's position with radius 10, so it reaches from 5 below
    // that position to 15 above it.
    m_Sphere.SetPositionAndRadius(d->GetPosition() + XVector3{0, 5, 0}, 10.0f);
}

// Hands the turn to this Grib or takes it away. At most one entity is held in sActive, and both
// directions do nothing when the state is already as asked.
void ZNGribLogicEntity::SetActive(bool active)
{
    GribDataContainer* d = Data();
    if (active) {
        if (sActive == this)
            return;
        // The former Grib goes through the whole switching-off half, which ends by clearing
        // sActive. It therefore has to run before this entity claims the pointer.
        if (sActive != nullptr)
            sActive->SetActive(false);
        m_JumpForward = 1;
        sActive = this;
        if (m_Graphic)
            m_Graphic->SetActiveGraphic(true);
        (void)ZNRegisterActiveObject("Grib becoming active", __FILE__, __LINE__, &m_ActiveRegistration);
        // What belongs to a turn starts afresh: damage taken, the running command and the computer
        // player's look-at point.
        m_DamagedThisTurn = 0;
        m_CommandActive = 0;
        m_CommandKind = 0;
        GetComputerPlayerLookAt().Set = GetComputerPlayerLookAt().Other = 0;
        const TeamDataContainer* team = d != nullptr ? ZNGetTeamData(d->GetTeamIndex()) : nullptr;
        // Decided anew at each activation from the team's setting. Without a record or team the
        // Grib counts as played by a human.
        m_ComputerControlled = team != nullptr && team->GetIsAIControlled() ? 1 : 0;
        // Sent after the command fields are cleared, so a command issued in answer is not wiped.
        if (m_ComputerControlled)
            GribSend(GribMsg::AITurnStarted);
        if (ZNNetworkLog* log = ZNGetNetworkLog()) {
            log->LogInt(__FILE__, __LINE__, "Grib becoming active id %i, at", m_GribIndex, true);
            if (d != nullptr) {
                log->LogVector(__FILE__, __LINE__, "  at", d->GetPosition(), true);
                const XVector3 o = d->GetOrientation();
                log->LogUnsigned(__FILE__, __LINE__, "  Orientation matrix checksum",
                                 ((FloatBits(o.x) ^ 0xCDCDCDCDu) + FloatBits(o.y)) ^ FloatBits(o.z), true);
            }
        }
        return;
    }
    if (sActive != this)
        return;
    if (m_Graphic)
        m_Graphic->SetActiveGraphic(false);
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->LogInt(__FILE__, __LINE__, "Grib becoming inactive id %i, at", m_GribIndex, true);
    (void)ZNSetDataInt("LastActiveGribIndex", m_GribIndex);
    m_MoveX = m_MoveY = 0.0f;
    // A key still down when the turn ends must not carry over into the Grib's next turn.
    for (uint8_t& key : m_Keys)
        key = 0;
    {
        // The inner block ends the write handle's life before the registration is given up.
        GameDataWriteHandle edit;
        if (GribDataContainer* w = ZNGetGribDataForWrite(m_GribIndex, &edit)) {
            w->SetControlX(0.0f);
            w->SetControlY(0.0f);
            OverridePhysics(w, -12);
        }
    }
    // Given up only after input and physics are settled, so IsBusy stays true until then.
    m_ActiveRegistration.Reset();
    sActive = nullptr;
}

// Drops the command without reporting it, unlike CompleteCommand, and also discards the actions
// still queued behind it.
void ZNGribLogicEntity::StopGribCommand()
{
    m_CommandActive = 0;
    m_CommandKind = 0;
    GetGribComputerPlayers()->ClearActionQueue();
}

// Reports the death, then lets go of picture, registrations and interests. The collision sphere
// only leaves its category here; the destructor releases it.
void ZNGribLogicEntity::Cleanup()
{
    if (const GribDataContainer* d = Data(); d != nullptr && d->GetEnergy() != 0)
        (void)ZNStatsRecordTurnTime(m_GribIndex);
    GribNetLog(__FILE__, __LINE__, "ZNGribLogicEntity::Cleanup, pos");
    (void)ZNSetDataInt("DeadGrib.Id", m_GribIndex);
    // DeadGrib.Id is already set at this point, so a receiver of GribDied can look up the slot.
    // The message itself carries the task id.
    GribSendInt(GribMsg::GribDied, GetTaskId());
    if (sActive == this)
        sActive = nullptr;
    if (m_Graphic) {
        m_Graphic->SetActiveGraphic(false);
        m_Graphic = nullptr;
        m_GraphicTask.Reset(); // the task manager ends it with its parent
    }
    m_ActiveRegistration.Reset();
    m_MovingRegistration.Reset();
    m_DyingRegistration.Reset();
    m_DamageRegistration.Reset();
    m_BurningRegistration.Reset();
    m_Sphere.SetCategory(0);
    for (MessageInterestHolder& interest : m_Interests)
        interest.Reset();
    m_bCleanedUp = true;
}

// Life-cycle messages are dealt with first and return at once. Registered ones then pass the rules
// of damage and death, the control input if this Grib is active, and the messages that name one
// Grib. What is not consumed is offered to the picture, and the base class sees the message last.
ZefResult ZNGribLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class is set up first; if it fails, nothing is registered here.
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgReplyQuery)
        return LogicEntity::HandleMessage(message);
    if (id == kMsgCleanUp) {
        // The entity's own clean-up runs while the base class is still intact.
        Cleanup();
        return LogicEntity::HandleMessage(message);
    }
    // Unregistered ids and messages arriving before a slot is assigned have no meaning for the
    // Grib's own logic.
    if ((id & kMsgRegisteredBit) == 0 || m_GribIndex < 0)
        return LogicEntity::HandleMessage(message);

    if (ZefIsMessage(id, GribMsg::LandNewShape)) {
        GameDataWriteHandle edit;
        if (GribDataContainer* d = ZNGetGribDataForWrite(m_GribIndex, &edit))
            LandNewShape(d);
    } else if (ZefIsMessage(id, GribMsg::GribDamageComplete)) {
        m_DamageRegistration.Reset();
    } else if (ZefIsMessage(id, GribMsg::Explosion)) {
        if (const ExplosionMessage* explosion = AsExplosionMessage(message))
            ExplosionDamage(explosion);
    } else if (ZefIsMessage(id, GribMsg::ApplyDamage)) {
        ApplyDamage();
    } else if (ZefIsMessage(id, GribMsg::GribApplyPoison)) {
        ApplyPoison();
    } else if (ZefIsMessage(id, GribMsg::TimeToDie)) {
        TimeToDie();
    } else if (ZefIsMessage(id, GribMsg::DamageImpulse)) {
        ImpulseDamage(message);
    } else if (ZefIsMessage(id, GribMsg::GribVapourize)) {
        // Two integers, the first the Grib's index, or the index alone.
        if (ZefMessageIs<TwoIntMessage>(message) ? ZefMessageAs<TwoIntMessage>(message)->m_Value1 == m_GribIndex
                                                 : NamesGrib(message, m_GribIndex))
            Vapourize();
    } else if (ZefIsMessage(id, GribMsg::TweaksUpdated)) {
        ReadGribMovementTweaks();
    }
    bool consumed = false;
    // Only consumed counts here, not the return value. Mouse aim, auto-aim, the jump-back keys and
    // computer-player commands are handled but not consumed, so the picture gets them too.
    if (IsActiveGrib())
        HandleControlInput(message, &consumed);
    if (ZefIsMessage(id, GribMsg::GribPoison)) {
        if (NamesGrib(message, m_GribIndex)) {
            Poison();
            consumed = true;
        }
    } else if (ZefIsMessage(id, GribMsg::GribAntidote)) {
        if (NamesGrib(message, m_GribIndex)) {
            Antidote();
            consumed = true;
        }
    } else if (ZefIsMessage(id, GribMsg::OverridePhysics)) {
        GameDataWriteHandle edit;
        const auto* change = ZefMessageAs<IntMessage>(message);
        // The record is opened for writing only when the message really carries an integer.
        if (GribDataContainer* d = change != nullptr ? ZNGetGribDataForWrite(m_GribIndex, &edit) : nullptr)
            OverridePhysics(d, change->GetValue());
    } else if (ZefIsMessage(id, GribMsg::ArmourCollected)) {
        if (NamesGrib(message, m_GribIndex)) {
            GameDataWriteHandle edit;
            if (GribDataContainer* d = ZNGetGribDataForWrite(m_GribIndex, &edit))
                d->SetFlags(d->GetFlags() | kGribArmourCollected);
        }
    } else if (ZefIsMessage(id, GribMsg::GribKillNow)) {
        if (NamesGrib(message, m_GribIndex)) {
            // Both stages are run back to back, so the Grib does not wait for a separate TimeToDie
            // message.
            WaitToDie();
            TimeToDie();
        }
    }
    // What the logic leaves is the picture's to use (a match without a display has none).
    if (!consumed && m_GraphicTask)
        (void)m_GraphicTask->HandleMessage(message);
    return LogicEntity::HandleMessage(message);
}

// Pressed marks the fresh press and held the key being down. The key must be below kGribKeyCount,
// as the index is not checked.
void ZNGribLogicEntity::PressKey(int key)
{
    m_Keys[key] |= kKeyPressed | kKeyHeld;
}

void ZNGribLogicEntity::ReleaseKey(int key)
{
    // The pressed mark is kept on release, so a tap shorter than one step can still be noticed.
    m_Keys[key] = uint8_t((m_Keys[key] & ~kKeyHeld) | kKeyReleased);
}

// Returns true for a message it recognises, even one it refuses, and sets consumed only for the
// stick and the keys in the two tables.
bool ZNGribLogicEntity::HandleControlInput(TaskMessage* message, bool* consumed)
{
    const uint16_t id = message->GetId();
    if (ZefIsMessage(id, GribMsg::MoveX) || ZefIsMessage(id, GribMsg::MoveY)) {
        const auto* move = ZefMessageAs<FloatMessage>(message);
        if (move == nullptr)
            return true; // refused
        // A value that is not finite becomes 0 before the clamp, since NaN would pass both
        // comparisons unchanged.
        float v = std::isfinite(move->GetValue()) ? move->GetValue() : 0.0f;
        v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
        (ZefIsMessage(id, GribMsg::MoveX) ? m_MoveX : m_MoveY) = v;
        *consumed = true;
        return true;
    }
    if (ZefIsMessage(id, GribMsg::AimMouse)) {
        // With a record of another kind x stays 0 and nothing changes. The vertical value is read
        // but not used.
        int32_t x = 0, y = 0;
        if (const auto* aim = ZefMessageAs<TwoIntMessage>(message))
            aim->GetValues(x, y);
        if (x != 0) {
            m_AimMouseMoved = 1;
            // Moving right gives a negative turn rate: x = 10 with a sensitivity of 0.5 gives
            // -0.25.
            m_TurnRate = ZNDataFiniteFloatOr("Grib.AimMouseLR.Sensitivity", 0.0f) * float(x) / -20.0f;
        }
        return true;
    }
    if (ZefIsMessage(id, GribMsg::AIIssueGribCommand)) {
        StartCommand(message);
        return true;
    }
    if (ZefIsMessage(id, GribMsg::JumpBackPressed)) {
        PressKey(kGribKeyJump);
        // Jumping back shares the jump key and differs only in this flag.
        m_JumpForward = 0;
        return true;
    }
    if (ZefIsMessage(id, GribMsg::JumpBackReleased)) {
        ReleaseKey(kGribKeyJump);
        m_JumpForward = 0;
        return true;
    }
    if (ZefIsMessage(id, GribMsg::AutoAimLeft) || ZefIsMessage(id, GribMsg::AutoAimRight)) {
        AutoAim(ZefIsMessage(id, GribMsg::AutoAimLeft) ? -1 : 1);
        return true;
    }
    for (int key = 0; key < kGribKeyCount; ++key) {
        if (ZefIsMessage(id, *kPressed[key])) {
            PressKey(key);
            *consumed = true;
            return true;
        }
        if (key != kGribKeyOpenPanel && ZefIsMessage(id, *kReleased[key])) {
            ReleaseKey(key);
            *consumed = true;
            return true;
        }
    }
    return false;
}

// Merges stick and keys into one control vector, stores it, and turns it into a push over the
// ground relative to the view. Returns whether there was any input.
bool ZNGribLogicEntity::CalculateGlobalControlInput(GribDataContainer* d)
{
    float vx = m_MoveX, vy = m_MoveY;
    auto held = [this](int key) { return (m_Keys[key] & kKeyHeld) != 0; };
    // A key gives full deflection unless the stick already points its way: with left held, 0.3
    // becomes -1 but -0.4 stays. Opposite keys held together leave the stick alone.
    if (held(kGribKeyLeft) && !held(kGribKeyRight) && vx >= 0.0f)
        vx = -1.0f;
    if (held(kGribKeyRight) && !held(kGribKeyLeft) && vx <= 0.0f)
        vx = 1.0f;
    if (held(kGribKeyForward) && !held(kGribKeyBackward) && vy >= 0.0f)
        vy = -1.0f;
    if (held(kGribKeyBackward) && !held(kGribKeyForward) && vy <= 0.0f)
        vy = 1.0f;
    const float length = std::sqrt(vx * vx + vy * vy);
    // Keeps diagonals no stronger than a straight push: (1, 1) becomes about (0.71, 0.71).
    if (length > 1.0f) {
        vx /= length;
        vy /= length;
    }
    d->SetControlX(vx);
    d->SetControlY(vy);
    // The view's rotation rows: the identity for a computer player or without a camera.
    XVector3 r0 = {1, 0, 0}, r1 = {0, 1, 0}, r2 = {0, 0, 1};
    ZNLogicalCameraState camera;
    ZNCameraDirector* director = ZNGetCameraDirector();
    if (!m_ComputerControlled && director != nullptr && director->GetCurrentCameraState(&camera)) {
        const float* m = camera.ViewMatrix.m;
        r0 = {m[0], m[1], m[2]};
        r1 = {m[4], m[5], m[6]};
        r2 = {m[8], m[9], m[10]};
    }
    const XVector3 c12 = XVector3::Cross(r1, r2), c01 = XVector3::Cross(r0, r1);
    // The view's right and forward axes with their height dropped. With the identity rows they are
    // +x and +z, which lets CommandStep write world directions straight into the stick.
    const XVector3 right = {c12.x, 0, c01.x}, forward = {c12.z, 0, c01.z};
    XVector3 impulse = {0, 0, 0};
    const float rl = std::sqrt(right.LengthSquared()), fl = std::sqrt(forward.LengthSquared());
    // Each axis is scaled to length 1/20, so full stick gives a push of 0.05. An axis with no
    // length over the ground, as when looking straight down, is left out and not divided by zero.
    if (rl > 0.0f)
        impulse += right * (vx / (rl * 20.0f));
    if (fl > 0.0f)
        impulse += forward * (vy / (fl * 20.0f));
    d->SetInputImpulse(impulse);
    const bool input = vx != 0.0f || vy != 0.0f;
    // Logged only on the step where input begins, not on every step it lasts.
    if (input && !m_bHadInput)
        GribNetLogVector(__FILE__, __LINE__, "ZNGribLogicEntity::CalculateGlobalControlInput", impulse);
    m_bHadInput = input;
    return input;
}

// Turns the Grib to the next enemy in slot order, and only while the current camera is the one
// named Head.
void ZNGribLogicEntity::AutoAim(int step)
{
    ZNLogicalCameraState camera;
    ZNCameraDirector* director = ZNGetCameraDirector();
    if (director == nullptr || !director->GetCurrentCameraState(&camera) || camera.Name != XString("Head"))
        return;
    GribNetLog(__FILE__, __LINE__, step < 0 ? "AutoAim left" : "AutoAim right");
    const GribDataContainer* own = Data();
    const TeamDataContainer* ownTeam = own != nullptr ? ZNGetTeamData(own->GetTeamIndex()) : nullptr;
    if (ownTeam == nullptr)
        return;
    // At most one full round of the slots, so the search ends even when no enemy is left.
    for (int tries = 0; tries < kGribSlotCount; ++tries) {
        // The cursor carries on from the last target. Adding the slot count keeps it from going
        // negative: stepping left from 0 gives the last slot.
        gAutoAimIndex = (gAutoAimIndex + step + kGribSlotCount) % kGribSlotCount;
        const GribDataContainer* target = ZNGetGribData(gAutoAimIndex);
        const TeamDataContainer* team = target != nullptr ? ZNGetTeamData(target->GetTeamIndex()) : nullptr;
        // Sharing an allied group rules out team-mates and the Grib itself as well as allies.
        if (target == nullptr || !target->GetActive() || team == nullptr ||
            team->GetAlliedGroup() == ownTeam->GetAlliedGroup())
            continue;
        const XVector3 d = target->GetPosition() - own->GetPosition();
        // A target directly above or below gives no yaw, so the aim is left as it is.
        if (d.x == 0.0f && d.z == 0.0f)
            return;
        GameDataWriteHandle edit;
        if (GribDataContainer* w = ZNGetGribDataForWrite(m_GribIndex, &edit)) {
            w->SetOrientation({0, YawFromDirection(d), 0});
            // The weapon angle is the elevation to the target: 4 up over 3 of ground gives about
            // 0.93 radians.
            w->SetWeaponAngle(GribWrapAngle(ZefDetAtan2(d.y, std::sqrt(d.x * d.x + d.z * d.z))));
        }
        static MessageNameHandle sReset("Camera.ResetPressed", MessageNameHandle::kStatic);
        GribSend(sReset);
        return;
    }
}

namespace {

// A command steers the Grib by its numbers: one that is not finite would make its stick NaN.
bool IsFiniteCommand(const GribCommandMessage& command)
{
    // The plan is checked for every kind of command, even those that do not use it.
    const BallisticState& plan = command.m_Plan;
    return IsFiniteVector(command.m_Target) && std::isfinite(command.m_AimAngle) && std::isfinite(command.m_Factor) &&
           IsFiniteVector(plan.GetPosition()) && IsFiniteVector(plan.GetVelocity()) &&
           IsFiniteVector(plan.GetAcceleration());
}

} // namespace

// Takes over a computer player's command and replaces the current one. Some kinds are carried out
// here and cleared at once; others stay active for CommandStep to play out.
void ZNGribLogicEntity::StartCommand(TaskMessage* message)
{
    const auto* command = ZefMessageAs<GribCommandMessage>(message);
    if (command == nullptr)
        return; // a record of another kind under the command's name
    if (!IsFiniteCommand(*command)) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogWarning)
            << "ZNGribLogicEntity: a computer-player command of kind " << command->m_Kind
            << " holds a number that is not finite; it is refused\n";
        return;
    }
    static MessageNameHandle sFirePressed("Input.FirePressed", MessageNameHandle::kStatic);
    ZNBroadcastMessage<PointerMessage>(GribMsg::SomeInputFrom, reinterpret_cast<uintptr_t>("GribMoving"));
    const GribDataContainer* d = Data();
    if (d == nullptr)
        return;
    m_CommandActive = 1;
    m_CommandKind = command->m_Kind;
    // The time limits in CommandStep count from here.
    m_CommandStart = ZefGetTaskManager() != nullptr ? ZefGetTaskManager()->GetCurrentTime() : 0;
    m_CommandStartPosition = d->GetPosition();
    m_CommandTarget = command->m_Target;
    GameDataWriteHandle edit;
    GribComputerPlayers* players = GetGribComputerPlayers();
    switch (m_CommandKind) {
    case 0:
        m_CommandActive = 0;
        break;
    case 1:
        if (GribDataContainer* w = ZNGetGribDataForWrite(m_GribIndex, &edit))
            w->SetWeaponIndex(command->m_Weapon);
        // The write is closed before the message goes out, so listeners read the new weapon.
        edit.EndEdit();
        GribSend(GribMsg::WeaponPreSelected);
        m_CommandActive = 0;
        break;
    case 3:
        if (GribDataContainer* w = ZNGetGribDataForWrite(m_GribIndex, &edit))
            w->SetWeaponAngle(command->m_AimAngle);
        m_CommandActive = 0;
        break;
    case 4: {
        const XVector3 off = m_CommandStartPosition - m_CommandTarget;
        // When the check is asked for, the Grib must stand within 10 units of where the shot was
        // planned, as 100 is the square of 10.
        if (command->m_CheckPosition == 0 || off.LengthSquared() < 100.0f) {
            GribSend(sFirePressed);
            players->WeaponUsed();
            break;
        }
        if (players->GetLogLevel() >= 2)
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "FireWeapon failed because thinking grib not where it should be. Distance = "
                << std::sqrt(off.LengthSquared()) << "\n";
        // The queue is emptied before the fallback turn is requested, so the clearing cannot
        // remove what that turn sets up.
        StopGribCommand();
        players->FallBackToDefaultTurn();
        break;
    }
    case 6:
        // Turning away is turning towards the target mirrored through the Grib: from (10, 0, 0), a
        // target at (13, 0, 0) becomes (7, 0, 0). It then runs as kind 5.
        m_CommandTarget = m_CommandStartPosition * 2.0f - command->m_Target;
        m_CommandKind = 5;
        break;
    case 7:
        m_CommandGrib = command->m_TargetGrib;
        m_CommandFactor = command->m_Factor;
        break;
    case 12:
        m_CommandPlan.Assign(command->m_Plan);
        break;
    case 15:
    case 16: {
        // Both kinds hand the camera a point to look at. Kind 15 completes on the next
        // CommandStep, while kind 16 waits and then fires, for which it also keeps the plan.
        GribLookAtPoint& lookAt = GetComputerPlayerLookAt();
        lookAt.Point = m_CommandTarget;
        lookAt.Set = 1;
        lookAt.Other = 0;
        if (m_CommandKind == 16)
            m_CommandPlan.Assign(command->m_Plan);
        break;
    }
    case 17:
        m_CommandActive = 0;
        GribSend(GribMsg::JetpackKill);
        break;
    default:
        break;
    }
}

// Reports how the command ended and frees the slot. The action queue is untouched, unlike in
// StopGribCommand.
void ZNGribLogicEntity::CompleteCommand(int32_t code)
{
    GribSendInt(GribMsg::AICommandCompleted, code);
    m_CommandActive = 0;
    m_CommandKind = 0;
}

// Plays the active command through the same keys and stick a human uses. Each case sets a
// direction s over the ground, presses a key or completes the command, and s becomes the stick at
// the end.
void ZNGribLogicEntity::CommandStep(GribDataContainer* d, uint32_t now)
{
    if ((d->GetFlags() & kGribWaitingToDie) != 0)
        return;
    // Only reports that the walk is taking too long; the command itself is not cleared here.
    if (m_CommandActive && m_CommandKind == 2 && now - m_CommandStart > 3000)
        GribSend(GribMsg::AIMoveFailed);
    // Lets go of what the previous step pressed, so a key stays down only while a case below
    // presses it again.
    for (int key : {kGribKeyLeft, kGribKeyRight, kGribKeyForward, kGribKeyBackward, kGribKeyJump, kGribKeyOpenPanel})
        if ((m_Keys[key] & kKeyHeld) != 0)
            ReleaseKey(key);
    m_MoveX = m_MoveY = 0.0f;
    XVector3 s = {0, 0, 0};
    const float heading = d->GetOrientation().y;
    if (m_CommandActive) {
        switch (m_CommandKind) {
        case 2: {
            const XVector3 delta = m_CommandTarget - d->GetPosition();
            // Arrival is judged over the ground, within 1 unit. Being there but 20 or more above
            // or below the target counts as a failed walk, not as arrival.
            if (delta.x * delta.x + delta.z * delta.z >= 1.0f)
                s = {delta.x, 0, delta.z};
            else if (std::fabs(delta.y) < 20.0f)
                CompleteCommand(kCommandDone);
            else
                GribSend(GribMsg::AIMoveFailed);
            break;
        }
        case 5: {
            XVector3 delta = m_CommandTarget - d->GetPosition();
            // A target exactly on the Grib gives no angle, so it faces +x.
            if (delta.x == 0.0f && delta.z == 0.0f)
                delta.x = 1.0f;
            const float a = ZefDetAtan2(delta.x, delta.z);
            // Within one degree the turn counts as done.
            if (std::fabs(GribWrapAngle(a - heading)) < 0.017453292f) {
                CompleteCommand(kCommandTurned);
            } else {
                s = delta;
                // A Grib that can walk turns by steering towards the point. One that cannot has
                // its heading set directly, and the next step then finds the turn complete.
                if (!CanGribWalk(m_GribIndex))
                    SetHeading(d, a);
            }
            break;
        }
        case 7: {
            const GribDataContainer* target = ZNGetGribData(m_CommandGrib);
            // This is the only way the case ends by itself; while the target is active the aim
            // keeps following it.
            if (target == nullptr || !target->GetActive()) {
                CompleteCommand(kCommandTargetGone);
                break;
            }
            const XVector3 delta = target->GetPosition() - d->GetPosition();
            const float a = ZefDetAtan2(delta.x, delta.z);
            // The share of the error to be left after this step. A difference of 0.4 with a factor
            // of 0.5 leaves 0.2, so factor 0 aims at once and factor 1 does not move.
            const float e = GribWrapAngle(a - heading) * m_CommandFactor;
            // The stick saturates once the remaining error exceeds 0.01 and eases off below that,
            // which avoids swinging past the target.
            s = {-100.0f * e, 0, 0};
            if (!CanGribWalk(m_GribIndex)) {
                SetHeading(d, a - e);
                s = {0, 0, 0};
            }
            const float p = GribWrapAngle(ZefDetAtan2(delta.y, std::sqrt(delta.x * delta.x + delta.z * delta.z)));
            // Elevation closes by the same share: from 0.2 towards 0.6 with a factor of 0.5 gives
            // 0.4.
            d->SetWeaponAngle(p - (p - d->GetWeaponAngle()) * m_CommandFactor);
            break;
        }
        case 8:
        case 9:
        case 10:
            // All three jump kinds press the key until the jump is being detected. Kind 8 then
            // lets go, kind 9 presses a second time once the phase is back at 0, and kind 10 holds
            // on until the jump timer has run out.
            if (d->GetPhysicsState() != kGPS_DetectJump) {
                PressKey(kGribKeyJump);
            } else if (m_CommandKind == 8) {
                CompleteCommand(kCommandDone);
            } else if (m_CommandKind == 9) {
                if (m_JumpPhase == 0) {
                    PressKey(kGribKeyJump);
                    CompleteCommand(kCommandDone);
                }
            } else if (m_JumpTimer > 0) {
                PressKey(kGribKeyJump);
            } else {
                CompleteCommand(kCommandDone);
            }
            break;
        case 11:
            if (d->GetPhysicsState() == kGPS_Ballistic) {
                BallisticState flight;
                flight.SetAcceleration(d->GetAcceleration());
                flight.SetPosition(d->GetPosition());
                flight.SetVelocity(d->GetVelocity());
                XVector3 at;
                // Steers by the miss: the flight is projected to the target's height and the stick
                // pushes from that point towards the target. A flight that does not reach the
                // height gets no push.
                if (flight.GetPositionAtHeight(m_CommandTarget.y, &at, true))
                    s = m_CommandTarget - at;
            } else if (d->GetPhysicsState() != kGPS_DetectJump) {
                CompleteCommand(kCommandDone);
            }
            break;
        case 12:
            s = JetpackCommandStep(d);
            break;
        case 15:
            CompleteCommand(kCommandFinished);
            GetGribComputerPlayers()->CommandFinished();
            break;
        case 16:
            // The pause leaves the look-at point set for a while before the shot.
            if (now - m_CommandStart > 500) {
                static MessageNameHandle sFirePressed("Input.FirePressed", MessageNameHandle::kStatic);
                GribSend(sFirePressed);
                GetGribComputerPlayers()->RecordShot(m_CommandPlan);
                CompleteCommand(kCommandDone);
            }
            break;
        default:
            break;
        }
    }
    const float length = std::sqrt(s.LengthSquared());
    // Longer vectors are cut to full stick, while shorter ones pass as they are, so a small miss
    // gives a gentle push.
    if (length > 1.0f)
        s = s * (1.0f / length);
    m_MoveX = s.x;
    // World z goes to the stick's y because CalculateGlobalControlInput uses the identity view for
    // a computer player.
    m_MoveY = s.z;
}

// Flies one step of a jetpack command by comparing the Grib with the planned arc at the same
// distance over the ground. It sends thrust on or off and returns the push; the jetpack is shut
// off on arrival.
XVector3 ZNGribLogicEntity::JetpackCommandStep(const GribDataContainer* d)
{
    const XVector3 position = d->GetPosition();
    const XVector3 delta = m_CommandTarget - position;
    const float ground = std::sqrt(delta.x * delta.x + delta.z * delta.z);
    const bool passive = d->GetPhysicsState() == kGPS_Passive;
    // Arrived means within 10 units of the target, or within 20 over the ground once the Grib has
    // left the passive state.
    if (delta.LengthSquared() < 100.0f || (ground < 20.0f && !passive)) {
        GribSend(GribMsg::JetpackKill);
        CompleteCommand(kCommandDone);
        return {0, 0, 0};
    }
    // Where the plan has the Grib after covering the same ground: thrust to stay on or above it.
    const XVector3 start = m_CommandPlan.GetPosition();
    const XVector3 planVelocity = m_CommandPlan.GetVelocity();
    const float travelled =
        std::sqrt((position.x - start.x) * (position.x - start.x) + (position.z - start.z) * (position.z - start.z));
    const float planSpeed = std::sqrt(planVelocity.x * planVelocity.x + planVelocity.z * planVelocity.z);
    // A plan that does not move over the ground gives no time: its start is taken.
    const float t = planSpeed > 0.0f ? travelled / planSpeed : 0.0f;
    const XVector3 planned = m_CommandPlan.GetPositionAt(t);
    const XVector3 plannedVelocity = m_CommandPlan.GetVelocityAt(t);
    // Positive when the plan is above the Grib.
    const float gap = planned.y - position.y;
    const XVector3 velocity = d->GetVelocity();
    const float u = velocity.y;
    const float reaction = GetGribComputerPlayers()->GetReactionTime();
    const float planReach = std::sqrt((m_CommandTarget.x - start.x) * (m_CommandTarget.x - start.x) +
                                      (m_CommandTarget.z - start.z) * (m_CommandTarget.z - start.z));
    // Thrust when below the plan, when falling onto it sooner than the reaction time, when falling
    // faster than 0.15, or when past the target's distance, below its height and still sinking.
    // For instance, 2 above the plan and sinking at 0.1 leaves 20 to react.
    const bool thrust = gap > 0.0f || (gap < 0.0f && u < 0.0f && gap / u < reaction) || u < -0.15f ||
                        (travelled > planReach && position.y < m_CommandTarget.y && u < 0.0f);
    GribSend(thrust ? GribMsg::FireUtilPressed : GribMsg::FireUtilReleased);
    if (!passive)
        return delta;
    // In the passive state the push is faint: a target 1000 units away gives only 0.1 of the
    // stick.
    XVector3 s = delta * 0.0001f;
    // While the plan is coming down and no thrust is needed, the Grib is left to drift.
    if (plannedVelocity.y < 0.0f && !thrust)
        s = {0, 0, 0};
    // Both vertical speeds must be nonzero because each slope divides by one. A plan with 0.2 over
    // the ground and 0.1 up has slope 2; a Grib at 0.3 and 0.1 has 3 and gets no push.
    if (plannedVelocity.y != 0.0f && u != 0.0f) {
        const float planSlope =
            std::sqrt(plannedVelocity.x * plannedVelocity.x + plannedVelocity.z * plannedVelocity.z) /
            plannedVelocity.y;
        const float ownSlope = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z) / u;
        // Already flatter than the plan: no push over the ground.
        if (std::fabs(planSlope) < std::fabs(ownSlope))
            s = {0, 0, 0};
    }
    return s;
}

void ZNGribLogicEntity::RequestClip(const char* clip, bool play)
{
    if (m_Graphic && clip != nullptr) {
        if (play)
            m_Graphic->PlayAnimation(clip);
        else
            m_Graphic->StopAnimation(clip);
    }
    // The wanted clip is remembered even when the Grib has no picture. Stopping a clip clears it,
    // whichever name was passed.
    m_RequestedClip = play && clip != nullptr ? clip : "";
}

void ZNGribLogicEntity::PostAnimEvent(int32_t code, float value)
{
    if (m_Graphic)
        m_Graphic->PostAnimEvent(code, value);
    // The recent events stay readable; a long match must not grow the list without end.
    constexpr size_t kKeptEvents = 1024;
    // Half the list goes at once, oldest first, so the costly shift happens once per 512 events
    // and at least 512 recent ones remain.
    if (m_AnimEvents.size() >= kKeptEvents)
        m_AnimEvents.erase(m_AnimEvents.begin(), m_AnimEvents.begin() + kKeptEvents / 2);
    m_AnimEvents.push_back({code, value});
}

void ZNGribLogicEntity::CreateGraphic()
{
    // Calling this again is harmless, as an existing picture is kept.
    if (m_Graphic)
        return;
    GribPresentation* graphic = CreateGribPresentation(this, m_GribIndex);
    if (graphic == nullptr || graphic->GetPresentationTask() == nullptr)
        return; // the Grib plays on undrawn
    // The two members are set together, so code that finds one of them can rely on the other.
    m_GraphicTask = graphic->GetPresentationTask();
    m_Graphic = graphic;
}

// Condenses index, physics state, position, velocity, yaw and energy into one number, or 0 without
// a record. Movement that differs in a single bit changes what is mixed in.
uint32_t ZNGribLogicEntity::GetChecksum() const
{
    const GribDataContainer* d = Data();
    if (d == nullptr)
        return 0;
    const XVector3 p = d->GetPosition(), v = d->GetVelocity();
    uint32_t sum = uint32_t(m_GribIndex) * 31u + uint32_t(d->GetPhysicsState());
    // Multiplying before each exclusive-or makes the order count, so two values that swap places
    // give a different sum. Reordering this list changes every checksum.
    for (float f : {p.x, p.y, p.z, v.x, v.y, v.z, d->GetOrientation().y})
        sum = sum * 16777619u ^ FloatBits(f);
    sum = sum * 16777619u ^ d->GetEnergy();
    return sum;
}
