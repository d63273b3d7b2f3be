/*
 * Shows a title and wrapped help text for the weapon highlighted in the weapon panel. Open and
 * close messages feed counters that Update works off beat by beat, opens before closes; a close
 * message also acts at once on an open panel. Update polls the highlight and, when it changes,
 * calls Refresh, which goes from weapon id to data names, to the shared help value and on to the
 * text lines. Open builds the parts the first time, and clean-up releases them.
 */
#include "code/brantle/hud/ZNWeaponHelpPanelLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMatchSchedule.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/hud/CommentLineSplit.h"
#include "code/brantle/hud/ZNWeaponPanelLogicEntity.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(ZNWeaponHelpPanelLogicEntity, LogicEntity)
// Its timed updates are the presentation's (the lobby's), not the match's schedule.
ZN_LEAVE_OUT_OF_MATCH_SCHEDULE(ZNWeaponHelpPanelLogicEntity)

namespace {

ZNWeaponHelpPanelLogicEntity* s_WeaponHelpPanel = nullptr;

constexpr uint8_t kWeaponHelpBackBin = 32;
constexpr uint8_t kWeaponHelpTextBin = 35;
// The panel's middle on the 640 x 480 screen (left of the weapon panel) and its half sizes.
constexpr float kWeaponHelpX = -95.0f;
constexpr float kWeaponHelpY = -46.0f;
constexpr float kWeaponHelpHalfWidth = 90.3f;
constexpr float kWeaponHelpHalfHeight = 94.6f;
constexpr float kWeaponHelpLineScale = 13.0f;
constexpr Color4ub kWeaponHelpTitleColour{255, 241, 120, 255};

bool WeaponHelpString(const char* name, std::string* text)
{
    const char* found = nullptr;
    if (ZefFailed(ZNGetDataString(name, &found)) || found == nullptr)
        return false;
    *text = found;
    return true;
}

} // namespace

ZNWeaponHelpPanelLogicEntity::ZNWeaponHelpPanelLogicEntity()
{
    s_WeaponHelpPanel = this;
}

ZNWeaponHelpPanelLogicEntity::~ZNWeaponHelpPanelLogicEntity()
{
    // A newer panel may have taken the pointer by now, so it is cleared only when it still names
    // this one.
    if (s_WeaponHelpPanel == this)
        s_WeaponHelpPanel = nullptr;
}

ZNWeaponHelpPanelLogicEntity* ZNWeaponHelpPanelLogicEntity::Get()
{
    return s_WeaponHelpPanel;
}

ZefResult ZNWeaponHelpPanelLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "WeaponHelpPanel.Open", &m_OpenInterest); // unknown names are logged
        (void)ZNRegisterInterest(this, "WeaponHelpPanel.Close", &m_CloseInterest);
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        // Close still writes to the text lines and the frame, so it comes before their release.
        if (m_Open)
            Close();
        m_Back.Release();
        m_Divider.Release();
        m_Title.Release();
        for (HudTextLine& line : m_Lines)
            line.Release();
        // With this cleared, a later Open would create the parts again instead of showing released
        // ones.
        m_Built = false;
        if (s_WeaponHelpPanel == this)
            s_WeaponHelpPanel = nullptr;
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_OpenInterest)) {
        // Held at the top of the counter: wrapping from 255 to 0 would lose the queued requests.
        if (m_PendingOpens < UINT8_MAX)
            ++m_PendingOpens;
    } else if (ZNIsInterestMessage(message, m_CloseInterest)) {
        if (m_Open) {
            // The panel shuts now, and the count makes the next beat close once more. Update runs
            // opens before closes, so an open request that was still queued cannot leave the panel
            // up.
            if (m_PendingCloses < UINT8_MAX)
                ++m_PendingCloses;
            Close();
        } else {
            m_PendingOpens = 0; // closing before it opened cancels the opening
        }
    }
    return LogicEntity::HandleMessage(message);
}

int32_t ZNWeaponHelpPanelLogicEntity::Update(uint32_t)
{
    if (m_Open) {
        const ZNWeaponPanelLogicEntity* panel = ZNWeaponPanelLogicEntity::Get();
        const int32_t id = panel != nullptr ? panel->GetHighlightedWeapon() : int32_t(kWeaponUndefined);
        // Refresh runs on a change of weapon and not on each beat, which spares the text lookups
        // and line splitting while the highlight rests.
        if (id != m_Shown) {
            m_Shown = id;
            Refresh();
        }
    }
    // This follows the highlight check, so a panel opened here first shows the weapon in m_Shown,
    // and the next beat brings it up to the current highlight.
    if (m_PendingOpens > 0) {
        Open();
        --m_PendingOpens;
    }
    if (m_PendingCloses > 0) {
        Close();
        --m_PendingCloses;
    }
    return kUpdateMs;
}

