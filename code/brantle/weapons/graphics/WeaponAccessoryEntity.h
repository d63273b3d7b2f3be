#pragma once
// WeaponAccessoryEntity: shows what the active Grib holds, wears on its head and on its back for
// the current weapon (the held weapon with its draw, hold, aim, taunt, wind-up and throw clips; the
// jetpack and its helmet; the parachute; the flight drink's wings). It keeps three slots (held,
// hat, pack), each holding the accessory handler the weapon's id chooses from three tables, and
// routes its messages to them. The weapon manager makes exactly one. Presentation only: it reads
// the active Grib's record and never writes match state.
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/weapons/WeaponEntityClasses.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <utility>
#include <vector>

class TaskMessage;

class WeaponAccessoryEntity : public Entity
{
    ZEF_DECLARE_CLASS(WeaponAccessoryEntity, Entity, ZN_CLASS_GUID_WEAPON_ACCESSORY)
public:
    // The accessory handlers. Those of the special weapons and utilities (generic held, dynamite,
    // melee, flood and bow, starburst, parachute, jetpack) come with those weapons' graphics; until
    // then their slot holds them and they do nothing.
    enum Handler : uint8_t
    {
        kHandlerNone,
        kHandlerGenericHeld,
        kHandlerThrownHeld,
        kHandlerDynamiteHeld,
        kHandlerMeleeHeld,
        kHandlerFloodBowHeld,
        kHandlerStarburstHeld,
        kHandlerStarburstPack,
        kHandlerParachuteHat,
        kHandlerParachutePack,
        kHandlerJetpackHat,
        kHandlerJetpackPack,
        kHandlerWingsPack,
        kHandlerEmpty,     // a table entry that leaves the slot as it is
        kHandlerCommonHat, // what a hat handler becomes after its first call
    };
    enum Slot
    {
        kSlotHeld,
        kSlotHat,
        kSlotPack,
        kSlotCount
    };
    // The held weapon's pose states.
    enum PoseState : int32_t
    {
        kPoseStowed = 0,
        kPoseHeld = 1,
        kPoseTaunting = 2,
        kPoseWindingUp = 4,
        kPoseThrowing = 5,
        kPoseEndingFire = 6,
        kPoseFlying = 7, // the starburst rides its rocket
    };
    static constexpr int kMaxParts = 5;
    struct Delivery
    {
        uint8_t SlotIndex;
        Handler Target;
        uint16_t Message;
    };
    // A pair of clips of the same name on the Grib and on the held mesh.
    struct AnimPair
    {
        XString Name;
        float Length = 0.0f;
        int32_t Grib = -1;
        int32_t Mesh = -1;
    };

    ~WeaponAccessoryEntity() override;
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    static WeaponAccessoryEntity* Get();
    // The table entry of a slot for an inventory id; ids outside 0-64 have none.
    static Handler TableEntry(int slot, int32_t id);
    // The acting event a taunt with the weapon posts; above 47 none.
    static int32_t ActingIdOf(int32_t id);
    static const char* HandlerName(Handler handler);

    Handler GetHandler(int slot) const { return slot >= 0 && slot < kSlotCount ? m_Slots[slot] : kHandlerNone; }
    // The most recent deliveries to the handlers (at most 64), oldest first.
    const std::vector<Delivery>& GetDeliveries() const { return m_Deliveries; }
    void ClearDeliveries() { m_Deliveries.clear(); }
    int32_t GetPoseState() const { return m_PoseState; }
    const XString& GetFireAnimName() const { return m_Fire.Name; }
    float GetWindupTime() const { return m_WindupTime; }
    bool IsFirstPerson() const { return m_FirstPerson; }
    XGraphicalInstanceCore* GetHeldMesh() const { return m_Held.Get(); }
    XGraphicalInstanceCore* GetWings() const { return m_Wings.Get(); }
    XGraphicalInstanceCore* GetHatMesh() const { return m_Hat.Get(); }
    XGraphicalInstanceCore* GetPackMesh() const { return m_Pack.Get(); }
    XGraphicalInstanceCore* GetPart(int i) const { return i >= 0 && i < kMaxParts ? m_Parts[i].Get() : nullptr; }
    bool IsHatWorn() const { return m_HatWorn; }
    float GetTauntWeight() const { return m_TauntWeight; }
    const XVector3& GetFlameScale() const { return m_FlameScale; }
    // The starburst's effects: the lighter's flame in the Grib's hand until the fuse is lit, and the
    // rocket's fire on the pack from then on (0 while none burns).
    int32_t GetLighterEffect() const { return m_LighterEffect; }
    int32_t GetRocketEffect() const { return m_RocketEffect; }
    int32_t GetWeaponEffect() const { return m_WeaponEffect; }
    int32_t GetTrailEffect() const { return m_TrailEffect; }
    int32_t GetJetFire(int i) const { return m_JetFire[i & 1]; }
    int32_t GetJetBaseEffect() const { return m_JetBaseEffect; }
    // The factory weapon's list "mesh,locator,mesh,locator,...": the pairs that count (a token
    // counts only when a comma follows it), the first in the hand, at most five parts after it.
    static std::vector<std::pair<XString, XString>> ParseFactoryParts(const char* list);

