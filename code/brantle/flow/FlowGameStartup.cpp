// The half of the flow control that turns a prepared set-up into a running game: who starts, the
// level's land, data bank, script, theme and time of day, the banks of a phase, the per-game
// services and the level script.
#include "code/brantle/flow/FlowControlService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNAudioBanks.h"
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/frontend/ZNFE_AwardLists.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/devtools/SelfTestService.h"
#include "code/brantle/flow/AppDataService.h"
#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/flow/GameSoundBanks.h"
#include "code/brantle/flow/GroupLeadRotation.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/flow/LevelScriptStart.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "code/brantle/flow/ZNGameServices.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "code/brantle/rules/GribpotModes.h"
#include "code/brantle/rules/InitWorldLogicEntity.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/script/XScriptService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/memory/ZefSecondHeapScope.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

XTextStream& FlowGameStartupInfoLog()
{
    return *ZefGetLogStream(kZefLogGameSet, kZefLogInformation);
}

std::string DataText(const char* name, bool* found = nullptr)
{
    const char* text = nullptr;
    const bool ok = ZefSucceeded(ZNGetDataString(name, &text)) && text != nullptr;
    if (found != nullptr)
        *found = ok;
    return ok ? std::string(text) : std::string();
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(uint8_t(c)));
    return text;
}

// A bank by name into a section: XML first, then the binary form.
ZefResult LoadBank(const char* name, uint8_t section, uint32_t extraFlags = 0)
{
    ZefSuppressOpenFailureReports(1);
    ZefResult r = ZNLoadDataBank(name, section, kADR_XmlFormat | extraFlags);
    if (ZefFailed(r))
        r = ZNLoadDataBank(name, section, kADR_BinaryFormat | extraFlags);
    ZefSuppressOpenFailureReports(-1);
    return r;
}

struct ThemeRow
{
    const char* Name;
    const char* MaterialFile;
    uint16_t Section;
};

const ThemeRow kThemes[] = {
    {"ARABIAN", "ThemeArabian\\ThemeArabian.txt", 54},    {"BUILDING", "ThemeBuilding\\ThemeBuilding.txt", 55},
    {"CAMELOT", "ThemeCamelot\\ThemeCamelot.txt", 56},    {"PREHISTORIC", "ThemePrehistoric\\ThemePrehistoric.txt", 57},
    {"WILDWEST", "ThemeWildwest\\ThemeWildwest.txt", 58},
};
const char* const kTimesOfDay[] = {"DAY", "EVENING", "NIGHT"};

// Theme_Type of a level record: the five themes in their record order, then a land file of its own.
const char* const kRecordThemes[] = {"ARABIAN", "WILDWEST", "CAMELOT", "PREHISTORIC", "BUILDING"};
// The theme the landscape box shows while none is chosen.
constexpr const char* kUnsetLevelTheme = "CAMELOT";

// The bytes of a file of a storage; false when it cannot be read whole.
bool ReadAll(XStorage* storage, const std::string& name, std::string* bytes)
{
    if (storage == nullptr)
        return false;
    ZefPtr<XStream> stream;
    ZefSuppressOpenFailureReports(1);
    const ZefResult r = storage->OpenStream(name.c_str(), kZefOpenRead, stream.Put());
    ZefSuppressOpenFailureReports(-1);
    if (ZefFailed(r) || !stream)
        return false;
    bytes->clear();
    constexpr uint32_t kStep = 4096;
    constexpr size_t kLimit = size_t(16) << 20;
    for (;;) {
        char buffer[kStep];
        uint32_t got = 0;
        const ZefResult read = stream->Read(buffer, kStep, &got);
        bytes->append(buffer, got);
        if (bytes->size() > kLimit)
            return false;
        if (ZefFailed(read) || got < kStep)
            return true;
    }
}

} // namespace

void FlowControlService::Draw(const char* label)
{
    ZefLogicRandom();
    m_DrawLog.push_back(label);
}

