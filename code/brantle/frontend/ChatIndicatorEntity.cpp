#include "code/brantle/frontend/ChatIndicatorEntity.h"

#include "code/brantle/audio/AudioService.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/runtime/system/ZefTimer.h"
#include "engine/sound/XSoundInstance.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(ChatIndicatorEntity, Entity)

namespace {

XVector3 IndicatorVector(const char* name)
{
    XVector3 v{0.0f, 0.0f, 0.0f};
    (void)ZNGetDataVector(name, &v); // missing: the origin
    return v;
}

} // namespace

ChatIndicatorEntity::ChatIndicatorEntity() = default;
ChatIndicatorEntity::~ChatIndicatorEntity() = default;

ZefResult ChatIndicatorEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_ShowInterest)) {
        Show(ZefGetTimeMs());
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_HideInterest)) {
        Hide();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        if (m_Sound)
            (void)m_Sound->Stop();
        m_Sound.Reset();
        m_Bitmap.Reset();
    }
    return Entity::HandleMessage(message);
}

void ChatIndicatorEntity::Initialise()
{
    (void)ZNRegisterInterest(this, "Chat.ShowIndicator", &m_ShowInterest); // logged when unknown
    (void)ZNRegisterInterest(this, "Chat.HideIndicator", &m_HideInterest);
    m_OffScreen = IndicatorVector("Chat.Indicator.OffScreenPos");
    m_OnScreen = IndicatorVector("Chat.Indicator.OnScreenPos");
    m_Scale = ZNDataFiniteFloatOr("Chat.Indicator.Scale", 1.0f);
    m_DurationMs = ZNDataFiniteFloatOr("Chat.Indicator.Duration", 0.0f);
    // A speed outside (0, 1] would never arrive or would overshoot: it then arrives at once.
    m_ScrollSpeed = ZNDataFiniteFloatOr("Chat.Indicator.ScrollSpeed", 1.0f);
    if (!(m_ScrollSpeed > 0.0f && m_ScrollSpeed <= 1.0f))
        m_ScrollSpeed = 1.0f;
    // Without a display there is no bitmap; the indicator keeps its state all the same.
    if (ZefSucceeded(ZNSetGraphicalInstance("Chat.Indicator.Bitmap", &m_Bitmap, kDefaultSceneBin, kResourceKindBitmap)))
        (void)m_Bitmap->SetScale(m_Scale, m_Scale, 0.0f, false);
    m_Position = m_OffScreen;
    Place();
    m_State = kHidden;
    m_Frame = 0;
    MakeSound();
}

void ChatIndicatorEntity::MakeSound()
{
    if (AudioService::GetAudioManager() != nullptr && !AudioService::IsSoundOff() &&
        AudioService::CreateSound("Telephone", m_Sound) == S_OK && m_Sound) {
        (void)m_Sound->SetFloatParam(kXSoundVolume, ZNDataFiniteFloatOr("Chat.Indicator.AudioVol", 1.0f));
        (void)m_Sound->SetVectorParam(kXSoundPosition, IndicatorVector("Chat.Indicator.AudioPos"));
    } else {
        m_Sound.Reset();
    }
}

void ChatIndicatorEntity::Place()
{
    if (m_Bitmap)
        (void)m_Bitmap->SetPosition(m_Position.x, m_Position.y, m_Position.z, false);
}

void ChatIndicatorEntity::Show(int64_t nowMs)
{
    // On the start menu the chat starts before the front end loads its sound bank: the telephone
    // is found at its first ring then.
    if (!m_Sound)
        MakeSound();
    if (m_Sound)
        (void)m_Sound->Play();
    m_LastBlink = nowMs;
    m_State = kSlidingIn;
    // At least 1 ms, since 0 means no hide time.
    const int64_t duration = int64_t(std::fmax(0.0f, std::fmin(m_DurationMs, 86400000.0f)));
    m_HideTime = nowMs + duration > 0 ? nowMs + duration : 1;
}

void ChatIndicatorEntity::Hide()
{
    if (m_State == kSlidingOut)
        return;
    m_State = kSlidingOut;
    m_Frame = 0;
    if (XBitmapInstance* bitmap = ZNInstanceAs<XBitmapInstance>(m_Bitmap))
        (void)bitmap->SetFrame(0);
    if (m_Sound)
        (void)m_Sound->Stop();
    m_HideTime = 0;
    // The tool-tip goes back only when a chat line borrowed it: an empty backup would wipe the
    // tool-tip of whatever shows now (the console opening hides the telephone too).
    const char* backup = nullptr;
    if (ZefSucceeded(ZNGetDataString("FE.ToolTip.Backup", &backup)) && backup != nullptr && backup[0] != '\0') {
        const std::string kept = backup; // the text lives in the value that is emptied next
        SetUpSetText("FE.ToolTip", kept.c_str());
        SetUpSetText("FE.ToolTip.Backup", "");
    }
}

int32_t ChatIndicatorEntity::Update(uint32_t)
{
    Step(ZefGetTimeMs());
    return kTaskEveryFrame;
}

void ChatIndicatorEntity::Step(int64_t nowMs)
{
    if (m_HideTime != 0 && nowMs >= m_HideTime)
        Hide();
    if (m_State == kSlidingIn || m_State == kSlidingOut) {
        const XVector3& target = m_State == kSlidingIn ? m_OnScreen : m_OffScreen;
        const XVector3 delta{target.x - m_Position.x, target.y - m_Position.y, target.z - m_Position.z};
        if (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z < 0.001f) {
            m_Position = target;
            m_State = m_State == kSlidingIn ? kShown : kHidden;
        } else {
            m_Position = XVector3{m_Position.x + m_ScrollSpeed * delta.x, m_Position.y + m_ScrollSpeed * delta.y,
                                  m_Position.z + m_ScrollSpeed * delta.z};
        }
        Place();
    }
    if ((m_State == kShown || m_State == kSlidingIn) && nowMs - m_LastBlink >= kBlinkMs) {
        m_Frame = uint8_t(m_Frame ^ 1u);
        m_LastBlink = nowMs;
        if (XBitmapInstance* bitmap = ZNInstanceAs<XBitmapInstance>(m_Bitmap))
            (void)bitmap->SetFrame(m_Frame);
    }
}
