// A Grib's damage, poison, drowning and death. Hurts collect as pending damage during a turn
// (per kind, with per-turn caps) and are applied once, on "GameLogic.ApplyDamage"; a Grib whose
// energy runs out queues itself for death and dies when the rules say "Grib.TimeToDie".
#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/GravestoneMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/grib/GribLogicHelpers.h"
#include "code/brantle/grib/GribMessages.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t TeamOf(const GribDataContainer* d)
{
    return d != nullptr ? int32_t(d->GetTeamIndex()) : -1;
}

int32_t AlliedGroupOf(int32_t grib)
{
    const GribDataContainer* d = ZNGetGribData(grib);
    const TeamDataContainer* team = d != nullptr ? ZNGetTeamData(d->GetTeamIndex()) : nullptr;
    return team != nullptr ? int32_t(team->GetAlliedGroup()) : -1;
}

// The sum is made in 64 bits and clamped, so a total near the top of the range stays there instead
// of wrapping. A name that cannot be read is left alone, not created.
void AddInt(const char* name, int32_t amount)
{
    int32_t value = 0;
    if (ZefSucceeded(ZNGetDataInt(name, &value)))
        (void)ZNSetDataInt(name, int32_t(std::clamp<int64_t>(int64_t(value) + amount, INT32_MIN, INT32_MAX)));
}

// Gives the writable array of pending damage, one entry per kind. An array that is still too short
// is asked for at full length and zeroed throughout, so callers never add to stale numbers. The
// result may be null, which callers must check before indexing.
int32_t* Pools(GribDataContainer* d)
{
    if (d->m_PoolDamagePending.GetCount() < kDamageKindCount) {
        int32_t* pools = d->m_PoolDamagePending.Edit(kDamageKindCount);
        for (int i = 0; pools != nullptr && i < kDamageKindCount; ++i)
            pools[i] = 0;
        return pools;
    }
    return d->m_PoolDamagePending.Edit(kDamageKindCount);
}

// Energy never wraps: below 0 it is 0, above the field's range it stays at its top.
uint16_t ClampEnergy(int64_t energy)
{
    return uint16_t(std::clamp<int64_t>(energy, 0, 0xFFFF));
}

// Melee blows push an armoured Grib with their full strength.
constexpr int32_t kUnarmouredImpulseKind = 5;

bool DoubleDamage()
{
    return ZNDataIntOr("DoubleDamage", 0) == 1;
}

} // namespace

