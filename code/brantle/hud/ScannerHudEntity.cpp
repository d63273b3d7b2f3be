/*
 * Draws the radar by passing world positions through one ScannerMapping and placing a quad for
 * each result around the panel's centre. Initialise reads the sizes and creates the fixed parts;
 * Update moves the panel, takes the camera into m_Map, and then lays out the Grib dots, crates,
 * telepads and compass, which all depend on that mapping. Crate and telepad quads are pools that
 * follow the length of the match's lists. Nothing is shown unless the panel is visible and
 * m_Created is set, which holds between Initialise and ReleaseParts.
 */
#include "code/brantle/hud/ScannerHudEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNAllianceColours.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/rules/CrateLogicEntity.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/weapons/TelepadLogicEntity.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/scene/display/XCamera.h"

#include <algorithm>
#include <cmath>

ZEF_IMPLEMENT_CLASS(ScannerHudEntity, Entity)

namespace {

constexpr uint8_t kScannerDotBin = 34;
constexpr uint8_t kScannerMarkBin = 31;
constexpr uint8_t kScannerBackBin = 30;
// More crates or telepads than this are not drawn (the lists are the match's to bound).
constexpr uint32_t kScannerMostThings = 64;

// Letters first, then the twelve marks, clockwise from the right.
constexpr float kScannerDirections[ScannerHudEntity::kLetters + ScannerHudEntity::kMarks][2] = {
    {1, 0},  {-1, 0},    {0, -1},     {0, 1},   {1, 0.5f},   {1, 1},     {0.5f, 1}, {-0.5f, 1},
    {-1, 1}, {-1, 0.5f}, {-1, -0.5f}, {-1, -1}, {-0.5f, -1}, {0.5f, -1}, {1, -1},   {1, -0.5f}};
// Paired by index with the first four directions above: N with {1, 0}, S with {-1, 0}, E with {0,
// -1} and W with {0, 1}. Changing the order of one table means changing the other.
constexpr const char* kScannerLetters[ScannerHudEntity::kLetters] = {"N", "S", "E", "W"};

// The crates' kinds (0 to 5) in the colours their pictures would have; 5 is the telepads'.
constexpr Color4ub kScannerThingColours[6] = {{230, 180, 60, 255},  {80, 200, 255, 255},  {255, 90, 90, 255},
                                              {190, 120, 255, 255}, {120, 255, 120, 255}, {255, 255, 255, 255}};

// Reads a vector and holds each component between -most and most, so with a limit of 320 a value
// of 500 becomes 320. A component that is not finite takes the fallback's alone; the others keep
// the data's values.
XVector3 ScannerVector(const char* name, const XVector3& fallback, float most)
{
    XVector3 v = fallback;
    (void)ZNGetDataVector(name, &v); // missing: the fallback
    auto held = [most](float f, float d) { return std::isfinite(f) ? std::fmax(-most, std::fmin(most, f)) : d; };
    return {held(v.x, fallback.x), held(v.y, fallback.y), held(v.z, fallback.z)};
}

// The world camera's eye and right axis; the origin and +x without a camera.
void ScannerCamera(XVector3* eye, float* rightX, float* rightZ)
{
    *eye = {0.0f, 0.0f, 0.0f};
    *rightX = 1.0f;
    *rightZ = 0.0f;
    XUnknown* held = GetWorldCamera();
    if (held == nullptr)
        return;
    // Row 0 of the inverse view matrix is the camera's right axis in the world and row 3 its eye.
    // The axis's height is left out, as the map only turns about the vertical.
    const XMatrix4& inverse = static_cast<XCamera*>(static_cast<ZefObjectBase*>(held))->GetInverseViewMatrix();
    *rightX = inverse.At(0, 0);
    *rightZ = inverse.At(0, 2);
    *eye = {inverse.At(3, 0), inverse.At(3, 1), inverse.At(3, 2)};
}

Color4ub ScannerTeamColour(int32_t team)
{
    // White is set first because the lookup's result is ignored.
    Color4ub colour{255, 255, 255, 255};
    (void)ZNGetTeamAllianceColour(&colour, ZNGetColourGivingTeam(team)); // a team that is not there: white
    return colour;
}

} // namespace

