// The named particle effects ("PartTwk"). The ones a match shows most are shaped for what they are
// (ShapedEffects): blasts of three sizes (a fireball, sparks, thrown dirt and a rising smoke), the
// water's splashes (thrown drops and spray, with their sound), the smoke and the Gribs' landing
// dust. Every other effect name the game and its weapons start is a small, short puff, so that
// every effect exists until it gets its own look; the puff's colour hints at the kind of effect:
// explosions orange, smoke grey, water blue, magic violet, the rest white.
// The effects that act on Gribs (poison gas, burning fire) are real: a puff and a logic emitter.
#include "code/brantle/data/world/EffectDetailsContainer.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "tools/databanks/DataBank.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

const char* const kEffects[] = {
    // Shown for effect names that do not begin with "ZN".
    "XXX_PlaceholderPP",
    // Land, Gribs, water.
    "Debris",
    "ZNP_GribDrownPopSplash",
    "ZNP_GribThinking",
    "ZNP_Grib_Hop_Poof",
    "ZNP_Grib_Land_Poof",
    "ZNP_Player_Land_Poof",
    "ZNP_Poof_VLarge",
    "ZNP_WadeRipples",
    "ZNP_WaterSmallSplash",
    "ZNP_WaterSplash",
    "ZNP_StormCloud",
    "ZNP_AbdDamageInd",
    "ZNP_Abductee_Teleport",
    // Explosions.
    "ZNP_ExpiryExplosion",
    "ZNP_ExploCluster",
    "ZNP_ExplosionX_Large",
    "ZNP_ExplosionX_Med",
    "ZNP_Explosion_Mine",
    "ZNP_Explosion_MineMachine",
    "ZNP_Explosion_OilDrum",
    "ZNP_Explosion_Small",
    "ZNP_Explosion_Teleporter",
    // The game-over scene's fireworks, one of five at random.
    "ZNPF_Firework1",
    "ZNPF_Firework2",
    "ZNPF_Firework3",
    "ZNPF_Firework4",
    "ZNPF_Firework5",
    // Weapons and utilities.
    "ZNP_FuseLarge",
    "ZNP_LandMineUpShot",
    "ZNP_MineMachineShot",
    "ZNP_Wep_MuzzleFlash",
    "ZNP_BulletHitLand",
    "ZNP_BulletHitGrib",
    "ZNP_BulletHitWater",
    "ZNP_MeleeHit",
    "ZNP_Wep_Buffalo_OL",
    "ZNP_Wep_DimMak",
    "ZNP_Wep_Donkey",
    "ZNP_Wep_NailTail",
    "ZNP_Wep_Sentry_Fire",
    "ZNP_Wep_Sentry_Hit",
    "ZNP_Wep_Sentry_Warmup",
    "ZNP_Wep_StarburstLighter",
    "ZNP_Wep_StarburstRocket",
    "ZNP_Smoke_ThinBase_Light",
    "ZNP_JetPackStartBase",
    "ZNP_JetpackFire",
    "ZNP_JetpackStartRing",
    "ZNP_BomberTrail",
    "ZNP_IcarusTransform",
    "ZNP_ScouserTransform",
    "ZNP_Scouser_Burst",
    "ZNP_Bubbles_Small",
    "ZNP_BubbleMachineExpire",
    // World objects and the saucer.
    "ZNP_CrateSpawnDropping",
    "ZNP_PickupFX",
    "ZNP_LowGravCrate",
    "ZNP_TelePad",
    "ZNP_Teleport",
    "ZNP_AlienBeamup",
    "ZNP_AlienWarpGate",
    "ZNP_Alien_ABD_Grnd_Effect",
    "ZNP_BeamStartParts",
    // The weapon factory's plasma bolt on the machine.
    "ZNP_PlasmaBomb",
    // The glint on the shop's pile of coins.
    "ZNP_FE_CoinGlint",
};

bool Has(const char* name, const char* part)
{
    return std::strstr(name, part) != nullptr;
}

