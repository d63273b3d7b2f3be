#pragma once
// ZNGribGraphicEntity: draws one Grib. It turns the physics events its logic entity posts into
// animation states (walking, steered, in the air, knocked flying, recovering, sliding, dead,
// drowning) posed on the "KQ.Grib" model, keeps the model's heading and tail in step with the
// logic, hides the model for the reasons its callers give (abducted, carried as a payload, the
// camera too close), takes the Grib's two actor slots from the scene manager and drives the
// face-and-limb rig. It is the Grib's presentation (GribPresentation.h): the hooks installed here
// make it as the child of the Grib's logic entity, which then posts events to it; the free functions at the end act on
// the active Grib's graphic (and do nothing without one).
//
// Without a graphical resource manager there is no model: the states still follow the events. The
// clips and their lengths come from the loaded mesh resource, with or without a display. It reads
// the Grib's record but never writes match state, and draws only from the graphics generator.
#include "code/brantle/grib/GribPresentation.h"
#include "code/brantle/grib/graphics/GribRig.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/graph/XPointLight.h"

#include <cstdint>
#include <memory>
#include <vector>

class GribDataContainer;
class ZNFE_GribAttachments;

// Reasons for hiding the model; it shows while none is set.
enum GribHideReason : int32_t
{
    kGribHideAbducted = 0x01,
    kGribHidePayload = 0x02,
    kGribHideCameraClose = 0x04,
};

enum GribAnimState : int32_t
{
    kGribAnimWalk = 0,
    kGribAnimSteered = 1,
    kGribAnimAir = 2,
    kGribAnimFlying = 3,
    kGribAnimFlyingStart = 4,
    kGribAnimRecover = 5,
    kGribAnimSlide = 6,
    kGribAnimDead = 7,
    kGribAnimDrown = 8,
};

class ZNGribGraphicEntity : public Entity, public GribPresentation
{
    ZEF_DECLARE_CLASS(ZNGribGraphicEntity, Entity, "{3b8e51c4-0f7a-4d29-b6e2-91c5a7d04f38}")
public:
    ~ZNGribGraphicEntity() override;
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void BindToGrib(int32_t slot, TaskId logicTask);
    BaseTask* GetPresentationTask() override { return this; }
    void PostAnimEvent(int32_t id, float value) override;
    void SetActiveGraphic(bool active) override;
    bool IsSpeaking() override { return m_Rig != nullptr && m_Rig->IsSpeaking(); }
    void StopSpeech() override;
    void Say(const char* phrase) override;
    void SetActorName(const char* name) override;
    GribRig* GetRig() { return m_Rig.get(); }
    void SetHideFlags(int32_t value);
    void PlayAnimation(const char* name) override;
    void StopAnimation(const char* name) override;
    void StopAllOneShotAnimations();
    void SetAnimation(const char* name, float time, float weight);
    void ShowModel(bool show);
    void HideAccessories(bool hat, bool face);
    void ShowAccessories(bool hat, bool face);

    static ZNGribGraphicEntity* GetActive();
    // The graphic behind a Grib's presentation; none when it is another kind or absent.
    static ZNGribGraphicEntity* Of(GribPresentation* presentation)
    {
        return dynamic_cast<ZNGribGraphicEntity*>(presentation);
    }
    // The graphic of the Grib slot, none when that Grib has none.
    static ZNGribGraphicEntity* ForSlot(int32_t slot);

