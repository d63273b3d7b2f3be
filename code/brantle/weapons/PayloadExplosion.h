#pragma once
// The explosion of a payload: the "Explosion" record its property record and detonation kind
// give, scaled by a power-up multiplier (1 .. MaxPowerUp, from the logic random generator), with
// the big-push kind trading damage (x0.3) for push (x2). The source code in the record's last
// value tells cluster bomblets (2), factory weapons (4) and cluster landmines (3) from the rest (0).
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class PayloadWeaponPropertiesContainer;

// The values of PayloadWeaponPropertiesContainer's DetonateMultiEffect.
enum PayloadDetonationKind : int32_t
{
    kPayloadDetonateRandom = 0,
    kPayloadDetonateNormal = 1,
    kPayloadDetonateFire = 2,
    kPayloadDetonateClusters = 3,
    kPayloadDetonateBigPush = 4,
};

struct PayloadExplosionValues
{
    XVector3 DamageEpicentre{0.0f, 0.0f, 0.0f};
    XVector3 ImpulseEpicentre{0.0f, 0.0f, 0.0f};
    XVector3 Direction{0.0f, 0.0f, 0.0f};
    float GribDamageMagnitude = 0.0f;
    float ImpulseMagnitude = 0.0f;
    float GribDamageRadius = 0.0f;
    float LandDamageRadius = 0.0f;
    float ImpulseRadius = 0.0f;
    int32_t SourceCode = 0;
};

// The multiplier for a random draw: 1 without power-up, else (draw mod maxPowerUp) + 1.
uint32_t PayloadPowerUpMultiplier(uint32_t maxPowerUp, uint32_t randomDraw);

// The explosion's values. weaponName is the property record's inventory id ("kWeaponCluster..."
// and "kWeaponFactory..." names mark their source).
PayloadExplosionValues MakePayloadExplosion(const PayloadWeaponPropertiesContainer& properties, const char* weaponName,
                                            int32_t kind, uint32_t multiplier, const XVector3& position,
                                            const XVector3& direction);

// Broadcasts the explosion as "Explosion" (the land carves, the Gribs take damage and push).
void BroadcastPayloadExplosion(const PayloadExplosionValues& values);
