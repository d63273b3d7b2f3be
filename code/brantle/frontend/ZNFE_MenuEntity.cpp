/*
 * Handles one message at a time for a menu. HandleMenuMessage first deals with hiding, showing and
 * killing by name, then turns away a menu that is hidden or off the top layer, then carries out
 * the menu commands. What is left goes through HandleInput to RouteInput, which tries the focused
 * item first and then the menu's own defaults. The answer 1 means "not consumed" all along this
 * path, and it is what lets an arrow key move the focus or Select post the menu's accept list.
 */
#include "code/brantle/frontend/ZNFE_MenuEntity.h"

#include "code/brantle/data/frontend/ZNFE_BaseItemDesc.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_AppBusy.h"
#include "code/brantle/frontend/ZNFE_InterestCameraEntity.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

void MenuEntityPostList(const MFieldArray<XString>& list)
{
    if (list.GetCount() > 0)
        (void)ZNFE_PostActionMessages(list.GetData(), list.GetCount());
}

// The pointer of a mouse message; false for a message without one.
bool MenuEntityPoint(const TaskMessage* message, float* x, float* y)
{
    // A message of another type leaves x and y untouched.
    const auto* point = ZefMessageAs<TwoFloatMessage>(message);
    if (point == nullptr)
        return false;
    point->GetValues(*x, *y);
    // The camera leans after the focus: the menu point under the pointer lies that much further on.
    const XVector3 lean = ZNFE_GetCameraLean();
    *x += lean.x;
    *y += lean.y;
    return true;
}

bool MenuEntityIsMouse(ZNFE_MenuMessage kind)
{
    // The wheel is not among these kinds: RouteInput sends it to the focused item without asking
    // where the pointer is.
    switch (kind) {
    case ZNFE_MenuMessage::MouseMoved:
    case ZNFE_MenuMessage::LeftMousePressed:
    case ZNFE_MenuMessage::LeftMouseReleased:
    case ZNFE_MenuMessage::RightMousePressed:
    case ZNFE_MenuMessage::RightMouseReleased:
        return true;
    default:
        return false;
    }
}

// Whether the item's descriptor carries the Navigate_ names the arrows leave it by.
bool MenuEntityHasNeighbours(const ZNFE_BaseItem* item)
{
    ZNFE_BaseItemDesc* descriptor = item->GetDescription();
    return descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_BaseInputItemDesc::sClass);
}

} // namespace

bool ZNFE_MenuEntity::IsA(const char* className) const
{
    if (className != nullptr && std::strcmp(className, "ZNFE_MenuEntity") == 0)
        return true;
    return ZNFE_BaseMenu::IsA(className);
}

bool ZNFE_MenuEntity::IsUsable(const ZNFE_BaseItem* item) const
{
    // Null gives false, so a caller that found the focus usable may dereference it without a check
    // of its own.
    return item != nullptr && !item->IsClosing() && item->IsSelectable() && item->HasSubtreeArrived();
}

