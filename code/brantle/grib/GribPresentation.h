#pragma once
// GribPresentation: what a Grib's logic asks of the Grib's drawing (made when the Grib spawns,
// shown active or not, animation events and named clips, speech, its actor slot). The drawing side
// implements it and installs the hooks that make and find one at start-up; with none installed a
// Grib plays on undrawn and every call here is skipped, so a match runs the same without graphics.
// Nothing here writes match state or hands drawing state back into the physics.
#include <cstdint>

class BaseTask;
class LogicEntity;

class GribPresentation
{
public:
    // The presentation's own task; the logic keeps it referenced while it uses the presentation.
    virtual BaseTask* GetPresentationTask() = 0;
    virtual void SetActiveGraphic(bool active) = 0;
    virtual void PostAnimEvent(int32_t code, float value) = 0;
    virtual void PlayAnimation(const char* clip) = 0;
    virtual void StopAnimation(const char* clip) = 0;
    virtual bool IsSpeaking() = 0;
    virtual void StopSpeech() = 0;
    // The scene manager's actor slot of the Grib, 255 when it has none.
    virtual uint8_t GetActorSlot() const = 0;
    // Says the phrase in the Grib's voice (nothing with the voices off).
    virtual void Say(const char* phrase) = 0;
    // Names the Grib's actor for the acting scenes (nothing without an actor slot).
    virtual void SetActorName(const char* name) = 0;

protected:
    ~GribPresentation() = default;
};

struct GribPresentationHooks
{
    // Makes the presentation of the Grib slot as a child task of the Grib's logic entity; nullptr
    // when it cannot (the Grib then plays on undrawn).
    GribPresentation* (*create)(LogicEntity* grib, int32_t slot) = nullptr;
    // The presentation of the Grib slot, nullptr when that Grib has none.
    GribPresentation* (*forSlot)(int32_t slot) = nullptr;
};

// Installed once by the drawing side at static registration; empty hooks take the presentation away.
void SetGribPresentationHooks(const GribPresentationHooks& hooks);
const GribPresentationHooks& GetGribPresentationHooks();
// The presentation the installed hooks make or find; nullptr without hooks.
GribPresentation* CreateGribPresentation(LogicEntity* grib, int32_t slot);
GribPresentation* FindGribPresentation(int32_t slot);
