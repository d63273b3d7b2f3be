/*
 * Turns a briefing descriptor into a paged text box and runs it from input and time.
 * SetDescription has to come before Initialise, which resolves the icon, text and prompt once and
 * then computes the box from their sizes. After that HandleInput arms the box and turns pages,
 * while Advance moves the prompt's pulse and, when the last page has been passed, posts the
 * descriptor's actions. The two sides meet in m_Finishing: input sets it, and the next Advance
 * turns it into m_Done.
 */
#include "code/brantle/frontend/ZNFE_BriefingEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_GfxTables.h"
#include "code/brantle/frontend/ZNFE_MenuGraphic.h"
#include "code/brantle/frontend/ZNFE_MenuMessages.h"
#include "code/brantle/frontend/ZNFE_TextExpansion.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"

#include <cmath>
#include <cstring>

namespace {

// Fallback shared by the boxes whose m_Measure is still null, so text can be wrapped and the
// prompt sized without a font.
const ZNFE_MonospaceMeasure s_BriefingMonospace;

} // namespace

ZNFE_BriefingEntity::ZNFE_BriefingEntity() = default;

ZNFE_BriefingEntity::~ZNFE_BriefingEntity() = default;

// A descriptor of another class leaves m_Desc null, yet the base still receives it. The methods
// here therefore test m_Desc before use, or run only after Initialise has accepted it.
void ZNFE_BriefingEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    m_Desc = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_BriefingDesc::sClass)
                 ? static_cast<ZNFE_BriefingDesc*>(descriptor)
                 : nullptr;
    ZNFE_BaseNavItem::SetDescription(descriptor);
}

const char* ZNFE_BriefingEntity::GetFontName() const
{
    return m_Desc != nullptr ? m_Desc->m_Briefing_Font.c_str() : "";
}

const char* ZNFE_BriefingEntity::GetLineAnimation() const
{
    return m_Desc != nullptr ? ZNFE_GetTextAnimName(uint32_t(m_Desc->m_Briefing_TextAnim)) : "";
}

bool ZNFE_BriefingEntity::IsA(const char* className) const
{
    return (className != nullptr && std::strcmp(className, "ZNFE_BriefingEntity") == 0) ||
           ZNFE_BaseNavItem::IsA(className);
}

bool ZNFE_BriefingEntity::ResourceExists(const std::string& reference) const
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr || reference.empty())
        return false;
    // Without a colon rfind gives npos and substr keeps the whole reference. "icons:2" is looked
    // up as "icons", and ":2" leaves an empty name, which counts as not existing.
    const std::string name = reference.substr(0, reference.rfind(':'));
    return !name.empty() && resources->FindResource(name.c_str()) != nullptr;
}

// Does nothing without a briefing descriptor, or a second time before Shutdown. The measure is
// read only here, so one set later does not wrap the text again.
void ZNFE_BriefingEntity::Initialise(uint32_t nowMs)
{
    if (m_Desc == nullptr || m_Initialised != 0)
        return;
    m_Initialised = 1;
    // The order matters: CreateText narrows the lines by the icon's width, and LayoutBox needs the
    // page height, the icon and m_HasPrompt.
    CreateIcon();
    CreateText();
    CreatePrompt();
    LayoutBox();
    m_Page = 0;
    // The first Advance measures its elapsed time from here.
    m_LastStep = nowMs;
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "FE briefing " << GetItemName() << " shows page 1 of " << m_Text.GetPageCount() << "\n";
}

void ZNFE_BriefingEntity::CreateIcon()
{
    m_Icon.clear();
    const std::string id = m_Desc->m_Icon_Id.c_str();
    if (id.empty())
        return;
    // The id is tried as a resource reference first; if neither it nor the text value it names
    // leads to a resource, m_Icon stays empty and the layout leaves no room for an icon.
    if (ResourceExists(id)) {
        m_Icon = id;
        return;
    }
    // Otherwise the name of a text value that holds the reference.
    const char* named = nullptr;
    if (ZNGetDataString(id.c_str(), &named) == S_OK && named != nullptr && ResourceExists(named))
        m_Icon = named;
}

