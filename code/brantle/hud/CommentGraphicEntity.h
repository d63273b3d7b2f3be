#pragma once
// CommentGraphicEntity: the animated comment lines (crate pick-ups, sudden death). It plays the
// commentary service's animated queue a page of up to two lines at a time; a longer backlog plays
// faster.
#include "code/brantle/hud/HudTextLine.h"
#include "engine/kernel/tasks/Entity.h"

#include <string>

class CommentGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(CommentGraphicEntity, Entity, "{a7d20e3b-9f41-4c85-b6e7-5c1f08d94a2e}")
public:
    // The clip's length at full speed, in milliseconds.
    static constexpr uint32_t kClipMs = 2500;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    bool IsPlaying() const { return m_Playing; }
    float GetSpeed() const { return m_Speed; }
    const std::string& GetClip() const { return m_Clip; }
    const HudTextLine& GetLine(int32_t i) const { return i == 0 ? m_Line1 : m_Line2; }

private:
    void Initialise();
    void ShowNextPage(uint32_t t);

    HudTextLine m_Line1, m_Line2;
    bool m_Playing = false;
    uint32_t m_Start = 0;
    float m_Speed = 1.0f;
    std::string m_Clip;
    float m_FontSize = 20.0f;
    float m_X = 0.0f, m_Y = 60.0f;
};
