#pragma once
// The menu of the front end as the messages see it: it answers the menu messages (change, kill,
// hide, show, add and remove items, select an item) and routes the player's input, keyboard,
// controller and mouse alike, to exactly one item: the focused item of the topmost visible menu.
// Every menu hears every input message; only a shown, live root menu on the front end's top
// pop-up layer acts, and inside it only a usable focused item (not closing, selectable, arrived)
// is offered the message. An item answers 1 to let the menu apply its default (navigation by the
// Navigate_ names, the accept and cancel lists).
//
// The task that carries the menu passes each message it hears to HandleMenuMessage and builds new
// items ("ZNMsg.AddItem") through the factory it gives. While the application is busy
// (ZNFE_IsAppBusy) a menu takes no input but "ZNMsg.SelectItem". Main thread only.
#include "code/brantle/frontend/ZNFE_BaseMenu.h"
#include "code/brantle/frontend/ZNFE_MenuMessages.h"

class TaskMessage;

class ZNFE_MenuEntity : public ZNFE_BaseMenu
{
public:
    bool IsA(const char* className) const override;
    // 1 when the menu did not consume the message, else the consuming item's answer or 0.
    int32_t HandleInput(const TaskMessage* message) override;

    // The menu's part of a message it hears: 1 when the carrying task's base handling should
    // answer it, else 0 or the consuming item's answer.
    int32_t HandleMenuMessage(const TaskMessage* message);

    void SetItemFactory(ZNFE_ItemFactory* factory) { m_Factory = factory; }

private:
    int32_t RouteInput(ZNFE_MenuMessage kind, const TaskMessage* message);
    bool IsUsable(const ZNFE_BaseItem* item) const;

    ZNFE_ItemFactory* m_Factory = nullptr;
};
