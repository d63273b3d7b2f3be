/*
 * Copies the girder's position and velocity from the game data into inherited subject fields, and
 * leaves input handling and placement to OccludingCamera. Update either hands the whole step to
 * the base class or runs its own shorter sequence, which refreshes the subject before input and
 * placement. Activation opens and closes input groups before taking up the view.
 */
#include "code/brantle/camera/GirderCamera.h"

#include "code/brantle/camera/CameraInputGroups.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/TrajectoryHelpers.h"

#include <cmath>

GirderCamera::GirderCamera(const char* name, int32_t kind) : OccludingCamera(name, kind)
{
    BindProperties("GirderCamera");
}

void GirderCamera::UpdateSubject(float)
{
    XVector3 position = m_SubjectPosition;
    XVector3 velocity{0.0f, 0.0f, 0.0f};
    // Without the girder's values (or with values that are not numbers) the subject stays.
    if (ZefSucceeded(ZNGetDataVector("Girder.Position", &position)) && IsFiniteVector(position))
        m_SubjectPosition = position;
    if (ZefSucceeded(ZNGetDataVector("Girder.Velocity", &velocity)) && IsFiniteVector(velocity))
        m_SubjectVelocity = velocity;
}

void GirderCamera::Reset()
{
    // The subject is read first so that the base reset runs with the girder's current position,
    // not the one from the last step.
    UpdateSubject(0.0f);
    m_SubjectOrientation = XVector3{0.0f, 0.0f, 0.0f};
    OccludingCamera::Reset();
}

void GirderCamera::Activate()
{
    for (const char* group : {"UtilityGirder", "Fire"})
        SetCameraInputGroup(group, true);
    for (const char* group :
         {"CameraSelect", "GribAiming", "GribFirstPersonAiming", "GribMoving", "GribRoping", "Flying"})
        SetCameraInputGroup(group, false);
    FollowPreviousView();
}

void GirderCamera::Update(float seconds, CameraControlState* controls)
{
    if (ZNDataIntOr("Girder.Camera.Occlude", 0) != 0) {
        OccludingCamera::Update(seconds, controls);
        return;
    }
    // A null controls pointer is swapped for a default state that lives until this call returns,
    // so the steps below get a valid pointer.
    CameraControlState none;
    if (controls == nullptr)
        controls = &none;
    RefreshTuning();
    UpdateSubject(seconds);
    HandleUserInput(seconds, controls);
    PlaceCamera(seconds, controls);
    KeepStateFinite();
}

LogicalCamera* MakeGirderCamera(const char* name, int32_t kind)
{
    return new GirderCamera(name, kind);
}

namespace {
const bool kGirderCameraRegistered = (RegisterLogicalCameraMaker("GirderCam", &MakeGirderCamera), true);
} // namespace
