#pragma once
// A mesh object that also starts particle effects at named locators of its mesh: each effect after
// its delay (or at once without one), and again on its period when it has one, the effect before
// going at once. The effects it started stay until the item is cleaned up. Time is the task
// manager's (the Update argument). The descriptor's arrays come from menu data: at most
// kMostEffects effects are scheduled. Main thread only.
#include "code/brantle/frontend/ZNFE_MeshObjectEntity.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"

#include <cstdint>
#include <vector>

class ZNFE_MeshObjectParticleDesc;

class ZNFE_MeshObjectParticleEntity : public ZNFE_MeshObjectEntity
{
public:
    static constexpr uint32_t kMostEffects = 16;
    // The effects move with the mesh and leave in its orientation; the layer goes in the top byte.
    static constexpr uint32_t kEffectFlags = 0x2030;

    struct Scheduled
    {
        uint32_t Effect;          // index into the descriptor's arrays
        uint32_t Due;             // task time of the next start
        uint32_t Period;          // 0: started once
        ParticleEffectId Started; // the effect this entry started last, 0 for none
    };

    // How effects are started and removed; the particle service's by default (tests put stand-ins here).
    using Starter = ParticleEffectId (*)(XGraphicalInstanceCore* mesh, const char* locator, const char* effect,
                                         uint32_t flags);
    using Remover = void (*)(ParticleEffectId id);
    static void SetEffectCalls(Starter starter, Remover remover);

    ZNFE_MeshObjectParticleEntity();
    ~ZNFE_MeshObjectParticleEntity() override;

    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsA(const char* className) const override;
    void Update(uint32_t time) override;

    // The mesh object's start, then the schedule of the effects.
    void Initialise(uint32_t now);
    // Every effect goes at once, then the mesh object's clean-up.
    void Shutdown();

    const std::vector<ParticleEffectId>& GetLiveEffects() const { return m_Live; }
    const std::vector<Scheduled>& GetSchedule() const { return m_Schedule; }

private:
    ParticleEffectId StartEffect(uint32_t index);
    void DropLive(ParticleEffectId id);

    ZefPtr<ZNFE_MeshObjectParticleDesc> m_ParticleDesc;
    std::vector<ParticleEffectId> m_Live;
    std::vector<Scheduled> m_Schedule;
    uint8_t m_Scheduled = 0;
};
