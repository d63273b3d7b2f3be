#pragma once
// What a payload's logic asks of its drawing and of the acting scenes: particle effects on the
// payload's model (the model is named by its graphic's task id, the value the graphic writes into
// "Payload.Mesh"), the place of a one-shot effect on the model's effect locator, and the payload's
// actor slot in the acting scenes. The drawing side installs the hooks at static registration;
// with none installed every call is skipped (no effect, no place, no actor slot), so a match runs
// the same without graphics. Nothing here feeds back into the flight.
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

// The actor slot of nobody.
constexpr uint8_t kPayloadNoActor = 127;

struct PayloadPresentationHooks
{
    // An effect created on the model at the locator, owned by the owner task; its id, 0 for none
    // (no such model, or the effect cannot be made).
    int32_t (*attachEffect)(TaskId model, const char* locator, const char* effect, TaskId owner,
                            uint32_t emitterFlags) = nullptr;
    // The world position of the model's locator, for a one-shot effect that holds no collider
    // emitter; false leaves the place alone.
    bool (*effectPlace)(TaskId model, const char* locator, const char* effect, XVector3* place) = nullptr;
    // An actor slot of the acting scenes (kPayloadNoActor when none is free), moved and given back.
    uint8_t (*addActor)(const char* name, int32_t kind) = nullptr;
    void (*moveActor)(uint8_t slot, const XVector3& position) = nullptr;
    void (*removeActor)(uint8_t slot) = nullptr;
};

// Installed once by the drawing side; empty hooks take the presentation away.
void SetPayloadPresentationHooks(const PayloadPresentationHooks& hooks);
const PayloadPresentationHooks& GetPayloadPresentationHooks();

// The calls through the installed hooks; each does nothing (0, false, kPayloadNoActor) without one.
int32_t AttachPayloadEffect(TaskId model, const char* locator, const char* effect, TaskId owner, uint32_t emitterFlags);
bool GetPayloadEffectPlace(TaskId model, const char* locator, const char* effect, XVector3* place);
uint8_t AddPayloadActor(const char* name, int32_t kind);
void MovePayloadActor(uint8_t slot, const XVector3& position);
void RemovePayloadActor(uint8_t slot);
