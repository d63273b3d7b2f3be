#pragma once
// The base of every logical camera: a named controller with its own pose (position, target, up),
// how quickly the world camera follows that pose, a zoom factor and a near-plane distance. The
// camera manager owns the cameras, steps the ones in use and copies the viewed one's pose into
// the world camera; the game never moves the world camera through a camera directly. Concrete
// cameras override the step, activation and reset and may act on forwarded messages.
// Main thread only.
#include "code/brantle/camera/CameraControlState.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>

class TaskMessage;

class LogicalCamera
{
public:
    LogicalCamera(const char* name, int32_t kind);
    virtual ~LogicalCamera();
    LogicalCamera(const LogicalCamera&) = delete;
    LogicalCamera& operator=(const LogicalCamera&) = delete;

    // One step of seconds with the held controls; the base stays where it is.
    virtual void Update(float seconds, CameraControlState* controls);
    // Becoming the camera in use: the base starts from its starting view (Reset).
    virtual void Activate();
    virtual void Deactivate();
    // Back to the starting view; the base has none and keeps its pose.
    virtual void Reset();
    // A message the manager passes on to the current camera; the base ignores it.
    virtual void PseudoHandleMessage(TaskMessage* message);

    // The view axes: Z from the target to the position, Y the up vector made orthogonal to Z
    // (world up, then world z, when the up vector is parallel to the view), X = Y x Z.
    void GetBasis(XVector3* x, XVector3* y, XVector3* z) const;
    // The look-at matrix stored row by row for row vectors. Every machine of a network game
    // computes it with the same operations in the same order: its checksum is compared.
    void GetViewMatrix(XMatrix4* view) const;

    bool IsEnabled() const { return m_DisableCount == 0; }
    // Enable takes one disable back; the count is not bounded, so each disable needs an enable.
    void ChangeDisableCount(bool enable) { m_DisableCount += enable ? -1 : 1; }
    int32_t GetDisableCount() const { return m_DisableCount; }

    // Where a ray from start with the velocity (per 1000 steps) meets the land, or, unless land
    // only, the water surface when that comes first. Sets "Airstrike.WaterTarget" to 1 for a
    // water point, else 0. False when neither is met.
    bool PredictTarget(const XVector3& start, const XVector3& velocity, XVector3* point, XVector3* normal,
                       bool landOnly) const;
    // Raises the position and the target to at least the water level plus the margins.
    void KeepAboveWater(float positionMargin, float targetMargin);

    int32_t GetKind() const { return m_Kind; }
    const XString& GetName() const { return m_Name; }

    XVector3 Position{0.0f, 40.0f, 200.0f};
    XVector3 Target{0.0f, 40.0f, 300.0f};
    XVector3 Up{0.0f, 1.0f, 0.0f};
    // Fractions of the way from the world camera's pose to this one's taken per manager step.
    float TargetBlend = 1.0f;
    float PositionBlend = 1.0f;
    float UpBlend = 1.0f;
    // The next manager step places the world camera exactly on this pose, then clears it.
    bool Cut = false;
    // Frustum scale: exactly 1 is the default frustum.
    float Zoom = 1.0f;
    // The near plane given to the world camera while the zoom is not 1.
    float NearDistance = 5.0f;

private:
    int32_t m_Kind;
    int32_t m_DisableCount = 0;
    XString m_Name;
};

// The water level ("Water.Level"): false when the data has no finite one.
bool CameraFindWaterLevel(float* level);
// The same, or far below any land when the data has none.
float CameraWaterLevel();
