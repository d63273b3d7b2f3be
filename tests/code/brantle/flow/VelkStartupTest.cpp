// The shading-cache builder ("/STARTUP:VELK") on the built data, without a display: it builds the
// caches of the levels it finds by DAY, EVENING and NIGHT, level after level, and passes over the
// ones that exist.
#include "code/brantle/flow/BrantleApp.h"
#include "code/brantle/flow/DeveloperStartupServices.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "code/brantle/land/LandShadingCache.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefStaticRegistration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class VelkStartup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(ZEF_DATA_DIR).parent_path());
        // Two of the data's levels stand for the folder: the search finds their names there.
        m_Search = std::filesystem::temp_directory_path() / ("brantle_velk_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_Search);
        std::filesystem::create_directories(m_Search);
        for (const char* level : kLevels) {
            std::ofstream(m_Search / (std::string(level) + ".xan")) << "";
            for (const char* time : kTimes)
                std::filesystem::remove(ShadingCachePath(level, time));
        }
        std::ofstream(m_Search / "notes.txt") << "not a level";
        VelkStartupService::SetSearchFolder(m_Search.string());
        ZefPublishArguments({"/NOSOUND"});
        ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
        ASSERT_EQ(ZefFileStaticRegistrations(), S_OK);
        m_App = std::make_unique<BrantleApp>();
        ASSERT_EQ(m_App->Init("VelkStartup"), S_OK);
        ASSERT_EQ(m_App->PreRun(), S_OK);
    }
    void TearDown() override
    {
        if (m_App) {
            EXPECT_TRUE(ZefSucceeded(m_App->Shutdown()));
        }
        m_App.reset();
        ZefClearArguments();
        EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
        EXPECT_TRUE(ZefSucceeded(ZefGetCore()->ReleaseAllServices()));
        ZNSetAppQuitting(false);
        VelkStartupService::SetSearchFolder("");
        std::filesystem::remove_all(m_Search);
        std::filesystem::current_path(m_Previous);
    }
    // A builder under the task manager's root, run until it has finished; what it built.
    std::vector<std::string> RunBuilder()
    {
        const TaskId id = ZNCreateTaskByClassName("VelkStartupService", kRootTaskId, "VelkStartup");
        EXPECT_NE(id, kNoTask);
        auto* velk = static_cast<VelkStartupService*>(ZefGetTaskManager()->GetTask(id));
        if (velk == nullptr)
            return {};
        for (int frame = 0; frame < 2000 && !velk->IsFinished(); ++frame)
            (void)m_App->TaskUpdate(20);
        EXPECT_TRUE(velk->IsFinished());
        const std::vector<std::string> built = velk->GetBuilt();
        ZefGetTaskManager()->RemoveTask(id);
        (void)m_App->TaskUpdate(20);
        return built;
    }

    static constexpr const char* kLevels[] = {"Tutorial2", "Tutorial1"};
    static constexpr const char* kTimes[] = {"DAY", "EVENING", "NIGHT"};
    std::unique_ptr<BrantleApp> m_App;
    std::filesystem::path m_Previous;
    std::filesystem::path m_Search;
};

TEST_F(VelkStartup, BuildsEachLevelsThreeCachesInOrderAndPassesOverThoseThatExist)
{
    EXPECT_EQ(RunBuilder(), (std::vector<std::string>{"Tutorial1 DAY", "Tutorial1 EVENING", "Tutorial1 NIGHT",
                                                      "Tutorial2 DAY", "Tutorial2 EVENING", "Tutorial2 NIGHT"}));
    for (const char* level : kLevels)
        for (const char* time : kTimes)
            EXPECT_TRUE(std::filesystem::is_regular_file(ShadingCachePath(level, time))) << level << time;
    // One cache lost: only that one is built again.
    std::filesystem::remove(ShadingCachePath("Tutorial2", "EVENING"));
    EXPECT_EQ(RunBuilder(), (std::vector<std::string>{"Tutorial2 EVENING"}));
}

} // namespace
