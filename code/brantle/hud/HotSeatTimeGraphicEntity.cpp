#include "code/brantle/hud/HotSeatTimeGraphicEntity.h"

#include "code/brantle/data/access/ZNAllianceColours.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/hud/HudTweakValues.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/XMatrix4.h"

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

// The screen's bin of clips and lines.
constexpr SceneBinIndex kHotSeatBin = 30;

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
    if (message->GetId() == kMsgCleanUp) {
        for (HudTextLine* line : {&m_Grib, &m_Team, &m_Ready, &m_Time})
            line->Release();
        m_Holder.Reset();
    }
    return Entity::HandleMessage(message);
}

void HotSeatTimeGraphicEntity::Build(uint32_t now)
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
    // The lines hang on the holder's nodes; without it (no display) they stand at fixed places.
    if (ZefSucceeded(ZNSetGraphicalInstance("HST.Anims", &m_Holder, kHotSeatBin, kResourceKindMesh))) {
        (void)m_Holder->SetPosition(0.0f, 0.0f, 0.0f, false);
        (void)m_Holder->SetRotation(0.0f, 0.0f, 0.0f, false);
        (void)m_Holder->SetScale(1.0f, 1.0f, 1.0f, false);
    }
    const std::string gribName = grib != nullptr ? grib->GetName().c_str() : "";
    m_Grib.SetText(gribName);
    m_Grib.Place(0.0f, 0.0f,
                 HotSeatFit(gribName, HudPositiveFloat("HST.GribNameMaxWidth", 500.0f, 400.0f),
                            HudPositiveFloat("HST.GribNameMaxScale", 48.0f, 400.0f)));
    m_Grib.SetColours(top, bottom);
    const std::string teamName = team != nullptr ? team->GetName().c_str() : "";
    m_Team.SetText(teamName);
    m_Team.Place(0.0f, 0.0f,
                 HotSeatFit(teamName, HudPositiveFloat("HST.TeamNameMaxWidth", 400.0f, 400.0f),
                            HudPositiveFloat("HST.TeamNameMaxScale", 32.0f, 400.0f)));
    m_Team.SetColours(teamColour, teamColour);
    const char* ready = nullptr;
    (void)ZNGetDataString("Text.Ready", &ready);
    m_Ready.SetText(ready != nullptr ? ready : "");
    m_Ready.Place(0.0f, 0.0f, HudPositiveFloat("HST.ReadyTextScale", 28.0f, 400.0f));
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
    PlayClip("HST.IntroAnimName", now);
    PlaceLines(m_TimeScale);
    for (HudTextLine* line : {&m_Grib, &m_Team, &m_Ready, &m_Time})
        line->SetVisible(true);
    m_Built = true;
    m_State = kCounting;
    TellDrawn(now);
}

void HotSeatTimeGraphicEntity::PlayClip(const char* value, uint32_t now)
{
    XMeshInstance* holder = ZNInstanceAs<XMeshInstance>(m_Holder);
    if (holder == nullptr)
        return;
    if (m_Clip >= 0)
        (void)holder->SetAnimWeightByIndex(uint32_t(m_Clip), 0.0f); // the clip before lets go
    m_Clip = -1;
    const char* name = nullptr;
    uint32_t index = 0;
    if (ZefFailed(ZNGetDataString(value, &name)) || name == nullptr || ZefFailed(holder->FindAnim(name, &index)))
        return; // the screen stands where the clip before left it
    m_Clip = int32_t(index);
    m_ClipStart = now;
    PoseClip(now);
}

void HotSeatTimeGraphicEntity::PoseClip(uint32_t now)
{
    XMeshInstance* holder = ZNInstanceAs<XMeshInstance>(m_Holder);
    if (holder == nullptr || m_Clip < 0)
        return;
    const float length = holder->GetAnimLengthByIndex(uint32_t(m_Clip));
    const float seconds = float(now - m_ClipStart) / 1000.0f;
    (void)holder->SetAnimTimeAndWeightByIndex(uint32_t(m_Clip), std::fmin(seconds, length), 1.0f);
    (void)holder->ApplyAnimation();
}

bool HotSeatTimeGraphicEntity::IsClipFinished(uint32_t now) const
{
    XMeshInstance* holder = ZNInstanceAs<XMeshInstance>(m_Holder);
    return holder == nullptr || m_Clip < 0 ||
           !(float(now - m_ClipStart) / 1000.0f < holder->GetAnimLengthByIndex(uint32_t(m_Clip)));
}

void HotSeatTimeGraphicEntity::PlaceLines(float timeScale)
{
    struct Hung
    {
        HudTextLine* line;
        const char* node;
        float x, y, scale;
    };
    const Hung lines[] = {{&m_Grib, "HST_Grib", 0.0f, 90.0f, m_Grib.GetScale()},
                          {&m_Team, "HST_Team", 0.0f, 40.0f, m_Team.GetScale()},
                          {&m_Ready, "HST_Ready", 0.0f, -10.0f, m_Ready.GetScale()},
                          {&m_Time, "HST_Time", 0.0f, -100.0f, timeScale}};
    XMeshInstance* holder = ZNInstanceAs<XMeshInstance>(m_Holder);
    for (const Hung& hung : lines) {
        XMatrix43 at;
        const bool onNode = holder != nullptr && ZefSucceeded(holder->GetNodeMatrix(hung.node, &at)) &&
                            std::isfinite(at.T.x) && std::isfinite(at.T.y);
        hung.line->Place(onNode ? at.T.x : hung.x, onNode ? at.T.y : hung.y, hung.scale);
    }
}

void HotSeatTimeGraphicEntity::TellDrawn(uint32_t now)
{
    if (m_ToldDrawn)
        return;
    // What an update shows is drawn by the next frame: the screen has been on a frame nothing
    // covered by the second update in a row that finds it uncovered. A test waits for the line to
    // look at the screen instead of racing its countdown; the screen counts once its intro has
    // brought it in.
    if (FlowControlService::IsMatchScreenCovered() || !IsClipFinished(now)) {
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
        PoseClip(timeMs);
        m_Time.SetText(std::to_string(t / 1000u + (t % 1000u != 0 ? 1u : 0u)));
        PlaceLines((1.0f + 0.3f * float(t % 1000u) / 1000.0f) * m_TimeScale);
    }
    switch (m_State) {
    case kNotBuilt:
        Build(timeMs);
        break;
    case kCounting:
        if (remaining < 1) {
            m_State = kOutro;
            m_OutroStart = timeMs;
            if (m_Holder) {
                PlayClip("HST.OutroAnimName", timeMs); // the outro takes the screen away
                PlaceLines(m_Time.GetScale());
            } else {
                // No clip to take it: nothing stays on it counting nothing.
                for (HudTextLine* line : {&m_Grib, &m_Team, &m_Ready, &m_Time})
                    line->SetVisible(false);
            }
        } else {
            TellDrawn(timeMs);
        }
        break;
    default:
        if (m_Holder ? IsClipFinished(timeMs) : timeMs - m_OutroStart >= kOutroMs)
            (void)RemoveTask(); // already going: nothing more to do
        break;
    }
    return 0;
}
