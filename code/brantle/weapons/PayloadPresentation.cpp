/*
 * Forwards the payload logic's requests for effects and actor slots to one table of function
 * pointers shared by the whole process. Each wrapper first tests its own pointer and the arguments
 * it depends on, so a partly filled table works and the installed functions never see a missing
 * model, an empty effect name or the slot of nobody.
 */
#include "code/brantle/weapons/PayloadPresentation.h"

namespace {
// Constant-initialised, so an installation at static registration never meets an unset table.
constinit PayloadPresentationHooks sHooks{};

bool PayloadPresentationNamed(const char* text)
{
    return text != nullptr && text[0] != '\0';
}
} // namespace

void SetPayloadPresentationHooks(const PayloadPresentationHooks& hooks)
{
    // The whole table is copied, so the caller's struct may go afterwards.
    sHooks = hooks;
}

const PayloadPresentationHooks& GetPayloadPresentationHooks()
{
    return sHooks;
}

int32_t AttachPayloadEffect(TaskId model, const char* locator, const char* effect, TaskId owner, uint32_t emitterFlags)
{
    if (sHooks.attachEffect == nullptr || model == kNoTask || !PayloadPresentationNamed(effect))
        return 0;
    // A null locator is passed on as an empty string here, while the place query below refuses
    // one.
    return sHooks.attachEffect(model, locator != nullptr ? locator : "", effect, owner, emitterFlags);
}

bool GetPayloadEffectPlace(TaskId model, const char* locator, const char* effect, XVector3* place)
{
    if (sHooks.effectPlace == nullptr || model == kNoTask || !PayloadPresentationNamed(locator) ||
        !PayloadPresentationNamed(effect) || place == nullptr)
        return false;
    return sHooks.effectPlace(model, locator, effect, place);
}

uint8_t AddPayloadActor(const char* name, int32_t kind)
{
    return sHooks.addActor != nullptr ? sHooks.addActor(name, kind) : kPayloadNoActor;
}

void MovePayloadActor(uint8_t slot, const XVector3& position)
{
    if (sHooks.moveActor != nullptr && slot != kPayloadNoActor)
        sHooks.moveActor(slot, position);
}

void RemovePayloadActor(uint8_t slot)
{
    if (sHooks.removeActor != nullptr && slot != kPayloadNoActor)
        sHooks.removeActor(slot);
}
