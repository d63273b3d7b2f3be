/*
 * Runs a trigger from start-up to removal. Start-up reads the script's values once and builds a
 * collision sphere whose query mask admits just the kinds of object that may collect it. Each
 * update then looks for overlaps, while explosions arrive as messages and wear down the hit
 * points. Both paths write the "Trigger." data values first and broadcast a named report
 * afterwards, because the report itself carries no numbers. The collected, destroyed and pending
 * flags are shared by both paths, so that one outcome shuts out the other.
 */
#include "code/brantle/rules/TriggerLogicEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/rules/WorldLand.h"
#include "code/brantle/rules/WorldObjectSupport.h"
#include "engine/kernel/tasks/MessagePayload.h"

#include <algorithm>
#include <cmath>

ZEF_IMPLEMENT_CLASS(TriggerLogicEntity, LogicEntity)

namespace {

MessageNameHandle sTriggerLogicEntityCreated("LogicEntity.Created", MessageNameHandle::kStatic);
MessageNameHandle sDestroyTrigger("GameLogic.DestroyTrigger", MessageNameHandle::kStatic);
MessageNameHandle sExplosion("Explosion", MessageNameHandle::kStatic);
MessageNameHandle sTriggerLogicEntityCollected("Trigger.Collected", MessageNameHandle::kStatic);
MessageNameHandle sPayloadCollected("Trigger.PayloadCollected", MessageNameHandle::kStatic);
MessageNameHandle sSheepCollected("Trigger.SheepCollected", MessageNameHandle::kStatic);
MessageNameHandle sGirderCollected("Trigger.GirderCollected", MessageNameHandle::kStatic);
MessageNameHandle sDamaged("Trigger.Damaged", MessageNameHandle::kStatic);
MessageNameHandle sTriggerLogicEntityDestroyed("Trigger.Destroyed", MessageNameHandle::kStatic);
MessageNameHandle sTriggerLogicEntityDeleted("Trigger.Deleted", MessageNameHandle::kStatic);

// These are compared with an object's whole category, while the query mask works on single bits:
// 512 is 0x200, the girder bit of QueryMaskFor, and 136 is 0x88, its sheep bit 0x80 together with
// its payload bit 0x08.
constexpr uint32_t kGirderCategory = 512;
constexpr uint32_t kSheepCategory = 136;

// -1 passes because it stands for any team. The default of 2000 for sheep and payloads fails,
// which leaves those ways of collecting off until the script sets them.
bool IsTeam(int32_t value)
{
    return value >= -1 && value <= 3;
}

bool IsGribSlot(int32_t value)
{
    return value >= -1 && value <= 15;
}

} // namespace

TriggerLogicEntity::~TriggerLogicEntity()
{
    m_Collision.Release();
}

// Builds the mask by adding one bit for each way of collecting that is switched on. With team and
// Grib -1, sheep 0, payload 2000 and a girder wanted, the result is 0x1 + 0x80 + 0x200 = 0x281.
uint32_t TriggerLogicEntity::QueryMaskFor(int32_t teamCollect, int32_t gribCollect, int32_t sheepCollect,
                                          int32_t payloadCollect, bool girderCollect)
{
    uint32_t mask = 0;
    if (IsTeam(teamCollect) || IsGribSlot(gribCollect))
        mask |= 1u;
    if (IsTeam(sheepCollect))
        mask |= 0x80u;
    if (IsTeam(payloadCollect))
        mask |= 0x08u;
    if (girderCollect)
        mask |= 0x200u;
    return mask;
}

ZefResult TriggerLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class has to initialise first; if it fails, the trigger never starts up and
        // makes no collision object.
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // The category is cleared and the interests are dropped before the deletion is announced,
        // so the trigger no longer listens for explosions while others react to the report.
        m_Collision.SetCategory(0);
        for (MessageInterestHolder& interest : m_Interests)
            interest.Reset();
        ZNBroadcastMessage<IntMessage>(sTriggerLogicEntityDeleted, int32_t(GetTaskId()));
    } else if ((id & kMsgRegisteredBit) != 0 && ZefIsMessage(id, sDestroyTrigger)) {
        // The message names a script index, not a task, so every trigger sharing that index
        // removes itself.
        if (const auto* index = ZefMessageAs<IntMessage>(message); index != nullptr && index->GetValue() == m_Index)
            (void)RemoveTask(); // without a task manager there is nothing to remove
    } else if ((id & kMsgRegisteredBit) != 0 && ZefIsMessage(id, sExplosion)) {
        // An explosion cannot damage a trigger whose outcome is already settled, even if its
        // removal is still to come.
        if (!m_bCollected && !m_bDestroyed && !m_bCollectPending)
            OnExplosion(message);
    }
    return LogicEntity::HandleMessage(message);
}

