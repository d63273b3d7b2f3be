/*
 * Runs the clock panel from the shared data values. The initialise message reads place and size,
 * measures the font and creates the text lines; each Update then moves the panel first, because
 * both draw steps place their text by its offset and visibility. DrawTurn shows the seconds and
 * drives the ticking whenever the shown second changes. DrawRound eases the round text between a
 * small form, making room for the turn digits, and a large one. Clean-up silences the ticking and
 * releases the lines before the base class handles the message.
 */
#include "code/brantle/hud/HudClockEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/hud/HudClockDisplay.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>
#include <cstdio>

ZEF_IMPLEMENT_CLASS(HudClockEntity, Entity)

namespace {

constexpr uint8_t kHudClockBin = 31;
constexpr Color4ub kHudClockWhite{255, 255, 255, 255};

Color4ub HudClockColour(const char* name, const Color4ub& fallback)
{
    Color4ub c = fallback;
    (void)ZNGetDataColour(name, &c); // missing: the fallback
    return c;
}

// Moves a quarter of the way each frame; settles once within 0.01.
float HudClockEase(float current, float target)
{
    // A non-finite current value would stay so through the blend, so it jumps to the target.
    // Otherwise 0 moves towards -20 as -5, -8.75 and so on, and the snap ends the endless
    // approach.
    if (!std::isfinite(current) || std::fabs(current - target) < 0.01f)
        return target;
    return 0.75f * current + 0.25f * target;
}

} // namespace

ZefResult HudClockEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        // The base class goes first; if it fails, the panel, the message interest and the text
        // lines are not set up.
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        m_Ticking.Stop();
        m_Turn.Release();
        m_Round.Release();
        m_Hundredths.Release();
    }
    if (ZNIsInterestMessage(message, m_HideTurnTime))
        m_ShowTurnTime = false; // for the rest of this clock's life
    return Entity::HandleMessage(message);
}

void HudClockEntity::Initialise()
{
    m_Panel.Attach("Timer");
    m_Panel.SetName("Timer");
    m_Panel.SetPriority(kHPC_ChatOpen, 0);
    XVector3 place{m_X, m_Y, 0.0f}, size{m_SizeX, m_SizeY, 1.0f};
    (void)ZNGetDataVector("HUD.Clock.Position", &place); // missing: the corner above
    (void)ZNGetDataVector("HUD.Clock.Scale", &size);
    m_X = std::isfinite(place.x) ? place.x : 0.0f;
    m_Y = std::isfinite(place.y) ? place.y : 0.0f;
    // The size scales all the text, so a zero, negative or non-finite value becomes 60, and a huge
    // one is held to 480.
    m_SizeX = std::isfinite(size.x) && size.x > 0.0f ? std::fmin(size.x, 480.0f) : 60.0f;
    m_SizeY = std::isfinite(size.y) && size.y > 0.0f ? std::fmin(size.y, 480.0f) : 60.0f;
    const float width = HudTextLine::MeasureText("00:00");
    // The scales divide by this width, so it must stay above zero.
    m_ReferenceWidth = width > 0.0f ? width : 2.5f; // without the font: about five digits' width
    m_Panel.SetSlideFromPlace(m_X);
    // Current and target values start equal, at -20 and 12 for a size of 60 and a width of 2.5;
    // DrawRound then eases on from there.
    m_Offset = m_TargetOffset = -m_SizeX / 3.0f;
    m_Scale = m_TargetScale = m_SizeX / m_ReferenceWidth / 2.0f;
    if (ZefFailed(ZNRegisterInterest(this, "HUD.HideTurnTime", &m_HideTurnTime)))
        m_HideTurnTime = MessageInterestHolder(); // the turn time then always shows
    for (HudTextLine* line : {&m_Turn, &m_Round, &m_Hundredths})
        (void)line->Create(kHudClockBin); // without a display the clock still keeps its texts
}

int32_t HudClockEntity::Update(uint32_t timeMs)
{
    m_Panel.Update(timeMs);
    DrawTurn();
    DrawRound();
    return 0;
}

