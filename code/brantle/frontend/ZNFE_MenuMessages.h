#pragma once
// The front end's common message set: the input and menu messages every front-end unit binds, by
// kind, so a menu tells them apart by a switch. A message is known by its registered name, as the
// running registration service gives it. Main thread only.
#include <cstddef>
#include <cstdint>

class TaskMessage;

enum class ZNFE_MenuMessage : uint8_t
{
    Left,
    Right,
    Up,
    Down,
    LeftRelease,
    RightRelease,
    UpRelease,
    DownRelease,
    Select,
    SelectReleased,
    AltSelect,
    AltSelectReleased,
    Cancel,
    ForceSelect,
    KeyTyped,
    PageUp,
    PageDown,
    Stop,
    Start,
    Caps,
    CapsReleased,
    Delete,
    AcceptKeys,
    Home,
    End,
    MouseMoved,
    LeftMousePressed,
    LeftMouseReleased,
    RightMousePressed,
    RightMouseReleased,
    WheelUp,
    WheelDown,
    ChangeMenu,
    KillMenu,
    AddItem,
    RemoveItem,
    HideMenu,
    ShowMenu,
    KillMenuNamed,
    SelectItem,
    HighlightListItem,
    Count,
    None = Count, // any other message
};

constexpr size_t kZNFE_MenuMessageCount = size_t(ZNFE_MenuMessage::Count);

// The registered name of a kind ("Input.Menu.Left"); null for None.
const char* ZNFE_MenuMessageName(ZNFE_MenuMessage kind);
// The kind of a message; None for any other message and without a registration service.
ZNFE_MenuMessage ZNFE_ClassifyMenuMessage(const TaskMessage* message);

// The messages a menu registers: every root menu and every nested menu whose controller id is
// not 255 the navigation and keyboard set (with "ZNMsg.SelectItem" unless the controller id is
// 0); a root menu also the menu, mouse and text set. Writes at most capacity kinds; the count.
size_t ZNFE_MenuInterests(bool nested, int32_t controllerId, ZNFE_MenuMessage* kinds, size_t capacity);
