/*
 * Declares the four messages of a game's lobby and the action code that two of them share. A macro
 * lists each message's fields once, with number, type and default values, and the class hands that
 * macro to ZN_DECLARE_RECORD, so its fields change in the macro rather than in the class body. A
 * message arrives as plain record data and does its work through Execute, which gets the sending
 * player from the caller. Team and player messages carry an action beside the record it concerns,
 * while the welcome and ready messages have one meaning each and need none.
 */
#pragma once
// The lobby's net messages, between the host of a game and the players who join it: a team added,
// removed or changed (TeamMessage), a player (PlayerMessage), the host's welcome with the game's
// level and seeds (BrowserWelcomeMessage), and a player's ready state (BrowserReadyStateMessage).
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/net/messages/BaseNetMsg.h"
#include "code/brantle/net/records/Player.h"

// The first three actions have their denied forms three places later, in the same order: Add is at
// position 0 and AddDenied at 3, Update at 2 and UpdateDenied at 5. A new action belongs before
// kLastAction, which closes the list.
#define ZN_MESSAGE_ACTIONS(VALUE)                                                                                      \
    VALUE(kAction_Add)                                                                                                 \
    VALUE(kAction_Remove)                                                                                              \
    VALUE(kAction_Update)                                                                                              \
    VALUE(kAction_AddDenied)                                                                                           \
    VALUE(kAction_RemoveDenied)                                                                                        \
    VALUE(kAction_UpdateDenied)                                                                                        \
    VALUE(kAction_RequestDigest)                                                                                       \
    VALUE(kLastAction)
ZN_DECLARE_RECORD_ENUM(MessageAction, ZN_MESSAGE_ACTIONS)

#define ZN_TEAM_MESSAGE_FIELDS(FIELD, ARRAY)                                                                           \
    FIELD(1, Nick, XString, "", "")                                                                                    \
    FIELD(2, Team, ZnRecordRef<StoredTeamData>, nullptr, nullptr)                                                      \
    FIELD(3, Action, MessageAction, kAction_Add, kAction_Add)                                                          \
    FIELD(4, Alliance, uint32_t, 0, 0)                                                                                 \
    FIELD(5, GribCount, uint32_t, 0, 0)                                                                                \
    FIELD(6, Handicap, int32_t, 0, 0)                                                                                  \
    FIELD(7, InvertX, bool, false, false)                                                                              \
    FIELD(8, InvertY, bool, false, false)                                                                              \
    FIELD(9, InvertYFP, bool, false, false)                                                                            \
    FIELD(10, Sanctioned, bool, false, false)

class TeamMessage : public BaseNetMsg
{
    // Team refers to a whole StoredTeamData record, and both class tables list that class as well
    // as TeamMessage, so a stream has a number for the nested record too. Alliance, GribCount,
    // Handicap and the flags travel beside it as fields of the message itself.
    ZN_DECLARE_RECORD(TeamMessage, BaseNetMsg, "{cef45734-7a97-4883-b9f9-597d21ba27a0}", ZN_TEAM_MESSAGE_FIELDS)
public:
    // The sender is a parameter and Nick is message data, so the two are separate inputs and
    // nothing in this declaration makes them agree.
    ZefResult Execute(Player* sender) override;
};

#define ZN_PLAYER_MESSAGE_FIELDS(FIELD, ARRAY)                                                                         \
    FIELD(1, Nick, XString, "", "")                                                                                    \
    FIELD(2, Player, ZnRecordRef<Player>, nullptr, nullptr)                                                            \
    FIELD(3, Action, MessageAction, kAction_Add, kAction_Add)

// Has the same Nick, record and Action layout as TeamMessage, but refers to a Player and has no
// settings of its own. Action defaults to kAction_Add, so a removal or a denial has to set it
// explicitly.
class PlayerMessage : public BaseNetMsg
{
    ZN_DECLARE_RECORD(PlayerMessage, BaseNetMsg, "{5199e52a-8b1a-41ca-9946-332c3eb70f3f}", ZN_PLAYER_MESSAGE_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};

// Gribpot1 to Gribpot3: the three reels of the slot machine.
#define ZN_BROWSER_WELCOME_MESSAGE_FIELDS(FIELD, ARRAY)                                                                \
    FIELD(1, Host, XString, "", "")                                                                                    \
    FIELD(2, Level, XString, "", "")                                                                                   \
    FIELD(3, Theme, XString, "", "")                                                                                   \
    FIELD(4, TimeOfDay, XString, "", "")                                                                               \
    FIELD(5, LogicalSeed, uint32_t, 0, 0)                                                                              \
    FIELD(6, Gribpot1, uint32_t, 0, 0)                                                                                 \
    FIELD(7, Gribpot2, uint32_t, 0, 0)                                                                                 \
    FIELD(8, Gribpot3, uint32_t, 0, 0)                                                                                 \
    FIELD(9, UniqueId, XString, "", "")

// Holds only texts and numbers, with no reference to another record. Unset texts are empty and
// unset numbers are 0, so a receiver cannot tell a seed that was never filled in from a seed of 0.
class BrowserWelcomeMessage : public BaseNetMsg
{
    ZN_DECLARE_RECORD(BrowserWelcomeMessage, BaseNetMsg, "{f8995ec1-5b06-45fa-982c-b6bf6fba49e0}",
                      ZN_BROWSER_WELCOME_MESSAGE_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};

#define ZN_BROWSER_READY_STATE_MESSAGE_FIELDS(FIELD, ARRAY)                                                            \
    FIELD(1, Nick, XString, "", "")                                                                                    \
    FIELD(2, IsReady, uint32_t, 0, 0)

// Names the player by nick text alone, with no Player reference. IsReady is a 32-bit number,
// unlike the bool flags of TeamMessage, and starts at 0; its type is part of the record layout
// that both ends must share.
class BrowserReadyStateMessage : public BaseNetMsg
{
    ZN_DECLARE_RECORD(BrowserReadyStateMessage, BaseNetMsg, "{36fb8f97-5ab7-489c-b93b-5506a3803d0b}",
                      ZN_BROWSER_READY_STATE_MESSAGE_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};
