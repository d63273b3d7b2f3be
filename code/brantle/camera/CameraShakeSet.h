#pragma once
// The running camera shakes of a match. Explosions near the world camera and the senders of
// "Camera.ShakeStart" start shakes; each step the camera manager adds their sum to the world
// camera's pose, on top of the viewed logical camera's smoothed pose. The logical cameras never
// see a shake, so it stays out of the camera state that network games compare and out of what
// the match reads of the view (targeting, walking input). Offsets draw from the graphics random
// generator. Main thread only.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <vector>

// One running or finished shake.
struct CameraShake
{
    // The size of each offset component at the start.
    float Magnitude = 0.0f;
    // Task-manager time in ms at the start.
    uint32_t StartTime = 0;
    // ms; kUntilStopped runs at full strength until stopped.
    int32_t Duration = 0;
    // Given at the start; 0 for explosion shakes.
    int32_t Handle = 0;
};

class CameraShakeSet
{
public:
    static constexpr int32_t kUntilStopped = -1;

    // A new shake of the duration and magnitude; returns its handle, which "Camera.Shake.Handle"
    // also tells. A magnitude that is not a number, or a duration below -1, starts nothing (the
    // handle is still given, so its stop is harmless).
    int32_t Start(int32_t durationMs, float magnitude);
    // Ends the first running shake of the handle at once; others are ignored.
    void Stop(int32_t handle);
    // A shake for an explosion whose scaled push radius reaches the camera: full strength at the
    // epicentre, nothing at the edge of the scaled radius.
    void ExplosionShake(const XVector3& cameraPosition, const XVector3& epicentre, float impulseMagnitude,
                        float impulseRadius);
    // Moves the position and the look-at point sideways and tilts the up vector by the sum of the
    // running shakes times the scale, limited to "Camera.Shake.Max" in length. A pose the shake
    // would turn into something not finite is left as it was.
    void Apply(float scale, XVector3* position, XVector3* target, XVector3* up);

    bool IsRunning(const CameraShake& shake, uint32_t now) const;
    uint32_t RunningCount() const;
    const std::vector<CameraShake>& GetShakes() const { return m_Shakes; }
    int32_t GetLastHandle() const { return m_HandleCounter; }

private:
    void Add(int32_t durationMs, float magnitude, int32_t handle);
    // The first finished record, or a new one when every record runs.
    CameraShake& AcquireSlot();

    std::vector<CameraShake> m_Shakes;
    int32_t m_HandleCounter = 0;
};
