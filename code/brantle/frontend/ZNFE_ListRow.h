#pragma once
// One row of a list as it is shown: a record of the list's contents (ZNFE_ListBoxRows) bound by
// its index, its enable binding, its state (highlighted, enabled), its cells laid out left to
// right across the row's width, the border it shows for its state, and its place in the list's
// window, squeezed where the window cuts it. The list's elements own, place and drop rows; the
// graphical side draws them from what they expose. Positions are in the list's space: x 0 at the
// centre, y up. Main thread only.
#include "code/brantle/frontend/ZNFE_ItemTransition.h"
#include "code/brantle/frontend/ZNFE_ListCell.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <vector>

class ZNFE_TextMeasure;

// The message lists of a row, by kind.
enum class ZNFE_RowMessages : int32_t
{
    Highlighted = 0,
    Selected = 1,
    Left = 2,
    Right = 3,
    RightClick = 4,
};

// The contents of a list data value, or null when it holds no ZNFE_ListBoxContents.
const ZNFE_ListBoxContents* ZNFE_ListContentsOf(const XDataResource* value);
// The record of a row; null for a missing record or an index outside the rows.
const ZNFE_ListBoxRows* ZNFE_ListRowRecord(const ZNFE_ListBoxContents* contents, int32_t index);
// A row's height: RowHeight + BorderHeightAdjust, never negative nor beyond one screen (a missing
// record: the default 30).
float ZNFE_ListRowHeight(const ZNFE_ListBoxRows* row);

class ZNFE_ListRow
{
public:
    ZNFE_ListRow() = default;
    ~ZNFE_ListRow();
    ZNFE_ListRow(const ZNFE_ListRow&) = delete;
    ZNFE_ListRow& operator=(const ZNFE_ListRow&) = delete;

    void SetJustifyHeightOnly(bool on) { m_JustifyHeightOnly = on ? 1 : 0; }
    void SetMeasure(const ZNFE_TextMeasure* measure) { m_Measure = measure; }
    void Init(XDataResource* contents, int32_t index, int32_t binBase);
    // Rebinds the row to a record (an unchanged index only with force).
    void Bind(int32_t index, bool force);
    void SetClip(float top, float bottom, float width, int32_t layer);
    // False when the position did not change (the row is only marked used).
    bool SetPosition(float x, float y);
    void Show();
    void SetEnabled(bool on);
    void SetHighlighted(bool on);
    void MarkUsed() { m_Used = 1; }
    void MarkUnused() { m_Used = 0; }
    bool IsUsed() const { return m_Used != 0; }

    float Height() const { return m_RowHeight; }
    bool IsEnabled() const { return m_ListEnabled != 0 && m_DataEnabled != m_Inverted; }
    bool IsHighlighted() const { return m_Highlighted != 0; }
    bool IsShown() const { return m_Shown != 0; }
    bool IsDecorative() const { return m_Decorative != 0; }
    int32_t GetIndex() const { return m_Index; }
    int32_t GetBinBase() const { return m_BinBase; }
    int32_t GetLayer() const { return m_Layer; }
    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    float GetWidth() const { return m_Width; }
    // The vertical squeeze (1 whole, 0 not drawn) and the shift that keeps the row inside.
    float GetClipScale() const { return m_ClipScale; }
    float GetClipShift() const { return m_ClipShift; }
    const std::vector<ZNFE_ListCell>& GetCells() const { return m_Cells; }
    // The border type shown (0 none) and the frame's half size and centre.
    uint32_t GetBorderType() const { return m_BorderKind; }
    float GetBorderHalfWidth() const { return m_BorderHalfWidth; }
    float GetBorderHalfHeight() const { return m_RowHeight / 2.0f; }
    float GetBorderCentre() const { return m_BorderCentre; }
    // The highlight clip the row plays while highlighted and the one of a click, and whether a
    // click has asked for it since the graphical side last looked.
    uint32_t GetHighlightAnim() const { return m_AnimHighlight; }
    bool TakeClicked();
    // A choice of the row (selected or right-clicked with something to post) plays its click clip
    // (Anim_Clicked) once, on the row's own clock; the graphical side poses the row's texts by it.
    uint32_t GetClickAnim() const { return m_AnimClicked; }
    bool IsClicking() const { return m_Clicking.IsPlaying(); }
    ZNFE_ItemPose GetClickPose() const { return m_Clicking.GetPose(); }

    // The cell under a point of the list's space: false outside the row; a point inside the row
    // but between cells gives the last cell (-1 without cells).
    bool HitTest(float x, float y, int32_t* cell) const;
    // Runs the selection (the cell's own messages, else the row's Selected list).
    void Select(int32_t cell, bool post);
    // True when the right-click list was posted.
    bool RightClick(int32_t cell, bool post);
    bool HasMessages(ZNFE_RowMessages kind, int32_t cell) const;
    void PostMessages(ZNFE_RowMessages kind, int32_t cell);
    void Update(uint32_t elapsedMs);

private:
    static int32_t OnEnableChanged(XDataResource* resource, uintptr_t user);
    static int32_t OnValueChanged(XDataResource* resource, uintptr_t user);
    void BindEnable(const char* text);
    void BindValues(const ZNFE_ListBoxRows* row);
    void EvaluateEnable();
    void Clip();
    void LayoutCells();
    void UpdateBorder();
    const ZNFE_ListBoxRows* Record() const;
    const MFieldArray<XString>* MessageList(ZNFE_RowMessages kind) const;

    ZefPtr<DataUpdateHook> m_EnableHook;
    // The values the row's cells show; a change lays the cells out again.
    std::vector<ZefPtr<DataUpdateHook>> m_ValueHooks;
    ZefPtr<XDataResource> m_EnableValue;
    ZefPtr<XDataResource> m_Contents;
    const ZNFE_TextMeasure* m_Measure = nullptr;
    uint8_t m_DataEnabled = 1;
    uint8_t m_Inverted = 0;
    uint8_t m_Highlighted = 0;
    uint8_t m_Used = 0;
    uint8_t m_Shown = 0;
    uint8_t m_ListEnabled = 1;
    uint8_t m_Dirty = 0;
    uint8_t m_Decorative = 0;
    uint8_t m_JustifyHeightOnly = 0;
    uint8_t m_BorderFitsContents = 0;
    uint8_t m_Clicked = 0;
    uint32_t m_AnimClicked = 0;
    ZNFE_ItemTransition m_Clicking;
    // The row's clock for its click clip: the sum of the updates' elapsed times.
    uint32_t m_ClickClock = 0;
    int32_t m_Index = -1;
    int32_t m_BinBase = 0;
    int32_t m_OverlapCount = 0;
    int32_t m_Layer = 0;
    float m_Width = 10.0f;
    float m_X = 0.0f;
    float m_Y = 0.0f;
    float m_RowHeight = 30.0f;
    float m_BorderWidthAdjust = 0.0f;
    float m_Gap = 2.0f;
    float m_ClipScale = 25.0f;
    float m_ClipShift = 0.0f;
    float m_ClipTop = 0.0f;
    float m_ClipBottom = 0.0f;
    uint32_t m_BorderNormal = 0;
    uint32_t m_BorderHighlight = 0;
    uint32_t m_BorderDisabled = 0;
    uint32_t m_BorderKind = 0;
    float m_BorderHalfWidth = 0.0f;
    float m_BorderCentre = 0.0f;
    uint32_t m_AnimHighlight = 0;
    std::vector<ZNFE_ListCell> m_Cells;
};
