#pragma once
// The weapon factory's preview: the custom weapon being built ("ZND.EditWeapon") shown on an
// animated machine. The machine rises in, then the launcher of the weapon's launch type (a plane,
// the four gun parts, or a Grib that throws) and its payload come in with their clips; when the
// weapon changes the old ones leave with their outro clips first (only the payload when only the
// payload changed), and requests that arrive while clips play wait until the preview is idle. A
// gauge on the machine follows the weapon's cost ("ZNFE.WFCost", 1.0 = the allowance at 70
// percent of its clip): beyond the allowance it wobbles and steams and the factory's Grib is
// scared ("ZND.GribMood"). Without a machine (no display) the preview stays as created and shows
// nothing. Presentation only. Main thread only.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "code/brantle/frontend/ZNFE_BaseItem.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class StoreWeaponFactory;
class XDataResource;
class XMeshInstance;

class ZNFE_WeaponFactoryMeshEntity : public ZNFE_BaseItem
{
public:
    // The clips that are playing.
    enum ClipFlag : uint32_t
    {
        kClipIntro = 0x1,
        kClipDue = 0x2,
        kClipPartIn = 0x4,
        kClipPartOut = 0x8,
        kClipLoop = 0x10,
        kClipPayload1In = 0x20,
        kClipPayload2In = 0x40,
        kClipPayload1Out = 0x80,
        kClipPayload2Out = 0x100,
        kClipGauge = 0x200,
    };
    enum State : int32_t
    {
        kStateCreated = 0,
        kStateIdle = 1,
        kStateIntro = 2,
        kStateBuilding = 3,
        kStateLaunchChanging = 4,
        kStatePayloadArriving = 5,
        kStatePayloadChanging = 6,
    };
    // The machine's mesh and the child item of the thrown weapon's Grib.
    static constexpr const char* kMachine = "ZN.Mesh.WFactory";
    static constexpr const char* kGribItem = "WeaponFactoryGrib";
    static constexpr uint32_t kParts = 4;
    static constexpr uint32_t kProjectiles = 2;

    ZNFE_WeaponFactoryMeshEntity();
    ~ZNFE_WeaponFactoryMeshEntity() override;

    // The per-frame step: the intro, the gauge, the state's clips, the Grib's mood.
    void Update(uint32_t time) override;
    int32_t HandleInput(const TaskMessage*) override { return 1; }
    bool IsA(const char* className) const override;
    bool IsFinished() const override;
    // Stops the intro clip as the item starts closing.
    void SetActive(bool closeNow, bool alsoFollowingSiblings) override;

    // The factory that makes the thrown weapon's Grib (the menu's).
    void SetItemFactory(ZNFE_ItemFactory* factory) { m_Factory = factory; }
    // Takes the weapon and the values, makes the machine and starts its intro; the parts come
    // once the intro is due. now: the clock Update is given.
    void Initialise(uint32_t now);
    void Shutdown();
    // "ZNMsg.BuildFactoryMesh": rebuilt at once when idle and on top, else once it is both.
    void OnBuildFactoryMesh();
    // The transitions: the intro again as the item comes back, "Out_All" as it goes.
    void StartIncoming();
    void StartOutgoing();

    int32_t GetState() const { return m_State; }
    uint32_t GetClipFlags() const { return m_ClipFlags; }
    bool IsRebuildPending() const { return m_PendingRebuild != 0; }
    uint32_t GetRememberedLaunchType() const { return m_LaunchType; }
    uint32_t GetRememberedPayload() const { return m_Payload; }
    float GetGauge() const { return m_Gauge; }
    float GetGaugeTarget() const { return m_GaugeTarget; }
    uint32_t GetDueTime() const { return m_DueTime; }
    XGraphicalInstanceCore* GetMachine() const { return m_Machine.Get(); }
    XGraphicalInstanceCore* GetPart(uint32_t i) const { return i < kParts ? m_Part[i].Get() : nullptr; }
    XGraphicalInstanceCore* GetProjectile(uint32_t i) const
    {
        return i < kProjectiles ? m_Projectile[i].Get() : nullptr;
    }
    int32_t GetProjectileEffect(uint32_t i) const { return i < kProjectiles ? m_ProjectileEffect[i] : 0; }
    int32_t GetSteamEffect() const { return m_SteamEffect; }
    bool IsWobbling() const;
    // The resource names the parts are made of: launched parts, the payload's mesh, the gun's
    // projectile by its barrel. Empty for a payload without a front-end mesh.
    static std::string PartResource(const char* part);
    static std::string PayloadResource(uint32_t payload);
    static const char* GunProjectileResource(const char* barrel);

private:
    enum Which : uint32_t
    {
        kLauncher = 1,
        kProjectile = 2,
        kBoth = 3,
    };
    const StoreWeaponFactory* Weapon() const;
    float Cost() const;
    XMeshInstance* Machine() const;
    // E_INVALIDARG without a mesh or a clip name; handle is -1 or the clip's.
    ZefResult PlayClip(XGraphicalInstanceCore* mesh, const char* clip, int32_t* handle, bool loop);
    void StopClip(XGraphicalInstanceCore* mesh, int32_t* handle);
    bool ClipFinished(XGraphicalInstanceCore* mesh, int32_t handle) const;
    void Rebuild();
    void PlayOutro(uint32_t type, bool full);
    void BuildParts(uint32_t which);
    void ClearParts(uint32_t which);
    // Lets the meshes and effects go (no child items are touched).
    void ReleasePictures();
    bool MakeMesh(const std::string& name, GraphicalInstanceHolder* holder, XGraphicalInstanceCore* parent,
                  const char* locator);
    void SetGaugeTarget();
    void StepGauge();
    void UpdateState(uint32_t time);
    // Clears the flag of each finished payload clip (stopping it); true while one of them plays.
    bool PayloadClipsPlaying(uint32_t flags);

    ZNFE_ItemFactory* m_Factory = nullptr;
    ZefPtr<XDataResource> m_EditWeapon;
    ZefPtr<XDataResource> m_Mood;
    ZefPtr<XDataResource> m_Anim;
    ZefPtr<XDataResource> m_Cost;
    GraphicalInstanceHolder m_Machine;
    GraphicalInstanceHolder m_Part[kParts];
    GraphicalInstanceHolder m_Projectile[kProjectiles];
    int32_t m_ProjectileEffect[kProjectiles] = {0, 0};
    int32_t m_SteamEffect = 0;
    int32_t m_IntroClip = -1;
    int32_t m_PartClip = -1;
    int32_t m_PayloadClip[2] = {-1, -1};
    int32_t m_WobbleClip = -1;
    uint32_t m_GaugeClip = 0;
    uint8_t m_HasGaugeClip = 0;
    uint32_t m_LaunchType = 0;
    uint32_t m_Payload = 0;
    float m_Gauge = 0.0f;
    float m_GaugeTarget = 0.0f;
    float m_GaugeStep = 0.0f;
    uint32_t m_DueTime = 0;
    int32_t m_State = kStateCreated;
    uint8_t m_PendingRebuild = 0;
    uint32_t m_ClipFlags = 0;
    // The mood last written for the Grib (the Grib takes and empties its request).
    const char* m_MoodShown = nullptr;
};