// The five puffs every placeholder is made of: emitter name, colour, size and spread.
struct Puff
{
    const char* Name;
    float Red, Green, Blue;
    float Size, Spread;
};
const Puff kFire = {"ZNP_Placeholder_Fire", 1.0f, 0.55f, 0.15f, 10.0f, 4.0f};
const Puff kSmoke = {"ZNP_Placeholder_Smoke", 0.6f, 0.6f, 0.6f, 8.0f, 2.0f};
const Puff kWater = {"ZNP_Placeholder_Water", 0.4f, 0.6f, 1.0f, 5.0f, 2.5f};
const Puff kMagic = {"ZNP_Placeholder_Magic", 0.7f, 0.4f, 1.0f, 5.0f, 2.0f};
const Puff kPlain = {"ZNP_Placeholder_Plain", 1.0f, 1.0f, 1.0f, 4.0f, 1.5f};

const Puff& PuffOf(const char* name)
{
    if (Has(name, "Explo") || Has(name, "Fire") || Has(name, "Napalm") || Has(name, "Fuse") || Has(name, "Muzzle"))
        return kFire;
    if (Has(name, "Smoke") || Has(name, "Poof") || Has(name, "Debris") || Has(name, "Trail") || Has(name, "Hit"))
        return kSmoke;
    if (Has(name, "Water") || Has(name, "Splash") || Has(name, "Drown") || Has(name, "Rain") || Has(name, "Bubble") ||
        Has(name, "Ripple"))
        return kWater;
    if (Has(name, "Teleport") || Has(name, "TelePad") || Has(name, "Alien") || Has(name, "Abd") || Has(name, "Beam") ||
        Has(name, "Transform") || Has(name, "Thinking"))
        return kMagic;
    return kPlain;
}

void AddPuff(Bank& bank, const Puff& puff)
{
    ParticleEmitterContainer* e = bank.AddNew<ParticleEmitterContainer>(puff.Name);
    e->m_Comment = "placeholder: a short puff";
    e->m_SpriteSet = "Particle.Puff";
    e->m_EmitterLifeTime = 200;
    e->m_EmitterMaxParticles = 12;
    e->m_EmitterNumSpawn = 12;
    e->m_EmitterVelocityRandomise = {0.05f, 0.05f, 0.05f};
    e->m_EmitterVelocity = {0.0f, 0.03f, 0.0f};
    // Particles spread from the centre and drift up (units per 100 ms), growing as they fade.
    e->m_ParticleVelocity = {0.0f, 1.0f, 0.0f};
    e->m_ParticleVelocityRandomise = {puff.Spread, puff.Spread, puff.Spread};
    e->m_ParticleLife = 600;
    e->m_ParticleLifeRandomise = 200;
    e->m_ParticleAlpha = 1.0f;
    e->m_ParticleAlphaVelocity = -0.0016f;
    e->m_ParticleSize = {puff.Size, puff.Size};
    e->m_ParticleSizeRandomise = puff.Size * 0.25f;
    e->m_ParticleSizeVelocity = {puff.Size * 0.2f, puff.Size * 0.2f};
    e->m_ParticleSizeOriginIsCenterPoint = true;
    e->m_ParticleNumColors = 1;
    e->m_ParticleColor.Edit(1)[0] = {puff.Red, puff.Green, puff.Blue};
    e->m_ParticleColorBand.Edit(1)[0] = 1.0f;
}

} // namespace

// The weather: drops or flakes that fall in a box round the camera, spread through it at the start.
void AddWeather(Bank& bank, const char* name, ParticleTypeEnum type, float size, float height, float fall, float drift)
{
    ParticleEmitterContainer* e = bank.AddNew<ParticleEmitterContainer>(name);
    e->m_Comment = "placeholder: weather round the camera";
    e->m_EmitterType = type;
    // Rain's streaks stand in a plane the rain turns to the camera; flakes face it by themselves.
    e->m_SpriteSet = type == kRain ? "Particle.RainStreak" : "Particle.Puff";
    e->m_EmitterLifeTime = 0xFFFF;
    e->m_EmitterMaxParticles = 300;
    e->m_EmitterNumSpawn = 1;
    e->m_EmitterOriginRandomise = {200.0f, 200.0f, 200.0f};
    e->m_ParticleLife = 0xFFFF;
    e->m_ParticleAlpha = 1.0f;
    e->m_ParticleSize = {size, height};
    e->m_ParticleVelocity = {0.0f, -fall, 0.0f};
    e->m_ParticleVelocityRandomise = {drift, fall * 0.2f, drift};
    e->m_ParticleNumColors = 1;
    e->m_ParticleColor.Edit(1)[0] = {0.85f, 0.9f, 1.0f};
    e->m_ParticleColorBand.Edit(1)[0] = 1.0f;
}

