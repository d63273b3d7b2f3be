#pragma once
// What the LAN player detection reports to the lobby: up to four texts, a number and a record
// (a found player or game, a property pair), each valid while the handlers run; a handler that
// keeps the record takes its own reference. Chat lines received in a network game are posted in
// the same shape, so "Chat.Message" has one form wherever it comes from.
//
//   "GS.NewPlayerFound"     Record: the Player
//   "GS.ValidateFailed"     Texts[0]: the value, Number: the validation type
//   "GS.ReceivedUTM"        Texts[0]: command, Texts[1]: the whole message, Texts[2]: sender's nick
//   "Chat.Message"          Number: chat kind, Texts[0]: sender, Texts[1]: own nick, Texts[2]: text
//   "GS.PlayerKicked", "GS.RemoveGame"   Texts[0]: the reason, the room
#include "engine/kernel/tasks/TaskMessage.h"

#include <cstdint>

class XContainer;

class PlayerDetectionMessage : public TaskMessage
{
public:
    explicit PlayerDetectionMessage(uint16_t id) : TaskMessage(id) {}
    const char* Texts[4] = {"", "", "", ""};
    int32_t Number = 0;
    XContainer* Record = nullptr;
};
