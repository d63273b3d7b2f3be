#pragma once
// Net messages for the catalogue tests and the wire dump: records filled with random values
// (every field the stream carries, contained records a few levels deep), the fields of a record as
// JSON in the form the independent wire reader (tools/netwire.py) decodes to, and the golden
// messages both sides must agree on.
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/object/ZefPtr.h"

#include <random>
#include <string>
#include <vector>

// Fills every field the stream carries with random values; contained records are made down to
// maxDepth levels and left empty below (or at random).
void FillRandom(XContainer* record, std::mt19937& random, uint32_t maxDepth = 3);

// {"class": name, "fields": {name: value}}: integers, Booleans and enumerations as numbers, floats
// as their 32-bit patterns, texts as strings (bytes above 0x7E as \u00XX), vectors and matrices as
// lists of patterns, arrays as lists, contained records as objects (null when empty). Fields the
// stream does not carry are left out.
std::string RecordAsJson(const XContainer* record);

struct GoldenMessage
{
    std::string Name;
    ZefPtr<XContainer> Message;
};
// The messages every reader of the wire format must decode alike: the empty validation, a chat
// line, a filled validation, a game set-up with its scheme, a batch of each kind, the lobby
// messages, and a random message of every class of the network game's table.
std::vector<GoldenMessage> GoldenMessages();
