#pragma once
// The one live landscape preview of the game set-up menus: the random landscape generator of the
// chosen theme (a service made by its class GUID and run as a child task), its seed, the heightmap
// its hills are raised on (a child task, made anew with each generator), and the preview root the
// landscape buttons borrow into their frames.
// Buttons ask it to regenerate with a theme and a seed; when a game starts it hands the generator
// over or drops it (PrepareGameLandscape) and the next regeneration builds everything anew.
//
// Made once at start-up by class name and kept for the whole run; GetInstance finds it while it
// lives. The preview root is parked far off-screen while hidden. Presentation only: nothing here
// feeds match state. Main thread only; generation runs synchronously inside the calling operation.
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class BaseTask;
class HeightmapLogicEntity;
class RandomLandGeneratorService;

class ZNFE_LandscapeWrapperEntity : public Entity, public ZNSingleInstance<ZNFE_LandscapeWrapperEntity>
{
    ZEF_DECLARE_CLASS(ZNFE_LandscapeWrapperEntity, Entity, "{3b555be1-ba70-4b4d-b75d-eb73e7ba5d8c}")
public:
    // Where the root stands while hidden, and after ShowPreview turned it off.
    static constexpr float kParkedX = -5000.0f;
    static constexpr float kHiddenX = 5000.0f;

    using GeneratorFactory = ZefPtr<RandomLandGeneratorService> (*)(const char* theme);
    using StatueFactory = ZefPtr<RandomLandGeneratorService> (*)();

    ZNFE_LandscapeWrapperEntity();
    ~ZNFE_LandscapeWrapperEntity() override;

    // The generator of a theme name (the land's own by default; tests put a stand-in here).
    static void SetGeneratorFactory(GeneratorFactory factory);
    // The generator of a statue level's landscape (the land's own by default).
    static void SetStatueGeneratorFactory(StatueFactory factory);

    ZefResult HandleMessage(TaskMessage* message) override;

    void ShowPreview(bool on);
    // The root moves under the holder (a landscape button's preview holder).
    void AttachPreviewTo(const void* holder);
    void SetPreviewSeed(uint32_t seed, bool regenerate);
    void SetPreviewTheme(const char* theme, bool regenerate, bool force);
    // Drops the heightmap and the generator (each only when it exists).
    void RemovePreviewTasks();
    // A game is starting: a level loaded from a file drops the generator; a level with a picture
    // and a fixed theme gets a statue landscape generated in its place; any other keeps the
    // generator and its landscape for the game, without its piece sets. The heightmap always
    // goes and the next regeneration starts from scratch.
    void PrepareGameLandscape();

    bool IsShown() const { return m_Shown != 0; }
    bool HasPreviewRoot() const { return m_RootMade != 0; }
    float GetPreviewRootX() const { return m_RootX; }
    const void* GetPreviewHolder() const { return m_Holder; }
    uint32_t GetSeed() const { return m_Seed; }
    const std::string& GetCurrentTheme() const { return m_CurrentTheme; }
    const std::string& GetRequestedTheme() const { return m_RequestedTheme; }
    bool IsRebuildPending() const { return m_Rebuild != 0; }
    RandomLandGeneratorService* GetGenerator() const { return m_Generator.Get(); }
    // The preview's heightmap while it lives (the hills of the last generation), or null.
    HeightmapLogicEntity* GetPreviewHeightmap() const;
    // How many times a generator was made (a regeneration from scratch makes one).
    uint32_t GetGeneratorsMade() const { return m_GeneratorsMade; }
    // How many landscapes were generated (the pictures of the preview follow it).
    uint32_t GetGenerations() const { return m_Generations; }

private:
    void CreatePreviewRoot();
    void ReleasePreviewRoot();
    void RegeneratePreview(bool force);
    void SetThemeTextures();
    void CreateThemeGenerator();
    // Runs the new generator as a child task (its initialisation loads its piece sets); a wrapper
    // with no task of its own loads them itself.
    void StartGenerator();
    // Removes the generator's task (when it has one) and lets it go.
    void DropGenerator();
    void CreatePreviewHeightmap();
    void RemovePreviewHeightmap();
    // The preview heightmap's terrain is hidden until a generator's turning preview takes it.
    void HidePreviewTerrain();
    // The level about to be played has a fixed theme and a picture for its preview.
    static bool IsStatueLevel();

    MessageInterestHolder m_StartGameInterest;
    uint8_t m_RootMade = 0;
    uint8_t m_Shown = 0;
    uint8_t m_Rebuild = 0;
    float m_RootX = kParkedX;
    const void* m_Holder = nullptr;
    uint32_t m_Seed = 0;
    std::string m_CurrentTheme;
    std::string m_RequestedTheme;
    ZefPtr<RandomLandGeneratorService> m_Generator;
    ZefPtr<BaseTask> m_Heightmap;
    uint32_t m_GeneratorsMade = 0;
    uint32_t m_Generations = 0;
};
