// The world-tuning records (particle emitters and effect lists, camera property sets, lens flare,
// water, Gribpot, crates, triggers and flags) against the field tables of their descriptions, with
// the emitters' stored comments; stored in banks and read back, the collider emitter's two fields
// of each doubly declared name kept apart; and emitters and flare elements whose counts or kinds
// would index out of range refused when a bank is read.
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/data/RecordTableChecks.h"
#include "tests/code/brantle/data/world/EfmvRecordClasses.h"

#include "code/brantle/data/world/ChaseCameraPropertiesContainer.h"
#include "code/brantle/data/world/CrateDataContainer.h"
#include "code/brantle/data/world/EffectDetailsContainer.h"
#include "code/brantle/data/world/FlagDataContainer.h"
#include "code/brantle/data/world/FlyCameraPropertiesContainer.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/data/world/LensFlareContainer.h"
#include "code/brantle/data/world/LensFlareElementContainer.h"
#include "code/brantle/data/world/NinjaCameraPropertiesContainer.h"
#include "code/brantle/data/world/OccludingCameraPropertiesContainer.h"
#include "code/brantle/data/world/ParticleColliderEmitterContainer.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/data/world/ParticleMeshNamesContainer.h"
#include "code/brantle/data/world/SimpleCameraContainer.h"
#include "code/brantle/data/world/TrackCameraContainer.h"
#include "code/brantle/data/world/TriggerDataContainer.h"
#include "code/brantle/data/world/WaterPlaneTweaks.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Expected field tables come first, then kClasses ties them to the class objects, and
// RecordClassesUnderTest at the end hands that list out together with the EFMV classes. A derived
// record is checked against a joined table holding its parent's rows followed by its own, so field
// indexes run on across the inheritance. The tests in between build records in code, write them
// through a data manager or the refusal helper, and look at what loading gives. They run once per
// encoding, apart from the name lookup test, which needs no bank.
const ExpectedField kParticleEmitterFields[] = {
    {0, "Comment", "String", "", "", "Description of the emitter. PLEASE FILL THIS IN!"},
    {1, "EmitterType", "Enum", "kNormal", "kNormal"},
    {2, "SpriteSet", "String", "", "", "Resource ID of the  sprite used to render the perticle"},
    {3, "MeshSet", "Array:String", "[]", "[]", "Array of meshes resource ID's to use for the particles"},
    {4, "MeshAnimNodeName", "String", "", "",
     "Animation frame(s) for ZEF mesh particles. Syntax '[loop:]<NodeName1> [+|,[loop:]<NodeName2]...]. To Loop "
     "animation start with 'Loop:'. To play animations simultaneously use '+'. To play animations in sequence use ','. "
     "Any number of animations can be played"},
    {5, "EmitterAcceleration", "Vector3f", "0,0,0", "0,0,0", "Accelaration of the EMITTER"},
    {6, "EmitterAccelerationRandomise", "Vector3f", "0,0,0", "0,0,0", "Accelaration of the EMITTER"},
    {7, "EmitterIsAttachedToLand", "Boolean", "false", "false",
     "If set then the emmiter will die if the land directly below it disappears"},
    {8, "EmitterIsOfInterest", "Boolean", "false", "false",
     "If set then the current turn will not end until the emitter dies"},
    {9, "EmitterIsLaunchedFromWeapon", "Boolean", "false", "false",
     "If set then the emitter will come the end of the weapon"},
    {10, "EmitterLifeTime", "Uint16", "0", "0", "Lifetime of the emitter (in ms)"},
    {11, "EmitterLifeTimeRandomise", "Uint16", "0", "0", "Lifetime of the emitter (in ms)"},
    {12, "EmitterMaxParticles", "Uint16", "0", "0", "Maximum number of particles visible"},
    {13, "EmitterNumCollide", "Uint16", "0", "0",
     "How many of MaxParticles will collide with the ground. VERY EXPENSIVE so keep low!"},
    {14, "EmitterNumSpawn", "Uint16", "0", "0", "Number of particles the emitter will spawn at once"},
    {15, "EmitterNumSpawnRadnomise", "Uint16", "0", "0", "Number of particles the emitter will spawn at once"},
    {16, "EmitterOriginOffset", "Vector3f", "0,0,0", "0,0,0",
     "Position of the emitter (relative to the emitter's origin)"},
    {17, "EmitterOriginRandomise", "Vector3f", "0,0,0", "0,0,0",
     "Position of the emitter (relative to the emitter's origin)"},
    {18, "EmitterParticleExpireFX", "String", "", "",
     "Particle emitter to spawn when EACH particle expires - EXPENSIVE!"},
    {19, "EmitterParticleFX", "String", "", "", "Particle emitter effect to attatch to EACH particle - EXPENSIVE!"},
    {20, "EmitterSameDirectionAsGrib", "Boolean", "false", "false",
     "If set then particles will be emitted in the direction the grib is facing"},
    {21, "EmitterSoundFX", "String", "", "", "Sound effect to play when the emitter is created "},
    {22, "EmitterSoundFXVolume", "Float32", "1.0", "1.0", "Volume of the Sound effect"},
    {23, "EmitterSpawnFreq", "Uint16", "0", "0", "How frequently the emitter will spawn particles (in ms)"},
    {24, "EmitterSpawnFreqRansomise", "Uint16", "0", "0", "How frequently the emitter will spawn particles (in ms)"},
    {25, "EmitterSpawnSizeVelocity", "Vector2f", "0,0", "0,0"},
    {26, "EmitterStartDelay", "Uint16", "0", "0", "Delay before the emitter starts emitting prarticles (in ms)"},
    {27, "EmitterVelocity", "Vector3f", "0,0,0", "0,0,0", "Velocity of the EMITTER"},
    {28, "EmitterVelocityRandomise", "Vector3f", "0,0,0", "0,0,0", "Velocity of the EMITTER"},
    {29, "ParticleAcceleration", "Vector3f", "0,0,0", "0,0,0",
     "Acceleration of the particles. (Set Y to a negative value for gravity)"},
    {30, "ParticleAccelerationRandomise", "Vector3f", "0,0,0", "0,0,0",
     "Acceleration of the particles. (Set Y to a negative value for gravity)"},
    {31, "ParticleAlpha", "Float32", "0", "0", "Initial alpha of the particle ( Between 0 & 1)"},
    {32, "ParticleAlphaFadeIn", "Uint16", "0", "0",
     "Time until the alpha value reaches the value set in the ParticleAlpha files (i.e length of fade in )"},
    {33, "ParticleAlphaVelocity", "Float32", "0", "0",
     "How the alpha changes over time. Set to -1 to fade out over lifetime"},
    {34, "ParticleAlphaVelocityDelay", "Uint16", "0", "0", "Delay before alpha velocity is applied (in ms)"},
    {35, "ParticleAlternateAccelerationN", "Float32", "0", "0"},
    {36, "ParticleAlternateAccelerationS", "Float32", "0", "0"},
    {37, "ParticleAnimationFrame", "Uint8", "0", "0", "Inital Animation frame of the particle"},
    {38, "ParticleAnimationFrameRandomise", "Uint8", "0", "0", "Inital Animation frame of the particle"},
    {39, "ParticleAnimationSpeed", "Uint16", "0", "0", "Speed to animate (in ms)"},
    {40, "ParticleAnimationSpeedRandomize", "Uint16", "0", "0", "Speed to animate (in ms)"},
    {41, "ParticleAttractor", "Vector3f", "0,0,0", "0,0,0",
     "Position (relative to the emitter origin) that the particles attract towards"},
    {42, "ParticleAttractorRandomise", "Vector3f", "0,0,0", "0,0,0",
     "Position (relative to the emitter origin) that the particles attract towards"},
    {43, "ParticleAttractorIsActive", "Boolean", "false", "false", "Enable attract to point mode"},
    {44, "ParticleCanEnterWater", "Boolean", "false", "false",
     "If set to false then particles will expire when they hit the water"},
    {45, "ParticleCollisionFreq", "Uint16", "0", "0",
     "Which particles collide with the gribs ie Every n particle will do collision detection"},
    {46, "ParticleCollisionImmuneTime", "Uint16", "0", "0",
     "Time (in MS) until the particle can re-collide with a grib."},
    {47, "ParticleCollisionMinAlpha", "Float32", "0", "0",
     "If the alpha of the particles is below this value then don't collide with a grib"},
    {48, "ParticleCollisonRadius", "Float32", "0", "0", "Size of the collision sphere of the particle"},
    {49, "ParticleCollisonRadiusOffset", "Vector3f", "0,0,0", "0,0,0"},
    {50, "ParticleCollisonRadiusVelocity", "Float32", "0", "0", "How the collision sphere radius changes over time"},
    {51, "ParticleCollisionShowDebug", "Boolean", "false", "false"},
    {52, "ParticleCollisionGribDamageMagnitude", "Uint8", "0", "0"},
    {53, "ParticleCollisionGribImpulseMagnitude", "Float32", "0", "0"},
    {54, "ParticleCollisionGribImpulseYMagnitude", "Float32", "0", "0"},
    {55, "ParticleCollisionGribPoisonMagnitude", "Uint8", "0", "0"},
    {56, "ParticleCollisionGribType", "Enum", "kGCL_Standard", "kGCL_Standard"},
    {57, "ParticleColor", "Array:Color3f", "[]", "[]", "The colours of the particles"},
    {58, "ParticleColorBand", "Array:Float32", "[]", "[]",
     "When to change color. This is a value between 0 & 1 representing the lifetime of the particle"},
    {59, "ParticleExpireShake", "Boolean", "false", "false", "Shake the camera when EACH particle dies"},
    {60, "ParticleExpireShakeLength", "Uint16", "0", "0", "Length of the camera shake when EACH particle dies (in MS)"},
    {61, "ParticleExpireShakeMagnitude", "Float32", "0", "0", "Strength of the camera shake when EACH particle dies"},
    {62, "ParticleIsAlternateAcceleration", "Boolean", "false", "false",
     "If set then particles will come out fast & then quickly slow down"},
    {63, "ParticleIsEffectedByWind", "Boolean", "false", "false", "If set then particles will be blown by the wind"},
    {64, "ParticleIsSpiral", "Boolean", "false", "false", "If set then particles will spiral upwards"},
    {65, "ParticleIsUnderWaterEffect", "Boolean", "false", "false",
     "If set then particles will die when the reach the water level (from under the water"},
    {66, "ParticleLandCollideType", "Enum", "kLC_None", "kLC_None",
     "What to do when the particle collides with the land (NumCollide must be set too)"},
    {67, "ParticleLife", "Uint16", "0", "0", "Lifetime of each particle (in ms)"},
    {68, "ParticleLifeRandomise", "Uint16", "0", "0", "Lifetime of each particle (in ms)"},
    {69, "ParticleMass", "Float32", "0", "0", "Mass of the particles"},
    {70, "ParticleNumColors", "Int8", "0", "0", "The number of colours in the particle effect"},
    {71, "ParticleNumFrames", "Int8", "0", "0", "Number of animation frames"},
    {72, "ParticleOrientation", "Vector3f", "0,0,0", "0,0,0", "Rotation of the particle (in degrees)"},
    {73, "ParticleOrientationRandomise", "Vector3f", "0,0,0", "0,0,0", "Rotation of the particle (in degrees)"},
    {74, "ParticleOrientationVelocity", "Vector3f", "0,0,0", "0,0,0", "How the rotation changes over time"},
    {75, "ParticleOrientationVelocityRandomise", "Vector3f", "0,0,0", "0,0,0", "How the rotation changes over time"},
    {76, "ParticleSize", "Vector2f", "0,0", "0,0", "Size of the particles"},
    {77, "ParticleSizeOriginIsCenterPoint", "Boolean", "false", "false",
     "If set then the particle will be sizes around it's center point, rather than the bottom left corner"},
    {78, "ParticleSizeRandomise", "Float32", "0", "0", "Size of the particles"},
    {79, "ParticleSizeVelocity", "Vector2f", "0,0", "0,0", "How the size changes over time"},
    {80, "ParticleSizeVelocityRandomise", "Vector2f", "0,0", "0,0", "How the size changes over time"},
    {81, "ParticleSizeVelocityDelay", "Uint16", "0", "0", "Delay until the particle starts resizing"},
    {82, "ParticleSizeVelocityDelayRandomise", "Uint16", "0", "0"},
    {83, "ParticleFinalSizeScale", "Vector2f", "0,0", "0,0",
     "The size of the particle when it's finshed (dies). This value is a scale factor. eg set to (0.25,0.25) to make "
     "it shrink to a quater of it's original size when by the time it dies"},
    {84, "ParticleFinalSizeScaleRandomise", "Float32", "0", "0"},
    {85, "ParticleSizeFadeIn", "Uint16", "0", "0",
     "Time taken (in MS) to fade the size of the particles from zero to their actual size"},
    {86, "ParticleSizeFadeInRandomize", "Uint16", "0", "0"},
    {87, "ParticleSizeFadeInDelay", "Uint16", "0", "0",
     "Don't start fading in the size of the particles until this time"},
    {88, "ParticleSizeFadeInDelayRandomize", "Uint16", "0", "0"},
    {89, "ParticleRenderScene", "Enum", "kPS_Default", "kPS_Default",
     "Order in which to render the particles. Scene1 will always be rendered before Scene2 and so on"},
    {90, "ParticleSpiralRadius", "Float32", "0", "0", "Radius of the spiral effect"},
    {91, "ParticleSpiralRadiusRandomise", "Float32", "0", "0"},
    {92, "ParticleSpiralRadiusVelocity", "Float32", "0", "0", "How fast the particles move around the spiral radius"},
    {93, "ParticleSpiralRadiusVelocityRandomise", "Float32", "0", "0"},
    {94, "ParticleSpiralRadiusSizeVelocity", "Float32", "0", "0", "How the spiral radius changes over time"},
    {95, "ParticleVelocity", "Vector3f", "0,0,0", "0,0,0", "Velocity of the particles"},
    {96, "ParticleVelocityRandomise", "Vector3f", "0,0,0", "0,0,0"},
    {97, "ParticleVelocityIsNormalised", "Boolean", "false", "false"},
};

