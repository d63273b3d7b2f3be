#pragma once
// The one way a handler reads what a message carries. A message name says nothing about the record
// behind it: a level script can send any registered name as a plain, number, float or text record,
// a peer's input batch can carry a number where a text belongs, and a handler that reads a record
// as a kind it is not reads past its end or follows a number as an address. So a handler names the
// kind it expects and gets null for any other kind; the refusal is logged once per message name and
// kind (a script in a loop would otherwise flood the log).
#include "engine/kernel/tasks/TaskMessage.h"

#include <typeinfo>

// Logs, once per message id and expected kind, that a record of another kind was refused.
void ZefReportWrongMessageKind(const TaskMessage* message, const std::type_info& expected);

// How many refusals were logged since start-up (or since the last reset): for tests.
uint32_t ZefWrongMessageKindReports();
// Forgets which refusals were logged, so each is logged again once: for tests.
void ZefResetWrongMessageKindReports();

// The record as the kind expected (that kind or one derived from it), or null, with one log line,
// when it is of another kind. A null message is null without a log line.
template <class Kind> const Kind* ZefMessageAs(const TaskMessage* message)
{
    if (message == nullptr)
        return nullptr;
    if (const auto* record = dynamic_cast<const Kind*>(message))
        return record;
    ZefReportWrongMessageKind(message, typeid(Kind));
    return nullptr;
}

// The same for a handler that answers through the record (a reply byte, a result field).
template <class Kind> Kind* ZefMessageAs(TaskMessage* message)
{
    return const_cast<Kind*>(ZefMessageAs<Kind>(static_cast<const TaskMessage*>(message)));
}

// Whether the record is of the kind (or derived from it), without a log line: for a handler that
// takes several forms under one name and tries them in turn before it refuses.
template <class Kind> bool ZefMessageIs(const TaskMessage* message)
{
    return message != nullptr && dynamic_cast<const Kind*>(message) != nullptr;
}

// The text a text record carries, or null (logged once) for any other record. Only a plain text
// record holds a text: a record derived from it carries something else behind the same field.
const char* ZefMessageText(const TaskMessage* message);

// The same, but a text record without an address reads as the empty text: null means refused, so
// a handler that takes "" as a meaning ("every group") can tell a refusal from it.
const char* ZefMessageTextEmptyIfNull(const TaskMessage* message);

// The number an int record carries, or the fallback (logged once) for any other record.
int32_t ZefMessageInt(const TaskMessage* message, int32_t fallback);

// The number a float record carries, or the fallback (logged once) for any other record.
float ZefMessageFloat(const TaskMessage* message, float fallback);

// The record at the start of a byte copy of a whole record (the relay keeps a delayed message so),
// of whatever kind it was sent as: the one place a record is taken from raw bytes. Its handlers
// read it through the functions above like any other.
TaskMessage* ZefMessageInByteCopy(uint8_t* copy);
