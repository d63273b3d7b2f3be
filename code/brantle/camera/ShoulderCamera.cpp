/*
 * Runs the default view of the active Grib and keeps its distance in step with the current team's
 * record. Activate sets the input groups, takes over from the previous view and picks the
 * distance. Later distance changes, by message or by zoom, go through SetCameraDistance, which
 * handles the record and the default distance together.
 */
#include "code/brantle/camera/ShoulderCamera.h"

#include "code/brantle/camera/CameraInputGroups.h"
#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>

namespace {

// The current team's stored distance kind, or -1 without a current team record.
int32_t ShoulderTeamDistanceKind()
{
    const int32_t team = ZNDataIntOr("CurrentTeamIndex", -1);
    const TeamDataContainer* data = team != -1 ? ZNGetTeamData(team) : nullptr;
    return data != nullptr ? int32_t(data->GetDefaultCameraDistance()) : -1;
}

} // namespace

ShoulderCamera::ShoulderCamera(const char* name, int32_t kind) : OccludingCamera(name, kind)
{
    BindProperties("ShoulderCamera");
}

void ShoulderCamera::UpdateSubject(float)
{
    FollowActiveGrib();
}

void ShoulderCamera::SetCameraDistance(int32_t kind)
{
    const int32_t team = ZNDataIntOr("CurrentTeamIndex", -1);
    if (team == -1)
        return;
    // A kind other than 1 counts as the close-up. The edit is ended and the default distance set
    // even when no record was handed out, so the view still follows the request.
    GameDataWriteHandle handle;
    if (TeamDataContainer* data = ZNGetTeamDataForWrite(team, &handle))
        data->m_DefaultCameraDistance = kind == 1 ? kLongshot : kCloseup;
    handle.EndEdit();
    m_DefaultDistance = kind == 1 ? kLongshotDistance : kCloseupDistance;
}

void ShoulderCamera::Activate()
{
    // In utility fire mode the Fire group is left as it is, neither opened nor closed.
    if (!IsCameraUtilityFireMode())
        SetCameraInputGroup("Fire", true);
    for (const char* group : {"GribAiming", "GribMoving", "CameraSelect"})
        SetCameraInputGroup(group, true);
    for (const char* group : {"GribFirstPersonAiming", "UtilityGirder", "GribRoping", "Flying"})
        SetCameraInputGroup(group, false);
    FollowPreviousView();
    UpdateSubject(0.0f);
    // Without hot seat time the team's stored kind decides: 1 gives 400, another kind 150. With -1
    // there is no team record and the default distance stays as it was.
    if (ZNDataIntOr("HotSeatTimeRemaining", 0) < 1) {
        const int32_t kind = ShoulderTeamDistanceKind();
        if (kind != -1)
            SetCameraDistance(kind);
    } else {
        // Two players share the machine: the turn starts in the long shot, the team's own
        // choice stays stored.
        m_DefaultDistance = kLongshotDistance;
    }
    // SetCameraDistance changes only the default, so the current and the target distance are
    // brought to it here, once the choice above is made.
    m_CurrentDistance = m_DefaultDistance;
    m_TargetDistance = m_DefaultDistance;
}

void ShoulderCamera::PseudoHandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return;
    static MessageNameHandle s_Blimp("Input.BlimpViewPressed", MessageNameHandle::kStatic);
    static MessageNameHandle s_FirstPerson("Input.FirstPersonPressed", MessageNameHandle::kStatic);
    static MessageNameHandle s_Toggle("Camera.ToggleDistance", MessageNameHandle::kStatic);
    static MessageNameHandle s_HotSeatOut("Timer.HotSeatTimedOut", MessageNameHandle::kStatic);
    const int id = message->GetId();
    CameraManagerService* manager = CameraManagerService::Get();
    if (s_Blimp.Equals(id)) {
        if (manager != nullptr)
            (void)manager->SetCamera("Blimp"); // a disabled overview is refused there
    } else if (s_FirstPerson.Equals(id)) {
        if (manager != nullptr && ZNDataIntOr("ActiveGribIndex", -1) != -1)
            (void)manager->SetCamera("Head");
    } else if (s_Toggle.Equals(id)) {
        // The toggle goes by the stored kind and not by the distance in use; the two can differ
        // after a hot seat start.
        const int32_t kind = ShoulderTeamDistanceKind();
        if (kind != -1)
            SetCameraDistance(kind == 1 ? 0 : 1);
    } else if (s_HotSeatOut.Equals(id)) {
        // The hot seat time is over: the opening long shot gives way to the team's stored choice.
        const int32_t kind = ShoulderTeamDistanceKind();
        if (kind != -1)
            SetCameraDistance(kind);
    }
}

void ShoulderCamera::HandleUserInput(float seconds, CameraControlState* controls)
{
    // The controls must not be null, as Zoom is read without a check. A Zoom of 0 keeps the
    // distance; another value stores the kind again at each step it lasts.
    OccludingCamera::HandleUserInput(seconds, controls);
    if (controls->Zoom > 0)
        SetCameraDistance(0);
    else if (controls->Zoom < 0)
        SetCameraDistance(1);
}

LogicalCamera* MakeShoulderCamera(const char* name, int32_t kind)
{
    return new ShoulderCamera(name, kind);
}

namespace {
const bool kShoulderCameraRegistered = (RegisterLogicalCameraMaker("Default", &MakeShoulderCamera), true);
} // namespace