// Indexes go on from the emitter's last one, 97, because a derived class numbers its fields after
// those it inherits. Two names here, ParticleCollisonRadius and ParticleCollisonRadiusOffset, also
// stand in the emitter's table at 48 and 49. The other ten are spelled with Collide where the
// emitter has Collision or Collison, so they are separate names. The spelling matters: lookup by
// name and the XML tags both use this exact text.
const ExpectedField kParticleColliderOwnFields[] = {
    {98, "ParticleCollideFreq", "Uint16", "0", "0",
     "Which particles collide with the gribs ie Every n particle will do collision detection"},
    {99, "ParticleCollideImmuneTime", "Uint16", "0", "0",
     "Time (in MS) until the particle can re-collide with a grib."},
    {100, "ParticleCollideMinAlpha", "Float32", "0", "0",
     "If the alpha of the particles is below this value then don't collide with a grib"},
    {101, "ParticleCollisonRadius", "Float32", "0", "0", "Size of the collision sphere of the particle"},
    {102, "ParticleCollisonRadiusOffset", "Vector3f", "0,0,0", "0,0,0"},
    {103, "ParticleCollideRadiusVelocity", "Float32", "0", "0", "How the collision sphere radius changes over time"},
    {104, "ParticleCollideShowDebug", "Boolean", "false", "false"},
    {105, "ParticleCollideGribDamageMagnitude", "Uint8", "0", "0"},
    {106, "ParticleCollideGribImpulseMagnitude", "Float32", "0", "0"},
    {107, "ParticleCollideGribImpulseYMagnitude", "Float32", "0", "0"},
    {108, "ParticleCollideGribPoisonMagnitude", "Uint8", "0", "0"},
    {109, "ParticleCollideGribType", "Enum", "kGCL_Standard", "kGCL_Standard"},
};