// Books a hurt in the pool of its kind; energy stays as it is until ApplyDamage sums the pools.
// The order matters: an invulnerable Grib leaves before anything is counted, the turn's totals and
// messages then use the full amount, and only after them does the cap limit what is pooled.
void ZNGribLogicEntity::TakeDamage(int32_t amount, int32_t kind)
{
    if (amount == 0 || kind < 0 || kind >= kDamageKindCount)
        return;
    (void)ZNSetDataInt("Grib.WeaponDisableMovement", 0);
    GameDataWriteHandle edit;
    GribDataContainer* d = ZNGetGribDataForWrite(m_GribIndex, &edit);
    if (d == nullptr || (d->GetFlags() & kGribInvulnerable) != 0)
        return;
    m_DamagedThisTurn = 1;
    // Each accepted hurt clears this. ApplyPoison takes its toll of an abductee only while it is
    // set, so a Grib hurt since the last round is spared once, and ApplyPoison then sets it again.
    m_AbductionDamage = 0;
    if (kind != 5 && kind != kDamagePoison) {
        if (ZNDataIntOr("Turn.Boring", 0) > 0)
            (void)ZNSetDataInt("Turn.Boring", 0);
        // The rules keep their own totals of the turn for the good-shot praise.
        if (IsActiveGrib()) {
            GribSend(GribMsg::GribDamagedCurrent);
            AddInt("Turn.FriendlyDamage", amount);
            GribSendInt(GribMsg::FriendlyDamage, amount);
        } else {
            // Damage to the active Grib counted as friendly above. For another Grib the most
            // recently active one stands for the attacker: the same allied group makes the damage
            // friendly, while a different group or an index out of range makes it enemy damage.
            const int32_t m = ZNDataIntOr("MostRecentlyActiveGrib", -1);
            if (m >= 0 && m < kGribSlotCount && AlliedGroupOf(m) == AlliedGroupOf(m_GribIndex)) {
                AddInt("Turn.FriendlyDamage", amount);
                GribSendInt(GribMsg::FriendlyDamage, amount);
            } else {
                AddInt("Turn.EnemyDamage", amount);
                GribSendInt(GribMsg::EnemyDamage, amount);
            }
        }
    }
    (void)ZNSetDataInt("DamagedGrib.Id", m_GribIndex);
    (void)ZNSetDataInt("DamageTypeTaken", kind);
    GribSend(GribMsg::GribDamaged);
    // A Grib already queued for death still causes the messages and totals above, but nothing more
    // is pooled for it.
    if ((d->GetFlags() & kGribWaitingToDie) != 0)
        return;
    int32_t cap = 1000000;
    // Kinds 2, 3 and 4 can pool at most 75 between two applications; kind 4 may reach 150 for a
    // team with the factory super weapon while the secret ones are on. Double damage doubles
    // whichever cap holds, so 75 becomes 150 and 150 becomes 300. Other kinds have a cap too high
    // to matter in play.
    if (kind == 2 || kind == 3) {
        cap = 75;
    } else if (kind == 4) {
        cap = 75;
        const TeamDataContainer* team = ZNGetTeamData(TeamOf(d));
        const GribPotContainer* pot = GribPotRecord();
        if (team != nullptr && team->GetGribpotSuperWeapon() == kWeaponFactoryWeapon && pot != nullptr &&
            pot->GetSecretSuperWeapons())
            cap = 150;
    }
    if (DoubleDamage())
        cap *= 2;
    int32_t* pools = Pools(d);
    if (pools == nullptr)
        return;
    int64_t add = amount;
    // Only the room left under the cap is added: with a cap of 75 and 60 pooled, a hurt of 45 adds
    // 15 and the next adds 0. Poison skips this, which also lets a negative poison amount through,
    // as the abductee's toll in ApplyPoison needs.
    if (kind != kDamagePoison)
        add = std::max<int64_t>(0, std::min<int64_t>(amount, int64_t(cap) - pools[kind]));
    pools[kind] = int32_t(std::clamp<int64_t>(pools[kind] + add, INT32_MIN, INT32_MAX));
    // The statistics get the part that was accepted, not the amount asked for.
    if (kind != kDamagePoison)
        (void)ZNStatsRecordDamage(int32_t(add), m_GribIndex, GetTaskId());
    if (kind == kDamageFire)
        (void)ZNRegisterActiveObject("Grib on fire", __FILE__, __LINE__, &m_BurningRegistration);
}

