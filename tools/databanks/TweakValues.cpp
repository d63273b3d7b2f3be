// The named data values of a match: the tunables of the world, the Gribs, the weapons, the
// utilities and the world objects ("Tweak"), and the values the program writes while a match
// runs, whose defaults are the state before the first write ("Local"). Every value the game
// code reads has its default here or in another bank; tools/datanames.py checks that.
//
// Units: world units (a Grib stands 20 tall), milliseconds, units per millisecond and units per
// square millisecond; angles in radians unless a note says degrees.
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "code/brantle/data/stats/ShotStatsCollective.h"
#include "code/brantle/data/stats/StoredStatsCollective.h"
#include "code/brantle/data/world/LensFlareContainer.h"
#include "code/brantle/data/world/WaterPlaneTweaks.h"
#include "tools/databanks/DataBank.h"

#include <string>

namespace {

enum class TweakValuesKind
{
    Int,
    Uint,
    Float,
    Vector,
    Text,
    Colour,
};

struct Value
{
    const char* Name;
    TweakValuesKind Type;
    float A, B, C, D;
    const char* Text;
    const char* Note;
};

constexpr Value I(const char* name, int32_t v, const char* note = nullptr)
{
    return {name, TweakValuesKind::Int, float(v), 0, 0, 0, nullptr, note};
}
constexpr Value U(const char* name, uint32_t v, const char* note = nullptr)
{
    return {name, TweakValuesKind::Uint, float(v), 0, 0, 0, nullptr, note};
}
constexpr Value F(const char* name, float v, const char* note = nullptr)
{
    return {name, TweakValuesKind::Float, v, 0, 0, 0, nullptr, note};
}
constexpr Value V(const char* name, float x, float y, float z, const char* note = nullptr)
{
    return {name, TweakValuesKind::Vector, x, y, z, 0, nullptr, note};
}
constexpr Value S(const char* name, const char* text, const char* note = nullptr)
{
    return {name, TweakValuesKind::Text, 0, 0, 0, 0, text, note};
}
constexpr Value C(const char* name, int r, int g, int b, int a, const char* note = nullptr)
{
    return {name, TweakValuesKind::Colour, float(r), float(g), float(b), float(a), nullptr, note};
}

// ---------------------------------------------------------------------------------------------
// Tunables ("Tweak").

const Value kTweaks[] = {
    // The world.
    F("Gravity", -0.0005f, "units per square millisecond: a fall of 250 units takes a second"),
    F("Gravity.Slow", -0.00025f, "gravity of payloads marked low-gravity"),
    F("Low.Gravity.GameDefault", 1.0f, "the gravity factor every turn starts with"),
    F("Low.Gravity.OnValue", 0.4f, "the gravity factor of the low-gravity utility and crate"),
    I("Wind.Mode", 0, "0: wind acceleration = speed, 1: speed squared"),
    F("Grib.BounceMultiplierDefault", 1.0f, "the ground's bounce without weather; rain and snow divide it"),
    F("Grib.SlideStopVelDefault", 0.06f, "units per ms; rain and snow multiply it by the Gribpot's slippy scale"),
    S("Particle.OverrideFile", "", "a particle bank loaded over PartTwk; empty: none"),
    I("Particle.Weather.RefreshFreq", 60000, "ms between two draws of the weather"),
    F("Water.ExpiryDepth", -60.0f, "the height below which a sinking payload is removed"),
    F("Water.RiseSpeed.Graphic", 0.02f, "share of the way to the water level the drawn sea moves each frame"),
    F("Water.RiseAmount", 5.0f, "how far the sea rises each time a rising-water particle touches a Grib"),
    F("Water.Speed", 1.0f, "drift of the sea's textures"),
    F("Land.OverrideScale", 1.0f, "global scale of every land frame"),
    F("Land.FringeLength", 0.4f, "reach of the land's fringe from the floor's edge, in voxels"),
    U("Camelot.NumCastles", 3, "castles of a random castle landscape, at most 255"),
    U("Camelot.CastleSize.Min", 2, "fewest rooms of a castle"),
    U("Camelot.CastleSize.Max", 5, "rooms of a castle stay below this (above the minimum)"),
    I("Land.Indestructable", 0, "1: explosions carve nothing"),
    V("Sun.LightVector", 0.4f, 0.8f, 0.3f, "towards the sun; the level set-up replaces it"),
    V("Sun.HighLightVector", 0.3f, 0.9f, 0.2f),
    V("Sun.LowLightVector", 0.7f, 0.45f, 0.3f),
    V("GlobalLight.Ambient", 0.35f, 0.35f, 0.4f, "red, green, blue"),
    V("GlobalLight.Diffuse", 0.8f, 0.8f, 0.75f, "red, green, blue"),
    C("Sick.Colour", 90, 255, 90, 255),
    C("Abducted.Colour", 160, 160, 255, 255),
    S("Heightmap.BaseTexture", "", "empty: Test.HeightmapA"),
    S("Heightmap.SecondTexture", "", "empty: Test.HeightmapB"),
    I("ZND.PreviewScene", 0, "0: the heightmap's own scene bin"),
    I("Camera.Track.MinEventTime", 1500, "ms"),
    S("Camera.StartOfTurnCamera", "Default", "the named camera each turn starts with"),
    F("Camera.Manual.Move.Speed", 2.0f, "the free developer camera's move per frame"),
    F("Camera.Manual.Rotate.Speed", 0.02f, "its turn per frame"),
    F("Camera.Manual.FastScale", 4.0f, "both times this while fast is held"),
    // The overview: a camera on a stick above a focus point. Speeds per second unless noted;
    // the zoom scales the frustum (below 1 narrower).
    F("Camera.Blimp.DefaultPitch", 0.9f, "radians below level at each start (0 level, 1.5708 straight down)"),
    F("Camera.Blimp.HeightAboveLand", 150.0f,
      "focus height above the Grib or the highest land; near plane while zoomed"),
    F("Camera.Blimp.UpdateSpeed", 0.2f, "share of the way the view moves towards the stick each camera step"),
    F("Camera.Blimp.RotateSpeed", 1.2f, "radians of yaw"),
    F("Camera.Blimp.MoveSpeed", 800.0f, "units of focus movement, times the zoom"),
    F("Camera.Blimp.MouseXSpeed", 3.0f, "units of focus movement per mouse count"),
    F("Camera.Blimp.MouseYSpeed", 3.0f, "units of focus movement per mouse count"),
    F("Camera.Blimp.MouseWheelSpeed", 0.05f, "not used"),
    F("Camera.Blimp.MousePitchSpeed", 0.004f, "radians per mouse count with the middle button held"),
    F("Camera.Blimp.MouseYawSpeed", 0.004f, "radians per mouse count with the middle button held"),
    F("Camera.Blimp.StickLength", 700.0f, "from the focus to the camera"),
    F("Camera.Blimp.PitchSpeed", 0.8f, "radians of pitch"),
    F("Camera.Blimp.MinZoom", 0.3f),
    F("Camera.Blimp.MaxZoom", 2.0f),
    F("Camera.Blimp.ZoomSpeed", 0.98f, "zoom factor per camera step while a zoom key is held"),
    F("Camera.Blimp.MouseZoomSpeed", 0.05f, "zoom per wheel count"),
    I("AIStrike.SeekTarget", 0, "1 while a computer player's airstrike target waits for the overview"),
    V("AIStrike.Direction", 1, 0, 0),
    V("AIStrike.UpVector", 0, 1, 0),
    C("Debug.DotColour", 255, 255, 255, 255),
    // Camera shake: an explosion shakes the view while the camera is within its push radius times
    // ExpRadiusScale, with ExpMagScale times its push at the epicentre, for ExpDurationScale times
    // its push in ms; each step moves the view by 20 times the summed shakes, at most 1000 times Max.
    F("Camera.Shake.ExpMagScale", 1.0f),
    F("Camera.Shake.ExpRadiusScale", 5.0f),
    F("Camera.Shake.ExpDurationScale", 1500.0f, "ms per unit of push"),
    F("Camera.Shake.Max", 0.01f, "the view moves at most 10 units"),
    // The first-person view: the share of the aim's direction taken per step, and the sniper zoom
    // (frustum scale: smaller is narrower) with its per-step key factor and per wheel unit change.
    F("Camera.Head.LookUpdateSpeed", 0.5f),
    F("Camera.Head.MinZoom", 0.15f),
    F("Camera.Head.MaxZoom", 1.0f),
    F("Camera.Head.ZoomSpeed", 1.03f),
    F("Camera.Head.MouseZoomSpeed", 0.0005f),
    // The jetpack's camera on a stick: blends, pitch (radians, positive looks down on the Grib),
    // its change per unit of climb speed (units per ms), its smoothing per step and the stick.
    F("Camera.Jetpack.PosUpdateSpeed", 0.3f, "the position blend it eases towards over the turn"),
    F("Camera.Jetpack.LookUpdateSpeed", 0.3f),
    F("Camera.Jetpack.UpUpdateSpeed", 0.2f),
    F("Camera.Jetpack.PitchSpeed", 0.05f),
    F("Camera.Jetpack.DefaultPitch", 0.3f),
    F("Camera.Jetpack.PitchScale", 1.5f),
    F("Camera.Jetpack.MinPitch", -0.3f),
    F("Camera.Jetpack.MaxPitch", 1.0f),
    F("Camera.Jetpack.StickLength", 120.0f),
    F("Earthquake.CameraShakeMagnitude", 4.0f),
    I("Earthquake.Length", 5000, "ms"),
    F("Earthquake.ImpulseMagnitudeMax", 0.3f),
    F("Earthquake.ImpulseMagnitudeMin", 0.1f),
    // The standard level script.
    F("Wind.StrengthUnit", 0.00001f, "wind acceleration per unit of the scheme's wind strength"),
    F("Wind.MaxSpeed", 0.001f, "the strongest wind; the gun sway quickens by the share of it that blows"),
    F("SuddenDeath.WaterRise", 5.0f, "rise of the water after each turn of sudden death, per unit of water speed"),
    I("Turn.PostActivityTime", 1500, "ms of calm after a turn before its damage is applied"),
    // The Gribs: walking, jumping, sliding (default and slippy surfaces), damage.
    F("ZNGrib.SlideAngle_Default", 53.13f, "degrees: the steepest walkable slope"),
    F("ZNGrib.SlideAngle_Slippy", 14.07f, "degrees"),
    F("ZNGrib.SlideFriction_Default", 0.95f, "velocity factor per sliding tick"),
    F("ZNGrib.SlideFriction_Slippy", 0.999f),
    F("ZNGrib.StartSlideVel_Default", 0.1f, "units per ms"),
    F("ZNGrib.StartSlideVel_Slippy", 0.01f),
    F("ZNGrib.StopSlideVel_Default", 0.06f),
    F("ZNGrib.StopSlideVel_Slippy", 0.01f),
    F("ZNGrib.JumpHeight", 12.0f, "units"),
    F("ZNGrib.JumpDistance", 40.0f, "units"),
    F("ZNGrib.ForwardFlipHeight", 35.0f),
    F("ZNGrib.ForwardFlipDistance", 25.0f),
    F("ZNGrib.BackflipHeight", 40.0f),
    F("ZNGrib.BackflipDistance", 15.0f),
    F("ZNGrib.VerticalJumpHeight", 25.0f),
    F("ZNGrib.AftertouchStrength", 0.03f, "the largest steering velocity in flight"),
    F("ZNGrib.AftertouchDelta", 0.05f, "steering gained per tick at full input"),
    F("Grib.Walk.Speed", 0.003f, "units per ms at full input"),
    F("Grib.VelocityScale", 1.0f),
    F("Grib.AimMouseLR.Sensitivity", 1.0f),
    F("Grib.AimMouseUD.Sensitivity", 1.0f),
    F("Grib.Collision.ZOffset", 0.0f),
    F("Grib.EyeLevelOffset", 15.0f, "height of the eyes above the Grib's position"),
    F("Grib.FallDamageRatio", 40.0f, "damage per unit/ms of landing speed beyond 0.3"),
    I("Grib.Poison.Default", 5, "damage a turn of a poisoned Grib"),
    F("Grib.Drown.HeightOffset", 10.0f, "a Grib drowns this far below the water"),
    F("Grib.DeathGribDamageMagnitude", 20.0f, "the blast of a dying Grib"),
    F("Grib.DeathImpulseMagnitude", 0.25f),
    F("Grib.DeathGribDamageRadius", 35.0f),
    F("Grib.DeathLandDamageRadius", 25.0f),
    F("Grib.DeathImpulseRadius", 50.0f),
    I("Grib.Zap.MinTime", 3000, "ms between the jumps of an abductee"),
    I("Grib.Zap.MaxTime", 8000),
    F("Grib.Zap.XZRange", 300.0f),
    F("Grib.Zap.YRange", 100.0f),
    F("Shield.DamageScale", 0.5f, "damage an armoured Grib takes"),
    U("Armour.ProtectionPercentage", 50),
    // Aiming and firing.
    F("Tweaks.AimAngleDelta", 0.000001f, "aim acceleration, radians per square ms"),
    I("Tweaks.MaxPowerUpTime", 2000, "ms to full power"),
    F("GunWobble.MaxAmp", 0.02f, "radians"),
    U("GunWobble.Period", 3000, "ms"),
    F("GunWobble.Speed", 0.004f, "radians per ms of the fastest sway"),
    I("Weapon.Default.PostLaunchDelay", 1000, "ms"),
    I("DefaultRetreatTime", 3000, "ms to run after firing"),
    I("VictoryEndsTurn", 1),
    I("Weapon.Melee.AccuracyBarMode", 0, "1: fire held swings the bar of a melee weapon with a meter"),
    F("Weapon.Melee.AccuracyBarSpeed", 0.004f, "radians per ms of the accuracy bar"),
    F("Weapon.Melee.Accuracy.MinAngle", 0.1f),
    F("Weapon.Melee.Accuracy.SlowDown", 0.5f),
    F("Weapon.Melee.Accuracy.SlowDownTime", 500.0f),
    F("Weapon.Firepunch.Velocity", 0.4f, "rise of the fire punch"),
    F("Weapon.Firepunch.MinVelocity", 0.1f),
    F("Weapon.Firepunch.GravityMultiplier", 1.0f),
    F("Weapon.Redbull.FlapVelocity", 0.2f),
    U("Weapon.Redbull.MinTime", 300, "ms"),
    U("Weapon.Redbull.TimeLength", 400, "ms"),
    // The ninja rope.
    I("Ninja.NumShots", 5, "shots a turn, -1 unlimited"),
    F("Ninja.GravityMultiplier", 1.0f),
    F("Ninja.MaxLength", 400.0f, "units; also the hook's range"),
    F("Ninja.MinLength", 20.0f),
    F("Ninja.MinBendDistFromGrib", 10.0f),
    I("Ninja.NumRaycastRefinements", 6),
    F("Ninja.RotationDamping", 0.995f),
    F("Ninja.LengthenShortenRate", 0.1f, "units per ms"),
    F("Ninja.SwingAmount", 0.0002f),
    F("Ninja.GribMass", 1.0f),
    F("Ninja.DetachVelocityMulti", 1.0f),
    // The jetpack.
    I("Jetpack.InitFuel", 30000, "ms of thrust"),
    F("Jetpack.MaxAltitude", 600.0f, "ceiling above the water"),
    F("Jetpack.FwdThrustRotation", 0.3f),
    F("Jetpack.TurnRotationSpeed", 0.05f),
    F("Jetpack.ThrustScale", 0.0075f, "half the thrust per tick; gravity takes 0.01"),
    F("Jetpack.OverCeilingThrustMod", 0.2f),
    F("Jetpack.SuperThrustMod", 10.0f),
    F("Jetpack.SuperThrustAccel", 0.5f),
    F("Jetpack.SuperThrustMax", 1.0f, "factor on the upward thrust"),
    F("Jetpack.SuperThrustReduct", 0.9f),
    F("Jetpack.SuperThrustShutOff", 0.01f),
    F("Jetpack.XZWindResThrust", 0.98f),
    F("Jetpack.XZWindResNoThrust", 0.99f),
    // Girders, bubbles, the flood, strikes, the saucer, the donkey.
    U("Girder.AllowMultiple", 0, "1: girders never end the turn"),
    F("Weapon.Girder.MaxDistance", 150.0f, "per axis from the Grib"),
    U("Bubble.LaunchDelay", 1000, "ms"),
    F("Bubble.Radius", 30.0f),
    F("Bubble.Health", 50.0f),
    I("Bubble.Lifetime", 3, "turns"),
    F("Bubble.OffsetY", 20.0f),
    F("Flood.Delta", 15.0f, "rise of the water"),
    I("Flood.RainDuration", 3000, "ms"),
    I("Flood.FloodDuration", 2000, "ms"),
    F("Starburst.InitialSpeed", 0.1f),
    F("Starburst.Acceleration", 0.0003f),
    F("SuperBomber.BaseAcceleration", 0.0001f),
    F("SuperBomber.ForwardSpeed", 0.3f),
    F("SuperBomber.MaxBankSpeed", 0.003f),
    F("SuperBomber.BankingAcceleration", 1.08f, "the bank acceleration's growth each tick a yaw key is held"),
    F("SuperBomber.PayloadYOffset", 20.0f, "how far below the helicopter the bombs leave"),
    I("SuperBomber.InitialDelay", 2000, "ms"),
    I("SuperBomber.TotalBombRunTime", 10000, "ms"),
    I("SuperBomber.DelayBetweenBombs", 500, "ms"),
    I("SuperBomber.EndDelay", 2000, "ms"),
    F("Bomber.GroundSpeed", 0.4f),
    U("Bomber.BlitzDuration", 1500, "ms"),
    U("Bomber.NumBombs", 5),
    F("Bomber.ExtraHeight", 150.0f, "above the highest land"),
    S("Bomber.EffectName", "ZNP_BomberTrail"),
    F("Abduction.AreaOfEffect", 22500.0f, "squared horizontal reach"),
    F("Abduction.ExtraHeight", 150.0f),
    F("Abduction.AverageHeight", 100.0f),
    F("Abduction.NormalSpeed", 0.2f),
    F("Abduction.MaxSpeed", 0.5f),
    F("Abduction.DistanceBetweenGribs", 30.0f),
    F("Donkey.ExtraHeight", 300.0f),
    F("Donkey.MinHeight", 200.0f),
    F("Donkey.Gravity", 1.0f),
    // World objects.
    F("Mine.DudProbability", 0.1f),
    I("Mine.MinFuse", 1000, "ms"),
    I("Mine.MaxFuse", 4000, "ms"),
    I("Mine.StartsMidAir", 0),
    I("Mine.DetonationType", 0, "0: as the record says, -1: random"),
    F("Crate.GribDamageMagnitude", 30.0f, "a crate's own blast"),
    F("Crate.ImpulseMagnitude", 0.3f),
    F("Crate.GribDamageRadius", 40.0f),
    F("Crate.LandDamageRadius", 30.0f),
    F("Crate.ImpulseRadius", 50.0f),
    I("Crate.HealthInCrates", 25),
    I("MaxRandomCrates", 5),
    I("GoodShotDamageThreshold", 50),
    F("OilDrum.DamageMagnitude", 30.0f),
    F("OilDrum.GribDamageRadius", 50.0f),
    F("OilDrum.LandDamageRadius", 40.0f),
    F("OilDrum.ImpulseMagnitude", 0.35f),
    F("OilDrum.ImpulseRadius", 70.0f),
    F("Payload.SinkSpeed.Min", 0.02f),
    F("Payload.SinkSpeed.Max", 0.05f),
    F("Bounce.MinSpeed", 0.03f, "units per millisecond: a bouncing payload slower than this lies still"),
    C("Payload.FuseTimerInitialColor", 255, 255, 255, 255),
    C("Payload.FuseTimerUrgentColor", 255, 40, 40, 255),
    U("MysteryMineLayer.NumMines", 5),
    U("MysteryHealth.HealthValue", 25),
    U("MysteryDamage.DamageValue", 25),
    U("MysterySuperHealth.HealthValue", 100),
    V("HUD.Armour.Position", -0.8f, 0.8f, 0.0f),
    // The texts over the world (the labels over the Gribs): their size in screen units, the
    // distances between which they shrink and grow with the view, the counting speed of their
    // numbers (units per millisecond), and the heights of a Grib's health and name over it.
    F("HUD.3DText.Scale", 4.0f),
    F("HUD.3DText.MaxScalingDist", 300.0f),
    F("HUD.3DText.MinScalingDist", 50.0f),
    F("HUD.3DText.CountdownSpeed", 0.05f),
    F("HUD.3DText.BackEndWidth", 2.0f),
    V("HUD.3DText.TextToBackRatio", 1.2f, 1.4f, 1.0f),
    F("HUD.HealthName.HealthOffset", 5.0f),
    F("HUD.HealthName.NameOffset", 14.0f),
    I("Grib.ShowName", 1, "the player's switch of the names over the Gribs"),
    I("Grib.ShowHealth", 1, "the player's switch of the health numbers over the Gribs"),
    I("HUD.Energy.Visible.Team00", 1),
    I("HUD.Energy.Visible.Team01", 1),
    I("HUD.Energy.Visible.Team02", 1),
    I("HUD.Energy.Visible.Team03", 1),
};

// ---------------------------------------------------------------------------------------------
// State of a match ("Local"): what the program writes, before it writes it.

const Value kState[] = {
    // The world.
    F("Wind.Speed", 0.0f),
    F("Wind.Direction", 0.0f),
    F("Water.Level", 0.0f),
    F("Low.Gravity.Multiplier", 1.0f),
    I("DoubleDamage", 0),
    V("Explosion.DamageEpicentre", 0, 0, 0),
    V("Explosion.ImpulseEpicentre", 0, 0, 0),
    F("Explosion.GribDamageMagnitude", 0.0f),
    F("Explosion.ImpulseMagnitude", 0.0f),
    F("Explosion.GribDamageRadius", 0.0f),
    F("Explosion.LandDamageRadius", 0.0f),
    F("Explosion.ImpulseRadius", 0.0f),
    I("Explosion.HitIndestructible", 0),
    S("Explosion.DetailObject", ""),
    F("Grib.BounceMultiplier", 1.0f),
    F("Grib.SlideStopVel", 0.06f),
    I("Payload.TimeUntilRealignment", 0, "ms over which drawn particles move from the drawn muzzle onto their path"),
    // The level editor's particle placement: the detail object, the effect, its locator, the new id.
    S("Particle.DetailObject", ""),
    S("Particle.Name", ""),
    S("Particle.Locator", ""),
    I("Particle.Handle", 0),
    F("Explosion.ImpulseOffset", -10.0f),
    S("Explosion.ParticleEffect", ""),
    S("Land.File", ""),
    S("Land.Theme", "CAMELOT"),
    S("Land.TimeOfDay", "DAY"),
    S("Land.Materials", ""),
    // The theme's resources, named by the level set-up with the theme; here with the theme because
    // the tunables' bank is loaded again after the set-up.
    S("Land.SkyBoxResource", ""),
    S("Land.WaterResource", ""),
    S("Land.WaterOffsetResource", ""),
    S("Land.LightGradientResource", ""),
    S("Water.TweakName", ""),
    I("Land.Changed", 0),
    V("Land.Center", 0, 0, 0),
    F("Land.Radius", 0.0f),
    F("Land.MaxHeight", 0.0f),
    F("Land.InitialMaxHeight", 750.0f),
    I("Land.LandRemaining", 0),
    I("Land.LoadFailed", 0),
    V("Detail.Position", 0, 0, 0),
    V("Detail.Orientation", 0, 0, 0),
    S("Detail.AnimName", ""),
    I("Point.Red", 255),
    I("Point.Green", 255),
    I("Point.Blue", 255),
    I("SpawnVolume.CopyFrom", 0),
    // Turns and Gribs.
    I("LastActiveGribIndex", -1),
    I("MostRecentlyActiveGrib", -1),
    I("AllianceCount", 0),
    I("SurvivingTeamIndex", -1),
    I("SameTeamNextTurn", 0),
    I("Turn.FirstBlood", 0),
    I("Turn.EnemyDamage", 0),
    I("Turn.FriendlyDamage", 0),
    I("Turn.MaxDamage", 0),
    I("Turn.PayloadFired", 0),
    I("Turn.Mistake", 0),
    I("Turn.Boring", 0),
    I("DamagedGrib.Id", -1),
    I("DeadGrib.Id", -1),
    I("DamageTypeTaken", 0),
    I("DamageGraphic.Amount", 0),
    F("DamageGraphic.Offset", 0.0f),
    V("DamageGraphic.Position", 0, 0, 0),
    I("Grib.WeaponDisableMovement", 0),
    I("Grib.DisableMovementRef", 0),
    S("Grib.ActorName", ""),
    F("ZNGrib.ParachuteLR", 0.0f),
    F("ZNGrib.ParachuteUD", 0.0f),
    F("ZNGrib.JetpackThrust", 0.0f),
    F("ZNGrib.JetpackLR", 0.0f),
    // Weapons.
    F("Weapon.MinAimAngle", -1.5707964f),
    F("Weapon.MaxAimAngle", 1.5707964f),
    V("Weapon.GraphicalLaunchLocation", 0, 0, 0),
    F("ShotPower", 0.0f),
    I("AI.WeaponsDontEndTurn", 0, "1: a computer player may go on after firing"),
    U("ChooseGrib.Enabled", 0),
    V("AI.LaunchVelocity", 0, 0, 0),
    I("AI.BulletCount", 0),
    V("AIStrike.TargetPoint", 0, 0, 0),
    V("Payload.Target", 0, 0, 0),
    I("Payload.Mesh", 0),
    I("Payload.Deleted.Id", -1),
    V("Payload.Deleted.LastPosition", 0, 0, 0),
    U("Airstrike.HasTarget", 0),
    V("Airstrike.TargetPoint", 0, 0, 0),
    V("Airstrike.Direction", 1, 0, 0),
    V("Airstrike.UpVector", 0, 1, 0),
    I("Airstrike.IsGribValidTarget", 1),
    I("Airstrike.WaterTarget", 0),
    F("Airstrike.Direction.Radians", 0.0f),
    S("Airstrike.TargetEntity", ""),
    S("Airstrike.WeaponProperties", "kWeaponAirstrike"),
    U("Bomber.Begin.AnimIndex", 0),
    U("Bomber.End.AnimIndex", 0),
    V("Bomber.Direction", 1, 0, 0),
    U("Bomber.Mesh", 0),
    V("Girder.Position", 0, 0, 0),
    V("Girder.Velocity", 0, 0, 0),
    I("Girder.Camera.Occlude", 0),
    I("Girder.TotalNumberPlaced", 0),
    I("Jetpack.Fuel", 0),
    S("FactoryWeaponName", ""),
    S("Q.Name", ""),
    S("Camera.Data", ""),
    I("Camera.Entity.TaskId", -1),
    I("Camera.Graphic.TaskId", -1),
    I("Camera.LastTrackCam", 0),
    V("Camera.Track.EventPosition", 0, 0, 0),
    V("Camera.Track.EventVelocity", 0, 0, 0),
    F("Camera.Shake.Magnitude", 0.0f),
    I("Camera.Shake.Length", 0),
    I("Camera.Shake.Handle", 0),
    S("CommentaryPanel.Comment", ""),
    S("CommentaryPanel.ScriptText", ""),
    S("CommentaryPanel.DebugText", ""),
    // The rule service's requests and answers.
    S("GameLogic.AddInventory.Arg0", ""),
    S("GameLogic.AddInventory.Arg1", ""),
    I("GameLogic.WeaponIndex", 0),
    S("GameLogic.WeaponName", ""),
    U("RandomNumber.Uint", 0),
    F("RandomNumber.Float", 0.0f),
    S("String.SourceDataName", ""),
    S("String.DestDataName", ""),
    S("String.SearchString", ""),
    S("String.ReplaceString", ""),
    I("GameLogic.SuddenDamageMode", 0),
    S("GameLogic.DataBank", ""),
    S("GameLogic.CurrentScript", ""),
    S("GameOver.GameType", "Quick"),
    I("GameOver.RoundNumber", 0),
    // The end of a game: the menu the front end shows next (a local game's round and match have
    // results screens, a tutorial, a challenge and a story mission show a page that says it was won
    // or lost and then return to their page, the other game types go to the main menu), the winner's text, the coin
    // text, the award and surprise flags,
    // and the end movie (none).
    S("FE.NextMenu", ""),
    S("FE.WinString", ""),
    S("GameOver.GameCompletedMenu", "ZNFE.WinMatch"),
    S("GameOver.NextRoundMenu", "ZNFE.WinRound"),
    S("GameOver.StoryMenu", "ZNFE.Story"),
    S("GameOver.TutorialMenu", "ZNFE.Tutorial"),
    S("GameOver.ChallengeMenu", "ZNFE.Challenges"),
    S("GameOver.StoryFailedMenu", "ZNFE.LoseMission"),
    S("GameOver.TutorialFailedMenu", "ZNFE.LoseTutorial"),
    S("GameOver.TutorialSuccessMenu", "ZNFE.WinTutorial"),
    S("GameOver.ChallengeSuccessMenu", "ZNFE.WinChallenge"),
    S("GameOver.ChallengeFailedMenu", "ZNFE.LoseChallenge"),
    S("ZNFE.Mission.Coins", ""),
    // A finished mission: the level record it names, the coins its completion paid (before the
    // time bonus), the time and record text, the tutorial played and the team of the story.
    S("LevelDetailsName", ""),
    I("ZND.CoinsAwarded", 0),
    S("ZND.MissionRecord", ""),
    I("ZND.CurrentTutorial", 0),
    S("ZNFE.MissionTeamName", ""),
    I("GameOver.AwardWon", 0),
    I("GameOver.EasterEgg", 0),
    S("EFMV.GameOverMovie", ""),
    I("EFMV.GameOverMovie.Off", 0),
    // The team slot standing at each place (Team0 first .. Team3 fourth), written from the
    // standings as a game ends; 4 names no team, so nobody is paid until then.
    I("PodiumPosition.Team0", 4),
    I("PodiumPosition.Team1", 4),
    I("PodiumPosition.Team2", 4),
    I("PodiumPosition.Team3", 4),
    // The game's variant ("Destruction" stands the teams by their counters) and those counters.
    S("GameOver.SubGameType", ""),
    I("HUD.Counter.Team00", 0),
    I("HUD.Counter.Team01", 0),
    I("HUD.Counter.Team02", 0),
    I("HUD.Counter.Team03", 0),
    // The story menu's switches for the mission shown.
    I("ZNFE.NextLevelEnabled", 0),
    I("ZNFE.PrevLevelEnabled", 0),
    I("ZNFE.IsMissionCompleted", 0),
    // The statistics: the match's seconds so far and the accolade list's failure text.
    U("ElapsedMatchTime", 0),
    I("ZNFE.NumTeamsInMatch", 0),
    I("ZNFE.EnableTeamPageNext", 0),
    I("ZNFE.EnableTeamPagePrev", 0),
    S("ZND.StatResultFailed", ""),
    I("EFMV.Active", 0),
    I("WeaponPanel.Open", 0),
    // The weapon panel: a level script may keep it shut; the panel sets the two Grib flags.
    I("WeaponPanel.AllowOpen", 1, "0: the weapon panel does not open"),
    I("WeaponsPanel.GribNotOnMoveUtil", 1),
    I("WeaponsPanel.GribNotJumping", 1),
    S("ZND.WeaponHelpText", ""),
    S("EFMV.MovieName", ""),
    // The cut-scene player: where a movie starts, whether the player may skip it, and what its
    // events hand to the path camera, the particle service, the commentary and the briefing box.
    U("EFMV.StartTime", 0, "ms"),
    I("EFMV.Unskipable", 0, "1: the player cannot skip the cut-scene"),
    // A camera flight along splines through named points of the land (set by a cut-scene or a
    // script before "Camera.Path.Start"). Steps: camera steps per segment (100 a second).
    S("Camera.Path.Knots.Position", "", "knot names, spaces or commas between them"),
    S("Camera.Path.Knots.LookAt", ""),
    I("Camera.Path.Loop.Position", 0),
    I("Camera.Path.Loop.LookAt", 0),
    F("Camera.Path.Tension.Position", 0.0f, "0: the Catmull-Rom curve"),
    F("Camera.Path.Tension.LookAt", 0.0f),
    I("Camera.Path.Steps.Position", 100),
    I("Camera.Path.Steps.LookAt", 100),
    I("Camera.Path.DrawDebugDots", 0),
    S("Camera.Path.Knot", "", "the knot the flight passed last"),
    S("Particle.DetailObject", ""),
    S("Particle.Name", ""),
    S("Particle.Locator", ""),
    I("CommentaryPanel.Delay", 0, "ms"),
    S("ZND.BriefingText", ""),
    S("ZND.BriefingImage", ""),
    I("Mine.Id", -1),
    I("OilDrum.TaskId", -1),
    S("Telepad.Location", ""),
    I("Telepad.Group", 0),
    // A crate's creation parameters, as the rule service resets them.
    S("Crate.Type", "Weapon"),
    S("Crate.Contents", "kWeaponSuperSheep"),
    I("Crate.Index", -1),
    I("Crate.NumContents", 1),
    I("Crate.Hitpoints", 25),
    F("Crate.HitpointsMultiplier", 0.5f),
    I("Crate.LifetimeTurns", -1),
    F("Crate.LifetimeSec", -1.0f),
    I("Crate.DelayMillisec", 0),
    I("Crate.Parachute", 1),
    I("Crate.CanDropFromChute", 1),
    I("Crate.Gravity", 1),
    F("Crate.FallSpeed", 0.0f),
    I("Crate.Pushable", 1),
    I("Crate.UXB", 0),
    I("Crate.TeamCollectable", -1),
    I("Crate.TeamDestructible", -1),
    I("Crate.AddToGribInventory", 0),
    I("Crate.WaitTillLanded", 1),
    I("Crate.TrackCam", 1),
    U("Crate.IsStatue", 0),
    U("Crate.DisableMessage", 0),
    I("Crate.Showered", 0),
    F("Crate.Scale", 1.0f),
    I("Crate.RandomSpawnPos", 0),
    S("Crate.Spawn", "CrateSpawn"),
    V("Crate.ExplicitSpawnPos", 0, 0, 0),
    I("Crate.GroundSnap", 0),
    S("Crate.CustomGraphic", ""),
    // A trigger's creation parameters, as the rule service resets them.
    S("Trigger.Spawn", "TriggerSpawn"),
    I("Trigger.Index", -1),
    F("Trigger.Radius", 1.0f),
    I("Trigger.HitPoints", 1),
    I("Trigger.TeamDestroy", -1),
    I("Trigger.TeamCollect", -1),
    I("Trigger.GribCollect", -1),
    I("Trigger.SheepCollect", 2000),
    I("Trigger.PayloadCollect", 2000),
    I("Trigger.GirderCollect", 0),
    I("Trigger.AffectsAI", 0),
    I("Trigger.Visibility", 0),
    I("Trigger.Collector", -1),
    // The match's end, and the melee weapons' strike state.
    I("FCS.GameOver", 0),
    I("Weapon.Melee.TargetInRange", 0),
    I("Weapon.Melee.AccuracyBarActive", 0),
    F("Weapon.Melee.Accuracy", 0.0f),
    // The slot machine plays only when the game allows it.
    I("ZNNET.GribpotEnabled", 0),
};

void AddValue(Bank& bank, const Value& v)
{
    switch (v.Type) {
    case TweakValuesKind::Int:
        bank.Add(v.Name, int32_t(v.A));
        break;
    case TweakValuesKind::Uint:
        bank.AddUnsigned(v.Name, uint32_t(v.A));
        break;
    case TweakValuesKind::Float:
        bank.Add(v.Name, v.A);
        break;
    case TweakValuesKind::Vector:
        bank.Add(v.Name, XVector3{v.A, v.B, v.C});
        break;
    case TweakValuesKind::Text:
        bank.Add(v.Name, v.Text);
        break;
    case TweakValuesKind::Colour:
        bank.AddColour(v.Name, uint8_t(v.A), uint8_t(v.B), uint8_t(v.C), uint8_t(v.D));
        break;
    }
    if (v.Note != nullptr)
        bank.Note(v.Name, v.Note);
}

Color4ub WaterRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return Color4ub{r, g, b, a};
}

