#include "code/brantle/hud/HotSeatTimeGraphicEntity.h"

#include "code/brantle/data/access/ZNAllianceColours.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/hud/HudTweakValues.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cmath>

ZEF_IMPLEMENT_CLASS(HotSeatTimeGraphicEntity, Entity)

namespace {

// The scale that fits the text into the width, at most the largest scale.
float HotSeatFit(const std::string& text, float width, float most)
{
    const float measured = HudTextLine::MeasureText(text.c_str());
    return measured > 0.0f ? std::min(width / measured, most) : most;
}

} // namespace

ZefResult HotSeatTimeGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        m_TimeScale = HudPositiveFloat("HST.TimeTextScale", m_TimeScale, 400.0f);
        m_State = kNotBuilt;
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp)
        for (HudTextLine* line : {&m_Grib, &m_Team, &m_Ready, &m_Time})
            line->Release();
    return Entity::HandleMessage(message);
}

void HotSeatTimeGraphicEntity::Build()
{
    Color4ub shadow{0, 0, 0, 255}, teamColour{255, 255, 255, 255}, readyColour{255, 255, 255, 255};
    (void)ZNGetDataColour("HST.ShadowColor", &shadow); // missing: the colours above
    (void)ZNGetDataColour("HST.TeamNameColor", &teamColour);
    (void)ZNGetDataColour("HST.ReadyTextColor", &readyColour);
    const int32_t active = ZNDataIntOr("ActiveGribIndex", -1);
    const GribDataContainer* grib = active >= 0 ? ZNGetGribData(active) : nullptr;
    const int32_t teamIndex = grib != nullptr ? int32_t(grib->GetTeamIndex()) : -1;
    const TeamDataContainer* team = teamIndex >= 0 ? ZNGetTeamData(teamIndex) : nullptr;
    Color4ub top{255, 255, 255, 255}, bottom{255, 255, 255, 255};
    if (ZefFailed(ZNGetTeamTextColours(teamIndex, &top, &bottom))) {
        (void)ZNGetTeamAllianceColour(&top, teamIndex); // no front end: the alliance's colour
        bottom = top;
    }
    for (HudTextLine* line : {&m_Grib, &m_Team, &m_Ready, &m_Time})
        (void)line->Create(34); // without a display the count still runs
    const std::string gribName = grib != nullptr ? grib->GetName().c_str() : "";
    m_Grib.SetText(gribName);
    m_Grib.Place(0.0f, 90.0f,
                 HotSeatFit(gribName, HudPositiveFloat("HST.GribNameMaxWidth", 500.0f, 400.0f),
                            HudPositiveFloat("HST.GribNameMaxScale", 48.0f, 400.0f)));
    m_Grib.SetColours(top, bottom);
    const std::string teamName = team != nullptr ? team->GetName().c_str() : "";
    m_Team.SetText(teamName);
    m_Team.Place(0.0f, 40.0f,
                 HotSeatFit(teamName, HudPositiveFloat("HST.TeamNameMaxWidth", 400.0f, 400.0f),
                            HudPositiveFloat("HST.TeamNameMaxScale", 32.0f, 400.0f)));
    m_Team.SetColours(teamColour, teamColour);
    const char* ready = nullptr;
    (void)ZNGetDataString("Text.Ready", &ready);
    m_Ready.SetText(ready != nullptr ? ready : "");
    m_Ready.Place(0.0f, -10.0f, HudPositiveFloat("HST.ReadyTextScale", 28.0f, 400.0f));
    m_Ready.SetColours(readyColour, readyColour);
    m_Time.SetText("5");
    m_Time.SetColours(top, bottom);
    // Every line stands over its shadow; the names and the word dance the tracks of the data.
    const char* found = nullptr;
    const std::string tracks =
        ZefSucceeded(ZNGetDataString("HST.TextAnimNames", &found)) && found != nullptr ? found : "";
    for (HudTextLine* line : {&m_Grib, &m_Team, &m_Ready, &m_Time})
        line->SetShadowColour(shadow);
    for (HudTextLine* line : {&m_Grib, &m_Team, &m_Ready}) {
        line->SetAnimation("HUD.FontAnim");
        line->PlayAnimation(tracks, 1.0f); // none: the letters stand still
    }
    for (HudTextLine* line : {&m_Grib, &m_Team, &m_Ready, &m_Time})
        line->SetVisible(true);
    m_Built = true;
    m_State = kCounting;
    TellDrawn();
}

void HotSeatTimeGraphicEntity::TellDrawn()
{
    if (m_ToldDrawn)
        return;
    // What an update shows is drawn by the next frame: the screen has been on a frame nothing
    // covered by the second update in a row that finds it uncovered. A test waits for the line to
    // look at the screen instead of racing its countdown.
    if (FlowControlService::IsMatchScreenCovered()) {
        m_UncoveredUpdates = 0;
        return;
    }
    if (++m_UncoveredUpdates < 2)
        return;
    m_ToldDrawn = true;
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "HotSeatTimeGraphicEntity: the hot seat's screen is drawn, " << m_Ready.GetText().c_str() << "\n";
}

int32_t HotSeatTimeGraphicEntity::Update(uint32_t timeMs)
{
    const int32_t remaining = ZNDataIntOr("HotSeatTimeRemaining", 0);
    const uint32_t t = uint32_t(remaining);
    if (m_Built) {
        m_Time.SetText(std::to_string(t / 1000u + (t % 1000u != 0 ? 1u : 0u)));
        const float k = (1.0f + 0.3f * float(t % 1000u) / 1000.0f) * m_TimeScale;
        m_Time.Place(0.0f, -100.0f, k);
    }
    switch (m_State) {
    case kNotBuilt:
        Build();
        break;
    case kCounting:
        if (remaining < 1) {
            // The outro takes the screen away: nothing stays on it counting nothing.
            m_State = kOutro;
            m_OutroStart = timeMs;
            for (HudTextLine* line : {&m_Grib, &m_Team, &m_Ready, &m_Time})
                line->SetVisible(false);
        } else {
            TellDrawn();
        }
        break;
    default:
        if (timeMs - m_OutroStart >= kOutroMs)
            (void)RemoveTask(); // already going: nothing more to do
        break;
    }
    return 0;
}
