/*
 * Shows the active Grib's energy and the teams' shares by polling: each Update slides the panel,
 * reads the records into totals and targets, then lays out the cards, counts the figure and blinks
 * the active card from those members. Shown values ease towards their targets one step per Update,
 * and negative energies mark states without a number. Messages choose the icon, refill the blinks,
 * set up and release. Initialise runs the same read, layout and draw once, so the panel starts
 * complete.
 */
#include "code/brantle/hud/HealthPreviewEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/hud/HudService.h"
#include "code/brantle/hud/HudTweakValues.h"
#include "code/brantle/rules/PodiumStandings.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>
#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(HealthPreviewEntity, Entity)

namespace {

constexpr uint8_t kHealthPreviewBin = 34;
constexpr uint8_t kHealthPreviewShadowBin = 33;
// A card's bin is this plus its team, so teams 0 to 3 use 30 to 33 and the last shares the
// shadow's bin.
constexpr uint8_t kHealthPreviewMiniBin = 30;
constexpr int32_t kHealthPreviewGribSlots = 16;

// Turn and height of each card for 1 to 4 teams.
constexpr float kHealthPreviewTurn[4][4] = {
    {-0.055f}, {-0.065f, 0.065f}, {-0.06f, 0.06f, -0.04f}, {-0.15f, 0.0f, 0.0f, 0.1f}};
// In both tables the row is the number of teams less one and the column is the card's place in the
// row, not its team; unused columns are zero.
constexpr float kHealthPreviewLift[4][4] = {{-3.0f}, {-3.0f, 3.0f}, {-3.0f, -5.0f, -1.5f}, {0.0f, -3.0f, 1.3f, 0.1f}};

// A missing value counts as no match.
bool HealthPreviewTextIs(const char* name, const char* wanted)
{
    const char* text = nullptr;
    return ZefSucceeded(ZNGetDataString(name, &text)) && text != nullptr && std::strcmp(text, wanted) == 0;
}

// A team's counter in the destruction game, read as the energy lines and the podium read it.
float HealthPreviewCounter(int32_t team)
{
    char counter[32];
    std::snprintf(counter, sizeof(counter), "HUD.Counter.Team%02d", int(team));
    return float(PodiumStandings::CounterTotal(ZNDataIntOr(counter, 0)));
}

// Goes a quarter of the way per call: from 100 towards 60 it gives 90, then 82.5. Within 0.01 it
// returns the target itself, so the callers' comparisons settle and the resizing and recounting
// stop.
float HealthPreviewEase(float displayed, float target)
{
    return std::fabs(displayed - target) < 0.01f ? target : 0.75f * displayed + 0.25f * target;
}

const char* HealthPreviewDigitText(int32_t frame)
{
    static const char* const kText[14] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "", "%", ""};
    return frame >= 0 && frame < 14 ? kText[frame] : "";
}

} // namespace

// Only the hundreds are ever blanked for a number: 7 gives 13, 0, 7 and reads 07, while 100 gives
// 1, 0, 0. Figures above 999 stay at 999, and a negative n gives the sign between two blanks.
std::array<int32_t, 3> HealthPreviewEntity::DigitFrames(int32_t n)
{
    if (n < 0)
        return {kBlank, kNoFigure, kBlank};
    const int32_t c = n < 999 ? n : 999;
    return {c >= 100 ? c / 100 : kBlank, (c % 100) / 10, c % 10};
}

// Neighbours stand 0.88 of their summed widths apart. With widths of 0.5, scale 20 and x0 at 0,
// the digits land at -42.8, -25.2 and -7.6.
std::array<float, 3> HealthPreviewEntity::DigitPlaces(const std::array<int32_t, 3>& frames, float x0, float s)
{
    const float h = HudService::GetGlyphWidth(uint32_t(frames[0]));
    const float t = HudService::GetGlyphWidth(uint32_t(frames[1]));
    const float u = HudService::GetGlyphWidth(uint32_t(frames[2]));
    const float x = x0 - 1.76f * s * (h + t + u);
    const float hundreds = x + h * s;
    const float tens = hundreds + 0.88f * s * (h + t);
    return {hundreds, tens, tens + 0.88f * s * (t + u)};
}

