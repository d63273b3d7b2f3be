#pragma once
// PayloadGraphicEntity: the picture of a payload, a child task of its logic entity. Every frame it
// reads the logic entity's drawn position (path plus display offset), velocity and direction by
// task id, places the model there and turns it: the smoothed heading and pitch follow the flight,
// and by the record's orientation option the model rolls (1), points along its path (2) or tumbles
// (3). It keeps the fuse countdown for the number drawn above the payload (whole seconds rounded
// up during the last five, urgent for the last three), plays the payload's clips and one-shot
// sounds on the logic entity's announcements, and answers "Payload.GetMesh" with its model.
//
// Graphics only: it never writes logic state and uses no logic random numbers. Without a
// graphical resource manager (a headless match) it has no model and only follows the payload.
// The creator gives it the property record's name and the logic entity's task id before adding
// it under that entity.
#include "code/brantle/weapons/PayloadFuseText.h"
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

    int32_t GetExpiryTime() const { return m_ExpiryTime; }
    int32_t GetOrientationOption() const { return m_OrientationOption; }
    const PayloadFuseText& GetFuseText() const { return m_FuseText; }
    const XVector3& GetPosition() const { return m_Position; }
    const XVector3& GetVelocity() const { return m_Velocity; }
    // The Euler angles the model is turned by (x, y, z).
    const XVector3& GetRotation() const { return m_Rotation; }
    bool HasModel() const { return m_Mesh.Get() != nullptr; }

    // The pitch and heading of a direction: pitch = -asin(d.y), heading = atan2(d.x, d.z) of the
    // horizontal part (the given one when there is none).
    static void DirectionAngles(const XVector3& direction, float previousHeading, float* pitch, float* heading);

protected:
    // The payload's model; empty without a display.
    XGraphicalInstanceCore* Mesh() const { return m_Mesh.Get(); }

private:
    const PayloadWeaponPropertiesContainer* Properties() const;
    PayloadLogicEntity* Logic() const;
    void Initialise();
    void CleanUp();
    void Orient(float seconds);
    void UpdateFuseText(uint32_t time);
    void PlayOnce(const char* clip);
    int32_t PlayLooping(const char* clip);
    void StopAnim(int32_t* handle);
    void PlaySound(const char* name);

    ZefPtr<XDataResource> m_Properties;
    std::string m_WeaponName;
    ZefPtr<XGraphicalInstanceCore> m_Mesh;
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
};
