#pragma once
// PayloadGraphicEntity: the picture of a payload, a child task of its logic entity, made by the
// graphical spawning service when the payload announces itself. Every frame it reads the logic
// entity's drawn position (path plus display offset), velocity and direction by task id, places
// the model there (or, beyond 300 units from the world camera, its low-detail model) with its
// light, and turns it: the smoothed heading and pitch follow the flight, and by the record's
// orientation option the model rolls (1), points along its path (2) or tumbles (3). It draws the
// fuse countdown above the payload (whole seconds rounded up during the last five, urgent for the
// last three), feeds the trail from two locators of the model, moves its looping sounds along,
// plays the payload's clips and sounds on the logic entity's announcements, carries an attached
// extra model, and answers "Payload.GetMesh" with its model (named by its own task id).
//
// Graphics only: it never writes logic state and uses the graphics random generator only. Without
// a graphical resource manager (a headless match) it has no model, light or trail and only
// follows the payload. The creator gives it the property record's name, the logic entity's task
// id and the task the trail lives under before adding it under the logic entity.
#include "code/brantle/weapons/PayloadFuseText.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class PayloadLogicEntity;
class PayloadWeaponPropertiesContainer;

class PayloadGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(PayloadGraphicEntity, Entity, "{073419a6-5014-4376-b52e-8f4bac6b25bf}")
public:
    static constexpr int kInterestCount = 14;

    // Every frame.
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    virtual void PlaceModel(uint32_t time);
    virtual void CreateModel();

    // Set by the creator before the entity is added.
    bool SetWeaponProperties(const char* weaponName);
    void SetLogicTask(TaskId task) { m_LogicTask = task; }
    // The trail lives under this task, so it outlives the payload and fades (the root without one).
    void SetTrailParent(TaskId task) { m_TrailParent = task; }

    int32_t GetExpiryTime() const { return m_ExpiryTime; }
    int32_t GetOrientationOption() const { return m_OrientationOption; }
    const PayloadFuseText& GetFuseText() const { return m_FuseText; }
    const XVector3& GetPosition() const { return m_Position; }
    const XVector3& GetVelocity() const { return m_Velocity; }
    // The Euler angles the model is turned by (x, y, z).
    const XVector3& GetRotation() const { return m_Rotation; }
    bool HasModel() const { return m_Mesh.Get() != nullptr; }
    XGraphicalInstanceCore* GetModel() const { return m_Mesh.Get(); }
    bool IsLowModelShown() const { return m_LowShown; }
    bool HasAttachedModel() const { return m_AttachedMesh.Get() != nullptr; }
    TaskId GetTrail() const { return m_Trail; }
    TaskId GetFuseTextEntity() const { return m_FuseTextEntity; }
    // The handle of the looping flight (or walk) sound and of the arming loop; 0 when silent.
    uint32_t GetLoopSound() const { return m_LoopSound; }
    uint32_t GetArmLoopSound() const { return m_ArmLoopSound; }
    // The world position of a node of the model; false without the model or the node.
    bool GetNodePosition(const char* node, XVector3* position) const;
    // The world camera's distance beyond which the low-detail model is shown.
    static constexpr float kLowDetailDistance = 300.0f;

    // The pitch and heading of a direction: pitch = -ZefDetAsin(d.y), heading = ZefDetAtan2(d.x, d.z) of the
    // horizontal part (the given one when there is none).
    static void DirectionAngles(const XVector3& direction, float previousHeading, float* pitch, float* heading);
    // The heading part alone.
    static float DirectionHeading(const XVector3& direction, float previousHeading);

protected:
    // For the kinds whose pictures change model and pose it themselves (the flying payload).
    const PayloadWeaponPropertiesContainer* Properties() const;
    PayloadLogicEntity* Logic() const;
    // Shows the named mesh resource in place of the current model (scaled, hidden until placed,
    // with the light moved onto it); false, keeping the model, when there is no such mesh.
    bool UseModel(const char* name);
    // A looping clip on the model: its handle, -1 when none played; stopping sets the handle to -1.
    int32_t PlayLooping(const char* clip);
    void StopAnim(int32_t* handle);
    // The trail stops growing and fades out by itself.
    void FinishTrail();

private:
    void Initialise();
    void CleanUp();
    void Orient(float seconds);
    void UpdateFuseText(uint32_t time);
    void PlayOnce(const char* clip, int32_t durationMs = 0);
    void PlaySound(const char* name);
    void StartLoop(uint32_t* sound, const char* name);
    void StopLoop(uint32_t* sound);
    void CreateAttachedModel();
    void StartTrail();
    void ChooseDetail();
    void DrawFuseText();

    ZefPtr<XDataResource> m_Properties;
    std::string m_WeaponName;
    ZefPtr<XGraphicalInstanceCore> m_Mesh;
    ZefPtr<XGraphicalInstanceCore> m_LowMesh;
    bool m_LowShown = false;
    float m_SmoothedPitch = 0.0f;
    float m_SmoothedHeading = 0.0f;
    XVector3 m_Rotation{0.0f, 0.0f, 0.0f};
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    XVector3 m_Velocity{0.0f, 0.0f, 0.0f};
    XVector3 m_Direction{0.0f, 0.0f, 0.0f};
    PayloadFuseText m_FuseText;
    MessageInterestHolder m_Interests[kInterestCount];
    int32_t m_OrientationOption = 0;
    int32_t m_ExpiryTime = -1;
    uint32_t m_LastUpdate = 0;
    int32_t m_ArmAnim = -1;
    int32_t m_TravelAnim = -1;
    TaskId m_LogicTask = kNoTask;
    TaskId m_TrailParent = kNoTask;
    TaskId m_Trail = kNoTask;
    TaskId m_FuseTextEntity = kNoTask;
    uint32_t m_ArmLoopSound = 0;
    uint32_t m_LoopSound = 0;
    uint32_t m_Light = 0;
    ZefPtr<XGraphicalInstanceCore> m_AttachedMesh;
    PayloadTextColour m_UrgentColour{255, 0, 0, 255};
    PayloadTextColour m_InitialColour{255, 255, 255, 255};
};
