#pragma once
// ParticleEmitterGraphicEntity: the picture of a logic particle emitter (ParticleEmitterLogicEntity),
// made by the spawning service as the emitter's child. Every frame it shows the emitter's living
// particles at the frame's time, as the sprites of one sprite set or one mesh each, with their
// colour, size, frame and turn (an attracted particle where the last logic tick put it). It only
// reads the emitter: nothing it does draws a random number of the match or starts, kills or
// changes a particle. It also plays the emitter's sound (a gas cloud's "GasLoop" among them), from
// its first frame until it goes. Presentation only.
#include "code/brantle/graphics/ParticleEffectSound.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <vector>

class ParticleEmitterContainer;
class ParticleEmitterLogicEntity;
class XSpriteSetInstance;

class ParticleEmitterGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(ParticleEmitterGraphicEntity, Entity, "{791bbf60-7198-41e3-a53a-becc197a2993}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    void SetLogicTask(TaskId task) { m_LogicTask = task; }
    TaskId GetLogicTask() const { return m_LogicTask; }
    XSpriteSetInstance* GetSprites() const;
    // The bin of the sprites of an emitter of those flags: 0 in camera space, else the resource's
    // own, or the under-water bin for particles that are or may go under water.
    static uint32_t SceneBinFor(uint32_t defaultBin, uint32_t flags, const ParticleEmitterContainer& data);
    uint32_t GetMeshCount() const { return uint32_t(m_Meshes.size()); }
    const ParticleEffectSound& GetSound() const { return m_Sound; }

private:
    // The emitter, while it lives.
    ParticleEmitterLogicEntity* FindEmitter() const;
    bool SetUp();
    void ReleaseDrawing();

    TaskId m_LogicTask = kNoTask;
    ZefPtr<XGraphicalInstanceCore> m_SpriteSet;
    std::vector<ZefPtr<XGraphicalInstanceCore>> m_Meshes;
    uint32_t m_Count = 0;
    ParticleEffectSound m_Sound;
};
