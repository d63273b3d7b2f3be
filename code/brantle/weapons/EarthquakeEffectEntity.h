#pragma once
// EarthquakeEffectEntity: an earthquake. While it lives it shakes the camera, rumbles the
// controller and broadcasts "Earthquake.Impulse" every 20 to 199 ms (the payloads, crates and
// oil drums that hear it kick themselves); it holds the turn open as an active object until
// "Earthquake.End" removes it. Made through the object model by its class name. Main thread
// only; the delays come from the logic random generator.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <cstdint>

class EarthquakeEffectEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(EarthquakeEffectEntity, LogicEntity, "{C4A1E7D2-5B38-4F96-8E0A-3D72B9F1C654}")
public:
    // The shortest delay between two impulses and the span of the random part above it.
    static constexpr uint32_t kShortestImpulseGap = 20;
    static constexpr uint32_t kImpulseGapSpan = 180;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    uint32_t GetUpdateFrequency() const { return m_uUpdateFreq; }
    // The impulses of every earthquake so far (for the network debug log).
    static uint32_t GetImpulseCount();
    // The controller rumble strength of a camera shake magnitude: 200 x m, capped at 255.
    static uint8_t RumbleStrength(float magnitude);

private:
    void Initialise();
    void CleanUp();

    uint32_t m_uUpdateFreq = kShortestImpulseGap;
    MessageInterestHolder m_EndInterest;
    ActiveObjectHandle m_Activity;
    int32_t m_ShakeHandle = 0;
};
