#pragma once
// GunWeaponLogicEntity: the hit-scan guns (shotgun, sniper rifle). A gun fires no payload: each
// batch of bullets is one straight sweep from the shooter's eye along the aim, against the land,
// the collision spheres of Gribs and objects, and the water plane; the nearest hit gets the
// impact effect, damage and push. Bullets leave in batches every 50 ms for the gun's discharge
// time. A gun that lets the Grib move between its shots (the shotgun) waits for the world to
// settle after each shot, applies its damage and hands the turn back until the last shot.
//
// States: 0 ready, 1 waiting for the launch delay, 2 discharging, 3 waiting for the world to
// settle between shots, 4 ready to release the Grib between shots, 5 waiting for the sound
// before removal, 6 waiting for the discharge sound to end, 7 waiting for the post-launch delay.
//
// Land hit by a bullet collects damage per land frame; 15 points clear a voxel. The hit scan
// snapshots its hits and ends every query before it sends an explosion or a blow. Main thread
// only; at most one gun exists at a time (the update clock and the flags are shared).
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/LandTypes.h"
#include "code/brantle/weapons/GunWobble.h"
#include "code/brantle/weapons/WeaponEntityClasses.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

class GunWeaponPropertiesContainer;

// A gun that holds the Grib still has been fired and its shot is not over (the cameras start no
// flight tracking meanwhile); a sniper gun exists (the head camera reads it). The gun between
// two shots is ZNSetGunBetweenShots of the data library.
extern uint8_t g_bGunFiring;
extern uint8_t g_bSniperGun;

class GunWeaponLogicEntity : public LogicEntity, public WeaponNamedEntity
{
    ZEF_DECLARE_CLASS(GunWeaponLogicEntity, LogicEntity, "{5F83C1A6-2E49-4B7D-90C5-A1E6D3B8F472}")
public:
    enum State : int32_t
    {
        kReady,
        kLaunchDelay,
        kDischarging,
        kSettling,
        kReleasing,
        kWaitSoundBeforeRemoval,
        kWaitDischargeSound,
        kPostLaunchDelay,
    };
    static constexpr float kClearVoxelDamage = 15.0f;
    static constexpr int32_t kEffectCooldown = 125;
    static constexpr int32_t kUpdateDelay = 50;

    struct PendingLandDamage
    {
        LandFrameIndex Frame;
        VoxelId Voxel;
        float Damage;
    };

    GunWeaponLogicEntity();
    ~GunWeaponLogicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    void SetWeaponName(const char* weaponName) override;

    // The hit scan of n bullets from the active Grib.
    void HitScan(uint32_t bullets);
    // Adds damage to the voxel of the last land query (its frame's entry).
    void AddLandDamage(float amount);
    // The land hit the land damage applies to (the hit scan sets it from each land query).
    void SetLastLandHit(LandFrameIndex frame, VoxelId voxel, const XVector3& point);

    int32_t GetState() const { return m_State; }
    const GunWobble* GetWobble() const { return m_pWobble.get(); }
    uint32_t GetBulletsPerUpdate() const { return m_BulletsPerUpdate; }
    uint32_t GetBulletsFired() const { return m_BulletsFired; }
    const XVector3& GetLastHitPoint() const { return m_LastHitPoint; }
    const std::vector<PendingLandDamage>& GetPendingLandDamage() const { return m_LandDamage; }

    // The damage n bullets of a percentage gun do to a Grib with that much health left.
    static int32_t PercentageDamage(int32_t health, float percentage, uint32_t bullets);

    // The gun's property record; none when its data value is gone.
    const GunWeaponPropertiesContainer* Properties() const;

private:
    void Initialise();
    void CleanUp();
    void FirePressed();
    void OnDelete();
    void StartDischargeEffects(const XVector3& at);
    void StopDischargeEffects();
    void ClearLandVoxelAt(LandFrameIndex frame, VoxelId voxel, const XVector3& at);
    bool IsVictoryDecided() const;
    bool CanMoveBetweenShots() const;
    uint32_t NumberOfBullets() const;

    ZefPtr<XDataResource> m_Weapon;
    int32_t m_State = kReady;
    uint32_t m_BulletsPerUpdate = 1;
    uint32_t m_BulletsFired = 0;
    std::vector<PendingLandDamage> m_LandDamage;
    XVector3 m_LastHitPoint{0.0f, 0.0f, 0.0f};
    uint32_t m_FireTime = 0;
    uint32_t m_PostFireTime = 0;
    CollisionObjectHandle m_BulletSphere;
    ActiveObjectHandle m_Activity;
    bool m_bWeaponChangeLocked = false;
    bool m_bDeleteRequested = false;
    int32_t m_EffectCooldown = 0;
    uint32_t m_SoundEndTime = 0;
    // The last land query's hit voxel, kept for the land damage.
    LandFrameIndex m_LastLandFrame = 0;
    VoxelId m_LastLandVoxel = 0;
    XVector3 m_LastLandPoint{0.0f, 0.0f, 0.0f};
    MessageInterestHolder m_FireInterest;
    MessageInterestHolder m_DeleteInterest;
    std::unique_ptr<GunWobble> m_pWobble;
};
