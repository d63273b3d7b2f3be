/*
 * Runs one team's line of the energy display: a name, a dark backing and a coloured fill. The
 * owner sets target, scale and row, then calls StepEnergy to move the displayed energy and Update
 * once a frame. Update decides whether the panel is wanted, picks the name's colour and ends in
 * Layout, which places all three parts from current data values. Create comes before these, and
 * Release drops the graphics.
 */
#include "code/brantle/hud/TeamEnergyBar.h"

#include "code/brantle/data/access/ZNAllianceColours.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/hud/HudTweakValues.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr uint8_t kTeamBarBin = 30;
constexpr uint8_t kTeamBarTextBin = 31;
constexpr int32_t kTeamBarTeams = 4;

// Empty without a display or when the resource is not a bitmap; the kind is tested because the
// cast to XBitmapInstance relies on it.
ZefPtr<XGraphicalInstanceCore> TeamBarBitmap(const Color4ub& colour)
{
    ZefPtr<XGraphicalInstanceCore> made;
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr || ZefFailed(resources->CreateInstance("HUD.Bar", made.Put(), kTeamBarBin, false)) ||
        !made || made->GetKind() != kResourceKindBitmap)
        return {};
    (void)static_cast<XBitmapInstance*>(made.Get())->SetColor({colour.r, colour.g, colour.b, colour.a});
    return made;
}

} // namespace

void TeamEnergyBar::Create(int32_t team)
{
    // A team outside 0 to 3 is treated as team 0.
    m_Team = team >= 0 && team < kTeamBarTeams ? team : 0;
    Color4ub bottom{0, 0, 0, 255};
    if (ZefFailed(ZNGetTeamTextColours(m_Team, &m_Colour, &bottom)))
        (void)ZNGetTeamAllianceColour(&m_Colour, m_Team); // none either: white
    m_Panel.Attach();
    m_Panel.SetWanted(false);
    (void)m_Name.Create(kTeamBarTextBin); // without a display the line still keeps its state
    m_Name.SetColours(m_Colour, m_Colour);
    m_Back = TeamBarBitmap({0, 0, 0, 128});
    m_Fill = TeamBarBitmap(m_Colour);
}

void TeamEnergyBar::Release()
{
    m_Name.Release();
    m_Fill.Reset();
    m_Back.Reset();
}

// From 10 towards 7 at rate 2, the first call gives 8 and false; the second finds 1 left, less
// than the rate, so it lands on 7 and returns true. A rise, a gap under 0.3 or an unusable rate
// goes straight to the target, and a target that is not finite counts as 0.
bool TeamEnergyBar::StepEnergy(float rate)
{
    const float d = m_Displayed - m_Target;
    if (std::isfinite(d) && std::fabs(d) >= 0.3f && d >= 0.0f && std::isfinite(rate) && rate > 0.0f && rate <= d) {
        m_Displayed -= rate;
        return false;
    }
    m_Displayed = std::isfinite(m_Target) ? m_Target : 0.0f;
    return true;
}

float TeamEnergyBar::GetLength() const
{
    const float most = HudPositiveFloat("HUD.Energy.MaxLength", 150.0f, 600.0f);
    const float length = m_Scale * m_Displayed;
    // At scale 0.5 an energy of 200 is 100 units long; with a maximum of 150, an energy of 400 is
    // held at 150.
    return std::isfinite(length) ? std::fmax(0.0f, std::fmin(most, length)) : 0.0f;
}

void TeamEnergyBar::Update(uint32_t timeMs, bool barsUp)
{
    char visible[40];
    std::snprintf(visible, sizeof(visible), "HUD.Energy.Visible.Team%02d", int(m_Team));
    // The target decides, not the displayed energy, so a team whose target is 0 loses its panel
    // even if the bar has not run down yet.
    m_Panel.SetWanted(m_Target > 0.0f && ZNDataIntOr(visible, 1) != 0 && barsUp);
    m_Panel.Update();
    // The active team's name blinks white with a 500 ms period.
    const bool white = m_Flashing && timeMs % 500u >= 250u;
    const Color4ub name = white ? Color4ub{255, 255, 255, 255} : m_Colour;
    m_Name.SetColours(name, name);
    Layout();
}

void TeamEnergyBar::Layout()
{
    const bool shown = m_Panel.IsVisible();
    m_Name.SetVisible(shown);
    const float most = HudPositiveFloat("HUD.Energy.MaxLength", 150.0f, 600.0f);
    const float height = HudPositiveFloat("HUD.Energy.BarHeight", 10.0f, 60.0f);
    const float spacing = HudPositiveFloat("HUD.Energy.BarSpacing", 14.0f, 120.0f);
    XVector3 place{-40.0f, -150.0f, 0.0f};
    (void)ZNGetDataVector("HUD.Energy.OnScreen", &place); // missing: above the screen's foot
    const float x = std::isfinite(place.x) ? place.x : 0.0f;
    // Rows go downwards: row 2 at spacing 14 from y -150 stands at -178.
    const float y = (std::isfinite(place.y) ? place.y : 0.0f) - float(m_Row) * spacing;
    const float length = GetLength();
    // Long names shrink to fit the 80 units before the bar.
    const float nameWidth = HudTextLine::MeasureText(m_Name.GetText().c_str());
    // At height 10 the scale is 12, but a name measuring 10 units gets 80 / 10 = 8. An empty name
    // skips the division.
    const float nameScale = nameWidth > 0.0f ? std::fmin(height * 1.2f, 80.0f / nameWidth) : height * 1.2f;
    m_Name.Place(x - 45.0f, y + height * 0.5f, nameScale);
    // The bitmap spans 2 x 2 units at scale 1; the bar grows to the right from x.
    for (auto* part : {&m_Back, &m_Fill}) {
        if (!*part)
            continue;
        // The backing keeps the full length while the fill follows the energy. A fill of 100 from
        // x -40 gets scale 50 and centre 10, so it spans -40 to 60. An empty fill is hidden, and
        // its scale is kept above zero.
        const float w = part == &m_Back ? most : length;
        (void)(*part)->SetVisible(shown && w > 0.0f);
        (void)(*part)->SetScale(std::fmax(w, 0.01f) / 2.0f, height / 2.0f, 1.0f, false);
        (void)(*part)->SetPosition(x + w / 2.0f, y, part == &m_Fill ? 1.0f : 0.0f, false);
    }
}
