#pragma once
// A message with two texts: what a menu action string of the form name "^" text "^" text posts
// ("ZNMsg.CustomWeapon^Load^Blaster", "ZNMsg.AddItem" with an item and a menu). Each text is an
// address valid while the handler runs (a receiver that keeps one copies it); a null address
// reads as the empty text.
//
// A level script can send only one text with a message; it writes the two texts as one,
// "first^second", and ZNReadTwoTexts gives a receiver the same two texts from either form.
#include "engine/kernel/tasks/TaskMessage.h"

#include <cstdint>
#include <string>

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

// The one-text form "first^second": first is the text before the separator, second everything
// after it, further '^' included. False, with both texts empty, without a separator or with an
// empty first text (so also for a leading '^').
bool ZNSplitTwoTexts(const char* text, std::string* first, std::string* second);

// The two texts of a message: a TwoTextMessage's, or those of a one-text message in the form
// above. False, with both texts empty, for any other message (refused, logged once) or a text not
// in that form.
bool ZNReadTwoTexts(const TaskMessage* message, std::string* first, std::string* second);
