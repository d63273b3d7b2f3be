/*
 * Shows the text of a named data value in a box, standing still when it fits and scrolling when it
 * does not or when wrapping is asked for. A data hook leads to RefreshText, which picks ShowStill
 * or StartScrolling; Advance then moves m_Offset with the clock and DrawScroll cuts the visible
 * stretch into a left, a middle and a right piece. An invite with icon and text can take the box
 * over, and RefreshText then leaves the pieces empty. SetDescription has to come before
 * Initialise, which reads the descriptor to bind the values and hooks.
 */
#include "code/brantle/frontend/ZNFE_TextScrollerEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/frontend/ZNFE_GfxTables.h"
#include "code/brantle/frontend/ZNFE_TextExpansion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const ZNFE_MonospaceMeasure s_ScrollerMonospace;

// The bytes of the UTF-8 character starting at text[at] (a stray continuation byte is one).
size_t ScrollerCharBytes(const std::string& text, size_t at)
{
    size_t n = 1;
    while (at + n < text.size() && (uint8_t(text[at + n]) & 0xC0u) == 0x80u)
        ++n;
    return n;
}

// A fit the font reports is cut back to a character boundary.
size_t ScrollerWholeChars(const std::string& text, size_t from, size_t fit)
{
    size_t end = std::min(from + fit, text.size());
    // In "aé" (3 bytes) a fit of 2 ends inside the second character and is cut back to 1. The
    // result is 0 when not even the first character fits.
    while (end > from && end < text.size() && (uint8_t(text[end]) & 0xC0u) == 0x80u)
        --end;
    return end - from;
}

size_t ScrollerLength(const std::string& text)
{
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at += ScrollerCharBytes(text, at))
        ++count;
    return count;
}

// The string of a named value: false when it is missing or not a string.
bool ScrollerValueText(const char* name, std::string* text)
{
    DataResourceKind kind = kDRK_Undefined;
    const char* value = nullptr;
    if (ZNGetDataType(name, &kind) != S_OK || kind != kDRK_String || ZNGetDataString(name, &value) != S_OK ||
        value == nullptr)
        return false;
    *text = value;
    return true;
}

} // namespace

bool ZNFE_TextScrollerEntity::IsA(const char* className) const
{
    if (className != nullptr &&
        (std::strcmp(className, "ZNFE_TextScrollerEntity") == 0 || std::strcmp(className, "ZNFE_BaseGfxItem") == 0))
        return true;
    return ZNFE_BaseItem::IsA(className);
}

void ZNFE_TextScrollerEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    // The class check makes the cast below valid. Any other descriptor leaves m_Scroll null, and
    // the getters then answer with defaults or zero.
    const bool isScroller =
        descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_ScrollingTextDesc::sClass);
    m_Scroll = isScroller ? static_cast<ZNFE_ScrollingTextDesc*>(descriptor) : nullptr;
    ZNFE_BaseItem::SetDescription(descriptor);
}

const ZNFE_TextMeasure& ZNFE_TextScrollerEntity::GetMeasure() const
{
    return m_Measure != nullptr ? *m_Measure : s_ScrollerMonospace;
}

float ZNFE_TextScrollerEntity::GetTextSize() const
{
    return m_Scroll != nullptr && m_Scroll->m_FontSizeOverride > 0.0f ? m_Scroll->m_FontSizeOverride : kDefaultFontSize;
}

float ZNFE_TextScrollerEntity::GetHalfWidth() const
{
    return m_Scroll != nullptr ? std::max(m_Scroll->m_Scale.x, 0.0f) : 0.0f;
}

float ZNFE_TextScrollerEntity::GetHalfHeight() const
{
    return m_Scroll != nullptr ? std::max(m_Scroll->m_Scale.y, 0.0f) : 0.0f;
}

uint32_t ZNFE_TextScrollerEntity::GetFrontColour() const
{
    return m_Scroll != nullptr ? uint32_t(m_Scroll->m_Colour_Front) : 0u;
}

uint32_t ZNFE_TextScrollerEntity::GetBackColour() const
{
    return m_Scroll != nullptr ? uint32_t(m_Scroll->m_Colour_Back) : 0u;
}

uint32_t ZNFE_TextScrollerEntity::GetFrameType() const
{
    return m_Scroll != nullptr ? uint32_t(m_Scroll->m_Border) : 0u;
}

