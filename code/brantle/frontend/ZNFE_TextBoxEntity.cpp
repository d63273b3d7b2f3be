/*
 * Turns a text, bound to a data value or set directly, into wrapped lines with a position and
 * visibility for each. A changed value leads through OnValueChanged to RefreshFromData, or waits
 * for Step while the box is off the top layer. SetText then expands and wraps the text and chooses
 * between shrinking and scrolling, and Place works out where the lines go. Advance runs Step on a
 * fixed clock to move a scrolling text on. m_Lines and m_Places match by index, so a change to the
 * lines must be followed by Place.
 */
#include "code/brantle/frontend/ZNFE_TextBoxEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/frontend/ZNFE_TextExpansion.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const ZNFE_MonospaceMeasure s_TextBoxMonospace;

// Indexed by the justification value, row by row from top left to bottom right: 5 is 1 for top
// plus 4 for left, 10 is 2 for bottom plus 8 for right.
constexpr uint32_t kTextBoxJustificationCodes[] = {5, 1, 9, 4, 0, 8, 6, 2, 10};

// The separator's dots: no more than fit the width at half the count, and never runaway.
constexpr size_t kTextBoxMostDots = 512;

} // namespace

uint32_t ZNFE_JustificationCode(uint32_t justification)
{
    return justification < 9 ? kTextBoxJustificationCodes[justification] : 0;
}

const ZNFE_TextMeasure& ZNFE_TextBoxEntity::GetMeasure() const
{
    return m_Measure != nullptr ? *m_Measure : s_TextBoxMonospace;
}

bool ZNFE_TextBoxEntity::IsA(const char* className) const
{
    if (className != nullptr && std::strcmp(className, "ZNFE_TextBoxEntity") == 0)
        return true;
    return ZNFE_BaseNavItem::IsA(className);
}

void ZNFE_TextBoxEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    const bool isBox = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_TextBoxDesc::sClass);
    // Any other kind of descriptor leaves m_Box null, and SetText, Relayout and Step then do
    // nothing.
    m_Box = isBox ? static_cast<ZNFE_TextBoxDesc*>(descriptor) : nullptr;
    ZNFE_BaseNavItem::SetDescription(descriptor);
    if (m_Box != nullptr)
        m_FontSize = ZNFE_ItemFontSize(m_Box->m_FontSizeOverride);
}

float ZNFE_ItemFontSize(float sizeOverride)
{
    // A size that is no positive number (a modder's slip) takes the default as 0 does.
    if (std::isfinite(sizeOverride) && sizeOverride > 0.0f)
        return sizeOverride;
    const float standard = ZNDataFloatOr("FE.TextBoxTextSize", ZNFE_TextBoxEntity::kDefaultFontSize);
    return std::isfinite(standard) && standard > 0.0f ? standard : ZNFE_TextBoxEntity::kDefaultFontSize;
}

void ZNFE_TextBoxEntity::SetEnabled(bool on)
{
    ZNFE_BaseNavItem::SetEnabled(on);
    // The call is virtual: in an edit box this refresh also ends a running edit.
    RefreshFromData();
}

bool ZNFE_TextBoxEntity::SetHighlighted(bool on)
{
    if (!ZNFE_BaseNavItem::SetHighlighted(on))
        return false;
    RefreshFromData();
    return true;
}

bool ZNFE_TextBoxEntity::SetActivated(bool on)
{
    return ZNFE_BaseNavItem::SetActivated(on);
}

void ZNFE_TextBoxEntity::Initialise(uint32_t nowMs)
{
    m_FittedFontSize = m_FontSize;
    m_LastStep = nowMs;
    if (m_Box == nullptr)
        return;
    // The box is never smaller than its frame margin.
    const float border = m_Box->m_BorderSize;
    // The clamp writes to the descriptor itself. Without it Relayout, which takes the border off
    // the scale on both axes, could work with a negative width or height.
    if (m_Box->m_Scale.x < border)
        m_Box->m_Scale.x = border;
    if (m_Box->m_Scale.y < border)
        m_Box->m_Scale.y = border;
    if (m_Box->m_TextGameDataId.IsEmpty())
        return;
    const char* name = m_Box->m_TextGameDataId.c_str();
    if (ZNGetDataResource(name, &m_Value) != S_OK || m_Value == nullptr) {
        m_Value = nullptr;
        SetText((std::string(">") + name + "<").c_str());
        return;
    }
    (void)ZNRegisterDataUpdateHook(name, &ZNFE_TextBoxEntity::OnValueChanged, reinterpret_cast<uintptr_t>(this),
                                   &m_Hook);
    m_ToolTip = std::strcmp(name, "FE.ToolTip") == 0 ? 1 : 0;
    RefreshFromData();
}

