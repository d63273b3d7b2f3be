/*
 * Works out how strong a payload's explosion is and sends it to the listeners. The multiplier that
 * PayloadPowerUpMultiplier gives scales both magnitudes and the three radii in
 * MakePayloadExplosion, and BroadcastPayloadExplosion sends the resulting values unchanged. The
 * functions share no state.
 */
#include "code/brantle/weapons/PayloadExplosion.h"

#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <cstring>

namespace {

// A null text matches no prefix, so an unnamed weapon gets its source code from the detonation
// kind alone.
bool BeginsWith(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

uint32_t PayloadPowerUpMultiplier(uint32_t maxPowerUp, uint32_t randomDraw)
{
    // Zero is tested first because a remainder by zero is undefined. With a maximum of 3, a draw
    // of 7 gives 7 % 3 + 1 = 2.
    return maxPowerUp > 0 ? (randomDraw % maxPowerUp) + 1 : 1;
}

PayloadExplosionValues MakePayloadExplosion(const PayloadWeaponPropertiesContainer& properties, const char* weaponName,
                                            int32_t kind, uint32_t multiplier, const XVector3& position,
                                            const XVector3& direction)
{
    // The scales apply to the radii as well as the magnitudes. For a big push with multiplier 2, a
    // damage of 50 becomes 2 * 50 * 0.3 = 30 and an impulse of 0.5 becomes 2 * 0.5 * 2 = 2.
    const float damageScale = kind == kPayloadDetonateBigPush ? 0.3f : 1.0f;
    const float pushScale = kind == kPayloadDetonateBigPush ? 2.0f : 1.0f;
    const float n = static_cast<float>(multiplier);
    PayloadExplosionValues values;
    values.DamageEpicentre = position;
    // Only the centre of the push is shifted vertically; damage stays centred on the given
    // position.
    values.ImpulseEpicentre = position + XVector3{0.0f, properties.GetImpulseOffset(), 0.0f};
    values.Direction = direction;
    values.GribDamageMagnitude = n * properties.GetGribDamageMagnitude() * damageScale;
    values.ImpulseMagnitude = n * properties.GetImpulseMagnitude() * pushScale;
    values.GribDamageRadius = n * properties.GetGribDamageRadius() * damageScale;
    values.LandDamageRadius = n * properties.GetLandDamageRadius() * damageScale;
    values.ImpulseRadius = n * properties.GetImpulseRadius() * pushScale;
    // The name is tested before the kind, so a cluster weapon that detonates into clusters gets 2,
    // not 3.
    if (BeginsWith(weaponName, "kWeaponCluster"))
        values.SourceCode = 2;
    else if (BeginsWith(weaponName, "kWeaponFactory"))
        values.SourceCode = 4;
    else if (kind == kPayloadDetonateClusters)
        values.SourceCode = 3;
    return values;
}

void BroadcastPayloadExplosion(const PayloadExplosionValues& values)
{
    // The arguments are mostly plain floats that alternate between damage and push, so a swapped
    // pair would still compile.
    ExplosionMessage explosion(values.DamageEpicentre, values.ImpulseEpicentre, values.Direction,
                               values.GribDamageMagnitude, values.ImpulseMagnitude, values.GribDamageRadius,
                               values.LandDamageRadius, values.ImpulseRadius, 1000, 0, values.SourceCode);
    // Nobody listening (no registration service) is not a failure of the payload.
    (void)MessageRegistrationService::SendMessage(&explosion);
}