ZefResult HealthPreviewEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    // There is no return here: the base class still gets the clean-up, after the cards and
    // pictures are released.
    if (id == kMsgCleanUp) {
        for (HudMiniPanel& mini : m_Mini)
            mini.Destroy();
        m_Figure.Release();
        m_Shadow.Release();
        m_IconPicture.Release();
    }
    if (ZNIsInterestMessage(message, m_TurnStarted) || ZNIsInterestMessage(message, m_Armour)) {
        ChooseIcon(); // the Grib or its armour may have changed
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_StartTurn)) {
        // Refills instead of adding, so blinks left from the turn before do not pile up.
        m_BlinksLeft = m_BlinksPerTurn;
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

void HealthPreviewEntity::Initialise()
{
    for (auto [name, holder] :
         {std::pair{"GameLogic.Turn.Started", &m_TurnStarted}, std::pair{"Armour.Collected", &m_Armour}})
        if (ZefFailed(ZNRegisterInterest(this, name, holder)))
            *holder = MessageInterestHolder(); // the icon then changes at the next of the other
    m_Panel.Attach("HealthPreview");
    m_Panel.SetName("HealthPreview");
    m_Place = HudScreenVector("HUD.HPreview.Position", m_Place);
    m_Panel.SetSlideFromPlace(m_Place.x);
    m_TextPosition = HudScreenVector("HUD.HPreview.TextPosition", m_TextPosition);
    m_TextScale = HudPositiveFloat("HUD.HPreview.TextScale", m_TextScale, 100.0f);
    m_BarScale = HudPositiveFloat("HUD.HPreview.BarScale", m_BarScale, 60.0f);
    // Set before ReadTotals and ChooseIcon, which both depend on it.
    m_CounterMode = HealthPreviewTextIs("GameOver.SubGameType", "Destruction");
    // The cards fill up from empty: for a target of 100 the share goes 25, 43.75 and on.
    m_DisplayedShare.fill(0.0f);
    m_TargetShare.fill(100.0f);
    (void)m_Shadow.Create(kHealthPreviewShadowBin); // without a display the panel keeps its state
    (void)m_Figure.Create(kHealthPreviewBin);
    m_Shadow.SetColours({0, 0, 0, 120}, {0, 0, 0, 120});
    (void)m_IconPicture.Create(kHealthPreviewBin, {255, 255, 255, 255});
    // The order matters: ChooseIcon falls back on the flags left by ReadTotals, and LayOutPanels
    // needs its present teams and shares.
    ReadTotals();
    ChooseIcon();
    LayOutPanels();
    DrawFigure();
    bool quiet = false;
    for (const char* type : {"Tutorial", "Story", "Challenge", "Deathmatch"})
        quiet = quiet || HealthPreviewTextIs("GameOver.GameType", type);
    // Zero also makes the refill at a turn's start do nothing, so these game types never blink.
    m_BlinksPerTurn = quiet ? 0 : 100;
    m_BlinksLeft = m_BlinksPerTurn;
    if (ZefFailed(ZNRegisterInterest(this, "Timer.StartTurn", &m_StartTurn)))
        m_StartTurn = MessageInterestHolder(); // no blinks after the first turn then
}

// Rebuilds the totals from zero on each call. If the active Grib is not found or is skipped, the
// active team, its flags and the target energy keep their last values.
void HealthPreviewEntity::ReadTotals()
{
    m_Total.fill(0.0f);
    m_Present.fill(false);
    const int32_t active = ZNDataIntOr("ActiveGribIndex", -1);
    for (int32_t slot = 0; slot < kHealthPreviewGribSlots; ++slot) {
        const GribDataContainer* d = ZNGetGribData(slot);
        if (d == nullptr || !d->GetActive() || d->GetTeamIndex() >= kTeams)
            continue;
        const int32_t team = d->GetTeamIndex();
        char visible[40];
        std::snprintf(visible, sizeof(visible), "HUD.Energy.Visible.Team%02d", int(team));
        const TeamDataContainer* t = ZNGetTeamData(team);
        if (ZNDataIntOr(visible, 1) == 0 || (t != nullptr && t->GetSurrendered()))
            continue;
        // The counter belongs to the whole team, so it is assigned, not added once per Grib;
        // energies are summed.
        m_Total[size_t(team)] = m_CounterMode ? HealthPreviewCounter(team) : m_Total[size_t(team)] + d->GetEnergy();
        m_Present[size_t(team)] = true;
        if (slot == active) {
            m_ActiveTeam = team;
            m_ActiveFlags = d->GetFlags();
            m_TargetEnergy = m_CounterMode                               ? HealthPreviewCounter(team)
                             : (m_ActiveFlags & kGribInvulnerable) != 0u ? -1.0f
                                                                         : float(d->GetEnergy());
        }
    }
    m_PresentCount = 0;
    float best = 0.0f;
    for (int32_t team = 0; team < kTeams; ++team) {
        m_PresentCount += m_Present[size_t(team)] ? 1 : 0;
        best = std::fmax(best, m_Total[size_t(team)]);
    }
    // The largest total never falls, so shares show what was lost since the best: after 300,
    // totals of 150 and 200 give 50 and 66.7. Below 1 the divisor becomes 100, which avoids
    // dividing by zero.
    m_LargestTotal = std::fmax(m_LargestTotal, best);
    const float m = m_LargestTotal < 1.0f ? 100.0f : m_LargestTotal;
    for (int32_t team = 0; team < kTeams; ++team)
        m_TargetShare[size_t(team)] = m_Total[size_t(team)] * 100.0f / m;
}

// Vital wins over armour, and armour over the mode's own icon. Without a record for the active
// Grib the last known flags decide.
void HealthPreviewEntity::ChooseIcon()
{
    const int32_t active = ZNDataIntOr("ActiveGribIndex", -1);
    const GribDataContainer* d = active >= 0 ? ZNGetGribData(active) : nullptr;
    if (d != nullptr)
        m_ActiveFlags = d->GetFlags();
    if ((m_ActiveFlags & kGribVital) != 0u)
        m_Icon = kHealthPreviewVital;
    else if ((m_ActiveFlags & kGribArmourCollected) != 0u)
        m_Icon = kHealthPreviewShield;
    else
        m_Icon = m_CounterMode ? kHealthPreviewDestruct : kHealthPreviewPlain;
    // Indexed by the icon's value, so the order must follow HealthPreviewIcon.
    static const Color4ub kIconColour[4] = {
        {255, 255, 255, 220}, {90, 150, 255, 255}, {255, 90, 60, 255}, {90, 255, 120, 255}};
    m_IconPicture.SetColour(kIconColour[m_Icon]);
}

// Relies on m_PresentCount matching m_Present, both from ReadTotals: j then stays below n, inside
// the turn and height rows.
void HealthPreviewEntity::LayOutPanels()
{
    const int32_t n = m_PresentCount;
    const bool countChanged = n != m_LaidOutCount;
    m_LaidOutCount = n;
    if (n == 0) {
        for (HudMiniPanel& mini : m_Mini)
            mini.Destroy();
        return;
    }
    // The cards share a width of 6.4 bar scales, centred on the panel. At scale 8, two cards stand
    // at -12.8 and 12.8, and four stand 12.8 apart from -19.2 to 19.2.
    const float a = 4.0f * m_BarScale / float(n), d = 1.6f * a;
    float x = -float(n) * d / 2.0f + d / 2.0f;
    int32_t j = 0;
    const bool shown = m_Panel.IsVisible();
    for (int32_t step = 0; step < kTeams; ++step) {
        // Starts at the active team and wraps round: with team 2 active the order is 2, 3, 0, 1.
        const int32_t team = (Slot(m_ActiveTeam) + step) % kTeams;
        HudMiniPanel& mini = m_Mini[size_t(team)];
        if (!m_Present[size_t(team)]) {
            mini.Destroy();
            continue;
        }
        bool made = false;
        if (!mini.Exists()) {
            const TeamDataContainer* t = ZNGetTeamData(team);
            mini.Create(t != nullptr ? t->GetAlliedGroup() : 0u, uint8_t(kHealthPreviewMiniBin + team));
            made = true;
        }
        m_MiniX[size_t(team)] = x;
        mini.SetPosition(PanelPlace().x + x, PanelPlace().y + kHealthPreviewLift[n - 1][j] - 2.5f * m_BarScale);
        mini.SetRotation(kHealthPreviewTurn[n - 1][j]);
        const float before = m_DisplayedShare[size_t(team)];
        m_DisplayedShare[size_t(team)] = HealthPreviewEase(before, m_TargetShare[size_t(team)]);
        // The size can differ only for a new card, a new count, which changes a, or a share still
        // easing.
        if (made || countChanged || m_DisplayedShare[size_t(team)] != before)
            mini.Resize(a, m_BarScale, m_DisplayedShare[size_t(team)]);
        mini.SetVisible(shown);
        x += d;
        ++j;
    }
}

void HealthPreviewEntity::DrawFigure()
{
    const bool shown = m_Panel.IsVisible();
    m_Figure.SetVisible(shown && m_TargetEnergy > -2.0f);
    m_Shadow.SetVisible(shown && m_TargetEnergy > -2.0f);
    const float iconScale = HudPositiveFloat("HUD.HPreview.IconScale", 14.0f, 100.0f);
    const XVector3 icon = HudScreenVector("HUD.HPreview.IconPosition", {-50.0f, 0.0f, 0.0f});
    const XVector3 place = PanelPlace();
    m_IconPicture.Place(place.x + icon.x, place.y + icon.y, iconScale, iconScale, 0.785398f);
    m_IconPicture.SetVisible(shown);
    if (m_Energy != m_TargetEnergy)
        CountFigure();
    // The size stays 0 until CountFigure has run, which needs a target other than the starting -2.
    if (m_FigureSize <= 0.0f)
        return; // no figure yet
    const float y = place.y + m_TextPosition.y + 0.4f * m_FigureSize;
    m_Figure.Place(place.x + m_FigureMiddle, y, 0.8f * m_FigureSize);
    m_Shadow.Place(place.x + m_FigureMiddle + 2.0f, y - 2.0f, 0.8f * m_FigureSize);
}

void HealthPreviewEntity::CountFigure()
{
    int32_t n = -1;
    if (m_TargetEnergy >= 0.0f) {
        // A negative m_Energy is a mark, not an amount, so the count jumps from it straight to the
        // target. Otherwise it eases, and the fraction is cut off: 82.5 shows as 82.
        m_Energy = m_Energy < 0.0f ? m_TargetEnergy : HealthPreviewEase(m_Energy, m_TargetEnergy);
        n = int32_t(m_Energy);
    } else
        m_Energy = m_TargetEnergy;
    m_Frames = DigitFrames(n);
    const float s = m_TextScale * (n == -1 ? 1.7f : 1.0f);
    std::string text;
    for (int32_t frame : m_Frames)
        text += HealthPreviewDigitText(frame);
    const std::array<float, 3> places = DigitPlaces(m_Frames, m_TextPosition.x, s);
    // Kept so that DrawFigure can move the figure with the panel without counting again.
    m_FigureMiddle = (places[0] + places[2]) / 2.0f;
    m_FigureSize = s;
    m_Figure.SetText(text);
    m_Shadow.SetText(text);
}

XVector3 HealthPreviewEntity::PanelPlace() const
{
    return {m_Place.x + m_Panel.GetOffsetX(), m_Place.y + m_Panel.GetOffsetY(), m_Place.z};
}

// A blink is a dimming and a brightening phase of about 500 ms each, counted off when the
// brightening one ends. With none left every card returns to white, so none stays grey.
void HealthPreviewEntity::Blink(uint32_t dt)
{
    if (m_BlinksLeft <= 0) {
        for (HudMiniPanel& mini : m_Mini)
            mini.SetColour({255, 255, 255, 255});
        return;
    }
    // The cap keeps the cast value positive; the first dt can be large because m_LastFrame starts
    // at 0.
    m_BlinkTimer -= int32_t(dt < 100000u ? dt : 100000u);
    if (m_BlinkTimer < 0) {
        m_BlinkTimer = 500;
        if (m_BlinkPhase == 1)
            --m_BlinksLeft;
        m_BlinkPhase ^= 1u;
    }
    const int32_t t = m_BlinkTimer;
    // The ramps meet at their ends: phase 0 falls from 255 to 127 as t runs from 500 to 0, and
    // phase 1 climbs back. At t = 250 both give 191.
    const int32_t c = m_BlinkPhase == 0 ? 127 + 128 * t / 500 : 255 - 128 * t / 500;
    const uint8_t grey = uint8_t(c < 0 ? 0 : c > 255 ? 255 : c);
    for (int32_t team = 0; team < kTeams; ++team)
        m_Mini[size_t(team)].SetColour(team == m_ActiveTeam ? Color4ub{grey, grey, grey, 255}
                                                            : Color4ub{255, 255, 255, 255});
}

int32_t HealthPreviewEntity::Update(uint32_t timeMs)
{
    const uint32_t dt = timeMs - m_LastFrame;
    m_LastFrame = timeMs;
    // The panel moves first because PanelPlace reads its offsets. Blink comes last, so cards just
    // made get their colour in the same Update.
    m_Panel.Update(timeMs);
    ReadTotals();
    LayOutPanels();
    DrawFigure();
    Blink(dt);
    return 0;
}