// The sea's look: one record per theme and time of day ("Water.<theme>.<time>") and the front
// end's ("FE.Water"): a deep blue-green blend fading to the sky at the rim, a soft darkening in
// blotches and ripples, and a sparkle brightest in a streak toward the sun.
void AddWaterLooks(Bank& bank)
{
    struct Time
    {
        const char* Name;
        float Light;
    };
    const Time times[] = {{"DAY", 1.0f}, {"EVENING", 0.7f}, {"NIGHT", 0.35f}};
    auto fill = [&bank](const std::string& name, float light) {
        WaterPlaneTweaks* look = bank.AddNew<WaterPlaneTweaks>(name);
        auto lit = [light](uint8_t v) { return uint8_t(float(v) * light); };
        look->m_BlendCentreColor = WaterRgba(lit(30), lit(90), lit(120), 210);
        look->m_BlendInnerColor = WaterRgba(lit(30), lit(95), lit(125), 200);
        look->m_BlendMiddleColor = WaterRgba(lit(40), lit(110), lit(140), 200);
        look->m_BlendOuterColor = WaterRgba(lit(70), lit(140), lit(175), 200);
        look->m_BlendRimColor = WaterRgba(lit(115), lit(165), lit(235), 20);
        for (Color4ub* c : {&look->m_ShadowCentreColor, &look->m_ShadowInnerColor, &look->m_ShadowMiddleColor,
                            &look->m_ShadowOuterColor, &look->m_ShadowRimColor})
            *c = WaterRgba(20, 20, 15, 255);
        for (Color4ub* c : {&look->m_DetailCentreColor, &look->m_DetailInnerColor, &look->m_DetailMiddleColor,
                            &look->m_DetailOuterColor, &look->m_DetailRimColor})
            *c = WaterRgba(10, 8, 5, 255);
        for (Color4ub* c : {&look->m_GlintCentreColor, &look->m_GlintInnerColor, &look->m_GlintMiddleColor,
                            &look->m_GlintOuterColor, &look->m_GlintRimColor})
            *c = WaterRgba(lit(20), lit(25), lit(30), 255);
        look->m_ExtraGlintMiddleColor = WaterRgba(lit(60), lit(55), lit(40), 0);
        look->m_ExtraGlintOuterColor = WaterRgba(lit(120), lit(110), lit(80), 0);
        look->m_ExtraGlintRimColor = WaterRgba(lit(90), lit(80), lit(60), 0);
        look->m_SkyBlendColor = WaterRgba(lit(115), lit(165), lit(235), 255);
        // The textured layers' pictures (made by tools/zefscreens), each on two stages whose
        // repeats differ so that the two copies never line up.
        look->m_GlintResource = "Water.Glint";
        look->m_ShadowResource = "Water.Shadow";
        look->m_DetailResource = "Water.Detail";
        look->m_GlintTextureScaleA = 8.0f;
        look->m_GlintTextureScaleB = 5.0f;
        look->m_ShadowTextureScaleA = 3.0f;
        look->m_ShadowTextureScaleB = 2.0f;
        look->m_DetailTextureScaleA = 14.0f;
        look->m_DetailTextureScaleB = 11.0f;
    };
    for (const char* theme : {"ARABIAN", "BUILDING", "CAMELOT", "PREHISTORIC", "WILDWEST"})
        for (const Time& time : times)
            fill(std::string("Water.") + theme + "." + time.Name, time.Light);
    fill("FE.Water", 1.0f);
}

