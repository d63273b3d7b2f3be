/*
 * Ties registered message names to the kinds of ZNFE_MenuMessage and back, and says which kinds a
 * menu wants to hear. One name table serves both directions: a kind indexes it for its name, and a
 * message is classified by looking its registered name up in the table. ZNFE_MenuInterests joins
 * the two interest lists according to nesting and controller id. Nothing here keeps state between
 * calls.
 */
#include "code/brantle/frontend/ZNFE_MenuMessages.h"

#include "code/brantle/frontend/ZNFE_BaseItem.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cstring>

namespace {

// In the order of ZNFE_MenuMessage.
constexpr const char* kMenuMessageNames[kZNFE_MenuMessageCount] = {
    "Input.Menu.Left",
    "Input.Menu.Right",
    "Input.Menu.Up",
    "Input.Menu.Down",
    "Input.Menu.Left.Release",
    "Input.Menu.Right.Release",
    "Input.Menu.Up.Release",
    "Input.Menu.Down.Release",
    "Input.Menu.Select",
    "Input.Menu.SelectReleased",
    "Input.Menu.AltSelect",
    "Input.Menu.AltSelectReleased",
    "Input.Menu.Cancel",
    "Input.Menu.ForceSelect",
    "Input.KeyTyped",
    "Input.PageUp",
    "Input.PageDown",
    "Input.Stop",
    "Input.Start",
    "Input.Menu.Caps",
    "Input.Menu.CapsReleased",
    "Input.Menu.Delete",
    "Input.Menu.AcceptKeys",
    "Input.Menu.Home",
    "Input.Menu.End",
    "Input.MouseMoved",
    "Input.LeftMousePressed",
    "Input.LeftMouseReleased",
    "Input.RightMousePressed",
    "Input.RightMouseReleased",
    "Input.MouseWheelUp",
    "Input.MouseWheelDown",
    "FE.ChangeMenu",
    "FE.KillMenu",
    "ZNMsg.AddItem",
    "ZNMsg.RemoveItem",
    "ZNMsg.HideMenu",
    "ZNMsg.ShowMenu",
    "ZNMsg.KillMenuNamed",
    "ZNMsg.SelectItem",
    "ZNMsg.HighlightListItem",
};

using M = ZNFE_MenuMessage;

// SelectItem is left out of both lists because ZNFE_MenuInterests adds it by controller id.
constexpr M kMenuNavigationInterests[] = {
    M::Left,       M::Right,       M::Up,       M::Down,           M::LeftRelease,  M::RightRelease,
    M::UpRelease,  M::DownRelease, M::Select,   M::SelectReleased, M::AltSelect,    M::AltSelectReleased,
    M::Cancel,     M::PageUp,      M::PageDown, M::Caps,           M::CapsReleased, M::Delete,
    M::AcceptKeys,
};
// "Input.RightMouseReleased" and "ZNMsg.HighlightListItem" are not among them: the list control
// takes its own.
constexpr M kMenuRootInterests[] = {
    M::ForceSelect, M::ChangeMenu,       M::KillMenu,          M::Stop,
    M::Start,       M::AddItem,          M::RemoveItem,        M::HideMenu,
    M::ShowMenu,    M::KillMenuNamed,    M::KeyTyped,          M::End,
    M::Home,        M::LeftMousePressed, M::LeftMouseReleased, M::RightMousePressed,
    M::MouseMoved,  M::WheelUp,          M::WheelDown,
};

} // namespace

const char* ZNFE_MenuMessageName(ZNFE_MenuMessage kind)
{
    // None equals the count, 41, so this one bound covers None and any stray value.
    return size_t(kind) < kZNFE_MenuMessageCount ? kMenuMessageNames[size_t(kind)] : nullptr;
}

ZNFE_MenuMessage ZNFE_ClassifyMenuMessage(const TaskMessage* message)
{
    const MessageRegistrationService* registry = MessageRegistrationService::Get();
    const char* name = nullptr;
    if (message == nullptr || registry == nullptr || registry->GetMessageName(message->GetId(), &name) != S_OK ||
        name == nullptr)
        return M::None;
    // The comparison is exact and case-sensitive. The index found is the kind, so a row out of
    // step with the enum would misclassify messages without a compile error.
    for (size_t i = 0; i < kZNFE_MenuMessageCount; ++i)
        if (std::strcmp(name, kMenuMessageNames[i]) == 0)
            return ZNFE_MenuMessage(i);
    return M::None;
}

size_t ZNFE_MenuInterests(bool nested, int32_t controllerId, ZNFE_MenuMessage* kinds, size_t capacity)
{
    size_t count = 0;
    // Kinds past capacity are dropped, and the count returned is what was written, not what was
    // wanted.
    const auto add = [&](M kind) {
        if (count < capacity)
            kinds[count++] = kind;
    };
    // A root menu gets 19 navigation kinds, SelectItem and 19 root kinds: 39, or 38 when the
    // controller id is 0. A nested menu gets 20, or 19 for id 0, and none with kZNFE_NoController.
    if (!nested || controllerId != kZNFE_NoController) {
        for (M kind : kMenuNavigationInterests)
            add(kind);
        if (controllerId != 0)
            add(M::SelectItem);
    }
    if (!nested)
        for (M kind : kMenuRootInterests)
            add(kind);
    return count;
}