void ZNFE_TextScrollerEntity::Initialise(uint32_t nowMs)
{
    // Set ahead of the early return, so that the first Advance counts from here even without a
    // descriptor.
    m_LastUpdate = nowMs;
    if (m_Scroll == nullptr)
        return;
    const char* name = m_Scroll->m_TextResourceID.c_str();
    // The hook is registered even when the value was not found. It gets this object as a raw
    // pointer, so the object must stay at its address while the hook can still fire.
    if (!m_Scroll->m_TextResourceID.IsEmpty()) {
        if (ZNGetDataResource(name, &m_TextValue) != S_OK)
            m_TextValue = nullptr;
        (void)ZNRegisterDataUpdateHook(name, &ZNFE_TextScrollerEntity::OnTextChanged, reinterpret_cast<uintptr_t>(this),
                                       &m_TextHook);
    }
    // Measured before the first RefreshText, because StartScrolling and DrawScroll add it to the
    // text width to get the scroll period.
    m_SpaceWidth = GetMeasure().TextWidth(" ", GetTextSize());
    m_Invites = m_Scroll->m_DisplayFriendRequest || m_Scroll->m_DisplayInvites ||
                        (name != nullptr && std::strcmp(name, "FE.ToolTip") == 0)
                    ? 1
                    : 0;
    if (m_Invites == 0) {
        RefreshText();
        return;
    }
    if (ZNGetDataResource("ZND.InviteIcon", &m_InviteIconValue) != S_OK)
        m_InviteIconValue = nullptr;
    if (ZNGetDataResource("ZND.InviteText", &m_InviteTextValue) != S_OK)
        m_InviteTextValue = nullptr;
    const auto user = reinterpret_cast<uintptr_t>(this);
    (void)ZNRegisterDataUpdateHook("ZND.InviteIcon", &ZNFE_TextScrollerEntity::OnInviteChanged, user,
                                   &m_InviteIconHook);
    (void)ZNRegisterDataUpdateHook("ZND.InviteText", &ZNFE_TextScrollerEntity::OnInviteChanged, user,
                                   &m_InviteTextHook);
    // Ends in RefreshText, so the normal text is set up on this path too.
    RefreshInvite();
}

void ZNFE_TextScrollerEntity::Shutdown()
{
    m_TextHook = nullptr;
    m_InviteTextHook = nullptr;
    m_InviteIconHook = nullptr;
    m_TextValue = nullptr;
    m_InviteTextValue = nullptr;
    m_InviteIconValue = nullptr;
    ClearPieces();
    m_InviteText = ZNFE_ScrollPiece();
    m_InviteIcon.clear();
}

int32_t ZNFE_TextScrollerEntity::OnTextChanged(XDataResource*, uintptr_t user)
{
    auto* scroller = reinterpret_cast<ZNFE_TextScrollerEntity*>(user);
    // RefreshText does not check for closing itself, so it is done here; RefreshInvite has its own
    // check.
    if (!scroller->IsClosing())
        scroller->RefreshText();
    return 0;
}

int32_t ZNFE_TextScrollerEntity::OnInviteChanged(XDataResource*, uintptr_t user)
{
    reinterpret_cast<ZNFE_TextScrollerEntity*>(user)->RefreshInvite();
    return 0;
}

void ZNFE_TextScrollerEntity::ClearPieces()
{
    for (ZNFE_ScrollPiece& piece : m_Pieces)
        piece = ZNFE_ScrollPiece();
}

// Everything is reset first, so each early return leaves an empty box. The pause of -1 matches
// neither case in Advance, which keeps the text from moving.
void ZNFE_TextScrollerEntity::RefreshText()
{
    ClearPieces();
    m_TextWidth = 0.0f;
    m_TextLength = 0;
    m_Offset = 0.0f;
    m_Pause = -1.0f;
    m_DisplayText.clear();
    if (m_Scroll == nullptr || m_Scroll->m_TextResourceID.IsEmpty() || IsInviteShown())
        return;
    const char* name = m_Scroll->m_TextResourceID.c_str();
    std::string text;
    if (!ScrollerValueText(name, &text))
        text = std::string("ERROR: resource not found >") + name + "<";
    // Copied at once, since the next expansion reuses the shared buffer.
    m_DisplayText = ZNFE_ExpandText(text.c_str(), true);
    // This stays the width of a single copy; StartScrolling lengthens m_DisplayText but leaves
    // m_TextWidth alone.
    m_TextWidth = GetMeasure().TextWidth(m_DisplayText.c_str(), GetTextSize());
    m_TextLength = ScrollerLength(m_DisplayText);
    // Written as a negation so that a NaN width stops here as well.
    if (!(m_TextWidth > 0.0f))
        return;
    // A text exactly as wide as the box already scrolls: with a half width of 50, a width of 99
    // stands still and 100 moves.
    if (m_TextWidth < 2.0f * GetHalfWidth() && !m_Scroll->m_Wrap)
        ShowStill();
    else
        StartScrolling();
}

