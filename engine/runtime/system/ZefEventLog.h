#pragma once
// The event log: the process-wide recorder of event records (a tag number and a payload),
// fed by the event-echo streams and drained by a sink such as the event-log pipe connection.
// This program never creates the record buffer, so every send returns at once: nothing is
// recorded and no sink is called.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>
#include <string>

// Tag of the text records that the event-echo streams send.
constexpr uint16_t kZefEventTagText = 1;

// S_FALSE: not recorded (there is no record buffer).
ZefResult ZefEventLogSend(uint16_t tag, const void* data, uint32_t length);
bool ZefEventLogIsRecording();

// The sink that would drain the records; kept for the pipe connection to install itself.
using ZefEventLogSink = void (*)(uint16_t tag, const void* data, uint32_t length, void* user);
void ZefSetEventLogSink(ZefEventLogSink sink, void* user);
ZefEventLogSink ZefGetEventLogSink();
void* ZefGetEventLogSinkUser();

// The names of the event tags, which a viewer shows beside the records: set by the code that
// sends a tag; "" for a tag without one. The text tag is "Text".
void ZefSetEventLogTagName(uint16_t tag, const char* name);
std::string ZefGetEventLogTagName(uint16_t tag);
