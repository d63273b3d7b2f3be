#pragma once
// Net messages: everything the machines of a network game say to each other is a record of one of
// these classes, written with NetStream and, on the receiving machine, carried out by Execute with
// the player whose machine sent it. BaseNetMsg is their root; the messages below it carry no time.
//
// BaseNetMsg: the message id (the senders leave it 0). StringNetMsg: a text. ClientGameLoadCompleteMsg:
// a player's game has loaded. ClientFeLoadCompleteMsg, BuggerOffMsg: defined for peers, sent by none.
#include "code/brantle/data/records/GameRecord.h"

class Player;

#define ZN_BASE_NET_MSG_FIELDS(FIELD, ARRAY) FIELD(0, MsgId, uint16_t, 0, 0)

// What Execute answers for a message its sender may not send (the message has logged one line
// naming the peer): the network game service counts these against that peer.
constexpr ZefResult kNetMessageRefused = ZefResult(int32_t(0x90210001u));

// Whether some part of a machine sends messages of this class to another: the rest of the class
// table (and the data classes a message contains) never arrives alone from an honest peer. The
// classes that do each have their row in NetMessageSenders.cpp, which says who may send them.
bool ZNIsPeerNetMessage(const ZefClass* cls);

class BaseNetMsg : public XContainer
{
    ZN_DECLARE_RECORD(BaseNetMsg, XContainer, "{deac6745-7f6f-4145-a44f-652ce17456ed}", ZN_BASE_NET_MSG_FIELDS)
public:
    // Carries the received message out on this machine; the sender is the player whose machine
    // sent it. Nothing here: each message that does something on receipt says what.
    virtual ZefResult Execute(Player* sender);
};

#define ZN_STRING_NET_MSG_FIELDS(FIELD, ARRAY) FIELD(1, Text, XString, "", "")

class StringNetMsg : public BaseNetMsg
{
    ZN_DECLARE_RECORD(StringNetMsg, BaseNetMsg, "{ef6a5d3b-e9b9-43d1-8f04-329d149c20a2}", ZN_STRING_NET_MSG_FIELDS)
};

#define ZN_NET_MSG_WITHOUT_FIELDS(FIELD, ARRAY)

class ClientGameLoadCompleteMsg : public BaseNetMsg
{
    ZN_DECLARE_RECORD(ClientGameLoadCompleteMsg, BaseNetMsg, "{db746e1c-441f-490a-aa1b-3c13b7099285}",
                      ZN_NET_MSG_WITHOUT_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};

class ClientFeLoadCompleteMsg : public BaseNetMsg
{
    ZN_DECLARE_RECORD(ClientFeLoadCompleteMsg, BaseNetMsg, "{ebb11b01-c3d5-4a6c-9c64-34e8a872f657}",
                      ZN_NET_MSG_WITHOUT_FIELDS)
};

class BuggerOffMsg : public BaseNetMsg
{
    ZN_DECLARE_RECORD(BuggerOffMsg, BaseNetMsg, "{c2f34eb6-ee21-4370-9134-d26d3404782a}", ZN_NET_MSG_WITHOUT_FIELDS)
};