// A trail: sparks that leave the emitter as long as it lives (until its owner deletes it), each
// drawing a white ribbon along its own flight as it falls away and fades.
void AddTrail(Bank& bank, const char* name, float red, float green, float blue, float width)
{
    ParticleEmitterContainer* e = bank.AddNew<ParticleEmitterContainer>(name);
    e->m_Comment = "placeholder: a trail of falling sparks";
    e->m_EmitterType = kTrail;
    e->m_SpriteSet = "Particle.TrailSprite_W";
    e->m_EmitterLifeTime = 0xFFFF;
    e->m_EmitterMaxParticles = 12;
    e->m_EmitterNumSpawn = 1;
    e->m_EmitterSpawnFreq = 60;
    e->m_ParticleVelocityRandomise = {3.0f, 3.0f, 3.0f};
    e->m_ParticleAcceleration = {0.0f, -0.2f, 0.0f};
    e->m_ParticleMass = 1.0f; // the acceleration acts through the mass
    e->m_ParticleLife = 600;
    e->m_ParticleLifeRandomise = 100;
    e->m_ParticleAlpha = 1.0f;
    e->m_ParticleAlphaVelocity = -0.0015f;
    e->m_ParticleSize = {width, width};
    e->m_ParticleNumColors = 1;
    e->m_ParticleColor.Edit(1)[0] = {red, green, blue};
    e->m_ParticleColorBand.Edit(1)[0] = 1.0f;
}

// The weapon factory's steam over its pressure gauge: grey-white puffs that rise and spread for
// as long as the cost is too high (the front end deletes it when the cost falls).
void AddSteam(Bank& bank, const char* name)
{
    ParticleEmitterContainer* e = bank.AddNew<ParticleEmitterContainer>(name);
    e->m_Comment = "placeholder: steam rising until deleted";
    e->m_SpriteSet = "Particle.Puff";
    e->m_EmitterLifeTime = 0xFFFF;
    e->m_EmitterMaxParticles = 24;
    e->m_EmitterNumSpawn = 2;
    e->m_EmitterSpawnFreq = 90;
    e->m_ParticleVelocity = {0.0f, 4.0f, 0.0f};
    e->m_ParticleVelocityRandomise = {1.5f, 1.0f, 1.5f};
    e->m_ParticleLife = 800;
    e->m_ParticleLifeRandomise = 200;
    e->m_ParticleAlpha = 0.8f;
    e->m_ParticleAlphaVelocity = -0.001f;
    e->m_ParticleSize = {4.0f, 4.0f};
    e->m_ParticleSizeRandomise = 1.0f;
    e->m_ParticleSizeVelocity = {1.2f, 1.2f};
    e->m_ParticleSizeOriginIsCenterPoint = true;
    e->m_ParticleNumColors = 1;
    e->m_ParticleColor.Edit(1)[0] = {0.9f, 0.92f, 0.95f};
    e->m_ParticleColorBand.Edit(1)[0] = 1.0f;
}