int32_t ZNFE_MenuEntity::HandleMenuMessage(const TaskMessage* message)
{
    if (IsClosing())
        return 1;
    const ZNFE_MenuMessage kind = ZNFE_ClassifyMenuMessage(message);
    // These come before the shown test below, since a hidden menu could otherwise not be shown
    // again. After a hide or show the code runs on, and as no later step takes these kinds the
    // answer is 1.
    if (kind == ZNFE_MenuMessage::HideMenu || kind == ZNFE_MenuMessage::ShowMenu ||
        kind == ZNFE_MenuMessage::KillMenuNamed) {
        if (GetMenuName() == SetUpMessageText(message)) {
            if (kind == ZNFE_MenuMessage::HideMenu)
                SetShown(false);
            else if (kind == ZNFE_MenuMessage::ShowMenu)
                SetShown(true);
            else {
                SetActive(false, true);
                return 0; // the menu is gone: nothing of it may be touched
            }
        }
    }
    if (!IsOnTopLayer() || !IsMenuShown())
        return 1;
    switch (kind) {
    case ZNFE_MenuMessage::ForceSelect: {
        if (IsInputStopped())
            return 1;
        // The named item gets the message directly, whether or not it has the focus, and neither
        // IsUsable nor the busy state is asked. Its answer is returned as it is.
        ZNFE_BaseItem* item = FindItem(SetUpMessageText(message));
        return item != nullptr ? item->HandleInput(message) : 1;
    }
    // The menu that the message names stays; another one goes. Both answer 0.
    case ZNFE_MenuMessage::ChangeMenu:
        // A menu made while the change is broadcast waits for its first update.
        if (!IsAwaitingFirstUpdate() && GetMenuName() != SetUpMessageText(message)) {
            SetActive(false, true);
            return 0;
        }
        return 0;
    case ZNFE_MenuMessage::KillMenu:
        if (!IsAwaitingFirstUpdate())
            SetActive(true, true);
        return 0;
    case ZNFE_MenuMessage::AddItem: {
        std::string descriptor;
        std::string parent;
        (void)ZNReadTwoTexts(message, &descriptor, &parent);
        ZNFE_BaseItem* item = FindItem(parent.c_str());
        // Only an unknown parent is reported. With a parent but no factory the message is consumed
        // and nothing is made.
        if (item != nullptr && m_Factory != nullptr)
            (void)item->CreateChildren(*m_Factory, descriptor.c_str());
        else if (item == nullptr)
            ZefReportErrorF("ERROR: counld not add '%.*s' to '%.*s'\n", kZefReportEchoMax, descriptor.c_str(),
                            kZefReportEchoMax, parent.c_str());
        return 0;
    }
    case ZNFE_MenuMessage::RemoveItem: {
        ZNFE_BaseItem* item = FindItem(SetUpMessageText(message));
        // The menu itself goes only by the menu messages.
        if (item != nullptr && item != this)
            item->SetActive(false, false);
        return 0;
    }
    // Stop and Start are taken here, ahead of RouteInput, which turns input away while stopped; a
    // stopped menu can therefore still hear Start.
    case ZNFE_MenuMessage::Stop:
        SetInputStopped(true);
        return 0;
    case ZNFE_MenuMessage::Start:
        SetInputStopped(false);
        return 0;
    default:
        break;
    }
    const int32_t result = HandleInput(message);
    // An item may answer something other than 0 or 1, and the mouse and wheel paths pass that
    // through; here it becomes 1.
    return result != 0 ? 1 : 0;
}

int32_t ZNFE_MenuEntity::HandleInput(const TaskMessage* message)
{
    return RouteInput(ZNFE_ClassifyMenuMessage(message), message);
}

