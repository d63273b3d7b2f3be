#pragma once
// HealthPreviewEntity: the HUD panel with the active Grib's energy as a large figure beside its
// state (plain, armoured, vital, or the counter of the destruction game) and, beneath, one small
// card per team filled to its share of the best total ever seen, the active team's card first and
// blinking after the turn's start. It only reads the Grib and team records and the HUD's values.
#include "code/brantle/hud/HudBarPicture.h"
#include "code/brantle/hud/HudMiniPanel.h"
#include "code/brantle/hud/HudPanelPriority.h"
#include "code/brantle/hud/HudTextLine.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"

#include <array>

enum HealthPreviewIcon : int32_t
{
    kHealthPreviewPlain = 0,
    kHealthPreviewShield = 1,
    kHealthPreviewDestruct = 2,
    kHealthPreviewVital = 3,
};

class HealthPreviewEntity : public Entity
{
    ZEF_DECLARE_CLASS(HealthPreviewEntity, Entity, "{8d2c5e71-4a93-4f0b-b6e8-1c7a39d05f42}")
public:
    static constexpr int32_t kTeams = 4;
    static constexpr int32_t kBlank = 13;    // the font's empty glyph
    static constexpr int32_t kNoFigure = 10; // the sign shown instead of the energy of an invulnerable Grib

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The glyph frames of hundreds, tens and units for a figure (-1: no figure).
    static std::array<int32_t, 3> DigitFrames(int32_t n);
    // The glyph widths' sum and each digit's x, the tens 3 lower, for a figure at scale s from x0.
    static std::array<float, 3> DigitPlaces(const std::array<int32_t, 3>& frames, float x0, float s);

    const HudPanelPriority& GetPanel() const { return m_Panel; }
    const std::array<int32_t, 3>& GetFrames() const { return m_Frames; }
    const HudTextLine& GetFigureText() const { return m_Figure; }
    const HudBarPicture& GetIconPicture() const { return m_IconPicture; }
    HealthPreviewIcon GetIcon() const { return m_Icon; }
    int32_t GetActiveTeam() const { return m_ActiveTeam; }
    int32_t GetPresentCount() const { return m_PresentCount; }
    float GetLargestTotal() const { return m_LargestTotal; }
    float GetTargetShare(int32_t team) const { return m_TargetShare[size_t(Slot(team))]; }
    const HudMiniPanel& GetMiniPanel(int32_t team) const { return m_Mini[size_t(Slot(team))]; }
    float GetMiniX(int32_t team) const { return m_MiniX[size_t(Slot(team))]; }
    int32_t GetBlinksLeft() const { return m_BlinksLeft; }

private:
    static int32_t Slot(int32_t team) { return team >= 0 && team < kTeams ? team : 0; }
    void Initialise();
    void ReadTotals();
    void ChooseIcon();
    void LayOutPanels();
    // Places the figure where the panel stands; counts it towards the energy first.
    void DrawFigure();
    void CountFigure();
    // Where the panel stands on its slide.
    XVector3 PanelPlace() const;
    void Blink(uint32_t dt);

    HudPanelPriority m_Panel;
    std::array<HudMiniPanel, kTeams> m_Mini;
    HudTextLine m_Figure, m_Shadow;
    HudBarPicture m_IconPicture;
    HealthPreviewIcon m_Icon = kHealthPreviewPlain;
    XVector3 m_Place{-175.0f, -190.0f, 0.0f};
    XVector3 m_TextPosition{0.0f, 0.0f, 0.0f};
    float m_TextScale = 20.0f, m_BarScale = 8.0f;
    float m_LargestTotal = 0.0f;
    std::array<float, kTeams> m_Total{}, m_DisplayedShare{}, m_TargetShare{100.0f, 100.0f, 100.0f, 100.0f};
    std::array<float, kTeams> m_MiniX{};
    std::array<bool, kTeams> m_Present{};
    int32_t m_PresentCount = 0, m_LaidOutCount = -1;
    int32_t m_ActiveTeam = 0;
    uint32_t m_ActiveFlags = 0;
    int32_t m_BlinkTimer = 0, m_BlinksLeft = 0, m_BlinksPerTurn = 100;
    uint8_t m_BlinkPhase = 0;
    uint32_t m_LastFrame = 0;
    float m_Energy = -2.0f, m_TargetEnergy = -2.0f;   // -2: nothing to show yet
    float m_FigureMiddle = 0.0f, m_FigureSize = 0.0f; // of the figure last counted; size 0: none yet
    bool m_CounterMode = false;
    std::array<int32_t, 3> m_Frames{kBlank, kBlank, kBlank};
    MessageInterestHolder m_TurnStarted, m_Armour, m_StartTurn;
};
