#pragma once
// The camera that follows a subject from a point on a sphere around it (yaw around the vertical,
// pitch above the subject, distance) and keeps the land from hiding the subject: each step it
// refreshes the subject, applies the player's camera keys and mouse, probes the land between the
// camera and the subject's head and tail, answers by zooming in, searching for another yaw or
// nudging away from the blocked side, and places itself on the sphere above the water.
// Its tuning is a property record bound by data name ("ShoulderCamera", "NinjaCamera" ...), read
// at each use; without one the camera uses built-in values and stays usable.
// Derived cameras supply Activate (calling FollowPreviousView) and UpdateSubject.
// Main thread only: the probes use the one land query.
#include "code/brantle/camera/LogicalCamera.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>

// The fields of the property record the occluding cameras read.
struct OccludingCameraTuning
{
    XVector3 HeadOffset{0.0f, 12.0f, 0.0f};
    XVector3 TailOffset{0.0f, 2.0f, 0.0f};
    float MinZoomDist = 40.0f;
    float MinHeight = -0.2f;
    float MaxHeight = 1.3f;
    float DefaultHeight = 0.35f;
    float LookAboveObject = 10.0f;
    float MaxLookAboveObj = 80.0f;
    float LkAboveSpdScale = 60.0f;
    float HeightSpeed = 1.0f;
    float YawSpeed = 2.0f;
    float MouseXSpeed = 0.5f;
    float MouseYSpeed = 0.5f;
    float DistFromObject = 150.0f;
    float StartYaw = 0.0f;
    bool ResetYaw = false;
    float LookAheadScale = 10.0f;
    float MaxLkAheadDist = 40.0f;
    float LookAheadSpeed = 0.05f;
    float LookUpdateSpeed = 0.2f;
    float PosUpdateSpeed = 0.1f;
    float OccZoomInSpeed = 0.2f;
    float OccZoomOutSpeed = 0.03f;
    float OccDestSize = 4.0f;
    float OcclusionSize = 8.0f;
    float OccYawSpeed = 1.5f;
    float OccHeightSpeed = 1.0f;
    int32_t DblHitThres = 50;
    float AntiGimScale = 0.3f;
};

// The record of that data name as tuning; false (and the built-in values) when the data has no
// occluding-camera record of the name. Values that are not numbers keep the built-in ones.
bool ReadOccludingCameraTuning(const char* dataName, OccludingCameraTuning* tuning);

class OccludingCamera : public LogicalCamera
{
public:
    // Sweep hit times run from 0 to this (the end of the probe); more means no hit.
    static constexpr uint32_t kNoHitAfter = 1000;
    static constexpr uint32_t kYawTableSize = 15;

    OccludingCamera(const char* name, int32_t kind);

    // UpdateSubject, HandleUserInput, AvoidOcclusion, PlaceCamera, in this order.
    void Update(float seconds, CameraControlState* controls) override;
    // Behind the subject at the default distance and pitch, then a short search for a clear view.
    void Reset() override;

    virtual void UpdateSubject(float seconds);
    virtual void AvoidOcclusion(float seconds, CameraControlState* controls);
    virtual void PlaceCamera(float seconds, CameraControlState* controls);
    virtual void HandleUserInput(float seconds, CameraControlState* controls);
    // Tries up to steps yaws of the table from the search index; true with the yaw and pitch of
    // a placement that sees the head or the tail. The index carries over between calls.
    virtual bool FindClearView(float* yaw, float* pitch, uint32_t steps);

    // Binds the property record of that data name; its distance becomes the default distance.
    void BindProperties(const char* dataName);
    // Starts over behind the subject, then turns to continue the previous camera's heading
    // unless the record keeps the reset yaw.
    void FollowPreviousView();
    XVector3 SphericalPoint(float yaw, float pitch, float distance) const;
    void ComputeHeadTail(XVector3* head, XVector3* tail) const;

    float GetYaw() const { return m_Yaw; }
    float GetPitch() const { return m_Pitch; }
    float GetCurrentDistance() const { return m_CurrentDistance; }
    float GetTargetDistance() const { return m_TargetDistance; }
    float GetDefaultDistance() const { return m_DefaultDistance; }
    float GetLookAboveHeight() const { return m_LookAbove; }
    uint32_t GetSearchIndex() const { return m_SearchIndex; }
    uint32_t GetNudgeMemory() const { return m_NudgeMemory; }
    const XVector3& GetSubjectPosition() const { return m_SubjectPosition; }
    const XVector3& GetLookAhead() const { return m_LookAhead; }
    const OccludingCameraTuning& GetTuning() const { return m_Tuning; }
    bool HasProperties() const { return m_HaveProperties; }

protected:
    // The active Grib, lifted by its forced camera offset, as the subject; below the drowning
    // height ("Water.Level" - "Grib.Drown.HeightOffset") it is held there without velocity.
    // Nothing changes without an active Grib or with a record that is not numbers.
    void FollowActiveGrib();
    // Reads the bound record again (the tweaks may be reloaded during a match).
    void RefreshTuning();
    // Pitch down by the amount; below the lowest pitch the look-at point rises instead, unless
    // clamped.
    void Lower(float amount, bool clamp);
    // The look-at point comes down to its normal height first, then the pitch rises.
    void Raise(float amount);
    void ComputeLookAhead(const XVector3& head);
    // Direction bits (1 up, 2 down, 4 yaw down, 8 yaw up) and strengths from the four probes.
    uint32_t ClassifyProbes(uint32_t ta, uint32_t tb, uint32_t tu, uint32_t tw, float* vertical,
                            float* horizontal) const;
    // Puts back resting values for any angle, distance or offset that is not a number.
    void KeepStateFinite();
    static uint32_t NowMs();
    // Keeps an angle in 0 .. 2 pi after a key or nudge (2 pi itself stays).
    static float WrapYawUp(float yaw);
    static float WrapYawDown(float yaw);

    OccludingCameraTuning m_Tuning;
    XString m_PropertyName;
    bool m_HaveProperties = false;

    XVector3 m_SubjectPosition{0.0f, 0.0f, 0.0f};
    // Pitch (not used here), yaw, roll.
    XVector3 m_SubjectOrientation{0.0f, 0.0f, 0.0f};
    XVector3 m_SubjectVelocity{0.0f, 0.0f, 0.0f};
    float m_Yaw = 0.0f;
    float m_Pitch = 0.0f;
    float m_LookAbove = 0.0f;
    float m_CurrentDistance = 100.0f;
    float m_TargetDistance = 100.0f;
    float m_DefaultDistance = 150.0f;
    XVector3 m_Placement{0.0f, 0.0f, 0.0f};
    XVector3 m_LookAt{1.0f, 0.0f, 0.0f};
    XVector3 m_LookAhead{0.0f, 0.0f, 0.0f};
    XVector3 m_SmoothedLookAhead{0.0f, 0.0f, 0.0f};
    uint32_t m_SearchIndex = 0;
    uint32_t m_NudgeMemory = 0;
};
