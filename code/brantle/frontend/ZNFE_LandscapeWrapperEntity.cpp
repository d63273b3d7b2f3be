#include "code/brantle/frontend/ZNFE_LandscapeWrapperEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/land/HeightmapGraphicEntity.h"
#include "code/brantle/land/HeightmapLogicEntity.h"
#include "code/brantle/land/generators/RandomLandGeneratorService.h"
#include "code/brantle/land/generators/RandomLandGenerators.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/log/ZefLog.h"

ZEF_IMPLEMENT_CLASS(ZNFE_LandscapeWrapperEntity, Entity)

namespace {

// The data bank the theme's textures are published in, kept over menu changes.
constexpr uint8_t kWrapperTextureBank = 18;
constexpr uint32_t kWrapperTextureFlags = 1;

struct WrapperTheme
{
    const char* Name;
    const char* Base;
    const char* Second;
};
constexpr WrapperTheme kWrapperThemes[] = {
    {"CAMELOT", "C01", "C02"},  {"ARABIAN", "A01", "A02"},     {"WILDWEST", "W01", "W02"},
    {"BUILDING", "B01", "B02"}, {"PREHISTORIC", "P01", "P02"},
};

ZNFE_LandscapeWrapperEntity::GeneratorFactory s_WrapperFactory = &CreateThemeLandGenerator;

ZNFE_LandscapeWrapperEntity::StatueFactory s_StatueFactory = &CreateStatueLandGenerator;

const WrapperTheme* WrapperFindTheme(const std::string& name)
{
    for (const WrapperTheme& theme : kWrapperThemes)
        if (name == theme.Name)
            return &theme;
    return nullptr;
}

} // namespace

ZNFE_LandscapeWrapperEntity::ZNFE_LandscapeWrapperEntity() = default;

ZNFE_LandscapeWrapperEntity::~ZNFE_LandscapeWrapperEntity() = default;

void ZNFE_LandscapeWrapperEntity::SetGeneratorFactory(GeneratorFactory factory)
{
    s_WrapperFactory = factory != nullptr ? factory : &CreateThemeLandGenerator;
}

void ZNFE_LandscapeWrapperEntity::SetStatueGeneratorFactory(StatueFactory factory)
{
    s_StatueFactory = factory != nullptr ? factory : &CreateStatueLandGenerator;
}

ZefResult ZNFE_LandscapeWrapperEntity::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "GameLogic.StartGame", &m_StartGameInterest); // no vocabulary: no game
        CreatePreviewRoot();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        ReleasePreviewRoot();
        m_StartGameInterest = MessageInterestHolder();
        RemovePreviewTasks();
        return Entity::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_StartGameInterest))
        PrepareGameLandscape();
    return Entity::HandleMessage(message);
}

void ZNFE_LandscapeWrapperEntity::CreatePreviewRoot()
{
    m_RootMade = 1;
    m_RootX = m_Shown != 0 ? 0.0f : kParkedX;
}

void ZNFE_LandscapeWrapperEntity::ReleasePreviewRoot()
{
    m_RootMade = 0;
    m_Holder = nullptr;
}

void ZNFE_LandscapeWrapperEntity::ShowPreview(bool on)
{
    if ((m_Shown != 0) == on)
        return;
    m_Shown = on ? 1 : 0;
    if (m_RootMade == 0)
        CreatePreviewRoot();
    m_RootX = on ? 0.0f : kHiddenX;
}

void ZNFE_LandscapeWrapperEntity::AttachPreviewTo(const void* holder)
{
    if (m_RootMade == 0)
        CreatePreviewRoot();
    m_Holder = holder;
}

void ZNFE_LandscapeWrapperEntity::SetPreviewSeed(uint32_t seed, bool regenerate)
{
    m_Seed = seed;
    if (regenerate)
        RegeneratePreview(true);
}