void FlowControlService::SetUpStartGame()
{
    MessageNameHandle stopSharing("GS.StopSharingData");
    ZNBroadcastMessage<TaskMessage>(stopSharing);
    ZefPtr<XDataResource> resource;
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataResource("GM.GameInitData", &resource)) || !resource ||
        (record = resource->GetContainer()) == nullptr || !record->GetClass()->IsDerivedFrom(&GameInitData::sClass)) {
        *ZefGetLog() << "Failed to create data resource : "
                     << "GM.GameInitData"
                     << "\n";
        return;
    }
    DataResourceEdit edit;
    auto* init = static_cast<GameInitData*>(resource->BeginEdit(&edit));
    if (init == nullptr)
        return;
    const uint32_t teams = std::min<uint32_t>(init->GetNumberOfTeams(), GameInitData::kTeamSlots);
    FlowGameStartupInfoLog() << "FlowControlService::SetUpStartGame"
                             << "\n"
                             << "Num teams = " << teams << "\n";
    for (uint32_t t = 0; t < teams; ++t)
        FlowGameStartupInfoLog() << "Team " << (t + 1) << " Player name = '" << init->GetTeamPlayer(t).c_str()
                                 << "' Num gribs = " << init->GetTeamNumOfGribs(t) << "\n";
    ZefLogicRandom(); // "Random test"
    if (init->GetNumberOfTeams() <= 1)
        return;
    uint32_t groupTeams[4] = {0, 0, 0, 0};
    int32_t slotGroup[GameInitData::kTeamSlots] = {-1, -1, -1, -1};
    for (uint32_t t = 0; t < teams; ++t) {
        if (init->GetTeamNumOfGribs(t) == 0)
            continue;
        const uint32_t group = init->GetTeamAlliedGroup(t) % 4u;
        ++groupTeams[group];
        slotGroup[t] = int32_t(group);
    }
    init->ChooseFirstGribs();
    const std::string type = DataText("GameOver.GameType");
    uint32_t candidate = 0;
    if (type != "Tutorial" && type != "Story" && type != "Challenge")
        candidate = init->GetAllyToStart() == -1 ? ZefLogicRandom() % 4u : uint32_t(init->GetAllyToStart() + 1) % 4u;
    for (uint32_t step = 0; step < 4 && groupTeams[candidate] == 0; ++step)
        candidate = (candidate + 1) % 4u;
    init->SetAllyToStart(int32_t(candidate));
    int32_t GameInitData::*const allyTeam[4] = {&GameInitData::m_AllyTeam0, &GameInitData::m_AllyTeam1,
                                                &GameInitData::m_AllyTeam2, &GameInitData::m_AllyTeam3};
    for (uint32_t g = 0; g < 4; ++g) {
        if (groupTeams[g] == 0)
            continue;
        int32_t& field = init->*allyTeam[g];
        field = NextGroupLead(field, g, slotGroup, teams, ZefLogicRandom);
    }
}