    // Shared operations of the handlers.
    void GetLaunchLocation();
    void GetSpawnLocation();
    void StartWeaponEffect(const BaseWeaponContainer* weapon);
    void EndWeaponEffect();
    // Ends an effect of the world graphics and forgets it (0: none).
    static void EndEffect(int32_t* effect);
    void StartParachuteTrails();
    // Starts the jets' fire while none burns and shapes it by the ground below; ends it (and the
    // take-off's smoke with base).
    void StartJetFire();
    void EndJetFire(bool base);
    void ShowHeldWeapon(bool on);
    void SetAnimPose(int32_t gribAnim, int32_t meshAnim, float time, float weight);
    AnimPair LookUpAnim(const char* name);
    void ClearWeapon();

private:
    void Initialise();
    void Dispatch(int slot, TaskMessage* message);
    void DispatchAll(TaskMessage* message);
    void Activate();
    void OnCameraUpdated();
    void Pose(const AnimPair& pair, float time, float weight) { SetAnimPose(pair.Grib, pair.Mesh, time, weight); }
    void ReleaseHeldMesh();
    // The handlers of this file.
    void Thrown(uint16_t id, TaskMessage* message);
    void ThrownUpdate(float seconds);
    void ThrownTaunt();
    void Wings(uint16_t id, TaskMessage* message);
    // The handlers of the special weapons and utilities.
    void Held(Handler kind, uint16_t id, TaskMessage* message);
    void HeldInit(Handler kind);
    void HeldUpdate(Handler kind, float seconds);
    void HeldTaunt(Handler kind);
    void HeldSwing(float seconds);
    void AssembleFactoryWeapon(const char* list);
    void DropHeldParts();
    void Hat(Handler kind, uint16_t id, TaskMessage* message);
    void WearHat(bool on);
    void DropHat();
    void StarburstPack(uint16_t id, TaskMessage* message);
    void ParachutePack(uint16_t id, TaskMessage* message);
    void JetpackPack(uint16_t id, TaskMessage* message);
    void DropPack();
    // The pack of the name on the active Grib's back, hidden until wielded (none without the model).
    void NewPack(const char* name);
    // The lighter burns in state 1 until the fuse takes its flame: resumed (made again when none
    // burns), suspended (gone until resumed) or put out for good; the rocket's fire ends.
    void ResumeLighter();
    void SuspendLighter();
    void EndLighter();
    void EndRocket();
    float PackClipLength(const char* clip) const;

    static constexpr int kInterestCount = 22;
    MessageInterestHolder m_Interests[kInterestCount];
    Handler m_Slots[kSlotCount] = {kHandlerNone, kHandlerNone, kHandlerNone};
    int64_t m_LastUpdate = -1;
    // The held weapon.
    ZefPtr<XGraphicalInstanceCore> m_Held;
    int32_t m_BaseAnim = -1;
    int32_t m_PoseState = kPoseStowed;
    bool m_Launched = false, m_Powering = false, m_FirstPerson = false, m_HeldActive = false;
    AnimPair m_Draw, m_Hold, m_Taunt, m_Windup, m_Fire, m_Aim, m_AimFP;
    float m_DrawTime = 0, m_HoldTime = 0, m_TauntTime = 0, m_WindupTime = 0, m_FireTime = 0, m_AimTime = 0,
          m_FireBlend = 0;
    int32_t m_WeaponId = -1;
    // The flight drink's wings.
    ZefPtr<XGraphicalInstanceCore> m_Wings;
    // The special weapons' and utilities' pieces.
    AnimPair m_EndFire, m_Fly;
    bool m_Fired = false;
    float m_TauntWeight = 0.0f, m_WindupWeight = 0.0f, m_StarburstAim = 0.0f;
    ZefPtr<XGraphicalInstanceCore> m_Parts[kMaxParts];
    ZefPtr<XGraphicalInstanceCore> m_Hat, m_Pack, m_Flames[2];
    bool m_HatWorn = false;
    XVector3 m_FlameScale{5.0f, 0.0f, 5.0f};
    float m_PackTime = 0.0f, m_PackLength = 0.0f;
    int32_t m_LighterEffect = 0, m_RocketEffect = 0;
    // The held weapon's own effect, the parachute's trails, the jetpack's two jets of fire and the
    // smoke its take-off leaves on the ground.
    int32_t m_WeaponEffect = 0, m_TrailEffect = 0, m_JetFire[2] = {0, 0}, m_JetBaseEffect = 0;
    bool m_LighterOut = false;
    std::vector<Delivery> m_Deliveries;
};