// The effects that are part of the match: their particles act on the Gribs they reach, so each
// is a logic emitter (a non-zero collision frequency) and every machine computes it the same way.
// A cloud of poison gas: green puffs that swell and rise slowly where the gas burst. A Grib a
// puff reaches is poisoned once (the immune time 0 keeps it from being counted again while the
// cloud lasts); a faded puff does no harm. The cloud holds the turn while it lingers and plays
// the gas loop.
void AddPoisonGas(Bank& bank, const char* name)
{
    ParticleEmitterContainer* e = bank.AddNew<ParticleEmitterContainer>(name);
    e->m_Comment = "a poison gas cloud: poisons every Grib it reaches once";
    e->m_SpriteSet = "Particle.Puff";
    e->m_EmitterSoundFX = "GasLoop";
    e->m_EmitterIsOfInterest = true;
    e->m_EmitterLifeTime = 2400;
    e->m_EmitterMaxParticles = 40;
    e->m_EmitterNumSpawn = 2;
    e->m_EmitterSpawnFreq = 120;
    e->m_EmitterOriginRandomise = {12.0f, 4.0f, 12.0f};
    e->m_ParticleVelocity = {0.0f, 0.4f, 0.0f};
    e->m_ParticleVelocityRandomise = {0.8f, 0.3f, 0.8f};
    e->m_ParticleLife = 2600;
    e->m_ParticleLifeRandomise = 400;
    // Thin enough to see the Gribs in it.
    e->m_ParticleAlpha = 0.45f;
    e->m_ParticleAlphaFadeIn = 250;
    e->m_ParticleAlphaVelocity = -0.00018f;
    e->m_ParticleSize = {12.0f, 12.0f};
    e->m_ParticleSizeRandomise = 3.0f;
    e->m_ParticleSizeVelocity = {1.0f, 1.0f};
    e->m_ParticleSizeOriginIsCenterPoint = true;
    e->m_ParticleNumColors = 1;
    e->m_ParticleColor.Edit(1)[0] = {0.45f, 0.9f, 0.3f};
    e->m_ParticleColorBand.Edit(1)[0] = 1.0f;
    e->m_ParticleCollisionFreq = 2;
    e->m_ParticleCollisonRadius = 12.0f;
    e->m_ParticleCollisionMinAlpha = 0.1f;
    e->m_ParticleCollisionGribType = kGCL_Standard;
    e->m_ParticleCollisionGribPoisonMagnitude = 5; // damage a turn, as a poison arrow's
}

// Burning fire: flames thrown up that fall back and lie burning on the land until they fade. A
// Grib in the flames takes a little damage every time its immune time runs out, so standing in
// the fire hurts more the longer it stays; the flames do not push.
void AddFire(Bank& bank, const char* name, uint16_t life, uint8_t damage)
{
    ParticleEmitterContainer* e = bank.AddNew<ParticleEmitterContainer>(name);
    e->m_Comment = "burning fire: damages every Grib in the flames, again after each immune time";
    e->m_SpriteSet = "Particle.Puff";
    e->m_EmitterIsOfInterest = true;
    e->m_EmitterLifeTime = life;
    e->m_EmitterMaxParticles = 36;
    e->m_EmitterNumSpawn = 3;
    e->m_EmitterSpawnFreq = 100;
    e->m_EmitterOriginRandomise = {4.0f, 1.0f, 4.0f};
    e->m_ParticleVelocity = {0.0f, 3.0f, 0.0f};
    e->m_ParticleVelocityRandomise = {3.5f, 1.5f, 3.5f};
    e->m_ParticleAcceleration = {0.0f, -0.6f, 0.0f};
    e->m_ParticleMass = 1.0f; // the acceleration acts through the mass
    e->m_ParticleLandCollideType = kLC_StopMoving;
    e->m_ParticleLife = 1800;
    e->m_ParticleLifeRandomise = 400;
    e->m_ParticleAlpha = 1.0f;
    e->m_ParticleAlphaVelocity = -0.0005f;
    e->m_ParticleSize = {7.0f, 9.0f};
    e->m_ParticleSizeRandomise = 2.0f;
    e->m_ParticleSizeOriginIsCenterPoint = true;
    e->m_ParticleNumColors = 2;
    // Yellow flames that redden as they burn down.
    ZnColor3f* colours = e->m_ParticleColor.Edit(2);
    colours[0] = {1.0f, 0.8f, 0.2f};
    colours[1] = {0.9f, 0.3f, 0.05f};
    float* bands = e->m_ParticleColorBand.Edit(2);
    bands[0] = 0.5f;
    bands[1] = 1.0f;
    e->m_ParticleCollisionFreq = 1;
    e->m_ParticleCollisonRadius = 7.0f;
    e->m_ParticleCollisionMinAlpha = 0.2f;
    e->m_ParticleCollisionImmuneTime = 500;
    e->m_ParticleCollisionGribType = kGCL_Standard;
    e->m_ParticleCollisionGribDamageMagnitude = damage;
}

// One part of a shaped effect: particles thrown from the emitter's place in one burst (or, with a
// spawn frequency, for its life), falling by gravity when it is non-zero, fading and swelling.
struct Burst
{
    const char* Name;
    uint8_t Count;         // particles in the burst
    uint16_t Life;         // each particle's, ms
    float Up, Spread;      // the start speed up and the random speed every way (units per 100 ms)
    float Gravity;         // pulls down (units per 100 ms each 100 ms)
    float Size, Swell;     // the start size and its growth per 100 ms
    float Alpha;           // at the start; it fades to nothing over the life
    ZnColor3f First, Last; // the colour at the start and at the end of the life
    const char* Sound;     // the effect's sound, or ""
};

