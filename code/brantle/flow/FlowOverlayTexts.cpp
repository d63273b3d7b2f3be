// The two texts the flow puts over a game: "press fire" blinking over an attract-mode
// demonstration, and "waiting for players" over a network game until every machine has loaded
// (the rest of the picture is switched off meanwhile). Without a display neither is made.
#include "code/brantle/flow/FlowControlService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/resources/instances/XTextInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

namespace {

constexpr const char* kFontName = "FE.Font";
// The press fire text sits among the screen's layers; the waiting text in a bin of its own,
// the only one drawn while it shows.
constexpr SceneBinIndex kPressFireBin = 60;
constexpr SceneBinIndex kWaitingBin = 62;
constexpr float kTextScale = 24.0f;
constexpr uint32_t kBlinkMs = 750;
// The turquoise of the press fire texts, top and bottom of its gradient.
constexpr ZefColor4ub kPressFireTop = {0, 209, 185, 255};
constexpr ZefColor4ub kPressFireBottom = {255, 255, 255, 255};

uint32_t Now()
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

std::string TextOf(const char* name, const char* fallback)
{
    const char* text = nullptr;
    if (ZefSucceeded(ZNGetDataString(name, &text)) && text != nullptr && text[0] != '\0')
        return text;
    return fallback;
}

XTextInstance* MakeText(GraphicalInstanceHolder* holder, SceneBinIndex bin, const std::string& text, float y)
{
    if (ZefFailed(ZNSetGraphicalInstance(kFontName, holder, bin, kResourceKindText)))
        return nullptr;
    XTextInstance* line = ZNInstanceAs<XTextInstance>(*holder);
    (void)line->SetAlignment(XTextInstance::kAlignBelow); // centred is the default across
    (void)line->SetScale(kTextScale, kTextScale, 0.0f, false);
    (void)line->SetPosition(0.0f, y, 0.0f, false);
    (void)line->SetGradientColors(&kPressFireTop, &kPressFireBottom);
    (void)line->SetText(text.c_str());
    return line;
}

} // namespace

void FlowControlService::ShowPressFireText()
{
    MakeText(&m_PressFireText, kPressFireBin, TextOf("FETXT.PressFire", "Press fire"), -180.0f);
    m_PressFireBlink = Now();
}

void FlowControlService::ReleasePressFireText()
{
    m_PressFireText = nullptr;
}

void FlowControlService::UpdatePressFireText(uint32_t now)
{
    if (!m_PressFireText)
        return;
    int32_t modal = 0;
    if (ZefSucceeded(ZNGetDataInt("FE.ModalValue", &modal)) && modal != 0) {
        (void)m_PressFireText->SetVisible(false); // a pop-up has the screen
        return;
    }
    if (now - m_PressFireBlink < kBlinkMs)
        return;
    m_PressFireBlink = now;
    (void)m_PressFireText->SetVisible(!m_PressFireText->IsVisible());
}

void FlowControlService::ShowWaitingText()
{
    if (m_WaitingText)
        return;
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr || MakeText(&m_WaitingText, kWaitingBin,
                                         TextOf("FETXT.WaitingForPlayers", "Waiting for players"), 0.0f) == nullptr)
        return;
    m_SavedBins[0] = resources->GetFirstActiveSceneBin();
    m_SavedBins[1] = resources->GetLastActiveSceneBin();
    (void)resources->SetActiveSceneBins(kWaitingBin, kWaitingBin); // a bin below the count: cannot fail
    m_WaitingStart = Now();
}

void FlowControlService::RemoveWaitingText()
{
    if (!m_WaitingText)
        return;
    if (XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager())
        (void)resources->SetActiveSceneBins(m_SavedBins[0], m_SavedBins[1]); // the range it had
    m_WaitingText = nullptr;
}
