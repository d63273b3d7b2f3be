/*
 * Draws one team's energy line from bitmap pieces, a flag mesh and a text line. Initialise makes
 * and scales the pieces; the setters and StepEnergy change the state and most of them call Layout,
 * which turns that state into positions, sizes and visibility. Update sets the name's colour,
 * decides whether the panel is wanted, advances its slide and lays out again, so a changed data
 * value shows on the next update. The bar picture is shared between lines, and each team slot
 * writes its fill to a frame of its own. A missing piece, flag or display is skipped while the
 * state goes on.
 */
#include "code/brantle/hud/EnergyBarEntity.h"

#include "code/brantle/data/access/ZNAllianceColours.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/world/FlagDataContainer.h"
#include "code/brantle/graphics/FlagModel.h"
#include "code/brantle/hud/EnergyBarManagerEntity.h"
#include "code/brantle/hud/HudTweakValues.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(EnergyBarEntity, Entity)

namespace {

// The bar picture's frames in 1/256 of the image, from its top-left corner: the plate, the four
// slots' fills, the lower and the right shadow and the end marker.
constexpr float kEnergyBarFrames[EnergyBarEntity::kFrames][4] = {
    {6, 2, 244, 49},   {6, 53, 244, 49}, {6, 104, 244, 49}, {6, 155, 244, 49},
    {6, 206, 244, 49}, {6, 45, 244, 5},  {245, 2, 5, 44},   {57, 5, 1, 1},
};
// The row of the picture holding each allied group's bar.
constexpr float kEnergyBarGroupRows[4] = {104, 53, 206, 155};
// Indexed by Piece, so the order must follow that enum.
constexpr uint8_t kEnergyBarBins[] = {32, 31, kDefaultSceneBin, kDefaultSceneBin, 33, 34};
constexpr uint8_t kEnergyBarNameBin = 31;
// The flag model's width right of its pole, in its own units (the cloth's far edge).
constexpr float kEnergyBarFlagWidth = 1.45f;

// Both the kind and the class are checked before the cast. Callers take null as no picture and
// skip their frame work.
XBitmapDescriptor* EnergyBarBitmap(const char* name)
{
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found = manager != nullptr ? manager->FindResource(name) : nullptr;
    if (found == nullptr || found->GetKind() != kResourceKindBitmap ||
        !static_cast<XBaseResourceDescriptor*>(found)->GetClass()->IsDerivedFrom(&XBitmapDescriptor::sClass))
        return nullptr;
    return static_cast<XBitmapDescriptor*>(found);
}

// The rectangle is x, y, width and height. The one starting at 6, 53 with size 244 by 49 gets a
// vertical coordinate of 1 - 53/256 - 49/256, about 0.602. A frame beyond the picture's count is
// ignored, as the arrays would be overrun.
void EnergyBarWriteFrame(XBitmapDescriptor* bitmap, uint32_t frame, const float (&rect)[4])
{
    ZefVec2f* coords = bitmap->GetFrameCoords();
    ZefVec2f* sizes = bitmap->GetFrameSizes();
    if (coords == nullptr || sizes == nullptr || frame >= bitmap->GetFrameCount())
        return;
    // Fractions of the image, the vertical origin at the bottom.
    coords[frame] = {rect[0] / 256.0f, 1.0f - rect[1] / 256.0f - rect[3] / 256.0f};
    sizes[frame] = {rect[2] / 256.0f, rect[3] / 256.0f};
}

bool EnergyBarTextIs(const char* name, const char* wanted)
{
    const char* text = nullptr;
    return ZefSucceeded(ZNGetDataString(name, &text)) && text != nullptr && std::strcmp(text, wanted) == 0;
}

// A slot outside the four teams gives null, which Update takes as no switch to consult, not as
// hidden.
const char* EnergyBarVisibleName(int32_t slot)
{
    static const char* const kNames[EnergyBarEntity::kTeams] = {
        "HUD.Energy.Visible.Team00", "HUD.Energy.Visible.Team01", "HUD.Energy.Visible.Team02",
        "HUD.Energy.Visible.Team03"};
    return slot >= 0 && slot < EnergyBarEntity::kTeams ? kNames[slot] : nullptr;
}

float EnergyBarHeight()
{
    return HudPositiveFloat("HUD.Energy.BarHeight", 9.0f, 60.0f);
}

// Where the first line stands when it is in place.
XVector3 EnergyBarOnScreen()
{
    return HudScreenVector("HUD.Energy.OnScreen", {-40.0f, -150.0f, 0.0f});
}

} // namespace