bool FlowControlService::ZNSetUpLevelData()
{
    AppData* data = GetAppData();
    if (data->IsEditorStartup())
        return false;
    if (data->SelfTest)
        if (SelfTestService* selfTest = SelfTestService::GetInstance())
            selfTest->SetUpLevelData(); // the soak test's next level comes through the overrides below
    bool found = false;
    const std::string level = DataText("ZND.Level.Current", &found);
    if (!found)
        *ZefGetLog() << "ERROR: Could not load resource 'ZND.Level.Current' \n";
    std::string land, theme, script, bank, time;
    if (IsLocalGame()) {
        if (data->LevelGiven && !data->LevelName.IsEmpty()) {
            land = std::string(data->LevelName.c_str()) + ".xan";
            bank = data->LevelName.c_str();
            script = "test";
        }
        if (!data->ThemeName.IsEmpty())
            theme = data->ThemeName.c_str();
        if (!data->ScriptName.IsEmpty())
            script = data->ScriptName.c_str();
        if (!data->DataBankName.IsEmpty())
            bank = data->DataBankName.c_str();
        if (!data->TimeOfDayName.IsEmpty())
            time = data->TimeOfDayName.c_str();
    }
    if (land.empty()) {
        if (!level.empty()) {
            XContainer* record = nullptr;
            if (ZefFailed(ZNGetDataContainer(level.c_str(), &record)) || record == nullptr ||
                !record->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass)) {
                *ZefGetLog() << "ERROR: Could not read level '" << level.c_str() << "' \n";
                return false;
            }
            const auto* details = static_cast<ZNFE_LevelDetails*>(record);
            const int32_t themeType = int32_t(details->GetTheme_Type());
            if (themeType >= 0 && themeType < 5)
                theme = kRecordThemes[themeType];
            else if (themeType == 5)
                land = details->GetLevel_FileName().c_str();
            bank = details->GetLevel_FileName().c_str();
            script = details->GetLevel_ScriptName().c_str();
        } else {
            if (theme.empty())
                theme = DataText("ZND.Level.Theme");
            // No theme chosen yet (a first local game): the landscape box showed its default
            // theme, which the game plays; only a theme of no table row is an error.
            if (theme.empty())
                theme = kUnsetLevelTheme;
            const std::string upper = Upper(theme);
            static const char* const kBanks[][2] = {{"WILDWEST", "RandomWildwest"},
                                                    {"CAMELOT", "RandomCamelot"},
                                                    {"PREHISTORIC", "RandomPrehistoric"},
                                                    {"BUILDING", "RandomBuilding"},
                                                    {"ARABIAN", "RandomArabian"}};
            bank.clear();
            for (const auto& row : kBanks)
                if (upper == row[0])
                    bank = row[1];
            if (bank.empty()) {
                *ZefGetLog() << "ERROR: Could not find theme '" << theme.c_str() << "' \n";
                bank = "RandomCamelot";
                theme = "CAMELOT";
            }
            XContainer* random = nullptr;
            if (ZefSucceeded(ZNGetDataContainer("ZNFE.L.RANDOM", &random)) && random != nullptr &&
                random->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass))
                script = static_cast<ZNFE_LevelDetails*>(random)->GetLevel_ScriptName().c_str();
        }
    }
    if (bank.empty())
        bank = "RandomCamelot";
    (void)ZNClearDataBank(18); // an absent bank has nothing to clear
    if (ZefFailed(LoadBank(bank.c_str(), 18)))
        *ZefGetLog() << "The level databank could not be loaded"
                     << "\n";
    if (time.empty()) {
        time = DataText("ZND.Level.TimeOfDay", &found);
        if (!found) {
            *ZefGetLog() << "ERROR: Could not load resource 'ZND.Level.TimeOfDay' \n";
            time.clear();
        }
        if (time.empty())
            time = DataText("Databank.TimeOfDay");
    }
    if (theme.empty())
        theme = DataText("Databank.Theme");
    if (!land.empty() && (land.size() < 4 || Upper(land.substr(land.size() - 4)) != ".XAN"))
        land += ".xan";
    // Values the banks refuse would start the game on the previous level's land or script.
    ZefResult stored = ZNSetDataString("GameLogic.DataBank", bank.c_str());
    ZefKeepFirstFailure(stored, ZNSetDataString("Land.File", land.c_str()));
    ZefKeepFirstFailure(stored, ZNSetDataString("GameLogic.CurrentScript", script.c_str()));
    if (ZefFailed(stored))
        *ZefGetLog() << "ZNSetUpLevelData: the banks refused the level's data bank, land or script\n";
    if (theme.empty())
        theme = "{DB:(" + bank + ") LF:(" + land + ") LN:(" + level + ")}";
    (void)ZNSetDataString("Land.Theme", theme.c_str()); // the look of the level: a refused value keeps the banks' own
    (void)ZNSetDataString("Land.TimeOfDay", time.c_str());
    SetUpThemeAndTimeOfDay();
    TaskManager* tasks = ZefGetTaskManager();
    FlowGameStartupInfoLog() << "[" << (tasks != nullptr ? tasks->GetCurrentTime() : 0u) << "] "
                             << "FlowControlService::ZNSetUpLevelData"
                             << "\n";
    FlowGameStartupInfoLog() << "Level = '" << land.c_str() << "', Script = '" << script.c_str() << "', Theme = '"
                             << theme.c_str() << "', TimeOfDay = '" << time.c_str() << "'."
                             << "\n";
    return true;
}

