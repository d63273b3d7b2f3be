#pragma once
// The one service through which device input becomes game input. It listens to the input
// service's key, joystick and mouse records and turns them into the game's named messages through
// the nineteen control groups (ControlGroupTable.h): every matching mapping of every group that
// takes part fires, group by group in index order. A translated message is not broadcast at once:
// it is recorded in the replay store for the next 20 ms logic tick, so every machine of a game
// acts on the same input at the same logical time. Only while the game is paused (and not held by
// the network throttle), the chat console is open or the pause menu shows is it broadcast at once.
//
// Besides the mappings it types characters ("Input.KeyTyped", from the system's text input and the
// control keys, with a 500 ms then 50 ms repeat),
// reports the pointer ("Input.MouseMoved", flushed every 10 ms), the wheel and the activity
// messages that say input arrived ("Input.SomeInput", "Input.SomeInputFrom" with the group).
// Groups are switched by "Input.EnableGroup" / "Input.DisableGroup" (an empty name: all); a group
// switched off releases what it holds, so a charging weapon always sees its release. Thirteen
// override slots let a menu, pop-up, cut-scene or spectator view take the input for one group.
// Main thread only.
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "code/brantle/flow/ControlGroupTable.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/kernel/tasks/TaskListenerLink.h"

#include <memory>

class InputKeyMessage;
class InputCharacterMessage;
class InputJoystickButtonMessage;
class InputJoystickAxisMessage;
class InputMouseMessage;
class InputTranslationService;

// Appends a group's mappings (its fixed keys and the player's bindings); the game's builders
// (ControlGroupBuilders.cpp) unless a test installs its own.
using ZNControlGroupBuilder = void (*)(InputTranslationService* service, ControlGroup* group, uint32_t index);

class InputTranslationService : public Service, public ZNSingleInstance<InputTranslationService>
{
    ZEF_DECLARE_CLASS(InputTranslationService, Service, "{f17f0ff7-0400-48d9-8b84-42120152bbb9}")
public:
    static constexpr int32_t kUpdateMs = 10;
    static constexpr uint32_t kOverrideSlots = 13;
    static constexpr uint32_t kRepeatDelayMs = 500;
    static constexpr uint32_t kRepeatIntervalMs = 50;
    // Repeats one late update sends at most (the rest are skipped, not queued up).
    static constexpr uint32_t kMaxRepeatsPerUpdate = 64;
    static constexpr int32_t kPrintScreenKey = 183;
    // The slots callers use.
    enum OverrideSlot : uint32_t
    {
        kSlotGirder = 0,
        kSlotSpectator = 1,
        kSlotNetworkSpectator = 2,
        kSlotWeaponPanel = 3,
        kSlotChat = 4,
        kSlotCutScene = 5,
        kSlotPauseMenu = 6,
        kSlotPopUp = 7,
        kSlotManualCam = 9,
        kSlotAttractMode = 10,
    };

    InputTranslationService();
    ~InputTranslationService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void EnableGroup(const char* name, bool enable);
    void SetOverride(uint32_t slot, const char* name);
    void ClearAllOverrides();
    void ReleaseAllGroups();
    ControlGroup* FindGroup(const char* name);
    void SetMousePosition(float x, float y);
    void ReloadMappings();
    // Appends to the group the mappings of the control of "InputMapping" that the names select
    // (the control name, else the press message before its "Pressed", else the one message): for
    // each binding the press message on press, then the release message on release; either may
    // be null. E_FAIL, and nothing appended, when no control has that name.
    ZefResult AddControlMappings(ControlGroup* group, const char* press, const char* release, const char* control);
    // Writes the display names of the bindings into the controls' text values (and the joined
    // help texts built from them).
    static void PublishControlNames();
    // The network game's switch of all local input.
    void EnableAllInput(bool enable) { m_AllInput = enable; }
    void SetMouseCaptured(bool captured) { m_MouseCaptured = captured; }
    bool IsMouseCaptured() const { return m_MouseCaptured; }
    float GetMouseX() const { return m_MouseX; }
    float GetMouseY() const { return m_MouseY; }
    bool IsDispatchingAtOnce() const { return m_DispatchAtOnce; }
    uint32_t GetFirstGroup() const { return m_FirstGroup; }
    uint32_t GetLastGroup() const { return m_LastGroup; }
    ControlGroupTable* GetTable() const { return m_Table.get(); }

    static void SetGroupBuilder(ZNControlGroupBuilder builder);
    // The flow's pause menu: translated input is broadcast at once while it shows.
    static void SetPauseMenuShown(bool shown);
    static bool IsPauseMenuShown();
    // The control character a key types (backspace, tab, return; engine key codes), 0 for none:
    // printable characters come from the system's text input as character records, so the
    // player's keyboard layout and dead keys apply.
    static uint16_t KeyToCharacter(int32_t keyCode);

    // The device records, as the input service forwards them.
    void HandleKeyMessage(const InputKeyMessage& record);
    void HandleCharacterMessage(const InputCharacterMessage& record);
    void HandleJoystickButtonMessage(const InputJoystickButtonMessage& record);
    void HandleJoystickAxisMessage(const InputJoystickAxisMessage& record);
    void HandleMouseMessage(const InputMouseMessage& record);

private:
    enum Shape
    {
        kPlainShape,
        kIntShape,
        kTwoIntShape,
        kFloatShape,
        kTwoFloatShape,
        kTextShape,
    };
    struct Values
    {
        int32_t Int1 = 0;
        int32_t Int2 = 0;
        float Float1 = 0.0f;
        float Float2 = 0.0f;
        const char* Text = nullptr;
    };

    static ZefResult OnListenerRecord(void* listener, TaskMessage* message);
    void HandleDeviceRecord(TaskMessage* message);
    void UpdateDispatchMode();
    void SendMappedMessage(MessageNameHandle& name, Shape shape, const Values& values);
    void SendPlain(MessageNameHandle& name) { SendMappedMessage(name, kPlainShape, Values{}); }
    void SendSomeInput();
    void TypeCharacter(uint32_t character);
    void SendSomeInputFrom(const ControlGroup& group);
    bool TakesPart(uint32_t index) const;
    template <class Visit> void ScanMappings(int32_t kind, Visit&& visit);
    void ReleaseGroup(ControlGroup& group, bool quietChatToggle);
    void EvaluateRange();
    void BuildGroups();
    void FlushMouseMotion();
    void NoticeLostControllers();

    TaskListenerLink m_Link;
    uint32_t m_HeldCharacter = 0;
    uint32_t m_NextRepeat = 0;
    float m_DeadZone = 0.25f;
    float m_HalfThreshold = 0.5f;
    bool m_HandlingRecord = false;
    bool m_MouseCaptured = false;
    bool m_MotionPending = false;
    uint32_t m_AttachedControllers = 0;
    bool m_AllInput = true;
    bool m_Override = false;
    int32_t m_MotionX = 0;
    int32_t m_MotionY = 0;
    MessageInterestHolder m_EnableInterest;
    MessageInterestHolder m_DisableInterest;
    MessageInterestHolder m_PauseInterest;
    MessageInterestHolder m_ResumeInterest;
    float m_MouseX = 0.0f;
    float m_MouseY = 0.0f;
    float m_Sensitivity = 1.0f;
    int32_t m_Overrides[kOverrideSlots];
    uint32_t m_FirstGroup = 0;
    uint32_t m_LastGroup = ControlGroupTable::kGroupCount - 1;
    std::unique_ptr<ControlGroupTable> m_Table;
    bool m_DispatchAtOnce = false;
    ZefPtr<XDataResource> m_MappingData;
};