ZefResult EnergyBarEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        for (ZefPtr<XGraphicalInstanceCore>& piece : m_Pieces)
            piece.Reset();
        m_Flag.Reset();
        m_Name.Release();
    }
    return Entity::HandleMessage(message);
}

void EnergyBarEntity::Initialise()
{
    // Read once here: it picks the bar picture and whether the icon is made, so a later change of
    // the game type does not reach a living line.
    m_Destruction = EnergyBarTextIs("GameOver.SubGameType", "Destruction");
    m_Bitmap = m_Destruction ? "HUD.HealthBarBrick" : "HUD.HealthBar";
    m_MaxLength = HudPositiveFloat("HUD.Energy.MaxLength", 150.0f, 600.0f);
    if (XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager())
        for (int32_t piece = 0; piece < kPieces; ++piece) {
            const char* name = piece == kDestructIcon ? "HUD.DestructIcon" : m_Bitmap.c_str();
            if (piece == kDestructIcon && !m_Destruction)
                continue;
            ZefPtr<XGraphicalInstanceCore> made;
            // Only bitmap instances are kept, because later code casts the bar's pieces to
            // XBitmapInstance without asking again.
            if (ZefSucceeded(resources->CreateInstance(name, made.Put(), kEnergyBarBins[piece], false)) && made &&
                made->GetKind() == kResourceKindBitmap)
                m_Pieces[size_t(piece)] = made; // a picture the data lacks leaves that piece out
        }
    // The first line to find another frame count cuts up the shared picture. Later lines find
    // kFrames already there and leave it alone, so they do not overwrite the fills that other
    // teams have written.
    if (XBitmapDescriptor* bitmap = EnergyBarBitmap(m_Bitmap.c_str());
        bitmap != nullptr && bitmap->GetFrameCount() != kFrames && ZefSucceeded(bitmap->SetFrameCount(kFrames)))
        for (uint32_t frame = 0; frame < kFrames; ++frame)
            EnergyBarWriteFrame(bitmap, frame, kEnergyBarFrames[frame]);
    if (XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager()) {
        ZefPtr<XGraphicalInstanceCore> flag;
        if (ZefSucceeded(resources->CreateInstance(kFlagModelMesh, flag.Put(), kDefaultSceneBin, false)) && flag &&
            flag->GetKind() == kResourceKindMesh) {
            m_Flag = flag; // data without the flag model shows the line without it
            // The team's tint and picture go on the cloth; the pole keeps its colour.
            (void)FlagModelTintClothOnly(static_cast<XMeshInstance*>(flag.Get())); // no cloth: tinted whole
            (void)m_Flag->SetScale(HudPositiveFloat("HUD.Energy.FlagXScale", 8.0f, 60.0f),
                                   HudPositiveFloat("HUD.Energy.FlagYScale", 8.0f, 60.0f), 1.0f, false);
        }
    }
    // In Piece order. The fill starts on the plate's frame 0 until Layout knows its team and moves
    // it to frames 1 to 4; the icon has a picture of its own and is skipped.
    const uint8_t frames[kPieces] = {0, 0, 5, 6, 7, 0};
    for (int32_t piece = 0; piece < kPieces; ++piece)
        if (m_Pieces[size_t(piece)] && piece != kDestructIcon)
            (void)static_cast<XBitmapInstance*>(m_Pieces[size_t(piece)].Get())->SetFrame(frames[piece]);
    for (Piece shadow : {kLowerShadow, kRightShadow})
        if (m_Pieces[shadow])
            (void)static_cast<XBitmapInstance*>(m_Pieces[shadow].Get())->SetColor({0, 0, 0, 128});
    const float h = EnergyBarHeight(), m = m_MaxLength;
    // Scales act as half extents, hence the halves: Layout centres a piece this far from its
    // edges. At the default height of 9 the lower shadow comes to 9 / 49 * 2.5, about 0.46, which
    // the floor below raises to 0.5; the floor also keeps the end marker from vanishing or turning
    // over when the bar is 4 high or less.
    const float scales[kPieces][2] = {{m / 2.0f, h / 2.0f},         {m / 2.0f, h / 2.0f},
                                      {m / 2.0f, h / 49.0f * 2.5f}, {m / 244.0f * 2.5f, h / 49.0f * 22.0f},
                                      {1.0f, h / 2.0f - 2.0f},      {h / 2.0f + 2.0f, h / 2.0f + 2.0f}};
    for (int32_t piece = 0; piece < kPieces; ++piece)
        if (m_Pieces[size_t(piece)])
            (void)m_Pieces[size_t(piece)]->SetScale(scales[piece][0], std::fmax(scales[piece][1], 0.5f), 1.0f, false);
    m_Name.EndAtPosition();                 // names end just before the bar, however long
    (void)m_Name.Create(kEnergyBarNameBin); // without a display the line still keeps its state
    m_Panel.Attach("EnergyBar");
    // The line starts unwanted; Update asks for it once there is energy to show and the manager
    // has the bars up.
    m_Panel.SetWanted(false);
    m_Panel.SetSlideFromPlace(EnergyBarOnScreen().x);
    Layout();
}