void SetUpThemeAndTimeOfDay()
{
    const std::string storedTheme = DataText("Land.Theme");
    const std::string theme = Upper(storedTheme);
    std::string time = Upper(DataText("Land.TimeOfDay"));
    if (time == "RANDOM") {
        time = kTimesOfDay[ZefGraphicsRandom() % 3u];
        (void)ZNSetDataString("Land.TimeOfDay", time.c_str());
    }
    XVector3 high{}, low{};
    (void)ZNGetDataVector("Sun.HighLightVector", &high); // none: no light from that side
    (void)ZNGetDataVector("Sun.LowLightVector", &low);
    // the theme's resource names: banks without them draw no sky, water or gradient
    (void)ZNSetDataString("Land.SkyBoxResource", (theme + "." + time + "Sky").c_str());
    (void)ZNSetDataString("Land.WaterResource", (theme + "." + time + "Water").c_str());
    (void)ZNSetDataString("Land.WaterOffsetResource", (theme + "." + time + "WaterOffs").c_str());
    (void)ZNSetDataString("Land.LightGradientResource",
                          ("LightGradient_" + theme.substr(0, theme.empty() ? 0 : 1) + "_" + time).c_str());
    (void)ZNSetDataString("Water.TweakName", ("Water." + storedTheme + "." + time).c_str());
    const ThemeRow* row = nullptr;
    for (const ThemeRow& candidate : kThemes)
        if (theme == candidate.Name)
            row = &candidate;
    FlowControlService* flow = FlowControlService::GetInstance();
    if (flow != nullptr)
        flow->SetThemeAndSky(theme, flow->GetSkySection());
    if (row == nullptr) {
        XTextStream& log = *ZefGetLog();
        log << "Invalid theme name: '" << theme.c_str() << "'"
            << "\n"
            << "  Valid themes are:"
            << "\n";
        for (const ThemeRow& candidate : kThemes)
            log << "    " << candidate.Name << "\n";
        return;
    }
    const bool knownTime =
        std::any_of(std::begin(kTimesOfDay), std::end(kTimesOfDay), [&](const char* name) { return time == name; });
    if (!knownTime)
        return;
    (void)ZNSetDataInt("Water.SwapBlends", 0); // the weather and light values: banks without them keep their own
    // No theme has a high sun at any time of day.
    (void)ZNSetDataVector("Sun.LightVector", low);
    const std::string materials = DataText("Databank.MaterialFile");
    (void)ZNSetDataString("Land.Materials", materials.empty() ? row->MaterialFile : materials.c_str());
    int32_t weather = 0;
    (void)ZNGetDataInt("FE.Land.Weather", &weather); // none: fair weather
    float rain = 0.0f, snow = 0.0f;
    if (weather == 1) {
        (void)ZNGetDataFloat(("Prob.Rain." + theme + "." + time).c_str(), &rain); // none: no rain
        (void)ZNGetDataFloat(("Prob.Snow." + theme + "." + time).c_str(), &snow); // none: no snow
    }
    const XString& override = GetAppData()->WeatherName;
    if (!override.IsEmpty()) {
        const std::string w = Upper(override.c_str());
        weather = w == "RAIN" || w == "SNOW" ? 1 : 0;
        rain = w == "RAIN" ? 100.0f : 0.0f;
        snow = w == "SNOW" ? 100.0f : 0.0f;
        (void)ZNSetDataInt("FE.Land.Weather", weather);
    }
    (void)ZNSetDataFloat("Particle.Rain.Prob", rain);
    (void)ZNSetDataFloat("Particle.Snow.Prob", snow);
    // The sky of this theme and time of day loads with the game.
    if (flow != nullptr)
        flow->SetThemeAndSky(theme, uint16_t(ZNFindSectionByName(("kSection" + time + "_" + theme + "Sky").c_str())));
}

void FlowControlService::LoadFlowBanks(bool unload)
{
    static const uint8_t kBanks[] = {0, 6, 7, 8, 10, 13, 20, 21, 22, 23, 24, 27, 28, 29};
    const bool game = m_NextState == kFlowInGame || m_NextState == kFlowStoryMovie;
    for (uint8_t bank : kBanks) {
        (void)ZNLoadingScreenStep(); // a step while no screen is up draws nothing
        const bool menuTweak = bank == 8 || (bank >= 20 && bank <= 23) || bank == 28 || bank == 29;
        if (game && menuTweak) {
            if (unload)
                (void)ZNClearDataBank(bank); // an absent bank has nothing to clear
            continue;
        }
        if (unload) {
            if (bank != 0 && bank != 6)
                (void)ZNClearDataBank(bank); // an absent bank has nothing to clear
        } else if (bank == 0) {
            // "Local" came with the permanent banks and holds the working values of the next game
            // ("Land.File", the script, the theme) that the set-up has just written: reloading it
            // would undo the set-up. Its game-over flag is the last match's, and would stop the
            // next one's shots, turns and end.
            SetGameOver(0);
        } else if (bank != 29) {
            if (ZefFailed(LoadBank(ZNGetDataBankName(bank), bank)))
                *ZefGetLog() << "The databank " << uint32_t(bank) << " could not be loaded\n";
        }
    }
    (void)ZNLoadingScreenStep(); // a step while no screen is up draws nothing
    if (!(unload && GetAppData()->IsEditorStartup())) {
        if (unload) {
            (void)ZNClearDataBank(18); // an absent bank has nothing to clear
        } else {
            const std::string bank = DataText("GameLogic.DataBank");
            if (!bank.empty() && ZefFailed(LoadBank(bank.c_str(), 18)))
                *ZefGetLog() << "The level databank could not be loaded"
                             << "\n";
        }
    }
    if (!unload && !game && ZefFailed(LoadBank(ZNGetDataBankName(29), 29, 5)) &&
        ZefFailed(LoadBank(ZNGetDataBankName(29), 29, 5)))
        *ZefGetLog() << "The databank 29 could not be loaded\n";
    (void)ZNLoadingScreenStep(); // a step while no screen is up draws nothing
}

