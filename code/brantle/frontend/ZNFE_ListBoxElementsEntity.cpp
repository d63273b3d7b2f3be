/*
 * Works out which rows of a list fall inside its window and keeps a live row object for each place
 * there. Contents come first: they fix the row count and the heights, and the geometry answers are
 * sums over those heights. A new scroll offset, a refresh or, once rows exist, a new size runs the
 * layout, which reuses rows by index, makes the newcomers and destroys those that left. Selection,
 * focus and enabling are stored and passed to live rows, so requests about a row out of view do
 * nothing.
 */
#include "code/brantle/frontend/ZNFE_ListBoxElementsEntity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kListElementsLongestStepMs = 100;

} // namespace

ZNFE_ListBoxElementsEntity::~ZNFE_ListBoxElementsEntity() = default;

float ZNFE_ListBoxElementsEntity::Height(int32_t row) const
{
    return row >= 0 && size_t(row) < m_Heights.size() ? m_Heights[size_t(row)] : 0.0f;
}

void ZNFE_ListBoxElementsEntity::SetContents(XDataResource* contents, int32_t layer)
{
    ZefPtr<XDataResource> held(contents);
    m_Contents = held;
    m_Layer = layer;
    m_LaidOut = 1;
    m_Heights.clear();
    m_RowCount = 0;
    m_TotalHeight = 0.0f;
    // Cleared by the first row that can be chosen, so an empty or missing list counts as all
    // decorative.
    m_AllDecorative = 1;
    const ZNFE_ListBoxContents* list = ZNFE_ListContentsOf(m_Contents.Get());
    if (list == nullptr)
        return;
    m_RowCount = int32_t(std::min<uint32_t>(list->m_Rows.GetCount(), 1u << 20));
    m_Heights.resize(size_t(m_RowCount));
    for (int32_t i = 0; i < m_RowCount; ++i) {
        const ZNFE_ListBoxRows* row = list->m_Rows[uint32_t(i)];
        m_Heights[size_t(i)] = ZNFE_ListRowHeight(row);
        m_TotalHeight += m_Heights[size_t(i)];
        // A missing record is a row nobody can choose.
        if (row != nullptr && !row->m_Decorative)
            m_AllDecorative = 0;
    }
}

void ZNFE_ListBoxElementsEntity::SetSize(float halfWidth, float halfHeight)
{
    m_HalfWidth = std::isfinite(halfWidth) ? std::max(halfWidth, 0.0f) : 0.0f;
    m_HalfHeight = std::isfinite(halfHeight) ? std::max(halfHeight, 0.0f) : 0.0f;
    if (!m_Rows.empty())
        Layout();
}

void ZNFE_ListBoxElementsEntity::SetScroll(float offset)
{
    // m_Scroll starts at -1, so a first call with 0 still counts as a change and lays the rows
    // out.
    if (offset == m_Scroll || !std::isfinite(offset))
        return;
    m_Scroll = offset;
    if (m_Contents != nullptr) {
        Layout();
        m_LaidOut = 1;
    }
}

void ZNFE_ListBoxElementsEntity::Refresh()
{
    if (m_Contents == nullptr)
        return;
    Layout();
    m_LaidOut = 1;
}

void ZNFE_ListBoxElementsEntity::UpdateHighlights()
{
    for (const std::unique_ptr<ZNFE_ListRow>& row : m_Rows)
        row->SetHighlighted(m_Focused != 0 && m_Selected < m_RowCount && row->GetIndex() == m_Selected);
}

void ZNFE_ListBoxElementsEntity::SetSelected(int32_t row)
{
    if (row == m_Selected)
        return;
    m_Selected = row;
    // Without focus no row is lit, so the selection is only stored and SetFocused lights it later.
    if (m_Focused != 0)
        UpdateHighlights();
}

void ZNFE_ListBoxElementsEntity::SetFocused(bool on)
{
    const uint8_t value = on ? 1 : 0;
    if (value == m_Focused)
        return;
    m_Focused = value;
    UpdateHighlights();
}

void ZNFE_ListBoxElementsEntity::SetEnabled(bool on)
{
    const uint8_t value = on ? 1 : 0;
    if (value == m_Enabled)
        return;
    m_Enabled = value;
    for (const std::unique_ptr<ZNFE_ListRow>& row : m_Rows)
        row->SetEnabled(on);
}