// Returns x and writes y, both with the panel's slide added. Rows go downwards: row 2 at the
// default spacing of 13 stands 26 below the first line, at -176 before the slide.
float EnergyBarEntity::Holder(float* y) const
{
    const XVector3 place = EnergyBarOnScreen();
    const float spacing = HudClampedFloat("HUD.Energy.BarSpacing", 13.0f, 0.0f, 120.0f);
    *y = place.y - float(m_Row) * spacing + m_Panel.GetOffsetY();
    return place.x + m_Panel.GetOffsetX();
}

void EnergyBarEntity::SetRow(int32_t row)
{
    m_Row = row < 0 ? 0 : row > 64 ? 64 : row; // far rows only ever hide a line
    Layout();
}

void EnergyBarEntity::SetTeam(int32_t team)
{
    const TeamDataContainer* t = team >= 0 && team < kTeams ? ZNGetTeamData(team) : nullptr;
    // A valid slot without a record falls back to group 0, while a slot out of range gives -1 and
    // changes nothing.
    const int32_t group = t != nullptr ? int32_t(t->m_AlliedGroup) : (team >= 0 && team < kTeams ? 0 : -1);
    if (group == m_ColourGroup || group < 0)
        return;
    m_ColourGroup = group;
    m_TeamSlot = team;
    // The slot must be stored first, since RestoreColours looks the colours up by m_TeamSlot.
    RestoreColours();
    m_FillVisible = true;
    // Without its flag picture the flag is tinted per line: the HUD has no lights to colour it by.
    Color4ub colour{255, 255, 255, 255};
    (void)ZNGetTeamAllianceColour(&colour, team); // none: the flag stays white
    if (m_Flag && !m_FlagPicture)
        (void)static_cast<XMeshInstance*>(m_Flag.Get())
            ->SetConstantColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f);
    Layout();
}

void EnergyBarEntity::SetScale(float s)
{
    // A scale that is zero, negative or not finite becomes 1, so GetLength cannot turn negative or
    // lose its bar through it.
    m_Scale = std::isfinite(s) && s > 0.0f ? s : 1.0f;
    Layout();
}

