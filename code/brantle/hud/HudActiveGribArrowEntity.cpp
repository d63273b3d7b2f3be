/*
 * Decides when the arrow over the active Grib may appear, and works out where on the screen it
 * stands, how large it is and which way it turns. Messages and input move m_LastActivity and
 * m_Shown; Update compares the clock with m_LastActivity, may call Show, then reads the Grib's
 * record and lets Place project it through EdgeClamp. Place also sets m_Resetting, which the next
 * Update reads before it may show the arrow. Initialise has to run first, since it creates the
 * picture and registers the messages.
 */
#include "code/brantle/hud/HudActiveGribArrowEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNAllianceColours.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/net/NetService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(HudActiveGribArrowEntity, Entity)

namespace {

constexpr uint8_t kGribArrowBin = 32;
constexpr int32_t kGribArrowHeadCamera = 1;

int32_t GribArrowCameraKind()
{
    ZNCameraDirector* director = ZNGetCameraDirector();
    return director != nullptr ? director->GetCurrentCameraKind() : -1;
}

bool GribArrowManualCamera()
{
    const AppData* app = ZNPeekAppData();
    return app != nullptr && app->ManualCamera;
}

bool GribArrowPaused()
{
    const TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr && tasks->IsPaused();
}

float GribArrowHeld(float v)
{
    return v < -480.0f ? -480.0f : v > 480.0f ? 480.0f : v;
}

} // namespace

HudArrowPlace HudActiveGribArrowEntity::EdgeClamp(float x, float y, float d)
{
    HudArrowPlace place;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(d))
        x = y = 0.0f, d = -1.0f; // nowhere to be seen: treated as behind
    // A depth of exactly 0 counts as behind the camera.
    const bool behind = d <= 0.0f;
    // The scale uses the depth's size without its sign, so a point behind the camera keeps its
    // side: x = 100 at d = -250 gives k = 2 and place.x = 200. A depth of 0 takes a fixed 500 in
    // place of a division by zero.
    const float k = d == 0.0f ? 500.0f : behind ? -500.0f / d : 500.0f / d;
    place.on = !behind;
    place.x = x * k;
    place.y = y * k;
    if (GribArrowHeld(place.x) != place.x || GribArrowHeld(place.y) != place.y || !std::isfinite(place.x) ||
        !std::isfinite(place.y))
        place.on = false;
    place.x = std::isfinite(place.x) ? GribArrowHeld(place.x) : 0.0f;
    place.y = std::isfinite(place.y) ? GribArrowHeld(place.y) : 0.0f;
    if (place.on) {
        // The lift is added after the clamp, so y may pass 480 here. At d = 100 it is 30 + 190 =
        // 220 units.
        place.y += 30.0f;
        if (d < 190.0f)
            place.y += 19000.0f / d; // the arrow rises above a near Grib
    } else
        place.turn = -std::atan2(-x, -y);
    // A point behind the camera may project inside the square, so it is pushed to the nearer edge:
    // (100, -300) has dy = 180 and dx = 380 and becomes (100, -480). A margin of 0 means it is on
    // an edge already. The non-finite case, (0, 0), ends at (-480, 0).
    if (behind) {
        const float dy = 480.0f - std::fabs(place.y), dx = 480.0f - std::fabs(place.x);
        if (dy != 0.0f && dx != 0.0f) {
            if (dy < dx)
                place.y = place.y > 0.0f ? 480.0f : -480.0f;
            else
                place.x = place.x > 0.0f ? 480.0f : -480.0f;
        }
    }
    return place;
}

float HudActiveGribArrowEntity::ScaleFor(float distanceSquared)
{
    const float d2 =
        std::isfinite(distanceSquared) ? std::fmax(62500.0f, std::fmin(160000.0f, distanceSquared)) : 160000.0f;
    // Works on squared distances from 250 to 400 units: 62500 gives 1 and is cut to 0.65, 100000
    // gives 0.625, and 160000 gives 0.39 and is raised to 0.5. A non-finite distance counts as the
    // far end.
    const float j = 62500.0f / d2;
    return j < 0.65f ? std::fmax(j, 0.5f) : 0.65f;
}

uint32_t HudActiveGribArrowEntity::Now()
{
    const TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0u;
}

