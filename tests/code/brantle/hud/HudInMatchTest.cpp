// The HUD in a whole match started as a player would ("/NOFRONTEND /LEVEL:Greenhill
// /SCRIPT:stdvs"), run without a display through the application's task updates: the nine
// situations that take the panels off the screen, each brought about by the service that owns it;
// the turn clock's ticking and hurry calls at their seconds, as its log lines tell; and the HUD's
// entities that the running game makes.
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/flow/BrantleApp.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/hud/ActiveGribHudInfoEntity.h"
#include "code/brantle/hud/ChooseGribArrowEntity.h"
#include "code/brantle/hud/CommentService.h"
#include "code/brantle/hud/CommentaryBoxGraphicEntity.h"
#include "code/brantle/hud/CounterGraphicEntity.h"
#include "code/brantle/hud/GribSelectGraphicEntity.h"
#include "code/brantle/hud/HealthPreviewEntity.h"
#include "code/brantle/hud/HotSeatTimeGraphicEntity.h"
#include "code/brantle/hud/HudClockEntity.h"
#include "code/brantle/hud/HudFontTable.h"
#include "code/brantle/hud/HudMiniPanel.h"
#include "code/brantle/hud/HudService.h"
#include "code/brantle/hud/SecondaryWeaponGraphicEntity.h"
#include "code/brantle/hud/SubtitleGraphicEntity.h"
#include "code/brantle/hud/Text2DEntity.h"
#include "code/brantle/hud/Text3DEntity.h"
#include "code/brantle/hud/WeaponCursorGraphicEntity.h"
#include "code/brantle/hud/ZNWeaponPanelLogicEntity.h"
#include "code/brantle/net/records/Player.h"
#include "code/brantle/rules/TimerLogicEntity.h"
#include "code/brantle/weapons/SuperBomberLogicEntity.h"
#include "code/brantle/weapons/graphics/PayloadGraphicEntity.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/render/device/XOglWindow.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/instances/XCustomInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XShape.h"
#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The sounds the clock asks for, each with the turn time left when it was asked.
class MatchSounds : public ZNGameSounds
{
public:
    void StopMusic() override {}
    uint32_t PlaySound(const char* name) override { return CreateStoppedSound(name); }
    uint32_t CreateStoppedSound(const char* name) override
    {
        m_Names.push_back(name);
        return uint32_t(m_Names.size());
    }
    void StartSound(uint32_t sound) override { Log("play " + m_Names[sound - 1]); }
    void SetEnvelope(uint32_t, uint32_t, float) override {}
    float GetVolume(uint32_t) override { return 0.0f; }
    void SetVolume(uint32_t, float) override {}
    void ReleaseSound(uint32_t sound) override { Log("stop " + m_Names[sound - 1]); }
    void Log(const std::string& what) { m_Calls.push_back({what, ZNDataIntOr("TurnTimeRemaining", -1)}); }

    struct Call
    {
        std::string what;
        int32_t turnMs;
    };
    std::vector<std::string> m_Names;
    std::vector<Call> m_Calls;
};

class HudInMatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(ZEF_DATA_DIR).parent_path());
        ZefPublishArguments({"/NOFRONTEND", "/LEVEL:Greenhill", "/SCRIPT:stdvs", "/LOGICSEED:4242"});
        ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
        ASSERT_EQ(ZefFileStaticRegistrations(), S_OK);
        m_App = std::make_unique<BrantleApp>();
        ASSERT_EQ(m_App->Init("HudInMatchTest"), S_OK);
        ASSERT_EQ(m_App->PreRun(), S_OK);
        ASSERT_TRUE(RunUntil([] { return GetActiveGrib() != nullptr; }, 400)) << "no turn started";
        ASSERT_TRUE(RunUntil(TurnClockRuns, 1000)) << "the turn's clock never ran";
        RunFrames(10);
    }
    void TearDown() override
    {
        ZNSetGameSounds(nullptr);
        if (m_App) {
            EXPECT_TRUE(ZefSucceeded(m_App->Shutdown()));
        }
        m_App.reset();
        ZefClearArguments();
        EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
        EXPECT_TRUE(ZefSucceeded(ZefGetCore()->ReleaseAllServices()));
        ZNSetAppQuitting(false);
        std::filesystem::current_path(m_Previous);
    }
    // The hot seat's wait is over and the turn's clock counts.
    static bool TurnClockRuns()
    {
        const TimerLogicEntity* timer = TimerLogicEntity::Get();
        return timer != nullptr && !timer->IsHotSeatRunning() && timer->IsTurnRunning();
    }
    bool RunUntil(const std::function<bool()>& done, int frames)
    {
        for (int i = 0; i < frames && !done(); ++i)
            (void)m_App->TaskUpdate(20);
        return done();
    }
    void RunFrames(int frames)
    {
        for (int i = 0; i < frames; ++i)
            (void)m_App->TaskUpdate(20);
    }
    static void Broadcast(const char* name)
    {
        int16_t id = -1;
        ASSERT_EQ(MessageRegistrationService::Get()->FindMessage(name, &id), S_OK) << name;
        TaskMessage message{uint16_t(id)};
        EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message))) << name;
    }
    // Every live task of the class (or derived from it), walking the task tree.
    static std::vector<BaseTask*> TasksOf(const ZefClass& cls)
    {
        std::vector<BaseTask*> found;
        TaskManager* tasks = ZefGetTaskManager();
        std::vector<TaskId> open{kRootTaskId};
        while (!open.empty()) {
            const TaskId id = open.back();
            open.pop_back();
            for (TaskId child = tasks->GetFirstChildTask(id); child != 0; child = tasks->GetNextSiblingTask(child)) {
                BaseTask* task = tasks->GetTask(child);
                if (task != nullptr && task->GetClass()->IsDerivedFrom(&cls))
                    found.push_back(task);
                open.push_back(child);
            }
        }
        return found;
    }
    static HudService* Hud()
    {
        const std::vector<BaseTask*> found = TasksOf(HudService::sClass);
        return found.empty() ? nullptr : static_cast<HudService*>(found.front());
    }
    template <class Panel> static Panel* HudEntity(int32_t order)
    {
        HudService* hud = Hud();
        BaseTask* task = hud != nullptr ? ZefGetTaskManager()->GetTask(hud->GetEntityTask(order)) : nullptr;
        return dynamic_cast<Panel*>(task);
    }
    // The weapon panel's choice for the active Grib.
    static void Choose(WeaponNameEnum id)
    {
        {
            GameDataWriteHandle edit;
            GribDataContainer* d = EditActiveGribData(&edit);
            ASSERT_NE(d, nullptr);
            d->SetWeaponIndex(id);
        }
        Broadcast("Weapon.PreSelected");
    }

    // The window's picture as the game draws the match now, its animations held (no time passes),
    // so two pictures differ only where something was added or taken away between them.
    static std::vector<uint8_t> Picture()
    {
        XOpenGLRenderManager* render = ZefGetRenderManager();
        XOglWindow* window = render != nullptr ? render->GetOglWindow() : nullptr;
        int width = 0, height = 0;
        if (window == nullptr || ZefFailed(window->GetClientSize(&width, &height)) || width <= 0 || height <= 0)
            return {};
        ZefPtr<XImage> image(static_cast<XImage*>(XImage::CreateObject()));
        if (ZefFailed(render->DrawFrame(0)) || ZefFailed(window->ReadPixels(0, 0, width, height, image.Get())))
            return {};
        const uint8_t* data = image->m_Data.GetData();
        return std::vector<uint8_t>(data, data + size_t(image->m_Width) * size_t(height) * 3u);
    }
    // The pixels of two pictures of the same size that differ by more than a tenth in a channel.
    static size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        EXPECT_EQ(a.size(), b.size());
        size_t count = 0;
        for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(a[i + c]) - int(b[i + c])) > 25) {
                    ++count;
                    break;
                }
        return count;
    }
    // The pixels of a band of two pictures (left, top, right, bottom as shares of the window) that
    // differ by more than a tenth in a channel, and their mean column as a share of the width.
    struct BandChange
    {
        size_t count = 0;
        float column = 0.0f;
    };
    static BandChange ChangeInBand(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, float left, float top,
                                   float right, float bottom)
    {
        int width = 0, height = 0;
        EXPECT_EQ(ZefGetRenderManager()->GetOglWindow()->GetClientSize(&width, &height), S_OK);
        const int stride = (width + 3) & ~3; // the rows as read
        BandChange change;
        double columns = 0.0;
        // The rows as read run from the window's bottom.
        for (int row = int(float(height) * (1.0f - bottom)); row < int(float(height) * (1.0f - top)); ++row)
            for (int column = int(float(width) * left); column < int(float(width) * right); ++column) {
                const size_t i = (size_t(row) * size_t(stride) + size_t(column)) * 3u;
                if (i + 2 >= a.size() || i + 2 >= b.size())
                    continue;
                for (size_t c = 0; c < 3; ++c)
                    if (std::abs(int(a[i + c]) - int(b[i + c])) > 25) {
                        ++change.count;
                        columns += column;
                        break;
                    }
            }
        if (change.count > 0)
            change.column = float(columns / double(change.count)) / float(width);
        return change;
    }
    // The entity is drawn: the picture changes when it alone goes (removed by going, between two
    // pictures of the held match), and not otherwise.
    static void ExpectDrawnUntil(const std::function<void()>& going, const char* what)
    {
        const std::vector<uint8_t> with = Picture();
        ASSERT_FALSE(with.empty()) << "no picture of the match";
        EXPECT_EQ(Differing(with, Picture()), 0u) << "the held match's pictures differ by themselves";
        going();
        const std::vector<uint8_t> without = Picture();
        EXPECT_GT(Differing(with, without), 40u) << what << " is not in the picture";
    }

    std::unique_ptr<BrantleApp> m_App;
    std::filesystem::path m_Previous;
};

constexpr int32_t kClockOrder = 4;
constexpr int32_t kInfoOrder = 8;
constexpr int32_t kCounterOrder = 10;

