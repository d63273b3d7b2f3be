#pragma once
// GribSelectGraphicEntity: the spinning arrow over the active Grib while the change-Grib utility
// is out. The graphical spawning service makes it when the utility announces itself, unless one
// is live; it comes in, spins, and once the utility has gone it goes out and removes itself. It
// only reads the Grib records and whether the utility exists.
#include "code/brantle/hud/HudGribArrow.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"

class GribSelectGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(GribSelectGraphicEntity, Entity, "{c5a71e39-04d2-4f6b-9a83-e2f6b1d07c58}")
public:
    // The clips' lengths: in, one turn of the spin, out.
    static constexpr uint32_t kIntroMs = 300, kTurnMs = 1200, kOutroMs = 300;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The live arrow, or none.
    static GribSelectGraphicEntity* GetInstance();
    // Where the arrow stands for a Grib the world camera sees at (x, y) with depth d, lifted
    // already: on screen only in front of the camera.
    static HudArrowPlace ProjectAbove(float x, float y, float d);

    bool IsGoingOut() const { return m_OutroStart != kNotStarted; }
    const HudBarPicture& GetArrow() const { return m_Arrow; }
    const HudArrowPlace& GetPlace() const { return m_Place; }
    // The arrow's holder, "HUD.GribSelect", whose clips spin it; none without a display.
    XGraphicalInstanceCore* GetHolder() const { return m_Holder.Get(); }

private:
    static constexpr uint32_t kNotStarted = 0xFFFFFFFFu;

    void Initialise();
    void PlayHolderClip(const char* name, float delay, bool looping);

    ZefPtr<XGraphicalInstanceCore> m_Holder;
    HudBarPicture m_Arrow;
    HudArrowPlace m_Place;
    uint32_t m_Start = 0;
    uint32_t m_OutroStart = kNotStarted;
};
