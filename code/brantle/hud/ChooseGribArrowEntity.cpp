/*
 * Drives the arrow's state from messages and from a tick, which share the shown flag, the
 * resetting flag and the time of the last activity. Input and the enable message call Poke, which
 * backdates that time so that a following Update may show the arrow. Update finds the active
 * Grib's position, and Place projects it, clamps it to the edge and draws it at the size ScaleFor
 * gives. Visibility is worked out again at the end of each Update, so the shown flag alone does
 * not put the arrow on screen during a pause.
 */
#include "code/brantle/hud/ChooseGribArrowEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNAllianceColours.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/hud/HudActiveGribArrowEntity.h"
#include "code/brantle/net/NetService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(ChooseGribArrowEntity, Entity)

namespace {

constexpr uint8_t kChooseArrowBin = 32;
constexpr int32_t kChooseArrowHeadCamera = 1;
constexpr uint32_t kChooseArrowIdleTime = HudActiveGribArrowEntity::kIdleTime;

uint32_t ChooseArrowNow()
{
    const TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0u;
}

bool ChooseArrowPaused()
{
    const TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr && tasks->IsPaused();
}

int32_t ChooseArrowCameraKind()
{
    ZNCameraDirector* director = ZNGetCameraDirector();
    // Without a director the kind is -1, which differs from the head camera's 1, so a missing
    // director does not hold the arrow back.
    return director != nullptr ? director->GetCurrentCameraKind() : -1;
}

bool ChooseArrowManualCamera()
{
    const AppData* app = ZNPeekAppData();
    return app != nullptr && app->ManualCamera;
}

void ChooseArrowSend(const char* name)
{
    MessageNameHandle message(name);
    (void)ZNBroadcastMessage<TaskMessage>(message); // no listener: nobody to tell
}

} // namespace

float ChooseGribArrowEntity::ScaleFor(float distanceSquared)
{
    // The squared distance is held between 250 and 400 units squared. At 300 units the scale is
    // 62500 / 90000, about 0.69; at 400 it would be 0.39 and is raised to 0.5. A distance that is
    // not finite counts as far.
    const float d2 =
        std::isfinite(distanceSquared) ? std::fmax(62500.0f, std::fmin(160000.0f, distanceSquared)) : 160000.0f;
    const float j = 62500.0f / d2;
    return j < 1.0f ? std::fmax(j, 0.5f) : 1.0f;
}

ZefResult ChooseGribArrowEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // Sent before the release because this entity listens for the same name and makes its
        // picture again on hearing it; a picture made that way is still released below.
        ChooseArrowSend("Hud.DisableGribSelectArrow");
        m_Arrow.Release();
        return Entity::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_Enable))
        Poke();
    else if (ZNIsInterestMessage(message, m_Disable)) {
        CreateGraphics();
        Show();
    } else if (ZNIsInterestMessage(message, m_TurnStarted)) {
        Colour();
        return S_OK;
    } else if (ZNIsInterestMessage(message, m_Delete)) {
        (void)RemoveTask(); // already going: nothing more to do
        return S_OK;
    } else if (HudIsGribArrowInput(message, m_Inputs)) {
        Poke();
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

void ChooseGribArrowEntity::CreateGraphics()
{
    // Without a display the arrow keeps its state; data without the arrow's picture shows a bar.
    if (!m_Arrow.Create(kChooseArrowBin, m_Colour, "HUD.SelectGribArrow"))
        (void)m_Arrow.Create(kChooseArrowBin, m_Colour);
}

void ChooseGribArrowEntity::Initialise()
{
    CreateGraphics();
    HudRegisterGribArrowInputs(this, &m_Inputs);
    // A name that fails to register gets an empty holder, and the remaining names are still tried.
    for (auto [name, holder] :
         {std::pair{"GameLogic.Turn.Started", &m_TurnStarted}, std::pair{"Hud.DeleteGribSelectArrow", &m_Delete},
          std::pair{"Hud.EnableGribSelectArrow", &m_Enable}, std::pair{"Hud.DisableGribSelectArrow", &m_Disable}})
        if (ZefFailed(ZNRegisterInterest(this, name, holder)))
            *holder = MessageInterestHolder();
    ChooseArrowSend("Hud.EnableGribSelectArrow"); // the HUD's arrow stands aside
    Poke();
    m_Shown = false;
    m_Resetting = false;
}

void ChooseGribArrowEntity::Colour()
{
    const int32_t g = ZNDataIntOr("ActiveGribIndex", -1);
    Color4ub colour{255, 255, 255, 255};
    // The lookup fills a local, so a bad index or a failed lookup leaves the arrow in its previous
    // colour.
    if (g >= 0 && g < 16 && ZefSucceeded(ZNGetGribAllianceColour(&colour, g))) {
        m_Colour = colour;
        m_Arrow.SetColour(m_Colour);
    }
}

void ChooseGribArrowEntity::Poke()
{
    // Update adds the idle time back, so a Poke at 5000 lets any tick after 5000 show the arrow.
    // When the clock is still below the idle time the unsigned subtraction wraps, and the addition
    // wraps it back.
    m_LastActivity = ChooseArrowNow() - kChooseArrowIdleTime; // the arrow may come back at once
    Colour();
}

void ChooseGribArrowEntity::Show()
{
    m_Shown = true;
}

void ChooseGribArrowEntity::Place(const XVector3& point, float scale)
{
    XVector3 q;
    if (!HudGribArrowProject(point, 0.0f, &q))
        return; // no view: the arrow stays where it was
    m_Place = HudActiveGribArrowEntity::EdgeClamp(q.x, q.y, q.z);
    float d2 = 0.0f;
    // Near means under 50 units, as 2500 is 50 squared; an unknown camera distance counts as not
    // near.
    const bool near = HudGribArrowCameraDistanceSquared(point, &d2) && d2 < 2500.0f;
    // Resetting starts when the point leaves the view and ends when it is back. It only delays
    // Show in Update and does not hide an arrow already shown.
    if (m_Place.on && m_Resetting)
        m_Resetting = false;
    else if (!m_Place.on && ChooseArrowCameraKind() != kChooseArrowHeadCamera && !near && !ChooseArrowManualCamera())
        m_Resetting = true;
    HudDrawGribArrow(m_Arrow, m_Place, scale);
}

int32_t ChooseGribArrowEntity::Update(uint32_t timeMs)
{
    if (timeMs > m_LastActivity + kChooseArrowIdleTime && !m_Shown && !m_Resetting &&
        ChooseArrowCameraKind() != kChooseArrowHeadCamera && !ChooseArrowManualCamera() && !ChooseArrowPaused())
        Show();
    const int32_t g = ZNDataIntOr("ActiveGribIndex", -1);
    const GribDataContainer* d = g >= 0 && g < 16 ? ZNGetGribData(g) : nullptr;
    if (d == nullptr)
        m_LastActivity = timeMs - kChooseArrowIdleTime;
    else {
        // A Grib that is not ready pokes on each tick, which also keeps the colour up to date.
        if (!HudGribStandsReady(*d))
            Poke();
        const XVector3 position = d->GetPosition();
        float d2 = 0.0f;
        Place(position, HudGribArrowCameraDistanceSquared(position, &d2) ? ScaleFor(d2) : 1.0f);
    }
    // A pause hides the arrow, except while the network is stalled.
    m_Arrow.SetVisible(m_Shown && (!ChooseArrowPaused() || ZNIsNetworkStalled()));
    return 0;
}
