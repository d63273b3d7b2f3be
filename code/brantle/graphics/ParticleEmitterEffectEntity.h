#pragma once
// ParticleEmitterEffectEntity: the ordinary particle effect (smoke, sparks, splashes, debris). It
// carries a ParticleEmitter whose particles only look, draws them as the sprites of one sprite set
// (a particle per sprite), as one mesh each (playing the record's mesh animations) or as the
// strands of a trail (one strand per particle), plays the effect's sound, and answers the graphic
// emitter messages: delete
// (graceful or at once), suspend and resume, each by effect id or for every emitter with id 0. It
// keeps about a fifth of every instance pool free for the rest of the game, ends itself when its
// emitter is done and draws only from the graphics generators. Presentation only.
#include "code/brantle/graphics/ParticleEffectSound.h"
#include "code/brantle/rules/particles/ParticleEmitter.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>
#include <vector>

class TrailGraphicEntity;
class XGraphicalResourceManager;
class XSpriteSetInstance;

// One clip of a particle mesh's animation text ("MeshAnimNodeName").
struct ParticleMeshAnimation
{
    std::string Clip;
    bool Looping = false;
    // After a ",": it blends in over what is left of the clip before it.
    bool FollowsComma = false;
};

class ParticleEmitterEffectEntity : public Entity, public ParticleEmitter
{
    ZEF_DECLARE_CLASS(ParticleEmitterEffectEntity, Entity, "{1e499c81-34d3-4ae9-9035-0f045842495f}")
public:
    // Render kinds.
    enum RenderKind : int32_t
    {
        kRenderNothing = 0,
        kRenderSprites = 1,
        kRenderMeshes = 2,
        kRenderTrail = 3,
    };
    // The share of each instance pool an effect may not take (one step below 0.2).
    static constexpr float kReservedShare = 0.19999999f;

    ParticleEmitterEffectEntity();
    ~ParticleEmitterEffectEntity() override;

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    // The kind a trail emitter gives its trail (a ribbon of 24 samples).
    static constexpr int32_t kTrailKind = 25;

    // The clips of an animation text, left to right: blanks are ignored, "+" and "," end a clip
    // name, ":" ends a prefix, and the prefix "LOOP" (any case) makes the next clip loop.
    static std::vector<ParticleMeshAnimation> ParseMeshAnimations(const char* text);

    // Whether an effect needing that many instances of a kind fits beside the free ones.
    static bool FitsBudget(uint32_t need, uint32_t freeInstances);
    // The scene bin of the effect's sprites or meshes from the resource's default bin.
    static uint32_t SceneBinFor(uint32_t defaultBin, uint32_t flags, const ParticleEmitterContainer& data,
                                float emitterHeight, float waterLevel);

    // Creation at a locator: the effect sits on the named node of the instance (its origin for an
    // empty name) and takes over the caller's locator flags.
    bool AttachToLocator(XGraphicalInstanceCore* instance, const char* locator, uint32_t flags) override;

    BaseTask* GetTask() override { return this; }
    void InitialiseParticle(Particle* particle, uint32_t t, bool countsForCollisions) override;
    void UpdatePosition(Particle* particle, uint32_t t) override;
    bool GetParticlePosition(uint32_t index, XVector3* out) override;
    ZefResult GetLocatorMatrix(XMatrix3* rotation, XVector3* translation) override;

    int32_t GetRenderKind() const { return m_RenderKind; }
    XSpriteSetInstance* GetSprites() const;
    uint32_t GetMeshCount() const { return uint32_t(m_Meshes.size()); }
    bool IsHidden() const { return m_Block.Hidden; }
    void SetHidden(bool hidden) { m_Block.Hidden = hidden; }
    const ParticleEffectSound& GetSound() const { return m_Sound; }
    // The trail of a trail emitter while it lives, or none.
    TrailGraphicEntity* GetTrail() const;

protected:
    bool UpdateParticle(uint32_t slot, Particle* particle, uint32_t t) override;
    void OnParticleStarted(uint32_t slot, Particle* particle, uint32_t t) override;
    void OnDeadSlot(uint32_t slot) override;
    void BeforeWalk(uint32_t t, bool first) override;
    void ExpiryPosition(Particle* particle, uint32_t t, XVector3* out) override;
    uint32_t ExpiryFlags() const override { return m_Flags & kPEF_SceneOffset; }

    // The weather emitter draws its own way on the same state.
    // The start after the emitter part: budget, sprites or meshes; false stops the effect.
    bool SetUpDrawing();
    bool SetUpSprites(const char* resource, uint32_t bin);
    bool SetUpMeshes();
    bool SetUpTrail(const char* spriteSet, XGraphicalResourceManager* resources);
    void PlayMeshAnimations(uint32_t slot);
    // A trail particle's update: drawn, and its place added to its strand.
    bool UpdateTrailParticle(uint32_t slot, Particle* particle, uint32_t t);
    // Draws the particle into the one-sprite scratch (meshes, trails without sprites, nothing drawn).
    bool DrawToScratch(Particle* particle, uint32_t t);
    // Ends the effect: a playing one-shot sound is waited for, a loop is stopped.
    void Finish();
    // Points the render block at the sprite arrays (scratch storage without sprites).
    void PrepareBlock();
    void ReleaseDrawing();
    bool IsOurs(const TaskMessage* message) const;

    ZefPtr<XGraphicalInstanceCore> m_SpriteSet;
    std::vector<ZefPtr<XGraphicalInstanceCore>> m_Meshes;
    ParticleRenderBlock m_Block;
    // One sprite's worth of scratch for particles drawn nowhere.
    XVector3 m_ScratchPosition{};
    ZefColor4ub m_ScratchColour{};
    float m_ScratchRotation = 0.0f;
    uint8_t m_ScratchFrame = 0;
    ZefVec2f m_ScratchSize{};
    uint8_t m_ScratchEnable = 0;
    // The instance and node the effect sits on.
    ZefPtr<XGraphicalInstanceCore> m_LocatorOwner;
    XString m_LocatorName;
    MessageInterestHolder m_NewShape;
    MessageInterestHolder m_Delete;
    MessageInterestHolder m_DeleteNow;
    MessageInterestHolder m_Suspend;
    MessageInterestHolder m_Resume;
    uint32_t m_LastTime = 0;
    bool m_Removed = false;
    ParticleEffectSound m_Sound;
    TaskId m_TrailTask = kNoTask;
    // The trail's pass: time moved on in this update; a particle was born or died in it.
    uint32_t m_TrailTime = 0;
    bool m_TrailAdvanced = false;
    bool m_TrailBroken = false;
    bool m_TrailSprites = false;
};
