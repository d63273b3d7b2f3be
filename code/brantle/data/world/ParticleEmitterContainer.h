/*
 * Defines the emitter's data layout: four enumerations, one list of 98 fields and the class
 * generated from them. Data arrives through Read, which verifies it before the emitter is put to
 * use. The enumerations come before the class because its fields are of those types, and
 * GribCollideEnum also serves the derived ParticleColliderEmitterContainer. That class continues
 * the numbering at 98, where the list here stops at 97, so the two lists have to be extended with
 * each other in mind. Every list is expanded here and again in the .cpp.
 */
#pragma once
// ParticleEmitterContainer: one particle emitter as data: what it draws (a sprite set, or meshes),
// how and how often it spawns, the motion, colour bands, size and alpha curves of its particles,
// spirals, attraction, land and water behaviour, camera shake and its sound. Most fields carry a
// "comment" metadata entry that documents them. The particle services run emitters from it.
#include "code/brantle/data/records/GameRecord.h"

// The rows of this list and the three enumeration lists below give names only, so the numbers
// follow the order: kNormal is 0, kSnow 1, kRain 2 and kTrail 3. Adding a value at the end leaves
// the others alone; putting one before kRain would make kRain 3 and change the meaning of any
// number already stored. The first entry of each list is also the value its fields start from, as
// with kNormal for EmitterType, so moving another entry to the front would not change those fields
// but would part the default from zero.
#define ZN_PARTICLE_TYPE_ENUM_VALUES(VALUE)                                                                            \
    VALUE(kNormal)                                                                                                     \
    VALUE(kSnow)                                                                                                       \
    VALUE(kRain)                                                                                                       \
    VALUE(kTrail)
// The field lists use the values without a qualifier, as in kNormal or kLC_None, so the names
// share the scope around the enumeration. The other three lists avoid clashes with prefixes,
// kGCL_, kLC_ and kPS_, whereas the four names here have none, and another enumeration in the same
// scope cannot reuse kNormal or kTrail. The type has to be declared before the emitter class,
// which holds a ParticleTypeEnum by value.
ZN_DECLARE_RECORD_ENUM(ParticleTypeEnum, ZN_PARTICLE_TYPE_ENUM_VALUES)

#define ZN_GRIB_COLLIDE_ENUM_VALUES(VALUE)                                                                             \
    VALUE(kGCL_Standard)                                                                                               \
    VALUE(kGCL_Expire)                                                                                                 \
    VALUE(kGCL_Lightside)                                                                                              \
    VALUE(kGCL_Darkside)
ZN_DECLARE_RECORD_ENUM(GribCollideEnum, ZN_GRIB_COLLIDE_ENUM_VALUES)

#define ZN_LAND_COLLIDE_ENUM_VALUES(VALUE)                                                                             \
    VALUE(kLC_None)                                                                                                    \
    VALUE(kLC_Bounce)                                                                                                  \
    VALUE(kLC_Expire)                                                                                                  \
    VALUE(kLC_StopMoving)                                                                                              \
    VALUE(kLC_StopMovingAndAttach)
ZN_DECLARE_RECORD_ENUM(LandCollideEnum, ZN_LAND_COLLIDE_ENUM_VALUES)

#define ZN_PARTICLE_SCENE_ENUM_VALUES(VALUE)                                                                           \
    VALUE(kPS_Default)                                                                                                 \
    VALUE(kPS_Scene1)                                                                                                  \
    VALUE(kPS_Scene2)                                                                                                  \
    VALUE(kPS_Scene3)                                                                                                  \
    VALUE(kPS_Scene4)                                                                                                  \
    VALUE(kPS_Scene5)
ZN_DECLARE_RECORD_ENUM(ParticleSceneEnum, ZN_PARTICLE_SCENE_ENUM_VALUES)

