#pragma once
// GirderKitLogicEntity: the girder kit. A ghost girder appears 40 units in front of the Grib's
// eyes; the player moves it in steps of 6 units with the "UtilityGirder" controls. Each move is
// tested over three ticks (the top edges, the vertical edges, then the bottom edges and the land
// just above the centre, each with a sweep for collision objects) and refused with a gong when it
// would touch land, lie at or below the water or above the ceiling; the ghost never leaves a cube
// of half-width "Weapon.Girder.MaxDistance" around where the Grib stood. Placing adds the girder to
// the landscape as a land piece and completes the shot through the weapon base. At most 45
// girders are placed in a match ("Girder.TotalNumberPlaced"), and a piece the landscape refuses
// (its frame or voxel id limits) is not counted. Main thread only; deterministic maths only.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/weapons/BaseWeaponLogicEntity.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

// Sets the active Grib's team's delay of the inventory id (turns); nothing without a team record.
void SetActiveTeamWeaponDelay(uint32_t id, uint32_t turns);

class GirderKitLogicEntity : public BaseWeaponLogicEntity
{
    ZEF_DECLARE_CLASS(GirderKitLogicEntity, BaseWeaponLogicEntity, "{3F9C0B5A-E712-4C6D-9A84-D25B7E1F0C39}")
public:
    static constexpr int32_t kInventoryId = 34;
    static constexpr int32_t kMatchLimit = 45;
    enum State : int32_t
    {
        kStart = 0,
        kWaiting = 1,
        kTestA = 2,
        kTestB = 3,
        kTestC = 4,
        kFinished = 6,
    };
    enum InputBit : uint32_t
    {
        kForward = 0x01,
        kBackward = 0x02,
        kLeft = 0x04,
        kRight = 0x08,
        kLower = 0x10,
        kRaise = 0x20,
    };

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void Delete() override;
    void FinishFiring() override;
    void BeginFireWeapon() override;

    int32_t GetState() const { return m_State; }
    const XVector3& GetGhostPosition() const { return m_Ghost; }
    const XVector3& GetStartPosition() const { return m_Start; }
    bool IsLandBlocked() const { return m_bLandBlocked; }
    bool IsObjectBlocked() const { return m_bObjectBlocked; }
    int32_t GetPlaced() const { return m_Placed; }
    int32_t GetAllowed() const { return m_Allowed; }
    // The last accepted move: from where, at what velocity (per millisecond) and when; the picture
    // glides the ghost along it between ticks, within the distance limit around the start.
    const XVector3& GetPreviousPosition() const { return m_Previous; }
    const XVector3& GetMotionVelocity() const { return m_Velocity; }
    uint32_t GetMoveTime() const { return m_MoveTime; }
    float GetMaxDistance() const { return m_MaxDistance; }
    int32_t GetGongs() const { return m_Gongs; }
    // The ghost is drawn red: blocked, or the match's girders are used up.
    bool IsRed() const;

protected:
    void Initialise() override;
    void CleanUp() override;

private:
    void Begin();
    void InputStep();
    void WorldPoints();
    void CameraDirections();
    // A swept edge from a to b; counts and marks a land hit. Leaves the direction and steps.
    void SweepEdge(const XVector3& a, const XVector3& b);
    void SweepObjects(const XVector3& from);
    void PhaseA();
    void PhaseB();
    void PhaseC();
    void Decide();
    void Place();
    void Gong();
    void SetInput(uint32_t bit, bool on);

    enum Interest
    {
        kOnPlace,
        kOnCancel,
        kOnRaiseOn,
        kOnRaiseOff,
        kOnLowerOn,
        kOnLowerOff,
        kOnForwardOn,
        kOnForwardOff,
        kOnBackwardOn,
        kOnBackwardOff,
        kOnLeftOn,
        kOnLeftOff,
        kOnRightOn,
        kOnRightOff,
        kOnOpenPanel,
        kOnClosePanel,
        kInterestCount
    };
    MessageInterestHolder m_Interests[kInterestCount];

    XVector3 m_Ghost{0.0f, 0.0f, 0.0f};
    XVector3 m_Previous{0.0f, 0.0f, 0.0f};
    XVector3 m_Candidate{0.0f, 0.0f, 0.0f};
    XVector3 m_Velocity{0.0f, 0.0f, 0.0f};
    XVector3 m_CandidateVelocity{0.0f, 0.0f, 0.0f};
    XVector3 m_Forward{0.0f, 0.0f, 1.0f};
    XVector3 m_Side{-1.0f, 0.0f, 0.0f};
    XVector3 m_Start{0.0f, 0.0f, 0.0f};
    XVector3 m_World[12] = {};
    XVector3 m_LastDirection{0.0f, 0.1f, 0.0f};
    uint32_t m_LastSteps = 10;
    uint32_t m_Input = 0;
    uint32_t m_MoveTime = 0;
    float m_MaxDistance = 150.0f;
    float m_WaterLevel = 0.0f;
    float m_Ceiling = 750.0f;
    int32_t m_State = kStart;
    bool m_bTouching = false;
    bool m_bLandBlocked = false;
    bool m_bLandBlockedNow = false;
    bool m_bObjectBlocked = false;
    bool m_bObjectBlockedNow = false;
    bool m_bOverlapAllowed = false;
    bool m_bFresh = true;
    bool m_bUnderWater = false;
    int32_t m_Allowed = 1;
    int32_t m_Placed = 0;
    int32_t m_EdgeHits = 0;
    int32_t m_Gongs = 0;
    CollisionObjectHandle m_Sphere;
};