// Works out the hurt and the push separately, each with its own epicentre, radius and falloff, so
// one blast may hurt without pushing or push without hurting. The hurt comes first and goes
// through TakeDamage; the push goes straight to ImpulseGrib.
void ZNGribLogicEntity::ExplosionDamage(const ExplosionMessage* message)
{
    GribDataContainer* d = Data();
    if (d == nullptr || !d->GetActive() || (d->GetPhysicsOverride() & 0x20) != 0)
        return;
    // A Grib in a bubble is shielded from blasts outside it.
    if ((d->GetFlags() & kGribInBubble) != 0 && !ZNBlastReachesBubbledGrib(m_GribIndex, message->m_DamageEpicentre))
        return;
    const XVector3 position = d->GetPosition();
    const float radius = message->m_GribDamageRadius;
    // Distance counts from 10 units out from the Grib's position and stops at 0, so a blast 8
    // units away is as strong as one on the spot.
    const float d0 = std::sqrt((message->m_DamageEpicentre - position).LengthSquared()) - 10.0f;
    const float distance = d0 > 0.0f ? d0 : 0.0f;
    const int32_t explosionKind = message->m_PassThrough[1];
    const int32_t damageKind = message->m_PassThrough[2];
    if (distance < radius && radius > 0.0f) {
        if ((d->GetFlags() & kGribNailed) != 0) {
            // Close enough to break the land, the blast frees a nailed Grib. Both flags have to
            // go, since the push at the end is withheld from a pinned Grib. Farther out it stays
            // fixed and only shows the hit.
            if (distance < message->m_LandDamageRadius) {
                GameDataWriteHandle edit;
                if (GribDataContainer* w = ZNGetGribDataForWrite(m_GribIndex, &edit))
                    w->SetFlags(w->GetFlags() & ~(kGribPinned | kGribNailed));
            } else {
                PlayHitAnimation(message->m_ImpulseEpicentre, true);
            }
        }
        // The factor 1.2 gives full strength over the inner sixth of the radius. With a radius of
        // 60, a distance of 10 gives 50 x 1.2 / 60 = 1, and a distance of 35 gives 25 x 1.2 / 60 =
        // 0.5.
        const float f = std::min((radius - distance) * 1.2f, radius) / radius;
        if (f == 1.0f && ZNDataIntOr("Turn.MaxDamage", 1) == 0)
            (void)ZNSetDataInt("Turn.MaxDamage", 1);
        float x = f * message->m_GribDamageMagnitude;
        if (x > 0.0f && x < 1.0f)
            x = 1.0f;
        // Converting a NaN or an oversized float to an integer is undefined, so those are sorted
        // out first: a huge or infinite positive value becomes 1000000 and NaN becomes 0. The step
        // before has raised any fraction below 1 to a whole point.
        int32_t damage = std::isfinite(x) && x < 1.0e6f ? int32_t(x) : (x > 0.0f ? 1000000 : 0);
        // Armour scales the hurt and drops the fraction: at the default 0.5, 45 becomes 22 and 1
        // becomes 0, which TakeDamage ignores. Explosion kind 5 goes through armour, here and in
        // the push below.
        if ((d->GetFlags() & kGribArmourCollected) != 0 && explosionKind != 5)
            damage = int32_t(float(damage) * ZNDataFiniteFloatOr("Shield.DamageScale", 0.5f));
        TakeDamage(damage, damageKind >= 0 && damageKind < kDamageKindCount ? damageKind : 0);
    }
    d = Data();
    const float impulseRadius = message->m_ImpulseRadius;
    const XVector3 offset = d->GetPosition() - message->m_ImpulseEpicentre;
    const float di = std::sqrt(offset.LengthSquared());
    if (!(di < impulseRadius) || impulseRadius <= 0.0f)
        return;
    // Falls off in a straight line but, unlike the hurt, is not held at full strength: near the
    // epicentre it approaches 1.2 times the magnitude. Magnitude 0.5 with radius 100 gives 0.3 at
    // a distance of 50.
    float m = (impulseRadius - di) * (message->m_ImpulseMagnitude * 1.2f) / impulseRadius;
    const float e = 1.1920929e-7f;
    // A Grib right on the epicentre has no direction to be pushed in.
    if (std::fabs(offset.x) <= e && std::fabs(offset.y) <= e && std::fabs(offset.z) <= e)
        return;
    XVector3 dir = GribNormalised(offset);
    // Tries up to four scattered pushes and keeps the first whose swept path reports a hit; if
    // none does, the plain direction and strength stand. For draws from 0 to 1 the sideways
    // scatter is up to 0.15 each way and the strength 0.85 to 1.15 of m. The draws come from the
    // logic generator, so their number and order affect every later logic draw.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const float r1 = ZefLogicRandomFloat(), r2 = ZefLogicRandomFloat(), r3 = ZefLogicRandomFloat();
        const XVector3 t = GribNormalised(dir + XVector3{(2.0f * r2 - 1.0f) * 0.15f, 0, (2.0f * r1 - 1.0f) * 0.15f});
        const float w = (r3 * 0.3f + 0.85f) * m;
        TrajectorySweep(d->GetPosition(), t * w, d->GetAcceleration(), 10000, false, 0, 0);
        if (GetLandCollisionQuery().IsHit(10000)) {
            dir = t;
            m = w;
            break;
        }
    }
    if ((d->GetFlags() & kGribArmourCollected) != 0 && explosionKind != 5)
        m *= 0.5f;
    const bool track = IsActiveGrib() || sActive == nullptr || message->m_PassThrough[0] > 0;
    if ((d->GetFlags() & kGribPinned) == 0)
        ImpulseGrib(m, dir, track);
}

