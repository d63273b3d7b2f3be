#pragma once
// The orbit camera ("Orbit", the game-over view): circles the whole landscape slowly, its height
// swinging with the angle between the water and half the land's height, never below the water
// plus a margin. It starts where the previous camera looked from. Main thread only.
#include "code/brantle/camera/LogicalCamera.h"

#include <cstdint>

class OrbitCamera : public LogicalCamera
{
public:
    // The angle's growth per second of camera time.
    static constexpr float kAngleSpeed = 0.1f;
    // The height above the water the camera and its look-at point keep.
    static constexpr float kWaterMargin = 20.0f;

    OrbitCamera(const char* name, int32_t kind);

    void Update(float seconds, CameraControlState* controls) override;
    // Centres on the land, continues the previous view's heading and opens the overview groups.
    void Activate() override;
    // The pose for the current angle, radius and look-at point.
    void Place();

    float GetAngle() const { return m_Angle; }
    float GetRadius() const { return m_Radius; }

private:
    float m_Angle = 0.0f;
    float m_Radius = 1000.0f;
    float m_MaxHeight = 0.0f;
};

LogicalCamera* MakeOrbitCamera(const char* name, int32_t kind);