void AddBurst(Bank& bank, const Burst& b)
{
    ParticleEmitterContainer* e = bank.AddNew<ParticleEmitterContainer>(b.Name);
    e->m_Comment = "a part of a shaped effect";
    e->m_SpriteSet = "Particle.Puff";
    e->m_EmitterSoundFX = b.Sound;
    e->m_EmitterLifeTime = 200;
    e->m_EmitterMaxParticles = b.Count;
    e->m_EmitterNumSpawn = b.Count;
    e->m_EmitterOriginRandomise = {b.Size * 0.2f, b.Size * 0.1f, b.Size * 0.2f};
    e->m_ParticleVelocity = {0.0f, b.Up, 0.0f};
    e->m_ParticleVelocityRandomise = {b.Spread, b.Spread * 0.6f, b.Spread};
    if (b.Gravity != 0.0f) {
        e->m_ParticleAcceleration = {0.0f, -b.Gravity, 0.0f};
        e->m_ParticleMass = 1.0f; // the acceleration acts through the mass
    }
    e->m_ParticleLife = b.Life;
    e->m_ParticleLifeRandomise = uint16_t(b.Life / 4);
    e->m_ParticleAlpha = b.Alpha;
    e->m_ParticleAlphaVelocity = -b.Alpha / float(b.Life);
    e->m_ParticleSize = {b.Size, b.Size};
    e->m_ParticleSizeRandomise = b.Size * 0.3f;
    e->m_ParticleSizeVelocity = {b.Swell, b.Swell};
    e->m_ParticleSizeOriginIsCenterPoint = true;
    e->m_ParticleNumColors = 2;
    ZnColor3f* colours = e->m_ParticleColor.Edit(2);
    colours[0] = b.First;
    colours[1] = b.Last;
    float* bands = e->m_ParticleColorBand.Edit(2);
    bands[0] = 0.4f;
    bands[1] = 1.0f;
}

// An effect made of the named parts, started together.
void AddParts(Bank& bank, const char* name, std::initializer_list<const char*> parts)
{
    EffectDetailsContainer* effect = bank.AddNew<EffectDetailsContainer>(name);
    XString* names = effect->m_EffectNames.Edit(uint32_t(parts.size()));
    for (const char* part : parts)
        *names++ = part;
}

// A blast of a scale (1: a middle one): an orange fireball that swells and is gone at once, yellow
// sparks flung out and falling, brown dirt thrown up and back, and grey smoke that rises and
// spreads after the fire.
void AddBlast(Bank& bank, const char* name, const char* tag, float scale)
{
    const std::string fire = std::string("ZNP_Blast_Fire") + tag, sparks = std::string("ZNP_Blast_Sparks") + tag,
                      dirt = std::string("ZNP_Blast_Dirt") + tag, smoke = std::string("ZNP_Blast_Smoke") + tag;
    AddBurst(bank, {fire.c_str(),
                    uint8_t(10 + 6 * scale),
                    uint16_t(450 + 150 * scale),
                    1.0f,
                    3.5f * scale,
                    0.0f,
                    9.0f * scale,
                    2.6f * scale,
                    1.0f,
                    {1.0f, 0.78f, 0.3f},
                    {1.0f, 0.5f, 0.12f},
                    ""});
    AddBurst(bank, {sparks.c_str(),
                    uint8_t(14 + 6 * scale),
                    700,
                    4.0f * scale,
                    7.0f * scale,
                    1.2f,
                    1.2f,
                    0.0f,
                    1.0f,
                    {1.0f, 0.95f, 0.6f},
                    {1.0f, 0.6f, 0.15f},
                    ""});
    AddBurst(bank, {dirt.c_str(),
                    uint8_t(8 + 4 * scale),
                    1100,
                    5.0f * scale,
                    4.0f * scale,
                    1.4f,
                    2.2f * scale,
                    0.0f,
                    1.0f,
                    {0.45f, 0.32f, 0.18f},
                    {0.3f, 0.22f, 0.14f},
                    ""});
    AddBurst(bank, {smoke.c_str(),
                    uint8_t(8 + 4 * scale),
                    uint16_t(1400 + 500 * scale),
                    1.6f,
                    1.6f * scale,
                    0.0f,
                    7.0f * scale,
                    1.6f * scale,
                    0.7f,
                    {0.45f, 0.42f, 0.4f},
                    {0.7f, 0.7f, 0.7f},
                    ""});
    AddParts(bank, name, {fire.c_str(), sparks.c_str(), dirt.c_str(), smoke.c_str()});
}

