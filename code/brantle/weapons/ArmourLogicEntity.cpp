/*
 * Ties a suit of armour to one Grib for as long as the entity lives. FitToGrib makes the entity,
 * gives it the Grib, adds it as a task and only then calls Activate, because the icon is added
 * under the armour's own task id. From then on the turn messages drive it: a turn start puts the
 * icon up if the active Grib is the wearer, a turn end takes it down. The damage reduction stands
 * apart from this: it is static and reads only the percentage from the data bank.
 */
#include "code/brantle/weapons/ArmourLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/weapons/WeaponGeometry.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(ArmourLogicEntity, LogicEntity)

namespace {
constexpr ZefGuid kArmourGraphicClass = ZefMakeGuid(ZN_CLASS_GUID_ARMOUR_GRAPHIC);
} // namespace

ZefResult ArmourLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "GameLogic.Turn.Started", &m_TurnStartedInterest); // logged; no icon then
        (void)ZNRegisterInterest(this, "GameLogic.EndTurn", &m_EndTurnInterest);          // as above
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        m_Graphic.Reset();
        m_Grib.Reset();
        m_TurnStartedInterest.Reset();
        m_EndTurnInterest.Reset();
    } else if (ZNIsInterestMessage(message, m_TurnStartedInterest)) {
        (void)OnTurnStarted(); // 1: another Grib's turn, no icon
    } else if (ZNIsInterestMessage(message, m_EndTurnInterest)) {
        (void)OnTurnEnded();
    }
    return LogicEntity::HandleMessage(message);
}

void ArmourLogicEntity::SetGrib(ZNGribLogicEntity* grib)
{
    m_Grib = grib;
}

int32_t ArmourLogicEntity::Activate()
{
    if (m_Grib) {
        // The mark goes into the Grib's record, not into this entity; FitToGrib reads it there to
        // refuse a second armour.
        WeaponGribEdit edit(m_Grib->GetGribIndex());
        if (GribDataContainer* record = edit.Get())
            record->SetArmoured(true);
    }
    (void)OnTurnStarted(); // 1: not its Grib's turn, the icon waits for it
    return 0;
}

bool ArmourLogicEntity::IsItsGribsTurn() const
{
    return m_Grib && ZNGribLogicEntity::GetActiveEntity() == m_Grib.Get();
}

int32_t ArmourLogicEntity::OnTurnStarted()
{
    if (!IsItsGribsTurn())
        return 1;
    // Activate may already have shown the icon in this turn, so a turn start after it must not add
    // a second one.
    if (m_Graphic)
        return 0; // already shown
    TaskManager* tasks = ZefGetTaskManager();
    ZefPtr<BaseTask> graphic(CreateWeaponTaskOfClass(kArmourGraphicClass));
    if (tasks == nullptr || !graphic || tasks->AddTask(graphic.Get(), GetTaskId()) == kNoTask)
        return 0; // no graphics built in (or no room): the armour works without its icon
    // Kept only once the task was added, so OnTurnEnded has no icon to remove that never ran.
    m_Graphic = graphic;
    return 0;
}

int32_t ArmourLogicEntity::OnTurnEnded()
{
    if (IsItsGribsTurn() && m_Graphic) {
        RemoveWeaponTask(m_Graphic->GetTaskId());
        m_Graphic.Reset();
    }
    return 0;
}

void ArmourLogicEntity::ApplyProtection(int32_t kind, int32_t* damage)
{
    if (damage == nullptr || kind == kUnprotectedDamageKind)
        return;
    uint32_t percentage = 0;
    (void)ZNGetDataBool("Armour.ProtectionPercentage", &percentage); // absent: no protection
    const float d = float(*damage);
    // With 25 percent, 40 damage becomes 40 - 10 = 30. A percentage above 100 would turn the
    // damage negative (150 gives -20), so the result stops at 0.
    float reduced = d - (float(percentage) * d) / 100.0f;
    if (reduced < 0.0f)
        reduced = 0.0f;
    *damage = WeaponTruncate(reduced);
}

ArmourLogicEntity* ArmourLogicEntity::FitToGrib(int32_t slot)
{
    ZNGribLogicEntity* grib = ::GetGrib(slot);
    const GribDataContainer* record = grib != nullptr ? ZNGetGribData(slot) : nullptr;
    if (record == nullptr || record->GetArmoured())
        return nullptr; // one armour a Grib: a second crate changes nothing
    ZefPtr<ArmourLogicEntity> armour(static_cast<ArmourLogicEntity*>(sClass.CreateInstance()));
    if (!armour)
        return nullptr;
    armour->SetGrib(grib);
    // Added before it is switched on: if the add is refused, the record stays unmarked and a later
    // crate can still fit armour.
    if (ZNAddWorldObject(armour.Get()) == kNoTask)
        return nullptr;       // logged by the rules
    (void)armour->Activate(); // 0: always
    return armour.Get();
}
