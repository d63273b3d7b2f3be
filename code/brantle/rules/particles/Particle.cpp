/*
 * Computes where a particle is, how it looks and when it ends, from the values it started with.
 * Draw runs the death test, works out the position, bends it for muzzle and attractor, tests it
 * against the water and then fills the slot's entries in the emitter's arrays. When the motion has
 * to change, Rebase or a contact step writes the state of that moment back as a new start.
 * Contacts are predicted by sweeping the land, whose result lies in one shared query that has to
 * be read before the next sweep. A particle therefore needs its position, velocity, acceleration,
 * birth and life before PredictContact is called.
 */
#include "code/brantle/rules/particles/Particle.h"

#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cmath>

namespace {

// Changed in SetAlive alone, so writing m_Alive directly would put the count out.
uint32_t s_LiveParticles = 0;

// Bounce of a particle on the land: restitution and friction.
constexpr float kParticleBounceRestitution = 0.8f;
constexpr float kParticleBounceFriction = 0.8f;

bool ParticleFiniteVector(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Cuts rather than rounds: 0.5 gives 127. The negated test catches NaN too, which fails every
// comparison.
uint8_t ParticleColourByte(float value)
{
    // NaN and out-of-range colours of hostile data stay inside a byte.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return uint8_t(value * 255.0f);
}

// Fraction 0 gives a and 1 gives b; a NaN fraction counts as 0.
ZnColor3f ParticleBlend(const ZnColor3f& a, const ZnColor3f& b, float f)
{
    if (!(f > 0.0f))
        f = 0.0f;
    if (f > 1.0f)
        f = 1.0f;
    return ZnColor3f{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

} // namespace

// Built on the first call and shared by all callers, so each draw shifts the numbers that later
// callers get.
ZefRandom& ParticleEmitterRandom()
{
    static ZefRandom random;
    return random;
}

ZefRandom& ParticleRandom()
{
    static ZefRandom random;
    return random;
}

// Advances one generator and leaves the other alone. Adding or dropping a draw for a logic
// particle shifts the logic generator's sequence for whatever draws after it.
float ParticleDraw(bool logic, ZefRandom& unit)
{
    return logic ? ZefLogicRandomFloat() : unit.NextFloat();
}

uint32_t ParticleDrawInt(bool logic, ZefRandom& unit)
{
    return logic ? ZefLogicRandom() : unit.Next();
}

uint32_t GetLiveParticleCount()
{
    return s_LiveParticles;
}

// A particle destroyed while alive still has to leave the count.
Particle::~Particle()
{
    SetAlive(false);
}

float Particle::Draw01() const
{
    return ParticleDraw(m_UseLogicRandom != 0, ParticleRandom());
}

void Particle::SetAlive(bool alive)
{
    // Without this return a second kill would count the same death twice.
    if (alive == (m_Alive != 0))
        return;
    m_Alive = alive ? 1 : 0;
    if (alive)
        ++s_LiveParticles;
    else if (s_LiveParticles > 0)
        --s_LiveParticles;
}

// Leaves the particle dead with its motion, size and life as they were; the caller fills those in
// and then calls SetAlive(true).
void Particle::Reset(uint32_t now, bool useLogicRandom)
{
    SetAlive(false);
    m_Birth = now;
    m_UseLogicRandom = useLogicRandom ? 1 : 0;
}

void Particle::SetStartPosition(const XVector3& centre, const XVector3& randomise)
{
    const float rx = Draw01();
    const float ry = Draw01();
    const float rz = Draw01();
    m_Position = XVector3{centre.x + (rx - 0.5f) * 2.0f * randomise.x, centre.y + (ry - 0.5f) * 2.0f * randomise.y,
                          centre.z + (rz - 0.5f) * 2.0f * randomise.z};
}

void Particle::SetPosition(const XVector3& position)
{
    m_Position = position;
}

// Value 1000, randomise 200 and a draw of 0.25 give 900. A life that is not finite becomes 0,
// because casting it to an integer is undefined.
void Particle::SetLife(float value, float randomise)
{
    const float life = value + (Draw01() - 0.5f) * 2.0f * randomise;
    m_Life = std::isfinite(life) ? int32_t(life) : 0;
}

// The sum is taken in 64 bits so that a late birth plus a long life does not wrap. Born at 500
// with life 100, the particle is past its life from 600 on.
bool Particle::IsPastLife(uint32_t t, const ParticleEmitterContainer& data) const
{
    return data.m_ParticleLife != kParticleEndless && int64_t(t) >= int64_t(m_Birth) + int64_t(m_Life);
}

void Particle::PositionAt(float age, XVector3* out, const ParticleEmitterContainer& data, XVector3* copy,
                          const XVector3* wind) const
{
    XVector3 at{};
    if (data.m_ParticleIsAlternateAcceleration) {
        const float n = data.m_ParticleAlternateAccelerationN;
        // The factor e is 0 at age 0 and nears n as age grows, for positive n and S, so the
        // particle slows down. With n 100 and S 0.01, age 1 gives 50 and age 3 gives 75.
        // Acceleration, mass and wind play no part in this branch.
        const float e = n - 1.0f / (1.0f / n + age * data.m_ParticleAlternateAccelerationS);
        at = XVector3{m_Position.x + e * m_Velocity.x, m_Position.y + e * m_Velocity.y + age * m_Velocity.y,
                      m_Position.z + e * m_Velocity.z};
    } else {
        XVector3 acceleration = m_Acceleration;
        XVector3 blown{};
        // A wind passed in is used even when the data says the particle ignores wind; the data's
        // switch decides only about the current wind.
        if (wind != nullptr) {
            blown = *wind;
        } else if (data.m_ParticleIsEffectedByWind) {
            GetWindVector(&blown);
        }
        acceleration = XVector3{acceleration.x + blown.x, acceleration.y + blown.y, acceleration.z + blown.z};
        // The usual half a t squared, with the mass as a factor on the acceleration, wind
        // included.
        const float half = data.m_ParticleMass * age * age * 0.5f;
        at = XVector3{m_Position.x + age * m_Velocity.x + half * acceleration.x,
                      m_Position.y + age * m_Velocity.y + half * acceleration.y,
                      m_Position.z + age * m_Velocity.z + half * acceleration.z};
    }
    // The copy is the path without the spiral, so it must be taken before the circle is added.
    if (copy != nullptr)
        *copy = at;
    if (data.m_ParticleIsSpiral) {
        // The radius shrinks by a hundredth of the rate per unit of age: radius 5 and rate 1 reach
        // zero at age 500, and the particle then follows the plain path.
        const float radius = m_SpiralRadius - age * data.m_ParticleSpiralRadiusSizeVelocity * 0.01f;
        if (radius > 0.0f) {
            float sine = 0.0f;
            float cosine = 1.0f;
            ZefDetSinCos(age * m_SpiralRate, sine, cosine);
            at.x += radius * sine;
            at.z += radius * cosine;
        }
    }
    *out = at;
}

void Particle::GetPosition(uint32_t t, XVector3* out, const ParticleEmitterContainer& data, XVector3* copy,
                           const XVector3* wind) const
{
    // Subtracting unsigned and then reading the result as signed keeps the age right when the
    // clock wraps: birth 0xFFFFFFF0 and t 0x10 give 32. A t before the birth gives a negative age.
    PositionAt(float(int32_t(t - m_Birth)), out, data, copy, wind);
}

XVector3 Particle::GetOrientation(uint32_t t) const
{
    const float age = float(int32_t(t - m_Birth));
    return XVector3{m_Orientation.x + age * m_OrientationVelocity.x, m_Orientation.y + age * m_OrientationVelocity.y,
                    m_Orientation.z + age * m_OrientationVelocity.z};
}

// Alpha rises over the fade-in, holds for the delay, then falls. For a negative velocity only the
// sign counts, and the fall is spread to the end of life: alpha 1, fade-in 100, delay 200 and life
// 1000 give 0.5 at age 650. Otherwise the velocity is the loss per unit of age.
float Particle::GetAlpha(uint32_t t, const ParticleEmitterContainer& data) const
{
    const float age = float(int32_t(t - ColourBirth()));
    const float a0 = data.m_ParticleAlpha;
    const float fadeIn = float(data.m_ParticleAlphaFadeIn);
    const float hold = fadeIn + float(data.m_ParticleAlphaVelocityDelay);
    const float v = data.m_ParticleAlphaVelocity;
    float alpha = a0;
    if (age < fadeIn) {
        alpha = a0 * age / fadeIn;
    } else if (age > hold) {
        if (v < 0.0f) {
            const float span = float(ColourLife()) - hold;
            // A life that ends before the fade starts has faded out already.
            alpha = span > 0.0f ? a0 - a0 * (age - hold) / span : 0.0f;
        } else {
            alpha = a0 - v * (age - hold);
        }
    }
    // Written as a negation so that NaN ends as 0 too.
    if (!(alpha > 0.0f))
        return 0.0f;
    return alpha > 1.0f ? 1.0f : alpha;
}

void Particle::GetColour(uint32_t t, ZefColor4ub* out, const ParticleEmitterContainer& data) const
{
    const uint32_t listed = data.m_ParticleColor.GetCount();
    const int32_t asked = data.m_ParticleNumColors > 0 ? data.m_ParticleNumColors : 0;
    // The data's count may exceed the colours listed; the smaller number keeps the indices inside
    // the list. With none, the particle stays white.
    const uint32_t n = listed < uint32_t(asked) ? listed : uint32_t(asked);
    const int32_t life = ColourLife();
    const float u = life > 0 ? float(int32_t(t - ColourBirth())) / float(life) : 1.0f;
    ZnColor3f colour{1.0f, 1.0f, 1.0f};
    if (n == 1) {
        colour = data.m_ParticleColor[0];
    } else if (n == 2) {
        colour = ParticleBlend(data.m_ParticleColor[0], data.m_ParticleColor[1], u);
    } else if (n >= 3) {
        // Colours short of the count asked for: the band rule runs over the colours there are.
        const uint32_t bands = data.m_ParticleColorBand.GetCount();
        // Each band is the point in life where one blend ends and the next begins, and the last
        // blend runs to 1, so n colours need n - 2 bands. With too few bands the surplus colours
        // go unused: four colours and one band use three.
        const uint32_t c = bands + 2 < n ? bands + 2 : n;
        float previous = 0.0f;
        bool found = false;
        for (uint32_t i = 0; i + 2 < c; ++i) {
            const float band = data.m_ParticleColorBand[i];
            if (band > u) {
                // Three colours and a band at 0.25: u 0.125 is halfway from the first to the
                // second. An empty span takes the end colour, which avoids dividing by zero.
                const float span = band - previous;
                colour = ParticleBlend(data.m_ParticleColor[i], data.m_ParticleColor[i + 1],
                                       span > 0.0f ? (u - previous) / span : 1.0f);
                found = true;
                break;
            }
            previous = band;
        }
        // Past the last band the final two colours blend: with that band at 0.25, u 0.625 is
        // halfway between them.
        if (!found && c >= 3) {
            const float last = data.m_ParticleColorBand[c - 3];
            const float span = 1.0f - last;
            colour = ParticleBlend(data.m_ParticleColor[c - 2], data.m_ParticleColor[c - 1],
                                   span > 0.0f ? (u - last) / span : 1.0f);
        } else if (!found) {
            colour = ParticleBlend(data.m_ParticleColor[0], data.m_ParticleColor[1], u);
        }
    }
    *out = ZefColor4ub{ParticleColourByte(colour.r), ParticleColourByte(colour.g), ParticleColourByte(colour.b),
                       ParticleColourByte(GetAlpha(t, data))};
}

uint8_t Particle::GetFrame(uint32_t t, uint32_t frameCount, const ParticleEmitterContainer& data) const
{
    if (frameCount == 0)
        return 0;
    uint8_t frame = data.m_ParticleAnimationFrame;
    if (data.m_ParticleAnimationSpeed != 0) {
        const int32_t age = int32_t(t - m_Birth);
        // m_AnimationSpeed is the time per frame. Speed 50, age 230, start frame 1, four frames
        // and base frame 8 give 4 steps, (4 + 1) % 4 = 1, so frame 9. The guards keep out a
        // division by zero and a negative age.
        const uint32_t steps = m_AnimationSpeed > 0 && age > 0 ? uint32_t(age / m_AnimationSpeed) : 0u;
        const uint32_t frames = data.m_ParticleNumFrames > 0 ? uint32_t(data.m_ParticleNumFrames) : 1u;
        frame = uint8_t(uint8_t((steps + m_StartFrame) % frames) + data.m_ParticleAnimationFrame);
    }
    return frame > frameCount ? uint8_t(frameCount > 255 ? 255 : frameCount) : frame;
}

// The size is zero before the fade-in starts, grows in a line to m_Size, stays there, and changes
// from m_SizeChangeStart to the end of life.
ZefVec2f Particle::SizeAtAge(float age, bool meshShrink, XVector3* growth) const
{
    ZefVec2f size = m_Size;
    if (age < float(m_SizeFadeInStart)) {
        size = ZefVec2f{0.0f, 0.0f};
    } else if (age < float(m_SizeFadeInEnd)) {
        // No division by zero here: this branch needs an age at or after the start and before the
        // end, so the two differ.
        const float f = (age - float(m_SizeFadeInStart)) / float(m_SizeFadeInEnd - m_SizeFadeInStart);
        size = ZefVec2f{m_Size.x * f, m_Size.y * f};
    } else if (age >= float(m_SizeChangeStart)) {
        const float span = float(m_Life) - float(m_SizeChangeStart);
        const float v = span > 0.0f ? (age - float(m_SizeChangeStart)) / span : 1.0f;
        // Both scales at exactly -1, the default, mean that no final size is set and the
        // velocities decide. A negative velocity then shrinks the size to zero at the end of life,
        // whatever its amount.
        if (m_FinalSizeScale.x == -1.0f && m_FinalSizeScale.y == -1.0f) {
            size.x = meshShrink || m_SizeVelocity.x < 0.0f ? (1.0f - v) * m_Size.x : m_Size.x + age * m_SizeVelocity.x;
            size.y = meshShrink || m_SizeVelocity.y < 0.0f ? (1.0f - v) * m_Size.y : m_Size.y + age * m_SizeVelocity.y;
        } else {
            // Size 10 and final scale 2 give 15 halfway through the change.
            size.x = m_Size.x * ((1.0f - v) + v * m_FinalSizeScale.x);
            size.y = m_Size.y * ((1.0f - v) + v * m_FinalSizeScale.y);
        }
    }
    if (growth != nullptr)
        *growth = XVector3{m_Size.x - size.x, m_Size.y - size.y, m_Size.x - size.x};
    return size;
}

ZefVec2f Particle::GetSize(uint32_t t, bool meshShrink, XVector3* growth) const
{
    return SizeAtAge(float(int32_t(t - m_Birth)), meshShrink, growth);
}

float Particle::NormalisedAge(uint32_t t) const
{
    // A life of zero counts as fully aged, which avoids the division.
    return m_Life != 0 ? float(int32_t(t - m_Birth)) / float(m_Life) : 1.0f;
}

void Particle::Realign(uint32_t t, int32_t realignTime, const XVector3& launch, XVector3* position) const
{
    const float age = float(int32_t(t - m_Birth));
    if (realignTime <= 0 || age >= float(realignTime))
        return;
    // The share of the muzzle offset still left: with realignTime 400 it is 0.75 at age 100 and
    // gone at 400. The caller's position is moved, not m_Position, so the true path stays as it
    // was.
    const float f = 1.0f - age / float(realignTime);
    position->x += (launch.x - m_Position.x) * f;
    position->y += (launch.y - m_Position.y) * f;
    position->z += (launch.z - m_Position.z) * f;
}

void Particle::Attract(uint32_t t, const XVector3& centre, const ParticleEmitterContainer& data, ZefRandom& unit,
                       XVector3* position) const
{
    const bool logic = m_UseLogicRandom != 0;
    const XVector3& r = data.m_ParticleAttractorRandomise;
    const XVector3& a = data.m_ParticleAttractor;
    const float rx = ParticleDraw(logic, unit);
    const float ry = ParticleDraw(logic, unit);
    const float rz = ParticleDraw(logic, unit);
    // The target is drawn anew on each call, so a nonzero randomise makes the particle jitter
    // between frames.
    const XVector3 target{centre.x + (rx - 0.5f) * 2.0f * r.x + a.x, centre.y + (ry - 0.5f) * 2.0f * r.y + a.y,
                          centre.z + (rz - 0.5f) * 2.0f * r.z + a.z};
    const float f = NormalisedAge(t);
    position->x += (target.x - position->x) * f;
    position->y += (target.y - position->y) * f;
    position->z += (target.z - position->z) * f;
}

// Ends the particle when its time is up; a dead one is not revived.
bool Particle::Age(uint32_t t, const ParticleEmitterContainer& data)
{
    if (IsPastLife(t, data))
        SetAlive(false);
    return IsAlive();
}

bool Particle::Draw(uint32_t t, ParticleRenderBlock& block, const ParticleEmitterContainer& data)
{
    if (!IsAlive())
        return false;
    const uint32_t i = block.Slot;
    // Ends the particle and switches its slot off, so the emitter does not show the values left
    // there.
    auto disable = [&] {
        SetAlive(false);
        if (block.Enables != nullptr)
            block.Enables[i] = 0;
        return false;
    };
    if (IsPastLife(t, data))
        return disable();
    // Shifts the stored start, so the whole path moves with the locator. Drawing twice with the
    // same block would add the step twice.
    if ((block.Flags & kPEF_FollowLocator) != 0) {
        m_Position.x += block.LocatorCurrent.x - block.LocatorPrevious.x;
        m_Position.y += block.LocatorCurrent.y - block.LocatorPrevious.y;
        m_Position.z += block.LocatorCurrent.z - block.LocatorPrevious.z;
    }
    XVector3 at{};
    GetPosition(t, &at, data);
    // Realign and Attract come before the finite test, so that it covers what they add.
    if ((block.Flags & kPEF_FromWeapon) != 0)
        Realign(t, block.RealignTime, block.LaunchLocation, &at);
    if ((block.Flags & kPEF_Attractor) != 0 && block.AttractorCentre != nullptr)
        Attract(t, *block.AttractorCentre, data, ParticleEmitterRandom(), &at);
    // Data whose motion leaves the numbers (NaN, infinity) ends the particle rather than the picture.
    if (!ParticleFiniteVector(at))
        return disable();
    // An underwater effect dies on leaving the water; others die on entering it unless the data
    // lets them. The block's default level lies so low that nothing counts as wet.
    if ((block.Flags & kPEF_SceneOffset) == 0) {
        const bool wet = block.WaterLevel > at.y;
        if (data.m_ParticleIsUnderWaterEffect ? !wet : (wet && !data.m_ParticleCanEnterWater))
            return disable();
    }
    XVector3 growth{};
    const ZefVec2f size = GetSize(t, block.MeshShrink, &growth);
    // Moves the height by the change in size: a particle shrunk from 10 to 6 is drawn 4 lower. The
    // water test above has used the height without this shift.
    if (data.m_ParticleSizeOriginIsCenterPoint)
        at.y += size.y - m_Size.y;
    if (block.Positions != nullptr)
        block.Positions[i] = at;
    if (block.Colours != nullptr)
        GetColour(t, &block.Colours[i], data);
    if (block.Frames != nullptr)
        block.Frames[i] = GetFrame(t, block.FrameCount, data);
    if (block.Sizes != nullptr)
        block.Sizes[i] = size;
    // A hidden particle lives on and has its slot filled, but is not shown.
    if (block.Enables != nullptr)
        block.Enables[i] = block.Hidden ? 0 : 1;
    if (block.Rotations != nullptr)
        block.Rotations[i] = GetOrientation(t).z;
    return true;
}

// Position, size and orientation are worked out before any member is written, since they depend on
// the old birth and start values. Taking the age off the life keeps the time of death: birth 1000
// and life 500, rebased at 1200, become 1200 and 300, still ending at 1500.
void Particle::Rebase(uint32_t now, const ParticleEmitterContainer& data, const XVector3* wind)
{
    const int32_t age = int32_t(now - m_Birth);
    XVector3 at{};
    PositionAt(float(age), &at, data, nullptr, wind);
    const bool shrink = data.m_SpriteSet.IsEmpty() && data.m_ParticleAlphaVelocity < 0.0f;
    const ZefVec2f size = SizeAtAge(float(age), shrink);
    m_Orientation = GetOrientation(now);
    m_Position = at;
    m_Size = size;
    m_Birth = now;
    m_Life -= age;
}

void ColliderParticle::Reset(uint32_t now, bool useLogicRandom)
{
    // The base must run first, because the initial birth is copied from the m_Birth it sets.
    Particle::Reset(now, useLogicRandom);
    m_InitialBirth = m_Birth;
    m_ContactTime = 0;
    m_PreviousContactOffset = XVector3{};
    m_ContactOffset = XVector3{};
}

void ColliderParticle::Rebase(uint32_t now, const ParticleEmitterContainer& data, const XVector3* wind)
{
    Particle::Rebase(now, data, wind);
    m_ContactBase = m_Position;
}

// Keeps the point from which PredictContact sweeps equal to the start position.
void ColliderParticle::SetStartPosition(const XVector3& centre, const XVector3& randomise)
{
    Particle::SetStartPosition(centre, randomise);
    m_ContactBase = m_Position;
}

void ColliderParticle::SetPosition(const XVector3& position)
{
    Particle::SetPosition(position);
    m_ContactBase = position;
}

void ColliderParticle::SetLife(float value, float randomise)
{
    // The initial life is copied after the random part is in, and stays when a bounce shortens
    // m_Life, so colours do not start over.
    Particle::SetLife(value, randomise);
    m_InitialLife = m_Life;
}

void ColliderParticle::SetBirth(uint32_t t)
{
    m_Birth = t;
    m_InitialBirth = t;
}

// Sweeps one step per unit of life and turns the step hit into a time: birth 1000 and step 250
// give contact at 1250. A contact time of 0 means none is expected, which is also the result for
// no life left, no hit, or a hit at step 0.
void ColliderParticle::PredictContact(const ParticleEmitterContainer& data)
{
    m_ContactTime = 0;
    if (m_Life <= 0)
        return;
    const uint32_t steps = uint32_t(m_Life);
    const float mass = data.m_ParticleMass;
    TrajectorySweep(m_ContactBase, m_Velocity,
                    XVector3{m_Acceleration.x * mass, m_Acceleration.y * mass, m_Acceleration.z * mass}, steps, true, 0,
                    0);
    LandCollisionQuery& query = GetLandCollisionQuery();
    if (!query.IsHit(steps) || query.HitStep == 0)
        return;
    // Hit point and normal are copied out at once, since another sweep would overwrite them. A
    // normal without length is replaced by straight up.
    const XVector3 hit = query.HitPoint;
    XVector3 normal = GetLandContactNormal();
    const float length = normal.Length();
    normal = length > 0.0f ? XVector3{normal.x / length, normal.y / length, normal.z / length} : XVector3{0, 1, 0};
    m_ContactTime = m_Birth + query.HitStep;
    XVector3 at{};
    GetPosition(m_ContactTime, &at, data);
    const ZefVec2f size = GetSize(m_ContactTime, false);
    m_PreviousContactOffset = m_ContactOffset;
    m_ContactBase = hit;
    m_ContactNormal = normal;
    m_ContactOffset = XVector3{hit.x - at.x + size.x, hit.y - at.y + size.y, hit.z - at.z + size.x};
}

// Starts from m_ContactBase, which PredictContact has moved to the hit point, and overwrites the
// shared query.
bool ColliderParticle::IsContactStillThere() const
{
    if (m_Life <= 0)
        return false;
    const uint32_t steps = uint32_t(m_Life);
    TrajectorySweep(m_ContactBase, m_Velocity, m_Acceleration, steps, true, 0, 0);
    return GetLandCollisionQuery().IsHit(steps);
}

// A plain collider has nothing to attach to, so it lives on after stopping in either case.
bool ColliderParticle::StopAtContact(const ParticleEmitterContainer&, bool)
{
    return true;
}

void ColliderParticle::ContactStep(uint32_t t, const ParticleEmitterContainer& data)
{
    // The signed difference keeps the comparison right when the clock wraps.
    if (m_ContactTime == 0 || int32_t(t - m_ContactTime) < 0 || !IsAlive())
        return;
    if (!IsContactStillThere()) {
        m_ContactTime = 0; // the land it was to meet has gone: it flies on
        return;
    }
    switch (int32_t(data.m_ParticleLandCollideType)) {
    case kLC_Bounce: {
        const uint32_t c = m_ContactTime;
        const int32_t d = int32_t(c - m_Birth);
        XVector3 at{};
        // The position needs the velocity from before the bounce, so it is taken before the
        // velocity is changed.
        PositionAt(float(d), &at, data);
        m_Velocity = XVector3{m_Velocity.x + m_Acceleration.x * float(d), m_Velocity.y + m_Acceleration.y * float(d),
                              m_Velocity.z + m_Acceleration.z * float(d)};
        ReflectOffSurface(&m_Velocity, m_ContactNormal, kParticleBounceRestitution, kParticleBounceFriction, 0.0f);
        // Orientation and size are read while the old birth and life still stand; moving these
        // below the birth and life changes would give wrong ages.
        m_Orientation = GetOrientation(c);
        m_Size = SizeAtAge(float(d), false);
        m_Position = at;
        // The new path starts at the contact time, not at t, so a late frame loses no motion. Life
        // 1000 with contact at age 250 leaves 750, and the time of death is unchanged.
        m_Birth = c;
        m_Life -= d;
        m_ContactTime = 0;
        // Looks for the next bounce on the new path; a contact that has already passed waits for
        // the next call.
        if (m_Life > 0)
            PredictContact(data);
        break;
    }
    case kLC_Expire:
        SetAlive(false);
        break;
    case kLC_StopMoving:
    case kLC_StopMovingAndAttach:
        // The position is set first because AttachToLand searches downward from it.
        m_Position = XVector3{m_ContactBase.x + m_ContactOffset.x, m_ContactBase.y + m_ContactOffset.y,
                              m_ContactBase.z + m_ContactOffset.z};
        m_Velocity = XVector3{};
        m_Acceleration = XVector3{};
        // The age starts from zero here with m_Life unchanged, while the colour goes on over the
        // first birth and life.
        m_Birth = t;
        m_ContactTime = 0;
        if (!StopAtContact(data, int32_t(data.m_ParticleLandCollideType) == kLC_StopMovingAndAttach))
            SetAlive(false);
        break;
    default:
        break;
    }
}

bool ColliderParticle::Age(uint32_t t, const ParticleEmitterContainer& data)
{
    // The contact comes first, since it can change the birth and life that the death test reads.
    ContactStep(t, data);
    return Particle::Age(t, data);
}

bool ColliderParticle::Draw(uint32_t t, ParticleRenderBlock& block, const ParticleEmitterContainer& data)
{
    ContactStep(t, data);
    // The base Draw returns for a dead particle without touching its slot, so one ended by the
    // contact is switched off here.
    if (!IsAlive()) {
        if (block.Enables != nullptr)
            block.Enables[block.Slot] = 0;
        return false;
    }
    return Particle::Draw(t, block, data);
}

void AttachingParticle::Reset(uint32_t now, bool useLogicRandom)
{
    ColliderParticle::Reset(now, useLogicRandom);
    m_AttachVoxel = -1;
    m_AttachFrame = -1;
}

bool AttachingParticle::AttachToLand()
{
    // Falls one unit per step with no acceleration, so the step number is also the distance below
    // the particle.
    TrajectorySweep(m_Position, XVector3{0.0f, -1.0f, 0.0f}, XVector3{}, 999, true, 0, 0);
    const LandCollisionQuery& query = GetLandCollisionQuery();
    if (!query.IsHit(998))
        return false;
    m_AttachVoxel = int32_t(query.HitVoxel);
    m_AttachFrame = int32_t(query.HitFrame);
    return true;
}

bool AttachingParticle::StopAtContact(const ParticleEmitterContainer&, bool attach)
{
    // Without a wish to attach, stopping is enough to live; otherwise the search for land decides.
    return !attach || AttachToLand();
}

void AttachingParticle::CheckAttachedVoxel()
{
    if (m_AttachVoxel == -1 || !IsAlive())
        return;
    LandCheckVoxelMessage check{VoxelId(m_AttachVoxel), LandFrameIndex(m_AttachFrame)};
    // The answer comes back through this shared block, so it is cleared before sending: if nothing
    // sets it, the voxel counts as gone and the particle dies.
    GetLandCheckVoxelBlock().Result = 0;
    (void)MessageRegistrationService::SendMessage(&check);
    if (GetLandCheckVoxelBlock().Result == 0)
        SetAlive(false);
}
