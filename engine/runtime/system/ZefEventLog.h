#pragma once
// The event log: the process-wide recorder of event records (a tag number and a payload),
// fed by the event-echo streams and drained by a sink such as the event-log pipe connection.
// This program never creates the record buffer, so every send returns at once: nothing is
// recorded and no sink is called.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

// Tag of the text records that the event-echo streams send.
constexpr uint16_t kZefEventTagText = 1;

// S_FALSE: not recorded (there is no record buffer).
ZefResult ZefEventLogSend(uint16_t tag, const void* data, uint32_t length);
bool ZefEventLogIsRecording();

// The sink that would drain the records; kept for the pipe connection to install itself.
using ZefEventLogSink = void (*)(uint16_t tag, const void* data, uint32_t length, void* user);
void ZefSetEventLogSink(ZefEventLogSink sink, void* user);
ZefEventLogSink ZefGetEventLogSink();