void ZNFE_TextBoxEntity::Shutdown()
{
    // The hook was registered with this box's address as its user value, so the box lets go of it
    // before the value and the lines.
    m_Hook = nullptr;
    m_Value = nullptr;
    m_Lines.clear();
    m_Places.clear();
}

int32_t ZNFE_TextBoxEntity::OnValueChanged(XDataResource*, uintptr_t user)
{
    auto* box = reinterpret_cast<ZNFE_TextBoxEntity*>(user);
    if (box->IsClosing())
        return 0;
    // Off the top layer the text isn't rebuilt for each change; the flag makes Step refresh once
    // when the box is on top again.
    if (box->IsOnTopLayer())
        box->RefreshFromData();
    else
        box->m_RefreshPending = 1;
    return 0;
}

void ZNFE_TextBoxEntity::RefreshFromData()
{
    if (m_Value == nullptr)
        return;
    // The longest text is a float near 3.4e38: a sign, 39 digits, the point and six decimals make
    // 47 characters, which fit with the terminator.
    char number[64];
    switch (m_Value->GetKind()) {
    case kDRK_Int32:
        std::snprintf(number, sizeof(number), "%i", int(m_Value->GetInt()));
        SetText(number);
        break;
    case kDRK_Uint32:
        std::snprintf(number, sizeof(number), "%u", unsigned(m_Value->GetInt()));
        SetText(number);
        break;
    case kDRK_Float32: {
        float value = 0.0f;
        (void)ZNGetDataFloat(m_Box->m_TextGameDataId.c_str(), &value);
        std::snprintf(number, sizeof(number), "%f", double(value));
        SetText(number);
        break;
    }
    case kDRK_String: {
        const auto* text = static_cast<const XString*>(m_Value->GetValuePtr());
        SetText(text != nullptr && text->c_str() != nullptr ? text->c_str() : "");
        break;
    }
    default:
        SetText("");
        break;
    }
}

void ZNFE_TextBoxEntity::BreakText(const char* text, float size, float width)
{
    std::vector<ZNFE_WrappedLine> wrapped;
    ZNFE_WrapText(text, m_Measure != nullptr ? *m_Measure : s_TextBoxMonospace, size, width, &wrapped);
    m_Lines.clear();
    m_Places.clear();
    m_TotalHeight = 0.0f;
    for (const ZNFE_WrappedLine& line : wrapped) {
        m_Lines.push_back({line.Text, line.Bytes, size, uint32_t(m_Lines.size() + 1)});
        m_TotalHeight += size;
    }
}

void ZNFE_TextBoxEntity::SetText(const char* text)
{
    if (m_Box == nullptr)
        return;
    // The expansion lives in a shared buffer: keep a copy.
    const std::string expanded = ZNFE_ExpandText(text != nullptr ? text : "", true);
    float size = m_FontSize < kSmallestFontSize ? kSmallestFontSize : m_FontSize;
    const float width = 2.0f * m_Box->m_Scale.x;
    const float height = 2.0f * m_Box->m_Scale.y;
    m_Scrolling = 0;
    // Each pass wraps anew, since a smaller font may need fewer lines. With a height of 60, four
    // lines at size 20 take 80; if they stay four, the size falls to 15, where 60 is no longer
    // above 60. A single line is left as it is, however tall.
    for (;;) {
        BreakText(expanded.c_str(), size, width);
        if (!(m_TotalHeight > height) || m_Lines.size() < 2)
            break;
        if (m_Box->m_AutoScrollSpeed == 0.0f) {
            if (m_Box->m_AutoScale && size > kSmallestFontSize) {
                size -= 1.0f;
                m_FittedFontSize = size;
                continue;
            }
            break;
        }
        m_Scrolling = 1;
        m_ScrollPause = m_Box->m_AutoScrollDelay;
        m_ScrollSpeed = m_Box->m_AutoScrollSpeed;
        const float g = m_FontSize;
        const ZNFE_TextMeasure& measure = m_Measure != nullptr ? *m_Measure : s_TextBoxMonospace;
        // The separator gets half as many dots as fit the width: 200 wide with dots of 10 gives 20
        // / 2 = 10. The finite test keeps an infinite quotient out of the cast to size_t.
        const float dot = measure.TextWidth(".", g);
        size_t dots = 0;
        if (dot > 0.0f && std::isfinite(width / dot))
            dots = size_t(std::fmax(0.0f, std::floor(width / dot))) / 2;
        if (dots > kTextBoxMostDots)
            dots = kTextBoxMostDots;
        m_Lines.push_back({" ", 2, g, uint32_t(m_Lines.size() + 1)});
        m_Lines.push_back({std::string(dots, '.'), uint32_t(dots + 1), g, 0});
        m_Lines.push_back({" ", 2, g, uint32_t(m_Lines.size() + 1)});
        m_TotalHeight += 3.0f * g;
        m_ScrollPosition = 0.0f;
        break;
    }
    Place(size, width, height);
}

