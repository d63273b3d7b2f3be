/*
 * Handles each contact of a bouncing bomb as a bounce followed by a blast. The bounce settles the
 * new motion first, and either the next flight event is sought or the bomb comes to rest. Only
 * then are the damage record, the blast, its effect and the camera shake issued, all from the
 * contact position. The contact count and the blast scale carry over from one contact to the next.
 */
#include "code/brantle/weapons/FatkinsStrikePayloadLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/PayloadExplosion.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponWorld.h"

ZEF_IMPLEMENT_CLASS(FatkinsStrikePayloadLogicEntity, ParabolicPayloadLogicEntity)

namespace {

MessageNameHandle gFatkinsStrikePayloadLogicEntityShakeStart("Camera.ShakeStart", MessageNameHandle::kStatic);

// Blasts with a smaller land radius than this show the small explosion.
constexpr float kMediumBlastRadius = 60.0f;

} // namespace

XVector3 FatkinsStrikePayloadLogicEntity::GetCollisionOffset(uint32_t) const
{
    return kZeroVector;
}

void FatkinsStrikePayloadLogicEntity::Start()
{
    // The bomb is drawn by the payload picture the spawning service makes for every payload.
    ParabolicPayloadLogicEntity::Start();
}

void FatkinsStrikePayloadLogicEntity::HandleImpact(bool useMinimumSpeed, uint32_t, uint32_t, const XVector3& normal)
{
    // Keeps the entity alive until the end of the method, even if a call below removes it.
    ZefPtr<FatkinsStrikePayloadLogicEntity> self(this);
    // A sunk bomb is disarmed without a bounce, a counted contact or a blast.
    if (m_bSunk) {
        DisarmInPlace();
        return;
    }
    Bounce(useMinimumSpeed, &m_vInitialPosition, &m_vInitialVelocity, normal);
    ++m_ContactCount;
    // Copied here so that the blast stays at the contact, whatever the next calls do to the
    // member.
    const XVector3 position = m_vInitialPosition;
    // Contacts 1 to 3 fly on if any speed is left. The fourth, or a bounce that leaves no speed,
    // brings the bomb to rest, and the blast below still follows.
    if (m_vInitialVelocity != kZeroVector && m_ContactCount <= kMostBounces)
        FindFirstEvent();
    else
        ComeToRest();
    if (m_bDeleted)
        return;
    XContainer* record = nullptr;
    // The class is checked before the cast because the lookup returns only the general container
    // type.
    if (ZefSucceeded(ZNGetDataContainer("RecentDamage", &record)) && record != nullptr &&
        record->GetClass()->IsDerivedFrom(&DamageStatsContainer::sClass))
        (void)static_cast<DamageStatsContainer*>(record)->AddDamageRecord(uint32_t(-1), uint32_t(GetTaskId()),
                                                                          kWeaponFatkins); // a full table drops it
    if (const PayloadWeaponPropertiesContainer* properties = Properties()) {
        PayloadExplosionValues blast;
        blast.DamageEpicentre = position;
        blast.ImpulseEpicentre = position;
        blast.Direction = normal;
        blast.GribDamageMagnitude = properties->GetGribDamageMagnitude();
        blast.ImpulseMagnitude = properties->GetImpulseMagnitude();
        // Only the three radii shrink; the damage and impulse magnitudes stay the same at each
        // contact.
        blast.GribDamageRadius = properties->GetGribDamageRadius() * m_fScale;
        blast.LandDamageRadius = properties->GetLandDamageRadius() * m_fScale;
        blast.ImpulseRadius = properties->GetImpulseRadius() * m_fScale;
        BroadcastPayloadExplosion(blast);
        // The scaled radius picks the effect. A land radius of 80 gives 80, 64, 48 and 32 over
        // four contacts, so the first two show the medium explosion and the last two the small
        // one.
        GetWeaponWorld().CreateEffect(
            blast.LandDamageRadius < kMediumBlastRadius ? "ZNP_Explosion_Small" : "ZNP_ExplosionX_Med", position, 0.0f);
    }
    // Lowered after the blast, so the first one goes off at full size.
    m_fScale -= 0.2f;
    (void)ZNSetDataFloat("Camera.Shake.Magnitude", 4.0f); // no camera in a headless match
    (void)ZNSetDataInt("Camera.Shake.Length", 500);       // likewise
    PostWeaponMessage(gFatkinsStrikePayloadLogicEntityShakeStart);
}