void ZNFE_BriefingEntity::CreateText()
{
    std::string text;
    const std::string id = m_Desc->m_Briefing_DataId.c_str();
    if (!id.empty()) {
        const char* value = nullptr;
        // An id without a text value is shown in angle brackets, so a missing "Intro" appears in
        // the box as "<Intro>". An empty id gives an empty text.
        if (ZNGetDataString(id.c_str(), &value) == S_OK && value != nullptr)
            text = value;
        else
            text = "<" + id + ">";
    }
    // The scales are half extents, hence the doubling. With a box scale of 200 and an icon scale
    // of 30 the lines get 400 - (60 + 5) = 335 units.
    const float iconRoom = HasIcon() ? 2.0f * m_Desc->m_Icon_Scale_X + kIconGap : 0.0f;
    const char* expanded = ZNFE_ExpandText(text.c_str(), true);
    m_Text.Layout(expanded != nullptr ? expanded : "", m_Measure != nullptr ? *m_Measure : s_BriefingMonospace,
                  2.0f * m_Desc->m_Scale.x - iconRoom, m_Desc->m_Briefing_FontSize, m_Desc->m_MaximumHeight);
}

void ZNFE_BriefingEntity::CreatePrompt()
{
    // Only the continue font decides whether there is a prompt; its text and size are prepared
    // either way.
    m_HasPrompt = ResourceExists(m_Desc->m_Continue_Font.c_str());
    const char* expanded = ZNFE_ExpandText(kPromptText, true);
    m_PromptText = expanded != nullptr ? expanded : "";
    const ZNFE_TextMeasure& measure = m_Measure != nullptr ? *m_Measure : s_BriefingMonospace;
    // The width is measured at size 1 and handed over with the box's full width and the
    // descriptor's size.
    m_PromptSize = ZNFE_FitFontSize(measure.TextWidth(m_PromptText.c_str(), 1.0f), 2.0f * m_Desc->m_Scale.x,
                                    m_Desc->m_Continue_FontSize);
}

void ZNFE_BriefingEntity::LayoutBox()
{
    const ZNFE_BriefingDesc& d = *m_Desc;
    const float textHeight = m_Text.GetPageHeight();
    const float promptHeight = m_HasPrompt ? 1.5f * d.m_Continue_FontSize : 0.0f;
    const float iconHeight = HasIcon() ? 2.0f * d.m_Icon_Scale_Y : 0.0f;
    float height = textHeight + promptHeight;
    if (HasIcon()) {
        // An icon on the left stands beside both text and prompt, so only its own height counts.
        // On the right it sits above the prompt, and the two heights add up.
        const float candidate = d.m_Icon_OnTheLeft ? iconHeight : promptHeight + iconHeight;
        if (candidate > height)
            height = candidate;
    }
    const float halfWidth = d.m_Scale.x;
    m_BoxExtents = XVector3{halfWidth, height / 2.0f, d.m_Scale.z};
    m_BoxPosition = d.m_Position;
    // Top and bottom alignment keep that edge of the descriptor's box fixed while the height
    // follows the content. With Position.y 0, Scale.y 100 and a height of 120, the centre goes to
    // 40 for top and -40 for bottom; other values keep the descriptor's position.
    if (d.m_ControlPositionAdjustment == kPO_Top)
        m_BoxPosition.y = d.m_Scale.y + d.m_Position.y - height / 2.0f;
    else if (d.m_ControlPositionAdjustment == kPO_Bottom)
        m_BoxPosition.y = height / 2.0f + d.m_Position.y - d.m_Scale.y;
    // From here on positions are relative to the box's centre. With a half width of 200 and an
    // icon scale of 30, a left icon is centred at -170 and the text starts at 60 + 5 - 200 = -135.
    m_IconPosition = XVector3{d.m_Icon_OnTheLeft ? d.m_Icon_Scale_X - halfWidth : halfWidth - d.m_Icon_Scale_X,
                              height / 2.0f - d.m_Icon_Scale_Y, 0.0f};
    m_TextPosition =
        XVector3{HasIcon() && d.m_Icon_OnTheLeft ? 2.0f * d.m_Icon_Scale_X + kIconGap - halfWidth : -halfWidth,
                 height / 2.0f - textHeight / 2.0f, 0.0f};
    m_PromptPosition = XVector3{halfWidth, -height / 2.0f + d.m_Continue_FontSize / 2.0f, 0.0f};
}