ZefResult ScannerHudEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    // The parts go before the base class handles the clean-up message.
    if (message->GetId() == kMsgCleanUp)
        ReleaseParts();
    return Entity::HandleMessage(message);
}

void ScannerHudEntity::Initialise()
{
    m_Panel.Attach("Scanner");
    m_Panel.SetPriority(kHPC_WeaponPanelOpen, 0);
    m_Panel.SetPriority(kHPC_WeaponHelpOpen, 0);
    // The place and the sizes are read only here, with the members' own values as fallbacks, so
    // later changes in the data do not reach a scanner already running. The map's distance scale
    // and radius differ: UpdateHeading reads them every frame.
    m_Position = ScannerVector("HUD.Scanner.Position", m_Position, 320.0f);
    m_Panel.SetSlideFromPlace(m_Position.x);
    m_Scale = ScannerVector("HUD.Scanner.Scale", m_Scale, 200.0f);
    m_DotScale = ScannerVector("HUD.Scanner.DotScale", m_DotScale, 50.0f);
    m_CrateScale = ScannerVector("HUD.Scanner.CrateScale", m_CrateScale, 50.0f);
    m_MarksScale = ScannerVector("HUD.Scanner.MarksScale", m_MarksScale, 50.0f);
    (void)m_Disc.Create(kScannerBackBin); // without a display every part still keeps its state
    m_Disc.SetColour({0, 0, 0, 110});
    for (HudQuad& dot : m_GribDots)
        (void)dot.Create(kScannerDotBin);
    for (int32_t k = 0; k < kMarks; ++k) {
        (void)m_MarkShadows[k].Create(kScannerBackBin);
        m_MarkShadows[k].SetColour({0, 0, 0, 180});
        (void)m_Marks[k].Create(kScannerMarkBin);
        // Every third mark, beside the letters, is the larger kind.
        m_Marks[k].SetColour(k % 3 == 1 ? Color4ub{255, 255, 255, 255} : Color4ub{200, 200, 200, 200});
    }
    for (HudTextLine& letter : m_Letters)
        (void)letter.Create(kScannerMarkBin);
    for (int32_t k = 0; k < kLetters; ++k)
        m_Letters[k].SetText(kScannerLetters[k]);
    // Set last, since Update takes it to mean that every fixed part is there.
    m_Created = true;
}

void ScannerHudEntity::ReleaseParts()
{
    m_Disc.Release();
    for (HudQuad& dot : m_GribDots)
        dot.Release();
    // The pools are emptied, not just hidden; the next resize in Update would make their quads
    // afresh.
    m_CrateDots.clear();
    m_TelepadDots.clear();
    for (int32_t k = 0; k < kMarks; ++k) {
        m_Marks[k].Release();
        m_MarkShadows[k].Release();
    }
    for (HudTextLine& letter : m_Letters)
        letter.Release();
    m_Created = false;
}

int32_t ScannerHudEntity::Update(uint32_t timeMs)
{
    // The panel goes first, so that PanelPlace gives the same centre to every part placed in this
    // frame.
    m_Panel.Update(timeMs);
    const bool shown = m_Panel.IsVisible() && m_Created;
    // m_Scale is half the disc's size: 60 makes a disc 120 across.
    m_Disc.Place(PanelPlace().x, PanelPlace().y, m_Scale.x * 2.0f, m_Scale.y * 2.0f);
    m_Disc.SetVisible(shown);
    // Must come before the dots and the compass, which would otherwise be turned by the last
    // frame's camera.
    UpdateHeading();
    UpdateGribDots(timeMs, shown);
    UpdateCrateDots(shown);
    UpdateTelepadDots(shown);
    UpdateCompass(shown);
    return 0;
}

void ScannerHudEntity::UpdateHeading()
{
    XVector3 eye;
    float rightX = 1.0f, rightZ = 0.0f;
    ScannerCamera(&eye, &rightX, &rightZ);
    m_Map.SetCamera(eye, rightX, rightZ);
    // With the fallbacks, a point 200 away lies 10 from the centre, and the rim at 55 is reached
    // at a distance of 1100. A scale that is not finite becomes 0, which draws every finite point
    // at the centre.
    m_Map.distScale = ZNDataFloatOr("HUD.Scanner.DistScale", 0.05f);
    m_Map.radius = ZNDataFloatOr("HUD.Scanner.Radius", 55.0f);
    if (!std::isfinite(m_Map.distScale))
        m_Map.distScale = 0.0f;
    if (!std::isfinite(m_Map.radius) || m_Map.radius < 0.0f)
        m_Map.radius = 0.0f;
}

