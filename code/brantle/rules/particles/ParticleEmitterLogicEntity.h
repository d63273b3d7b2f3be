#pragma once
// ParticleEmitterLogicEntity: a particle effect that is part of the match (gas that poisons, fire
// that burns, light that heals, particles that shove Gribs or raise the water). The particle
// handler makes one for every emitter record whose "ParticleCollisionFreq" is not 0. It runs in the
// 20 ms logic ticks, draws every random number from the logic generator, moves one collision
// sphere along every "ParticleCollisionFreq"-th particle and acts on the Gribs it touches only
// through messages. It draws nothing: when its record has sprites or meshes it announces itself
// ("LogicEntity.Created") and the spawning service gives it a ParticleEmitterGraphicEntity, which
// reads the positions kept here. Main thread only.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/rules/particles/ParticleEmitter.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <array>
#include <cstdint>
#include <vector>

class ParticleEmitterLogicEntity : public LogicEntity, public ParticleEmitter
{
    ZEF_DECLARE_CLASS(ParticleEmitterLogicEntity, LogicEntity, "{1f07296a-22f4-4e99-aae7-695029944e91}")
public:
    static constexpr uint32_t kGribSlots = 16;
    static constexpr int32_t kTickMs = 20;
    // How the particles act on a Grib ("ParticleCollisionGribType").
    enum GribEffect : int32_t
    {
        kEffectStandard = 0,  // damage and impulse
        kEffectExpire = 1,    // the particle also dies
        kEffectLightside = 2, // antidote and lightside; never kills
        kEffectDarkside = 3,  // the water rises
    };

    ParticleEmitterLogicEntity();
    ~ParticleEmitterLogicEntity() override;

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    BaseTask* GetTask() override { return this; }
    void UpdatePosition(Particle* particle, uint32_t t) override;
    bool GetParticlePosition(uint32_t index, XVector3* out) override;

    // What the graphic side reads: 0 nothing, 1 sprites, 2 meshes.
    int32_t GetRenderKind() const { return m_RenderKind; }
    uint32_t GetLastUpdateTime() const { return m_LastUpdateTime; }
    // Where each particle was at the last tick (the attractor applied); valid while it lives.
    const std::vector<XVector3>& GetTickPositions() const { return m_TickPositions; }
    uint32_t GetImmuneUntil(uint32_t slot) const { return slot < kGribSlots ? m_ImmuneUntil[slot] : 0; }
    bool HoldsTheTurn() const { return m_Active.Get() != nullptr; }
    const CollisionObjectHandle& GetCollider() const { return m_Collider; }

protected:
    bool UpdateParticle(uint32_t slot, Particle* particle, uint32_t t) override;
    void OnParticleStarted(uint32_t slot, Particle* particle, uint32_t t) override;
    void OnDeadSlot(uint32_t slot) override;
    void ExpiryPosition(Particle* particle, uint32_t t, XVector3* out) override;

private:
    void Initialise(uint32_t now);
    void CleanUp();
    // The Grib test of one particle slot at t; false when the touch ended the particle.
    bool TouchGribs(uint32_t slot, Particle* particle, uint32_t t);
    void HideDebugBall(uint32_t slot);
    // Stops and leaves at once (a failed start, a timeout, an immediate delete).
    void Leave(const char* trace);
    bool IsOurs(const TaskMessage* message) const;

    MessageInterestHolder m_NewShape;
    MessageInterestHolder m_Delete;
    MessageInterestHolder m_DeleteNow;
    MessageInterestHolder m_TurnStarted;
    CollisionObjectHandle m_Collider;
    ActiveObjectHandle m_Active;
    std::array<uint32_t, kGribSlots> m_ImmuneUntil{};
    std::vector<XVector3> m_TickPositions;
    std::vector<ZefPtr<XGraphicalInstanceCore>> m_DebugBalls;
    bool m_ShowDebug = false;
    bool m_Removed = false;
};

// The balls that show the collision spheres of a record with "ParticleCollisionShowDebug" are made
// by the drawing side, which installs the maker when it is built in (false or null: no ball).
using ParticleDebugBallMaker = bool (*)(ZefPtr<XGraphicalInstanceCore>* ball);
void SetParticleDebugBallMaker(ParticleDebugBallMaker maker);
