/*
 * Implements the particle emitter record: its four enumerations, the documentation stored with its
 * fields, and a check on what is read. Read hands the record, the stream and CheckEmitter to
 * ZnReadCheckedRecord. CheckEmitter then ties the colour count to the two arrays it indexes and
 * passes the enumerations on to ZnCheckEnumFields. A reason comes back as a field name, and no
 * reason as null. Code that walks the colours of a record accepted by Read can therefore use the
 * count as its bound for both arrays.
 */
#include "code/brantle/data/world/ParticleEmitterContainer.h"

// Each of the four enumerations is declared in the header and implemented here from the same value
// list, so a value added to a list reaches both. GribCollideEnum is implemented here alone
// although ParticleColliderEmitterContainer uses it as well: that class includes the emitter's
// header for the type, and a second implementation there would define the same things twice.
ZN_IMPLEMENT_RECORD_ENUM(ParticleTypeEnum, ZN_PARTICLE_TYPE_ENUM_VALUES)
ZN_IMPLEMENT_RECORD_ENUM(GribCollideEnum, ZN_GRIB_COLLIDE_ENUM_VALUES)
ZN_IMPLEMENT_RECORD_ENUM(LandCollideEnum, ZN_LAND_COLLIDE_ENUM_VALUES)
ZN_IMPLEMENT_RECORD_ENUM(ParticleSceneEnum, ZN_PARTICLE_SCENE_ENUM_VALUES)