// The x and y are offsets from the scanner's centre, as ScannerMapping gives them.
void ScannerHudEntity::PlaceDot(HudQuad& dot, float x, float y, const XVector3& size, bool shown)
{
    dot.Place(PanelPlace().x + x, PanelPlace().y + y, size.x, size.y);
    dot.SetVisible(shown);
}

// Swaps the active Grib's dot between its team's colour and a pale one. Time is measured from the
// last call, so it may be called for one dot a frame only; a second call would see no time pass.
Color4ub ScannerHudEntity::FlashColour(int32_t team, uint32_t now)
{
    // The unsigned difference stays right when the millisecond counter wraps round to 0.
    const int32_t elapsed = int32_t(now - m_LastFlashTime);
    m_LastFlashTime = now;
    if (elapsed < m_FlashRemaining) {
        m_FlashRemaining -= elapsed;
        return m_ActiveColour;
    }
    // Overrun is not carried on: at 100 ms a frame and a rate of 250, the remainder goes 250, 150,
    // 50, and the swap comes after 300 ms.
    m_FlashRemaining = ZNDataIntOr("HUD.Scanner.FlashRate", 250);
    // m_Flash tells which colour comes next; it starts false, so the team's colour is the first.
    if (m_Flash) {
        m_ActiveColour = {200, 255, 255, 255};
        m_Flash = false;
    } else {
        m_ActiveColour = ScannerTeamColour(team);
        m_Flash = true;
    }
    return m_ActiveColour;
}

void ScannerHudEntity::UpdateGribDots(uint32_t now, bool shown)
{
    const int32_t active = ZNDataIntOr("ActiveGribIndex", -1);
    // The unsigned comparison also turns away the -1 that means no active Grib.
    const GribDataContainer* activeGrib = uint32_t(active) < uint32_t(kGribDots) ? ZNGetGribData(active) : nullptr;
    const int32_t activeTeam = activeGrib != nullptr ? int32_t(activeGrib->GetTeamIndex()) : -1;
    for (int32_t i = 0; i < kGribDots; ++i) {
        HudQuad& dot = m_GribDots[i];
        const GribDataContainer* grib = ZNGetGribData(i);
        const TeamDataContainer* team = grib != nullptr ? ZNGetTeamData(grib->GetTeamIndex()) : nullptr;
        // A Grib whose team record is missing is still drawn; one that is inactive, teleporting in
        // or of a surrendered team is hidden.
        if (grib == nullptr || !grib->GetActive() || (team != nullptr && team->GetSurrendered()) ||
            grib->GetTeleportIn()) {
            dot.SetVisible(false);
            continue;
        }
        float x = 0.0f, y = 0.0f;
        m_Map.Map(grib->GetPosition(), &x, &y);
        XVector3 size = m_DotScale;
        // Dots of the active team shrink by 1.4, from 6 to about 4.3.
        if (int32_t(grib->GetTeamIndex()) == activeTeam)
            size = size * (1.0f / 1.4f);
        PlaceDot(dot, x, y, size, shown);
        // FlashColour is called for the active Grib alone, which keeps it to one call a frame.
        dot.SetColour(i == active ? FlashColour(grib->GetTeamIndex(), now) : ScannerTeamColour(grib->GetTeamIndex()));
    }
}

