#pragma once
// CommentaryBoxGraphicEntity: the commentary box at the top of the screen. It takes a page of one
// or two lines from the commentary service's line queue, slides in, holds the page for its time,
// slides out, and takes the next page; it stays up at the end of the game.
#include "code/brantle/hud/HudPanelBorder.h"
#include "code/brantle/hud/HudPanelPriority.h"
#include "code/brantle/hud/HudTextLine.h"
#include "engine/kernel/tasks/Entity.h"

class CommentaryBoxGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(CommentaryBoxGraphicEntity, Entity, "{e4c1a8f2-6b3d-4a97-8f05-1d2b7c9e3a64}")
public:
    enum State : int32_t
    {
        kIdle = 0,
        kComingIn = 1,
        kShowing = 2,
        kGoingOut = 3,
    };
    // The slide's length each way, in milliseconds.
    static constexpr uint32_t kSlideMs = 250;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    int32_t GetState() const { return m_State; }
    uint32_t GetDisplayTime() const { return m_DisplayTime; }
    const HudTextLine& GetLine(int32_t i) const { return i == 0 ? m_Line1 : m_Line2; }
    const HudPanelPriority& GetPanel() const { return m_Panel; }
    // The border's half width and height around the page.
    float GetBorderHalfWidth() const { return m_HalfWidth; }
    float GetBorderHeight() const { return m_Height; }
    // The communication panel's frame behind the page.
    const HudComPanelBorder& GetBorder() const { return m_Border; }

private:
    void Initialise();
    void ShowNextPage(uint32_t t);
    void Layout();

    HudPanelPriority m_Panel;
    int32_t m_State = kIdle;
    uint32_t m_Start = 0;
    uint32_t m_DisplayTime = 0;
    HudTextLine m_Line1, m_Line2;
    HudComPanelBorder m_Border;
    float m_HalfWidth = 100.0f, m_Height = 40.0f, m_LineY = 0.0f;
};