void ZNFE_TextScrollerEntity::ShowStill()
{
    ZNFE_ScrollPiece& middle = m_Pieces[kMiddle];
    middle.Shown = true;
    middle.Text = m_DisplayText;
    middle.X = 0.0f;
    middle.Fraction = 1.0f;
    middle.Alignment = 0;
    m_Pause = -1.0f;
}

void ZNFE_TextScrollerEntity::StartScrolling()
{
    const std::string copy = " " + m_DisplayText;
    const float copyWidth = m_TextWidth + m_SpaceWidth;
    if (m_Scroll->m_Wrap) {
        // The band runs from one copy before the box to one after it.
        const float needed = 2.0f * GetHalfWidth() + m_TextWidth;
        float width = m_TextWidth;
        // With a box of 100, a text of 30 and a space of 5, 130 is needed: the width grows 30, 65,
        // 100, 135, which makes four copies if kMostCopies allows them.
        for (int copies = 1; width < needed && copies < kMostCopies && copyWidth > 0.0f; ++copies) {
            m_DisplayText += copy;
            width += copyWidth;
        }
        m_Pause = 0.0f;
    } else {
        // Two copies are enough here, because without wrapping the text is at least as wide as the
        // box. A pass ends with the second copy where the first one began.
        m_DisplayText += copy;
        m_Pause = kPassPauseMs;
    }
    // Scrolling backward starts one period in, where the second copy gives the same picture as
    // offset 0, and counts down.
    m_Offset = m_Scroll->m_ScrollForward ? 0.0f : copyWidth;
    DrawScroll();
}

void ZNFE_TextScrollerEntity::DrawScroll()
{
    const float period = m_TextWidth + m_SpaceWidth;
    const bool wrap = m_Scroll->m_Wrap;
    // The sum of offset and speed can overflow even with a finite speed, and floor would then turn
    // it into NaN.
    if (!std::isfinite(m_Offset))
        m_Offset = 0.0f;
    if (m_Offset > period || m_Offset < 0.0f) {
        // With a period of 35, an offset of 80 becomes 10 and one of -5 becomes 30.
        if (wrap) // back into one period however far a fast speed carried it
            m_Offset -= period * std::floor(m_Offset / period);
        else {
            // Both ends of the period look alike, so the jump to the other end does not show; the
            // text then rests before the next pass.
            m_Offset = m_Offset > period ? 0.0f : period;
            m_Pause = kPassPauseMs;
        }
    }
    ClearPieces();
    const ZNFE_TextMeasure& measure = GetMeasure();
    const float size = GetTextSize();
    const std::string& text = m_DisplayText;
    float visible = 2.0f * GetHalfWidth();
    float cursor = -GetHalfWidth();
    // Finds the whole characters that have already left the box. With characters 10 wide and an
    // offset of 25, two are gone and the third is cut by the left edge.
    size_t at = ScrollerWholeChars(text, 0, measure.FitText(text.c_str(), text.size(), size, m_Offset));
    const float gone = measure.TextWidth(text.substr(0, at).c_str(), size);
    if (gone < m_Offset && at < text.size()) {
        const size_t bytes = ScrollerCharBytes(text, at);
        ZNFE_ScrollPiece& left = m_Pieces[kLeft];
        left.Text = text.substr(at, bytes);
        const float full = measure.TextWidth(left.Text.c_str(), size);
        // In that example 20 + 10 - 25 leaves 5 inside, a fraction of 0.5. The limit to visible
        // covers a box narrower than the character.
        const float inside = std::min(gone + full - m_Offset, visible);
        if (full > 0.0f && inside > 0.0f) {
            left.Shown = true;
            left.Fraction = inside / full;
            left.X = cursor;
            cursor += inside;
            visible -= inside;
        }
        // Stepped over even when it was not shown, so the middle piece cannot start with the same
        // character.
        at += bytes;
    }
    if (at < text.size() && visible > 0.0f) {
        const size_t run =
            ScrollerWholeChars(text, at, measure.FitText(text.c_str() + at, text.size() - at, size, visible));
        // No whole character may fit in the remaining room; the right piece then takes the next
        // one, cut.
        if (run > 0) {
            ZNFE_ScrollPiece& middle = m_Pieces[kMiddle];
            middle.Shown = true;
            middle.Text = text.substr(at, run);
            middle.X = cursor;
            const float width = measure.TextWidth(middle.Text.c_str(), size);
            cursor += width;
            visible -= width;
            at += run;
        }
    }
    if (at < text.size() && visible > 0.0f) {
        ZNFE_ScrollPiece& right = m_Pieces[kRight];
        right.Text = text.substr(at, ScrollerCharBytes(text, at));
        const float full = measure.TextWidth(right.Text.c_str(), size);
        if (full > 0.0f) {
            right.Shown = true;
            right.Fraction = std::min(visible / full, 1.0f);
            right.X = cursor;
        }
    }
}