bool FlowControlService::IsTrustedLevelScript(const char* name)
{
    if (name == nullptr || std::strstr(name, "stdvs") == nullptr || !ZefIsContainedPath(name))
        return false;
    XStorage* installed = ZefGetInstalledDataStorage();
    if (installed == nullptr)
        return false;
    // What would load must be, byte for byte, a file of the program's own data folders (or of the
    // installed data's top): never trusted for its name alone, nor from a user folder or a bundle.
    std::string loaded;
    const bool text = ReadAll(ZefGetDefaultStorage(), std::string(name) + ".lua", &loaded);
    const std::string file = std::string(name) + (text ? ".lua" : ".lub");
    size_t count = 0;
    const char* const* folders = ZNGetDataFolders(&count);
    std::string original;
    if (ReadAll(installed, file, &original) && (!text || original == loaded))
        return true;
    for (size_t i = 0; i < count; ++i)
        if (ReadAll(installed, std::string(folders[i]) + "/" + file, &original) && (!text || original == loaded))
            return true;
    return false;
}

void FlowControlService::FillScriptStartInfo(ScriptStartInfo* info, bool trusted, const char* script)
{
    ZNFillLevelScriptStartInfo(info, trusted, script);
}

void FlowControlService::StartLevelScript()
{
    ZefPtr<XScriptService> service(static_cast<XScriptService*>(XScriptService::sClass.CreateInstance()));
    TaskManager* tasks = ZefGetTaskManager();
    if (!service || tasks == nullptr)
        return;
    m_ScriptTask = tasks->AddTask(service.Get(), GetTaskId());
    if (m_ScriptTask == kNoTask) {
        *ZefGetLog() << "FlowControlService::StartLevelScript: no task for the level script"
                     << "\n";
        return;
    }
    const std::string script = DataText("GameLogic.CurrentScript");
    m_ScriptTrusted = IsTrustedLevelScript(script.c_str());
    ScriptStartInfo info;
    FillScriptStartInfo(&info, m_ScriptTrusted, script.c_str());
    const bool started = ZefSucceeded(service->Start(info));
    FlowGameStartupInfoLog() << "FlowControlService::StartLevelScript: '" << script.c_str() << "' "
                             << (m_ScriptTrusted ? "(trusted) " : "(untrusted) ")
                             << (started ? "started" : "did not start") << "\n";
}

void FlowControlService::StartWorld(TaskId world)
{
    if (world != kNoTask)
        return;
    // Without the world start-up entity the flow builds the landscape itself: the land entity,
    // then its level file ("Maps/" + "Land.File", an empty path when the level has none).
    const TaskId land = CreateChild("LandscapeLogicEntity");
    TaskManager* tasks = ZefGetTaskManager();
    if (land == kNoTask || tasks == nullptr)
        return;
    const std::string file = DataText("Land.File");
    const std::string path = file.empty() ? std::string() : "Maps/" + file;
    static MessageNameHandle s_Import("Land.Import", MessageNameHandle::kStatic);
    const int16_t id = s_Import.GetId(true);
    if (id == -1)
        return;
    PointerMessage import(uint16_t(id), reinterpret_cast<uintptr_t>(path.c_str()));
    // The land answers a file it could not import and also marks it in "Land.LoadFailed".
    const ZefResult imported = tasks->SendTaskMessage(&import, land, false);
    int32_t failed = ZefFailed(imported) ? 1 : 0;
    if (failed == 0)
        (void)ZNGetDataInt("Land.LoadFailed", &failed); // none: the import's answer holds
    FlowGameStartupInfoLog() << "FlowControlService: landscape '" << path.c_str()
                             << (failed != 0 ? "' not loaded" : "' loaded") << "\n";
}

