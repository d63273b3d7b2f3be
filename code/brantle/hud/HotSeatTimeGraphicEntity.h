#pragma once
// HotSeatTimeGraphicEntity: the screen between the turns of two people sharing one machine. It
// names the next Grib and its team, says it is ready and counts the wait down in whole seconds
// with a number that swells at the start of each second; when the wait is over it goes. The match
// timer makes it by its class id when a wait starts.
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
    // The outro's length, in milliseconds.
    static constexpr uint32_t kOutroMs = 500;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    int32_t GetState() const { return m_State; }
    const HudTextLine& GetTimeText() const { return m_Time; }
    const HudTextLine& GetGribText() const { return m_Grib; }
    const HudTextLine& GetTeamText() const { return m_Team; }
    const HudTextLine& GetReadyText() const { return m_Ready; }
    float GetTimeTextScale() const { return m_TimeScale; }

private:
    void Build();
    // Says in the log, once, when the screen has been drawn with nothing over it.
    void TellDrawn();

    HudTextLine m_Grib, m_Team, m_Ready, m_Time;
    float m_TimeScale = 60.0f;
    int32_t m_State = kNotBuilt;
    uint32_t m_OutroStart = 0;
    bool m_Built = false;
    int32_t m_UncoveredUpdates = 0;
    bool m_ToldDrawn = false;
};