// The sun's lens flares ("Sky.Flare1" by day, "Sky.Flare2" in the evening, "Sky.Flare3" at
// night, which has none): a glow on the sun and a chain of faint rings and hexagons along the
// line through the screen centre. Sizes are thousandths of half the screen's width.
void AddLensFlares(Bank& bank)
{
    struct Element
    {
        LensElementType Type;
        float Scale, Size, FadeIn;
        uint8_t R, G, B;
    };
    auto fill = [&bank](const char* name, bool active, float warmth) {
        LensFlareContainer* set = bank.AddNew<LensFlareContainer>(name);
        set->m_Active = active;
        set->m_LensScale = 1.0f;
        set->m_FocalOffset = 1.0f;
        const Element elements[] = {
            {kLens_SunGlow, 0.0f, 420.0f, 2.0f, 255, 240, 200},   {kLens_Circle, 0.25f, 60.0f, 0.6f, 90, 80, 50},
            {kLens_FadedRing, 0.45f, 140.0f, 0.5f, 60, 70, 90},   {kLens_Hex, 0.6f, 45.0f, 0.7f, 70, 90, 60},
            {kLens_FadedHex, 0.8f, 90.0f, 0.5f, 50, 60, 90},      {kLens_Ring, 1.05f, 180.0f, 0.4f, 40, 50, 70},
            {kLens_RainbowRing, 1.3f, 260.0f, 0.35f, 60, 60, 60},
        };
        for (const Element& e : elements) {
            ZefPtr<LensFlareElementContainer> element(
                static_cast<LensFlareElementContainer*>(LensFlareElementContainer::sClass.CreateInstance()));
            element->m_Type = e.Type;
            element->m_Scale = e.Scale;
            element->m_Size = e.Size;
            element->m_FadeIn = e.FadeIn;
            element->m_Color = Color4ub{e.R, uint8_t(float(e.G) * warmth), uint8_t(float(e.B) * warmth * warmth), 255};
            (void)set->m_Elements.Append(element.Get()); // a fresh set always takes an element
        }
    };
    fill("Sky.Flare1", true, 1.0f);
    fill("Sky.Flare2", true, 0.8f);
    fill("Sky.Flare3", false, 0.6f);
}

