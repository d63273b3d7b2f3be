#pragma once
// The item of the "ZNFEP.GetControllerInput" pop-up the controller pages open to rebind a control:
// it listens to the input service's raw records, takes the first acceptable key, button, wheel or
// stick push for the control held in "Q.ControllerInput" and writes it as the control's first
// binding; three frames later (longer while a captured stick is still pushed) it tells the set-up
// ("ZNMsg.ControllerSetup" with "SetInput") and closes its pop-up. Escape cancels. Main thread only.
#include "code/brantle/frontend/ZNFE_BaseItem.h"
#include "engine/kernel/tasks/TaskListenerLink.h"

#include <cstdint>

class TaskMessage;

class ZNFE_GetControllerInputEntity : public ZNFE_BaseItem
{
public:
    static constexpr int32_t kCountdownFrames = 3;

    bool IsA(const char* className) const override;
    bool IsFinished() const override { return m_Countdown <= 0 && ZNFE_BaseItem::IsFinished(); }
    void Update(uint32_t time) override;

    // Listens to the input service (when there is one) and reads the control's group.
    void Initialise();
    void Shutdown();
    void OnRawInput(const TaskMessage* message);

    // True for the keys a binding never takes (digits 1 to 5, function keys, media keys ...).
    static bool IsReservedKey(int32_t keyCode);
    int32_t GetCountdown() const { return m_Countdown; }
    bool IsCancelled() const { return m_Cancelled != 0; }
    uint8_t GetMode() const { return m_Mode; }

private:
    static ZefResult OnListenerRecord(void* listener, TaskMessage* message);
    // Writes the binding into the control's first one (made when it has none).
    void Take(uint32_t type, uint32_t key, uint32_t negativeAxis);

    TaskListenerLink m_Link;
    int32_t m_Countdown = 0;
    uint8_t m_Cancelled = 0;
    int32_t m_HeldAxis = -1;
    int32_t m_HeldDevice = 0;
    uint8_t m_Mode = 0;
};
