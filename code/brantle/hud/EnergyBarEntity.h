#pragma once
// EnergyBarEntity: one team's line of the energy display, the team's name beside a bar in its
// allied group's colour whose length follows the team's energy, on a plate with two shadow strips
// and an end marker. The displayed energy runs down towards its target a step at a time and jumps
// up at once; the name blinks while the team has the turn. EnergyBarManagerEntity makes the four
// lines and drives them; a line only reads the match's records.
#include "code/brantle/hud/HudPanelPriority.h"
#include "code/brantle/hud/HudTextLine.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <array>
#include <cstdint>
#include <string>

class EnergyBarEntity : public Entity
{
    ZEF_DECLARE_CLASS(EnergyBarEntity, Entity, "{9b3e0c57-2f6a-4d18-b7c4-5a1e83d26f90}")
public:
    static constexpr int32_t kTeams = 4;
    static constexpr uint32_t kFrames = 8;
    // The widest a name may be on screen; wider names are narrowed across.
    static constexpr float kNameWidth = 150.0f;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void SetRow(int32_t row);
    // Takes team k's slot and its allied group's colour; nothing when the group is unchanged.
    void SetTeam(int32_t team);
    void SetTarget(float total) { m_Target = total; }
    void SetScale(float s);
    void SetName(const std::string& name);
    void SetFlag(int32_t team);
    // One step towards the target; true once there.
    bool StepEnergy();
    void SetFlashing(bool on);
    void RestoreColours();

    // The flag picture of a team: its flag record's picture, or the default one.
    static std::string FlagFile(int32_t team);

    int32_t GetRow() const { return m_Row; }
    int32_t GetTeamSlot() const { return m_TeamSlot; }
    int32_t GetColourGroup() const { return m_ColourGroup; }
    float GetDisplayed() const { return m_Displayed; }
    float GetTarget() const { return m_Target; }
    float GetScale() const { return m_Scale; }
    // The bar's length on screen and the share of the bar's picture it shows (0 to 1).
    float GetLength() const;
    float GetFillShare() const;
    bool IsFlashing() const { return m_Flashing; }
    bool IsDestruction() const { return m_Destruction; }
    const std::string& GetFlagFile() const { return m_FlagFile; }
    XGraphicalInstanceCore* GetFlagMesh() const { return m_Flag.Get(); }
    XGraphicalInstanceCore* GetFlagPicture() const { return m_FlagPicture.Get(); }
    const HudPanelPriority& GetPanel() const { return m_Panel; }
    const HudTextLine& GetNameText() const { return m_Name; }
    const Color4ub& GetNameColour() const { return m_NameColour; }

private:
    enum Piece
    {
        kFill,
        kBackground,
        kLowerShadow,
        kRightShadow,
        kEndMarker,
        kDestructIcon,
        kPieces
    };

    void Initialise();
    void Layout();
    void PlacePiece(Piece piece, float x, float y);
    void SetNameColours(const Color4ub& top);
    float Holder(float* y) const;

    HudPanelPriority m_Panel;
    std::array<ZefPtr<XGraphicalInstanceCore>, kPieces> m_Pieces;
    ZefPtr<XGraphicalInstanceCore> m_Flag;        // the waving flag mesh; none without a display
    ZefPtr<XGraphicalInstanceCore> m_FlagPicture; // the team slot's flag picture, once on the flag
    HudTextLine m_Name;
    std::string m_Bitmap = "HUD.HealthBar";
    std::string m_FlagFile;
    float m_Target = 0.0f, m_Displayed = 0.0f;
    int32_t m_TeamSlot = -1, m_ColourGroup = -1;
    float m_MaxLength = 150.0f;
    int32_t m_Row = 0;
    float m_Scale = 1.0f;
    bool m_Flashing = false, m_FillVisible = true, m_Destruction = false;
    uint32_t m_LastFlash = 0;
    Color4ub m_NameColour{255, 255, 255, 255};
};
