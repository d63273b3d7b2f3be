/*
 * Computes the sway and recoil of a gun's aim and writes them into the active Grib's record. The
 * constructor draws the sines and the wind factor; Update then rebuilds both angles from the time
 * since that moment, adds the gathered kicks and overwrites the record's values. AddPitch works on
 * the record alone, so its push lasts until the next Update replaces it.
 */
#include "code/brantle/weapons/GunWobble.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <algorithm>

namespace {

int32_t ActiveGrib()
{
    int32_t active = -1;
    (void)ZNGetDataInt("ActiveGribIndex", &active); // no value: no Grib to sway
    return active;
}

} // namespace

GunWobble::GunWobble(const ZefPtr<XDataResource>& properties) : m_pProperties(properties)
{
    float speed = WeaponDataFloat("GunWobble.Speed", 0.0f);
    XContainer* record = nullptr;
    const auto* pot =
        ZefSucceeded(ZNGetDataContainer("GribPot", &record)) ? dynamic_cast<GribPotContainer*>(record) : nullptr;
    if (pot != nullptr && (pot->GetWindAffectsGuns() || pot->GetWindEffectMore())) {
        const float maximum = WeaponDataFloat("Wind.MaxSpeed", 0.0f);
        // Wind is scaled to 10 at its maximum, and a maximum of 0 counts as no wind. Half the
        // maximum gives 5, hence a factor of 5 * 0.25 + 1 = 2.25, which raises the sine speeds
        // here and the amplitude in Update.
        const float wind = maximum != 0.0f ? WeaponDataFloat("Wind.Speed", 0.0f) * 10.0f / maximum : 0.0f;
        m_fWindFactor = wind * 0.25f + 1.0f;
        speed *= m_fWindFactor;
    }
    for (int i = 0; i < kSineCount; ++i) {
        m_aAmplitudes[i] = LogicEntity::RandomFloat();
        m_aPhases[i] = LogicEntity::RandomFloat() * kPi;
        m_aSpeeds[i] = LogicEntity::RandomFloat() * speed;
    }
    m_tStart = m_tLastKick = WeaponNow();
}

const GunWeaponPropertiesContainer* GunWobble::Properties() const
{
    return GetWeaponProperties<GunWeaponPropertiesContainer>(m_pProperties);
}

float GunWobble::ZoomScale()
{
    // A camera scale of 0.5 gives 0.75; from 2/3 upwards the result stays at 1.
    return std::min(1.0f, 1.5f * GetWeaponWorld().GetActiveCameraScale());
}

void GunWobble::Update(bool kick)
{
    const uint32_t now = WeaponNow();
    const float t = static_cast<float>(now - m_tStart);
    uint32_t period = 0;
    (void)ZNGetDataBool("GunWobble.Period", &period); // no value: taken as 1 below
    // A period of 0 has no envelope; it is taken as 1 ms.
    const double envelope = ZefDetCos(static_cast<float>(static_cast<double>(t) / std::max<uint32_t>(period, 1u)));
    const float amplitude =
        static_cast<float>(static_cast<double>(WeaponDataFloat("GunWobble.MaxAmp", 0.0f)) * envelope * m_fWindFactor);
    float pitch = 0.0f, yaw = 0.0f;
    for (int i = 0; i < kSineCount; ++i) {
        const float term = m_aAmplitudes[i] * ZefDetSin(t * m_aSpeeds[i] + m_aPhases[i]);
        (i < kSineCount / 2 ? pitch : yaw) += term;
    }
    pitch *= amplitude;
    yaw *= amplitude;
    const GunWeaponPropertiesContainer* gun = Properties();
    // The unsigned difference stays right when the clock wraps. A random number is drawn only when
    // a kick is due, so the kick's timing is part of the shared random sequence.
    if (kick && gun != nullptr && now - m_tLastKick >= gun->GetKickFrequency()) {
        m_tLastKick = now;
        m_fKickPitch += gun->GetKickSize();
        m_fKickYaw += (LogicEntity::RandomFloat() - 0.5f) * gun->GetKickSize();
    }
    const float zoom = ZoomScale();
    m_fPitch = (pitch + m_fKickPitch) * zoom;
    m_fYaw = (yaw + m_fKickYaw) * zoom;
    // Without an active Grib the angles are still kept in the members; just the write to the
    // record is skipped.
    const int32_t active = ActiveGrib();
    if (active == -1)
        return;
    GameDataWriteHandle handle;
    if (GribDataContainer* grib = ZNGetGribDataForWrite(active, &handle)) {
        grib->SetGunWobblePitch(m_fPitch);
        grib->SetGunWobbleYaw(m_fYaw);
    }
    handle.EndEdit();
}

void GunWobble::AddPitch(float amount)
{
    const int32_t active = ActiveGrib();
    if (active == -1)
        return;
    GameDataWriteHandle handle;
    if (GribDataContainer* grib = ZNGetGribDataForWrite(active, &handle))
        grib->SetGunWobblePitch(grib->GetGunWobblePitch() + ZoomScale() * amount);
    handle.EndEdit();
}
