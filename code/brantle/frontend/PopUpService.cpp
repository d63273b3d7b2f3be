/*
 * Keeps the open pop-ups as a stack and tells the menus by name what to do as it grows and
 * shrinks. Incoming messages lead to CreatePopUp or one of the kill methods, and closing the last
 * entry ends in AfterLast, which resets the depth and fades the backdrop out. The current depth
 * lives in FrontEndService; an entry remembers the depth it was opened at. Since messages are
 * delivered synchronously, a handler can call back in and change the stack in the middle of a
 * method. The fade runs apart from this, from Update through Advance to FadeStep.
 */
#include "code/brantle/frontend/PopUpService.h"

#include "code/brantle/data/shared/ZNMatchSchedule.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/flow/RumbleService.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/system/ZefTimer.h"

#include <cmath>

namespace {

// The menu name lives in the caller until the synchronous delivery has ended.
void PopUpSendName(const char* message, const char* name)
{
    MessageNameHandle handle(message);
    const int16_t id = handle.GetId(true);
    if (id == -1 || MessageRegistrationService::Get() == nullptr)
        return;
    PointerMessage record(uint16_t(id), reinterpret_cast<uintptr_t>(name));
    (void)MessageRegistrationService::SendMessage(&record);
}

int32_t PopUpDepth()
{
    return int32_t(FrontEndService::GetCurrentPopUpLayer());
}

void PopUpSetDepth(int32_t depth)
{
    // A negative depth would become a huge layer in the unsigned cast.
    FrontEndService::SetCurrentPopUpLayer(uint32_t(depth < 0 ? 0 : depth));
}

} // namespace

namespace {

PopUpService* gPopUpService = nullptr;

} // namespace

PopUpService::PopUpService()
{
    gPopUpService = this;
}

PopUpService::~PopUpService()
{
    // Cleared only when it still points here, so a service built later keeps its registration.
    if (gPopUpService == this)
        gPopUpService = nullptr;
}

PopUpService* PopUpService::GetInstance()
{
    return gPopUpService;
}

bool PopUpService::IsInGame()
{
    const FlowControlService* flow = FlowControlService::GetInstance();
    // Without a flow service the answer is false, and AfterLast then takes the front-end offset.
    return flow != nullptr && flow->GetState() == kFlowInGame;
}

void PopUpService::SetInGameOverride(bool on)
{
    if (InputTranslationService* input = InputTranslationService::GetInstance())
        input->SetOverride(InputTranslationService::kSlotPopUp, on ? "Menu" : nullptr);
}

ZefResult PopUpService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "ZNMsg.CreatePopUp", &m_Create);
        (void)ZNRegisterInterest(this, "ZNMsg.KillAllPopUp", &m_KillAll);
        (void)ZNRegisterInterest(this, "ZNMsg.KillPopUpNamed", &m_KillNamed);
        (void)ZNRegisterInterest(this, "ZNMsg.KillPopUp", &m_Kill);
        m_LastTick = uint32_t(ZefGetTimeMs());
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        ReleaseInstance();
        m_Backdrop = false;
    } else if (ZNIsInterestMessage(message, m_Create)) {
        CreatePopUp(SetUpMessageText(message));
    } else if (ZNIsInterestMessage(message, m_KillNamed)) {
        KillPopUpNamed(SetUpMessageText(message));
    } else if (ZNIsInterestMessage(message, m_KillAll)) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "PopUpService::ZNKillAllPopUp()\r\n";
        KillAllPopUps();
    } else if (ZNIsInterestMessage(message, m_Kill)) {
        KillTopPopUp();
    }
    // Messages handled above still go to the base class; only initialisation returns earlier, as
    // it has called the base already.
    return Service::HandleMessage(message);
}

int32_t PopUpService::Update(uint32_t)
{
    Advance(uint32_t(ZefGetTimeMs()));
    return int32_t(kFadeStepMs);
}

void PopUpService::Advance(uint32_t nowMs)
{
    uint32_t elapsed = nowMs - m_LastTick;
    m_LastTick = nowMs;
    if (elapsed > kLongestFrameMs)
        elapsed = kLongestFrameMs;
    if (elapsed < kFadeStepMs) {
        m_LastTick -= elapsed;
        return;
    }
    for (uint32_t i = 0; i < elapsed / kFadeStepMs; ++i)
        FadeStep();
    // Steps back by the part not used: from 1000 to 1050, two fade steps run and the tick ends at
    // 1040, so the next step is due at 1060.
    m_LastTick -= elapsed % kFadeStepMs;
}

const std::string& PopUpService::GetName(int32_t entry) const
{
    static const std::string s_None;
    return entry >= 1 && entry <= m_Count ? m_Entries[size_t(entry)].Name : s_None;
}

void PopUpService::CreatePopUp(const char* name)
{
    const std::string text = name != nullptr ? name : "";
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "PopUpService::ZNCreatePopUp('" << text.substr(0, kZefReportEchoMax).c_str() << "')\r\n";
    // Only the top is compared. A name that is open further down can be opened a second time, and
    // KillPopUpNamed then takes the upper one first.
    if (m_Count >= 1 && m_Entries[size_t(m_Count)].Name == text)
        return; // already on top
    if (m_Count >= kMaxPopUps) {
        ZefReportErrorF("ERROR: more than %d pop-ups; '%.*s' is not opened\n", int(kMaxPopUps), kZefReportEchoMax,
                        text.c_str());
        return;
    }
    if (m_Count >= 1) {
        const std::string below = m_Entries[size_t(m_Count)].Name;
        PopUpSendName("ZNMsg.HideMenu", below.c_str());
    } else {
        // Raised for the first pop-up only. From 2 it becomes 12 and stays there while more open;
        // AfterLast sets it to a fixed value again, so the raises do not pile up.
        s_LayerDepthOffset = s_LayerDepthOffset + kPopUpDepthRaise < 0 ? 0 : s_LayerDepthOffset + kPopUpDepthRaise;
        if (IsInGame())
            SetInGameOverride(true);
    }
    // Raised before "FE.ChangeMenu" goes out, so its handlers already find the new depth.
    PopUpSetDepth(PopUpDepth() + 1);
    RumbleService::StopAllRumbles();
    // An empty name still takes an entry and a layer, but no menu is asked for.
    if (!text.empty())
        PopUpSendName("FE.ChangeMenu", text.c_str());
    ++m_Count;
    m_Entries[size_t(m_Count)] = Entry{text, PopUpDepth()};
}

