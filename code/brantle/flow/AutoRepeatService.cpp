/*
 * Turns a held menu direction into a stream of repeated press messages. Press and release messages
 * reach HandleMessage, which marks the direction held or free; Update counts held directions down
 * in fixed steps and broadcasts a press as a countdown nears zero. That broadcast uses a name this
 * service itself listens for, so it comes back through HandleMessage to Press, which starts the
 * next countdown.
 */
#include "code/brantle/flow/AutoRepeatService.h"

#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

namespace {

MessageNameHandle sAutoRepeatUp("Input.Menu.Up", MessageNameHandle::kStatic);
MessageNameHandle sAutoRepeatDown("Input.Menu.Down", MessageNameHandle::kStatic);
MessageNameHandle sAutoRepeatLeft("Input.Menu.Left", MessageNameHandle::kStatic);
MessageNameHandle sAutoRepeatRight("Input.Menu.Right", MessageNameHandle::kStatic);

MessageNameHandle& AutoRepeatPressName(uint32_t direction)
{
    MessageNameHandle* const names[] = {&sAutoRepeatUp, &sAutoRepeatDown, &sAutoRepeatLeft, &sAutoRepeatRight};
    return *names[direction % AutoRepeatService::kDirectionCount];
}

// Both lists keep the order used in AutoRepeatPressName, since one index picks the name, the
// interest handle and the Repeat entry.
const char* const kAutoRepeatPressNames[] = {"Input.Menu.Up", "Input.Menu.Down", "Input.Menu.Left", "Input.Menu.Right"};
const char* const kAutoRepeatReleaseNames[] = {"Input.Menu.Up.Release", "Input.Menu.Down.Release",
                                               "Input.Menu.Left.Release", "Input.Menu.Right.Release"};

} // namespace

ZEF_IMPLEMENT_CLASS(AutoRepeatService, Service)

void AutoRepeatService::Press(Direction direction)
{
    Repeat& repeat = m_Repeats[direction];
    if (repeat.Held == 0) {
        repeat.Held = 1;
        repeat.Countdown = kFirstCountdown;
        repeat.Reload = kFirstCountdown;
        return;
    }
    // A press while held is a repeat: each one comes a step sooner than the last.
    repeat.Countdown = repeat.Reload;
    // Countdown has already taken the old Reload, so from a kFirstCountdown of F the successive
    // waits start at F, F, F-1, F-2 and so on, down to kShortestReload.
    repeat.Reload = repeat.Reload > kShortestReload ? repeat.Reload - 1 : kShortestReload;
}

int32_t AutoRepeatService::Update(uint32_t timeMs)
{
    uint32_t elapsed = timeMs - m_LastStep;
    if (elapsed > kLongestElapsedMs)
        elapsed = kLongestElapsedMs;
    // m_LastStep stays put here, so short updates add up until a whole step has passed.
    if (elapsed < kStepMs)
        return int32_t(kStepMs);
    for (uint32_t step = 0; step < elapsed / kStepMs; ++step) {
        for (uint32_t d = 0; d < kDirectionCount; ++d) {
            Repeat& repeat = m_Repeats[d];
            if (repeat.Held == 0)
                continue;
            --repeat.Countdown;
            // Unless a press refills it, Countdown drops below zero and the direction falls
            // silent.
            if (repeat.Countdown >= 0 && repeat.Countdown <= kFireAt)
                (void)ZNBroadcastMessage<TaskMessage>(AutoRepeatPressName(d)); // no registry: nothing to repeat to
        }
    }
    // The remainder carries over: with a 10 ms step and 25 ms elapsed, two steps run and 5 ms
    // count towards the next.
    m_LastStep = timeMs - elapsed % kStepMs;
    return int32_t(kStepMs);
}

ZefResult AutoRepeatService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        // Without the registry (a test) or a name there is nothing to hear for it.
        for (uint32_t d = 0; d < kDirectionCount; ++d) {
            (void)ZNRegisterInterest(this, kAutoRepeatPressNames[d], &m_Press[d]);
            (void)ZNRegisterInterest(this, kAutoRepeatReleaseNames[d], &m_Release[d]);
        }
        (void)ZNRegisterInterest(this, "FE.ControllerLost", &m_ControllerLost);
        if (TaskManager* tasks = ZefGetTaskManager())
            m_LastStep = tasks->GetCurrentTime();
        return S_OK;
    }
    for (uint32_t d = 0; d < kDirectionCount; ++d) {
        if (ZNIsInterestMessage(message, m_Press[d]))
            Press(Direction(d));
        else if (ZNIsInterestMessage(message, m_Release[d]))
            m_Repeats[d].Held = 0;
    }
    // Releases may never arrive from a lost controller, so held directions are let go here.
    if (ZNIsInterestMessage(message, m_ControllerLost)) {
        for (Repeat& repeat : m_Repeats)
            repeat.Held = 0;
    }
    return Service::HandleMessage(message);
}
