// The property records of the cameras that follow a subject and keep the land from hiding it:
// the shoulder camera of a normal turn, the ninja-rope camera and the girder camera. Angles are
// radians, distances world units, speeds per second, smoothing factors per camera step.
#include "code/brantle/data/world/OccludingCameraPropertiesContainer.h"
#include "code/brantle/data/world/SimpleCameraContainer.h"
#include "code/brantle/data/world/TrackCameraContainer.h"
#include "tools/databanks/DataBank.h"

#include <initializer_list>

namespace {

// The shared tuning; each camera changes a few values of it.
OccludingCameraPropertiesContainer* AddOccludingCamera(Bank& bank, const char* name)
{
    OccludingCameraPropertiesContainer* r = bank.AddNew<OccludingCameraPropertiesContainer>(name);
    r->SetHeadOffset({0.0f, 12.0f, 0.0f});
    r->SetTailOffset({0.0f, 2.0f, 0.0f});
    r->SetMinZoomDist(40.0f);
    r->SetMinHeight(-0.2f);
    r->SetMaxHeight(1.3f);
    r->SetDefaultHeight(0.35f);
    r->SetLookAboveObject(10.0f);
    r->SetMaxLookAboveObj(80.0f);
    r->SetLkAboveSpdScale(60.0f);
    r->SetHeightSpeed(1.0f);
    r->SetYawSpeed(2.0f);
    r->SetMouseXSpeed(0.5f);
    r->SetMouseYSpeed(0.5f);
    r->SetDistFromObject(150.0f);
    r->SetStartYaw(0.0f);
    r->SetResetYaw(false);
    r->SetLookAheadScale(10.0f);
    r->SetMaxLkAheadDist(40.0f);
    r->SetLookAheadSpeed(0.05f);
    r->SetLookUpdateSpeed(0.2f);
    r->SetPosUpdateSpeed(0.1f);
    r->SetOccZoomInSpeed(0.2f);
    r->SetOccZoomOutSpeed(0.03f);
    r->SetOccDestSize(4.0f);
    r->SetOcclusionSize(8.0f);
    r->SetOccYawSpeed(1.5f);
    r->SetOccHeightSpeed(1.0f);
    r->SetDblHitThres(50);
    r->SetAntiGimScale(0.3f);
    return r;
}

// A track camera's record: viewpoints are offsets from the event point (x along the side axis,
// y up, z along the event's direction); times in milliseconds, smoothing per camera step.
TrackCameraContainer* AddTrackCamera(Bank& bank, const char* name, std::initializer_list<XVector3> viewPoints)
{
    TrackCameraContainer* r = bank.AddNew<TrackCameraContainer>(name);
    if (XVector3* points = r->m_ViewPoint.Edit(uint32_t(viewPoints.size()))) {
        uint32_t i = 0;
        for (const XVector3& point : viewPoints)
            points[i++] = point;
    }
    r->SetMinTimeBetweenCuts(1500);
    r->SetMinPosition(10.0f);
    r->SetMinPreferredDistance(120.0f);
    r->SetZoomSpeed(0.05f);
    r->SetUpSpeed(0.1f);
    r->SetLookSpeed(0.15f);
    r->SetCamera2ObjectDistance(900.0f);
    r->SetCutWhenStartOffScreen(true);
    return r;
}

void AddSimpleCamera(Bank& bank, const char* name, float position, float lookAt)
{
    SimpleCameraContainer* r = bank.AddNew<SimpleCameraContainer>(name);
    r->SetPosUpdateSpeed(position);
    r->SetLookUpdateSpeed(lookAt);
}

} // namespace

void FillCameraTweaks(Bank& bank)
{
    AddOccludingCamera(bank, "ShoulderCamera");
    bank.Note("ShoulderCamera", "over the active Grib's shoulder during a turn; the team's shot sets the distance");
    // On the rope the camera swings wider and keeps the attachment point in view.
    OccludingCameraPropertiesContainer* ninja = AddOccludingCamera(bank, "NinjaCamera");
    ninja->SetDistFromObject(250.0f);
    ninja->SetDefaultHeight(0.5f);
    ninja->SetHeadOffset({0.0f, 0.0f, 0.0f});
    ninja->SetTailOffset({0.0f, 0.0f, 0.0f});
    ninja->SetLookAheadScale(0.0f);
    ninja->SetOccZoomOutSpeed(0.05f);
    bank.Note("NinjaCamera", "the ninja rope: follows the attachment point from further out");
    // The girder is placed from above and further back, so the whole beam shows.
    OccludingCameraPropertiesContainer* girder = AddOccludingCamera(bank, "GirderCamera");
    girder->SetDistFromObject(220.0f);
    girder->SetDefaultHeight(0.6f);
    girder->SetHeadOffset({0.0f, 0.0f, 0.0f});
    girder->SetTailOffset({0.0f, 0.0f, 0.0f});
    girder->SetLookAheadScale(0.0f);
    girder->SetResetYaw(true);
    bank.Note("GirderCamera", "the girder being placed, seen from above and behind");
    // Watching a flight from around where it ends: a Grib thrown by a blast, a falling crate,
    // the bomber's bomblets.
    AddTrackCamera(bank, "GribTrackCamera",
                   {{150.0f, 80.0f, -100.0f},
                    {-150.0f, 80.0f, -100.0f},
                    {200.0f, 120.0f, 150.0f},
                    {-200.0f, 120.0f, 150.0f},
                    {0.0f, 200.0f, -250.0f}});
    bank.Note("GribTrackCamera", "a Grib thrown by a blast, watched from around where it lands");
    TrackCameraContainer* crate = AddTrackCamera(
        bank, "CrateTrackCamera", {{150.0f, 60.0f, 150.0f}, {-150.0f, 60.0f, 150.0f}, {0.0f, 100.0f, -200.0f}});
    crate->SetMinTimeBetweenCuts(2000);
    crate->SetCamera2ObjectDistance(800.0f);
    bank.Note("CrateTrackCamera", "a crate falling onto its landing point");
    AddTrackCamera(bank, "FatkinsTrackCamera",
                   {{200.0f, 150.0f, -200.0f}, {-200.0f, 150.0f, -200.0f}, {0.0f, 250.0f, 300.0f}});
    bank.Note("FatkinsTrackCamera", "the bomblets of a bomber weapon that go off at rest");
    // Entities that place the camera themselves: only the blends are tuned.
    AddSimpleCamera(bank, "AlienAbductionCamera", 0.05f, 0.1f);
    AddSimpleCamera(bank, "FloodCamera", 0.03f, 0.05f);
    AddSimpleCamera(bank, "MineFactoryCamera", 0.05f, 0.1f);
}