// A splash of a scale: drops thrown up that fall back, a white spray that hangs a moment, and
// the splash's sound.
void AddSplash(Bank& bank, const char* name, const char* tag, float scale)
{
    const std::string drops = std::string("ZNP_Splash_Drops") + tag, spray = std::string("ZNP_Splash_Spray") + tag;
    AddBurst(bank, {drops.c_str(),
                    uint8_t(12 + 8 * scale),
                    900,
                    7.0f * scale,
                    2.5f * scale,
                    1.6f,
                    1.6f * scale,
                    0.0f,
                    1.0f,
                    {0.75f, 0.88f, 1.0f},
                    {0.45f, 0.65f, 0.95f},
                    "Splash"});
    AddBurst(bank, {spray.c_str(),
                    uint8_t(6 + 4 * scale),
                    700,
                    2.5f * scale,
                    2.0f * scale,
                    0.3f,
                    4.0f * scale,
                    1.5f * scale,
                    0.8f,
                    {0.95f, 0.97f, 1.0f},
                    {0.7f, 0.82f, 0.95f},
                    ""});
    AddParts(bank, name, {drops.c_str(), spray.c_str()});
}

// The shaped effects: the blasts, the splashes, the smoke and the landing dust.
void AddShapedEffects(Bank& bank)
{
    AddBlast(bank, "ZNP_Explosion_Small", "S", 0.6f);
    AddBlast(bank, "ZNP_ExplosionX_Med", "M", 1.0f);
    AddBlast(bank, "ZNP_ExplosionX_Large", "L", 1.6f);
    AddBlast(bank, "ZNP_Explosion_Mine", "Mine", 1.0f);
    AddBlast(bank, "ZNP_Explosion_OilDrum", "Drum", 1.3f);
    AddSplash(bank, "ZNP_WaterSplash", "L", 1.0f);
    AddSplash(bank, "ZNP_WaterSmallSplash", "S", 0.5f);
    AddSplash(bank, "ZNP_GribDrownPopSplash", "G", 0.7f);
    // Smoke: a thin grey column that rises, swells and thins for a while.
    ParticleEmitterContainer* smoke = bank.AddNew<ParticleEmitterContainer>("ZNP_Smoke_Column");
    smoke->m_Comment = "smoke rising in a column";
    smoke->m_SpriteSet = "Particle.Puff";
    smoke->m_EmitterLifeTime = 1500;
    smoke->m_EmitterMaxParticles = 30;
    smoke->m_EmitterNumSpawn = 2;
    smoke->m_EmitterSpawnFreq = 100;
    smoke->m_ParticleVelocity = {0.0f, 2.5f, 0.0f};
    smoke->m_ParticleVelocityRandomise = {0.6f, 0.5f, 0.6f};
    smoke->m_ParticleLife = 1800;
    smoke->m_ParticleLifeRandomise = 300;
    smoke->m_ParticleAlpha = 0.6f;
    smoke->m_ParticleAlphaFadeIn = 150;
    smoke->m_ParticleAlphaVelocity = -0.0003f;
    smoke->m_ParticleSize = {3.0f, 3.0f};
    smoke->m_ParticleSizeRandomise = 1.0f;
    smoke->m_ParticleSizeVelocity = {0.9f, 0.9f};
    smoke->m_ParticleSizeOriginIsCenterPoint = true;
    smoke->m_ParticleNumColors = 2;
    ZnColor3f* colours = smoke->m_ParticleColor.Edit(2);
    colours[0] = {0.35f, 0.35f, 0.35f};
    colours[1] = {0.75f, 0.75f, 0.75f};
    float* bands = smoke->m_ParticleColorBand.Edit(2);
    bands[0] = 0.3f;
    bands[1] = 1.0f;
    AddParts(bank, "ZNP_Smoke_ThinBase_Light", {"ZNP_Smoke_Column"});
    // A Grib's landing: a low ring of dust kicked out sideways, with a soft thud.
    AddBurst(bank, {"ZNP_Land_Dust",
                    10,
                    500,
                    0.4f,
                    2.5f,
                    0.2f,
                    2.0f,
                    1.0f,
                    0.7f,
                    {0.6f, 0.52f, 0.4f},
                    {0.7f, 0.66f, 0.6f},
                    "GribLand"});
    AddParts(bank, "ZNP_Grib_Land_Poof", {"ZNP_Land_Dust"});
    AddParts(bank, "ZNP_Player_Land_Poof", {"ZNP_Land_Dust"});
}

