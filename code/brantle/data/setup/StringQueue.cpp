/*
 * Defines both records; a new queue's entry count, kStartSize, equals Size's default of 20.
 */
#include "code/brantle/data/setup/StringQueue.h"

ZN_IMPLEMENT_RECORD(StringQueue, XContainer, ZN_STRING_QUEUE_FIELDS)
ZN_IMPLEMENT_RECORD(StringStack, XContainer, ZN_STRING_STACK_FIELDS)

StringQueue::StringQueue()
{
    m_Queue.Edit(kStartSize);
}