void PopUpService::KillPopUpNamed(const char* name)
{
    if (m_Count < 1 || name == nullptr)
        return;
    int32_t found = -1;
    for (int32_t i = kMaxPopUps; i >= 1; --i)
        if (m_Entries[size_t(i)].Layer != -1 && m_Entries[size_t(i)].Name == name) {
            found = i;
            break;
        }
    if (found == -1)
        return;
    // Copies: the messages may open or close pop-ups in turn.
    const std::string killed = m_Entries[size_t(found)].Name;
    // Judged by layer, before the messages can change the depth. It decides later whether the menu
    // below is shown again.
    const bool wasTop = m_Entries[size_t(found)].Layer == PopUpDepth();
    PopUpSendName("ZNMsg.HideMenu", killed.c_str());
    PopUpSendName("ZNMsg.KillMenuNamed", killed.c_str());
    // Find the entry again: a handler may have changed the stack.
    found = -1;
    for (int32_t i = m_Count; i >= 1; --i)
        if (m_Entries[size_t(i)].Name == killed) {
            found = i;
            break;
        }
    if (found == -1)
        return;
    // Closes the gap but keeps the layers. With A, B and C on layers 1, 2 and 3, killing B leaves
    // A on 1 and C on 3 at depth 3; killing C then counts as the top and brings the depth down to
    // 1.
    for (int32_t i = found; i < m_Count; ++i)
        m_Entries[size_t(i)] = m_Entries[size_t(i) + 1];
    // The freed slot gets layer -1 again, which the first search above skips.
    m_Entries[size_t(m_Count)] = Entry{};
    --m_Count;
    // The keys go to what lies below from here on; the drive tests wait for this line.
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "Pop-up " << killed.substr(0, kZefReportEchoMax).c_str() << " closes\n";
    if (m_Count <= 0) {
        m_Count = 0;
        AfterLast();
        return;
    }
    if (wasTop) {
        const std::string top = m_Entries[size_t(m_Count)].Name;
        PopUpSetDepth(m_Entries[size_t(m_Count)].Layer);
        PopUpSendName("ZNMsg.ShowMenu", top.c_str());
    }
}

void PopUpService::KillTopPopUp()
{
    if (m_Count >= 1) {
        const std::string top = m_Entries[size_t(m_Count)].Name;
        KillPopUpNamed(top.c_str());
    }
}

void PopUpService::KillAllPopUps()
{
    if (m_Count < 1)
        return;
    std::array<Entry, kMaxPopUps + 1> entries;
    // The stack is emptied before any message goes out, so a handler that asks to close one of
    // these pop-ups finds none and returns.
    entries.swap(m_Entries);
    const int32_t count = m_Count;
    m_Count = 0;
    for (int32_t i = 1; i <= count; ++i)
        PopUpSendName("ZNMsg.KillMenuNamed", entries[size_t(i)].Name.c_str());
    AfterLast();
}

void PopUpService::AfterLast()
{
    PopUpSetDepth(0);
    const bool inGame = IsInGame();
    s_LayerDepthOffset = inGame ? 0 : 2;
    if (inGame)
        SetInGameOverride(false);
    StartFade(0);
}

void PopUpService::StartFade(uint32_t colour)
{
    for (size_t i = 0; i < 4; ++i) {
        // Takes one byte for each channel: 0x80FF0000 gives red 0, green 0, blue 255 and alpha
        // 128. From black, blue then moves by 25.5 a step and arrives after ten.
        m_Target[i] = float((colour >> (8 * i)) & 0xFFu);
        m_Step[i] = (m_Target[i] - m_Current[i]) / float(kFadeSteps);
    }
    m_FadeDone = false;
}

void PopUpService::FadeStep()
{
    if (m_FadeDone)
        return;
    bool all = true;
    for (size_t i = 0; i < 4; ++i) {
        // Lands exactly on the target when less than a step is left, since rounding could
        // otherwise miss it and the equality test below would not be met.
        if (std::fabs(m_Target[i] - m_Current[i]) < std::fabs(m_Step[i]))
            m_Current[i] = m_Target[i];
        else
            m_Current[i] += m_Step[i];
        all = all && m_Current[i] == m_Target[i];
    }
    if (all)
        m_FadeDone = true;
    // Alpha alone decides whether there is a backdrop. Once it is 0 the fade ends at once and the
    // colours are cleared, even if red, green or blue had not arrived.
    if (m_Current[3] != 0.0f) {
        m_Backdrop = true;
        return;
    }
    m_Backdrop = false;
    m_FadeDone = true;
    m_Current = {};
    m_Target = {};
    m_Step = {};
}

ZEF_IMPLEMENT_CLASS(PopUpService, Service)
// Its timed updates are the presentation's (the lobby's), not the match's schedule.
ZN_LEAVE_OUT_OF_MATCH_SCHEDULE(PopUpService)
