#pragma once
// ChatIndicatorEntity: the "telephone" that tells of new chat lines while the chat console is
// closed. The chat service makes it as its child. "Chat.ShowIndicator" rings the "Telephone"
// sound and slides the bitmap "Chat.Indicator.Bitmap" in, where it blinks until
// "Chat.Indicator.Duration" milliseconds have passed or "Chat.HideIndicator" comes; then it slides
// out and the tool-tip the chat borrowed goes back. It runs on the wall clock: it shows the
// machine's own state, not the match. Without a display or sound it keeps its state all the same.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class XSoundInstance;

class ChatIndicatorEntity : public Entity
{
    ZEF_DECLARE_CLASS(ChatIndicatorEntity, Entity, "{3A3E0921-0125-4A8F-B115-A579CB3B993C}")
public:
    enum State : int32_t
    {
        kShown = 0,
        kHidden = 1,
        kSlidingIn = 2,
        kSlidingOut = 3,
    };
    static constexpr int64_t kBlinkMs = 33;

    ChatIndicatorEntity();
    ~ChatIndicatorEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void Show(int64_t nowMs);
    void Hide();
    // One frame at that wall-clock time.
    void Step(int64_t nowMs);

    State GetState() const { return m_State; }
    const XVector3& GetPosition() const { return m_Position; }
    uint8_t GetFrame() const { return m_Frame; }
    int64_t GetHideTime() const { return m_HideTime; }

private:
    void Initialise();
    void MakeSound();
    void Place();

    GraphicalInstanceHolder m_Bitmap;
    XVector3 m_OffScreen{0.0f, 0.0f, 0.0f};
    XVector3 m_OnScreen{0.0f, 0.0f, 0.0f};
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    float m_Scale = 1.0f;
    float m_DurationMs = 0.0f;
    float m_ScrollSpeed = 0.0f;
    uint8_t m_Frame = 0;
    int64_t m_LastBlink = 0;
    State m_State = kHidden;
    int64_t m_HideTime = 0;
    ZefPtr<XSoundInstance> m_Sound;
    MessageInterestHolder m_ShowInterest;
    MessageInterestHolder m_HideInterest;
};