// A direct blow has no falloff: its damage is booked in full as kind 0, even against armour, which
// halves only the push. A pinned Grib is hurt but not moved; if it is nailed as well, it shows the
// hit in place.
void ZNGribLogicEntity::ImpulseDamage(TaskMessage* message)
{
    const auto* blow = ZefMessageAs<DamageImpulseMessage>(message);
    const GribDataContainer* d = Data();
    if (blow == nullptr || d == nullptr || (d->GetPhysicsOverride() & 0x20) != 0)
        return;
    // As with explosions, a bubble shields the Grib from blows from outside it.
    if ((d->GetFlags() & kGribInBubble) != 0 && !ZNBlastReachesBubbledGrib(m_GribIndex, blow->m_Source))
        return;
    TakeDamage(blow->m_Damage, 0);
    d = Data();
    if (d == nullptr)
        return;
    const uint32_t flags = d->GetFlags();
    if ((flags & kGribPinned) == 0) {
        float m = blow->m_Magnitude;
        if ((flags & kGribArmourCollected) != 0 && blow->m_Kind != kUnarmouredImpulseKind)
            m *= 0.5f;
        const XVector3& dir = blow->m_Direction;
        // A direction that is no number pushes nowhere.
        if (m > 0.0f && IsFiniteVector(dir))
            ImpulseGrib(m, dir, true);
    } else if ((flags & kGribNailed) != 0) {
        PlayHitAnimation(blow->m_Source, true);
    }
}

// Healing travels as negative pending damage: an amount of -22 raises the active Grib's energy by
// 22 when it is applied. Nothing happens unless another Grib is active and has the vampire flag.
void ZNGribLogicEntity::GiveLifeToActiveGrib(int32_t amount)
{
    if (sActive == nullptr || sActive == this)
        return;
    {
        GameDataWriteHandle edit;
        GribDataContainer* a = ZNGetGribDataForWrite(sActive->m_GribIndex, &edit);
        if (a == nullptr || (a->GetFlags() & kGribVampire) == 0)
            return;
        a->SetDamagePending(a->GetDamagePending() + amount);
    }
    // Called after the inner scope has closed the write handle, because ApplyDamage opens its own
    // on the same record. It settles whatever else was pending on the active Grib too, and cannot
    // loop, since GiveLifeToActiveGrib returns at once for the active Grib itself.
    sActive->ApplyDamage();
}

// Settles all that is pending in one step: sums the loose damage and the pools, takes the sum off
// the energy and empties both. A Grib with no energy is skipped, so one already waiting to die is
// not queued again. Sharing life and queuing the death wait until the write handle has closed.
void ZNGribLogicEntity::ApplyDamage()
{
    int32_t total = 0;
    bool dies = false;
    {
        GameDataWriteHandle edit;
        GribDataContainer* d = ZNGetGribDataForWrite(m_GribIndex, &edit);
        if (d == nullptr || d->GetEnergy() == 0)
            return;
        m_DamagedThisTurn = 0;
        int32_t* pools = Pools(d);
        if (pools == nullptr)
            return;
        int64_t sum = d->GetDamagePending();
        for (int k = 0; k < kDamagePoison + 1; ++k)
            sum += pools[k];
        total = int32_t(std::clamp<int64_t>(sum, -1000000, 1000000));
        if (total != 0 && d->GetPhysicsOverride() != 4) {
            (void)ZNSetDataInt("DamageGraphic.Amount", total);
            (void)ZNSetDataFloat("DamageGraphic.Offset",
                                 ZNDataIntOr("ActiveGribIndex", -1) == m_GribIndex ? 0.0f : 17.0f);
            (void)ZNSetDataVector("DamageGraphic.Position", d->GetPosition());
            GribSend(GribMsg::CreateDamageGraphic);
            // The first pool above 0 other than poison triggers one delayed message, one
            // registration and the camera, and then the loop ends, however many kinds were pooled.
            // Poison alone shows its figure without these.
            for (int k = 0; k < kDamageKindCount; ++k) {
                if (k == kDamagePoison || pools[k] <= 0)
                    continue;
                if (XMessageRelayService* relay = XMessageRelayService::Get()) {
                    const int16_t id = GribMsg::GribDamageComplete.GetId(true);
                    TaskManager* tasks = ZefGetTaskManager();
                    // The relay keeps a copy of a ring record only.
                    IntMessage* complete =
                        id != -1 && tasks != nullptr ? ZefNewMessage<IntMessage>(uint16_t(id), m_GribIndex) : nullptr;
                    if (complete != nullptr)
                        (void)relay->RelayMessage(complete, tasks->GetCurrentTime() + 2500);
                }
                (void)ZNRegisterActiveObject("Grib Displaying Damage Taken", __FILE__, __LINE__, &m_DamageRegistration);
                // The damage shown is watched.
                if (ZNCameraDirector* director = ZNGetCameraDirector())
                    director->TrackFlyingGrib(m_GribIndex);
                break;
            }
        }
        // A total equal to the energy kills: of 40 points, 39 leaves 1 and 40 leaves none. A
        // negative total adds energy. In the fatal case the energy is left for WaitToDie to clear.
        if (total < int32_t(d->GetEnergy()))
            d->SetEnergy(ClampEnergy(int64_t(d->GetEnergy()) - total));
        else
            dies = true;
        for (int k = 0; k < kDamagePoison + 1; ++k)
            pools[k] = 0;
        d->SetDamagePending(0);
    }
    // Half of the loss, rounded toward zero, is offered to the active Grib: a loss of 45 passes on
    // -22.
    if (total != 0)
        GiveLifeToActiveGrib(-total / 2);
    if (dies) {
        const GribDataContainer* d = Data();
        if (d != nullptr && (d->GetFlags() & kGribVital) != 0)
            GribSendInt(GribMsg::SurrenderTeamById, TeamOf(d));
        // Comes before the queue message, so that whoever handles that message finds the flag set
        // and the energy at 0.
        WaitToDie();
        GribSendInt(GribMsg::AddMeToDeathQueue, GetTaskId());
    }
}