ZefResult HudActiveGribArrowEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        m_Arrow.Release();
    // While m_Held is set, Update renews m_LastActivity each time, so the idle time cannot run
    // out; the m_Disable message starts a full wait from that moment.
    if (ZNIsInterestMessage(message, m_Enable)) {
        m_Held = true;
        Hide();
    } else if (ZNIsInterestMessage(message, m_Disable)) {
        m_Held = false;
        m_LastActivity = Now();
    } else if (ZNIsInterestMessage(message, m_TurnStarted)) {
        TurnStarted();
        return S_OK;
    } else if (HudIsGribArrowInput(message, m_Inputs)) {
        Hide();
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

void HudActiveGribArrowEntity::Initialise()
{
    // Without a display the arrow keeps its state; data without the arrow's picture shows a bar.
    if (!m_Arrow.Create(kGribArrowBin, m_Colour, "HUD.LocatorArrow"))
        (void)m_Arrow.Create(kGribArrowBin, m_Colour);
    HudRegisterGribArrowInputs(this, &m_Inputs);
    for (auto [name, holder] :
         {std::pair{"GameLogic.Turn.Started", &m_TurnStarted}, std::pair{"Hud.EnableGribSelectArrow", &m_Enable},
          std::pair{"Hud.DisableGribSelectArrow", &m_Disable}})
        if (ZefFailed(ZNRegisterInterest(this, name, holder)))
            *holder = MessageInterestHolder();
    m_LastActivity = Now();
    m_Shown = false; // the arrow starts on its way out
    m_Resetting = false;
}

void HudActiveGribArrowEntity::SetArrowVisible(bool visible)
{
    m_ArrowVisible = visible;
}

void HudActiveGribArrowEntity::Show()
{
    if (!m_Shown)
        m_Shown = true;
}

void HudActiveGribArrowEntity::Hide()
{
    // Hiding also restarts the idle wait, so repeated input keeps the arrow away.
    m_LastActivity = Now();
    m_Shown = false;
}

void HudActiveGribArrowEntity::TurnStarted()
{
    const int32_t g = ZNDataIntOr("ActiveGribIndex", -1);
    if (g < 0 || g > 15)
        return;
    // Now() - kIdleTime makes the wait end at the present time: at 10000 it stores 6500, and
    // Update passes from 10001. Below 3500 the unsigned value wraps, and Update's addition wraps
    // it back.
    if (NetService::GetInstance() != nullptr && ZNIsCurrentTeamLocal())
        m_LastActivity = Now() - kIdleTime; // the local player's network turn may show it at once
    Color4ub colour{255, 255, 255, 255};
    if (ZefSucceeded(ZNGetGribAllianceColour(&colour, g)))
        m_Colour = colour;
    m_Arrow.SetColour(m_Colour);
}

bool HudActiveGribArrowEntity::NearCamera(const XVector3& point) const
{
    float d2 = 0.0f;
    return HudGribArrowCameraDistanceSquared(point, &d2) && d2 < 2500.0f;
}

void HudActiveGribArrowEntity::Place(const XVector3& point, float scale)
{
    XVector3 q;
    if (!HudGribArrowProject(point, 0.0f, &q))
        return; // no view: the arrow stays where it was
    m_Place = EdgeClamp(q.x, q.y, q.z);
    // m_Resetting keeps Update from calling Show until the Grib is on screen again; an arrow
    // already shown stays, at the edge.
    if (m_Place.on && m_Resetting)
        m_Resetting = false;
    else if (!m_Place.on && GribArrowCameraKind() != kGribArrowHeadCamera && !NearCamera(point) &&
             !GribArrowManualCamera())
        m_Resetting = true;
    HudDrawGribArrow(m_Arrow, m_Place, scale);
}

int32_t HudActiveGribArrowEntity::Update(uint32_t timeMs)
{
    if (m_Held)
        m_LastActivity = timeMs;
    if (timeMs > m_LastActivity + kIdleTime && !m_Shown && !m_Resetting &&
        GribArrowCameraKind() != kGribArrowHeadCamera && !GribArrowManualCamera() && !GribArrowPaused() &&
        (NetService::GetInstance() == nullptr || ZNIsCurrentTeamLocal()))
        Show();
    const int32_t g = ZNDataIntOr("ActiveGribIndex", -1);
    const GribDataContainer* d = g >= 0 && g < 16 ? ZNGetGribData(g) : nullptr;
    if (d == nullptr) {
        m_LastActivity = Now();
        m_Shown = false;
    } else {
        if (!HudGribStandsReady(*d))
            Hide();
        const XVector3 position = d->GetPosition();
        float d2 = 0.0f;
        Place(position, HudGribArrowCameraDistanceSquared(position, &d2) ? ScaleFor(d2) : 0.65f);
    }
    // A pause or the HUD switch masks the arrow without touching m_Shown, so it can come back when
    // they end.
    const bool visible = m_Shown && m_ArrowVisible && !GribArrowPaused();
    m_Arrow.SetVisible(visible);
    return 0;
}