TEST_F(HudInMatch, EachOfTheNineSituationsTakesThePanelsOffTheScreenThroughItsOwnService)
{
    ASSERT_NE(Hud(), nullptr) << "the flow made no HUD";
    ASSERT_NE(HudEntity<ActiveGribHudInfoEntity>(kInfoOrder), nullptr);
    ASSERT_NE(HudEntity<HudClockEntity>(kClockOrder), nullptr);
    ASSERT_NE(HudEntity<CounterGraphicEntity>(kCounterOrder), nullptr);
    ASSERT_TRUE(
        RunUntil([] { return HudEntity<ActiveGribHudInfoEntity>(kInfoOrder)->GetPanel().GetLevel() == kHPL_Show; }, 50))
        << "conditions " << HudPanelPriority::ReadConditions();
    ZefPtr<SuperBomberLogicEntity> bomber;
    TaskId bomberTask = kNoTask;

    struct Case
    {
        HudPanelCondition condition;
        int32_t order; // the panel looked at
        int32_t level; // its level while the situation lasts
        std::function<void()> enter, leave;
    };
    const Case cases[] = {
        {kHPC_HotSeatTimer, kInfoOrder, kHPL_HideNow,
         [] {
             ASSERT_EQ(ZNSetDataInt("HotSeatTime", 5000), S_OK);
             Broadcast("Timer.StartHotSeatTimer");
         },
         [] { Broadcast("Timer.EndHotSeatTimer"); }},
        // The counter is wanted while the level script keeps a count.
        {kHPC_NotWanted, kCounterOrder, kHPL_AnimateOut, [] { ASSERT_EQ(ZNSetDataInt("HUD.Counter.Active", 0), S_OK); },
         [] { ASSERT_EQ(ZNSetDataInt("HUD.Counter.Active", 1), S_OK); }},
        {kHPC_EfmvBorders, kInfoOrder, kHPL_HideNow, [] { Broadcast("EFMV.Start"); }, [] { Broadcast("EFMV.End"); }},
        {kHPC_WeaponPanelOpen, kInfoOrder, kHPL_HideNow, [] { Broadcast("Input.OpenPanelPressed"); },
         [] { Broadcast("Input.ClosePanelPressed"); }},
        {kHPC_ChatOpen, kInfoOrder, kHPL_HideNow,
         [] {
             XContainer* record = nullptr;
             ASSERT_EQ(ZNGetDataContainer("GS.PlayerList", &record), S_OK);
             ZefPtr<Player> player(static_cast<Player*>(Player::sClass.CreateInstance()));
             player->m_Nick = "alice";
             ASSERT_EQ(static_cast<PlayerList*>(record)->InsertByNick(player.Get()), S_OK);
             // The chat runs in games over a network: this match counts as one on a LAN.
             ASSERT_EQ(ZNSetDataInt("Game.Scope", kGameScopeLan), S_OK);
             Broadcast("Chat.ToggleConsole");
         },
         [] {
             Broadcast("Chat.CloseConsole");
             ASSERT_EQ(ZNSetDataInt("Game.Scope", kGameScopeLocal), S_OK);
         }},
        {kHPC_PauseMenu, kInfoOrder, kHPL_HideNow, [] { Broadcast("App.Pause"); },
         [] { FlowControlService::GetInstance()->ResumeGame(); }},
        {kHPC_SuperBomber, kInfoOrder, kHPL_HideNow,
         [&] {
             bomber = ZefPtr<SuperBomberLogicEntity>(
                 static_cast<SuperBomberLogicEntity*>(SuperBomberLogicEntity::sClass.CreateInstance()));
             bomber->SetWeaponName("kWeaponSuperAirstrike");
             bomberTask = ZefGetTaskManager()->AddTask(bomber.Get());
             ASSERT_NE(bomberTask, kNoTask);
         },
         [&] {
             // Past its fly-in (and the cut-scene that shows it) the run is cut short.
             ASSERT_TRUE(RunUntil([&] { return bomber->GetState() == SuperBomberLogicEntity::kBombRun; }, 400));
             EXPECT_TRUE(SuperBomberLogicEntity::IsRunInProgress());
             if (BaseTask* task = ZefGetTaskManager()->GetTask(bomberTask))
                 (void)task->RemoveTask();
             bomber.Reset();
             EXPECT_FALSE(SuperBomberLogicEntity::IsRunInProgress());
         }},
        {kHPC_WeaponHelpOpen, kInfoOrder, kHPL_HideNow,
         [] {
             Broadcast("Input.OpenPanelPressed");
             Broadcast("WeaponHelpPanel.Open");
         },
         [] {
             Broadcast("WeaponHelpPanel.Close");
             Broadcast("Input.ClosePanelPressed");
         }},
        // Last: the flow then ends the match, and the panels stay away.
        {kHPC_GameOver, kInfoOrder, kHPL_AnimateOut, [] { FlowControlService::GetInstance()->SetGameOver(1); },
         nullptr},
    };
    ASSERT_EQ(std::size(cases), size_t(kHPC_Count));
    ASSERT_EQ(ZNSetDataInt("HUD.Counter.Active", 1), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "condition " << c.condition);
        auto level = [&c] {
            if (c.order == kCounterOrder)
                return HudEntity<CounterGraphicEntity>(c.order)->GetPanel().GetLevel();
            return HudEntity<ActiveGribHudInfoEntity>(c.order)->GetPanel().GetLevel();
        };
        ASSERT_TRUE(RunUntil([&] { return level() == kHPL_Show; }, 200)) << "shown before";
        EXPECT_EQ(HudPanelPriority::ReadConditions() & (1u << c.condition), 0u);
        c.enter();
        EXPECT_TRUE(RunUntil([&] { return (HudPanelPriority::ReadConditions() & (1u << c.condition)) != 0; }, 200) ||
                    c.condition == kHPC_NotWanted)
            << "the situation did not come about";
        EXPECT_TRUE(RunUntil([&] { return level() == c.level; }, 50)) << "level " << level();
        // The clock makes room for the chat: its own priority for it is 0.
        if (c.condition == kHPC_ChatOpen) {
            EXPECT_EQ(HudEntity<HudClockEntity>(kClockOrder)->GetPanel().GetLevel(), kHPL_Show);
        }
        if (!c.leave)
            continue;
        c.leave();
        EXPECT_TRUE(RunUntil([&] { return level() == kHPL_Show; }, 400))
            << "not back, level " << level() << ", conditions " << HudPanelPriority::ReadConditions();
    }
}