// A quad belongs to a place in the list, not to a crate. When a crate leaves, the others may move
// to other quads, so colour and place are written anew each frame for every crate shown.
void ScannerHudEntity::UpdateCrateDots(bool shown)
{
    const GameLogicService* logic = GameLogicService::Get();
    const uint32_t count = logic != nullptr ? std::min(logic->GetCrateCount(), kScannerMostThings) : 0u;
    const size_t had = m_CrateDots.size();
    // Growing the vector can move its quads, so a reference taken through GetCrateDots must not be
    // kept past an Update. Only the added quads need Create.
    m_CrateDots.resize(count);
    for (size_t i = had; i < count; ++i)
        (void)m_CrateDots[i].Create(kScannerMarkBin);
    for (uint32_t i = 0; i < count; ++i) {
        HudQuad& dot = m_CrateDots[i];
        BaseTask* task = logic->GetCrate(i);
        const CrateLogicEntity* crate = task != nullptr && task->GetClass()->IsDerivedFrom(&CrateLogicEntity::sClass)
                                            ? static_cast<CrateLogicEntity*>(task)
                                            : nullptr;
        // An entry that is no crate keeps its quad, hidden, so that quads and list entries stay in
        // step.
        if (crate == nullptr || !crate->IsRadarVisible()) {
            dot.SetVisible(false);
            continue;
        }
        float x = 0.0f, y = 0.0f;
        m_Map.Map(crate->GetPosition(), &x, &y);
        // A kind outside 0 to 5 takes the first colour, which keeps the index inside the table.
        dot.SetColour(kScannerThingColours[uint32_t(crate->GetType()) < 6u ? crate->GetType() : 0]);
        PlaceDot(dot, x, y, m_CrateScale, shown);
    }
}

// Works as the crate dots do, with the crates' size, but a telepad has no radar flag: each one in
// the list is drawn.
void ScannerHudEntity::UpdateTelepadDots(bool shown)
{
    const GameLogicService* logic = GameLogicService::Get();
    const uint32_t count = logic != nullptr ? std::min(logic->GetTelepadCount(), kScannerMostThings) : 0u;
    const size_t had = m_TelepadDots.size();
    m_TelepadDots.resize(count);
    for (size_t i = had; i < count; ++i)
        (void)m_TelepadDots[i].Create(kScannerMarkBin);
    for (uint32_t i = 0; i < count; ++i) {
        HudQuad& dot = m_TelepadDots[i];
        BaseTask* task = logic->GetTelepad(i);
        const TelepadLogicEntity* pad = task != nullptr && task->GetClass()->IsDerivedFrom(&TelepadLogicEntity::sClass)
                                            ? static_cast<TelepadLogicEntity*>(task)
                                            : nullptr;
        if (pad == nullptr) {
            dot.SetVisible(false);
            continue;
        }
        float x = 0.0f, y = 0.0f;
        m_Map.Map(pad->GetPosition(), &x, &y);
        dot.SetColour(kScannerThingColours[5]);
        PlaceDot(dot, x, y, m_CrateScale, shown);
    }
}

void ScannerHudEntity::UpdateCompass(bool shown)
{
    // The ring lies inside the disc: 0.77 of a half size of 60 is 46.2.
    const float r = 0.77f * m_Scale.x;
    for (int32_t d = 0; d < kLetters + kMarks; ++d) {
        float x = 0.0f, y = 0.0f, angle = 0.0f;
        m_Map.MapCompass(kScannerDirections[d][0], kScannerDirections[d][1], r, &x, &y, &angle);
        if (d < kLetters) {
            // Letters are lowered by half a mark's size: 4 units for a mark size of 8, with a text
            // size of 11.2.
            m_Letters[d].Place(PanelPlace().x + x, PanelPlace().y + y - m_MarksScale.y * 0.5f, m_MarksScale.y * 1.4f);
            m_Letters[d].SetVisible(shown);
            continue;
        }
        const int32_t k = d - kLetters;
        m_MarkAngles[k] = angle;
        // Marks 1, 4, 7 and 10 are the diagonals of the direction table and get the full 8; the
        // others get 4.
        const float w = k % 3 == 1 ? m_MarksScale.x : m_MarksScale.x / 2.0f;
        m_Marks[k].Place(PanelPlace().x + x, PanelPlace().y + y, w, w);
        m_Marks[k].SetVisible(shown);
        // The shadow lies one unit to the right of its mark and one below.
        m_MarkShadows[k].Place(PanelPlace().x + x + 1.0f, PanelPlace().y + y - 1.0f, w, w);
        m_MarkShadows[k].SetVisible(shown);
    }
}

// m_Position is the resting place and never moves with the slide; the panel's offset is added
// afresh on each call.
XVector3 ScannerHudEntity::PanelPlace() const
{
    return {m_Position.x + m_Panel.GetOffsetX(), m_Position.y + m_Panel.GetOffsetY(), m_Position.z};
}
