#pragma once
// The chat lines of a network game: to all (GlobalChat, and its anonymous and action forms), to one
// player (PlayerChat), to an alliance (AllianceChat, which no part of the game sends). Their bases
// ClientToClientMsg (an addressee's nick) and AllianceMsg carry nothing else.
#include "code/brantle/net/messages/ClientMsg.h"

#define ZN_CLIENT_TO_CLIENT_MSG_FIELDS(FIELD, ARRAY) FIELD(2, DestClient, XString, "", "")

class ClientToClientMsg : public ClientMsg
{
    ZN_DECLARE_RECORD(ClientToClientMsg, ClientMsg, "{ff031d65-538d-4639-92cc-f5755d7de52a}",
                      ZN_CLIENT_TO_CLIENT_MSG_FIELDS)
};

class AllianceMsg : public ClientMsg
{
    ZN_DECLARE_RECORD(AllianceMsg, ClientMsg, "{f2ca36de-639b-4a88-8c06-152901039579}", ZN_NET_MSG_WITHOUT_FIELDS)
};

#define ZN_GLOBAL_CHAT_FIELDS(FIELD, ARRAY)                                                                            \
    FIELD(2, SourceClient, XString, "", "")                                                                            \
    FIELD(3, Content, XString, "", "")

class GlobalChat : public ClientMsg
{
    ZN_DECLARE_RECORD(GlobalChat, ClientMsg, "{760bef66-0c79-4d88-bfb2-718a5f67b0ed}", ZN_GLOBAL_CHAT_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};

class GlobalAnonChat : public GlobalChat
{
    ZN_DECLARE_RECORD(GlobalAnonChat, GlobalChat, "{952ba62a-1f9a-499c-9f07-5f7968b9c429}", ZN_NET_MSG_WITHOUT_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};

class GlobalActionChat : public GlobalChat
{
    ZN_DECLARE_RECORD(GlobalActionChat, GlobalChat, "{bbe08681-91d8-41b4-8d06-0146f7deaef0}", ZN_NET_MSG_WITHOUT_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};

#define ZN_PLAYER_CHAT_FIELDS(FIELD, ARRAY)                                                                            \
    FIELD(3, SourceClient, XString, "", "")                                                                            \
    FIELD(4, Content, XString, "", "")

class PlayerChat : public ClientToClientMsg
{
    ZN_DECLARE_RECORD(PlayerChat, ClientToClientMsg, "{64e261a7-14aa-4401-a60b-544e79e6cb0b}", ZN_PLAYER_CHAT_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};

class AllianceChat : public AllianceMsg
{
    ZN_DECLARE_RECORD(AllianceChat, AllianceMsg, "{cf1fea06-86ce-4740-a42c-0bc06b924038}", ZN_GLOBAL_CHAT_FIELDS)
};