void EnergyBarEntity::SetName(const std::string& name)
{
    m_Name.SetText(name);
    Layout();
}

std::string EnergyBarEntity::FlagFile(int32_t team)
{
    const TeamDataContainer* t = team >= 0 && team < kTeams ? ZNGetTeamData(team) : nullptr;
    XContainer* record = nullptr;
    // The record is found by name, so its class is checked before the cast; a missing record,
    // another class or an empty picture name all end at the default file.
    if (t != nullptr && !t->m_FlagGfxName.IsEmpty() &&
        ZefSucceeded(ZNGetDataContainer(t->m_FlagGfxName.c_str(), &record)) && record != nullptr &&
        record->GetClass()->IsDerivedFrom(&FlagDataContainer::sClass)) {
        const XString& picture = static_cast<const FlagDataContainer*>(record)->m_TargaName;
        if (!picture.IsEmpty())
            return std::string(picture.c_str()) + ".tga";
    }
    return "UK.tga";
}

void EnergyBarEntity::SetFlag(int32_t team)
{
    // Stored before the checks below, so GetFlagFile answers even when there is no mesh.
    m_FlagFile = FlagFile(team);
    // Each team's flag waves a little out of step with the others'.
    static const float kSpeeds[kTeams] = {1.05f, 1.0f, 1.1f, 1.02f};
    static const float kDelays[kTeams] = {0.2f, 0.0f, 0.1f, 0.3f};
    if (!m_Flag || team < 0 || team >= kTeams)
        return;
    auto* flag = static_cast<XMeshInstance*>(m_Flag.Get());
    // Each team slot has a picture resource of its own that takes the team's flag; the bar holds
    // an instance of it so that it stays loaded.
    char placeholder[32];
    std::snprintf(placeholder, sizeof placeholder, "FE.FlagPlaceholder%d", int(team));
    ZefPtr<XGraphicalInstanceCore> holder;
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    XBitmapDescriptor* picture = nullptr;
    // Each step relies on the one before: the instance is made, its descriptor found, the team's
    // image put in, and only then is the mesh given the picture. m_FlagPicture is set only when
    // all of them succeed, and from then on SetTeam leaves the tint alone.
    if (resources != nullptr &&
        ZefSucceeded(resources->CreateInstance(placeholder, holder.Put(), kDefaultSceneBin, false)) && holder &&
        (picture = EnergyBarBitmap(placeholder)) != nullptr &&
        ZefSucceeded(picture->ReplaceImage(m_FlagFile.c_str())) &&
        ZefSucceeded(FlagModelWearPicture(flag, placeholder))) {
        (void)holder->SetVisible(false); // it only keeps the picture loaded: never drawn itself
        m_FlagPicture = holder;
        // The picture carries the flag's colours: no team tint over it.
        (void)flag->SetConstantColor(1.0f, 1.0f, 1.0f, 1.0f);
    } // data without the picture keeps the flag as it was
    (void)flag->StopAnim(-1);
    int32_t handle = -1;
    if (ZefSucceeded(flag->PlayAnim("Go", &handle, 1.0f / kSpeeds[team], kDelays[team], 0.0f, true, false)))
        (void)flag->SetAnimLooping(handle, true);
}

bool EnergyBarEntity::StepEnergy()
{
    const float d = m_Displayed - m_Target;
    const float rate = ZNDataFloatOr("HUD.Energy.DecreaseRate", 1.0f);
    bool there = true;
    // With a rate of 1, a shown 100 and a target of 98.5, the first call gives 99 and returns
    // false; the next finds 0.5 left, less than the rate, so it jumps to 98.5 and returns true. A
    // rise, a gap under 0.3 or an unusable rate also jumps, so a caller waiting for true is not
    // held up by bad data. The step is per call and takes no account of time.
    if (std::isfinite(d) && std::fabs(d) >= 0.3f && d >= 0.0f && std::isfinite(rate) && rate > 0.0f && rate <= d) {
        m_Displayed -= rate;
        there = false;
    } else
        m_Displayed = std::isfinite(m_Target) ? m_Target : 0.0f;
    Layout();
    return there;
}