    XMeshInstance* GetModel() const { return m_Model.Get(); }
    int32_t GetAnimState() const { return m_AnimState; }
    int32_t GetHideFlags() const { return m_HideFlags; }
    bool IsModelShown() const { return m_HideFlags == 0; }
    // The model's own light (none for an unlit model), the shadow blobs under the flying active
    // Grib and the carrier of its wade ripples.
    const XPointLight* GetLight() const { return m_Light.Get(); }
    XGraphicalInstanceCore* GetShadowBlob(int32_t i) const
    {
        return i >= 0 && i < 3 ? m_ShadowBlobs[i].Get() : nullptr;
    }
    XGraphicalInstanceCore* GetRippleCarrier() const { return m_RippleCarrier.Get(); }
    bool AreRipplesOn() const { return m_RippleOn; }
    // The task of the label over the Grib; kNoTask without a HUD.
    TaskId GetLabelTask() const { return m_LabelTask; }
    int32_t GetHatHideCount() const { return m_HatHideCount; }
    float GetTailInAir() const { return m_TailInAir; }
    float GetTailAngle() const { return m_TailAngle; }
    bool IsLandingLookPending() const { return m_LandingLookPending; }
    uint32_t GetThinkingEffect() const { return m_ThinkingEffect; }
    int32_t GetFaceHideCount() const { return m_FaceHideCount; }
    // What the Grib wears on its head and face; none when it is not worn.
    XGraphicalInstanceCore* GetHat() const { return m_Hat.Get(); }
    XGraphicalInstanceCore* GetGlasses() const { return m_Glasses.Get(); }
    XGraphicalInstanceCore* GetMoustache() const { return m_Moustache.Get(); }
    bool HatHides() const { return m_HatHides; }
    bool HatHidesWithFace() const { return m_HatHidesWithFace; }
    uint8_t HatShowsEyebrows() const { return m_HatShowsEyebrows; }
    // The clip names of the current jump or fall, flight and recovery (empty when none).
    const char* GetAirAnimName() const;
    const char* GetFlightAnimName() const;
    const char* GetRecoverAnimName() const;
    int32_t GetFlightMode() const { return m_FlightMode; }
    uint8_t GetActorSlot() const override { return m_ActorSlot; }
    uint8_t GetTargetActorSlot() const { return m_TargetActorSlot; }
    int32_t GetGribSlot() const { return m_GribSlot; }
    int8_t GetTurnInput() const { return m_TurnInput; }
    float GetHeading() const { return m_Heading; }
    float GetTargetHeading() const { return m_TargetHeading; }
    float GetTailHeading() const { return m_TailHeading; }
    uint8_t GetWeaponPose() const { return m_WeaponPose; }
    uint8_t GetRigWeaponPose() const { return m_RigWeaponPose; }
    int32_t GetIdleTimer() const { return m_IdleTimer; }
    // The length of a named clip of the model and its index; 0 and -1 when either is missing.
    float AnimationLength(const char* name, int32_t* index) const;
    void SetAnimationBlend(int32_t index, float time, float weight);
    void SetOrientationX(float x) { m_OrientationX = x; }
    void SetOrientationZ(float z) { m_OrientationZ = z; }
    float GetOrientationX() const { return m_OrientationX; }
    float GetOrientationZ() const { return m_OrientationZ; }
    // A bit of the first flag byte of the Grib's actor record; nothing without one.
    void SetActorFlag(uint8_t bit, bool set);
    // An abduction let the Grib go: its actor is marked abducted (the model reloads once, the rig
    // shows the abductee's face), and a scene it plays is stopped as an interrupted one.
    void EndActing();
    void SetWeaponPose(uint8_t pose) { m_WeaponPose = pose; }
    void SetRigWeaponPose(uint8_t pose) { m_RigWeaponPose = pose; }
    void ClearIdle();
    bool IsOneShotPlaying(const char* name) const;
    bool WasModelReloaded() const { return m_ModelSwapped; }

    // Set by whoever runs a per-weapon accessory handler on the active Grib: the camera may then
    // come close without the model hiding.
    static void SetAccessoryHandlerRunning(bool running);

private:
    enum Anim
    {
        kWalk,
        kWalkTail,
        kJump,
        kBackflip,
        kFwdflip,
        kJumpStart,
        kATFB,
        kATLR,
        kFall,
        kLand,
        kVault,
        kTailAngle,
        kTailLag,
        kTipAngle,
        kHopLeft,
        kHopRight,
        kSkid,
        kBlastflight2,
        kBlastflight3,
        kBlastflight4,
        kBlastflight5,
        kRecoverFront1,
        kRecoverBurried1,
        kRecoverBack1,
        kRecoverBack2,
        kSkidArms,
        kDeath,
        kFallDrown,
        kFP,
        kFPX,
        kFPY,
        kFPZ,
        kAnimCount
    };
    struct OneShot
    {
        int32_t Anim = -1;
        float Time = 0.0f;
        float Length = 0.0f;
    };

