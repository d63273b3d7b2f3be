#pragma once
// HudTextLine: one line of "FE.Font" text in the HUD's 640 x 480 screen space (x right, y up,
// origin at the centre). It remembers what it shows, so panels can be checked without a display;
// with no display there is simply nothing drawn.
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/resources/instances/XTextInstance.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class HudTextLine
{
public:
    // The text instance in the given screen bin, centred on its position; false without a display.
    bool Create(uint8_t bin);
    void Release();
    // The line ends at its position instead of being centred on it.
    void EndAtPosition();

    void SetText(const std::string& text);
    void Place(float x, float y, float scale);
    // As Place, the text narrowed (or widened) across to xScale.
    void PlaceSqueezed(float x, float y, float xScale, float scale);
    void SetColours(const Color4ub& top, const Color4ub& bottom);
    void SetVisible(bool visible);

    const std::string& GetText() const { return m_Text; }
    bool IsVisible() const { return m_Visible; }
    float GetScale() const { return m_Scale; }
    float GetXScale() const { return m_XScale; }
    // Where it was last placed.
    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    // Width of the text at scale 1 in the font; 0 without a display.
    static float MeasureText(const char* text);

private:
    ZefPtr<XTextInstance> m_Instance;
    std::string m_Text;
    bool m_Visible = false;
    float m_Scale = 0.0f;
    float m_XScale = 0.0f;
    float m_X = 0.0f, m_Y = 0.0f;
    uint32_t m_Across = 0;
};
