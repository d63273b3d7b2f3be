#pragma once
// ChatMessagesContainer ("Chat.Messages"): the chat history, four parallel lists with entry i of
// each belonging to chat line i; the newest 23 lines are kept, oldest first.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_CHAT_MESSAGES_CONTAINER_FIELDS(FIELD, ARRAY)                                                                \
    ARRAY(0, Sender, XString)                                                                                          \
    ARRAY(1, Content, XString)                                                                                         \
    ARRAY(2, Colour, uint32_t)                                                                                         \
    ARRAY(3, Scope, uint32_t)

class ChatMessagesContainer : public XContainer
{
    ZN_DECLARE_RECORD(ChatMessagesContainer, XContainer, "{90E0A02B-91B4-4F2F-BF26-474469134E6A}",
                      ZN_CHAT_MESSAGES_CONTAINER_FIELDS)
public:
    static constexpr uint32_t kKeptLines = 23;

    // Appends a line; once 23 lines are held the oldest is dropped. The four lists keep equal
    // lengths.
    ZefResult AppendLine(const XString& sender, const XString& content, uint32_t colour, uint32_t scope);
    // Refused when read with lists of different lengths or more than 23 lines.
    ZefResult Read(XObjectInputStream* stream) override;
};