#define ZN_PARTICLE_EMITTER_CONTAINER_FIELDS(FIELD, ARRAY)                                                             \
    FIELD(0, Comment, XString, "", "")                                                                                 \
    FIELD(1, EmitterType, ParticleTypeEnum, kNormal, kNormal)                                                          \
    FIELD(2, SpriteSet, XString, "", "")                                                                               \
    ARRAY(3, MeshSet, XString)                                                                                         \
    FIELD(4, MeshAnimNodeName, XString, "", "")                                                                        \
    FIELD(5, EmitterAcceleration, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                \
    FIELD(6, EmitterAccelerationRandomise, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))       \
    FIELD(7, EmitterIsAttachedToLand, bool, false, false)                                                              \
    FIELD(8, EmitterIsOfInterest, bool, false, false)                                                                  \
    FIELD(9, EmitterIsLaunchedFromWeapon, bool, false, false)                                                          \
    FIELD(10, EmitterLifeTime, uint16_t, 0, 0)                                                                         \
    FIELD(11, EmitterLifeTimeRandomise, uint16_t, 0, 0)                                                                \
    FIELD(12, EmitterMaxParticles, uint16_t, 0, 0)                                                                     \
    FIELD(13, EmitterNumCollide, uint16_t, 0, 0)                                                                       \
    FIELD(14, EmitterNumSpawn, uint16_t, 0, 0)                                                                         \
    FIELD(15, EmitterNumSpawnRadnomise, uint16_t, 0, 0)                                                                \
    FIELD(16, EmitterOriginOffset, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))               \
    FIELD(17, EmitterOriginRandomise, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))            \
    FIELD(18, EmitterParticleExpireFX, XString, "", "")                                                                \
    FIELD(19, EmitterParticleFX, XString, "", "")                                                                      \
    FIELD(20, EmitterSameDirectionAsGrib, bool, false, false)                                                          \
    FIELD(21, EmitterSoundFX, XString, "", "")                                                                         \
    FIELD(22, EmitterSoundFXVolume, float, 1.0f, 1.0f)                                                                 \
    FIELD(23, EmitterSpawnFreq, uint16_t, 0, 0)                                                                        \
    FIELD(24, EmitterSpawnFreqRansomise, uint16_t, 0, 0)                                                               \
    FIELD(25, EmitterSpawnSizeVelocity, ZnVector2f, (ZnVector2f{0.0f, 0.0f}), (ZnVector2f{0.0f, 0.0f}))                \
    FIELD(26, EmitterStartDelay, uint16_t, 0, 0)                                                                       \
    FIELD(27, EmitterVelocity, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                   \
    FIELD(28, EmitterVelocityRandomise, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))          \
    FIELD(29, ParticleAcceleration, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))              \
    FIELD(30, ParticleAccelerationRandomise, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))     \
    FIELD(31, ParticleAlpha, float, 0.0f, 0.0f)                                                                        \
    FIELD(32, ParticleAlphaFadeIn, uint16_t, 0, 0)                                                                     \
    FIELD(33, ParticleAlphaVelocity, float, 0.0f, 0.0f)                                                                \
    FIELD(34, ParticleAlphaVelocityDelay, uint16_t, 0, 0)                                                              \
    FIELD(35, ParticleAlternateAccelerationN, float, 0.0f, 0.0f)                                                       \
    FIELD(36, ParticleAlternateAccelerationS, float, 0.0f, 0.0f)                                                       \
    FIELD(37, ParticleAnimationFrame, uint8_t, 0, 0)                                                                   \
    FIELD(38, ParticleAnimationFrameRandomise, uint8_t, 0, 0)                                                          \
    FIELD(39, ParticleAnimationSpeed, uint16_t, 0, 0)                                                                  \
    FIELD(40, ParticleAnimationSpeedRandomize, uint16_t, 0, 0)                                                         \
    FIELD(41, ParticleAttractor, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                 \
    FIELD(42, ParticleAttractorRandomise, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))        \
    FIELD(43, ParticleAttractorIsActive, bool, false, false)                                                           \
    FIELD(44, ParticleCanEnterWater, bool, false, false)                                                               \
    FIELD(45, ParticleCollisionFreq, uint16_t, 0, 0)                                                                   \
    FIELD(46, ParticleCollisionImmuneTime, uint16_t, 0, 0)                                                             \
    FIELD(47, ParticleCollisionMinAlpha, float, 0.0f, 0.0f)                                                            \
    FIELD(48, ParticleCollisonRadius, float, 0.0f, 0.0f)                                                               \
    FIELD(49, ParticleCollisonRadiusOffset, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))      \
    FIELD(50, ParticleCollisonRadiusVelocity, float, 0.0f, 0.0f)                                                       \
    FIELD(51, ParticleCollisionShowDebug, bool, false, false)                                                          \
    FIELD(52, ParticleCollisionGribDamageMagnitude, uint8_t, 0, 0)                                                     \
    FIELD(53, ParticleCollisionGribImpulseMagnitude, float, 0.0f, 0.0f)                                                \
    FIELD(54, ParticleCollisionGribImpulseYMagnitude, float, 0.0f, 0.0f)                                               \
    FIELD(55, ParticleCollisionGribPoisonMagnitude, uint8_t, 0, 0)                                                     \
    FIELD(56, ParticleCollisionGribType, GribCollideEnum, kGCL_Standard, kGCL_Standard)                                \
    ARRAY(57, ParticleColor, ZnColor3f)                                                                                \
    ARRAY(58, ParticleColorBand, float)                                                                                \
    FIELD(59, ParticleExpireShake, bool, false, false)                                                                 \
    FIELD(60, ParticleExpireShakeLength, uint16_t, 0, 0)                                                               \
    FIELD(61, ParticleExpireShakeMagnitude, float, 0.0f, 0.0f)                                                         \
    FIELD(62, ParticleIsAlternateAcceleration, bool, false, false)                                                     \
    FIELD(63, ParticleIsEffectedByWind, bool, false, false)                                                            \
    FIELD(64, ParticleIsSpiral, bool, false, false)                                                                    \
    FIELD(65, ParticleIsUnderWaterEffect, bool, false, false)                                                          \
    FIELD(66, ParticleLandCollideType, LandCollideEnum, kLC_None, kLC_None)                                            \
    FIELD(67, ParticleLife, uint16_t, 0, 0)                                                                            \
    FIELD(68, ParticleLifeRandomise, uint16_t, 0, 0)                                                                   \
    FIELD(69, ParticleMass, float, 0.0f, 0.0f)                                                                         \
    FIELD(70, ParticleNumColors, int8_t, 0, 0)                                                                         \
    FIELD(71, ParticleNumFrames, int8_t, 0, 0)                                                                         \
    FIELD(72, ParticleOrientation, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))               \
    FIELD(73, ParticleOrientationRandomise, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))      \
    FIELD(74, ParticleOrientationVelocity, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))       \
    FIELD(75, ParticleOrientationVelocityRandomise, XVector3, (XVector3{0.0f, 0.0f, 0.0f}),                            \
          (XVector3{0.0f, 0.0f, 0.0f}))                                                                                \
    FIELD(76, ParticleSize, ZnVector2f, (ZnVector2f{0.0f, 0.0f}), (ZnVector2f{0.0f, 0.0f}))                            \
    FIELD(77, ParticleSizeOriginIsCenterPoint, bool, false, false)                                                     \
    FIELD(78, ParticleSizeRandomise, float, 0.0f, 0.0f)                                                                \
    FIELD(79, ParticleSizeVelocity, ZnVector2f, (ZnVector2f{0.0f, 0.0f}), (ZnVector2f{0.0f, 0.0f}))                    \
    FIELD(80, ParticleSizeVelocityRandomise, ZnVector2f, (ZnVector2f{0.0f, 0.0f}), (ZnVector2f{0.0f, 0.0f}))           \
    FIELD(81, ParticleSizeVelocityDelay, uint16_t, 0, 0)                                                               \
    FIELD(82, ParticleSizeVelocityDelayRandomise, uint16_t, 0, 0)                                                      \
    FIELD(83, ParticleFinalSizeScale, ZnVector2f, (ZnVector2f{0.0f, 0.0f}), (ZnVector2f{0.0f, 0.0f}))                  \
    FIELD(84, ParticleFinalSizeScaleRandomise, float, 0.0f, 0.0f)                                                      \
    FIELD(85, ParticleSizeFadeIn, uint16_t, 0, 0)                                                                      \
    FIELD(86, ParticleSizeFadeInRandomize, uint16_t, 0, 0)                                                             \
    FIELD(87, ParticleSizeFadeInDelay, uint16_t, 0, 0)                                                                 \
    FIELD(88, ParticleSizeFadeInDelayRandomize, uint16_t, 0, 0)                                                        \
    FIELD(89, ParticleRenderScene, ParticleSceneEnum, kPS_Default, kPS_Default)                                        \
    FIELD(90, ParticleSpiralRadius, float, 0.0f, 0.0f)                                                                 \
    FIELD(91, ParticleSpiralRadiusRandomise, float, 0.0f, 0.0f)                                                        \
    FIELD(92, ParticleSpiralRadiusVelocity, float, 0.0f, 0.0f)                                                         \
    FIELD(93, ParticleSpiralRadiusVelocityRandomise, float, 0.0f, 0.0f)                                                \
    FIELD(94, ParticleSpiralRadiusSizeVelocity, float, 0.0f, 0.0f)                                                     \
    FIELD(95, ParticleVelocity, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                  \
    FIELD(96, ParticleVelocityRandomise, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))         \
    FIELD(97, ParticleVelocityIsNormalised, bool, false, false)

class ParticleEmitterContainer : public XContainer
{
    // Each row becomes a member with m_ before its name, such as m_ParticleNumColors, which
    // CheckEmitter reads directly. Nearly all rows start at zero, false or empty;
    // EmitterSoundFXVolume starts at 1. ParticleCanEnterWater starts false, so by its stored
    // description particles expire on reaching water unless the data says otherwise. Durations are
    // mostly uint16_t milliseconds, which limits EmitterLifeTime to 65535, a little over 65
    // seconds. A field added as number 98 would share that number with ParticleCollideFreq in the
    // derived collider class. Renaming a field changes the name by which the XML reader finds its
    // element.
    ZN_DECLARE_RECORD(ParticleEmitterContainer, XContainer, "{F9AD75C4-F359-4F44-A10E-C69271F98EB2}",
                      ZN_PARTICLE_EMITTER_CONTAINER_FIELDS)
public:
    // Refused when read with an enumeration out of its range, or with ParticleNumColors negative
    // or beyond the entries of ParticleColor or ParticleColorBand.
    ZefResult Read(XObjectInputStream* stream) override;
};
