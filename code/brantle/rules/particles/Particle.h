#pragma once
// Particle: one particle of an emitter, kept as how it started (position, velocity, acceleration,
// orientation, size and their rates, life, animation) so that its state at any time is a closed
// form of its age: nothing is stepped per frame. ColliderParticle also predicts where its path
// meets the land and bounces, dies or stops there; AttachingParticle can then hold on to the voxel
// it stopped on. Every way of living or dying goes through SetAlive, which keeps the process-wide
// count of living particles. A particle of a logic emitter draws from the logic generator, any
// other from the particle unit's own generator. Main thread only.
#include "code/brantle/land/LandTypes.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/base/ZefSceneValues.h"

#include <cstdint>

class ParticleEmitterContainer;
class ZefRandom;

// Emitter flags a particle looks at (the whole set is ParticleEmitterFlags).
enum ParticleEmitterFlags : uint32_t
{
    kPEF_InfiniteLife = 0x1,
    kPEF_Moving = 0x2,
    kPEF_Colliding = 0x4,
    kPEF_FromWeapon = 0x8,
    kPEF_AtLocator = 0x10,
    kPEF_FollowLocator = 0x20,
    kPEF_FollowTask = 0x40,
    kPEF_Weather = 0x80,
    kPEF_CameraSpace = 0x100,
    kPEF_InFrontOfGrib = 0x200,
    kPEF_Attractor = 0x400,
    kPEF_ScreenBin = 0x800,
    kPEF_LocatorOrientation = 0x1000,
    kPEF_SceneOffset = 0x2000,
};

// "ParticleLife" and "EmitterLifeTime" of this value never end by age.
constexpr uint32_t kParticleEndless = 0xFFFF;

// The generators of the particle unit: one for all emitters, one for all particles, neither
// touching the match.
ZefRandom& ParticleEmitterRandom();
ZefRandom& ParticleRandom();
// [0, 1) from the logic generator or from the given unit generator.
float ParticleDraw(bool logic, ZefRandom& unit);
uint32_t ParticleDrawInt(bool logic, ZefRandom& unit);

// The number of living particles of the process.
uint32_t GetLiveParticleCount();

// What a drawn particle writes, and what of its emitter it reads while drawn.
struct ParticleRenderBlock
{
    uint32_t Slot = 0;
    XVector3* Positions = nullptr;
    ZefColor4ub* Colours = nullptr;
    float* Rotations = nullptr;
    uint8_t* Frames = nullptr;
    ZefVec2f* Sizes = nullptr;
    uint8_t* Enables = nullptr;
    bool Hidden = false;
    uint32_t FrameCount = 0;
    XVector3 LocatorPrevious{};
    XVector3 LocatorCurrent{};
    // The emitter's position: the attractor's centre.
    const XVector3* AttractorCentre = nullptr;
    bool MeshShrink = false;
    // The emitter's flags, "Water.Level", "Payload.TimeUntilRealignment" and the drawn muzzle.
    uint32_t Flags = 0;
    float WaterLevel = -1.0e30f;
    int32_t RealignTime = 0;
    XVector3 LaunchLocation{};
};

class Particle
{
public:
    enum Kind : uint8_t
    {
        kPlain = 0,
        kColliding = 1,
        kAttaching = 2,
    };

    Particle() = default;
    virtual ~Particle();
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;

    virtual Kind GetKind() const { return kPlain; }

    // Dead, born at now, drawing from the logic generator or not.
    virtual void Reset(uint32_t now, bool useLogicRandom);
    // Brought forward to now with the given wind (null: the current wind), so that only its
    // future motion feels a change.
    virtual void Rebase(uint32_t now, const ParticleEmitterContainer& data, const XVector3* wind);
    // The death test at t (the contact step first for colliding particles); whether it lives.
    virtual bool Age(uint32_t t, const ParticleEmitterContainer& data);
    // Draws the particle into slot block.Slot at t; false when it is dead or dies now.
    virtual bool Draw(uint32_t t, ParticleRenderBlock& block, const ParticleEmitterContainer& data);
    virtual void SetStartPosition(const XVector3& centre, const XVector3& randomise);
    virtual void SetPosition(const XVector3& position);
    virtual void SetLife(float value, float randomise);
    void GetPosition(uint32_t t, XVector3* out, const ParticleEmitterContainer& data, XVector3* copy = nullptr,
                     const XVector3* wind = nullptr) const;
    void PositionAt(float age, XVector3* out, const ParticleEmitterContainer& data, XVector3* copy = nullptr,
                    const XVector3* wind = nullptr) const;
    virtual void GetColour(uint32_t t, ZefColor4ub* out, const ParticleEmitterContainer& data) const;
    virtual float GetAlpha(uint32_t t, const ParticleEmitterContainer& data) const;
    // Land contacts; nothing for a plain particle, which never has one.
    virtual void PredictContact(const ParticleEmitterContainer&) {}
    virtual uint32_t GetContactTime() const { return 0; }
    virtual void SetBirth(uint32_t t) { m_Birth = t; }
    // The voxel test of an attached particle after the land changed; nothing for others.
    virtual void CheckAttachedVoxel() {}

