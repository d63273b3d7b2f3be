#pragma once
// A small rigid body: a sphere that falls under gravity, bounces off the land and off other
// collision spheres (keeping 30% of the reflected speed), slides off what it lands on when that is
// not flat enough to stand on, comes to rest, falls again when the land under it is blown away,
// and removes itself once it has sunk 30 units below the water. Each 20 ms tick is one step.
//
// Moving: the step sweeps the sphere against the collision spheres and its lowest point against
// the land, takes the nearer contact, and either reflects, nudges (a slow body on a steep contact
// is pushed sideways) or rests (slow on a contact whose normal points up more than 45 degrees).
// Resting on an object: every step checks the object is still there (and pushes the body out of
// it); resting on land: it waits for "Land.NewShape" to take the voxel under it.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/LandTypes.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

class ColliderLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(ColliderLogicEntity, LogicEntity, "{9a3c51e2-6f07-4b8d-b2a4-7e15d08c3f96}")
public:
    enum State : int32_t
    {
        kResting = 0,
        kMoving = 1,
    };
    // Below this squared speed (units per ms) a body on a contact stops or is nudged.
    static constexpr float kRestSpeedSquared = 0.0001f;
    // A contact whose unit normal points up by more than this (cos 45 degrees) can be stood on.
    static constexpr float kFlatContact = 0.7072f;
    static constexpr float kBounceKeeps = 0.3f;
    static constexpr float kNudgeSpeed = 0.005f;
    // A body this far below the water is gone.
    static constexpr float kSinkDepth = 30.0f;
    static constexpr uint32_t kStepMs = 20;

    ColliderLogicEntity();
    ~ColliderLogicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    // The moving body met a collision sphere of the category and owner.
    virtual void OnCollision(uint32_t category, TaskId owner);

    // Also move the collision sphere.
    void SetPosition(const XVector3& position);
    void SetRadius(float radius);
    // The owner whose spheres the body's sweeps pass through; also the owner of its own sphere.
    void SetOwner(TaskId owner);
    void SetQueryMask(uint32_t mask) { m_Collision.SetQueryMask(mask); }
    void SetCategory(uint32_t category) { m_Collision.SetCategory(category); }
    void SetVelocity(const XVector3& velocity) { m_Velocity = velocity; }
    float GetRadius() const { return m_Radius; }
    const XVector3& GetPosition() const { return m_Position; }
    const XVector3& GetVelocity() const { return m_Velocity; }
    int32_t GetState() const { return m_State; }
    bool IsRestingOnLand() const { return m_RestingOnLand != 0; }
    bool IsRestingOnObject() const { return m_RestingOnObject != 0; }
    // The land voxel a body resting on land stands on.
    VoxelId GetSupportVoxel() const { return m_SupportVoxel; }
    LandFrameIndex GetSupportFrame() const { return m_SupportFrame; }
    const CollisionObjectHandle& GetCollision() const { return m_Collision; }

protected:
    ZefResult Initialise();
    void CleanUp();

private:
    void RestingStep();
    void MovingStep();
    void Nudge(const XVector3& normal);
    void Reflect(const XVector3& normal);
    void OnLandChanged();
    float ReadFloat(const ZefPtr<XDataResource>& value, float missing) const;

    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    XVector3 m_Velocity{0.0f, 0.0f, 0.0f};
    XVector3 m_Acceleration{0.0f, 0.0f, 0.0f};
    float m_Radius = 0.0f;
    CollisionObjectHandle m_Collision;
    VoxelId m_SupportVoxel = 0;
    LandFrameIndex m_SupportFrame = 0;
    int32_t m_State = kMoving;
    uint8_t m_RestingOnLand = 0;
    uint8_t m_RestingOnObject = 0;
    ZefPtr<XDataResource> m_Gravity;
    ZefPtr<XDataResource> m_LowGravity;
    ZefPtr<XDataResource> m_WaterLevel;
    MessageInterestHolder m_LandChanged;
    TaskId m_IgnoredOwner = kNoCollisionOwner;
};
