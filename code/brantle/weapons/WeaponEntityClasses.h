#pragma once
// The weapon entities the weapon manager creates by class GUID, and the two operations it calls
// on them without knowing their classes. The guns and melee weapons live in this library; the
// payload weapon, the utilities and the special weapons are registered by their own code under
// these GUIDs (ZEF_DECLARE_CLASS takes the texts below); until a class is registered, creating it gives nothing and the
// choice selects no entity (one log line).
#include "engine/runtime/base/ZefTypes.h"

#define ZN_CLASS_GUID_PAYLOAD_WEAPON "{03FB1A73-4DF5-47B7-B11E-7D24515B6096}"
#define ZN_CLASS_GUID_SKIP_GO "{5E7F3A90-2C1B-4D85-A6E4-9B0D8C72F153}"
#define ZN_CLASS_GUID_FLOOD "{8B14D6C2-7F3E-4A59-B21C-0E6A5D9F3B87}"
#define ZN_CLASS_GUID_GIRDER "{3F9C0B5A-E712-4C6D-9A84-D25B7E1F0C39}"
#define ZN_CLASS_GUID_CHANGE_GRIB "{A06E2D8F-3B47-4F19-8C5D-6E91B0A4D27C}"
#define ZN_CLASS_GUID_SURRENDER "{D47B91E3-0A6C-4E28-B5F7-38C2E6D1A905}"
#define ZN_CLASS_GUID_FLIGHT_DRINK "{6C2F8A14-B9E0-4D73-A1C6-5F0E7B3D9284}"
#define ZN_CLASS_GUID_WEAPON_FACTORY "{E93A5C07-4D1F-4B82-96E0-A7C3F1B58D62}"
#define ZN_CLASS_GUID_SENTRY_GUN "{1B8E6F39-C24A-4075-8D3B-F6A09E2C7D14}"
#define ZN_CLASS_GUID_BUBBLE_TROUBLE "{7A3D0C95-E68B-4F21-B47A-2C9E5D1F8063}"
#define ZN_CLASS_GUID_ALIEN_ABDUCTION "{F5C17B2E-9A03-4D6E-8B41-0D7A3E6C9F58}"
#define ZN_CLASS_GUID_JETPACK "{4E0B9D63-7C25-4A18-9F6E-B3D1A8C05E72}"
#define ZN_CLASS_GUID_NINJA_ROPE "{9D62A1F8-05BE-4C37-A9D4-E1F6B2C830A5}"
#define ZN_CLASS_GUID_PARACHUTE "{B71C4E05-D8A2-4963-B0F5-4A9E3D6C21B8}"
#define ZN_CLASS_GUID_WEAPON_ACCESSORY "{0F4D8B72-A16C-4E59-8D03-C5B7E2A9F146}"

namespace WeaponClass {
constexpr ZefGuid kPayloadWeapon = ZefMakeGuid(ZN_CLASS_GUID_PAYLOAD_WEAPON);
constexpr ZefGuid kSkipGo = ZefMakeGuid(ZN_CLASS_GUID_SKIP_GO);
constexpr ZefGuid kFlood = ZefMakeGuid(ZN_CLASS_GUID_FLOOD);
constexpr ZefGuid kGirder = ZefMakeGuid(ZN_CLASS_GUID_GIRDER);
constexpr ZefGuid kChangeGrib = ZefMakeGuid(ZN_CLASS_GUID_CHANGE_GRIB);
constexpr ZefGuid kSurrender = ZefMakeGuid(ZN_CLASS_GUID_SURRENDER);
constexpr ZefGuid kFlightDrink = ZefMakeGuid(ZN_CLASS_GUID_FLIGHT_DRINK);
constexpr ZefGuid kWeaponFactory = ZefMakeGuid(ZN_CLASS_GUID_WEAPON_FACTORY);
constexpr ZefGuid kSentryGun = ZefMakeGuid(ZN_CLASS_GUID_SENTRY_GUN);
constexpr ZefGuid kBubbleTrouble = ZefMakeGuid(ZN_CLASS_GUID_BUBBLE_TROUBLE);
constexpr ZefGuid kAlienAbduction = ZefMakeGuid(ZN_CLASS_GUID_ALIEN_ABDUCTION);
constexpr ZefGuid kJetpack = ZefMakeGuid(ZN_CLASS_GUID_JETPACK);
constexpr ZefGuid kNinjaRope = ZefMakeGuid(ZN_CLASS_GUID_NINJA_ROPE);
constexpr ZefGuid kParachute = ZefMakeGuid(ZN_CLASS_GUID_PARACHUTE);
constexpr ZefGuid kWeaponAccessory = ZefMakeGuid(ZN_CLASS_GUID_WEAPON_ACCESSORY);
} // namespace WeaponClass

// A weapon component bound by its own naming operation (the payload weapon, the guns, the melee
// weapons): given the enumerator text of its id before it is added as a task.
class WeaponNamedEntity
{
public:
    virtual void SetWeaponName(const char* weaponName) = 0;

protected:
    ~WeaponNamedEntity() = default;
};

// The flight drink: once drunk, its effect runs on, so a change of weapon leaves it alive.
class WeaponFlightDrink
{
public:
    virtual bool IsDrunk() const = 0;

protected:
    ~WeaponFlightDrink() = default;
};
