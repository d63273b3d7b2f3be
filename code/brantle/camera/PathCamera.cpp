#include "code/brantle/camera/PathCamera.h"

#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/devtools/DebugService.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/log/ZefLog.h"

namespace {

std::unique_ptr<CameraPath> PathCameraBuild(const char* knots, const char* steps, const char* loop, const char* tension)
{
    const char* list = nullptr;
    if (ZefFailed(ZNGetDataString(knots, &list)) || list == nullptr)
        list = ""; // no knot list: a path that ends at its first step
    return std::make_unique<CameraPath>(list, steps, ZNDataIntOr(loop, 0) != 0, ZNDataFloatOr(tension, 0.0f));
}

// A step that writes its point only when it is a number: a knot of the land that lost its
// numbers leaves the pose where it was. True when the path has ended.
bool PathCameraStep(CameraPath& path, XVector3* pose)
{
    XVector3 point = *pose;
    const bool ended = path.Step(&point);
    if (IsFiniteVector(point))
        *pose = point;
    return ended;
}

} // namespace

void PathCamera::Activate()
{
    Reset();
    m_PositionPath = PathCameraBuild("Camera.Path.Knots.Position", "Camera.Path.Steps.Position",
                                     "Camera.Path.Loop.Position", "Camera.Path.Tension.Position");
    m_LookAtPath = PathCameraBuild("Camera.Path.Knots.LookAt", "Camera.Path.Steps.LookAt", "Camera.Path.Loop.LookAt",
                                   "Camera.Path.Tension.LookAt");
    Up = XVector3{0.0f, 1.0f, 0.0f};
    m_FlightSteps = 0;
    m_Flying = true;
    m_HandedBack = false;
    StepPaths();
    m_DebugDots = ZNDataIntOr("Camera.Path.DrawDebugDots", 0) != 0;
}

void PathCamera::Deactivate()
{
    m_PositionPath.reset();
    m_LookAtPath.reset();
    m_Flying = false;
}

void PathCamera::Update(float, CameraControlState*)
{
    if (m_FlightSteps < kMaxFlightSteps)
        ++m_FlightSteps;
    if (m_FlightSteps >= kMaxFlightSteps) {
        EndOverlongFlight();
        return;
    }
    StepPaths();
}

void PathCamera::StepPaths()
{
    if (!m_PositionPath && !m_LookAtPath)
        return;
    if (m_PositionPath && PathCameraStep(*m_PositionPath, &Position))
        m_PositionPath.reset();
    if (m_LookAtPath && PathCameraStep(*m_LookAtPath, &Target))
        m_LookAtPath.reset();
    if (!m_PositionPath && !m_LookAtPath && m_Flying) {
        m_Flying = false;
        static MessageNameHandle s_Stopped("Camera.Path.Stopped", MessageNameHandle::kStatic);
        (void)ZNBroadcastMessage<TaskMessage>(s_Stopped); // nobody to tell without the registry
    }
    if (m_DebugDots) {
        (void)ZNSetDataColour("Debug.DotColour", Color4ub{255, 0, 0, 255}); // data without it: no dots to colour
        if (DebugService* debug = DebugService::GetInstance())
            debug->AddDot(Position, 3.0f, 3.0f);
    }
}

void PathCamera::EndOverlongFlight()
{
    if (m_HandedBack)
        return;
    m_HandedBack = true;
    m_PositionPath.reset();
    m_LookAtPath.reset();
    if (XTextStream* log = ZefGetLogStream(kZefLogGameSet, kZefLogInformation))
        *log << "PathCamera: the camera flight ran too long and ends; the view goes back to Default\n";
    if (m_Flying) {
        m_Flying = false;
        static MessageNameHandle s_Stopped("Camera.Path.Stopped", MessageNameHandle::kStatic);
        (void)ZNBroadcastMessage<TaskMessage>(s_Stopped); // nobody to tell without the registry
    }
    // Last: the switch deactivates this camera.
    if (CameraManagerService* manager = CameraManagerService::Get())
        (void)manager->SetCamera("Default"); // a refused view is logged there; the flight stays ended
}

LogicalCamera* MakePathCamera(const char* name, int32_t kind)
{
    return new PathCamera(name, kind);
}

namespace {
const bool kPathCameraRegistered = (RegisterLogicalCameraMaker("Path", &MakePathCamera), true);
} // namespace
