/*
 * Lays two rings of dots around the active Grib while a shot is charging. Messages only raise or
 * drop the charging flag; Update then rebuilds both rings each frame from that flag, the Grib's
 * position and the published shot power. Each dot is projected to the screen separately, so part
 * of a ring can be hidden while the rest shows.
 */
#include "code/brantle/hud/AimingRingsEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/hud/HudGribArrow.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(AimingRingsEntity, Entity)

namespace {

// Drawn with the power bar's panels.
constexpr uint8_t kRingBin = 30;
constexpr float kDotSize = 4.0f;
constexpr float kTwoPi = 6.2831853f;
// The widest ring a modder's radius may ask for.
constexpr float kMostRadius = 5000.0f;

} // namespace

ZefResult AimingRingsEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp)
        for (auto& ring : m_Dots)
            for (HudBarPicture& dot : ring)
                dot.Release();
    if (ZNIsInterestMessage(message, m_PoweringUp))
        m_Charging = true;
    else if (ZNIsInterestMessage(message, m_Launch) || ZNIsInterestMessage(message, m_Delete))
        m_Charging = false;
    return Entity::HandleMessage(message);
}

void AimingRingsEntity::Initialise()
{
    const Color4ub colours[kRings] = {{255, 255, 255, 160}, {255, 220, 64, 255}};
    for (int ring = 0; ring < kRings; ++ring)
        for (HudBarPicture& dot : m_Dots[ring])
            (void)dot.Create(kRingBin, colours[ring]); // without a display a dot keeps its place only
    struct Interest
    {
        const char* Name;
        MessageInterestHolder* Holder;
    };
    for (const Interest& interest : {Interest{"Weapon.PoweringUpStart", &m_PoweringUp},
                                     Interest{"Weapon.LaunchPayload", &m_Launch}, Interest{"Weapon.Delete", &m_Delete}})
        if (ZefFailed(ZNRegisterInterest(this, interest.Name, interest.Holder)))
            *interest.Holder = MessageInterestHolder(); // the rings then miss that moment
}

void AimingRingsEntity::Hide()
{
    for (int ring = 0; ring < kRings; ++ring) {
        m_Radius[ring] = 0.0f;
        for (HudBarPicture& dot : m_Dots[ring])
            dot.SetVisible(false);
    }
}

// Spaces the dots evenly in the x-z plane at the centre's height. With 24 dots, dot 0 lies at
// +radius on x and dot 6, a quarter turn on, at +radius on z. A projected point is divided by its
// depth: x 1, y 0.5, z 2 lands at 160, 60 on the HUD.
void AimingRingsEntity::LayRing(int ring, const XVector3& centre, float radius)
{
    m_Radius[ring] = radius;
    for (int i = 0; i < kDotsPerRing; ++i) {
        float sine = 0.0f, cosine = 1.0f;
        ZefDetSinCos(kTwoPi * float(i) / float(kDotsPerRing), sine, cosine);
        XVector3 seen;
        HudBarPicture& dot = m_Dots[ring][i];
        const XVector3 point = centre + XVector3{radius * cosine, 0.0f, radius * sine};
        // Behind the camera, or nowhere to be seen: that dot hides.
        if (!HudGribArrowProject(point, 0.0f, &seen) || !(seen.z > 0.0f) || !std::isfinite(seen.x) ||
            !std::isfinite(seen.y)) {
            // Depth must be above zero before the division below; the negated comparison also
            // catches a NaN depth.
            dot.SetVisible(false);
            continue;
        }
        // The HUD's screen is 640 x 480 around its middle.
        dot.Place(seen.x * 320.0f / seen.z, seen.y * 240.0f / seen.z, kDotSize, kDotSize);
        dot.SetVisible(true);
    }
}

int32_t AimingRingsEntity::Update(uint32_t)
{
    const int32_t active = ZNDataIntOr("ActiveGribIndex", -1);
    const GribDataContainer* grib = active >= 0 && active < 16 ? ZNGetGribData(active) : nullptr;
    // The rings also hide when the active index is outside 0 to 15 or has no record, even though
    // the charge flag stays raised.
    if (!m_Charging || grib == nullptr) {
        Hide();
        return 0;
    }
    float radius = ZNDataFiniteFloatOr("HUD.AimingRings.Radius", kDefaultRadius);
    // A zero or negative radius falls back to the default instead of collapsing the rings; a huge
    // one stops at the limit.
    radius = radius > 0.0f ? std::fmin(radius, kMostRadius) : kDefaultRadius;
    float power = ZNDataFiniteFloatOr("ShotPower", 0.0f);
    // Held to 0..1 so that the inner ring never passes the outer one. With radius 200, a power of
    // 0.25 puts it at 50.
    power = std::fmin(std::fmax(power, 0.0f), 1.0f);
    const XVector3 centre = grib->GetPosition();
    LayRing(0, centre, radius);
    LayRing(1, centre, radius * power);
    return 0;
}