bool ZNFE_BriefingEntity::HitTest(float x, float y) const
{
    if (m_Desc == nullptr)
        return false;
    // The laid-out box, where the item's parents place it.
    const XVector3 at = ZNFE_PlaceItem(this).At - m_Desc->m_Position + m_BoxPosition;
    // Absolute values keep the corners in the same order when a scale is negative.
    const float w = std::fabs(m_BoxExtents.x);
    const float h = std::fabs(m_BoxExtents.y);
    const float corners[4][2] = {
        {at.x - w, at.y + h}, {at.x + w, at.y + h}, {at.x + w, at.y - h}, {at.x - w, at.y - h}};
    return ZNFE_HitTestCorners(corners, x, y);
}

int32_t ZNFE_BriefingEntity::HandleInput(const TaskMessage* message)
{
    if (!IsSelectable() || m_Desc == nullptr)
        return ZNFE_BaseNavItem::HandleInput(message);
    using M = ZNFE_MenuMessage;
    switch (ZNFE_ClassifyMenuMessage(message)) {
    case M::Select:
    case M::LeftMousePressed:
        // Once the box is finishing or done a press no longer arms it, but 0 is still returned for
        // it.
        if (m_Armed == 0 && m_Finishing == 0 && m_Done == 0)
            m_Armed = 1;
        return 0;
    case M::SelectReleased:
    // A mouse player turns the pages with the button that armed the box.
    case M::LeftMouseReleased:
        NextPage();
        return 0;
    default:
        return 1;
    }
}

void ZNFE_BriefingEntity::NextPage()
{
    // A release without an earlier press on this box changes nothing, so letting go of the button
    // that opened it does not skip page 1.
    if (m_Armed == 0 || m_Finishing != 0 || m_Done != 0)
        return;
    if (m_Page + 1 < m_Text.GetPageCount()) {
        ++m_Page;
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "FE briefing " << GetItemName() << " shows page "
                                                             << m_Page + 1 << " of " << m_Text.GetPageCount() << "\n";
    } else {
        // The actions are left to the next Advance. A text without pages gets here on its first
        // armed release, since 0 + 1 < 0 fails.
        m_Finishing = 1;
    }
}

void ZNFE_BriefingEntity::Advance(uint32_t nowMs)
{
    if (m_Initialised == 0)
        return;
    uint32_t elapsed = nowMs - m_LastStep;
    // After a long pause the pulse moves on by five steps at most instead of catching up.
    if (elapsed > kLongestElapsedMs)
        elapsed = kLongestElapsedMs;
    m_LastStep = nowMs;
    if (elapsed >= kStepMs) {
        for (uint32_t step = 0; step < elapsed / kStepMs; ++step) {
            m_Pulse += m_PulseStep;
            // Clamping at a limit uses up a step: from 100 the first step reaches 102, is set back
            // to 100 and only turns the direction.
            if (m_Pulse > kPulseHigh) {
                m_Pulse = kPulseHigh;
                m_PulseStep = -m_PulseStep;
            } else if (m_Pulse < kPulseLow) {
                m_Pulse = kPulseLow;
                m_PulseStep = -m_PulseStep;
            }
        }
        // Carries the unused milliseconds over. After 50 ms two steps run and m_LastStep is set 10
        // ms back, so frames that are no multiple of 20 ms do not slow the pulse.
        m_LastStep -= elapsed % kStepMs;
    } else {
        // Less than a step has passed: this restores the old m_LastStep, so short frames add up
        // until they make 20 ms.
        m_LastStep -= elapsed;
    }
    if (m_Finishing != 0) {
        // The flags change before the actions are posted, so a later Advance cannot post them
        // again.
        m_Done = 1;
        m_Finishing = 0;
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "FE briefing " << GetItemName() << " is done\n";
        const MFieldArray<XString>& actions = m_Desc->m_Messages_Selected;
        if (actions.GetCount() > 0)
            (void)ZNFE_PostActionMessages(actions.GetData(), actions.GetCount());
    }
}

void ZNFE_BriefingEntity::Shutdown()
{
    m_Initialised = 0;
    // Drops a finish that Advance has not handled yet; its actions are then not posted.
    m_Finishing = 0;
}