// The documentation each field carries in its metadata, as stored.
#define ZN_PARTICLE_EMITTER_CONTAINER_COMMENTS(COMMENT)                                                                \
    COMMENT(Comment, "Description of the emitter. PLEASE FILL THIS IN!")                                               \
    COMMENT(SpriteSet, "Resource ID of the  sprite used to render the perticle")                                       \
    COMMENT(MeshSet, "Array of meshes resource ID's to use for the particles")                                         \
    COMMENT(MeshAnimNodeName,                                                                                          \
            "Animation frame(s) for ZEF mesh particles. Syntax '[loop:]<NodeName1> [+|,[loop:]<NodeName2]...]. To "    \
            "Loop animation start with 'Loop:'. To play animations simultaneously use '+'. To play animations in "     \
            "sequence use ','. Any number of animations can be played")                                                \
    COMMENT(EmitterAcceleration, "Accelaration of the EMITTER")                                                        \
    COMMENT(EmitterAccelerationRandomise, "Accelaration of the EMITTER")                                               \
    COMMENT(EmitterIsAttachedToLand, "If set then the emmiter will die if the land directly below it disappears")      \
    COMMENT(EmitterIsOfInterest, "If set then the current turn will not end until the emitter dies")                   \
    COMMENT(EmitterIsLaunchedFromWeapon, "If set then the emitter will come the end of the weapon")                    \
    COMMENT(EmitterLifeTime, "Lifetime of the emitter (in ms)")                                                        \
    COMMENT(EmitterLifeTimeRandomise, "Lifetime of the emitter (in ms)")                                               \
    COMMENT(EmitterMaxParticles, "Maximum number of particles visible")                                                \
    COMMENT(EmitterNumCollide, "How many of MaxParticles will collide with the ground. VERY EXPENSIVE so keep low!")   \
    COMMENT(EmitterNumSpawn, "Number of particles the emitter will spawn at once")                                     \
    COMMENT(EmitterNumSpawnRadnomise, "Number of particles the emitter will spawn at once")                            \
    COMMENT(EmitterOriginOffset, "Position of the emitter (relative to the emitter's origin)")                         \
    COMMENT(EmitterOriginRandomise, "Position of the emitter (relative to the emitter's origin)")                      \
    COMMENT(EmitterParticleExpireFX, "Particle emitter to spawn when EACH particle expires - EXPENSIVE!")              \
    COMMENT(EmitterParticleFX, "Particle emitter effect to attatch to EACH particle - EXPENSIVE!")                     \
    COMMENT(EmitterSameDirectionAsGrib, "If set then particles will be emitted in the direction the grib is facing")   \
    COMMENT(EmitterSoundFX, "Sound effect to play when the emitter is created ")                                       \
    COMMENT(EmitterSoundFXVolume, "Volume of the Sound effect")                                                        \
    COMMENT(EmitterSpawnFreq, "How frequently the emitter will spawn particles (in ms)")                               \
    COMMENT(EmitterSpawnFreqRansomise, "How frequently the emitter will spawn particles (in ms)")                      \
    COMMENT(EmitterStartDelay, "Delay before the emitter starts emitting prarticles (in ms)")                          \
    COMMENT(EmitterVelocity, "Velocity of the EMITTER")                                                                \
    COMMENT(EmitterVelocityRandomise, "Velocity of the EMITTER")                                                       \
    COMMENT(ParticleAcceleration, "Acceleration of the particles. (Set Y to a negative value for gravity)")            \
    COMMENT(ParticleAccelerationRandomise, "Acceleration of the particles. (Set Y to a negative value for gravity)")   \
    COMMENT(ParticleAlpha, "Initial alpha of the particle ( Between 0 & 1)")                                           \
    COMMENT(ParticleAlphaFadeIn,                                                                                       \
            "Time until the alpha value reaches the value set in the ParticleAlpha files (i.e length of fade in )")    \
    COMMENT(ParticleAlphaVelocity, "How the alpha changes over time. Set to -1 to fade out over lifetime")             \
    COMMENT(ParticleAlphaVelocityDelay, "Delay before alpha velocity is applied (in ms)")                              \
    COMMENT(ParticleAnimationFrame, "Inital Animation frame of the particle")                                          \
    COMMENT(ParticleAnimationFrameRandomise, "Inital Animation frame of the particle")                                 \
    COMMENT(ParticleAnimationSpeed, "Speed to animate (in ms)")                                                        \
    COMMENT(ParticleAnimationSpeedRandomize, "Speed to animate (in ms)")                                               \
    COMMENT(ParticleAttractor, "Position (relative to the emitter origin) that the particles attract towards")         \
    COMMENT(ParticleAttractorRandomise,                                                                                \
            "Position (relative to the emitter origin) that the particles attract towards")                            \
    COMMENT(ParticleAttractorIsActive, "Enable attract to point mode")                                                 \
    COMMENT(ParticleCanEnterWater, "If set to false then particles will expire when they hit the water")               \
    COMMENT(ParticleCollisionFreq,                                                                                     \
            "Which particles collide with the gribs ie Every n particle will do collision detection")                  \
    COMMENT(ParticleCollisionImmuneTime, "Time (in MS) until the particle can re-collide with a grib.")                \
    COMMENT(ParticleCollisionMinAlpha,                                                                                 \
            "If the alpha of the particles is below this value then don't collide with a grib")                        \
    COMMENT(ParticleCollisonRadius, "Size of the collision sphere of the particle")                                    \
    COMMENT(ParticleCollisonRadiusVelocity, "How the collision sphere radius changes over time")                       \
    COMMENT(ParticleColor, "The colours of the particles")                                                             \
    COMMENT(ParticleColorBand,                                                                                         \
            "When to change color. This is a value between 0 & 1 representing the lifetime of the particle")           \
    COMMENT(ParticleExpireShake, "Shake the camera when EACH particle dies")                                           \
    COMMENT(ParticleExpireShakeLength, "Length of the camera shake when EACH particle dies (in MS)")                   \
    COMMENT(ParticleExpireShakeMagnitude, "Strength of the camera shake when EACH particle dies")                      \
    COMMENT(ParticleIsAlternateAcceleration, "If set then particles will come out fast & then quickly slow down")      \
    COMMENT(ParticleIsEffectedByWind, "If set then particles will be blown by the wind")                               \
    COMMENT(ParticleIsSpiral, "If set then particles will spiral upwards")                                             \
    COMMENT(ParticleIsUnderWaterEffect,                                                                                \
            "If set then particles will die when the reach the water level (from under the water")                     \
    COMMENT(ParticleLandCollideType,                                                                                   \
            "What to do when the particle collides with the land (NumCollide must be set too)")                        \
    COMMENT(ParticleLife, "Lifetime of each particle (in ms)")                                                         \
    COMMENT(ParticleLifeRandomise, "Lifetime of each particle (in ms)")                                                \
    COMMENT(ParticleMass, "Mass of the particles")                                                                     \
    COMMENT(ParticleNumColors, "The number of colours in the particle effect")                                         \
    COMMENT(ParticleNumFrames, "Number of animation frames")                                                           \
    COMMENT(ParticleOrientation, "Rotation of the particle (in degrees)")                                              \
    COMMENT(ParticleOrientationRandomise, "Rotation of the particle (in degrees)")                                     \
    COMMENT(ParticleOrientationVelocity, "How the rotation changes over time")                                         \
    COMMENT(ParticleOrientationVelocityRandomise, "How the rotation changes over time")                                \
    COMMENT(ParticleSize, "Size of the particles")                                                                     \
    COMMENT(ParticleSizeOriginIsCenterPoint,                                                                           \
            "If set then the particle will be sizes around it's center point, rather than the bottom left corner")     \
    COMMENT(ParticleSizeRandomise, "Size of the particles")                                                            \
    COMMENT(ParticleSizeVelocity, "How the size changes over time")                                                    \
    COMMENT(ParticleSizeVelocityRandomise, "How the size changes over time")                                           \
    COMMENT(ParticleSizeVelocityDelay, "Delay until the particle starts resizing")                                     \
    COMMENT(ParticleFinalSizeScale,                                                                                    \
            "The size of the particle when it's finshed (dies). This value is a scale factor. eg set to (0.25,0.25) "  \
            "to make it shrink to a quater of it's original size when by the time it dies")                            \
    COMMENT(ParticleSizeFadeIn, "Time taken (in MS) to fade the size of the particles from zero to their actual size") \
    COMMENT(ParticleSizeFadeInDelay, "Don't start fading in the size of the particles until this time")                \
    COMMENT(ParticleRenderScene,                                                                                       \
            "Order in which to render the particles. Scene1 will always be rendered before Scene2 and so on")          \
    COMMENT(ParticleSpiralRadius, "Radius of the spiral effect")                                                       \
    COMMENT(ParticleSpiralRadiusVelocity, "How fast the particles move around the spiral radius")                      \
    COMMENT(ParticleSpiralRadiusSizeVelocity, "How the spiral radius changes over time")                               \
    COMMENT(ParticleVelocity, "Velocity of the particles")
