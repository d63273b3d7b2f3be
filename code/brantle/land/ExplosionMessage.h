#pragma once
// ExplosionMessage: the "Explosion" message that announces every detonation of the game (payloads,
// mines, oil drums, dynamite, air strikes, the land-removing utilities): where the damage and the
// push come from, how strong they are and how far they reach, and how much land goes. The
// landscape carves its frames and the heightmap with it, the Gribs take damage and impulse from
// it, and world objects, cameras and the controller rumble react to it.
//
// Building one reads "DoubleDamage": at 1 the five magnitudes and radii in the message are
// doubled, while the data values it publishes ("Explosion.DamageEpicentre" to
// "Explosion.ImpulseRadius") keep the values as given; it also sets "Explosion.HitIndestructible"
// to 0. The builder broadcasts it (MessageRegistrationService::SendMessage); handlers take it
// from a TaskMessage with AsExplosionMessage, which refuses a record of another kind sent under
// the same name.
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class ExplosionMessage : public TaskMessage
{
public:
    // passThrough: three values carried unchanged (weapons give 1000, 0, 0); the land does not
    // read them.
    ExplosionMessage(const XVector3& damageEpicentre, const XVector3& impulseEpicentre, const XVector3& direction,
                     float gribDamageMagnitude, float impulseMagnitude, float gribDamageRadius, float landDamageRadius,
                     float impulseRadius, int32_t passThrough0, int32_t passThrough1, int32_t passThrough2);

    void GetDamageEpicentre(XVector3* out) const { *out = m_DamageEpicentre; }
    void GetImpulseEpicentre(XVector3* out) const { *out = m_ImpulseEpicentre; }
    void GetDirection(XVector3* out) const { *out = m_Direction; }
    // After the doubling.
    float GetGribDamageMagnitude() const { return m_GribDamageMagnitude; }
    float GetImpulseMagnitude() const { return m_ImpulseMagnitude; }
    float GetGribDamageRadius() const { return m_GribDamageRadius; }
    float GetLandDamageRadius() const { return m_LandDamageRadius; }
    float GetImpulseRadius() const { return m_ImpulseRadius; }

    // Centre of Grib damage and of land removal (world).
    XVector3 m_DamageEpicentre;
    // Centre of the push (world).
    XVector3 m_ImpulseEpicentre;
    // The shot's direction (zero when it has none); it biases the debris.
    XVector3 m_Direction;
    float m_GribDamageMagnitude;
    float m_ImpulseMagnitude;
    float m_GribDamageRadius;
    float m_LandDamageRadius;
    float m_ImpulseRadius;
    int32_t m_PassThrough[3];
};

// The explosion a message carries, or null for a record of another kind (logged once per name).
const ExplosionMessage* AsExplosionMessage(const TaskMessage* message);
