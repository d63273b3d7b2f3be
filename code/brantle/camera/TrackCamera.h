#pragma once
// The camera that watches an entity from fixed viewpoints around the place where its event
// happens ("Track", the entity camera of a track request): a payload, a Grib an explosion
// throws, a falling crate. It starts from the current view and cuts to another viewpoint when
// the entity leaves the screen, goes behind land or gets too far, never sooner than the record's
// least time between cuts after the last one, and never to the other side of the entity's
// motion (the motion keeps its direction on the screen). Between cuts it turns towards the
// moving entity and backs away from one that comes close. Its tuning is the TrackCameraContainer
// named by "Camera.Data" (read at each step); the followed task is "Camera.Entity.TaskId".
// Main thread only: the sight tests use the one land query.
#include "code/brantle/camera/LogicalCamera.h"
#include "engine/kernel/tasks/TaskId.h"

#include <cstdint>
#include <vector>

class BaseTask;

// The fields of the record the track camera reads.
struct TrackCameraTuning
{
    std::vector<XVector3> ViewPoint;
    uint32_t MinTimeBetweenCuts = 1000;
    float MinPosition = 10.0f;
    float MinPreferredDistance = 100.0f;
    float ZoomSpeed = 0.05f;
    float UpSpeed = 0.1f;
    float LookSpeed = 0.1f;
    float Camera2ObjectDistance = 1500.0f;
    bool CutWhenStartOffScreen = false;
};

// The record of that data name as tuning; false (no viewpoints: the camera never cuts) when the
// data has no track-camera record of the name. Values that are not numbers keep the built-in ones.
bool ReadTrackCameraTuning(const char* dataName, TrackCameraTuning* tuning);

class TrackCamera : public LogicalCamera
{
public:
    TrackCamera(const char* name, int32_t kind) : LogicalCamera(name, kind) {}

    void Update(float seconds, CameraControlState* controls) override;
    // From the world camera's view, with the request's record and entity.
    void Activate() override;
    void Deactivate() override {}
    void Reset() override {}

    TaskId GetEntity() const { return m_Entity; }
    int32_t GetCurrentViewpoint() const { return m_CurrentViewpoint; }
    uint32_t GetMsSinceCut() const { return m_MsSinceCut; }
    bool HasSeenEntity() const { return m_Seen; }
    bool IsEntityMoving() const { return m_Moving; }
    const XVector3& GetEntityPosition() const { return m_EntityPosition; }
    const XVector3& GetEventPoint() const { return m_EventPoint; }
    const TrackCameraTuning& GetTuning() const { return m_Tuning; }

private:
    BaseTask* FindEntity() const;
    // The entity's position, directions and event, and its velocity into *velocity.
    void GatherSubject(BaseTask* entity, bool initial, XVector3* velocity);
    void ChooseViewpoint();
    void KeepDistance(const XVector3& velocity);

    TrackCameraTuning m_Tuning;
    XString m_DataName;
    TaskId m_Entity = kNoTask;
    // The Grib slot of a followed Grib, -1 for other entities.
    int32_t m_GribSlot = -1;
    uint32_t m_MsSinceCut = 0;
    int32_t m_CurrentViewpoint = -1;
    uint32_t m_SearchIndex = 0;
    XVector3 m_EntityPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_FlatDirection{0.0f, 0.0f, 1.0f};
    XVector3 m_EventPoint{0.0f, 0.0f, 0.0f};
    XVector3 m_EventDirection{0.0f, 0.0f, 1.0f};
    bool m_Moving = false;
    bool m_Seen = false;
    // The followed entity has gone (a shell that went off) and the resting view was logged.
    bool m_RestLogged = false;
};

LogicalCamera* MakeTrackCamera(const char* name, int32_t kind);
