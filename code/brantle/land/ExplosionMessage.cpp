/*
 * Builds the explosion message and reads it back from a general task message. Construction looks
 * up the message id, copies the arguments into the members, doubles five of them when the game
 * data asks for it, and then publishes the arguments as data values. Readers of the message and
 * readers of the data values can therefore see different strengths for the same explosion.
 */
#include "code/brantle/land/ExplosionMessage.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandWorld.h"
#include "code/brantle/land/LandscapeState.h"
#include "engine/kernel/tasks/MessagePayload.h"

#include <cstdio>

namespace {

uint16_t ExplosionId()
{
    uint16_t id = 0;
    // The id may be asked for before the land messages are registered, so a failed lookup
    // registers them and tries once more. If that fails too, the message carries id 0.
    if (!GetLandMessageId(gMsgExplosion, &id)) {
        RegisterLandMessages();
        if (!GetLandMessageId(gMsgExplosion, &id))
            id = 0;
    }
    return id;
}

} // namespace

ExplosionMessage::ExplosionMessage(const XVector3& damageEpicentre, const XVector3& impulseEpicentre,
                                   const XVector3& direction, float gribDamageMagnitude, float impulseMagnitude,
                                   float gribDamageRadius, float landDamageRadius, float impulseRadius,
                                   int32_t passThrough0, int32_t passThrough1, int32_t passThrough2)
    : TaskMessage(ExplosionId()), m_DamageEpicentre(damageEpicentre), m_ImpulseEpicentre(impulseEpicentre),
      m_Direction(direction), m_GribDamageMagnitude(gribDamageMagnitude), m_ImpulseMagnitude(impulseMagnitude),
      m_GribDamageRadius(gribDamageRadius), m_LandDamageRadius(landDamageRadius),
      m_ImpulseRadius(impulseRadius), m_PassThrough{passThrough0, passThrough1, passThrough2}
{
    int32_t doubleDamage = 0;
    // Only a value of exactly 1 doubles; a failed read or any other number changes nothing. The
    // members are scaled, not the parameters, so a Grib radius of 30 is carried as 60 but
    // published as 30.
    if (ZefSucceeded(ZNGetDataInt("DoubleDamage", &doubleDamage)) && doubleDamage == 1) {
        m_GribDamageMagnitude *= 2.0f;
        m_ImpulseMagnitude *= 2.0f;
        m_GribDamageRadius *= 2.0f;
        m_LandDamageRadius *= 2.0f;
        m_ImpulseRadius *= 2.0f;
    }
    // What the explosion was asked for, before any doubling.
    (void)ZNSetDataVector("Explosion.DamageEpicentre", damageEpicentre);
    (void)ZNSetDataVector("Explosion.ImpulseEpicentre", impulseEpicentre);
    (void)ZNSetDataFloat("Explosion.GribDamageMagnitude", gribDamageMagnitude);
    (void)ZNSetDataFloat("Explosion.ImpulseMagnitude", impulseMagnitude);
    (void)ZNSetDataFloat("Explosion.GribDamageRadius", gribDamageRadius);
    (void)ZNSetDataFloat("Explosion.LandDamageRadius", landDamageRadius);
    (void)ZNSetDataFloat("Explosion.ImpulseRadius", impulseRadius);
    (void)ZNSetDataInt("Explosion.HitIndestructible", 0);
    LandWorld* world = GetLandWorld();
    if (world->IsNetworkLogOn()) {
        char line[128];
        // Logs the epicentre as given; text too long for the buffer is cut off and still ends in a
        // null.
        std::snprintf(line, sizeof(line), "ExplosionMessage DamageEpicentre %f %f %f", double(damageEpicentre.x),
                      double(damageEpicentre.y), double(damageEpicentre.z));
        world->NetworkLog("ExplosionMessage", __LINE__, line);
    }
}

const ExplosionMessage* AsExplosionMessage(const TaskMessage* message)
{
    return ZefMessageAs<ExplosionMessage>(message);
}
