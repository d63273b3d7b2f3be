/*
 * Keeps the busy sign and its countdown in step with three sources: messages, a data hook and the
 * clock. Busy messages reach SetBusy, which moves the indicator only on a change; the hook on
 * "Net.Client.TimeToDie" calls RefreshCountdown, which rewrites the number and its colour; Update
 * feeds the clock to Step, which runs fixed ticks for the animation and the fade. m_Busy holds
 * what the network reported and m_OnScreen where the pictures stand, and Step brings the two
 * together when the flow enters or leaves play.
 */
#include "code/brantle/hud/NetworkIndicatorEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>
#include <cstdlib>
#include <string>

ZEF_IMPLEMENT_CLASS(NetworkIndicatorEntity, Entity)

namespace {

constexpr int32_t kNetworkIndicatorFrames = 4;
constexpr int32_t kNetworkIndicatorTicksPerFrame = 12;

XVector3 NetworkIndicatorVector(const char* name, const XVector3& fallback)
{
    XVector3 v = fallback;
    (void)ZNGetDataVector(name, &v); // missing: the fallback
    return v;
}

} // namespace

ZefResult NetworkIndicatorEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    // A busy message without an integer payload counts as not busy, so it takes the sign away.
    if (ZNIsInterestMessage(message, m_BusyInterest)) {
        const auto* value = ZefMessageAs<IntMessage>(message);
        SetBusy(value != nullptr && value->GetValue() != 0);
        return S_OK;
    }
    // Clean-up drops the parts and then still goes on to the base class, which has its own share
    // to do.
    if (message->GetId() == kMsgCleanUp) {
        m_Text.Release();
        m_Sign.Release();
        m_Hook.Reset();
    }
    return Entity::HandleMessage(message);
}

void NetworkIndicatorEntity::Initialise()
{
    m_Busy = false;
    if (ZefFailed(ZNRegisterInterest(this, "Net.NetworkBusy", &m_BusyInterest)))
        m_BusyInterest = MessageInterestHolder();
    (void)m_Sign.Create(60); // without a display the sign keeps its state all the same
    m_FrameCountdown = kNetworkIndicatorTicksPerFrame;
    m_Frame = 0;
    MoveOffScreen();
    RefreshCountdown();
    // The hook carries this entity as a bare address, so it must not outlive the entity; clean-up
    // resets m_Hook.
    if (ZefFailed(ZNRegisterDataUpdateHook("Net.Client.TimeToDie", &NetworkIndicatorEntity::OnTimeToDie,
                                           reinterpret_cast<uintptr_t>(this), &m_Hook)))
        m_Hook.Reset(); // outside a network game there is no such value: the countdown stays
    m_LastTick = ZefGetTimeMs();
}

int32_t NetworkIndicatorEntity::OnTimeToDie(XDataResource*, uintptr_t context)
{
    if (auto* self = reinterpret_cast<NetworkIndicatorEntity*>(context))
        self->RefreshCountdown();
    return 0;
}

void NetworkIndicatorEntity::RefreshCountdown()
{
    // Initialise has already placed everything off screen before the text is created here, so the
    // place is given once more.
    if (!m_TextMade) {
        m_TextMade = true;
        (void)m_Text.Create(35);
        Place(NetworkIndicatorVector("Network.Indicator.OffScreenPos", {0.0f, 400.0f, 0.0f}));
    }
    const char* text = nullptr;
    int32_t v = 0;
    if (ZefSucceeded(ZNGetDataString("Net.Client.TimeToDie", &text)) && text != nullptr)
        v = int32_t(std::clamp<long>(std::strtol(text, nullptr, 10), 0, 1000000)); // not a number: 0
    // An unchanged value leaves before the colour is set, so a repeated update does not restart
    // the fade.
    if (v == m_Shown)
        return;
    m_Text.SetText(std::to_string(v));
    // Below 20 the green and blue fall with the value: 19 gives 249, 10 gives 150 and 0 gives 40,
    // so white turns to red. Full alpha starts the fade in Tick again.
    const uint8_t c = v < 20 ? uint8_t(11 * v + 40) : uint8_t(255);
    m_Colour = {255, c, c, 255};
    m_Text.SetColours(m_Colour, m_Colour);
    m_Shown = v;
}

bool NetworkIndicatorEntity::FlowInGame()
{
    // Without a flow service the game counts as being played.
    const FlowControlService* flow = FlowControlService::GetInstance();
    return flow == nullptr || flow->GetState() == kFlowInGame;
}

void NetworkIndicatorEntity::SetBusy(bool busy)
{
    // Busy outside play is only remembered; Step shows the sign once play begins.
    if (busy && !m_Busy) {
        m_Busy = true;
        if (FlowInGame())
            MoveOnScreen();
    } else if (!busy && m_Busy) {
        m_Busy = false;
        MoveOffScreen();
    }
}

void NetworkIndicatorEntity::Place(const XVector3& at)
{
    const float scale = NetworkIndicatorVector("Network.Indicator.Scale", {24.0f, 24.0f, 1.0f}).x;
    m_Sign.Place(at.x, at.y, scale, scale);
    m_Text.Place(at.x, at.y - (m_OnScreen ? 10.0f : 0.0f) - 25.0f, 25.0f);
}

void NetworkIndicatorEntity::MoveOnScreen()
{
    // Set before Place, which lowers the text by 10 more when on screen: at y 120 the text stands
    // at 85.
    m_OnScreen = true;
    Place(NetworkIndicatorVector("Network.Indicator.OnScreenPos", {280.0f, 120.0f, 0.0f}));
    m_Sign.SetVisible(true);
    m_Text.SetVisible(true);
}

void NetworkIndicatorEntity::MoveOffScreen()
{
    m_OnScreen = false;
    Place(NetworkIndicatorVector("Network.Indicator.OffScreenPos", {0.0f, 400.0f, 0.0f}));
    m_Sign.SetVisible(false);
    m_Text.SetVisible(false);
}

int32_t NetworkIndicatorEntity::Update(uint32_t)
{
    Step(ZefGetTimeMs());
    return 0;
}

void NetworkIndicatorEntity::Step(int64_t nowMs)
{
    int64_t elapsed = nowMs - m_LastTick;
    elapsed = std::clamp<int64_t>(elapsed, 0, 100); // a long frame counts as 100 ms
    for (int64_t ticks = elapsed / 20; ticks > 0; --ticks)
        Tick();
    // The part of a tick left over is carried on: 50 ms runs two ticks and sets the clock 10 ms
    // back. A clock that went backwards runs none and starts again from the new time.
    m_LastTick = nowMs - elapsed % 20;
    if (!m_Busy)
        return;
    const bool inGame = FlowInGame();
    if (m_OnScreen && !inGame)
        MoveOffScreen();
    else if (!m_OnScreen && inGame)
        MoveOnScreen();
}

void NetworkIndicatorEntity::Tick()
{
    // Twelve ticks of 20 ms make a picture last 240 ms.
    if (--m_FrameCountdown <= 0) {
        m_Frame = (m_Frame + 1) % kNetworkIndicatorFrames;
        m_FrameCountdown = kNetworkIndicatorTicksPerFrame;
        // The sign's four pictures, as shades until the data has them.
        const uint8_t shade = uint8_t(160 + 30 * m_Frame);
        m_Sign.SetColour({shade, shade, 255, 255});
    }
    // The alpha falls by 4 a tick from 255 and rests at 79, after 44 ticks or 880 ms.
    if (m_Colour.a >= 81) {
        m_Colour.a = uint8_t(m_Colour.a - 4);
        m_Text.SetColours(m_Colour, m_Colour);
    }
}