void ZNWeaponHelpPanelLogicEntity::Build()
{
    if (m_Built)
        return;
    (void)m_Back.Create(kWeaponHelpBackBin); // without a display every part still keeps its state
    // The communication panel's frame round the help, outside the size asked for.
    m_Back.Build(kWeaponHelpHalfWidth, kWeaponHelpHalfHeight, false);
    m_Back.SetPosition(kWeaponHelpX, kWeaponHelpY);
    (void)m_Divider.Create(kWeaponHelpTextBin);
    m_Divider.SetColour({200, 170, 90, 255});
    m_Divider.Place(kWeaponHelpX, kWeaponHelpY + 48.0f, 2.0f * kWeaponHelpHalfWidth - 20.0f, 3.0f); // under the title
    (void)m_Title.Create(kWeaponHelpTextBin);
    m_Title.SetColours(kWeaponHelpTitleColour, {255, 255, 255, 255});
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        (void)m_Lines[i].Create(kWeaponHelpTextBin);
        // The lines step down by 20 from y = -10 to -130 for the seventh, which stays above the
        // panel's lower edge at -46 - 94.6 = -140.6.
        m_Lines[i].Place(kWeaponHelpX, kWeaponHelpY + 36.0f - 20.0f * float(i), kWeaponHelpLineScale);
        m_Lines[i].SetColours({255, 255, 255, 255}, {190, 210, 230, 255});
    }
    m_Shown = kWeaponUndefined;
    m_Built = true;
}

void ZNWeaponHelpPanelLogicEntity::Open()
{
    if (m_Open)
        return;
    Build();
    m_Back.SetVisible(true);
    m_Divider.SetVisible(true);
    m_Title.SetVisible(true);
    Refresh();
    m_Open = true;
}

void ZNWeaponHelpPanelLogicEntity::Close()
{
    if (!m_Open)
        return;
    m_Open = false;
    (void)ZNSetDataString("ZND.WeaponHelpText", "");
    ShowHelpText(std::string());
    m_Back.SetVisible(false);
    m_Divider.SetVisible(false);
    m_Title.SetVisible(false);
}

// Starts from the general title and replaces it with the weapon's name when the weapon panel says
// that weapon can be chosen. The help text goes through the data value and is read back from
// there, so the screen and the value agree.
void ZNWeaponHelpPanelLogicEntity::Refresh()
{
    std::string title;
    if (!WeaponHelpString("Text.WeaponHelpTitle", &title))
        title.clear();
    std::string name;
    const ZNWeaponPanelLogicEntity* panel = ZNWeaponPanelLogicEntity::Get();
    if (panel != nullptr && panel->GetAvailableWeaponName(m_Shown, &name)) {
        title = name;
        char id[64];
        const char* enumerator =
            m_Shown == kWeaponFactoryWeapon ? "kWeaponSecretWeapon" : ZnWeaponName(uint32_t(m_Shown));
        ZNFormatString(id, sizeof(id), "HelpText.%s%d", enumerator != nullptr ? enumerator : "", 0);
        std::string help;
        if (WeaponHelpString(id, &help))
            (void)ZNSetDataString("ZND.WeaponHelpText", help.c_str()); // a missing help leaves the last one
    } else {
        (void)ZNSetDataString("ZND.WeaponHelpText", "");
    }
    const float measured = HudTextLine::MeasureText(title.c_str());
    // Fits the title into 164 units: a measure of 10 gives scale 16.4, while a measure of 5 would
    // give 32.8 and is held to 20. An empty title measures nothing and must not be divided by.
    const float scale = measured > 0.0f ? std::clamp(164.0f / measured, 2.0f, 20.0f) : 20.0f;
    m_Title.SetText(title);
    m_Title.Place(kWeaponHelpX, kWeaponHelpY + 70.0f, scale);
    std::string shown;
    (void)WeaponHelpString("ZND.WeaponHelpText", &shown);
    ShowHelpText(shown);
}

// Splits the text at a width of 2 * 90.3 - 16 = 164.6. Lines past the seventh are dropped, and
// unused lines are emptied and hidden, so an empty text clears the whole block.
void ZNWeaponHelpPanelLogicEntity::ShowHelpText(const std::string& text)
{
    std::vector<std::string> lines;
    if (!text.empty())
        (void)CommentSplitLines(text, 2.0f * kWeaponHelpHalfWidth - 16.0f, kWeaponHelpLineScale, CommentFontMeasure(),
                                &lines);
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        m_Lines[i].SetText(i < lines.size() ? lines[i] : std::string());
        m_Lines[i].SetVisible(i < lines.size());
    }
}
