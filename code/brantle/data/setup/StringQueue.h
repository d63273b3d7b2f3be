#pragma once
// StringQueue: a queue of texts in a fixed number of entries (20 to start with), with the
// indexes of its front and back entries and the number queued. StringStack: a stack of texts
// of at most MaxSize entries. Their users work on the fields directly.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_STRING_QUEUE_FIELDS(FIELD, ARRAY)                                                                           \
    FIELD(0, Size, uint32_t, 20, 20)                                                                                   \
    ARRAY(1, Queue, XString)                                                                                           \
    FIELD(2, Front, uint32_t, 0, 0)                                                                                    \
    FIELD(3, Back, uint32_t, 0, 0)                                                                                     \
    FIELD(4, Count, uint32_t, 0, 0)

class StringQueue : public XContainer
{
    ZN_DECLARE_RECORD(StringQueue, XContainer, "{EF7622CA-AC76-47EA-A427-27A98E90AF08}", ZN_STRING_QUEUE_FIELDS)
public:
    static constexpr uint32_t kStartSize = 20;
    // Twenty empty entries.
    StringQueue();
};

#define ZN_STRING_STACK_FIELDS(FIELD, ARRAY)                                                                           \
    ARRAY(0, Stack, XString)                                                                                           \
    FIELD(1, MaxSize, uint32_t, 20, 20)

class StringStack : public XContainer
{
    ZN_DECLARE_RECORD(StringStack, XContainer, "{F8EE433E-4926-4451-9CE0-9495D4258DD5}", ZN_STRING_STACK_FIELDS)
};
