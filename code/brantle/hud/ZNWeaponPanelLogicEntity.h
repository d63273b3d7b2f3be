#pragma once
// ZNWeaponPanelLogicEntity: the in-match weapon panel, a 7 x 6 grid of the weapons and utilities
// (WeaponPanelGrid.h) that the player opens during a turn, moves a highlight over with the menu
// keys or the mouse, and confirms. It is a logic entity on the 100 ms logic beat, so it opens,
// moves and closes at the same logical time on every machine: its input arrives as replayed
// messages, and a confirmed choice is itself recorded in the replay store
// ("Weapon.DelayedPanelChanged") and takes effect only when that record comes back.
//
// Beneath the grid it names the highlighted weapon with its count and shows the turn's seconds;
// after the scheme's help delay it asks the weapon help panel to open. What it shows is kept in a
// WeaponPanelView, which the picture draws (nothing is drawn without a display).
#include "code/brantle/hud/WeaponPanelPicture.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <cstdint>
#include <string>

class ZNWeaponPanelLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(ZNWeaponPanelLogicEntity, LogicEntity, "{5d0a8e31-7c42-4b96-a1f3-e28b6c90d457}")
public:
    static constexpr int32_t kUpdateMs = 100;
    static constexpr int32_t kCellCount = kWeaponPanelRows * kWeaponPanelColumns;
    // Delayed and blocked buttons are drawn this faint.
    static constexpr uint8_t kFaintAlpha = 102;
    // The girder cannot be chosen in the turn's last half second.
    static constexpr int32_t kGirderLastMs = 500;

    ZNWeaponPanelLogicEntity();
    ~ZNWeaponPanelLogicEntity() override;

    // The live panel, or null; the help panel asks it for the highlighted weapon.
    static ZNWeaponPanelLogicEntity* Get();

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The inventory id of the highlighted cell while open, else kWeaponUndefined.
    int32_t GetHighlightedWeapon() const;
    // The display name of the id when the highlighted cell is selectable and the active Grib may
    // use the id and holds some of it; false (name untouched) otherwise.
    bool GetAvailableWeaponName(int32_t id, std::string* name) const;

    // The sentry gun while the team has one standing; anything a nailed-down Grib may not use.
    static bool IsWeaponBlocked(int32_t id);
    // "Text.<enumerator>" of the language bank (the data name with "NOT FOUND" when missing); the
    // team's own design's name for the factory weapon.
    static std::string GetWeaponDisplayName(int32_t id);
    // What the active Grib holds of the id in its own, its team's and its allied group's
    // inventories together: 255 unlimited, else the sum up to 254; 0 without an active Grib.
    static int32_t GetMergedAmount(int32_t id);

    void Open();
    void Close();
    // Moves the highlight by a row and a column step, wrapping at the grid's edges.
    void MoveHighlight(int32_t rowStep, int32_t columnStep);
    // A menu key's move: to the next cell along the step's line that holds a weapon the Grib can
    // use (WeaponPanelStepHighlight); the highlight stays when the line has none.
    void StepHighlight(int32_t rowStep, int32_t columnStep);
    // Moves the highlight to the cell under the front end's mouse position.
    void PointAt(float x, float y);
    // Records the highlighted weapon's choice for the next logic tick, when it may be chosen.
    void Select();
    void RefreshWeaponText();
    void RefreshClock();

    bool IsOpen() const { return m_Open; }
    bool IsAllowed() const { return m_Allowed; }
    uint8_t GetPendingOpens() const { return m_PendingOpens; }
    uint8_t GetPendingCloses() const { return m_PendingCloses; }
    int32_t GetRow() const { return m_Row; }
    int32_t GetColumn() const { return m_Column; }
    uint32_t GetHelpTime() const { return m_HelpTime; }
    const WeaponPanelView& GetView() const { return m_View; }
    const WeaponPanelPicture& GetPicture() const { return m_Picture; }

private:
    enum Interest
    {
        kOnDisableWeaponChange,
        kOnDelayedPanelChanged,
        kOnTurnStarted,
        kOnCameraModeChanged,
        kOnClosePanel,
        kOnOpenPanel,
        kOnMouseMoved,
        kOnMenuLeft,
        kOnMenuRight,
        kOnMenuUp,
        kOnMenuDown,
        kOnLeftMouse,
        kOnBriefingBox,
        kOnEnableWeaponChange,
        kOnTurnEnded,
        kInterestCount
    };

    void Initialise();
    void CleanUp();
    void OnWeaponChosen(int32_t id);
    // A turn ended or began: a panel left open closes at once and an open request of the old
    // turn is dropped, whoever plays next.
    void OnTurnChange();
    bool IsCellAvailable(int32_t row, int32_t column) const;
    bool HandleInput(int32_t which, TaskMessage* message);
    uint32_t Now() const;
    void ShowCellHighlight();
    void Draw();

    MessageInterestHolder m_Interests[kInterestCount];
    MessageInterestHolder m_SelectInterest; // only while open
    WeaponPanelView m_View;
    WeaponPanelPicture m_Picture;
    uint32_t m_HelpTime = 0;
    uint32_t m_BeatTime = 0;
    int32_t m_Row = 0;
    int32_t m_Column = 0;
    uint8_t m_PendingOpens = 0;
    uint8_t m_PendingCloses = 0;
    bool m_Allowed = true;
    bool m_Open = false;
};