// Marks the Grib as lost without starting its death. The flag stops TakeDamage from pooling more
// and the zero energy makes ApplyDamage return early, so the state holds until TimeToDie or
// drowning takes over.
void ZNGribLogicEntity::WaitToDie()
{
    {
        GameDataWriteHandle edit;
        if (GribDataContainer* d = ZNGetGribDataForWrite(m_GribIndex, &edit)) {
            d->SetFlags(d->GetFlags() | kGribWaitingToDie);
            d->SetEnergy(0);
        }
    }
    (void)ZNRegisterActiveObject("Grib Waiting To Die", __FILE__, __LINE__, &m_DyingRegistration);
    if (IsActiveGrib() && m_ComputerControlled)
        StopGribCommand();
}

// The steps that TimeToDie and CheckDrowning share. A drowning Grib may not have passed through
// WaitToDie, so the energy is cleared here as well.
void ZNGribLogicEntity::StartDying()
{
    if (GribDataContainer* d = Data())
        d->SetEnergy(0);
    (void)ZNRegisterActiveObject("Grib Dying", __FILE__, __LINE__, &m_DyingRegistration);
    StopGribCommand();
    (void)ZNStatsRecordDeath(m_GribIndex);
    (void)ZNStatsRecordDamage(0, m_GribIndex, GetTaskId());
    if (ZNCameraDirector* director = ZNGetCameraDirector())
        director->TrackFlyingGrib(m_GribIndex);
    const GribDataContainer* d = Data();
    if (d != nullptr && (d->GetFlags() & kGribVital) != 0)
        GribSendInt(GribMsg::SurrenderTeamById, TeamOf(d));
}

void ZNGribLogicEntity::TimeToDie()
{
    GameDataWriteHandle edit;
    GribDataContainer* d = ZNGetGribDataForWrite(m_GribIndex, &edit);
    // A Grib already dying or floating is left alone, so a repeated call cannot restart the
    // countdown or report the death twice.
    if (d == nullptr || d->GetPhysicsState() == kGPS_DrownFloat || d->GetPhysicsState() == kGPS_DeathThroes)
        return;
    GribSendInt(GribMsg::GribLandDeath, m_GribIndex);
    ChangeState(d, kGPS_DeathThroes);
    PostAnimEvent(19, 0);
    StartDying();
    m_DeathTimer = 3000;
}

void ZNGribLogicEntity::UpdateDeathThroes(GribDataContainer* d)
{
    // Each call takes off 20, so the 3000 set by TimeToDie lasts 150 calls.
    m_DeathTimer -= 20;
    if (m_DeathTimer > 0)
        return;
    // Made inactive before the blast, because ExplosionDamage ignores inactive Gribs and the dying
    // one must not be hit by its own explosion.
    d->SetActive(false);
    DeathExplosion(d);
    CreateGravestone(d);
    m_bSpawned = false;
    GribSendInt(GribMsg::UnspawnGrib, m_GribIndex);
}