// The HUD's places, sizes, colours and timings ("HudTwk"), in the HUD's 640 x 480 space.
const Value kHud[] = {
    // The weapon panel's frame: outer and inner border widths.
    F("FE.GP.ExtBorder", 10.0f),
    F("FE.GP.IntBorder", 10.0f),
    I("EFMV.BordersActive", 0),
    I("HUD.Clock.DisplayRoundTime", 1),
    I("HUD.Clock.DisplayTenths", 0),
    F("HUD.Wind.SpeedScale", 10.0f),
    // The wind meter: the pointer's and the backing's sizes, the pointer's tilt towards the
    // viewer and its place, and where the figure starts, from the meter's place.
    F("HUD.Wind.Scale", 12.0f),
    F("HUD.Wind.BackScale", 14.0f),
    V("HUD.Wind.ArrowOrien", 0.9f, 0.0f, 0.0f),
    V("HUD.Wind.ArrowOffset", 0.0f, 0.0f, 0.0f),
    V("HUD.Wind.TextOffset", -46.0f, -4.0f, 0.0f),
    V("HUD.Clock.Position", -265.0f, -195.0f, 0.0f),
    V("HUD.Clock.Scale", 60.0f, 60.0f, 1.0f),
    V("HUD.Wind.OnScreenPos", 265.0f, -205.0f, 0.0f),
    C("HUD.Clock.ColourGameTime", 255, 230, 120, 255),
    C("HUD.Clock.ColourTurnEnd", 255, 40, 40, 255),
    F("HUD.Energy.BarHeight", 9.0f),
    F("HUD.Energy.BarSpacing", 13.0f),
    F("HUD.Energy.DecreaseRate", 1.0f),
    F("HUD.Energy.MaxLength", 150.0f),
    V("HUD.Energy.OnScreen", -40.0f, -150.0f, 0.0f),
    F("HUD.Energy.TextScale", 13.0f),
    F("HUD.Energy.TextXOffset", 34.0f),
    F("HUD.Energy.BarXOffset", 40.0f),
    F("HUD.Energy.FlagXScale", 8.0f),
    F("HUD.Energy.FlagYScale", 8.0f),
    F("TargetingCursor.Scale", 12.0f),
    I("EFMV.BorderOnTime", 1000),
    I("EFMV.BorderOffTime", 600),
    I("HUD.Scanner.FlashRate", 250),
    I("HUD.Counter.Active", 0),
    I("HUD.Counter.Value", 0),
    I("HUD.Counter.Percent", 0),
    F("EFMV.BorderHeight", 55.0f),
    F("HUD.Scanner.DistScale", 0.04f),
    F("HUD.Scanner.Radius", 50.0f),
    F("HUD.MeleeBar.BlendSpeed", 0.3f),
    F("HUD.MeleeBar.MaxSwingAngle", 1.2f),
    F("HUD.MeleeBar.Radius", 40.0f),
    F("HUD.Counter.BackScale", 30.0f),
    F("HUD.Counter.TextScale", 24.0f),
    F("HUD.Comment.Fontsize", 22.0f),
    F("HUD.Comment.PixelWidth", 256.0f),
    V("HUD.ActGribInfo.Pos", -265.0f, 180.0f, 0.0f),
    V("HUD.ActGribInfo.BackScale", 24.0f, 24.0f, 1.0f),
    V("HUD.ActGribInfo.WeapScale", 20.0f, 20.0f, 1.0f),
    V("HUD.ActGribInfo.WeapOffset", 0.0f, 0.0f, 0.0f),
    V("HUD.Scanner.Position", 255.0f, 165.0f, 0.0f),
    V("HUD.Scanner.Scale", 60.0f, 60.0f, 1.0f),
    V("HUD.Scanner.DotScale", 6.0f, 6.0f, 1.0f),
    V("HUD.Scanner.CrateScale", 6.0f, 6.0f, 1.0f),
    V("HUD.Scanner.MarksScale", 8.0f, 8.0f, 1.0f),
    V("HUD.MeleeBar.Position", 0.0f, -120.0f, 0.0f),
    V("HUD.Counter.Position", 0.0f, 150.0f, 0.0f),
    V("HUD.Comment.Position", 0.0f, 60.0f, 0.0f),
    C("HUD.Counter.TextColor", 255, 255, 255, 255),
    C("HUD.Counter.ShadowColor", 0, 0, 0, 255),
    C("HUD.Comment.TextColor", 255, 230, 120, 255),
    C("HUD.Comment.ShadowColor", 0, 0, 0, 255),
    // The comment's letters dance: each plays one of its group's clips of "HUD.FontAnim".
    S("HUD.Comment.AnimNames", "High1,High2,High4;Low1,Low2,Low4"),
    S("Net.Client.TimeToDie", "0"),
    F("HST.TimeTextScale", 60.0f),
    F("HST.GribNameMaxScale", 48.0f),
    F("HST.GribNameMaxWidth", 500.0f),
    F("HST.TeamNameMaxScale", 32.0f),
    F("HST.TeamNameMaxWidth", 400.0f),
    F("HST.ReadyTextScale", 28.0f),
    V("Network.Indicator.OffScreenPos", 0.0f, 400.0f, 0.0f),
    V("Network.Indicator.OnScreenPos", 280.0f, 120.0f, 0.0f),
    V("Network.Indicator.Scale", 24.0f, 24.0f, 1.0f),
    // The chat's telephone: slides in at the top left while new lines wait, rings once.
    V("Chat.Indicator.OffScreenPos", -280.0f, 300.0f, 0.0f),
    V("Chat.Indicator.OnScreenPos", -280.0f, 190.0f, 0.0f),
    F("Chat.Indicator.Scale", 32.0f),
    V("Chat.Indicator.AudioPos", 0.0f, 0.0f, 0.0f),
    F("Chat.Indicator.AudioVol", 1.0f),
    F("Chat.Indicator.Duration", 4000.0f),
    F("Chat.Indicator.ScrollSpeed", 0.2f),
    C("HST.ShadowColor", 0, 0, 0, 255),
    // The hot seat's names and its word dance as the comments do.
    S("HST.TextAnimNames", "High1,High3;Low1,Low3"),
    // The clips of "HST.Anims" that bring the hot seat's screen in and take it away.
    S("HST.IntroAnimName", "HST_Intro"),
    S("HST.OutroAnimName", "HST_Outro"),
    C("HST.TeamNameColor", 255, 255, 255, 255),
    C("HST.ReadyTextColor", 255, 230, 120, 255),
    F("HUD.AngleMeter.OffScreenX", 250.0f),
    F("HUD.AngleMeter.ScreenY", -120.0f),
    F("HUD.AngleMeter.RotXOffset", 20.0f),
    F("HUD.AngleMeter.ScaleArrowX", 24.0f),
    I("HUD.AngleMeter.Invert", 0),
    V("HUD.AngleMeter.ArrowOffset", 0.0f, 0.0f, 0.0f),
    V("HUD.Powerbar.Position", 300.0f, -120.0f, 0.0f),
    V("HUD.Powerbar.Scale", 0.1f, 0.45f, 1.0f),
    V("HUD.HPreview.Position", -175.0f, -190.0f, 0.0f),
    V("HUD.HPreview.TextPosition", 0.0f, 0.0f, 0.0f),
    F("HUD.HPreview.TextScale", 20.0f),
    F("HUD.HPreview.BarScale", 8.0f),
    F("HUD.HPreview.IconScale", 14.0f),
    V("HUD.HPreview.IconPosition", -50.0f, 0.0f, 0.0f),
    F("HUD.Damage.FinalTime", 1.2f),

};

} // namespace