void ZNFE_TextScrollerEntity::RefreshInvite()
{
    if (IsClosing())
        return;
    // Both values must exist and hold text for an invite to appear; if either is empty, the old
    // invite is cleared.
    if (m_InviteTextValue != nullptr && m_InviteIconValue != nullptr) {
        m_InviteText = ZNFE_ScrollPiece();
        m_InviteIcon.clear();
        std::string icon;
        std::string text;
        if (ScrollerValueText("ZND.InviteIcon", &icon) && ScrollerValueText("ZND.InviteText", &text) && !icon.empty() &&
            !text.empty()) {
            // The icon takes a square as high as the box at its left end. With half sizes of 100
            // and 10 its centre is at -90, and the text starts at -80 with 180 left.
            const float halfHeight = GetHalfHeight();
            float cursor = -GetHalfWidth();
            float width = 2.0f * GetHalfWidth();
            m_InviteIcon = icon;
            m_InviteIconX = cursor + halfHeight;
            cursor += 2.0f * halfHeight;
            width -= 2.0f * halfHeight;
            m_InviteText.Text = ZNFE_ExpandText(text.c_str(), true);
            m_InviteText.X = cursor;
            m_InviteText.Shown = !m_InviteText.Text.empty();
            m_InviteSize = ZNFE_FitFontSize(GetMeasure().TextWidth(m_InviteText.Text.c_str(), 1.0f),
                                            std::max(width, 0.0f), GetTextSize());
        }
    }
    // Comes last because RefreshText asks IsInviteShown, which must see the new invite state.
    RefreshText();
}

void ZNFE_TextScrollerEntity::Advance(uint32_t nowMs)
{
    if (IsClosing())
        return;
    // Unsigned subtraction gives the right time even when the millisecond clock wraps around.
    uint32_t elapsed = nowMs - m_LastUpdate;
    // After a long stall the surplus time is dropped, so the text does not leap ahead.
    if (elapsed > kLongestFrameMs)
        elapsed = kLongestFrameMs;
    if (elapsed < kStepMs)
        return;
    // The remainder is carried into the next call: if kStepMs were 20, 50 ms would run two steps
    // and keep 10.
    m_LastUpdate = nowMs - elapsed % kStepMs;
    bool moved = false;
    for (uint32_t i = 0; i < elapsed / kStepMs; ++i) {
        // The exact comparison works because the countdown below is clamped to 0.0f. Speed is a
        // distance per step, and the step that ends a pause does not move the text yet.
        if (m_Pause == 0.0f && m_Scroll != nullptr && std::isfinite(m_Scroll->m_Speed)) {
            m_Offset += m_Scroll->m_ScrollForward ? m_Scroll->m_Speed : -m_Scroll->m_Speed;
            moved = true;
        } else if (m_Pause > 0.0f)
            m_Pause = std::max(m_Pause - float(kStepMs), 0.0f);
    }
    // Drawn once after all steps. The end of a pass is noticed only in DrawScroll, so without
    // wrapping any overshoot within one call is discarded there.
    if (moved && !IsInviteShown())
        DrawScroll();
}