void ZNGribLogicEntity::DeathExplosion(GribDataContainer* d)
{
    const XVector3 p = d->GetPosition();
    const int16_t id = GribMsg::Explosion.GetId(true);
    if (id == -1 || MessageRegistrationService::Get() == nullptr)
        return;
    // Strengths and radii come from tuning values that fall back to 0; with a radius of 0,
    // ExplosionDamage neither hurts nor pushes.
    ExplosionMessage explosion(p, p - XVector3{0, 10, 0}, {0, 1, 0},
                               ZNDataFiniteFloatOr("Grib.DeathGribDamageMagnitude", 0.0f),
                               ZNDataFiniteFloatOr("Grib.DeathImpulseMagnitude", 0.0f),
                               ZNDataFiniteFloatOr("Grib.DeathGribDamageRadius", 0.0f),
                               ZNDataFiniteFloatOr("Grib.DeathLandDamageRadius", 0.0f),
                               ZNDataFiniteFloatOr("Grib.DeathImpulseRadius", 0.0f), 1000, 0, 0);
    explosion.m_Id = uint16_t(id);
    (void)MessageRegistrationService::SendMessage(&explosion);
}

// Grave indices run from 0 to 15; a higher one means no stone. Only the death throes lead here:
// UpdateDrownFloat and Vapourize leave none.
void ZNGribLogicEntity::CreateGravestone(GribDataContainer* d)
{
    const TeamDataContainer* team = ZNGetTeamData(TeamOf(d));
    if (team == nullptr || team->GetGraveIndex() > 15)
        return;
    const int16_t id = GribMsg::GravestoneCreate.GetId(true);
    if (id == -1 || MessageRegistrationService::Get() == nullptr)
        return;
    // The stone faces the way the Grib did; the rule service builds it, with the Grib index handed
    // on to its graphic.
    GravestoneMessage stone(uint16_t(id), d->GetPosition() + XVector3{0, 20, 0}, XVector3{0, d->GetOrientation().y, 0},
                            uint8_t(team->GetGraveIndex()), int32_t(m_GribIndex));
    (void)MessageRegistrationService::SendMessage(&stone);
}

void ZNGribLogicEntity::CheckDrowning(GribDataContainer* d)
{
    const ZNGribPhysicsStateEnum state = d->GetPhysicsState();
    if (state == kGPS_DeathThroes || state == kGPS_DrownFloat || GetLandscapeState().EditorEmptyLand)
        return;
    // Every Grib asks every tick: the values are found by name once.
    static ZNDataHandle sWaterLevel("Water.Level");
    static ZNDataHandle sDrownOffset("Grib.Drown.HeightOffset");
    float water = 0.0f;
    if (ZefFailed(sWaterLevel.GetFloat(&water)))
        return; // a level without water
    // The offset lowers the drowning line: water at 10 with an offset of 4 drowns a Grib below 6.
    // The negated test treats a NaN height as not drowning.
    if (!(d->GetPosition().y < water - sDrownOffset.FiniteFloatOr(0.0f)))
        return;
    if (ZNDataIntOr("Turn.Boring", 0) > 0)
        (void)ZNSetDataInt("Turn.Boring", 0);
    if ((d->GetFlags() & kGribVital) != 0)
        GribSendInt(GribMsg::SurrenderTeamById, TeamOf(d));
    if (IsActiveGrib())
        GribSend(GribMsg::GribDamagedCurrent);
    // Read before StartDying clears it. Half goes to the active Grib if that one may take it: 75
    // points pass on 37.
    const int32_t energy = d->GetEnergy();
    GiveLifeToActiveGrib(-(energy / 2));
    GribSendInt(GribMsg::GribDrowning, m_GribIndex);
    (void)ZNStatsRecordBatIntoWater(m_GribIndex); // counted only when the bat's blow put it there
    PostAnimEvent(21, 0);
    StartDying();
    ChangeState(d, kGPS_DrownFloat);
    // Zero tells UpdateDrownFloat that the Grib is still sinking or rising, not yet counting down.
    m_DeathTimer = 0;
    // Tests the state from before the change: a Grib that walked or slid in keeps half its
    // sideways speed and sinks gently, while in other states it keeps the velocity it came with.
    if (state == kGPS_Ambulatory || state == kGPS_Sliding) {
        const XVector3 v = d->GetVelocity();
        d->SetVelocity({v.x * 0.5f, -0.03f, v.z * 0.5f});
    }
    GribSendInt(GribMsg::GribWaterDeath, m_GribIndex);
}