void HudClockEntity::DrawTurn()
{
    const HudTurnDigits d =
        HudTurnDigitsFor(ZNDataIntOr("TurnTimeRemaining", 0), m_ShowTurnTime, ZNDataIntOr("ClockDisplayMode", 0),
                         HudClockColour("HUD.Clock.ColourTurnEnd", {255, 40, 40, 255}));
    // Panel visibility hides only the text: with the panel away, the code below still runs and the
    // ticking goes on.
    m_Turn.SetVisible(d.visible && m_Panel.IsVisible());
    if (!d.visible) {
        m_Ticking.Stop();
        return;
    }
    // A cut-scene silences the ticking; the digits still count.
    const bool cutScene = ZNDataIntOr("EFMV.Active", 0) != 0;
    // Stopping comes before OnSecond, which is told to start nothing. When the cut-scene ends,
    // ticking can start again at the next change of second.
    if (cutScene)
        m_Ticking.Stop();
    // Runs once for each new second, not each frame. Visible digits are at least 1, so the initial
    // 0 in m_LastSeconds makes the first one shown count as new.
    if (d.seconds != m_LastSeconds)
        m_Ticking.OnSecond(d.seconds, cutScene);
    m_Ticking.FollowListener();
    m_LastSeconds = d.seconds;
    // For a size of 60 this is about 27 units, and about 35 at the peak of the pulse.
    const float h = d.pulse * m_SizeX / 2.2f;
    const float y = ZNDataIntOr("HUD.Clock.DisplayRoundTime", 1) != 0 ? m_SizeY / 2.8f : 0.0f;
    m_Turn.SetText(std::to_string(d.seconds));
    m_Turn.Place(PanelX(), PanelY() + y, h);
    m_Turn.SetColours(d.colour, d.colour);
}

void HudClockEntity::DrawRound()
{
    // The easing below is skipped too, so the offset and scale keep their last values until the
    // round time is drawn again.
    if (ZNDataIntOr("HUD.Clock.DisplayRoundTime", 1) == 0 || !m_Panel.IsVisible()) {
        m_Round.SetVisible(false);
        m_Hundredths.SetVisible(false);
        return;
    }
    m_Round.SetVisible(true);
    const bool turnUp =
        ZNDataIntOr("TurnTimeRemaining", 0) != 0 && m_ShowTurnTime && ZNDataIntOr("ClockDisplayMode", 0) == 2;
    // With a size of 60 and a width of 2.5, the text heads for offset -20 and scale 20.7 under the
    // turn digits, or offset 0 and scale 33.6 alone.
    m_TargetOffset = turnUp ? -m_SizeX / 3.0f : 0.0f;
    m_TargetScale = turnUp ? m_SizeX / m_ReferenceWidth / 1.16f : m_SizeX / m_ReferenceWidth * 1.4f;
    // The easing steps once per drawn frame, so its speed follows the frame rate, not timeMs.
    m_Offset = HudClockEase(m_Offset, m_TargetOffset);
    m_Scale = HudClockEase(m_Scale, m_TargetScale);

    const bool tenths = ZNDataIntOr("HUD.Clock.DisplayTenths", 0) != 0;
    const char* infinity = "";
    (void)ZNGetDataString("FXTXT.Infinity", &infinity); // missing: a failure text, still a text
    const int32_t roundTime = ZNDataIntOr("RoundTime", 0);
    const HudRoundText t = HudRoundTextFor(roundTime, ZNDataIntOr("RoundTimeRemaining", 0),
                                           ZNDataWholeOr("ElapsedRoundTime", 0), tenths, infinity);
    const Color4ub game = HudClockColour("HUD.Clock.ColourGameTime", {255, 230, 120, 255});
    m_Round.SetText(t.text);
    m_Round.SetColours(kHudClockWhite, game);
    // The infinity text has no hundredths, so it takes the plain one-line layout even with tenths
    // on.
    if (!tenths || roundTime == -1) {
        m_Hundredths.SetVisible(false);
        m_Round.Place(PanelX(), PanelY() + m_Offset, m_Scale);
        return;
    }
    // The text shrinks to fit 80 units and never grows back.
    const float width = HudTextLine::MeasureText(t.text.c_str());
    // A width of 2.5 gives 32; a later width of 4 gives 20, which then stays the cap even if the
    // text narrows. Text of no width keeps the cap, and 2 is the floor.
    float s = width > 0.0f ? 80.0f / width : m_ScaleCap;
    s = std::fmax(std::fmin(s, m_ScaleCap), 2.0f);
    // Overwrites the eased scale, so a return to the plain layout eases on from the fitted size.
    m_ScaleCap = m_Scale = s;
    m_Hundredths.SetVisible(true);
    m_Hundredths.SetText(t.hundredths);
    m_Hundredths.SetColours(kHudClockWhite, game);
    // The two lines part around the offset: at s = 32 the hundredths go 16 down and the round text
    // 8 up.
    m_Hundredths.Place(PanelX(), PanelY() + m_Offset - s / 2.0f, 25.0f);
    m_Round.Place(PanelX(), PanelY() + m_Offset + s / 4.0f, s);
}
