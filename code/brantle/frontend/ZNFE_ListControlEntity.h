#pragma once
// A scrolling list of rows taken from a ZNFE_ListBoxContents data value (its GameDataId): the
// selected row, the scroll offset and its smooth approach, the two scroll arrows, the frame of
// the item's state, and keyboard, wheel, page and mouse input. The rows themselves are laid out
// by its elements. A change of the data value rebuilds the rows and keeps the selection where it
// can; decorative rows are passed over; a list whose rows are all decorative (or that has none)
// is not a place for the focus. With LoopContents the list runs by itself, repeating its rows.
//
// Scrolling runs in fixed 20 ms steps, at most five per frame, from the clock times Advance is
// given. Positions: the item's screen place (the graphical side tells it) is the centre of its
// window. Main thread only.
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"
#include "code/brantle/frontend/ZNFE_ListBoxElementsEntity.h"

#include <memory>

class ZNFE_ListControlEntity : public ZNFE_BaseNavItem
{
public:
    static constexpr uint32_t kStepMs = 20;
    static constexpr uint32_t kLongestFrameMs = 100;
    static constexpr uint32_t kAutoScrollDelayMs = 1500;

    ZNFE_ListControlEntity();
    ~ZNFE_ListControlEntity() override;

    bool IsA(const char* className) const override;
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    void OnLayerChanged() override;
    int32_t HandleInput(const TaskMessage* message) override;
    bool HitTest(float x, float y) const override;
    void SetEnabled(bool on) override;
    bool SetHighlighted(bool on) override;

    // The text measure of the rows' cells (the graphical side's font); monospace until given.
    void SetMeasure(const ZNFE_TextMeasure* measure) { m_Measure = measure; }
    // After the bindings: binds the data value, builds the rows and picks the first selection.
    void Initialise(uint32_t nowMs);
    void Shutdown();
    // The scroll and the arrows, in whole 20 ms steps up to the clock time now.
    void Advance(uint32_t nowMs);
    // "ZNMsg.HighlightListItem^<item name>^<row>": selects that row (or clears the selection).
    void OnHighlightListItem(const TaskMessage* message);
    // Where the graphical side has the item's centre on the screen.
    void SetScreenPlace(float x, float y);

    // The first row at or after start (before it going backward) that is not decorative; turns at
    // an end once, then -1. Without rows 0; when every row is decorative, start itself.
    int32_t FindSelectableRow(int32_t start, bool forward) const;

    int32_t GetSelected() const { return m_Selected; }
    float GetScroll() const { return m_CurrentScroll; }
    float GetTargetScroll() const { return m_TargetScroll; }
    bool IsReady() const { return m_Ready != 0; }
    const ZNFE_ListBoxElementsEntity* GetElements() const { return m_Elements.get(); }
    ZNFE_ListControlDesc* GetListDescription() const { return m_List.Get(); }
    // The border type shown for the item's state (0 none).
    uint32_t GetFrameType() const;
    // Arrow 0 is the up arrow, 1 the down arrow: shown, hovered, its centre height (list space),
    // its half size and its drift (the bob).
    bool IsArrowVisible(int i) const { return m_ArrowVisible[i] != 0; }
    bool IsArrowHovered(int i) const { return m_ArrowHovered[i] != 0; }
    float GetArrowY(int i) const { return m_ArrowY[i]; }
    float GetArrowDrift() const { return m_BobPhase; }
    const Color4ub& GetArrowColour(int i) const { return m_ArrowColour[i]; }
    const Color4ub& GetArrowShadowColour(int i) const { return m_ArrowShadow[i]; }
    // The error text of a missing data value ("" when none).
    const std::string& GetErrorText() const { return m_ErrorText; }

private:
    static int32_t OnDataChanged(XDataResource* resource, uintptr_t user);
    void RebuildOnChange();
    void BuildElements();
    void CreateArrows();
    void UpdateArrows();
    void ScrollTo(int32_t row, bool immediate, bool centred);
    int32_t MoveSelection(bool down);
    void ClearSelection();
    void SelectAt(int32_t row, bool sound);
    void PostHighlightMessages();
    bool RowHit(float x, float y, int32_t* row, int32_t* cell) const;
    bool SetArrowHover(float x, float y) const;
    int32_t PageKey(bool down);

    ZefPtr<ZNFE_ListControlDesc> m_List;
    ZefPtr<DataUpdateHook> m_DataHook;
    ZefPtr<XDataResource> m_Value;
    std::unique_ptr<ZNFE_ListBoxElementsEntity> m_Elements;
    const ZNFE_TextMeasure* m_Measure = nullptr;
    std::string m_ErrorText;
    uint8_t m_Rebuilding = 0;
    uint8_t m_Ready = 0;
    uint8_t m_RefreshPending = 0;
    uint8_t m_ForceBottom = 0;
    uint8_t m_Started = 0;
    uint32_t m_LastUpdate = 0;
    int32_t m_Selected = 0;
    float m_CurrentScroll = 0.0f;
    float m_TargetScroll = 0.0f;
    float m_AutoScrollDelay = float(kAutoScrollDelayMs);
    int32_t m_FirstSelectable = -999;
    int32_t m_LastSelectable = 999;
    float m_ScreenX = 0.0f;
    float m_ScreenY = 0.0f;
    uint8_t m_Placed = 0;
    // The arrows' state changes while hit tests look: they are the pointer's, not the list's.
    mutable uint8_t m_ArrowHovered[2] = {0, 0};
    uint8_t m_ArrowVisible[2] = {0, 0};
    float m_ArrowY[2] = {0.0f, 0.0f};
    float m_ArrowHalf = 0.0f;
    Color4ub m_ArrowColour[2] = {};
    Color4ub m_ArrowShadow[2] = {};
    float m_BobPhase = 0.0f;
    float m_BobPeriod = 0.0f;
};
