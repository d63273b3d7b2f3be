#pragma once
// Menu data never calls code: a button or menu names what it does as action strings, a message
// name with at most one value ("FE.ChangeMenu$ZNFE.Options", "Volume%0.5", "Team#2",
// "ZNMsg.AddItem^Item^Menu"). Each action is turned into a message and broadcast at once, so a
// list of actions runs like a script: each message is handled before the next is built.
// Main thread only.
#include "engine/runtime/text/XString.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The form of an action, by the first of the separators '#', '$', '%', '^' in it.
enum class ZNFE_ActionForm : uint8_t
{
    Plain,    // no separator: no payload
    Int,      // name#number
    Text,     // name$text: the text to the end, unchanged
    Float,    // name%number
    TwoTexts, // name^first^second: second is everything after the second '^'
};

struct ZNFE_ParsedAction
{
    std::string Name;
    ZNFE_ActionForm Form = ZNFE_ActionForm::Plain;
    int32_t Int = 0;
    float Float = 0.0f;
    std::string First;  // the text of a Text action, the first text of a TwoTexts action
    std::string Second; // the second text of a TwoTexts action
};

// Splits an action. False for a null or empty action and for a two-text action with only one
// '^' (both post nothing). Numbers read as far as they go: no digits give 0, a whole number out of
// range is held at the nearest end, a float that is no finite number gives 0.
bool ZNFE_ParseAction(const char* action, ZNFE_ParsedAction* parsed);

// Broadcasts one action (an unknown message name is logged by the name lookup and reaches
// nobody). False only for a null or empty action; the second text is accepted and unused.
bool ZNFE_PostActionMessage(const char* action, const char* second = nullptr);

// The most actions one list posts; the rest of a longer list is dropped with a log line.
constexpr size_t kZNFE_MaxActionsPerList = 20;

// Posts the actions of a descriptor list in order; true when at least one was posted.
bool ZNFE_PostActionMessages(const XString* actions, size_t count, const char* second = nullptr);
