#pragma once
// A batch of recorded input messages of one kind, as the machine whose team plays sends them to
// the others: element i of every array belongs to the i-th recorded message (its message id, whose
// low 16 bits count, its dispatch time and its values). One class per kind: plain messages,
// texts, one or two integers, one or two floats.
#include "code/brantle/net/messages/ClientMsg.h"

#define ZN_NET_STORED_MESSAGE_ARRAY_FIELDS(FIELD, ARRAY)                                                               \
    ARRAY(2, Msg, uint32_t)                                                                                            \
    ARRAY(3, Time, uint32_t)

class NetStoredMessageArray : public ClientMsg
{
    ZN_DECLARE_RECORD(NetStoredMessageArray, ClientMsg, "{cfabc8ef-183a-489f-9c74-fbfee7cdd29e}",
                      ZN_NET_STORED_MESSAGE_ARRAY_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};

#define ZN_NET_STORED_STRING_MESSAGE_ARRAY_FIELDS(FIELD, ARRAY) ARRAY(4, Text, XString)

class NetStoredStringMessageArray : public NetStoredMessageArray
{
    ZN_DECLARE_RECORD(NetStoredStringMessageArray, NetStoredMessageArray, "{6e458f32-73c6-4192-8db7-9000d832d19c}",
                      ZN_NET_STORED_STRING_MESSAGE_ARRAY_FIELDS)
};

#define ZN_NET_STORED_INT_MESSAGE_ARRAY_FIELDS(FIELD, ARRAY) ARRAY(4, Value1, int32_t)

class NetStoredIntMessageArray : public NetStoredMessageArray
{
    ZN_DECLARE_RECORD(NetStoredIntMessageArray, NetStoredMessageArray, "{f099c7d1-e01e-4d78-8108-1695eb1d524f}",
                      ZN_NET_STORED_INT_MESSAGE_ARRAY_FIELDS)
};

#define ZN_NET_STORED_TWO_INT_MESSAGE_ARRAY_FIELDS(FIELD, ARRAY)                                                       \
    ARRAY(4, Value1, int32_t)                                                                                          \
    ARRAY(5, Value2, int32_t)

class NetStoredTwoIntMessageArray : public NetStoredMessageArray
{
    ZN_DECLARE_RECORD(NetStoredTwoIntMessageArray, NetStoredMessageArray, "{fe133551-0c45-4d98-a706-21445f9c98ef}",
                      ZN_NET_STORED_TWO_INT_MESSAGE_ARRAY_FIELDS)
};

#define ZN_NET_STORED_FLOAT_MESSAGE_ARRAY_FIELDS(FIELD, ARRAY) ARRAY(4, Value1, float)

class NetStoredFloatMessageArray : public NetStoredMessageArray
{
    ZN_DECLARE_RECORD(NetStoredFloatMessageArray, NetStoredMessageArray, "{8a89440e-4fc4-4267-b080-9f9d29b9e0dc}",
                      ZN_NET_STORED_FLOAT_MESSAGE_ARRAY_FIELDS)
};

#define ZN_NET_STORED_TWO_FLOAT_MESSAGE_ARRAY_FIELDS(FIELD, ARRAY)                                                     \
    ARRAY(4, Value1, float)                                                                                            \
    ARRAY(5, Value2, float)

class NetStoredTwoFloatMessageArray : public NetStoredMessageArray
{
    ZN_DECLARE_RECORD(NetStoredTwoFloatMessageArray, NetStoredMessageArray, "{a9470632-a3f2-403f-ba43-db4d9da7a444}",
                      ZN_NET_STORED_TWO_FLOAT_MESSAGE_ARRAY_FIELDS)
};