float ZNFE_TextBoxEntity::LayoutSize() const
{
    // Lines shrunk by SetText have to be placed at the size the shrinking reached; a scrolling
    // text keeps the full size.
    if (m_Box != nullptr && m_Box->m_AutoScale && m_Scrolling == 0)
        return m_FittedFontSize;
    return m_FontSize;
}

void ZNFE_TextBoxEntity::Relayout()
{
    if (m_Box == nullptr)
        return;
    const float border = m_Box->m_BorderSize;
    Place(LayoutSize(), 2.0f * (m_Box->m_Scale.x - border), 2.0f * (m_Box->m_Scale.y - border));
}

// Puts line i at y0 - i * f and compares it with upper and lower, the range in which a line is
// fully shown. What y stands for depends on the anchor: the line's top, bottom or centre. For a
// height of 100, f = 20 and three centred lines, y0 is 20, the lines lie at 20, 0 and -20, and the
// range is 40 to -40.
void ZNFE_TextBoxEntity::Place(float f, float width, float height)
{
    m_Places.assign(m_Lines.size(), ZNFE_TextLinePlace{});
    // NaN fails this test too, and f is a divisor below. The places already match the lines in
    // number and stay hidden.
    if (m_Box == nullptr || !(f > 0.0f))
        return;
    uint32_t code = ZNFE_JustificationCode(uint32_t(m_Box->m_Justification));
    const float half = height / 2.0f;
    const float total = float(m_Lines.size()) * f;
    float y0 = 0.0f;
    float upper = 0.0f;
    float lower = 0.0f;
    if (m_Scrolling != 0) {
        code = (code & ~3u) | 1u;
        y0 = f * m_ScrollPosition + half;
        upper = half;
        lower = -half + f;
    } else {
        switch (code & 3u) {
        case 1:
            y0 = half;
            upper = half;
            lower = -half + f;
            break;
        case 2:
            y0 = total - half - f;
            upper = half - f;
            lower = -half;
            break;
        default:
            y0 = m_Lines.empty() ? 0.0f : (total - f) / 2.0f;
            upper = half - f / 2.0f;
            lower = -half + f / 2.0f;
            break;
        }
    }
    const uint32_t horizontal = code & 12u;
    m_ContainerX = horizontal == 4u ? -width / 2.0f : horizontal == 8u ? width / 2.0f : 0.0f;
    m_ContainerY = y0;
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        ZNFE_TextLinePlace& place = m_Places[i];
        const float offset = -float(i) * f;
        const float y = y0 + offset;
        float v = 1.0f;
        float drawn = offset;
        if (y > upper) {
            // At a scroll position of 0.25 with f = 20 the first line starts 5 above the box: v is
            // 0.75 and the line is drawn 5 lower, so its top stays on the box's edge while it is
            // squeezed.
            v = 1.0f - (y - upper) / f;
            if (v >= 0.0f && v <= 1.0f)
                drawn -= (1.0f - v) * f;
        }
        if (y < lower)
            v = 1.0f - (lower - y) / f;
        if (v > 1.0f)
            v = 1.0f;
        place.Visibility = v;
        // For a line wholly outside, v is 0 or negative, so Visible has to be tested before
        // Visibility is used.
        place.Visible = v > 0.0f;
        place.Y = drawn;
        place.Alignment = code;
        if (m_Scrolling != 0 && m_Lines[i].Ordinal == 0) {
            // The separator is centred: it cancels the container's horizontal anchor.
            place.Alignment = code & 3u;
            place.X = horizontal == 4u ? width / 2.0f : horizontal == 8u ? -width / 2.0f : 0.0f;
        }
    }
}

