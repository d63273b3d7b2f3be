#pragma once
// A message with two texts: what a menu action string of the form name "^" text "^" text posts
// ("ZNMsg.CustomWeapon^Load^Blaster", "ZNMsg.AddItem" with an item and a menu). Each text is an
// address valid while the handler runs (a receiver that keeps one copies it); a null address
// reads as the empty text.
#include "engine/kernel/tasks/TaskMessage.h"

#include <cstdint>

class TwoTextMessage : public TaskMessage
{
public:
    TwoTextMessage(uint16_t id, const char* first, const char* second)
        : TaskMessage(id), m_First(first), m_Second(second)
    {
    }
    const char* GetFirst() const { return m_First != nullptr ? m_First : ""; }
    const char* GetSecond() const { return m_Second != nullptr ? m_Second : ""; }

    const char* m_First;
    const char* m_Second;
};