void EnergyBarEntity::SetFlashing(bool on)
{
    if (!on)
        RestoreColours();
    m_Flashing = on;
}

void EnergyBarEntity::SetNameColours(const Color4ub& top)
{
    m_NameColour = top;
    m_Name.SetColours(top, {0, 0, 0, 255});
}

// Falls back from the team's text colour to its alliance colour and then to white. It also stamps
// m_LastFlash: Update calls it on each pass while the name is not flashing, so a blink that starts
// later opens with a full plain half instead of turning white at once.
void EnergyBarEntity::RestoreColours()
{
    Color4ub top{255, 255, 255, 255}, bottom{0, 0, 0, 255};
    if (m_TeamSlot >= 0 && ZefFailed(ZNGetTeamTextColours(m_TeamSlot, &top, &bottom)))
        (void)ZNGetTeamAllianceColour(&top, m_TeamSlot); // none either: white
    SetNameColours(top);
    if (const TaskManager* tasks = ZefGetTaskManager())
        m_LastFlash = tasks->GetCurrentTime();
}

// Energy times scale, held between 0 and m_MaxLength: 200 at a scale of 0.5 is 100 long, and
// anything over the maximum just fills the bar.
float EnergyBarEntity::GetLength() const
{
    const float length = m_Scale * m_Displayed;
    return std::isfinite(length) ? std::fmax(0.0f, std::fmin(m_MaxLength, length)) : 0.0f;
}

float EnergyBarEntity::GetFillShare() const
{
    return m_MaxLength > 0.0f ? GetLength() / m_MaxLength : 0.0f;
}

void EnergyBarEntity::PlacePiece(Piece piece, float x, float y)
{
    if (m_Pieces[piece])
        (void)m_Pieces[piece]->SetPosition(x, y, 0.0f, false);
}