    void InitialiseGraphic();
    void ReleaseGraphic();
    void SetUpModel(const GribDataContainer* d);
    void CreateModel(float heading);
    void PutOnAttachments(const GribDataContainer* d);
    void PutOnGloves(const ZNFE_GribAttachments* gloves);
    void LookUpAnimations();
    void AddLabel();
    void SetUpLight();
    void TintLight();
    void SetUpShadowsAndRipples();
    void ReleaseShadowsAndRipples();
    void UpdateShadowBlobs(const GribDataContainer* d);
    void UpdateWadeRipples(const GribDataContainer* d);
    void SpawnPoofEffect(const char* effect, float height);
    void Pose(int anim, float time, float weight);
    void Restart(int anim, float weight);
    float Length(int anim) const;
    void Off(std::initializer_list<int> anims);
    void LocomotionOff();
    void TailOff();
    void BlastOff();
    void AnimationsOff();
    void OneShotsOff();
    void SendHeldAccessoryHide();
    void StopActorScene();
    void Trigger(int32_t event, uint8_t actor);
    void StartFlight(int anim, int32_t mode, float spinRate);
    void ProcessAnimEvents(const GribDataContainer* d);
    void HandleEvent(const GribDataContainer* d, int32_t id, float value);
    void UpdateOneShots();
    void UpdateIdle();
    void UpdateHeading(const GribDataContainer* d);
    void PlayHopTurn();
    void PoseTailOnGround(bool forced, bool atOnce = false);
    void PlayThud(const GribDataContainer* d);
    void UpdateThinkingEffect();
    void QueueLandingLook(const GribDataContainer* d);
    void UpdateLandingLook();
    void PoseTailLag();
    void UpdateWalk(const GribDataContainer* d);
    void UpdateAir(const GribDataContainer* d);
    void UpdateBlastFlight(const GribDataContainer* d);
    void UpdateRecover();
    void UpdateSlide(const GribDataContainer* d);
    void UpdateDrown(const GribDataContainer* d);
    void UpdateSickAndAbducted(const GribDataContainer* d);
    void UpdateScreenPresence(const GribDataContainer* d);
    void UpdateCameraProximity(const GribDataContainer* d);
    void ReloadModel();
    void UpdateRig(const GribDataContainer* d, uint8_t mode, uint8_t weaponPose);
    void ChangeVisibility(bool show);
    void ShowAttachmentsByCounts();
    GribActor* Actor();
    GribActor* TargetActor();

    static ZNGribGraphicEntity* sActive;

    ZefPtr<XMeshInstance> m_Model;
    ZefPtr<XGraphicalInstanceCore> m_Hat, m_Glasses, m_Moustache;
    ZefPtr<XPointLight> m_Light;
    ZefPtr<XGraphicalInstanceCore> m_ShadowBlobs[3];
    ZefPtr<XGraphicalInstanceCore> m_RippleCarrier;
    uint32_t m_RippleEffect = 0;
    TaskId m_LabelTask = kNoTask;
    bool m_RippleOn = false;
    std::unique_ptr<GribRig> m_Rig;
    uint8_t m_ActorSlot = kNoActorSlot, m_TargetActorSlot = kNoActorSlot;
    int32_t m_HatHideCount = 0, m_FaceHideCount = 0;
    int32_t m_IdleTimer = 0;
    bool m_HatHides = false, m_HatHidesWithFace = false;
    uint8_t m_HatShowsEyebrows = 1;
    int32_t m_GribSlot = -1;
    TaskId m_LogicTask = kNoTask;
    uint8_t m_Flags = 0;
    float m_TailInAir = 0, m_TipInAir = 0, m_TailAngle = 0, m_TipAngle = 0;
    float m_AirTiltFB = 0.5f, m_AirTiltLR = 0.5f;
    float m_SickTarget = 0, m_SickBlend = 0, m_AbductedTarget = 0, m_AbductedBlend = 0;
    int32_t m_Anims[kAnimCount] = {};
    OneShot m_OneShots[5];
    float m_TargetHeading = 0, m_Heading = 0, m_TailHeading = 0, m_OrientationX = 0, m_OrientationZ = 0;
    // The ground direction of the target heading, kept while that heading stays the same.
    XVector3 m_TargetDirection{0.0f, 0.0f, 0.0f};
    float m_TargetDirectionHeading = 0;
    bool m_TargetDirectionKnown = false;
    int8_t m_TurnInput = 0;
    int32_t m_HopAnim = -1;
    float m_HopLength = 0, m_HopTime = 0, m_HopWeight = 0;
    int32_t m_AnimState = kGribAnimWalk;
    int32_t m_HideFlags = 0;
    std::vector<int32_t> m_EventIds;
    std::vector<float> m_EventValues;
    uint8_t m_WeaponPose = 0, m_RigWeaponPose = 0;
    uint32_t m_LastTime = 0;
    float m_FrameSteps = 1.0f;
    float m_WalkPhase = 0, m_WalkWeight = 0;
    float m_AirTime = 0, m_AirWeight = 0, m_AirTiltWeight = 0;
    int32_t m_AirAnim = -1;
    float m_FlightTime = 0, m_SpinRate = 0;
    int32_t m_FlightAnim = -1, m_FlightMode = 0;
    float m_RecoverTime = 0;
    int32_t m_RecoverAnim = -1;
    float m_SlideTime = 0, m_SlideWeight = 0, m_SlideTargetTime = 0, m_SlideRetarget = 0, m_SlideSpeed = 0,
          m_LookDelay = 0;
    float m_DrownWeight = 0;
    int32_t m_TargetedMeter = 0, m_TargetedCooldown = 0;
    MessageInterestHolder m_ShowInterest;
    bool m_FirstUpdate = true;
    bool m_WasSick = false;
    bool m_ModelSwapped = false;
    bool m_ModelShown = true;
    bool m_TailNoGround = false, m_TipNoGround = false;
    int32_t m_Thud = -1; // the last landing's sound
    uint32_t m_ThinkingEffect = 0;
    // Where a jump will land, found over a few frames; the Grib then looks beyond it.
    struct LandingLookRequest
    {
        XVector3 Position, Velocity, Acceleration;
        uint32_t Swept; // milliseconds of the path already swept
    };
    LandingLookRequest m_LandingLook{};
    bool m_LandingLookPending = false;
};