float ZNFE_ListBoxElementsEntity::RowTop(int32_t row, bool include) const
{
    // A row equal to the row count is allowed and gives the total height.
    if (row < 0 || m_Contents == nullptr || m_RowCount == 0 || row > m_RowCount)
        return 0.0f;
    const int32_t last = include ? std::min(row + 1, m_RowCount) : row;
    float top = 0.0f;
    for (int32_t i = 0; i < last; ++i)
        top += m_Heights[size_t(i)];
    return top;
}

int32_t ZNFE_ListBoxElementsEntity::RowAt(float y) const
{
    if (!(y >= 0.0f) || m_Contents == nullptr)
        return -1;
    float top = 0.0f;
    for (int32_t i = 0; i < m_RowCount; ++i) {
        const float height = m_Heights[size_t(i)];
        // Spans are half open: with heights 20 and 30, y 20 belongs to row 1 and y 50 is past the
        // end. A row without height is never hit.
        if (y >= top && y < top + height)
            return i;
        top += height;
    }
    return -2;
}

bool ZNFE_ListBoxElementsEntity::IsSelectable(int32_t row) const
{
    const ZNFE_ListBoxRows* record = ZNFE_ListRowRecord(GetContents(), row);
    return record != nullptr && !record->m_Decorative;
}

int32_t ZNFE_ListBoxElementsEntity::FindRowByIndex(const char* text) const
{
    const ZNFE_ListBoxContents* list = GetContents();
    if (list == nullptr || text == nullptr || text[0] == '\0')
        return -1;
    for (int32_t i = 0; i < m_RowCount; ++i) {
        const ZNFE_ListBoxRows* row = list->m_Rows[uint32_t(i)];
        if (row != nullptr && std::strcmp(row->m_Index.GetText(), text) == 0)
            return i;
    }
    return -1;
}

// Searches the live rows only, so a row scrolled out of the window gives null. A wrapping list can
// hold an index more than once; the first one is returned. The pointer is good until the next
// Layout, which may destroy the row.
ZNFE_ListRow* ZNFE_ListBoxElementsEntity::FindRow(int32_t index) const
{
    if (index < 0)
        return nullptr;
    for (const std::unique_ptr<ZNFE_ListRow>& row : m_Rows)
        if (row->GetIndex() == index)
            return row.get();
    return nullptr;
}

bool ZNFE_ListBoxElementsEntity::HitRow(float x, float y, int32_t* row, int32_t* cell) const
{
    *row = 0;
    *cell = 0;
    for (const std::unique_ptr<ZNFE_ListRow>& shown : m_Rows) {
        int32_t hit = -1;
        if (shown->GetIndex() >= 0 && shown->HitTest(x, y, &hit)) {
            *row = shown->GetIndex();
            *cell = hit;
            return true;
        }
    }
    // Both outputs are 0 here, which also names a real row and cell, so callers must go by the
    // result.
    return false;
}

void ZNFE_ListBoxElementsEntity::SelectRow(int32_t row, int32_t cell, bool post)
{
    if (ZNFE_ListRow* shown = FindRow(row))
        shown->Select(cell, post);
}

bool ZNFE_ListBoxElementsEntity::RightClickRow(int32_t row, int32_t cell, bool post)
{
    ZNFE_ListRow* shown = FindRow(row);
    return shown != nullptr && shown->RightClick(cell, post);
}

bool ZNFE_ListBoxElementsEntity::HasRowMessages(ZNFE_RowMessages kind) const
{
    const ZNFE_ListRow* shown = FindRow(m_Selected);
    if (shown == nullptr)
        return false;
    if (kind != ZNFE_RowMessages::Highlighted && !shown->IsEnabled())
        return false;
    return shown->HasMessages(kind, -1);
}

void ZNFE_ListBoxElementsEntity::PostRowMessages(ZNFE_RowMessages kind)
{
    if (ZNFE_ListRow* shown = FindRow(m_Selected))
        shown->PostMessages(kind, -1);
}

