#pragma once
// ParticleHandlerService: the one per-game service that starts particle effects by name. A caller
// names an effect of the particle tweak bank ("PartTwk": an EffectDetailsContainer listing emitter
// records, or one emitter record), says where (a position, a locator of an instance, a particle of
// another emitter) and gets back a ParticleEffectId; the service makes one emitter entity per
// emitter record as its own child task and has nothing more to do with it: emitters are stopped,
// suspended and resumed by broadcasts carrying the id (0 addresses every graphic emitter). The
// service limits how many effects start in a burst (66, then a pause of more than 50 ms), loads the
// tweak data, places effects on detail objects for the level editor, draws the match's weather from
// the logic generator and makes the ground slippery while it lasts, and gives emitters the wind.
// The free functions go through the live service and answer 0 (or do nothing) without one. It also
// answers the ZNParticleEffects seam while it lives. Main thread only.
#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class XGraphicalInstanceCore;

using ParticleEffectId = int32_t;

class ParticleHandlerService : public Service
{
    ZEF_DECLARE_CLASS(ParticleHandlerService, Service, "{e83d0cc0-d694-4463-9d3b-13f6142292c3}")
public:
    // Effects accepted in one burst, and the pause after the last accepted one that ends it.
    static constexpr uint32_t kBurstLimit = 66;
    static constexpr uint32_t kBurstPauseMs = 50;
    // Emitters made from one effect list, and how deep effect lists may nest when searched.
    static constexpr uint32_t kMaxEmittersPerEffect = 64;
    static constexpr uint32_t kMaxEffectDepth = 8;

    ParticleHandlerService();
    ~ParticleHandlerService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The live service, or null.
    static ParticleHandlerService* Get();

    ParticleEffectId CreateAtPosition(const XVector3* position, const char* effect, uint32_t flags, float forwardOffset,
                                      ParticleEffectId id);
    ParticleEffectId CreateAtLocator(XGraphicalInstanceCore* instance, const char* locator, const char* effect,
                                     TaskId owner, uint32_t flags, ParticleEffectId id);
    ParticleEffectId CreateOnParticle(TaskId owner, int32_t particle, const char* effect, const XVector3* position,
                                      uint32_t flags, ParticleEffectId id);
    // The weather draw ("GameLogic.GameLoadComplete", "Particle.WeatherTimer").
    void RefreshWeather();

    ParticleEffectId GetWeatherEffect() const { return m_WeatherEffect; }
    int32_t GetWeatherTimer() const { return m_WeatherTimer; }
    uint32_t GetBurstCount() const { return m_BurstCount; }

private:
    // Whether another creation fits in the burst; an accepted one is counted.
    bool AcceptCreation();
    ParticleEffectId TakeId(ParticleEffectId id);
    // Makes, sets up and adds one emitter entity; false when none was made.
    bool AddEmitter(const char* name, bool weatherAllowed, uint32_t flags, const XVector3& position, float offset,
                    ParticleEffectId id, TaskId follow, int32_t particle, XGraphicalInstanceCore* instance,
                    const char* locator);
    void PlaceEditorEmitter(ParticleEffectId id);

    class Seam : public ZNParticleEffects
    {
    public:
        uint32_t CreateParticleEffect(const XVector3& position, const char* effect, TaskId owner) override;
        uint32_t CreateParticleEffectAt(XGraphicalInstanceCore* instance, const char* locator, const char* effect,
                                        TaskId owner) override;
        void SuspendParticleEffect(uint32_t effect, bool suspended) override;
        void DeleteParticleEffect(uint32_t effect) override;
    };

    MessageInterestHolder m_ReloadData;
    MessageInterestHolder m_NewEmitter;
    MessageInterestHolder m_NewUserIdEmitter;
    MessageInterestHolder m_SetOverrides;
    MessageInterestHolder m_GameLoadComplete;
    MessageInterestHolder m_WeatherTimerMessage;
    ZefPtr<XDataResource> m_Handle;
    ZefPtr<XDataResource> m_DetailObject;
    ZefPtr<XDataResource> m_EffectName;
    ZefPtr<XDataResource> m_Locator;
    ZefPtr<XDataResource> m_WindDirection;
    ZefPtr<XDataResource> m_WindSpeed;
    ZefPtr<XDataResource> m_WindMode;
    ParticleEffectId m_WeatherEffect = 0;
    int32_t m_WeatherTimer = 0xFFFF;
    uint32_t m_BurstCount = 0;
    uint32_t m_LastCreationTime = 0;
    Seam m_Seam;
};

// Starts the named effect at the position: its id, 0 when nothing was started (no service, the
// burst is full, the name is unknown). A name not beginning with "ZN" shows "XXX_PlaceholderPP".
ParticleEffectId CreateParticleEffect(const XVector3* position, const char* effect, uint32_t flags, float forwardOffset,
                                      ParticleEffectId id);
// The effect on the named locator of an instance (flags 0x20: particles move with it; 0x1000:
// they leave in its orientation).
ParticleEffectId CreateParticleEffectAtLocator(XGraphicalInstanceCore* instance, const char* locator,
                                               const char* effect, TaskId owner, uint32_t flags, ParticleEffectId id);
// The effect following one particle of the owner emitter (or the owner task itself).
ParticleEffectId CreateParticleEffectOnParticle(TaskId owner, int32_t particle, const char* effect,
                                                const XVector3* position, uint32_t flags, ParticleEffectId id);
// Graceful: no new particles, the living ones finish; immediate: the emitters go at once.
void DeleteParticleEffect(ParticleEffectId id, bool immediate);
void SuspendParticleEffect(ParticleEffectId id, bool suspend);
// Whether the effect has an emitter that acts on Gribs (a non-zero "ParticleCollisionFreq"),
// searched through nested lists and the per-particle and expire effects; false when unknown.
bool ParticleEffectHasCollider(const char* effect);
// From "Wind.Direction", "Wind.Speed" and "Wind.Mode"; another mode leaves the output unchanged.
void GetWindVector(XVector3* out);
void ApplyWeatherSlipperiness(bool on);
ZefResult LoadParticleData();