// The active Grib's graphic, for the weapons and utilities; each does nothing (or answers none,
// zero or the zero vector) while no Grib is active.
void SetActiveGribOrientationX(float x);
void SetActiveGribOrientationZ(float z);
void ClearActiveGribGraphicOverride();
void PlayActiveGribAnimation(const char* name);
void StopActiveGribAnimation(const char* name);
float GetActiveGribAnimationLength(const char* name, int32_t* index = nullptr);
void SetActiveGribAnimation(const char* name, float time, float weight);
void SetActiveGribAnimationBlend(int32_t index, float time, float weight);
void SetActiveGribWeaponPose(uint8_t pose);
void SetActiveGribRigWeaponBlend(uint8_t pose);
// Attaches the instance under the named node of the Grib's model (sharing its lights when lit).
bool GetActiveGribLocatorTransform(XGraphicalInstanceCore* instance, const char* node);
void ShareActiveGribLights(XGraphicalInstanceCore* instance);
// Starts the effect at the named locator of the Grib's model (its origin for none); 0 when none.
uint32_t CreateParticleEffectAtActiveGrib(const char* effect, const char* locator, TaskId owner);
XVector3 GetActiveGribNodePosition(const char* node);
void SetActiveGribFirstPersonPose(const XVector3& v);
XNode* GetActiveGribBlendNode();
void HideActiveGribAccessories(bool hat, bool face);
void ShowActiveGribAccessories(bool hat, bool face);

// Shared helpers of the Grib's drawing and the validated game state.
// Puts the hands of the gloves mesh on the model (putOn), or gives the model back the bare hands
// of the named model mesh; false when that mesh cannot be made.
bool SwapGribHands(XMeshInstance* model, const char* mesh, bool putOn);
bool GribShouldNotSlipOnLand(const XVector3& normal, uint32_t surfaceKind);
void BlendVectorTowards(XVector3* v, const XVector3& target, float weight);
uint32_t MatrixChecksum(const float (&matrix)[16]);
float SnapToOddSixteenth(float x);

// Where the payloads compare their flight with; armed by SetWatchPoint, marked reported by the
// payload that has told of it. Main thread only.
struct PayloadWatchPoint
{
    XVector3 Position{0.0f, 0.0f, 0.0f};
    bool Set = false;
    bool Reported = false;
};
PayloadWatchPoint& GetPayloadWatchPoint();
void SetWatchPoint(const XVector3& position);
