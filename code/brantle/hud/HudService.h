#pragma once
// HudService: owns the in-game head-up display. It creates the HUD panels as its own child tasks
// (each panel then runs and hides itself), and answers the HUD-wide messages: hiding and showing
// the HUD, stepping the labels over the Gribs, rebuilding the panels when effect data is reloaded.
// The flow adds it for a match; removing it removes the panels with it.
#include "code/brantle/hud/HudQuad.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/object/ZefPtr.h"

class HudService : public Service
{
    ZEF_DECLARE_CLASS(HudService, Service, "{4b1e7f2c-93a6-4d58-b0c2-6e8f1a3d5c97}", XServiceClass)
public:
    static constexpr int32_t kEntityCount = 14;
    static constexpr int32_t kGlyphCount = 14;
    static constexpr int32_t kArrowOrder = 7; // the arrow over the active Grib in the creation table

    ~HudService() override;
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Width of a "HUD.Font" glyph in units of its height; 0 past the table.
    static float GetGlyphWidth(uint32_t index);
    // The panel classes in the order they are made.
    static const char* GetEntityClassName(int32_t order);

    bool IsShown() const { return m_Shown; }
    TaskId GetEntityTask(int32_t order) const;
    // Steps (name, health) through off/off, on/off, off/on, on/on.
    static void TogglePlayerNames();

private:
    void Initialise();
    void CreateEntities();
    void DestroyEntities();
    void Hide();
    // Passes the shown flag to the arrow over the active Grib, when it exists.
    void TellArrow(bool visible);
    static int32_t OnGameOver(XDataResource* resource, uintptr_t context);

    bool m_Shown = true;
    TaskId m_Entities[kEntityCount];
    MessageInterestHolder m_Hide, m_Show, m_Reload, m_HideTop, m_ToggleNames;
    ZefPtr<DataUpdateHook> m_GameOver;
    static constexpr uint8_t kHudLayerBin = 29;
    HudQuad m_Layer; // "HUD.Blank" over the HUD screen

public:
    const HudQuad& GetLayer() const { return m_Layer; }

private:
    // Panels beyond the fourteen: the melee accuracy bar, made and
    // removed with them; and the cut-scene borders, made on "EFMV.Start" (they remove themselves).
public:
    static constexpr int32_t kFurtherEntityCount = 1;
    TaskId GetFurtherEntityTask(int32_t order) const;

private:
    void CreateFurtherEntities();
    void DestroyFurtherEntities();
    void StartCutSceneBorders();
    TaskId m_FurtherEntities[kFurtherEntityCount] = {kNoTask};
    // "/AIMINGRINGS": the rings around the active Grib while a shot charges, made with the panels.
    TaskId m_AimingRings = kNoTask;

public:
    TaskId GetAimingRingsTask() const { return m_AimingRings; }

private:
    MessageInterestHolder m_CutSceneStart;

    // In a game whose player picks the Grib for the turn ("ChooseGrib.Enabled") the choose-Grib
    // arrow stands over the active Grib from the turn's start to its end.
public:
    TaskId GetChooseArrowTask() const { return m_ChooseArrow; }

private:
    void StartChooseArrow();
    void EndChooseArrow();
    TaskId m_ChooseArrow = kNoTask;
    MessageInterestHolder m_TurnStarted, m_TurnEnded;
};
