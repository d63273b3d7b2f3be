#pragma once
// The fly camera ("FlyCam"): a chase view behind a flying, player-steered payload, placed from
// the payload's own axes, with the tuning of the fly-camera record named by "Camera.Data". When
// the payload is gone it pulls back from where it exploded (stopping at land) and holds the view
// for the record's pause. The hold is the camera's alone: the turn does not wait for it (a match
// must end its turns alike with and without a display), and the calm after a turn's activity
// already shows it. The fall camera reads the same kind of record. Main thread only.
#include "code/brantle/camera/LogicalCamera.h"
#include "engine/kernel/tasks/TaskId.h"

#include <cstdint>

// The fields of a fly-camera record the cameras read; without a record the built-in values.
struct FlyCameraTuning
{
    float LagBehind = 60.0f;
    float LookAhead = 40.0f;
    float LookSpeed = 0.2f;
    float UpSpeed = 0.1f;
    float PosSpeed = 0.2f;
    float PosRate = 0.05f;
    float MinPosition = 10.0f;
    float MinLookAt = 5.0f;
    float FinalDistance = 80.0f;
    uint32_t PauseDuration = 1000;
    bool Cut = false;
};

// The fly-camera record of the data name as tuning; false (and the built-in values) when the data
// has none. Values that are not numbers keep the built-in ones.
bool ReadFlyCameraTuning(const char* dataName, FlyCameraTuning* tuning);

class FlyCam : public LogicalCamera
{
public:
    enum HoldState : int32_t
    {
        kFollowing = 0,
        kHolding = 1,
    };

    FlyCam(const char* name, int32_t kind) : LogicalCamera(name, kind) {}

    void Update(float seconds, CameraControlState* controls) override;
    // Takes the followed payload and its record, opens the flying groups, follows again.
    void Activate() override;
    void Deactivate() override;

    // Behind the payload along its forward axis, looking ahead of it, with its up axis. False when
    // the task is not a payload with a pose of numbers.
    bool PlaceBehind();

    TaskId GetEntity() const { return m_Entity; }
    int32_t GetHoldState() const { return m_HoldState; }
    bool IsHoldPending() const { return m_HoldPending; }
    const FlyCameraTuning& GetTuning() const { return m_Tuning; }

private:
    TaskId m_Entity = kNoTask;
    FlyCameraTuning m_Tuning;
    int32_t m_HoldState = kFollowing;
    uint32_t m_HoldStart = 0;
    // The pause after the explosion has not run out yet.
    bool m_HoldPending = false;
};

LogicalCamera* MakeFlyCam(const char* name, int32_t kind);