// Runs in two phases told apart by the timer. At 0 the Grib sinks, slows and rises until it is at
// the float line, 8 units under the water level, and no longer falling. The timer then starts at
// 2000 and the Grib bobs for 100 calls of 20 before it explodes and leaves play.
void ZNGribLogicEntity::UpdateDrownFloat(GribDataContainer* d)
{
    const float w = ZNDataFiniteFloatOr("Water.Level", 0.0f) - 8.0f;
    XVector3 v = d->GetVelocity();
    const float y = d->GetPosition().y;
    if (m_DeathTimer == 0) {
        if (y < w) {
            // While sinking, a seventh of the way to the rising speed is taken per call: -0.03
            // becomes (-0.18 + 0.03) / 7, about -0.021. Once rising, the change is held to 0.001
            // per call so that it does not shoot up.
            if (v.y < 0.0f)
                v = (v * 6.0f + XVector3{0, 0.03f, 0}) * (1.0f / 7.0f);
            else
                v = BlendTowardsVector(v, {0, 0.03f, 0}, 12.0f, 0.001f);
        }
        if (y >= w && v.y >= 0.0f)
            m_DeathTimer = 2000;
    }
    if (m_DeathTimer > 0) {
        // A damped spring around the float line: 10 units above it, an upward 0.03 becomes (0.03 -
        // 0.01) x 0.95 = 0.019.
        v.y = (v.y - (y - w) * 0.001f) * 0.95f;
        m_DeathTimer -= 20;
        if (m_DeathTimer <= 0) {
            d->SetActive(false);
            DeathExplosion(d);
            m_bSpawned = false;
            GribSendInt(GribMsg::UnspawnGrib, m_GribIndex);
        }
    }
    d->SetPosition(d->GetPosition() + v * 20.0f);
    d->SetVelocity(v);
}

void ZNGribLogicEntity::ApplyPoison()
{
    const GribDataContainer* d = Data();
    // A Grib out of play (dead, drowned, never spawned) has nothing left to lose.
    if (d == nullptr || !d->GetActive())
        return;
    int64_t rate = d->GetPoisonRate();
    if (rate > 0) {
        // Poison leaves at least one point: with energy 5 and rate 5 the toll is 4, and with
        // energy 1 it is 0 and skipped.
        if (rate >= d->GetEnergy() && d->GetPhysicsState() != kGPS_DeathThroes)
            rate = int64_t(d->GetEnergy()) - 1;
        // At one point of energy poison stops: a negative toll would heal.
        if (rate > 0)
            TakeDamage(int32_t(std::min<int64_t>(rate, 1000000)), kDamagePoison);
        return;
    }
    if ((d->GetFlags() & kGribAbductee) == 0)
        return;
    if (m_AbductionDamage) {
        const uint32_t n = ZefLogicRandom();
        // Takes the difference to a random number from 0 to 99, so with nothing else pending the
        // energy ends at that number: from 100 a draw of 30 costs 70, while from 20 a draw of 50
        // gives 30. A draw of 0 kills.
        TakeDamage(int32_t(d->GetEnergy()) - int32_t((n / 65536u) % 100u), kDamagePoison);
    }
    // Set last, since the TakeDamage call above clears it.
    m_AbductionDamage = 1;
}

// A second dose changes nothing while a rate is set. Poison also replaces abduction: the flag
// goes, and the timer of -1 makes UpdateAbductee start afresh if the Grib is abducted later.
void ZNGribLogicEntity::Poison()
{
    GameDataWriteHandle edit;
    GribDataContainer* d = ZNGetGribDataForWrite(m_GribIndex, &edit);
    if (d == nullptr || (d->GetFlags() & kGribInvulnerable) != 0 || d->GetPoisonRate() != 0)
        return;
    d->SetPoisonRate(uint32_t(std::max<int32_t>(0, ZNDataIntOr("Grib.Poison.Default", 5))));
    d->SetFlags(d->GetFlags() & ~kGribAbductee);
    m_AbductionDamage = 1;
    m_ZapTimer = -1;
    // Closes the record before the message goes out, so handlers do not run while it is open for
    // writing here.
    edit.EndEdit();
    GribSendInt(GribMsg::CommentPoison, m_GribIndex);
}

