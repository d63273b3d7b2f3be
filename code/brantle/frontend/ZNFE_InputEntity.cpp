/*
 * Turns a menu key into the action messages the item's descriptor lists for that key.
 * SetDescription keeps the descriptor only if it is a ZNFE_InputDesc; HandleInput picks the list
 * that matches the classified message and posts it. A result of 0 means the key was used here, 1
 * leaves it to the menu.
 */
#include "code/brantle/frontend/ZNFE_InputEntity.h"

#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_MenuMessages.h"
#include "engine/runtime/log/ZefLog.h"

#include <cstring>

bool ZNFE_InputEntity::IsA(const char* className) const
{
    if (className != nullptr && std::strcmp(className, "ZNFE_InputEntity") == 0)
        return true;
    return ZNFE_BaseNavItem::IsA(className);
}

void ZNFE_InputEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    const bool isInput = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_InputDesc::sClass);
    m_Input = isInput ? static_cast<ZNFE_InputDesc*>(descriptor) : nullptr;
    ZNFE_BaseNavItem::SetDescription(descriptor);
}

int32_t ZNFE_InputEntity::HandleInput(const TaskMessage* message)
{
    // The lists count only while the item is highlighted and settled, and a descriptor of another
    // class leaves m_Input null, so such an item passes on every key.
    if (!IsHighlighted() || IsInTransition() || m_Input == nullptr)
        return 1;
    const MFieldArray<XString>* list = nullptr;
    const char* key = "";
    switch (ZNFE_ClassifyMenuMessage(message)) {
    case ZNFE_MenuMessage::Select:
        list = &m_Input->m_Messages_Selected;
        key = "select";
        break;
    case ZNFE_MenuMessage::Cancel:
        list = &m_Input->m_Messages_Cancel;
        key = "cancel";
        break;
    case ZNFE_MenuMessage::Left:
        list = &m_Input->m_Messages_Left;
        key = "left";
        break;
    case ZNFE_MenuMessage::Right:
        list = &m_Input->m_Messages_Right;
        key = "right";
        break;
    case ZNFE_MenuMessage::Up:
        list = &m_Input->m_Messages_Up;
        key = "up";
        break;
    case ZNFE_MenuMessage::Down:
        list = &m_Input->m_Messages_Down;
        key = "down";
        break;
    default:
        return 1;
    }
    if (list->GetCount() == 0)
        return 1;
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "Input " << GetItemName() << " posts its " << key << " list\n";
    (void)ZNFE_PostActionMessages(list->GetData(), list->GetCount());
    // The key counts as used even when posting fails, since that result is dropped.
    return 0;
}