void ZNFE_LandscapeWrapperEntity::SetPreviewTheme(const char* theme, bool regenerate, bool force)
{
    const std::string name = theme != nullptr ? theme : "";
    if (name != m_CurrentTheme || force)
        m_RequestedTheme = name;
    if (regenerate)
        RegeneratePreview(force);
}

void ZNFE_LandscapeWrapperEntity::RemovePreviewTasks()
{
    RemovePreviewHeightmap();
    DropGenerator();
}

void ZNFE_LandscapeWrapperEntity::StartGenerator()
{
    ++m_GeneratorsMade;
    if (GetTaskId() != kNoTask && ZNAddChildEntity(this, m_Generator.Get()) != kNoTask)
        return;
    // Nowhere to run it: it works all the same, driven from here.
    if (!m_Generator->LoadPieceSets())
        m_Generator->Fail("a piece set did not load");
}

void ZNFE_LandscapeWrapperEntity::DropGenerator()
{
    if (!m_Generator)
        return;
    const ZefPtr<RandomLandGeneratorService> generator = m_Generator;
    m_Generator.Reset();
    if (generator->GetTaskId() != kNoTask)
        (void)generator->RemoveTask();
}

HeightmapLogicEntity* ZNFE_LandscapeWrapperEntity::GetPreviewHeightmap() const
{
    // Only while it is still the live one: its clean-up hands the land its terrain back.
    HeightmapLogicEntity* live = GetHeightmapLogicEntity();
    return m_Heightmap && live == m_Heightmap.Get() ? live : nullptr;
}

void ZNFE_LandscapeWrapperEntity::CreatePreviewHeightmap()
{
    RemovePreviewHeightmap();
    // One heightmap lives at a time and a match's own is never taken over; without a task of
    // its own the wrapper has nowhere to hang one.
    if (GetHeightmapLogicEntity() != nullptr || GetTaskId() == kNoTask)
        return;
    ZefPtr<BaseTask> heightmap(static_cast<BaseTask*>(HeightmapLogicEntity::sClass.CreateInstance()));
    if (!heightmap || ZNAddChildEntity(this, heightmap.Get()) == kNoTask) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogWarning)
            << "ZNFE_LandscapeWrapperEntity: no preview heightmap; the preview has no hills\n";
        return;
    }
    m_Heightmap = heightmap;
    HidePreviewTerrain();
}

void ZNFE_LandscapeWrapperEntity::HidePreviewTerrain()
{
    // Alone the terrain would be drawn at full size in the box's scene bin, over the menu's lists,
    // until the next game start took the heightmap away: only a generator's turning preview, which
    // hangs it under its root inside the box, shows it.
    const auto* heightmap = static_cast<const HeightmapLogicEntity*>(m_Heightmap.Get());
    BaseTask* graphic = heightmap->GetGraphic();
    if (graphic == nullptr || !graphic->GetClass()->IsDerivedFrom(&HeightmapGraphicEntity::sClass))
        return;
    if (XGraphicalInstanceCore* terrain = static_cast<HeightmapGraphicEntity*>(graphic)->GetDrawable())
        (void)terrain->SetVisible(false); // looks only
}

void ZNFE_LandscapeWrapperEntity::RemovePreviewHeightmap()
{
    if (!m_Heightmap)
        return;
    const ZefPtr<BaseTask> heightmap = m_Heightmap;
    m_Heightmap.Reset();
    (void)heightmap->RemoveTask();
}