void ZNFE_TextBoxEntity::Advance(uint32_t nowMs)
{
    uint32_t elapsed = nowMs - m_LastStep;
    if (elapsed > kLongestFrameMs)
        elapsed = kLongestFrameMs;
    if (elapsed < kStepMs)
        return;
    // The rest is carried over: 50 ms make two steps and leave 10 for the next call. Below one
    // step m_LastStep stays put, so short frames add up.
    m_LastStep = nowMs - elapsed % kStepMs;
    for (uint32_t i = 0; i < elapsed / kStepMs; ++i)
        Step();
}

void ZNFE_TextBoxEntity::Step()
{
    if (IsClosing() || m_Box == nullptr)
        return;
    if (m_RefreshPending != 0 && IsOnTopLayer()) {
        m_RefreshPending = 0;
        RefreshFromData();
    }
    if (!IsOnTopLayer() || m_Scrolling == 0)
        return;
    if (m_ScrollPause > 0) {
        m_ScrollPause = m_ScrollPause < kStepMs ? 0 : m_ScrollPause - kStepMs;
        return;
    }
    // Taking 1 off and moving the first line to the end cancel out, so nothing jumps: at 1.05 and
    // size 20 the second line starts 1 above the edge, and so it does as the first line at 0.05.
    if (m_ScrollPosition > 1.0f) {
        m_ScrollPosition -= 1.0f;
        if (!m_Lines.empty()) {
            ZNFE_TextLine first = m_Lines.front();
            m_Lines.erase(m_Lines.begin());
            m_Lines.push_back(first);
        }
    } else {
        m_ScrollPosition += m_ScrollSpeed;
    }
    if (m_ScrollPosition < 0.0f) {
        m_ScrollPosition = 0.0f;
        m_ScrollSpeed = m_ScrollSpeed < 0.0f ? m_Box->m_AutoScrollSpeed : -m_ScrollSpeed;
        m_ScrollPause = m_Box->m_AutoScrollDelay / 2;
    }
    Relayout();
}

ZNFE_TextBoxEntity::Look ZNFE_TextBoxEntity::GetLook() const
{
    // The order is the priority: a disabled box looks disabled even while highlighted or active,
    // and active wins over highlighted. The colour and frame getters below follow it.
    if (!IsEnabled())
        return Look::Disabled;
    if (IsActivated())
        return Look::Active;
    return IsHighlighted() ? Look::Highlighted : Look::Normal;
}

uint32_t ZNFE_TextBoxEntity::GetFrontColour() const
{
    if (m_Box == nullptr)
        return 0;
    switch (GetLook()) {
    case Look::Disabled:
        return uint32_t(m_Box->m_Colour_Front_Disabled);
    case Look::Active:
        return uint32_t(m_Box->m_Colour_Front_Edit);
    case Look::Highlighted:
        return uint32_t(m_Box->m_Colour_Front_Highlight);
    default:
        return uint32_t(m_Box->m_Colour_Front);
    }
}

uint32_t ZNFE_TextBoxEntity::GetBackColour() const
{
    if (m_Box == nullptr)
        return 0;
    switch (GetLook()) {
    case Look::Disabled:
        return uint32_t(m_Box->m_Colour_Back_Disabled);
    case Look::Active:
        return uint32_t(m_Box->m_Colour_Back_Edit);
    case Look::Highlighted:
        return uint32_t(m_Box->m_Colour_Back_Highlight);
    default:
        return uint32_t(m_Box->m_Colour_Back);
    }
}

uint32_t ZNFE_TextBoxEntity::GetFrameType() const
{
    if (m_Box == nullptr)
        return 0;
    switch (GetLook()) {
    case Look::Disabled:
        return uint32_t(m_Box->m_Border_Disabled);
    case Look::Active:
        return uint32_t(m_Box->m_Border_Active);
    case Look::Highlighted:
        return uint32_t(m_Box->m_Border_Highlight);
    default:
        return uint32_t(m_Box->m_Border_Normal);
    }
}
