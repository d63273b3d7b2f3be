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
    // The secondary colour: a drop shadow under the letters in that colour.
    void SetShadowColour(const Color4ub& colour);
    // Animates each letter with the clips of a mesh resource ("HUD.FontAnim"), then plays the
    // tracks on them: groups of clip names (XTextInstance::PlayAnimation) at the speed.
    void SetAnimation(const char* resource);
    void PlayAnimation(const std::string& tracks, float speed);
    void SetVisible(bool visible);

    const std::string& GetText() const { return m_Text; }
    bool IsVisible() const { return m_Visible; }
    float GetScale() const { return m_Scale; }
    float GetXScale() const { return m_XScale; }
    // Where it was last placed.
    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    const Color4ub& GetShadowColour() const { return m_Shadow; }
    bool HasShadow() const { return m_HasShadow; }
    const std::string& GetAnimation() const { return m_Animation; }
    // The tracks last played, empty when none.
    const std::string& GetTracks() const { return m_Tracks; }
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
    Color4ub m_Shadow{0, 0, 0, 0};
    bool m_HasShadow = false;
    std::string m_Animation, m_Tracks;
};