void ZNFE_LandscapeWrapperEntity::RegeneratePreview(bool force)
{
    if (m_RootMade == 0)
        CreatePreviewRoot();
    const auto takeRequested = [this] {
        if (!m_RequestedTheme.empty())
            m_CurrentTheme = m_RequestedTheme;
    };
    if (force || m_Rebuild != 0) {
        RemovePreviewTasks();
        takeRequested();
        SetThemeTextures();
        CreatePreviewHeightmap();
        CreateThemeGenerator();
        m_RequestedTheme.clear();
    } else if (!m_Generator) {
        takeRequested();
        m_RequestedTheme.clear();
        SetThemeTextures();
        CreatePreviewHeightmap();
        CreateThemeGenerator();
    } else if (!m_RequestedTheme.empty()) {
        if (m_RequestedTheme != m_CurrentTheme) {
            RemovePreviewTasks();
            m_CurrentTheme = m_RequestedTheme;
            SetThemeTextures();
            CreatePreviewHeightmap();
            CreateThemeGenerator();
        }
        m_RequestedTheme.clear();
    }
    m_Rebuild = 0;
    if (!m_Generator)
        return;
    m_Generator->Seed(m_Seed);
    // An abort asked of the last run (a change during it) is not one of this run.
    m_Generator->SetAbort(false);
    // The land generates with the generator that is current, which the one made last is.
    if (GetCurrentLandscapeGenerator() != m_Generator.Get()) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogWarning)
            << "ZNFE_LandscapeWrapperEntity: another landscape generator is running; no preview\n";
        return;
    }
    GenerateCurrentLandscape();
    ++m_Generations;
}

void ZNFE_LandscapeWrapperEntity::SetThemeTextures()
{
    const WrapperTheme* theme = WrapperFindTheme(m_CurrentTheme);
    if (theme == nullptr)
        return;
    // The game's tweak bank already holds both names with their in-game defaults: the preview
    // changes their text where they are rather than failing on the other bank.
    const uint32_t flags = kWrapperTextureFlags | kADR_KeepSection;
    (void)ZNAddDataResource("Heightmap.BaseTexture", theme->Base, kWrapperTextureBank, flags);
    (void)ZNAddDataResource("Heightmap.SecondTexture", theme->Second, kWrapperTextureBank, flags);
}

void ZNFE_LandscapeWrapperEntity::CreateThemeGenerator()
{
    if (WrapperFindTheme(m_CurrentTheme) == nullptr)
        return;
    m_Generator = s_WrapperFactory(m_CurrentTheme.c_str());
    if (m_Generator)
        StartGenerator();
}

bool ZNFE_LandscapeWrapperEntity::IsStatueLevel()
{
    const char* level = nullptr;
    if (ZefFailed(ZNGetDataString("ZND.Level.Current", &level)) || level == nullptr || level[0] == '\0')
        return false;
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(level, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass))
        return false;
    return static_cast<const ZNFE_LevelDetails*>(record)->BuildsStatueLand();
}

void ZNFE_LandscapeWrapperEntity::PrepareGameLandscape()
{
    ReleasePreviewRoot();
    const char* landFile = nullptr;
    if (ZefSucceeded(ZNGetDataString("Land.File", &landFile)) && landFile != nullptr && landFile[0] != '\0') {
        // The level loads its landscape from a file: the preview has nothing to give it.
        RemovePreviewTasks();
    } else if (!IsStatueLevel()) {
        // The generated landscape the players looked at is the one the game keeps; only the
        // pieces it was built from go. A statue landscape left from the game before is no
        // preview: kept current, this game would be played on it again.
        if (m_Generator && m_Generator->BuildsWhenFinalised())
            DropGenerator();
        if (m_Generator) {
            m_Generator->ReleasePieceSets();
            m_Generator->StopPreview();
        }
        RemovePreviewHeightmap();
    } else {
        // A level with a fixed theme and a picture in place of a preview is built around the
        // statues of the allied groups.
        RemovePreviewTasks();
        CreatePreviewHeightmap();
        m_Generator = s_StatueFactory();
        if (m_Generator) {
            StartGenerator();
            m_Generator->Seed(m_Seed);
            // Only on a heightmap of its own: the match's heights are never cleared from here.
            const HeightmapLogicEntity* live = GetHeightmapLogicEntity();
            if (GetCurrentLandscapeGenerator() == m_Generator.Get() &&
                (live == nullptr || GetPreviewHeightmap() != nullptr))
                GenerateCurrentLandscape();
            m_Generator->ReleasePieceSets();
        }
        RemovePreviewHeightmap();
    }
    m_Rebuild = 1;
    m_CurrentTheme.clear();
}
