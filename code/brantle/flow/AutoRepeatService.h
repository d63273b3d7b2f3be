#pragma once
// Held menu directions keep moving the menus: while a direction is held the service sends its
// press message again, first after 19 steps of 20 ms, then a step sooner with each repeat down to
// 4 steps. The repeat reaches the service itself like any press and reloads the countdown, so the
// service's own messages set the pace. Made with the main menu's services. Main thread only.
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <cstdint>

class AutoRepeatService : public Service
{
    ZEF_DECLARE_CLASS(AutoRepeatService, Service, "{574f1437-ab7f-48d4-878b-c6f993554d1e}")
public:
    static constexpr uint32_t kStepMs = 20;
    // Steps are counted over at most this much time: a stalled frame does not burst repeats.
    static constexpr uint32_t kLongestElapsedMs = 100;
    static constexpr int32_t kFirstCountdown = 23;
    static constexpr int32_t kShortestReload = 8;
    // A direction repeats when its countdown reaches this many steps or fewer (but not below 0).
    static constexpr int32_t kFireAt = 4;

    enum Direction : uint32_t
    {
        kUp,
        kDown,
        kLeft,
        kRight,
        kDirectionCount
    };

    struct Repeat
    {
        uint8_t Held = 0;
        int32_t Countdown = kFirstCountdown;
        int32_t Reload = kFirstCountdown;
    };

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    const Repeat& GetRepeat(Direction direction) const { return m_Repeats[direction % kDirectionCount]; }

private:
    void Press(Direction direction);

    MessageInterestHolder m_Press[kDirectionCount];
    MessageInterestHolder m_Release[kDirectionCount];
    MessageInterestHolder m_ControllerLost;
    uint32_t m_LastStep = 0;
    Repeat m_Repeats[kDirectionCount];
};
