#include "code/brantle/data/setup/StringQueue.h"

ZN_IMPLEMENT_RECORD(StringQueue, XContainer, "{EF7622CA-AC76-47EA-A427-27A98E90AF08}", ZN_STRING_QUEUE_FIELDS)
ZN_IMPLEMENT_RECORD(StringStack, XContainer, "{F8EE433E-4926-4451-9CE0-9495D4258DD5}", ZN_STRING_STACK_FIELDS)

StringQueue::StringQueue()
{
    m_Queue.Edit(kStartSize);
}
