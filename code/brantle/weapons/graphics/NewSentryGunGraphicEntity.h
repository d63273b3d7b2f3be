#pragma once
// NewSentryGunGraphicEntity: the sentry gun's picture. Its turret makes it by class GUID as its
// child task and drives it through SentryGunPicture: the model rises from the Grib's hands onto
// its place, turns its gun towards the aim point (quickly while locked on), spins after a hit,
// plays its deploy, hit and shoot clips, the warm-up and muzzle effects, smokes below half and a
// quarter of its health, and hums while it fires. Presentation only: it reads what the turret
// tells it and draws from the graphics random generator.
#include "code/brantle/weapons/SentryGunLogicEntity.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <utility>
#include <vector>

class XMeshInstance;

class NewSentryGunGraphicEntity : public Entity, public SentryGunPicture
{
    ZEF_DECLARE_CLASS(NewSentryGunGraphicEntity, Entity, ZN_CLASS_GUID_SENTRY_GUN_GRAPHIC)
public:
    enum VisualMode : int32_t
    {
        kModeNone = 0,
        kModeScanning = 1,
        kModeSettling = 2,
        kModeFiring = 3,
    };

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // SentryGunPicture.
    void Place(const XVector3& position, float yaw, const XVector3& up, const XVector3& launchPosition,
               int32_t alliedGroup) override;
    void SetPose(const XVector3& position, const XVector3& normal) override;
    void QueueEvent(int32_t kind, float value) override;
    void SetPlacedPosition(const XVector3& position) override { m_Placed = position; }
    void SetAimPoint(const XVector3& point) override { m_AimPoint = point; }

    int32_t GetVisualMode() const { return m_Mode; }
    bool IsLockedOn() const { return m_bLockedOn; }
    bool IsFiring() const { return m_bFiring; }
    float GetDisplayedHealth() const { return m_DisplayedHealth; }
    float GetDeployBlend() const { return m_Deploy; }
    const XVector3& GetModelPosition() const { return m_ModelPosition; }
    float GetYaw() const { return m_Yaw; }
    float GetPitch() const { return m_Pitch; }
    uint32_t GetSmokeCount() const { return m_SmokeCount; }
    // The tracers: up to kTracerSlots shots in flight, each drawn as a strand of the tracer trail.
    static constexpr uint32_t kTracerSlots = 30;
    // How far a tracer travels each frame, and the longest it gets.
    static constexpr float kTracerStep = 50.0f;
    static constexpr float kTracerRange = 3000.0f;
    // The firing sound fades out over this long when the gun stops.
    static constexpr uint32_t kFireSoundFadeMs = 100;
    uint32_t GetTracerCount() const { return m_TracerCount; }
    float GetTracerDistance(uint32_t slot) const { return slot < kTracerSlots ? m_TracerDistance[slot] : 0.0f; }
    float GetTracerLength(uint32_t slot) const { return slot < kTracerSlots ? m_TracerLength[slot] : 0.0f; }
    TaskId GetTracerTrail() const { return m_Trail; }
    // While firing the "Shoot" clip runs over and over (seconds into it, and its length: 0
    // without a model), and the firing sound starts again whenever it has stopped (0: none).
    float GetShootTime() const { return m_ShootTime; }
    float GetShootLength() const { return m_ShootLength; }
    uint32_t GetFiringSound() const { return m_Sound; }
    XGraphicalInstanceCore* GetModel() const { return m_Model.Get(); }

private:
    void Initialise();
    void CleanUp();
    void RunEvent(int32_t kind, float value);
    void Play(const char* clip);
    void StartFiring();
    void StopFiring();
    void Aim(float k);
    void Spin(float k);
    void BlendNormal();
    void PoseAim();
    void FireTracers();
    void RunShootClip(float k);
    void KeepFiringSound();

    ZefPtr<XGraphicalInstanceCore> m_Model;
    uint32_t m_Light = 0;
    uint32_t m_LastFrame = 0;
    bool m_bFirstFrame = true;
    XVector3 m_Placed{0.0f, 0.0f, 0.0f};
    XVector3 m_Launch{0.0f, 0.0f, 0.0f};
    XVector3 m_ModelPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_Normal{0.0f, 1.0f, 0.0f};
    XVector3 m_TargetNormal{0.0f, 1.0f, 0.0f};
    XVector3 m_AimPoint{0.0f, 0.0f, 0.0f};
    float m_BaseYaw = 0.0f;
    float m_Deploy = 0.0f;
    float m_Spin = 0.0f;
    float m_Yaw = 3.1415927f;
    float m_Pitch = 1.5707964f;
    float m_Twitch = 0.0f;
    float m_DisplayedHealth = 0.0f;
    bool m_bLockedOn = false;
    bool m_bFiring = false;
    int32_t m_Mode = kModeNone;
    uint32_t m_Sound = 0;
    float m_ShootTime = 0.0f;
    float m_ShootLength = 0.0f;
    uint32_t m_SmokeCount = 0;
    std::vector<std::pair<int32_t, float>> m_Events;
    TaskId m_Trail = kNoTask;
    XVector3 m_TracerDirection[kTracerSlots] = {};
    float m_TracerDistance[kTracerSlots] = {};
    float m_TracerLength[kTracerSlots] = {};
    uint32_t m_TracerCount = 0;
    uint32_t m_NextTracer = 0;
};
