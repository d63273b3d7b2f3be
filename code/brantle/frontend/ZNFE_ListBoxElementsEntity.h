#pragma once
// The row model and layout behind a list: it reads the rows of a ZNFE_ListBoxContents data value,
// keeps one shown row for each row at least partly inside the list's window (reused by index
// while it stays in view), places them from the scroll offset, and answers the list's questions
// about row geometry (row tops, the row at a height, the offset that brings a row into view) and
// its requests about the selected row. Heights grow downward from the top of row 0; in the list's
// own space the window spans y from +half height (top) to -half height (bottom). The list (or a
// detail button) owns it. Main thread only.
#include "code/brantle/frontend/ZNFE_ListRow.h"

#include <cstdint>
#include <memory>
#include <vector>

class ZNFE_ListBoxElementsEntity
{
public:
    // One layout places at most this many rows: a wrapping list of rows without height would
    // otherwise never fill its window.
    static constexpr uint32_t kMostPlacedRows = 512;

    ZNFE_ListBoxElementsEntity() = default;
    ~ZNFE_ListBoxElementsEntity();
    ZNFE_ListBoxElementsEntity(const ZNFE_ListBoxElementsEntity&) = delete;
    ZNFE_ListBoxElementsEntity& operator=(const ZNFE_ListBoxElementsEntity&) = delete;

    void SetJustifyHeightOnly(bool on) { m_JustifyHeightOnly = on ? 1 : 0; }
    void SetMeasure(const ZNFE_TextMeasure* measure) { m_Measure = measure; }
    // Holds the value, counts its rows and their heights; does not lay out.
    void SetContents(XDataResource* contents, int32_t layer);
    // Half width and height of the window; lays out when rows are shown.
    void SetSize(float halfWidth, float halfHeight);
    void SetScroll(float offset);
    void Refresh();
    void SetSelected(int32_t row);
    void SetFocused(bool on);
    void SetEnabled(bool on);
    void SetBinBase(int32_t bin) { m_BinBase = bin; }
    void SetWrap(bool on) { m_Wrap = on ? 1 : 0; }

    // Sum of the heights of the rows before row (include: up to and with it); 0 outside the rows.
    float RowTop(int32_t row, bool include = false) const;
    // The row whose span holds y; -1 for y < 0 or without contents, -2 at or past the end.
    int32_t RowAt(float y) const;
    float VisibleHeight() const { return 2.0f * m_HalfHeight; }
    bool IsSelectable(int32_t row) const;
    int32_t FindRowByIndex(const char* text) const;
    // The shown row under a point of the list's space and its cell.
    bool HitRow(float x, float y, int32_t* row, int32_t* cell) const;
    void SelectRow(int32_t row, int32_t cell, bool post);
    bool RightClickRow(int32_t row, int32_t cell, bool post);
    bool HasRowMessages(ZNFE_RowMessages kind) const;
    void PostRowMessages(ZNFE_RowMessages kind);
    // The scroll offset that brings a row into view (centred, or just into view); with apply it
    // becomes the offset. Never negative.
    float ScrollTarget(int32_t row, bool apply, bool centred);
    // Every shown row's update with the time since the last (at most 100 ms).
    void Update(uint32_t nowMs);

    int32_t GetRowCount() const { return m_RowCount; }
    bool IsAllDecorative() const { return m_AllDecorative != 0; }
    float GetTotalHeight() const { return m_TotalHeight; }
    float GetScroll() const { return m_Scroll; }
    int32_t GetSelected() const { return m_Selected; }
    bool IsFocused() const { return m_Focused != 0; }
    float GetHalfWidth() const { return m_HalfWidth; }
    float GetHalfHeight() const { return m_HalfHeight; }
    const std::vector<std::unique_ptr<ZNFE_ListRow>>& GetRows() const { return m_Rows; }
    const ZNFE_ListBoxContents* GetContents() const { return ZNFE_ListContentsOf(m_Contents.Get()); }

private:
    void Layout();
    void UpdateHighlights();
    ZNFE_ListRow* FindRow(int32_t index) const;
    float Height(int32_t row) const;

    ZefPtr<XDataResource> m_Contents;
    const ZNFE_TextMeasure* m_Measure = nullptr;
    std::vector<std::unique_ptr<ZNFE_ListRow>> m_Rows;
    std::vector<float> m_Heights;
    uint8_t m_Focused = 0;
    uint8_t m_AllDecorative = 1;
    uint8_t m_JustifyHeightOnly = 0;
    uint8_t m_LaidOut = 0;
    uint8_t m_Enabled = 1;
    uint8_t m_Wrap = 0;
    int32_t m_BinBase = 0;
    int32_t m_Selected = 0;
    int32_t m_RowCount = 0;
    int32_t m_Layer = 0;
    uint32_t m_LastUpdate = 0;
    uint8_t m_Started = 0;
    float m_HalfWidth = 0.0f;
    float m_HalfHeight = 0.0f;
    float m_Scroll = -1.0f;
    float m_TotalHeight = 0.0f;
};
