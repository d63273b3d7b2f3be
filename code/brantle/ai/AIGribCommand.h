#pragma once
// Sending the computer player's orders: "AI.IssueGribCommand" records for the active Grib and
// the input messages a person's controller would send. All are broadcasts, built in the task
// manager's message ring (on the stack when the ring is full).
#include "code/brantle/grib/GribCommandMessage.h"

#include <cstdint>

// A command record with its defaults; fill it and hand it to AISendGribCommand.
GribCommandMessage AIMakeGribCommand(int32_t command);
void AISendGribCommand(const GribCommandMessage& command);
// A bare message by name ("Input.FirePressed").
void AIBroadcast(const char* name);
// "Input.SomeInputFrom" with the text "GribMoving" (a person's first input of the turn).
void AIBroadcastSomeInput();
// "GameLogic.EndTurn" and "AI.PerformDefaultAITurn" by name, for the service.
uint16_t AIMessageId(const char* name);
