#pragma once
// The camera that flies along two splines laid through named points of the level ("Path"): one
// for the position, one for the look-at point. Each activation builds both from the data values
// "Camera.Path.Knots.*", ".Loop.*", ".Tension.*" and ".Steps.*" of that moment and takes one step
// at once; "Camera.Path.Stopped" goes out once, in the step in which the second path ends, and
// the one that ended first keeps its last point. Deactivation drops both paths.
// The round clock holds while this camera is current, so a flight cannot hold it for good: after
// kMaxFlightSteps camera steps (a looped path, a finished flight nobody took the view from) the
// flight ends and the view goes back to "Default". Main thread only.
#include "code/brantle/camera/CameraPath.h"
#include "code/brantle/camera/LogicalCamera.h"

#include <cstdint>
#include <memory>

class PathCamera : public LogicalCamera
{
public:
    // Five minutes of game time at two camera steps per 20 ms tick.
    static constexpr uint32_t kMaxFlightSteps = 30000;

    PathCamera(const char* name, int32_t kind) : LogicalCamera(name, kind) {}

    void Update(float seconds, CameraControlState* controls) override;
    void Activate() override;
    void Deactivate() override;

    const CameraPath* GetPositionPath() const { return m_PositionPath.get(); }
    const CameraPath* GetLookAtPath() const { return m_LookAtPath.get(); }
    uint32_t GetFlightSteps() const { return m_FlightSteps; }

private:
    // One step along both paths.
    void StepPaths();
    // Ends an overlong flight and hands the view back.
    void EndOverlongFlight();

    std::unique_ptr<CameraPath> m_PositionPath;
    std::unique_ptr<CameraPath> m_LookAtPath;
    bool m_DebugDots = false;
    // Steps since the activation, and whether "Camera.Path.Stopped" is still to be sent.
    uint32_t m_FlightSteps = 0;
    bool m_Flying = false;
    bool m_HandedBack = false;
};

LogicalCamera* MakePathCamera(const char* name, int32_t kind);