int32_t ZNFE_MenuEntity::RouteInput(ZNFE_MenuMessage kind, const TaskMessage* message)
{
    using M = ZNFE_MenuMessage;
    // Until the first selection is applied there is no focus to rely on, so a SelectItem is only
    // kept as the pending name and other kinds answer 1.
    if (!IsSelectionApplied()) {
        if (kind == M::SelectItem) {
            std::string first;
            std::string second;
            const int32_t controller = GetControllerId();
            // Only controller ids 1 to 254 try the two-text form, whose first text is the item's
            // name. With id 0 or 255 the message is read as a single text.
            const bool two = controller >= 1 && controller <= 254 && ZNReadTwoTexts(message, &first, &second);
            SetPendingSelection(two ? first.c_str() : SetUpMessageText(message));
            return 0;
        }
        return 1;
    }
    if (IsClosing() || IsInputStopped())
        return 1;
    ZNFE_BaseItem* focus = GetFocus();
    bool usable = IsUsable(focus);
    // An item that is selectable but still arriving is neither usable nor disabled. A disabled one
    // can hold the focus under the pointer, yet is not given the mouse message.
    const bool disabled = focus != nullptr && !focus->IsClosing() && !focus->IsSelectable();

    if (kind == M::SelectItem) {
        std::string name = SetUpMessageText(message);
        const int32_t controller = GetControllerId();
        std::string first;
        std::string second;
        if (controller >= 1 && controller <= 254 && ZNReadTwoTexts(message, &first, &second))
            name = first;
        // The focused item may take the selection for itself; only its answer 1 leads to a search
        // by name. This stands before the busy test because selecting must work while the
        // application is busy.
        if (usable && focus->HandleInput(message) != 1)
            return 0;
        return SelectItemByName(name.c_str(), true) ? 0 : 1;
    }
    if (ZNFE_IsAppBusy())
        return 1;

    if (MenuEntityIsMouse(kind)) {
        float x = 0.0f;
        float y = 0.0f;
        if (!MenuEntityPoint(message, &x, &y))
            return 1;
        // A closing focus also counts as staying, so the pointer cannot move the focus until that
        // item is gone. Both flags are false for a null focus, which guards the HitTest call.
        const bool stays = ((usable || disabled) && focus->HitTest(x, y)) || (focus != nullptr && focus->IsClosing());
        if (!stays) {
            ZNFE_BaseItem* under = FindItemAt(x, y);
            // An item whose descriptor names no neighbours (the team editor's Grib) would keep the
            // focus from the arrows: the pointer passes over it.
            if (under != nullptr && under->IsSelectable() && !under->IsClosing() && MenuEntityHasNeighbours(under)) {
                (void)SetFocus(under);
                // The same message goes on to the new focus: a press on an unfocused button both
                // focuses it and reaches it.
                focus = under;
                usable = true;
            } else {
                // Over empty space the item keeps the focus, so the arrows still start from it,
                // but it does not get this message.
                usable = false;
            }
        }
        return usable ? focus->HandleInput(message) : 1;
    }
    if (kind == M::WheelUp || kind == M::WheelDown)
        return usable ? focus->HandleInput(message) : 1;

    // Kinds not listed end here, before the menu's defaults are considered.
    switch (kind) {
    case M::Left:
    case M::Right:
    case M::Up:
    case M::Down:
    case M::LeftRelease:
    case M::RightRelease:
    case M::UpRelease:
    case M::DownRelease:
    case M::Select:
    case M::SelectReleased:
    case M::AltSelect:
    case M::AltSelectReleased:
    case M::PageUp:
    case M::PageDown:
    case M::Caps:
    case M::CapsReleased:
    case M::Delete:
    case M::AcceptKeys:
    case M::Cancel:
    case M::KeyTyped:
    case M::Home:
    case M::End:
        break;
    default:
        return 1;
    }
    ZNFE_MenuDescription* menu = GetMenuDescription();
    if (focus == nullptr) {
        // Without a focus, Select and Cancel count as consumed even when the menu's list is empty.
        if (kind == M::Select && menu != nullptr) {
            MenuEntityPostList(menu->m_Messages_AcceptPressed);
            return 0;
        }
        if (kind == M::Cancel && menu != nullptr) {
            MenuEntityPostList(menu->m_Messages_CancelPressed);
            return 0;
        }
        return 1;
    }
    switch (kind) {
    case M::KeyTyped:
    case M::Home:
    case M::End:
        return usable ? focus->HandleInput(message) : 1;
    case M::Left:
    case M::Right:
    case M::Up:
    case M::Down: {
        // The item has first call on an arrow, and navigation follows only when it answers 1 or is
        // not usable.
        if (usable && focus->HandleInput(message) != 1)
            return 0;
        // The focus may have gone while the item handled the key.
        if (GetFocus() != focus || !focus->IsA("ZNFE_BaseNavItem"))
            return 1;
        // The last branch can only be Down, as the case labels admit just four kinds.
        const ZNFE_NavDirection direction = kind == M::Left    ? ZNFE_NavDirection::Left
                                            : kind == M::Right ? ZNFE_NavDirection::Right
                                            : kind == M::Up    ? ZNFE_NavDirection::Up
                                                               : ZNFE_NavDirection::Down;
        const std::string neighbour = static_cast<ZNFE_BaseNavItem*>(focus)->GetNeighbour(direction);
        return SelectItemByName(neighbour.c_str(), false) ? 0 : 1;
    }
    case M::Select:
    case M::Cancel:
        if (usable && focus->HandleInput(message) != 1)
            return 0;
        // This is also reached when the focused item is not usable, so a disabled item does not
        // block the menu's accept and cancel lists.
        if (menu != nullptr)
            MenuEntityPostList(kind == M::Select ? menu->m_Messages_AcceptPressed : menu->m_Messages_CancelPressed);
        return 0;
    default:
        if (!usable)
            return 1;
        // Only 1 counts as not consumed here: an answer of 2 becomes 0.
        return focus->HandleInput(message) == 1 ? 1 : 0;
    }
}