float ZNFE_ListBoxElementsEntity::ScrollTarget(int32_t row, bool apply, bool centred)
{
    const float visible = VisibleHeight();
    const float top = RowTop(row);
    float offset = m_Scroll;
    if (const ZNFE_ListRow* shown = FindRow(row)) {
        // With a window of 100 and ten rows of 20, centring row 5 gives 100 + 10 - 50 = 60. Row 9
        // gives 140, held to 200 - 100 = 100 so that no space opens below the last row.
        if (centred)
            offset = std::min(top + shown->Height() / 2.0f - visible / 2.0f, m_TotalHeight - visible);
        else if (shown->GetClipShift() < 0.0f)
            offset = top;
        else if (shown->GetClipShift() > 0.0f)
            offset = RowTop(row, row < m_RowCount) - visible;
        // A clip shift of zero keeps the current offset; a negative one brings the row's top to
        // the window's top, a positive one its bottom to the window's bottom.
        offset = std::max(offset, 0.0f);
        if (apply && offset != m_Scroll) {
            m_Scroll = offset;
            Layout();
        }
        return offset;
    }
    const float bottom = row < m_RowCount ? RowTop(row, true) : top;
    if (centred)
        return std::max(std::min(top + (bottom - top) / 2.0f - visible / 2.0f, m_TotalHeight - visible), 0.0f);
    // The row is not live, so its side is judged by the offset: a row starting above it goes to
    // the window's top, others end at the window's bottom. In the list above, row 7 gives 160 -
    // 100 = 60 from offset 0.
    offset = std::max(top < m_Scroll ? top : bottom - visible, 0.0f);
    if (apply)
        SetScroll(offset);
    return offset;
}

void ZNFE_ListBoxElementsEntity::Layout()
{
    m_LaidOut = 1;
    for (const std::unique_ptr<ZNFE_ListRow>& row : m_Rows)
        row->MarkUnused();
    const float scroll = std::max(m_Scroll, 0.0f);
    float e = m_HalfHeight + scroll;
    int32_t f = -1;
    float g = 0.0f;
    for (int32_t i = 0; i < m_RowCount; ++i) {
        if (scroll < g + m_Heights[size_t(i)]) {
            f = i;
            break;
        }
        g += m_Heights[size_t(i)];
    }
    // e becomes the top edge of the first placed row, which may lie above the window. With half
    // height 50, offset 30 and rows of 20, row 0 is passed, g is 20 and e is 60, so row 1 spans 60
    // to 40 and the window's top at 50 cuts it in half.
    e -= g;
    uint32_t placed = 0;
    // An offset at or past the total height leaves f at -1: nothing is placed and the live rows
    // are all dropped below.
    while (f >= 0 && f < m_RowCount && e > -m_HalfHeight && placed < kMostPlacedRows) {
        ++placed;
        ZNFE_ListRow* shown = nullptr;
        // Rows already placed are skipped, so when a wrapping list shows an index twice the second
        // place gets its own row object.
        for (const std::unique_ptr<ZNFE_ListRow>& row : m_Rows)
            if (!row->IsUsed() && row->GetIndex() == f) {
                shown = row.get();
                break;
            }
        if (shown == nullptr) {
            auto made = std::make_unique<ZNFE_ListRow>();
            made->SetJustifyHeightOnly(m_JustifyHeightOnly != 0);
            made->SetMeasure(m_Measure);
            made->Init(m_Contents.Get(), f, m_BinBase);
            made->SetClip(m_HalfHeight, -m_HalfHeight, 2.0f * m_HalfWidth, m_Layer);
            made->SetEnabled(m_Enabled != 0);
            shown = made.get();
            m_Rows.push_back(std::move(made));
        }
        if (!shown->IsShown()) {
            shown->Show();
            // SetSelected and SetFocused reach only live rows, so a row coming into view picks up
            // its highlight here.
            if (f == m_Selected)
                shown->SetHighlighted(m_Focused != 0);
        }
        const float height = m_Heights[size_t(f)];
        const float centre = e - height / 2.0f;
        shown->MarkUsed();
        (void)shown->SetPosition(0.0f, centre);
        ++f;
        if (m_Wrap != 0 && f >= m_RowCount)
            f = 0;
        e = centre - height / 2.0f;
    }
    m_Rows.erase(std::remove_if(m_Rows.begin(), m_Rows.end(),
                                [](const std::unique_ptr<ZNFE_ListRow>& row) { return !row->IsUsed(); }),
                 m_Rows.end());
}

void ZNFE_ListBoxElementsEntity::Update(uint32_t nowMs)
{
    if (m_Started == 0) {
        m_Started = 1;
        m_LastUpdate = nowMs;
    }
    // Unsigned subtraction stays right when the millisecond clock wraps past zero.
    const uint32_t elapsed = std::min(nowMs - m_LastUpdate, kListElementsLongestStepMs);
    m_LastUpdate = nowMs;
    for (const std::unique_ptr<ZNFE_ListRow>& row : m_Rows)
        row->Update(elapsed);
}