void FlowControlService::FillGribpotReels()
{
    // The slot machine's results of this game (only where the game allows the slot machine); a
    // reel that is not a mode stays empty.
    int32_t enabled = 0;
    (void)ZNGetDataInt("ZNNET.GribpotEnabled", &enabled); // none: the slot machine is off
    AppData* data = GetAppData();
    for (int reel = 0; reel < 3; ++reel) {
        char reelName[32];
        std::snprintf(reelName, sizeof(reelName), "FE.Gribpot.Reel%d", reel + 1);
        int32_t mode = kGribpotNothing;
        if (enabled != 0 && ZefSucceeded(ZNGetDataInt(reelName, &mode)) && GetGribpotModeKey(uint32_t(mode)) == nullptr)
            mode = kGribpotNothing;
        data->GribpotReels[reel] = enabled != 0 ? uint32_t(mode) : kGribpotNothing;
    }
}

void FlowControlService::LoadGameSoundBanks()
{
    if (ZNAudioBanks* audio = ZNGetAudioBanks())
        (void)ZNLoadGameSoundBanks(*audio, DataText("Land.Theme").c_str()); // no music: the game runs without
}

void FlowControlService::LoadSpeechBanks()
{
    if (ZNAudioBanks* audio = ZNGetAudioBanks())
        ZNLoadGribSpeechBanks(*audio);
}

void FlowControlService::InitialiseGameServices()
{
    FlowGameStartupInfoLog() << "FlowControlService::InitialiseGameServices"
                             << "\n";
    // The match's services and what they load take large blocks from the second heap first, so
    // the bulk of a game leaves the main heap's long-lived blocks unbroken between games.
    ZefSecondHeapScope bulk;
    m_DrawLog.clear();
    ZNBeginGameServices();
    Draw("InitialiseGameServices");
    InputTranslationService::PublishControlNames();
    (void)ZNLoadingScreenStep(); // a step while no screen is up draws nothing
    // Each draw is labelled with the service created after it.
    static const char* const kDrawBefore[] = {"GraphicalSpawningService",
                                              "ParticleHandlerService",
                                              "LightingService",
                                              "AIService",
                                              "CameraManagerService",
                                              "GribScenePlayerService",
                                              "InitWorldLogicEntity",
                                              "ZNGribManagerService",
                                              "ChatService",
                                              "GameLogicService"};
    for (const char* const* name = kGameServices; *name != nullptr; ++name) {
        if (std::find_if(std::begin(kDrawBefore), std::end(kDrawBefore),
                         [&](const char* n) { return std::strcmp(n, *name) == 0; }) != std::end(kDrawBefore))
            Draw(*name);
        if (std::strcmp(*name, "GameLogicService") == 0) {
            (void)ZNSetDataString("GameOver.AwardMovie", ""); // banks without the award have none to clear
            int32_t round = 0;
            (void)ZNGetDataInt("GameOver.RoundNumber", &round); // none: the first round
            for (int32_t team = 0; round == 0 && team < 4; ++team)
                if (TeamPersistDataContainer* persist = ZNGetTeamPersistData(team))
                    persist->SetRoundsWon(0);
            // A new match starts without the awards of the last one the front end did not show.
            if (round == 0)
                (void)ZNFE_ClearAwardLists(); // a missing list is logged there
        }
        if (std::strcmp(*name, "TablePopulationService") == 0) {
            // The menu the game was started from stays below the mark; the end of the game
            // restores the history to it before it pushes the menu it chooses.
            (void)m_MenuHistory.MarkDepth();
            (void)m_MenuHistory.Push("");                 // the history always answers S_OK
            (void)ZNSetDataInt("FE.ShowMenuBackdrop", 0); // banks without the backdrop switch show none
        }
        if (std::strcmp(*name, "GribpotService") == 0)
            FillGribpotReels();
        const TaskId task = CreateChild(*name);
        if (std::strcmp(*name, "GraphicalSpawningService") == 0)
            LoadGameSoundBanks();
        if (std::strcmp(*name, "InitWorldLogicEntity") == 0)
            StartWorld(task);
        // The land's lights take the Gribs' spawned places into account.
        if (std::strcmp(*name, "ZNGribManagerService") == 0)
            InitWorldLogicEntity::RefreshLandLight();
        (void)ZNLoadingScreenStep(); // a step while no screen is up draws nothing
    }
    StartLevelScript();
    (void)ZNLoadingScreenStep();
    LoadSpeechBanks();
    MessageNameHandle enable("Input.EnableGroup");
    ZNBroadcastMessage<PointerMessage>(enable, reinterpret_cast<uintptr_t>("InGame"));
    ZNBroadcastMessage<PointerMessage>(enable, reinterpret_cast<uintptr_t>("CrateChuteRelease"));
    Draw("FlowControlService::InitialiseGameServices done");
}