void ZNGribLogicEntity::Antidote()
{
    GameDataWriteHandle edit;
    GribDataContainer* d = ZNGetGribDataForWrite(m_GribIndex, &edit);
    if (d == nullptr)
        return;
    d->SetPoisonRate(0);
    d->SetFlags(d->GetFlags() & ~kGribAbductee);
    m_AbductionDamage = 1;
    m_ZapTimer = -1;
}

// Removes the Grib at once, without death throes, blast or gravestone. The first ApplyDamage
// settles what was pending, so the energy read next is exactly what is left to take; kind 0 is
// used because its cap does not cut the amount.
void ZNGribLogicEntity::Vapourize()
{
    ApplyDamage();
    if (const GribDataContainer* d = Data())
        TakeDamage(d->GetEnergy(), 0);
    ApplyDamage();
    (void)ZNStatsRecordTurnTime(m_GribIndex);
    {
        GameDataWriteHandle edit;
        if (GribDataContainer* d = ZNGetGribDataForWrite(m_GribIndex, &edit))
            d->SetActive(false);
    }
    m_bSpawned = false;
    GribSendInt(GribMsg::UnspawnGrib, m_GribIndex);
}

// Moves an abducted Grib about at intervals. The first call only arms the timer; later calls look
// for a clear landing spot, and when the timer runs out with a spot in hand the move may happen
// and a new interval is drawn.
void ZNGribLogicEntity::UpdateAbductee(GribDataContainer* d)
{
    if (m_ZapTimer == -1) {
        m_ZapTimer = 30000;
        m_ZapPending = 0;
        return;
    }
    m_ZapTimer -= 20;
    const float xz = ZNDataFiniteFloatOr("Grib.Zap.XZRange", 0.0f),
                yRange = ZNDataFiniteFloatOr("Grib.Zap.YRange", 0.0f);
    const float water = ZNDataFiniteFloatOr("Water.Level", -1.0e9f);
    if (m_ZapTimer > 0 || !m_ZapPending) {
        const float r1 = ZefLogicRandomFloat(), r2 = ZefLogicRandomFloat(), r3 = ZefLogicRandomFloat();
        const XVector3 home = d->GetPosition();
        // Sideways the spot lies within the range either way, and upward only: with a range of 100
        // a draw of 0.75 gives +50.
        const XVector3 c = home + XVector3{(r3 - 0.5f) * 2.0f * xz, r2 * yRange, (r1 - 0.5f) * 2.0f * xz};
        if (LinksClearAt(d, c)) {
            const ZNGribPhysicsStateEnum state = d->GetPhysicsState();
            const uint16_t support = m_SupportObject;
            // The Grib itself serves as the probe: it is put at the spot and allowed to settle,
            // and the settled position is kept if it can walk there above the water. Position,
            // state and support must all be put back, or the search itself would move the Grib.
            d->SetPosition(c);
            EstablishPhysicsState(d);
            if (d->GetPhysicsState() == kGPS_Ambulatory && d->GetPosition().y > water) {
                m_ZapDestination = d->GetPosition();
                m_ZapPending = 1;
            }
            d->SetPosition(home);
            d->SetPhysicsState(state);
            m_SupportObject = support;
        }
    }
    if (m_ZapTimer <= 0 && m_ZapPending) {
        const XVector3 v = d->GetVelocity();
        if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) {
            d->SetPosition(m_ZapDestination);
            d->SetVelocity({0, 0, 0});
            m_ZapPending = 0;
        }
        const int32_t minTime = ZNDataIntOr("Grib.Zap.MinTime", 0), maxTime = ZNDataIntOr("Grib.Zap.MaxTime", 0);
        const int64_t range = int64_t(maxTime) - minTime;
        const uint32_t n = ZefLogicRandom();
        // The upper bound is not reached: 1000 and 3000 give 1000 to 2999. A maximum at or below
        // the minimum gives the minimum.
        m_ZapTimer =
            int32_t(std::clamp<int64_t>(minTime + (range > 0 ? int64_t(n % uint64_t(range)) : 0), 0, INT32_MAX));
        // A spot still in hand is dropped once it lies farther away than the range, so the next
        // calls search again.
        if ((m_ZapDestination - d->GetPosition()).LengthSquared() > xz * xz)
            m_ZapPending = 0;
    }
}