// Indexes start at 0 because the class derives straight from XContainer. ViewPoint is an array of
// vectors whose expected default is empty, and MinTimeBetweenCuts is an unsigned integer among
// floats.
const ExpectedField kTrackCameraFields[] = {
    {0, "Camera2ObjectDistance", "Float32", "0", "0"},
    {1, "LookSpeed", "Float32", "0", "0"},
    {2, "UpSpeed", "Float32", "0", "0"},
    {3, "ZoomSpeed", "Float32", "0", "0"},
    {4, "MinPreferredDistance", "Float32", "0", "0"},
    {5, "MinPosition", "Float32", "0", "0"},
    {6, "MinTimeBetweenCuts", "Uint32", "0", "0"},
    {7, "ViewPoint", "Array:Vector3f", "[]", "[]"},
    {8, "CutWhenStartOffScreen", "Boolean", "false", "false"},
};

// The rows read left to right, two to a line, and the index column must stay unbroken from 0 to
// 33. The chase camera inherits these 34 fields and numbers its own from 34, so a field added here
// also moves the index in kChaseCameraOwnFields.
const ExpectedField kOccludingCameraFields[] = {
    {0, "AntiGimScale", "Float32", "0", "0"},         {1, "DblHitThres", "Int32", "0", "0"},
    {2, "DefaultHeight", "Float32", "0", "0"},        {3, "DistFromObject", "Float32", "0", "0"},
    {4, "HeightSpeed", "Float32", "0", "0"},          {5, "LkAboveSpdScale", "Float32", "0", "0"},
    {6, "LookAboveObject", "Float32", "0", "0"},      {7, "LookAheadScale", "Float32", "0", "0"},
    {8, "LookAheadSpeed", "Float32", "0", "0"},       {9, "LookUpdateSpeed", "Float32", "0", "0"},
    {10, "MaxHeight", "Float32", "0", "0"},           {11, "MaxLkAheadDist", "Float32", "0", "0"},
    {12, "MaxLookAboveObj", "Float32", "0", "0"},     {13, "MinHeight", "Float32", "0", "0"},
    {14, "MinLookAt", "Float32", "0", "0"},           {15, "MinPosition", "Float32", "0", "0"},
    {16, "MinZoomDist", "Float32", "0", "0"},         {17, "MouseXSpeed", "Float32", "0", "0"},
    {18, "MouseYSpeed", "Float32", "0", "0"},         {19, "OccDestSize", "Float32", "0", "0"},
    {20, "OccHeightSpeed", "Float32", "0", "0"},      {21, "OcclusionSize", "Float32", "0", "0"},
    {22, "OccYawSpeed", "Float32", "0", "0"},         {23, "OccZoomInSpeed", "Float32", "0", "0"},
    {24, "OccZoomOutSpeed", "Float32", "0", "0"},     {25, "TimeBeforeZoomOut", "Uint32", "0", "0"},
    {26, "PosUpdateSpeed", "Float32", "0", "0"},      {27, "StartYaw", "Float32", "0", "0"},
    {28, "UpUpdateSpeed", "Float32", "0", "0"},       {29, "YawSpeed", "Float32", "0", "0"},
    {30, "ZoomOffsetDist", "Float32", "0", "0"},      {31, "TailOffset", "Vector3f", "0,0,0", "0,0,0"},
    {32, "HeadOffset", "Vector3f", "0,0,0", "0,0,0"}, {33, "ResetYaw", "Boolean", "false", "false"},
};

