// The property records of the cameras: those that follow a subject and keep the land from hiding
// it (the shoulder camera of a normal turn, the ninja-rope camera, the girder camera and the chase
// camera of a homing missile), the fly and fall cameras of steered payloads, and the records the
// weapons name for their flights (track and simple cameras). Angles are radians, distances world
// units, speeds per second, smoothing factors per camera step, times ms.
#include "code/brantle/data/world/ChaseCameraPropertiesContainer.h"
#include "code/brantle/data/world/FlyCameraPropertiesContainer.h"
#include "code/brantle/data/world/OccludingCameraPropertiesContainer.h"
#include "code/brantle/data/world/SimpleCameraContainer.h"
#include "code/brantle/data/world/TrackCameraContainer.h"
#include "tools/databanks/DataBank.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The shared tuning; each camera changes a few values of it.
template <class Record = OccludingCameraPropertiesContainer> Record* AddOccludingCamera(Bank& bank, const char* name)
{
    Record* r = bank.AddNew<Record>(name);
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

// Behind a steered payload: the view lags behind and looks ahead of it, follows its turns at the
// look and up speeds, eases its position blend in, and after the explosion pulls back and holds.
FlyCameraPropertiesContainer* AddFlyCamera(Bank& bank, const char* name)
{
    FlyCameraPropertiesContainer* r = bank.AddNew<FlyCameraPropertiesContainer>(name);
    r->SetLagBehind(60.0f);
    r->SetLookAhead(40.0f);
    r->SetLookSpeed(0.25f);
    r->SetUpSpeed(0.1f);
    r->SetPosSpeed(0.25f);
    r->SetPosRate(0.02f);
    r->SetMinPosition(10.0f);
    r->SetMinLookAt(5.0f);
    r->SetFinalDistance(80.0f);
    r->SetPauseDuration(1000);
    r->SetCut(false);
    return r;
}

// A track camera's record: viewpoints are offsets in world units from the event point (x along
// the side axis, y up, z along the event's direction).
TrackCameraContainer* AddTrackCamera(Bank& bank, const char* name, std::initializer_list<XVector3> viewPoints)
{
    TrackCameraContainer* r = bank.AddNew<TrackCameraContainer>(name);
    if (XVector3* points = r->m_ViewPoint.Edit(uint32_t(viewPoints.size())))
        std::copy(viewPoints.begin(), viewPoints.end(), points);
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

SimpleCameraContainer* AddSimpleCamera(Bank& bank, const char* name, float position, float look)
{
    SimpleCameraContainer* r = bank.AddNew<SimpleCameraContainer>(name);
    r->SetPosUpdateSpeed(position);
    r->SetLookUpdateSpeed(look);
    return r;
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
    // A homing missile that steers round the land is chased from further back.
    ChaseCameraPropertiesContainer* homing =
        AddOccludingCamera<ChaseCameraPropertiesContainer>(bank, "HomingMissileChaseCamera");
    homing->SetDistFromObject(180.0f);
    homing->SetHeadOffset({0.0f, 0.0f, 0.0f});
    homing->SetTailOffset({0.0f, 0.0f, 0.0f});
    homing->SetLookAheadScale(20.0f);
    homing->SetCutOnRetreat(true);
    bank.Note("HomingMissileChaseCamera", "a land-avoiding homing missile, chased from behind");
    AddFlyCamera(bank, "HomingMissileFlyCamera");
    bank.Note("HomingMissileFlyCamera", "a homing missile that flies straight at its target");
    AddFlyCamera(bank, "SuperSheepFlyCamera");
    bank.Note("SuperSheepFlyCamera", "the steered flying sheep");
    FlyCameraPropertiesContainer* starburst = AddFlyCamera(bank, "StarburstCamera");
    starburst->SetLagBehind(90.0f);
    starburst->SetFinalDistance(120.0f);
    bank.Note("StarburstCamera", "the starburst rocket, from further back for its burst");
    // The fall camera reads only its margins above the water and its two blends.
    FlyCameraPropertiesContainer* fall = AddFlyCamera(bank, "FallCamera");
    fall->SetLookSpeed(0.3f);
    fall->SetPosSpeed(0.05f);
    bank.Note("FallCamera", "a steered payload falling once its flight is given up: the view lags behind it");
    // Watching a flight from around where it ends: a Grib thrown by a blast, a falling crate, a
    // factory bomber's bombs.
    AddTrackCamera(bank, "GribTrackCamera",
                   {{150.0f, 80.0f, -100.0f},
                    {-150.0f, 80.0f, -100.0f},
                    {200.0f, 120.0f, 150.0f},
                    {-200.0f, 120.0f, 150.0f},
                    {0.0f, 200.0f, -250.0f}});
    bank.Note("GribTrackCamera", "a Grib thrown by a blast, watched from around where it lands");
    // A shell or a thrown bomb in flight: its landing watched from around where it comes down,
    // when that is out of view or the flight is long.
    TrackCameraContainer* payload = AddTrackCamera(
        bank, "PayloadTrackCamera",
        {{160.0f, 90.0f, -160.0f}, {-160.0f, 90.0f, -160.0f}, {220.0f, 130.0f, 120.0f}, {-220.0f, 130.0f, 120.0f}});
    payload->SetCamera2ObjectDistance(300.0f);
    bank.Note("PayloadTrackCamera",
              "a launched or thrown payload, watched from around where it comes down: once the shot "
              "is 300 away the view cuts to the place where it will land, so the shell stays big "
              "enough to see and its impact is in view");
    TrackCameraContainer* crate = AddTrackCamera(
        bank, "CrateTrackCamera", {{150.0f, 60.0f, 150.0f}, {-150.0f, 60.0f, 150.0f}, {0.0f, 100.0f, -200.0f}});
    crate->SetMinTimeBetweenCuts(2000);
    crate->SetCamera2ObjectDistance(800.0f);
    bank.Note("CrateTrackCamera", "a crate falling onto its landing point");
    AddTrackCamera(bank, "FatkinsTrackCamera",
                   {{200.0f, 150.0f, -200.0f}, {-200.0f, 150.0f, -200.0f}, {0.0f, 250.0f, 300.0f}});
    bank.Note("FatkinsTrackCamera", "a factory bomber's bombs that go off at rest");
    AddSimpleCamera(bank, "FloodCamera", 0.03f, 0.05f);
    bank.Note("FloodCamera", "the flood rising over the level");
    AddSimpleCamera(bank, "MineFactoryCamera", 0.05f, 0.1f);
    bank.Note("MineFactoryCamera", "the mine factory dropping its mines");
    AddSimpleCamera(bank, "AlienAbductionCamera", 0.05f, 0.1f);
    bank.Note("AlienAbductionCamera", "the saucer carrying a Grib away");
    AddSimpleCamera(bank, "DonkeyCamera", 0.05f, 0.1f);
    bank.Note("DonkeyCamera", "the donkey falling from the sky and bouncing over the land");
}