    void SetAlive(bool alive);
    bool IsAlive() const { return m_Alive != 0; }
    XVector3 GetOrientation(uint32_t t) const;
    uint8_t GetFrame(uint32_t t, uint32_t frameCount, const ParticleEmitterContainer& data) const;
    // The size at t, and the growth (w0 - width, h0 - height, w0 - width).
    ZefVec2f GetSize(uint32_t t, bool meshShrink, XVector3* growth = nullptr) const;
    ZefVec2f SizeAtAge(float age, bool meshShrink, XVector3* growth = nullptr) const;
    float NormalisedAge(uint32_t t) const;
    // The drawn position moved from the drawn muzzle towards the true path over T ms.
    void Realign(uint32_t t, int32_t realignTime, const XVector3& launch, XVector3* position) const;
    // The drawn position moved towards the attractor around centre over the particle's life.
    void Attract(uint32_t t, const XVector3& centre, const ParticleEmitterContainer& data, ZefRandom& unit,
                 XVector3* position) const;
    float Draw01() const;

    XVector3 m_Position{};
    XVector3 m_Velocity{};
    XVector3 m_Acceleration{};
    XVector3 m_Orientation{};
    XVector3 m_OrientationVelocity{};
    ZefVec2f m_SizeVelocity{0.0f, 0.0f};
    ZefVec2f m_Size{0.0f, 0.0f};
    ZefVec2f m_FinalSizeScale{-1.0f, -1.0f};
    uint16_t m_SizeFadeInEnd = 0;
    uint16_t m_SizeFadeInStart = 0;
    uint16_t m_SizeChangeStart = 0;
    float m_SpiralRadius = 0.0f;
    float m_SpiralRate = 0.0f;
    int32_t m_Life = 0;
    int32_t m_AnimationSpeed = 0;
    uint32_t m_Birth = 0;
    uint8_t m_Alive = 0;
    uint8_t m_StartFrame = 0;
    uint8_t m_UseLogicRandom = 0;

protected:
    // The colour and alpha run over this birth and life (a bounce keeps the first ones).
    virtual uint32_t ColourBirth() const { return m_Birth; }
    virtual int32_t ColourLife() const { return m_Life; }
    // Whether the particle dies of age at t.
    bool IsPastLife(uint32_t t, const ParticleEmitterContainer& data) const;
};

class ColliderParticle : public Particle
{
public:
    Kind GetKind() const override { return kColliding; }
    void Reset(uint32_t now, bool useLogicRandom) override;
    void Rebase(uint32_t now, const ParticleEmitterContainer& data, const XVector3* wind) override;
    bool Age(uint32_t t, const ParticleEmitterContainer& data) override;
    bool Draw(uint32_t t, ParticleRenderBlock& block, const ParticleEmitterContainer& data) override;
    void SetStartPosition(const XVector3& centre, const XVector3& randomise) override;
    void SetPosition(const XVector3& position) override;
    void SetLife(float value, float randomise) override;
    void PredictContact(const ParticleEmitterContainer& data) override;
    uint32_t GetContactTime() const override { return m_ContactTime; }
    void SetBirth(uint32_t t) override;
    bool IsContactStillThere() const;

    XVector3 m_ContactBase{};
    XVector3 m_ContactNormal{};
    XVector3 m_PreviousContactOffset{};
    XVector3 m_ContactOffset{};
    uint32_t m_ContactTime = 0;
    uint32_t m_InitialBirth = 0;
    int32_t m_InitialLife = 0;

protected:
    uint32_t ColourBirth() const override { return m_InitialBirth; }
    int32_t ColourLife() const override { return m_InitialLife; }
    // The contact step at t: what happens when the predicted contact time has come.
    void ContactStep(uint32_t t, const ParticleEmitterContainer& data);
    // Stopping at the contact: true when the particle still lives.
    virtual bool StopAtContact(const ParticleEmitterContainer& data, bool attach);
};

class AttachingParticle : public ColliderParticle
{
public:
    Kind GetKind() const override { return kAttaching; }
    // A particle started again in the slot holds on to nothing yet: a voxel its slot's former
    // particle stuck to must not end it when carved.
    void Reset(uint32_t now, bool useLogicRandom) override;
    // Holds on to the voxel below; false (the particle then dies) without land within 998 units.
    bool AttachToLand();
    void CheckAttachedVoxel() override;

    int32_t m_AttachVoxel = -1;
    int32_t m_AttachFrame = -1;

protected:
    bool StopAtContact(const ParticleEmitterContainer& data, bool attach) override;
};
