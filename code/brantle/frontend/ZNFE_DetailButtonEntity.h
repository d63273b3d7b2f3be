#pragma once
// A button that shows one row of a list's data (ListDataId, row Index) and acts for it: the row's
// cells and border appear in the item's place through its own list elements, one row high, and
// choosing, right-clicking or pressing left or right on the item runs that row's messages. A
// change of the data value rebuilds the row and keeps the item's highlight. An Index that names
// no row leaves the item without a row to hit or run. Main thread only.
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"
#include "code/brantle/frontend/ZNFE_ListBoxElementsEntity.h"

#include <memory>
#include <string>

class ZNFE_DetailButtonEntity : public ZNFE_BaseNavItem
{
public:
    bool IsA(const char* className) const override;
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    int32_t HandleInput(const TaskMessage* message) override;
    bool HitTest(float x, float y) const override;
    void SetEnabled(bool on) override;
    bool SetHighlighted(bool on) override;

    void SetMeasure(const ZNFE_TextMeasure* measure) { m_Measure = measure; }
    // After the bindings: binds the list's data value and shows the row.
    void Initialise();
    void Shutdown();
    // The shown row's updates (a bound value's change, blinking texts).
    void Advance(uint32_t nowMs);
    // Where the graphical side has the item's centre on the screen.
    void SetScreenPlace(float x, float y);

    // The half size: the descriptor's width and half the shown row's height.
    float GetHalfWidth() const { return m_HalfWidth; }
    float GetHalfHeight() const { return m_HalfHeight; }
    const ZNFE_ListBoxElementsEntity* GetElements() const { return m_Elements.get(); }
    const std::string& GetErrorText() const { return m_ErrorText; }

private:
    static int32_t OnDataChanged(XDataResource* resource, uintptr_t user);
    void Measure();
    void BuildElements();
    bool RowHit(float x, float y, int32_t* cell) const;

    ZefPtr<ZNFE_ListDetailDesc> m_Detail;
    ZefPtr<DataUpdateHook> m_DataHook;
    ZefPtr<XDataResource> m_Value;
    std::unique_ptr<ZNFE_ListBoxElementsEntity> m_Elements;
    const ZNFE_TextMeasure* m_Measure = nullptr;
    std::string m_ErrorText;
    uint8_t m_Ready = 0;
    uint8_t m_Placed = 0;
    int32_t m_Row = 0;
    float m_HalfWidth = 0.0f;
    float m_HalfHeight = 0.0f;
    float m_ScreenX = 0.0f;
    float m_ScreenY = 0.0f;
};
