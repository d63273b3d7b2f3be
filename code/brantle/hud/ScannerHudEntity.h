#pragma once
// ScannerHudEntity: the round radar of the HUD. A dot for every Grib in play (its team's colour,
// the active Grib flashing, the active team's dots smaller), for every crate shown on the radar and
// every telepad, and a compass ring; the map turns with the camera, whose heading is always up.
// It only reads the match's records and lists.
#include "code/brantle/hud/HudPanelPriority.h"
#include "code/brantle/hud/HudQuad.h"
#include "code/brantle/hud/HudTextLine.h"
#include "code/brantle/hud/ScannerMapping.h"
#include "engine/kernel/tasks/Entity.h"

#include <vector>

class ScannerHudEntity : public Entity
{
    ZEF_DECLARE_CLASS(ScannerHudEntity, Entity, "{c8a41e6d-2b7f-4d93-a5e0-91f3c6b28d47}")
public:
    static constexpr int32_t kGribDots = 16;
    static constexpr int32_t kMarks = 12;
    static constexpr int32_t kLetters = 4;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    const HudPanelPriority& GetPanel() const { return m_Panel; }
    const HudQuad& GetDisc() const { return m_Disc; }
    const HudQuad& GetGribDot(int32_t slot) const { return m_GribDots[slot]; }
    const std::vector<HudQuad>& GetCrateDots() const { return m_CrateDots; }
    const std::vector<HudQuad>& GetTelepadDots() const { return m_TelepadDots; }
    const HudQuad& GetMark(int32_t k) const { return m_Marks[k]; }
    const HudTextLine& GetLetter(int32_t k) const { return m_Letters[k]; }
    // Dot positions are relative to the scanner's centre, where it stands now on its slide.
    float GetCentreX() const { return PanelPlace().x; }
    float GetCentreY() const { return PanelPlace().y; }
    const ScannerMapping& GetMapping() const { return m_Map; }

private:
    void Initialise();
    void ReleaseParts();
    void UpdateHeading();
    void UpdateGribDots(uint32_t now, bool shown);
    void UpdateCrateDots(bool shown);
    void UpdateTelepadDots(bool shown);
    void UpdateCompass(bool shown);
    Color4ub FlashColour(int32_t team, uint32_t now);
    void PlaceDot(HudQuad& dot, float x, float y, const XVector3& size, bool shown);
    // Where the scanner stands on its slide.
    XVector3 PanelPlace() const;

    HudPanelPriority m_Panel;
    HudQuad m_Disc;
    HudQuad m_GribDots[kGribDots];
    std::vector<HudQuad> m_CrateDots, m_TelepadDots;
    HudQuad m_Marks[kMarks], m_MarkShadows[kMarks];
    float m_MarkAngles[kMarks] = {};
    HudTextLine m_Letters[kLetters];
    XVector3 m_Position{255.0f, 165.0f, 0.0f};
    XVector3 m_Scale{60.0f, 60.0f, 1.0f};
    XVector3 m_DotScale{6.0f, 6.0f, 1.0f}, m_CrateScale{6.0f, 6.0f, 1.0f}, m_MarksScale{8.0f, 8.0f, 1.0f};
    ScannerMapping m_Map;
    bool m_Flash = false;
    int32_t m_FlashRemaining = 0;
    uint32_t m_LastFlashTime = 0;
    Color4ub m_ActiveColour{255, 255, 255, 255};
    bool m_Created = false;
};