namespace {

// The chances (per cent) of rain and of snow at each draw of the weather of a game set up with
// weather on, by theme and time of day ("Prob.Rain.<THEME>.<TIME>", "Prob.Snow.<THEME>.<TIME>").
// Rain wins a draw where both have a chance, so snow only falls where rain has none.
void AddWeatherChances(Bank& bank)
{
    struct Chances
    {
        const char* Theme;
        float Rain[3]; // day, evening, night
        float Snow[3];
    };
    const Chances chances[] = {
        {"ARABIAN", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"BUILDING", {30.0f, 40.0f, 0.0f}, {0.0f, 0.0f, 30.0f}},
        {"CAMELOT", {35.0f, 0.0f, 0.0f}, {0.0f, 35.0f, 40.0f}},
        {"PREHISTORIC", {40.0f, 40.0f, 35.0f}, {0.0f, 0.0f, 0.0f}},
        {"WILDWEST", {15.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    const char* const times[] = {"DAY", "EVENING", "NIGHT"};
    for (const Chances& c : chances)
        for (int t = 0; t < 3; ++t) {
            const std::string where = std::string(c.Theme) + "." + times[t];
            AddValue(bank, F(("Prob.Rain." + where).c_str(), c.Rain[t], "per cent chance of rain at a weather draw"));
            AddValue(bank, F(("Prob.Snow." + where).c_str(), c.Snow[t], "per cent chance of snow where rain has none"));
        }
}

} // namespace

void FillMatchTweaks(Bank& bank)
{
    for (const Value& v : kTweaks)
        AddValue(bank, v);
    AddWeatherChances(bank);
    AddWaterLooks(bank);
    AddLensFlares(bank);
}

void FillMatchState(Bank& bank)
{
    for (const Value& v : kState)
        AddValue(bank, v);
    // The damage of the current turn, by recipient, sender and weapon.
    bank.AddNew<DamageStatsContainer>("RecentDamage");
    // The figures of the round and of the match, and their turn records (the statistics
    // collector fills them; the saved teams' lasting figures travel with the save game).
    bank.AddNew<StoredStatsCollective>("RoundStats");
    bank.AddNew<StoredStatsCollective>("MatchStats");
    bank.AddNew<ShotStatsCollective>("RoundShots");
    bank.AddNew<ShotStatsCollective>("MatchShots");
    // The set-up of the next match, which the front end fills: two teams of four by default, on
    // opposite sides (teams of one allied group never fight each other).
    GameInitData* init = bank.AddNew<GameInitData>("GM.GameInitData");
    init->m_NumberOfTeams = 2;
    init->m_T1_NumOfGribs = 4;
    init->m_T2_NumOfGribs = 4;
    init->m_T2_AlliedGroup = 1;
    // What each side wears (records of the "GribAttachments" bank).
    init->m_T1_HatAttachment = "ZNFE.A.Hat.Baseball";
    init->m_T1_TashAttachment = "ZNFE.A.Tash.Handlebar";
    init->m_T1_GlovesAttachment = "ZNFE.A.Gloves.Knight";
    init->m_T2_HatAttachment = "ZNFE.A.Hat.Cowboy";
    init->m_T2_GlovesAttachment = "ZNFE.A.Gloves.Cowboy";
    init->m_T3_HatAttachment = "ZNFE.A.Hat.Police";
    init->m_T3_GlassesAttachment = "ZNFE.A.Glasses.Round";
    init->m_T4_HatAttachment = "ZNFE.A.Hat.Bunny";
    init->m_T4_GlassesAttachment = "ZNFE.A.Glasses.Round";
}

void FillHudTweaks(Bank& bank)
{
    for (const Value& v : kHud)
        AddValue(bank, v);
}