void TriggerLogicEntity::StartUp()
{
    (void)ZNRegisterInterest(this, "GameLogic.DestroyTrigger", &m_Interests[0]); // an unknown name: not heard
    (void)ZNRegisterInterest(this, "Explosion", &m_Interests[1]);
    const std::string spawn = ReadWorldText("Trigger.Spawn", "");
    // An unknown spawn name is logged and the trigger still starts, at the world origin.
    if (!ZNFindSpawnLocation(spawn.c_str(), &m_Position)) {
        ReportWorldError("Couldn't find Trigger Spawn Location:-");
        ReportWorldError(spawn);
        m_Position = XVector3{0.0f, 0.0f, 0.0f};
    }
    m_Index = ZNDataIntOr("Trigger.Index", m_Index);
    m_Radius = ReadWorldFloat("Trigger.Radius", m_Radius);
    m_HitPoints = ZNDataIntOr("Trigger.HitPoints", m_HitPoints);
    m_TeamCollect = ZNDataIntOr("Trigger.TeamCollect", m_TeamCollect);
    m_GribCollect = ZNDataIntOr("Trigger.GribCollect", m_GribCollect);
    m_TeamDestroy = ZNDataIntOr("Trigger.TeamDestroy", m_TeamDestroy);
    m_SheepCollect = ZNDataIntOr("Trigger.SheepCollect", m_SheepCollect);
    m_AffectsAI = ZNDataIntOr("Trigger.AffectsAI", m_AffectsAI);
    m_PayloadCollect = ZNDataIntOr("Trigger.PayloadCollect", m_PayloadCollect);
    m_bGirderCollect = ZNDataIntOr("Trigger.GirderCollect", 0) != 0;
    (void)ZNGetDataResource("ActiveGribIndex", &m_ActiveGrib);
    // Written as a negated comparison so that a NaN radius is replaced too, as well as zero and
    // negative ones.
    if (!(m_Radius > 0.0f)) {
        ReportWorldError("Error Invalid Trigger Radius");
        m_Radius = 1.0f;
    }
    if (m_HitPoints < 1) {
        ReportWorldError("Error Invalid Trigger Hit Points");
        m_HitPoints = 1;
    }
    if (ZNDataIntOr("Trigger.Visibility", 0) == 1 && (ZNPeekAppData() == nullptr || ZNPeekAppData()->ShowTriggers))
        ZNBroadcastMessage<IntMessage>(sTriggerLogicEntityCreated, int32_t(GetTaskId()));
    // Created last, since the position, radius and mask all depend on the values read and
    // corrected above.
    m_Collision.CreateAt(
        m_Position, m_Radius, kCollisionTrigger,
        QueryMaskFor(m_TeamCollect, m_GribCollect, m_SheepCollect, m_PayloadCollect, m_bGirderCollect));
    // The owner id lets Update recognise and skip the trigger's own object among the query
    // results.
    m_Collision.SetOwner(GetTaskId());
}

// Only marks the collection as pending; Update writes the values, reports and removes the task
// once its query is closed. The active Grib is read at this moment, so the credit goes to whoever
// has the turn now.
void TriggerLogicEntity::CollectForActiveGrib(int32_t teamValue, int32_t kind)
{
    const int32_t active = m_ActiveGrib && m_ActiveGrib->GetKind() == kDRK_Int32 ? m_ActiveGrib->GetInt() : -1;
    // Without an active Grib nobody can be credited: the trigger waits for a turn.
    const GribDataContainer* grib = active >= 0 && active < kGribSlotCount ? ZNGetGribData(active) : nullptr;
    if (grib == nullptr)
        return;
    if (teamValue != -1 && teamValue != int32_t(grib->m_TeamIndex))
        return;
    m_bCollectPending = true;
    m_Kind = kind;
    m_Collector = active;
}

