#pragma once
// HotSeatTimeGraphicEntity: the screen between the turns of two people sharing one machine. It
// names the next Grib and its team, says it is ready and counts the wait down in whole seconds
// with a number that swells at the start of each second; when the wait is over it goes. The match
// timer makes it by its class id when a wait starts. The lines hang on the nodes of the holder
// "HST.Anims", whose intro clip (the data's "HST.IntroAnimName") brings the screen in and whose
// outro ("HST.OutroAnimName") takes it away; the screen goes when the outro has finished. The clips
// are posed on the screen's own clock (the match's frames need not be drawn for it to go). Without
// the holder (no display) the lines stand at fixed places and the screen goes kOutroMs after the
// wait.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "code/brantle/hud/HudTextLine.h"
#include "engine/kernel/tasks/Entity.h"

class HotSeatTimeGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(HotSeatTimeGraphicEntity, Entity, "{129b8f8a-04a0-4c81-9834-bb7479ad865b}")
public:
    enum State : int32_t
    {
        kNotBuilt = 0,
        kCounting = 1,
        kOutro = 2,
    };
    // The outro's length without the holder, in milliseconds.
    static constexpr uint32_t kOutroMs = 500;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    int32_t GetState() const { return m_State; }
    const HudTextLine& GetTimeText() const { return m_Time; }
    const HudTextLine& GetGribText() const { return m_Grib; }
    const HudTextLine& GetTeamText() const { return m_Team; }
    const HudTextLine& GetReadyText() const { return m_Ready; }
    float GetTimeTextScale() const { return m_TimeScale; }
    // The holder of the screen's clips; null without one.
    XGraphicalInstanceCore* GetHolder() const { return m_Holder.Get(); }
    // The holder's clip posing the screen (the intro's, then the outro's); -1 none.
    int32_t GetClip() const { return m_Clip; }

private:
    void Build(uint32_t now);
    // Says in the log, once, when the screen has been drawn, in place, with nothing over it.
    void TellDrawn(uint32_t now);
    // Starts the holder's clip of the name the data value holds, the clip before let go.
    void PlayClip(const char* value, uint32_t now);
    // Poses the holder at the running clip's time (its end pose once it has ended).
    void PoseClip(uint32_t now);
    bool IsClipFinished(uint32_t now) const;
    // Each line at its node of the holder (where the clip has taken it), else at its fixed place.
    void PlaceLines(float timeScale);

    HudTextLine m_Grib, m_Team, m_Ready, m_Time;
    GraphicalInstanceHolder m_Holder;
    int32_t m_Clip = -1; // the running clip's index
    uint32_t m_ClipStart = 0;
    float m_TimeScale = 60.0f;
    int32_t m_State = kNotBuilt;
    uint32_t m_OutroStart = 0;
    bool m_Built = false;
    int32_t m_UncoveredUpdates = 0;
    bool m_ToldDrawn = false;
};
