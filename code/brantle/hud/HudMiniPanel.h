#pragma once
// HudMiniPanel: one team's small card under the health preview, a frame whose inner bar is filled
// to a share in percent: an instance of the mini-panel mesh of the team's allied group
// ("HUD.MiniBackR", "HUD.MiniBackB", "HUD.MiniBackG", "HUD.MiniBackY"), cut from the colour band
// of "HUD.HealthPreview" that the row's letter picks. The mesh is five columns (frame, filled
// bar, the bar's end cap, the empty rest, frame) by three rows (frame, inner, frame); a resize
// moves its columns. It can be turned a little and tinted grey for the blink (the tint is every
// vertex colour); the frame keeps its inner margins however small it is asked to be.
#include "code/brantle/hud/HudBorderMesh.h"

#include <array>
#include <cstdint>

// The mini panels' frame resources (section 5) and their build.
ZefResult HudMiniPanelBuild(XCustomInstance* instance);
const ZefCustomResourceRow* HudMiniPanelRows(uint32_t* count);

class HudMiniPanel
{
public:
    static constexpr uint32_t kColumns = 5;
    static constexpr uint32_t kRows = 3;
    // The resource of an allied group (0 red, 1 blue, 2 green, 3 yellow; others as group & 3).
    static const char* ResourceFor(uint32_t alliedGroup);

    void Create(uint32_t alliedGroup, uint8_t bin);
    void Destroy();
    bool Exists() const { return m_Exists; }

    // Half width, half height and the filled share (held to 0 to 100).
    void Resize(float halfWidth, float halfHeight, float percent);
    void SetPosition(float x, float y);
    void SetRotation(float angle);
    // A tint over the team's colour: (255, 255, 255, 255) leaves it as it is.
    void SetColour(const Color4ub& tint);
    void SetVisible(bool visible);

    // The inner area's width and the filled part of it, as the last resize left them.
    float GetInnerWidth() const { return m_InnerWidth; }
    float GetFilledWidth() const { return m_Filled; }
    float GetPercent() const { return m_Percent; }
    const Color4ub& GetTint() const { return m_Tint; }
    // The mesh's column lines (left to right) and row lines (top to bottom), centred on the card.
    const std::array<float, kColumns + 1>& GetColumns() const { return m_X; }
    const std::array<float, kRows + 1>& GetRows() const { return m_Y; }
    const HudBorderMesh& GetMesh() const { return m_Mesh; }

private:
    HudBorderMesh m_Mesh;
    Color4ub m_Tint{255, 255, 255, 255};
    float m_HalfWidth = 0.0f, m_HalfHeight = 0.0f, m_Percent = 0.0f;
    float m_InnerWidth = 0.0f, m_InnerHeight = 0.0f, m_Filled = 0.0f;
    std::array<float, kColumns + 1> m_X{};
    std::array<float, kRows + 1> m_Y{};
    bool m_Exists = false;
};