int32_t TriggerLogicEntity::Update(uint32_t)
{
    // After the game is over nothing can be collected, but the trigger keeps asking for updates.
    if (IsWorldGameOver())
        return int32_t(kStepMs);
    m_Collision.BeginOverlapQuery();
    for (uint16_t hit = CollisionObjectHandle::NextQueryResult(); hit != kNoCollisionObject;
         hit = CollisionObjectHandle::NextQueryResult()) {
        // The first valid collector wins; later overlaps of the same update are ignored.
        if (m_bCollected || m_bDestroyed || m_bCollectPending)
            break;
        const CollisionObject other = CollisionManagerService::GetObject(hit);
        if (other.Owner == GetTaskId())
            continue;
        if (other.Category == kCollisionGrib) {
            const int32_t slot = ZNGetGribSlotOfTask(other.Owner);
            const GribDataContainer* grib = slot >= 0 && slot < kGribSlotCount ? ZNGetGribData(slot) : nullptr;
            // A Grib is credited for itself, not through the active Grib, and has to pass both
            // tests: its team here and its slot below. With team 1 and slot 5 set, a team 1 Grib
            // in slot 3 collects nothing.
            if (grib == nullptr || !IsTeam(m_TeamCollect) ||
                (m_TeamCollect != -1 && m_TeamCollect != int32_t(grib->m_TeamIndex)))
                continue;
            if (m_GribCollect == -1 || m_GribCollect == slot) {
                m_bCollectPending = true;
                m_Kind = kByGrib;
                m_Collector = slot;
            }
        } else if (other.Category == kSheepCategory && m_SheepCollect < 4) {
            CollectForActiveGrib(m_SheepCollect, kBySheep);
        } else if (other.Category == kCollisionPayload && m_PayloadCollect < 4) {
            CollectForActiveGrib(m_PayloadCollect, kByPayload);
        } else if (other.Category == kGirderCategory && m_bGirderCollect) {
            CollectForActiveGrib(-1, kByGirder);
        }
    }
    // The results are stepped through with static calls, not through this trigger's handle, so the
    // query must be closed on every way out of the loop. That is why the loop breaks and never
    // returns.
    CollisionObjectHandle::EndQuery();
    if (m_bCollectPending) {
        (void)ZNSetDataInt("Trigger.Index", m_Index); // the script's values; absent outside a match
        (void)ZNSetDataInt("Trigger.Collector", m_Collector);
        m_bCollected = true;
        MessageNameHandle& report = m_Kind == kByGrib      ? sTriggerLogicEntityCollected
                                    : m_Kind == kByPayload ? sPayloadCollected
                                    : m_Kind == kBySheep   ? sSheepCollected
                                                           : sGirderCollected;
        ZNBroadcastMessage<TaskMessage>(report);
        (void)RemoveTask(); // without a task manager there is nothing to remove
        return kTaskNoMoreUpdates;
    }
    return int32_t(kStepMs);
}

void TriggerLogicEntity::OnExplosion(TaskMessage* message)
{
    const ExplosionMessage* explosion = AsExplosionMessage(message);
    if (explosion == nullptr)
        return;
    const XVector3 d = m_Position - explosion->m_DamageEpicentre;
    // Squared distances are compared, which needs no square root. The trigger's own radius extends
    // the blast, so touching the sphere's edge is enough.
    const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    const float reach = explosion->m_GribDamageRadius + m_Radius;
    const float r2 = reach * reach;
    // Also turns away NaN distances and a zero reach, so the division below never has a zero
    // divisor.
    if (!(d2 < r2))
        return;
    // Damage falls off with the square of the distance. With a reach of 5, a distance of 3 and a
    // magnitude of 50 it is (25 - 9) * 50 / 25 = 32; at the centre it is the full 50.
    float damage = (r2 - d2) * explosion->m_GribDamageMagnitude / r2;
    if (!std::isfinite(damage))
        damage = 0.0f;
    // Keeps the value within what an int32_t can hold, since converting a larger float is
    // undefined.
    damage = std::clamp(damage, -2.0e9f, 2.0e9f);
    // A weak hit still costs a point: 0.4 becomes 1.4, which is cut to 1.
    if (int32_t(damage) < 1)
        damage += 1.0f;
    // -1 lets any team do damage; otherwise only explosions during the named team's turn count.
    if (m_TeamDestroy != -1 && ZNDataIntOr("CurrentTeamIndex", -1) != m_TeamDestroy)
        return;
    // The subtraction is done in 64 bits so it cannot overflow, and the result stops at 0: 10
    // points less 32 leaves 0.
    m_HitPoints = int32_t(std::clamp<int64_t>(int64_t(m_HitPoints) - int32_t(damage), 0, INT32_MAX));
    if (m_HitPoints > 0) {
        (void)ZNSetDataInt("Trigger.Index", m_Index);
        (void)ZNSetDataInt("Trigger.HitPoints", m_HitPoints);
        ZNBroadcastMessage<TaskMessage>(sDamaged);
        return;
    }
    // Set before the broadcast, so an explosion set off by a listener cannot destroy the trigger a
    // second time.
    m_bDestroyed = true;
    (void)ZNSetDataInt("Trigger.Index", m_Index);
    ZNBroadcastMessage<TaskMessage>(sTriggerLogicEntityDestroyed);
    (void)RemoveTask(); // without a task manager there is nothing to remove
}