bool Shaped(const char* name)
{
    static const char* const kShaped[] = {"ZNP_Explosion_Small",  "ZNP_ExplosionX_Med",     "ZNP_ExplosionX_Large",
                                          "ZNP_Explosion_Mine",   "ZNP_Explosion_OilDrum",  "ZNP_WaterSplash",
                                          "ZNP_WaterSmallSplash", "ZNP_GribDrownPopSplash", "ZNP_Smoke_ThinBase_Light",
                                          "ZNP_Grib_Land_Poof",   "ZNP_Player_Land_Poof"};
    for (const char* shaped : kShaped)
        if (std::strcmp(shaped, name) == 0)
            return true;
    return false;
}

// An effect made of a puff and one of the emitters above.
void AddEffect(Bank& bank, const char* name, const char* puff, const char* emitter)
{
    EffectDetailsContainer* effect = bank.AddNew<EffectDetailsContainer>(name);
    XString* parts = effect->m_EffectNames.Edit(2);
    parts[0] = puff;
    parts[1] = emitter;
}

void FillParticles(Bank& bank)
{
    AddWeather(bank, "ZNP_RainFall", kRain, 0.4f, 6.0f, 60.0f, 0.5f);
    AddWeather(bank, "ZNP_SnowFall", kSnow, 1.5f, 1.5f, 6.0f, 2.0f);
    for (const Puff* puff : {&kFire, &kSmoke, &kWater, &kMagic, &kPlain})
        AddPuff(bank, *puff);
    // Each named effect is one puff of its kind.
    // The trails behind rockets and the parachute's (whose colour the parachute sets to its team's):
    // the bazooka's is its sparks and a puff of smoke at launch.
    AddTrail(bank, "ZNP_HomingMissileTrail", 1.0f, 0.85f, 0.6f, 1.5f);
    AddTrail(bank, "ZNP_ParachuteTrails", 1.0f, 1.0f, 1.0f, 1.0f);
    AddTrail(bank, "ZNP_BazookaTrail", 1.0f, 0.75f, 0.45f, 1.5f);
    // A poisoned projectile's tail, in the gas's green.
    AddTrail(bank, "ZNP_ExplosionG_Tail", 0.55f, 1.0f, 0.35f, 1.5f);
    EffectDetailsContainer* bazooka = bank.AddNew<EffectDetailsContainer>("ZNP_BazookaTrailPack");
    XString* parts = bazooka->m_EffectNames.Edit(2);
    parts[0] = "ZNP_BazookaTrail";
    parts[1] = kSmoke.Name;
    AddSteam(bank, "ZNP_FE_GuageSteam");
    // The gas of a gas canister or a poisoned design, the napalm of a fire mine, a burnt-out oil
    // drum's fire.
    AddPoisonGas(bank, "ZNP_PoisonGasCloud");
    AddFire(bank, "ZNP_NapalmFlames", 3000, 3);
    AddFire(bank, "ZNP_OildrumFlames", 4000, 2);
    AddEffect(bank, "ZNP_Explosion_Gas", kSmoke.Name, "ZNP_PoisonGasCloud");
    AddEffect(bank, "ZNP_Napalm", kFire.Name, "ZNP_NapalmFlames");
    AddEffect(bank, "ZNP_OildrumFireExp", kFire.Name, "ZNP_OildrumFlames");
    AddShapedEffects(bank);
    for (const char* name : kEffects) {
        if (Shaped(name))
            continue;
        EffectDetailsContainer* effect = bank.AddNew<EffectDetailsContainer>(name);
        effect->m_EffectNames.Edit(1)[0] = PuffOf(name).Name;
    }
}