TEST_F(HudInMatch, TheClockTicksAndCallsTheGribsToHurryAtFifteenAndFiveSeconds)
{
    MatchSounds sounds;
    ZNSetGameSounds(&sounds);
    InfoLogCapture log;
    TimerLogicEntity* timer = TimerLogicEntity::Get();
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->IsTurnRunning());
    timer->SetTurnTimeRemaining(17000);
    ASSERT_TRUE(RunUntil([] { return ZNDataIntOr("TurnTimeRemaining", 0) <= 3500; }, 1000));
    const std::string text = log.Text();
    const size_t slow = text.find("HUD clock: slow ticking starts at 15 s");
    const size_t hurry = text.find("HUD clock: hurry trigger 24 at 15 s");
    const size_t fast = text.find("HUD clock: fast ticking starts at 5 s");
    const size_t last = text.find("HUD clock: hurry trigger 16 at 5 s");
    ASSERT_NE(slow, std::string::npos) << text;
    ASSERT_NE(hurry, std::string::npos) << text;
    ASSERT_NE(fast, std::string::npos) << text;
    ASSERT_NE(last, std::string::npos) << text;
    EXPECT_LT(hurry, slow);
    EXPECT_LT(slow, last);
    EXPECT_LT(last, fast);
    // The sounds start within the frame that first shows their second.
    ASSERT_GE(sounds.m_Calls.size(), 3u);
    EXPECT_EQ(sounds.m_Calls[0].what, "play ClockSlow");
    EXPECT_LE(sounds.m_Calls[0].turnMs, 15000);
    EXPECT_GT(sounds.m_Calls[0].turnMs, 14980);
    EXPECT_EQ(sounds.m_Calls[1].what, "stop ClockSlow");
    EXPECT_EQ(sounds.m_Calls[2].what, "play ClockFast");
    EXPECT_LE(sounds.m_Calls[2].turnMs, 5000);
    EXPECT_GT(sounds.m_Calls[2].turnMs, 4980);
}

// Where each of the HUD's entities comes from in a running match.
TEST_F(HudInMatch, TheRunningGameMakesEveryHudEntity)
{
    HudService* hud = Hud();
    ASSERT_NE(hud, nullptr);
    for (int32_t order = 0; order < HudService::kEntityCount; ++order) {
        BaseTask* task = ZefGetTaskManager()->GetTask(hud->GetEntityTask(order));
        ASSERT_NE(task, nullptr) << HudService::GetEntityClassName(order);
        EXPECT_STREQ(task->GetClass()->GetName(), HudService::GetEntityClassName(order));
    }
    // The network indicator is the flow's alone.
    EXPECT_EQ(TasksOf(*ZefFindClassByName("NetworkIndicatorEntity")).size(), 1u);
    // The figures' picture is cut into its fourteen frames, the rows turned to the picture's bottom-up
    // coordinates.
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ASSERT_NE(resources, nullptr);
    auto* font =
        dynamic_cast<XBitmapDescriptor*>(static_cast<XBaseResourceDescriptor*>(resources->FindResource("HUD.Font")));
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->GetFrameCount(), kHudFontFrames);
    EXPECT_FLOAT_EQ(font->GetFrameCoords()[0].x, 1.0f / 256.0f);
    EXPECT_FLOAT_EQ(font->GetFrameCoords()[0].y, 1.0f - 126.0f / 256.0f);
    EXPECT_FLOAT_EQ(font->GetFrameSizes()[13].x, 1.0f / 256.0f);
    EXPECT_FLOAT_EQ(font->GetFrameCoords()[13].y, 1.0f - 136.0f / 256.0f);
    EXPECT_TRUE(hud->GetLayer().IsVisible());
    EXPECT_EQ(hud->GetLayer().GetColour().a, 2);
    EXPECT_FLOAT_EQ(hud->GetLayer().GetWidth(), 640.0f);

    // An aimed weapon in hand brings the plain crosshair with it, under the weapon.
    Choose(kWeaponBazooka);
    ASSERT_TRUE(RunUntil([] { return !TasksOf(WeaponCursorGraphicEntity::sClass).empty(); }, 50))
        << "no crosshair with the bazooka";

    // The change-Grib utility's spinning arrow, made by the graphical spawning service.
    EXPECT_EQ(GribSelectGraphicEntity::GetInstance(), nullptr);
    Choose(kUtilityChangeGrib);
    EXPECT_TRUE(RunUntil([] { return GribSelectGraphicEntity::GetInstance() != nullptr; }, 50))
        << "no spinning arrow over the Grib";

    // In a game whose player picks the Grib, the choose-Grib arrow stands from a turn's start to its end.
    EXPECT_TRUE(TasksOf(ChooseGribArrowEntity::sClass).empty());
    ASSERT_EQ(ZNSetDataInt("ChooseGrib.Enabled", 1), S_OK);
    const int32_t team = ZNGetGribData(ZNGribManagerService::Get()->GetActiveGribSlot())->GetTeamIndex();
    Choose(kUtilitySkipGo);
    Broadcast("Input.FirePressed");
    ASSERT_TRUE(RunUntil(
        [team] {
            const int32_t slot = ZNGribManagerService::Get()->GetActiveGribSlot();
            return slot >= 0 && ZNGetGribData(slot)->GetTeamIndex() != team && GetActiveGrib() != nullptr;
        },
        600))
        << "the next turn did not start";
    ASSERT_TRUE(RunUntil([] { return TasksOf(ChooseGribArrowEntity::sClass).size() == 1u; }, 1000))
        << "no choose-Grib arrow at the turn's start";
    const TaskId arrow = hud->GetChooseArrowTask();
    EXPECT_EQ(ZefGetTaskManager()->GetTask(arrow), TasksOf(ChooseGribArrowEntity::sClass).front());
    ASSERT_TRUE(RunUntil(TurnClockRuns, 1000));
    Choose(kUtilitySkipGo);
    Broadcast("Input.FirePressed");
    EXPECT_TRUE(RunUntil([arrow] { return ZefGetTaskManager()->GetTask(arrow) == nullptr; }, 600))
        << "the choose-Grib arrow outlived its turn";
    EXPECT_LE(TasksOf(ChooseGribArrowEntity::sClass).size(), 1u); // the next turn's, if it has begun
}

