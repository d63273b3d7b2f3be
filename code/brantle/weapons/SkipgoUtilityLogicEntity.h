#pragma once
// SkipgoUtilityLogicEntity: the skip go. Fired, the active Grib gives up the rest of its turn: the
// Grib stops acting, the utility is taken from the inventory and the shot closes at once. Its
// retreat time is 0, so the retreat clock that the closing starts ends the turn. The deed is
// counted for the Grib; it is no shot. Main thread only.
#include "code/brantle/weapons/BaseWeaponLogicEntity.h"
#include "code/brantle/weapons/WeaponEntityClasses.h"

class SkipgoUtilityLogicEntity : public BaseWeaponLogicEntity
{
    ZEF_DECLARE_CLASS(SkipgoUtilityLogicEntity, BaseWeaponLogicEntity, ZN_CLASS_GUID_SKIP_GO)
public:
    // The acting event the Grib scene player plays for a skipped turn.
    static constexpr int32_t kSkipGoActingEvent = 17;

    void BeginFireWeapon() override;
    bool IsUsed() const { return m_bUsed; }

protected:
    void Initialise() override;

private:
    bool m_bUsed = false;
};