ZN_IMPLEMENT_RECORD_COMMENTS(ParticleEmitterContainer, ZN_PARTICLE_EMITTER_CONTAINER_COMMENTS)
ZN_IMPLEMENT_RECORD(ParticleEmitterContainer, XContainer, ZN_PARTICLE_EMITTER_CONTAINER_FIELDS)

namespace {

// Looks for the first thing wrong with an emitter and returns the name of the field at fault, or
// whatever ZnCheckEnumFields answers once the colours are in order. It only inspects: the record
// is const and nothing is clamped or repaired. The signature, a const XContainer pointer in and a
// C string out, is the one ZnReadCheckedRecord takes as a callback, as with CheckElement for lens
// flares. The unnamed namespace keeps the function local to this source, so other records can have
// a helper of the same name.
const char* CheckEmitter(const XContainer* record)
{
    // The cast is not checked at run time, so the function may only be given a
    // ParticleEmitterContainer or a class derived from it. Read meets this by passing its own
    // object. A ParticleColliderEmitterContainer qualifies too, and the fields used below exist
    // only in the emitter part, so its repeated names do not matter here.
    const auto* emitter = static_cast<const ParticleEmitterContainer*>(record);
    // The field is an int8_t, so it can hold -128 to 127, and a stored count above 127 cannot be
    // represented. Widening it to int32_t keeps the sign, which lets the next test see a negative
    // count as negative before it is compared with the unsigned array sizes.
    int32_t colours = emitter->m_ParticleNumColors;
    // The sign is tested first, so the casts to uint32_t only ever see zero or more; -1 would
    // otherwise turn into 4294967295. The count must fit both arrays, because a colour and the
    // band that times its change are found at the same index. With 3 colours and 2 bands, a count
    // of 3 passes the first comparison, fails the second and is refused, while a count of 2 is
    // accepted. Entries beyond the count are allowed, so the arrays may be longer than it and
    // differ in length. A count of 0 with both arrays empty, the state of an emitter without
    // colours, passes.
    if (colours < 0 || uint32_t(colours) > emitter->m_ParticleColor.GetCount() ||
        uint32_t(colours) > emitter->m_ParticleColorBand.GetCount())
        return "ParticleNumColors";
    // Reached only when the colour count fits, so a record with both a bad count and a bad
    // enumeration reports ParticleNumColors. The emitter's own enumeration fields are EmitterType,
    // ParticleCollisionGribType, ParticleLandCollideType and ParticleRenderScene. None of their
    // lists ends in a counting entry, unlike the lens shapes, so there is no listed value that has
    // to be turned away separately. The result is handed back unchanged, so it has to follow the
    // same convention of a name or null.
    return ZnCheckEnumFields(record);
}

} // namespace

// ParticleColliderEmitterContainer declares no Read of its own and so inherits this one, which
// means its records go through the same colour check. A class derived from the emitter that does
// override Read has to call this one or repeat the check, or the bound on the colour count is no
// longer assured for its records.
ZefResult ParticleEmitterContainer::Read(XObjectInputStream* stream)
{
    // The check is passed as a function instead of being run here first, because it needs the
    // filled record: before reading, the count and both arrays still hold their earlier contents.
    // The helper's result is returned as it is, so the caller of Read learns of a refusal through
    // the ZefResult.
    return ZnReadCheckedRecord(this, stream, &CheckEmitter);
}