// A thrown grenade counts its fuse down over itself: the payload's picture makes a text in the
// scene (a Text3DEntity, its child) that is shown with the seconds left.
TEST_F(HudInMatch, AThrownGrenadeShowsItsFuseCountdownInTheScene)
{
    // The level's own payloads (its mines) are pictured before anything is thrown.
    const std::vector<BaseTask*> before = TasksOf(PayloadGraphicEntity::sClass);
    const auto thrown = [&before] {
        std::vector<BaseTask*> found;
        for (BaseTask* picture : TasksOf(PayloadGraphicEntity::sClass))
            if (std::find(before.begin(), before.end(), picture) == before.end())
                found.push_back(picture);
        return found;
    };
    Choose(kWeaponGrenade);
    RunFrames(5);
    Broadcast("Input.FirePressed");
    RunFrames(10);
    Broadcast("Input.FireReleased");
    ASSERT_TRUE(RunUntil([&] { return !thrown().empty(); }, 200)) << "the grenade was not thrown";
    // The fuse text of the grenade's picture: shown, with its seconds.
    const auto shownFuse = [&] {
        for (BaseTask* picture : thrown()) {
            TaskManager* tasks = ZefGetTaskManager();
            for (TaskId child = tasks->GetFirstChildTask(picture->GetTaskId()); child != 0;
                 child = tasks->GetNextSiblingTask(child)) {
                auto* text = dynamic_cast<Text3DEntity*>(tasks->GetTask(child));
                if (text != nullptr && text->IsShown() && text->GetTextInstance() != nullptr &&
                    !text->GetTextInstance()->GetGlyphs().empty())
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(RunUntil(shownFuse, 200)) << "no fuse countdown over the grenade";
}

// The weapon panels of the running game find their plates, pictures and marker, and a chosen
// weapon's own picture is loaded into the active Grib's weapon icon.
TEST_F(HudInMatch, TheWeaponPanelsShowTheirPlatesAndTheChosenWeaponsPicture)
{
    ActiveGribHudInfoEntity* info = HudEntity<ActiveGribHudInfoEntity>(kInfoOrder);
    SecondaryWeaponGraphicEntity* carried = nullptr;
    for (int32_t order = 0; order < HudService::kEntityCount && carried == nullptr; ++order)
        carried = HudEntity<SecondaryWeaponGraphicEntity>(order);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(carried, nullptr);
    EXPECT_NE(info->GetBack(), nullptr) << "HUD.GribInfoBack";
    EXPECT_NE(info->GetIcon(), nullptr) << "HUD.WeaponIcon";
    EXPECT_NE(info->GetMarker(), nullptr) << "HUD.Melee.Hit";
    EXPECT_NE(carried->GetBack(), nullptr) << "HUD.SecondWeapon.Back";
    EXPECT_NE(carried->GetIcon(), nullptr) << "HUD.SecondWeaponIcon";
    Choose(kWeaponBazooka);
    ASSERT_TRUE(RunUntil([info] { return info->GetIconFile() == "bazooka.tga"; }, 50));
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ASSERT_NE(resources, nullptr);
    auto* icon = dynamic_cast<XBitmapDescriptor*>(
        static_cast<XBaseResourceDescriptor*>(resources->FindResource("HUD.WeaponIcon")));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->ReplaceImage("bazooka.tga"), S_OK) << "the weapon's picture is in the data";
}

// A cut-scene with subtitles shows the commentary's lines on a flat text, the subtitle's child,
// low on the screen; the text goes with the subtitle when the cut-scene ends.
TEST_F(HudInMatch, ACutScenesSubtitlesStandOnAFlatTextThatGoesWithIt)
{
    EXPECT_TRUE(TasksOf(Text2DEntity::sClass).empty());
    Broadcast("EFMV.Start");
    ASSERT_TRUE(RunUntil([] { return TasksOf(Text2DEntity::sClass).size() == 1u; }, 200))
        << "no flat text once the cut-scene's borders are in";
    const std::vector<BaseTask*> subtitles = TasksOf(SubtitleGraphicEntity::sClass);
    ASSERT_EQ(subtitles.size(), 1u);
    auto* subtitle = static_cast<SubtitleGraphicEntity*>(subtitles.front());
    Text2DEntity* text = subtitle->GetText();
    ASSERT_EQ(text, TasksOf(Text2DEntity::sClass).front());
    EXPECT_FALSE(text->IsShown());
    ASSERT_NE(CommentService::GetInstance(), nullptr);
    CommentService::GetInstance()->AddComment("Meanwhile, on the hill", 3000, nullptr);
    ASSERT_TRUE(RunUntil([text] { return text->IsShown(); }, 50)) << "the line never showed";
    EXPECT_EQ(subtitle->GetLine(), "Meanwhile, on the hill");
    XTextInstance* line = text->GetTextInstance();
    ASSERT_NE(line, nullptr) << "the flat text made no text in the game's window";
    EXPECT_GT(line->GetWidth(), 0.0f);
    EXPECT_TRUE(line->IsVisible());
    EXPECT_FLOAT_EQ(line->GetPosition()[1], -210.0f);
    Broadcast("EFMV.End");
    EXPECT_TRUE(RunUntil([] { return TasksOf(Text2DEntity::sClass).empty(); }, 200))
        << "the flat text outlived the cut-scene";
    EXPECT_TRUE(TasksOf(SubtitleGraphicEntity::sClass).empty());
}

// The arrows over the Grib and the plain crosshair as the game draws them.
TEST_F(HudInMatch, TheArrowsOverTheGribAndTheCrosshairAreInThePicture)
{
    // The change-Grib utility's spinning arrow.
    Choose(kUtilityChangeGrib);
    ASSERT_TRUE(RunUntil(
        [] {
            const GribSelectGraphicEntity* arrow = GribSelectGraphicEntity::GetInstance();
            return arrow != nullptr && arrow->GetArrow().IsVisible();
        },
        100))
        << "no spinning arrow over the Grib";
    // Grown in, and turned full face to the screen: the spin narrows the picture to a sliver.
    ASSERT_TRUE(RunUntil([] { return GribSelectGraphicEntity::GetInstance()->GetArrow().GetWidth() > 18.0f; }, 100))
        << "the arrow never faces the screen";
    ASSERT_TRUE(GribSelectGraphicEntity::GetInstance()->GetPlace().on) << "the Grib is off the screen";
    ExpectDrawnUntil([] { (void)GribSelectGraphicEntity::GetInstance()->RemoveTask(); }, "the spinning arrow");

    // The plain crosshair, in the Grib's own view.
    Choose(kWeaponBazooka);
    Broadcast("Input.FirstPersonPressed");
    auto crosshair = [] {
        const std::vector<BaseTask*> found = TasksOf(WeaponCursorGraphicEntity::sClass);
        return found.empty() ? nullptr : static_cast<WeaponCursorGraphicEntity*>(found.front());
    };
    ASSERT_TRUE(RunUntil([&] { return crosshair() != nullptr && crosshair()->IsCursorVisible(); }, 200))
        << "no crosshair in the Grib's view";
    ExpectDrawnUntil([&] { (void)crosshair()->RemoveTask(); }, "the crosshair");
    Broadcast("Input.FirstPersonReleased");

    // The choose-Grib arrow, at the start of the next turn of a game whose player picks the Grib.
    ASSERT_EQ(ZNSetDataInt("ChooseGrib.Enabled", 1), S_OK);
    Choose(kUtilitySkipGo);
    Broadcast("Input.FirePressed");
    ASSERT_TRUE(RunUntil(
        [] {
            const std::vector<BaseTask*> found = TasksOf(ChooseGribArrowEntity::sClass);
            return found.size() == 1u && static_cast<ChooseGribArrowEntity*>(found.front())->GetArrow().IsVisible() &&
                   static_cast<ChooseGribArrowEntity*>(found.front())->GetPlace().on;
        },
        1600))
        << "no choose-Grib arrow on the screen at the next turn";
    ExpectDrawnUntil([] { Broadcast("Hud.DeleteGribSelectArrow"); }, "the choose-Grib arrow");
    EXPECT_TRUE(TasksOf(ChooseGribArrowEntity::sClass).empty());
}

// The commentary box slides out to the left once its page has been read: part of the way out it is
// drawn left of its place, and then not at all. Its band high on the screen holds only the sky.
// The panels come and go by their clips: the holder's "In_Commentary" takes the commentary box in
// over its half second (the clip's length in the data, not the slide a panel without clips makes
// in 400 ms), standing at each step as far out as the clip has moved its locator, and
// "Out_Commentary" takes it out over its 0.3 s.
TEST_F(HudInMatch, ThePanelsComeAndGoByTheirInAndOutClips)
{
    ASSERT_NE(CommentService::GetInstance(), nullptr);
    CommentService::GetInstance()->ShowNow("Bazooka");
    auto box = [] {
        BaseTask* task = ZefGetTaskManager()->GetTask(CommentService::GetInstance()->GetDisplayTask());
        return dynamic_cast<CommentaryBoxGraphicEntity*>(task);
    };
    ASSERT_NE(box(), nullptr);
    EXPECT_TRUE(box()->GetPanel().HasClips()) << "the data's holder has the box's clips";
    ASSERT_TRUE(RunUntil([&] { return box()->GetPanel().GetStatus() == kHPS_ComingIn; }, 100));
    std::vector<float> in;
    for (int step = 0; step < 100 && box()->GetPanel().GetStatus() == kHPS_ComingIn; ++step) {
        in.push_back(box()->GetPanel().GetOutFraction());
        RunFrames(1);
    }
    ASSERT_EQ(box()->GetPanel().GetStatus(), kHPS_Shown);
    // 20 ms steps over half a second, the locator moving evenly from all the way out to its place.
    EXPECT_GE(in.size(), 24u);
    EXPECT_LE(in.size(), 26u);
    for (size_t k = 1; k < in.size(); ++k)
        EXPECT_NEAR(in[k] - in[k - 1], -0.04f, 0.005f) << "step " << k;
    ASSERT_TRUE(RunUntil([&] { return box()->GetPanel().GetStatus() == kHPS_GoingOut; }, 1000));
    int out = 0;
    while (out < 100 && box()->GetPanel().GetStatus() == kHPS_GoingOut) {
        RunFrames(1);
        ++out;
    }
    EXPECT_GE(out, 14);
    EXPECT_LE(out, 16);
}

// The hot seat's screen comes and goes by the clips the data names: its lines hang on the nodes of
// "HST.Anims", the intro ("HST_Intro", 0.4 s) dropping them from above the top to their places and
// the outro ("HST_Outro", 0.6 s) taking them off past the bottom, the screen going when the outro
// has finished (not after the half second a screen without its holder stays).
TEST_F(HudInMatch, TheHotSeatScreenComesAndGoesByItsIntroAndOutroClips)
{
    ASSERT_EQ(ZNSetDataInt("HotSeatTime", 60000), S_OK);
    Broadcast("Timer.StartHotSeatTimer");
    auto seat = [] {
        const std::vector<BaseTask*> found = TasksOf(HotSeatTimeGraphicEntity::sClass);
        return found.empty() ? nullptr : static_cast<HotSeatTimeGraphicEntity*>(found.front());
    };
    ASSERT_TRUE(
        RunUntil([&] { return seat() != nullptr && seat()->GetState() == HotSeatTimeGraphicEntity::kCounting; }, 10));
    ASSERT_NE(seat()->GetHolder(), nullptr) << "the data has the screen's holder";
    EXPECT_GE(seat()->GetClip(), 0) << "the intro plays";
    std::vector<float> in{seat()->GetGribText().GetY()};
    for (int step = 0; step < 30; ++step) {
        RunFrames(1);
        in.push_back(seat()->GetGribText().GetY());
    }
    EXPECT_GT(in.front(), 500.0f) << "the screen starts above the top";
    for (size_t k = 1; k < in.size(); ++k)
        EXPECT_LE(in[k], in[k - 1]) << "step " << k;
    EXPECT_NEAR(in.back(), 90.0f, 0.01f) << "the Grib's name ends on its node";
    EXPECT_NEAR(seat()->GetTimeText().GetY(), -100.0f, 0.01f);
    EXPECT_NEAR(seat()->GetReadyText().GetY(), -10.0f, 0.01f);

    Broadcast("Timer.EndHotSeatTimer");
    ASSERT_TRUE(
        RunUntil([&] { return seat() == nullptr || seat()->GetState() == HotSeatTimeGraphicEntity::kOutro; }, 10));
    ASSERT_NE(seat(), nullptr);
    int frames = 0;
    float lowest = seat()->GetGribText().GetY();
    while (frames < 100 && seat() != nullptr) {
        lowest = std::min(lowest, seat()->GetGribText().GetY());
        EXPECT_TRUE(seat()->GetGribText().IsVisible()) << "the outro takes the lines away";
        RunFrames(1);
        ++frames;
    }
    EXPECT_EQ(seat(), nullptr) << "the screen goes when its outro has finished";
    EXPECT_LT(lowest, -300.0f) << "the outro takes the screen off past the bottom";
    EXPECT_GE(frames, 29) << "the outro's 0.6 s, not the fixed half second";
    EXPECT_LE(frames, 33);
}

TEST_F(HudInMatch, TheCommentaryBoxIsSeenOnItsWayOut)
{
    ASSERT_NE(CommentService::GetInstance(), nullptr);
    CommentService::GetInstance()->ShowNow("Bazooka");
    auto box = [] {
        BaseTask* task = ZefGetTaskManager()->GetTask(CommentService::GetInstance()->GetDisplayTask());
        return dynamic_cast<CommentaryBoxGraphicEntity*>(task);
    };
    ASSERT_NE(box(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return box()->GetPanel().GetStatus() == kHPS_Shown; }, 100)) << "the box never came in";
    const std::vector<uint8_t> in = Picture();
    // Part of the way out, while the box still shows.
    ASSERT_TRUE(RunUntil([&] { return box()->GetPanel().GetOffsetX() < -60.0f; }, 1000)) << "the box never went out";
    ASSERT_NE(box()->GetState(), CommentaryBoxGraphicEntity::kIdle);
    const std::vector<uint8_t> leaving = Picture();
    ASSERT_TRUE(RunUntil([&] { return box()->GetPanel().GetStatus() == kHPS_Hidden; }, 100));
    const std::vector<uint8_t> gone = Picture();
    ASSERT_FALSE(gone.empty()) << "no picture of the match";
    const BandChange placed = ChangeInBand(in, gone, 0.05f, 0.02f, 0.75f, 0.2f);
    const BandChange moving = ChangeInBand(leaving, gone, 0.05f, 0.02f, 0.75f, 0.2f);
    EXPECT_GT(placed.count, 40u) << "the box is not in the picture in its place";
    EXPECT_GT(moving.count, 40u) << "the box is not in the picture on its way out";
    // Its place is the screen's middle; on the way out it stands a good step to the left.
    EXPECT_NEAR(placed.column, 0.5f, 0.05f);
    EXPECT_LT(moving.column, placed.column - 0.05f) << "in place at " << placed.column;
}

// The frames of the weapon panel and of the commentary box are the stretchable frame meshes, each
// stretched to its panel: corners kept, the armoury's middle split 1.5 above the centre, and
// textured from their pictures.
struct FrameMesh
{
    std::vector<XVector3> at;
    std::vector<ZefVec2f> uv;
    bool textured = false;
};
FrameMesh MeshOf(const HudBorderMesh& mesh)
{
    FrameMesh out;
    out.at = mesh.GetVertices();
    auto* instance = dynamic_cast<XCustomInstance*>(mesh.GetInstance());
    auto* node = instance != nullptr ? dynamic_cast<XInteriorNode*>(instance->GetNode()) : nullptr;
    auto* shape = node != nullptr ? dynamic_cast<XShape*>(node->GetChild(0)) : nullptr;
    auto* set = shape != nullptr ? dynamic_cast<XGeoSet*>(shape->m_Geometry) : nullptr;
    auto* uv = set != nullptr ? dynamic_cast<XTexCoord2fSet*>(set->m_TexCoordSet) : nullptr;
    if (uv != nullptr)
        out.uv.assign(uv->m_TexCoord.GetData(), uv->m_TexCoord.GetData() + uv->m_TexCoord.GetCount());
    auto* shader = shape != nullptr ? dynamic_cast<XSimpleShader*>(shape->m_Shader) : nullptr;
    out.textured = shader != nullptr && shader->m_TextureStages.GetCount() > 0;
    return out;
}

TEST_F(HudInMatch, ThePanelsAreFramedByTheirStretchedMeshes)
{
    ZNWeaponPanelLogicEntity* panel = ZNWeaponPanelLogicEntity::Get();
    ASSERT_NE(panel, nullptr);
    panel->Open();
    RunFrames(2);
    const HudBorderMesh& armoury = panel->GetPicture().GetFrame().GetMesh();
    ASSERT_TRUE(armoury.IsMade()) << "no \"HUD.Arm.Bord.Res\" instance";
    EXPECT_TRUE(armoury.IsVisible());
    const FrameMesh a = MeshOf(armoury);
    ASSERT_EQ(a.at.size(), 72u);
    ASSERT_EQ(a.uv.size(), 72u);
    EXPECT_TRUE(a.textured) << "the frame has no picture";
    // The first cell, the top-left corner, 23 across and 23 down; the last, the bottom-right corner.
    EXPECT_FLOAT_EQ(a.at[0].x, -146.0f);
    EXPECT_FLOAT_EQ(a.at[0].y, 205.0f);
    EXPECT_FLOAT_EQ(a.at[1].x, -123.0f);
    EXPECT_FLOAT_EQ(a.at[1].y, 182.0f);
    EXPECT_FLOAT_EQ(a.at[71].x, 146.0f);
    EXPECT_FLOAT_EQ(a.at[71].y, -205.0f);
    // The fourth cell (the left side's upper half) ends at the split.
    EXPECT_FLOAT_EQ(a.at[3 * 6 + 1].y, 1.5f);
    EXPECT_FLOAT_EQ(a.uv[0].x, 128.0f / 256.0f);
    EXPECT_FLOAT_EQ(a.uv[0].y, 1.0f - 18.0f / 256.0f);
    EXPECT_FLOAT_EQ(a.uv[1].x, 151.0f / 256.0f);
    panel->Close();

    ASSERT_NE(CommentService::GetInstance(), nullptr);
    CommentService::GetInstance()->ShowNow("Bazooka");
    auto* box = dynamic_cast<CommentaryBoxGraphicEntity*>(
        ZefGetTaskManager()->GetTask(CommentService::GetInstance()->GetDisplayTask()));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(RunUntil([&] { return box->GetPanel().GetStatus() == kHPS_Shown; }, 100)) << "the box never came in";
    const HudBorderMesh& com = box->GetBorder().GetMesh();
    ASSERT_TRUE(com.IsMade()) << "no \"ZNFE.Border.ComPanel\" instance";
    EXPECT_TRUE(com.IsVisible());
    const FrameMesh c = MeshOf(com);
    ASSERT_EQ(c.at.size(), 72u);
    EXPECT_TRUE(c.textured) << "the frame has no picture";
    // One line of text: the frame hugs the page, 18 above and below its middle, 13-unit corners.
    const float w = box->GetBorderHalfWidth();
    EXPECT_FLOAT_EQ(c.at[0].x, -w);
    EXPECT_FLOAT_EQ(c.at[0].y, 18.0f);
    EXPECT_FLOAT_EQ(c.at[1].x, -w + 13.0f);
    EXPECT_FLOAT_EQ(c.at[1].y, 5.0f);
    EXPECT_FLOAT_EQ(c.at[71].x, w);
    EXPECT_FLOAT_EQ(c.at[71].y, -18.0f);
    // The third column is cut from the picture's lower half (128 texels).
    EXPECT_FLOAT_EQ(c.uv[2 * 6].x, 2.0f / 128.0f);
    EXPECT_FLOAT_EQ(c.uv[2 * 6].y, 1.0f - 65.0f / 128.0f);

    // The health preview's team cards: each its allied group's mini-panel mesh, five columns by three
    // rows, the bar's column as wide as the team's share of the inner width.
    const std::vector<BaseTask*> previews = TasksOf(HealthPreviewEntity::sClass);
    ASSERT_EQ(previews.size(), 1u);
    const auto* preview = static_cast<HealthPreviewEntity*>(previews.front());
    for (int32_t team = 0; team < 2; ++team) {
        SCOPED_TRACE(team);
        const HudMiniPanel& mini = preview->GetMiniPanel(team);
        ASSERT_TRUE(mini.Exists());
        ASSERT_TRUE(mini.GetMesh().IsMade()) << "no mini-panel instance";
        const FrameMesh m = MeshOf(mini.GetMesh());
        ASSERT_EQ(m.at.size(), 90u);
        EXPECT_TRUE(m.textured) << "the card has no picture";
        // The bar's cell (row 1, column 1): from the inner area's left edge, its share wide.
        const XVector3& left = m.at[(5 + 1) * 6 + 0];
        const XVector3& right = m.at[(5 + 1) * 6 + 1];
        EXPECT_NEAR(right.x - left.x, mini.GetFilledWidth(), 1e-3f);
        EXPECT_NEAR(m.at.back().x - m.at.front().x, 2.0f * mini.GetColumns()[5], 1e-3f); // the whole card
    }
}

} // namespace