// Unlike the camera tables, several defaults here are not zero: a new element has size 200, a
// fade-in of 1 and opaque white as its colour. Type defaults to a named kind, and one of the bad
// records below replaces it with the count enumerator.
const ExpectedField kLensFlareElementFields[] = {
    {0, "Scale", "Float32", "0.0", "0.0"},
    {1, "Size", "Float32", "200.0", "200.0"},
    {2, "FadeIn", "Float32", "1.0", "1.0"},
    {3, "Color", "Color4ub", "255,255,255,255", "255,255,255,255"},
    {4, "Type", "Enum", "kLens_SunGlow", "kLens_SunGlow"},
};

// Elements is an array of containers, so a flare holds other records rather than plain values. Its
// expected default is an empty array, and the element record has its own table above.
const ExpectedField kLensFlareFields[] = {
    {0, "Active", "Boolean", "false", "false"},
    {1, "LensScale", "Float32", "1.0", "1.0"},
    {2, "FocalOffset", "Float32", "1.0", "1.0"},
    {3, "Elements", "Array:Container", "[]", "[]"},
};

// The first 25 colours form a grid of five layers (Glint, Shadow, Blend, Detail, ExtraGlint) by
// five rings (Centre, Inner, Middle, Outer, Rim). The index is layer times five plus ring, so
// DetailMiddleColor is 3 * 5 + 2 = 17. The four resource names, SkyBlendColor and the texture
// scales follow from 25 on and fall outside the grid.
const ExpectedField kWaterPlaneTweaksFields[] = {
    {0, "GlintCentreColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {1, "GlintInnerColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {2, "GlintMiddleColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {3, "GlintOuterColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {4, "GlintRimColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {5, "ShadowCentreColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {6, "ShadowInnerColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {7, "ShadowMiddleColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {8, "ShadowOuterColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {9, "ShadowRimColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {10, "BlendCentreColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {11, "BlendInnerColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {12, "BlendMiddleColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {13, "BlendOuterColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {14, "BlendRimColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {15, "DetailCentreColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {16, "DetailInnerColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {17, "DetailMiddleColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {18, "DetailOuterColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {19, "DetailRimColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {20, "ExtraGlintCentreColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {21, "ExtraGlintInnerColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {22, "ExtraGlintMiddleColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {23, "ExtraGlintOuterColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {24, "ExtraGlintRimColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {25, "GlintResource", "String", "", ""},
    {26, "ShadowResource", "String", "", ""},
    {27, "SkyBlendResource", "String", "", ""},
    {28, "DetailResource", "String", "", ""},
    {29, "SkyBlendColor", "Color4ub", "0,0,0,0", "0,0,0,0"},
    {30, "GlintTextureScaleA", "Float32", "0", "0"},
    {31, "GlintTextureScaleB", "Float32", "0", "0"},
    {32, "ShadowTextureScaleA", "Float32", "0", "0"},
    {33, "ShadowTextureScaleB", "Float32", "0", "0"},
    {34, "DetailTextureScaleA", "Float32", "0", "0"},
    {35, "DetailTextureScaleB", "Float32", "0", "0"},
};

// Two groups share the table: six float scales at 0 to 5, with defaults of 2.0 or 0.5, and 41
// switches at 6 to 46 that default to false. A new record therefore has its scales filled in while
// the switches are off.
const ExpectedField kGribPotFields[] = {
    {0, "PowerScale", "Float32", "2.0", "2.0"},
    {1, "SuperScale", "Float32", "2.0", "2.0"},
    {2, "FallingScale", "Float32", "2.0", "2.0"},
    {3, "SlippyModeScale", "Float32", "2.0", "2.0"},
    {4, "StickyModeScale", "Float32", "0.5", "0.5"},
    {5, "WindScale", "Float32", "0.5", "0.5"},
    {6, "SuperExplosives", "Boolean", "false", "false"},
    {7, "SuperClusters", "Boolean", "false", "false"},
    {8, "SuperFirearms", "Boolean", "false", "false"},
    {9, "SuperAnimals", "Boolean", "false", "false"},
    {10, "SuperHand", "Boolean", "false", "false"},
    {11, "DavidAndGoliath", "Boolean", "false", "false"},
    {12, "FallingHurtsMore", "Boolean", "false", "false"},
    {13, "DoubleDamage", "Boolean", "false", "false"},
    {14, "LotsOfCrates", "Boolean", "false", "false"},
    {15, "SpecialistGribs", "Boolean", "false", "false"},
    {16, "NoRetreatTime", "Boolean", "false", "false"},
    {17, "DoubleHealthCrates", "Boolean", "false", "false"},
    {18, "WindEffectMore", "Boolean", "false", "false"},
    {19, "OneShotOneKill", "Boolean", "false", "false"},
    {20, "EnergyOrEnemy", "Boolean", "false", "false"},
    {21, "CratesOnly", "Boolean", "false", "false"},
    {22, "SlippyMode", "Boolean", "false", "false"},
    {23, "StickyMode", "Boolean", "false", "false"},
    {24, "GribsOnlyDrown", "Boolean", "false", "false"},
    {25, "PermanentGravity", "Boolean", "false", "false"},
    {26, "DisableFlips", "Boolean", "false", "false"},
    {27, "RopingArtilleryGribs", "Boolean", "false", "false"},
    {28, "WindAffectsGuns", "Boolean", "false", "false"},
    {29, "PermanentQuickWalk", "Boolean", "false", "false"},
    {30, "DisableBlimp", "Boolean", "false", "false"},
    {31, "SpawnMineEveryTurn", "Boolean", "false", "false"},
    {32, "RandomDestrucibleTerrain", "Boolean", "false", "false"},
    {33, "HighPowerPetrolBombs", "Boolean", "false", "false"},
    {34, "JusticeMode", "Boolean", "false", "false"},
    {35, "JetpackEndsTurn", "Boolean", "false", "false"},
    {36, "GirdersDontEndTurn", "Boolean", "false", "false"},
    {37, "DeathTouch", "Boolean", "false", "false"},
    {38, "NoParachuteDrops", "Boolean", "false", "false"},
    {39, "MemeroyMode", "Boolean", "false", "false"},
    {40, "VampireMode", "Boolean", "false", "false"},
    {41, "VitalGrib", "Boolean", "false", "false"},
    {42, "SecretSuperWeapons", "Boolean", "false", "false"},
    {43, "DonorCard", "Boolean", "false", "false"},
    {44, "GirdersOnly", "Boolean", "false", "false"},
    {45, "WindAffectsGribs", "Boolean", "false", "false"},
    {46, "GribsJumpOnly", "Boolean", "false", "false"},
};

// Yes-or-no settings such as Parachute, Gravity and Pushable are declared as Int32 with 0 or 1,
// not as Boolean, so their type text must stay Int32. Many defaults are not zero, among them -1
// for Index, both team fields and both lifetimes, so a record that was merely zeroed would not
// match this table.
const ExpectedField kCrateDataFields[] = {
    {0, "Type", "String", "weapon", "weapon"},
    {1, "Contents", "String", "kWeaponBazooka", "kWeaponBazooka"},
    {2, "NumContents", "Int32", "1", "1"},
    {3, "Index", "Int32", "-1", "-1"},
    {4, "LifetimeSec", "Float32", "-1.0", "-1.0"},
    {5, "GroundSnap", "Int32", "0", "0"},
    {6, "Parachute", "Int32", "1", "1"},
    {7, "Spawn", "String", "CrateSpawn", "CrateSpawn"},
    {8, "FallSpeed", "Float32", "0.0", "0.0"},
    {9, "Gravity", "Int32", "1", "1"},
    {10, "TeamDestructible", "Int32", "-1", "-1"},
    {11, "TeamCollectable", "Int32", "-1", "-1"},
    {12, "UXB", "Int32", "0", "0"},
    {13, "Hitpoints", "Int32", "25", "25"},
    {14, "Pushable", "Int32", "1", "1"},
    {15, "RandomSpawnPos", "Int32", "0", "0"},
    {16, "CanDropFromChute", "Int32", "1", "1"},
    {17, "WaitTillLanded", "Int32", "1", "1"},
    {18, "TrackCam", "Int32", "1", "1"},
    {19, "Scale", "Float32", "1.0", "1.0"},
    {20, "Showered", "Int32", "0", "0"},
    {21, "DelayMillisec", "Int32", "0", "0"},
    {22, "LifetimeTurns", "Int32", "-1", "-1"},
    {23, "AddToGribInventory", "Int32", "0", "0"},
    {24, "CustomGraphic", "String", "", ""},
};

// The integer defaults differ from field to field: -1, 0, 1 and 2000 all occur. SheepCollect and
// PayloadCollect start at 2000, while GirderCollect starts at 0 and GribCollect at -1, so these
// rows can't be filled in by copying a neighbour.
const ExpectedField kTriggerDataFields[] = {
    {0, "Spawn", "String", "TriggerSpawn", "TriggerSpawn"},
    {1, "Radius", "Float32", "1.0", "1.0"},
    {2, "Index", "Int32", "-1", "-1"},
    {3, "TeamCollect", "Int32", "-1", "-1"},
    {4, "TeamDestroy", "Int32", "-1", "-1"},
    {5, "HitPoints", "Int32", "1", "1"},
    {6, "SheepCollect", "Int32", "2000", "2000"},
    {7, "PayloadCollect", "Int32", "2000", "2000"},
    {8, "GirderCollect", "Int32", "0", "0"},
    {9, "GribCollect", "Int32", "-1", "-1"},
    {10, "AffectsAI", "Int32", "0", "0"},
};

// A single list of strings, empty by default. It differs from the mesh name table below in the
// field name alone, so the two classes are told apart by name, identifier and class object in
// kClasses.
const ExpectedField kEffectDetailsFields[] = {
    {0, "EffectNames", "Array:String", "[]", "[]"},
};

const ExpectedField kParticleMeshNamesFields[] = {
    {0, "MeshNames", "Array:String", "[]", "[]"},
};

// The one field the chase camera adds. Its index is 34 because the occluding camera's fields take
// 0 to 33; it is joined to them below to give the full table.
const ExpectedField kChaseCameraOwnFields[] = {
    {34, "CutOnRetreat", "Boolean", "false", "false"},
};

// Two rows to a line, indexes 0 to 10. Cut and PauseDuration are the two fields that are not
// floats, so their default texts belong to Boolean and Uint32.
const ExpectedField kFlyCameraFields[] = {
    {0, "LagBehind", "Float32", "0", "0"},      {1, "LookAhead", "Float32", "0", "0"},
    {2, "LookSpeed", "Float32", "0", "0"},      {3, "MinLookAt", "Float32", "0", "0"},
    {4, "MinPosition", "Float32", "0", "0"},    {5, "PosSpeed", "Float32", "0", "0"},
    {6, "UpSpeed", "Float32", "0", "0"},        {7, "Cut", "Boolean", "false", "false"},
    {8, "PosRate", "Float32", "0", "0"},        {9, "PauseDuration", "Uint32", "0", "0"},
    {10, "FinalDistance", "Float32", "0", "0"},
};

// Eleven floats, 0 to 10, with zero as the expected default. Several names, such as YawSpeed and
// MouseXSpeed, also occur in the occluding camera's table, but the classes are unrelated, so the
// indexes differ: YawSpeed is 5 here and 29 there.
const ExpectedField kNinjaCameraFields[] = {
    {0, "DefaultYaw", "Float32", "0", "0"},      {1, "DefaultPitch", "Float32", "0", "0"},
    {2, "PosUpdateSpeed", "Float32", "0", "0"},  {3, "LookUpdateSpeed", "Float32", "0", "0"},
    {4, "DefaultDistance", "Float32", "0", "0"}, {5, "YawSpeed", "Float32", "0", "0"},
    {6, "PitchSpeed", "Float32", "0", "0"},      {7, "MouseXSpeed", "Float32", "0", "0"},
    {8, "MouseYSpeed", "Float32", "0", "0"},     {9, "MaxPitch", "Float32", "0", "0"},
    {10, "ZoomSpeed", "Float32", "0", "0"},
};

const ExpectedField kSimpleCameraFields[] = {
    {0, "PosUpdateSpeed", "Float32", "0", "0"},
    {1, "LookUpdateSpeed", "Float32", "0", "0"},
};

// Both fields are strings with an empty default, so a fresh record names neither a text nor an
// image.
const ExpectedField kFlagDataFields[] = {
    {0, "TextResource", "String", "", ""},
    {1, "TargaName", "String", "", ""},
};

// The parent's rows go first so that position and index agree: 98 emitter rows at 0 to 97, then 12
// collider rows at 98 to 109, 110 in total. Joining happens at run time, and definitions in one
// source file are initialised in order, so this vector and the next must stay above kClasses,
// which uses them.
const std::vector<ExpectedField> kParticleColliderFields =
    JoinFields({kParticleEmitterFields, kParticleColliderOwnFields});
// 34 inherited rows plus one gives 35. The order of the two lists matters here too, since
// CutOnRetreat expects index 34.
const std::vector<ExpectedField> kChaseCameraFields = JoinFields({kOccludingCameraFields, kChaseCameraOwnFields});

// Filled emitters name as many colours as they hold.
void AdjustEmitter(XContainer* record)
{
    // The cast is unchecked, so this hook may be given only to emitter classes; kClasses sets it
    // on the emitter and on the collider derived from it. The count has to agree with both colour
    // arrays: as the bad records below show, naming more colours than there are colours or bands
    // gets the record refused when it is read.
    static_cast<ParticleEmitterContainer*>(record)->SetParticleNumColors(2);
}

// Each row gives the class name, its identifier, the class object, the parent's class object and
// the full field table, with an adjusting hook for the two emitters. The parent is XContainer
// except for the collider emitter and the chase camera, and those two rows must use the joined
// tables, not the own-field ones. A new record class needs its field table above and a row here to
// reach the shared checks.
const ExpectedClass kClasses[] = {
    {"ParticleEmitterContainer", "{F9AD75C4-F359-4F44-A10E-C69271F98EB2}", ParticleEmitterContainer::StaticClass(),
     &XContainer::sClass, kParticleEmitterFields, &AdjustEmitter},
    {"ParticleColliderEmitterContainer", "{ECB7F289-CF41-4498-A6FF-2C23A61D1407}",
     ParticleColliderEmitterContainer::StaticClass(), ParticleEmitterContainer::StaticClass(), kParticleColliderFields,
     &AdjustEmitter},
    {"EffectDetailsContainer", "{885658BF-DBAB-49AC-B9B3-008FCF5E5694}", EffectDetailsContainer::StaticClass(),
     &XContainer::sClass, kEffectDetailsFields},
    {"ParticleMeshNamesContainer", "{84C3D356-4D18-4E18-BCD7-603BB119B182}", ParticleMeshNamesContainer::StaticClass(),
     &XContainer::sClass, kParticleMeshNamesFields},
    {"TrackCameraContainer", "{E746407C-AB92-4641-A171-880E86B8602C}", TrackCameraContainer::StaticClass(),
     &XContainer::sClass, kTrackCameraFields},
    {"OccludingCameraPropertiesContainer", "{51D74BFA-CA52-41A3-ABCB-A0D0F330B512}",
     OccludingCameraPropertiesContainer::StaticClass(), &XContainer::sClass, kOccludingCameraFields},
    {"ChaseCameraPropertiesContainer", "{A6FE8A24-4082-4782-8C5A-798A695CC732}",
     ChaseCameraPropertiesContainer::StaticClass(), OccludingCameraPropertiesContainer::StaticClass(),
     kChaseCameraFields},
    {"FlyCameraPropertiesContainer", "{90B14B7E-56D2-4E88-93E6-CD92007A486D}",
     FlyCameraPropertiesContainer::StaticClass(), &XContainer::sClass, kFlyCameraFields},
    {"NinjaCameraPropertiesContainer", "{5FCB1D58-5CE6-4453-A03C-EC51082B84F3}",
     NinjaCameraPropertiesContainer::StaticClass(), &XContainer::sClass, kNinjaCameraFields},
    {"SimpleCameraContainer", "{D3C5ACB8-95E3-4CCB-8FCE-A9ED3997F989}", SimpleCameraContainer::StaticClass(),
     &XContainer::sClass, kSimpleCameraFields},
    {"LensFlareElementContainer", "{4BE9ED7A-11FC-4B23-932E-7D54575F2060}", LensFlareElementContainer::StaticClass(),
     &XContainer::sClass, kLensFlareElementFields},
    {"LensFlareContainer", "{CB11E1D9-5A6A-40F3-A71E-119A660E84FE}", LensFlareContainer::StaticClass(),
     &XContainer::sClass, kLensFlareFields},
    {"WaterPlaneTweaks", "{A7EFF5DC-D474-43EF-9351-FE812BB7C0EF}", WaterPlaneTweaks::StaticClass(), &XContainer::sClass,
     kWaterPlaneTweaksFields},
    {"GribPotContainer", "{D448836E-4812-4081-ADE8-37DF51A315FF}", GribPotContainer::StaticClass(), &XContainer::sClass,
     kGribPotFields},
    {"CrateDataContainer", "{6339DE08-C416-49F2-B133-B26960B96541}", CrateDataContainer::StaticClass(),
     &XContainer::sClass, kCrateDataFields},
    {"TriggerDataContainer", "{E5DD74B7-7788-4F23-B7D8-D476E80B042E}", TriggerDataContainer::StaticClass(),
     &XContainer::sClass, kTriggerDataFields},
    {"FlagDataContainer", "{E773A429-E48A-4BA4-8671-FF87A3B25802}", FlagDataContainer::StaticClass(),
     &XContainer::sClass, kFlagDataFields},
};

// Looks at the class description alone, without a bank. A name shared by parent and child finds
// the parent's field, so the child's field of that name has to be reached by index.
TEST(ParticleColliderEmitterContainer, NameLookupFindsTheEmittersFieldOfADoubleName)
{
    // A fresh record, so both radius members start at their default of zero and the later change
    // to one of them stands out.
    ZefPtr<ParticleColliderEmitterContainer> collider = NewRecord<ParticleColliderEmitterContainer>();
    XContainerClass* cls = ParticleColliderEmitterContainer::StaticClass();
    // 98 inherited fields plus 12 of its own. This is an ASSERT so that a class with fewer fields
    // ends the test here, before index 101 is used below.
    ASSERT_EQ(cls->GetAllFieldCount(), 110u);
    // 48 is the emitter's index; the collider's field of the same name is 101. Getting 101 here
    // would mean that lookup had begun to prefer the derived class, which changes which member a
    // set by name reaches.
    EXPECT_EQ(cls->FindField("ParticleCollisonRadius")->GetIndex(), 48u);
    EXPECT_EQ(cls->FindField("ParticleCollisonRadiusOffset")->GetIndex(), 49u);
    // Confirms that the second field really carries the same name. Without this the lookups above
    // would prove nothing about doubled names. STREQ compares the characters, not the pointers.
    EXPECT_STREQ(cls->GetField(101)->GetName(), "ParticleCollisonRadius");
    // Setting by name reaches the emitter's member; the collider's own stays.
    ASSERT_EQ(cls->FindField("ParticleCollisonRadius")->SetFromText(collider.Get(), "4.5"), S_OK);
    // The class qualifier is needed: the collider declares a getter of the same name, which hides
    // the emitter's. 4.5 has an exact float value, so plain equality is enough.
    EXPECT_EQ(collider->ParticleEmitterContainer::GetParticleCollisonRadius(), 4.5f);
    // The unqualified call picks the collider's own getter. It still gives the default of zero,
    // which shows that the set by name did not write both members.
    EXPECT_EQ(collider->GetParticleCollisonRadius(), 0.0f);
}

// The parameter is the bank encoding, so a TEST_P on this fixture runs once for each entry of
// kEncodings.
class WorldBankTest : public ::testing::TestWithParam<Encoding>
{
protected:
    // GoogleTest builds a new fixture object for each test, so each run has its own BankFolder
    // object to take paths from.
    BankFolder m_Folder;
};

// A full round trip with four different values, two for each doubled name. If saving or loading
// merged the pair, or swapped its halves, at least one comparison at the end would fail.
TEST_P(WorldBankTest, BothFieldsOfADoubleNameKeepTheirValues)
{
    ZefPtr<XDataResourceManager> source = MakeDataManager();
    ZefPtr<ParticleColliderEmitterContainer> collider = NewRecord<ParticleColliderEmitterContainer>();
    // The qualified call sets the emitter's member and the plain call on the next line sets the
    // collider's. Dropping the qualifier would write the same member twice and leave the emitter's
    // at zero.
    collider->ParticleEmitterContainer::SetParticleCollisonRadius(1.5f);
    collider->SetParticleCollisonRadius(2.5f);
    // The offsets differ in sign as well as size, so the z values compared at the end, 3 and -6,
    // can't be mistaken for each other.
    collider->ParticleEmitterContainer::SetParticleCollisonRadiusOffset(XVector3{1.0f, 2.0f, 3.0f});
    collider->SetParticleCollisonRadiusOffset(XVector3{-4.0f, -5.0f, -6.0f});
    ASSERT_EQ(source->AddResource(XString("Collider"), collider.Get(), 5, 0), S_OK);
    // The extension comes from the encoding under test, while the resource name stays the same
    // across encodings.
    std::string path = m_Folder.Path(std::string("Collider") + GetParam().Extension);
    ASSERT_EQ(source->SaveBank(path.c_str(), 5, GetParam().Flag), S_OK);
    // The text search makes sense for the XML form alone; for other encodings the proof rests on
    // the values read back below.
    if (GetParam().Flag == kADR_XmlFormat) {
        // Both fields are written under their name, the collider's first.
        std::ifstream in(path);
        // The extra parentheses around the first iterator are needed. Without them the line would
        // be parsed as a function declaration and text would not be a string.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The closing bracket is part of the search text on purpose: it keeps the search from
        // stopping at the ParticleCollisonRadiusOffset tag, which begins with the same letters.
        size_t first = text.find("<ParticleCollisonRadius>");
        // Must be an ASSERT: npos is the largest size_t, so first + 1 would wrap to 0 and the next
        // search would start over from the beginning. On failure the whole file text is printed.
        ASSERT_NE(first, std::string::npos) << text;
        // Starting one character past the first hit keeps the search from finding the same tag
        // again.
        size_t second = text.find("<ParticleCollisonRadius>", first + 1);
        ASSERT_NE(second, std::string::npos);
        // The opening tag is 24 characters long, so a cut of 40 leaves 16 for the value. The
        // closing tag alone takes 25, so the cut ends before the next element and can't pick up
        // the other field's number.
        EXPECT_NE(text.substr(first, 40).find("2.5"), std::string::npos) << text.substr(first, 40);
        // The second tag holds the emitter's 1.5, although the emitter's field has the lower
        // index. Code that reads such a file by tag name alone would have to rely on this order to
        // tell the two apart.
        EXPECT_NE(text.substr(second, 40).find("1.5"), std::string::npos) << text.substr(second, 40);
    }

    // A second manager does the loading, so the values checked below come from the file and not
    // from the record still held by source.
    ZefPtr<XDataResourceManager> loaded = MakeDataManager();
    ASSERT_EQ(loaded->LoadBank(path.c_str(), 5, GetParam().Flag), S_OK);
    XContainer* read = nullptr;
    // The record is fetched under the name it was added with. The ASSERT matters because read is
    // still null if nothing was found, and the next line dereferences it.
    ASSERT_EQ(loaded->GetContainer(XString("Collider"), &read), S_OK);
    // The exact class is checked first because the static_cast that follows does no checking of
    // its own. Had the record come back as a plain emitter, reading collider members through it
    // would be undefined.
    ASSERT_EQ(read->GetClass(), ParticleColliderEmitterContainer::StaticClass());
    auto* back = static_cast<ParticleColliderEmitterContainer*>(read);
    // 1.5 and 2.5 are exact in binary, so they survive being written as text and read again
    // without rounding, and exact comparison is right in all encodings.
    EXPECT_EQ(back->ParticleEmitterContainer::GetParticleCollisonRadius(), 1.5f);
    EXPECT_EQ(back->GetParticleCollisonRadius(), 2.5f);
    // Comparing z is enough to tell the two offsets apart, since it is 3 in the emitter's and -6
    // in the collider's.
    EXPECT_EQ(back->ParticleEmitterContainer::GetParticleCollisonRadiusOffset().z, 3.0f);
    EXPECT_EQ(back->GetParticleCollisonRadiusOffset().z, -6.0f);
    // Both managers are reset at the very end, after the last use of the raw pointer obtained from
    // loaded.
    EXPECT_EQ(source->Reset(), S_OK);
    EXPECT_EQ(loaded->Reset(), S_OK);
}

// Covers the fixture's tests wherever they stand in the file, including
// EmitterNamingAllItsColoursIsKept further down, because GoogleTest expands the parameters when it
// starts up. EncodingName supplies the last part of the test name.
INSTANTIATE_TEST_SUITE_P(Encodings, WorldBankTest, ::testing::ValuesIn(kEncodings), EncodingName);

// A stored record whose counts or kinds would index out of range.
struct BadRecord
{
    // Becomes part of the GoogleTest name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* Name;
    // A plain function pointer, which the lambdas below can convert to because they capture
    // nothing. Storing a maker rather than a record delays building until the test runs, and gives
    // each encoding a fresh record.
    ZefPtr<XContainer> (*Make)();
};

// GoogleTest finds this through the argument's namespace and uses it when it prints the parameter,
// also inside the tuple. Without it a failure would show the raw bytes of the struct instead of
// the case name.
void PrintTo(const BadRecord& r, std::ostream* os)
{
    *os << r.Name;
}

// Takes the two array lengths and the named count separately so that a caller can make them
// disagree. The arguments (3, 3, 3) agree, while (2, 3, 3) names a third colour that isn't held.
ZefPtr<ParticleEmitterContainer> EmitterWithColours(uint32_t colours, uint32_t bands, int8_t named)
{
    ZefPtr<ParticleEmitterContainer> emitter = NewRecord<ParticleEmitterContainer>();
    // Edit gives a writable pointer for the requested number of entries. With zero entries the
    // loop below does not run, so the pointer isn't touched.
    ZnColor3f* c = emitter->m_ParticleColor.Edit(colours);
    for (uint32_t i = 0; i < colours; ++i)
        c[i] = ZnColor3f{1.0f, 0.5f, 0.0f};
    // The bands are spread evenly from 0 and stay below 1, the range the field's stored comment
    // gives: three bands become 0, 1/3 and 2/3. The division sits inside the loop, so zero bands
    // causes no division by zero.
    float* b = emitter->m_ParticleColorBand.Edit(bands);
    for (uint32_t i = 0; i < bands; ++i)
        b[i] = float(i) / float(bands);
    // The count is signed and is set without regard to the arrays, which is how the -1 case gets
    // in.
    emitter->SetParticleNumColors(named);
    return emitter;
}

// The colour cases break one condition at a time. (2, 3, 3) has enough bands but too few colours,
// (3, 2, 3) the reverse, and (0, 0, -1) is below zero, which a check of the upper limit alone
// would pass. The remaining cases put an out-of-range value in an enum field of an otherwise fresh
// record.
const BadRecord kBadRecords[] = {
    {"MoreColoursNamedThanHeld", [] { return ZefPtr<XContainer>(EmitterWithColours(2, 3, 3).Get()); }},
    {"MoreColoursNamedThanBands", [] { return ZefPtr<XContainer>(EmitterWithColours(3, 2, 3).Get()); }},
    {"NegativeColourCount", [] { return ZefPtr<XContainer>(EmitterWithColours(0, 0, -1).Get()); }},
    {"RenderSceneBeyondTheScenes",
     [] {
         // A new emitter has no colours and names none, so its colour count can't be the reason
         // for refusal; the scene value is the sole change.
         ZefPtr<ParticleEmitterContainer> emitter = NewRecord<ParticleEmitterContainer>();
         // The explicit cast is what lets a number with no matching scene into the enum field.
         emitter->SetParticleRenderScene(ParticleSceneEnum(6));
         // The returned base pointer is built while the local one is still alive, so the record is
         // held throughout the change of pointer type.
         return ZefPtr<XContainer>(emitter.Get());
     }},
    {"ColliderGribTypeBeyondItsValues",
     [] {
         ZefPtr<ParticleColliderEmitterContainer> collider = NewRecord<ParticleColliderEmitterContainer>();
         // This sets the collider's own field, index 109, not the emitter's
         // ParticleCollisionGribType at 56. The case therefore shows that a derived class checks
         // the fields it adds, not just those it inherits.
         collider->SetParticleCollideGribType(GribCollideEnum(4));
         return ZefPtr<XContainer>(collider.Get());
     }},
    {"FlareElementOfTheCountType",
     [] {
         ZefPtr<LensFlareElementContainer> element = NewRecord<LensFlareElementContainer>();
         // The count enumerator has a name but is not a usable kind. It sits right on the limit,
         // so a check that refused only values greater than the count would let this record
         // through.
         element->SetType(kLens_NumElementTypes);
         return ZefPtr<XContainer>(element.Get());
     }},
};

// The parameter pairs a bad record with an encoding, so a refusal has to hold for each way of
// storing the record, not just one.
class WorldRefusalTest : public ::testing::TestWithParam<std::tuple<BadRecord, Encoding>>
{
protected:
    BankFolder m_Folder;
};

TEST_P(WorldRefusalTest, RecordIsRefused)
{
    // The record is made inside the test body, once per run, so nothing is shared between the runs
    // for different encodings.
    ZefPtr<XContainer> record = std::get<0>(GetParam()).Make();
    EXPECT_TRUE(RecordIsRefusedOnLoad(record.Get(), std::get<1>(GetParam()), m_Folder));
}

// Combine forms the full cross product: the six bad records times the number of encodings. A new
// row in kBadRecords is picked up without further changes.
INSTANTIATE_TEST_SUITE_P(BadRecords, WorldRefusalTest,
                         ::testing::Combine(::testing::ValuesIn(kBadRecords), ::testing::ValuesIn(kEncodings)),
                         [](const ::testing::TestParamInfo<std::tuple<BadRecord, Encoding>>& info) {
                             // Both parts are needed for a unique name, since a bad record occurs
                             // once per encoding and an encoding once per bad record. A name looks
                             // like NegativeColourCount_ followed by the encoding's name.
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

// The counterpart to the refusal tests: a count equal to both array lengths is the largest valid
// one and must load. Without it, a reader that refused emitters with colours outright would still
// pass the colour cases above. It sits on WorldBankTest because the encoding is its sole
// parameter.
TEST_P(WorldBankTest, EmitterNamingAllItsColoursIsKept)
{
    // Three colours, three bands, three named: one step away from the refused (2, 3, 3) and (3, 2,
    // 3), so an off-by-one in the limit shows up here.
    ZefPtr<ParticleEmitterContainer> emitter = EmitterWithColours(3, 3, 3);
    EXPECT_FALSE(RecordIsRefusedOnLoad(emitter.Get(), GetParam(), m_Folder));
}

} // namespace

// Stands outside the unnamed namespace so that it has external linkage and can be called from
// other source files. The span it returns points into the static vector, so it stays valid after
// the call.
std::span<const ExpectedClass> RecordClassesUnderTest()
{
    // Built on the first call and reused afterwards; initialisation of a local static is
    // thread-safe. The vector must be static, because a span owns nothing and would dangle if it
    // viewed an ordinary local.
    static const std::vector<ExpectedClass> classes = [] {
        std::vector<ExpectedClass> all(std::begin(kClasses), std::end(kClasses));
        // The EFMV classes come from their own function and are copied in behind this file's rows,
        // so a caller sees one continuous list.
        std::span<const ExpectedClass> efmv = EfmvRecordClasses();
        all.insert(all.end(), efmv.begin(), efmv.end());
        return all;
    }();
    return classes;
}