void EnergyBarEntity::Layout()
{
    if (XBitmapDescriptor* bitmap = EnergyBarBitmap(m_Bitmap.c_str());
        bitmap != nullptr && m_TeamSlot >= 0 && m_TeamSlot < kTeams && m_ColourGroup >= 0 && m_ColourGroup < 4) {
        // The fill's frame is cut to the share shown, so the picture is cropped and not squeezed:
        // a length of 100 out of 150 takes about 162.7 of the 244 columns. Team slot 2 writes
        // frame 3, because frame 0 is the plate.
        const float rect[4] = {6.0f, kEnergyBarGroupRows[m_ColourGroup], GetFillShare() * 244.0f, 49.0f};
        EnergyBarWriteFrame(bitmap, uint32_t(m_TeamSlot + 1), rect);
        if (m_Pieces[kFill])
            (void)static_cast<XBitmapInstance*>(m_Pieces[kFill].Get())->SetFrame(uint8_t(m_TeamSlot + 1));
    }
    const float h = EnergyBarHeight(), m = m_MaxLength, length = GetLength();
    // The tiny minimum keeps the scale above zero; an empty fill is hidden further down anyway.
    if (m_Pieces[kFill])
        (void)m_Pieces[kFill]->SetScale(std::fmax(length, 0.01f) / 2.0f, h / 2.0f, 1.0f, false);
    float y = 0.0f;
    const float x = Holder(&y);
    const float bar = x + HudClampedFloat("HUD.Energy.BarXOffset", 40.0f, -320.0f, 320.0f);
    // The shadows' half extents, worked out as in Initialise apart from its 0.5 floor; the two
    // places must change together. They put the lower strip's bottom edge 1.5 below the bar and
    // the right strip's outer edge 2 beyond it.
    const float t = h / 49.0f * 2.5f, k = h / 49.0f * 22.0f, w = m / 244.0f * 2.5f;
    // Centring the fill at half its length keeps its left edge fixed at the bar's start while it
    // shrinks.
    PlacePiece(kFill, bar + length / 2.0f, y);
    PlacePiece(kBackground, bar + m / 2.0f, y);
    PlacePiece(kLowerShadow, bar + m / 2.0f + 2.0f, y - h / 2.0f + t - 1.5f);
    PlacePiece(kRightShadow, bar + m - w + 2.0f, y + h / 2.0f - k - 1.5f);
    PlacePiece(kEndMarker, bar + length, y);
    PlacePiece(kDestructIcon, bar + length, y);
    // The flag stands just before the bar and the name ends before the flag, so that neither
    // covers the other whatever the name's length.
    float nameEnd = x + HudClampedFloat("HUD.Energy.TextXOffset", 34.0f, -320.0f, 320.0f);
    if (m_Flag) {
        // By default the bar starts at x + 40 and the cloth is 1.45 * 8 = 11.6 wide, so the pole
        // stands at x + 27.4 and the cloth ends 1 before the bar. The name then ends at x + 24.4
        // instead of x + 34.
        const float flagX = bar - kEnergyBarFlagWidth * HudPositiveFloat("HUD.Energy.FlagXScale", 8.0f, 60.0f) - 1.0f;
        (void)m_Flag->SetPosition(flagX, y, 0.0f, false);
        nameEnd = std::fmin(nameEnd, flagX - 3.0f);
    }
    // Names wider than the limit are narrowed across, never lowered.
    const float textScale = HudPositiveFloat("HUD.Energy.TextScale", 13.0f, 60.0f);
    const float width = HudTextLine::MeasureText(m_Name.GetText().c_str());
    // A name measuring 20 gets 150 / 20 = 7.5 across instead of 13 and so fills the limit exactly;
    // one measuring 10 keeps 13. An empty name measures nothing and must not be divided by.
    const float across = width > 0.0f ? std::fmin(textScale, kNameWidth / width) : textScale;
    m_Name.PlaceSqueezed(nameEnd, y + h / 2.0f, across, textScale);
    const bool shown = m_Panel.IsVisible();
    m_Name.SetVisible(shown);
    for (int32_t piece = 0; piece < kPieces; ++piece)
        if (m_Pieces[size_t(piece)])
            (void)m_Pieces[size_t(piece)]->SetVisible(shown && (piece != kFill || (m_FillVisible && length > 0.0f)));
    if (m_Flag)
        (void)m_Flag->SetVisible(shown);
}

int32_t EnergyBarEntity::Update(uint32_t timeMs)
{
    // While flashing, the name keeps its team colour for the first 250 ms after m_LastFlash, then
    // is white until more than 500 ms have passed, when the colours are read again and the period
    // restarts.
    if (!m_Flashing)
        RestoreColours();
    else if (timeMs > m_LastFlash + 500u) {
        m_LastFlash = timeMs;
        Color4ub top{255, 255, 255, 255}, bottom{0, 0, 0, 255};
        if (m_TeamSlot >= 0 && ZefFailed(ZNGetTeamTextColours(m_TeamSlot, &top, &bottom)))
            (void)ZNGetTeamAllianceColour(&top, m_TeamSlot);
        SetNameColours(top);
    } else if (timeMs >= m_LastFlash + 250u)
        SetNameColours({255, 255, 255, 255}); // the name blinks with a 500 ms period
    const char* visible = EnergyBarVisibleName(m_TeamSlot);
    const EnergyBarManagerEntity* manager = EnergyBarManagerEntity::GetInstance();
    // The target counts here, not the displayed energy, so a line whose target has reached zero is
    // no longer wanted even while its bar is still running down.
    m_Panel.SetWanted(m_Target > 0.0f && (visible == nullptr || ZNDataIntOr(visible, 1) != 0) && manager != nullptr &&
                      manager->AreBarsUp());
    // The panel moves before Layout, which reads its offsets and visibility; the other way round
    // the line would be drawn one update behind its slide.
    m_Panel.Update(timeMs);
    Layout();
    return 0;
}
