// The debug service: dots in sprite sets of a thousand, made as the counter reaches them and
// recycled after the last; the automatic screenshots; its telnet screen.
#include "code/brantle/devtools/DebugService.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/debug/TelnetConsole.h"
#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/actions/XActionClass.h"
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

int gDebugScreenshots = 0;

// An 8 by 8 picture as an uncompressed 32-bit TGA file.
void WriteDotPicture(const std::string& path)
{
    std::vector<char> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 32, 8};
    // Appends 8 * 8 * 4 = 256 bytes of 0x80 to the 18 header bytes, 274 in all, so each pixel has
    // the same value in its four channels.
    bytes.resize(bytes.size() + 8 * 8 * 4, char(0x80));
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be loaded straight after.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

class DebugServiceTest : public ::testing::Test
{
protected:
    // The storage is published before the managers are used, because the dot picture is found
    // through it by a bare file name. A failed ASSERT here skips the test body, but TearDown still
    // runs.
    void SetUp() override
    {
        char pattern[] = "/tmp/zef_debugdots_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = std::string(pattern) + "/";
        WriteDotPicture(m_Folder + "dot.tga");
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        m_Storage = XFileStorage::Create(m_Folder.c_str());
        // Published as a raw pointer, so m_Storage must hold the storage until TearDown has
        // published nullptr in its place.
        ZefPublishDefaultStorage(m_Storage.Get());
        ASSERT_NE(ZefGetDataResourceManager(), nullptr);
        EXPECT_EQ(ZefGetDataResourceManager()->Reset(), S_OK);
        m_Grm = ZefGetGraphicalResourceManager();
        ASSERT_NE(m_Grm, nullptr);
        // Each block of dots is one sprite set instance, so the limit has to admit kBlockCount of
        // them.
        ASSERT_EQ(m_Grm->SetMaxInstances(kResourceKindSpriteSet, DebugService::kBlockCount), S_OK);
        ASSERT_EQ(m_Grm->Initialise(nullptr), S_OK);
        const ZefBitmapResourceRow row = {DebugService::kDotResource, 40, 8, "dot.tga", 1, 1, 0x0028};
        ASSERT_EQ(m_Grm->RegisterBitmapResources(&row, 1), S_OK);
        // Fixes the task manager's time at 1000, the base from which the screenshot test works out
        // its due times.
        ASSERT_EQ(m_Kernel.m_Manager->ResetTime(1000), S_OK);
        // The counter outlives each fixture, so it starts again from zero here.
        gDebugScreenshots = 0;
        DebugService::SetScreenshotHook([] { ++gDebugScreenshots; });
    }
    // Undoes SetUp from the users down to what they use: tasks and the service go before the
    // graphical manager, and the storage goes after the resource managers have let go of their
    // contents.
    void TearDown() override
    {
        DebugService::SetScreenshotHook(nullptr);
        m_Kernel.m_Manager->RemoveAllTasks();
        m_Service.Reset();
        EXPECT_EQ(m_Grm->Shutdown(), S_OK);
        EXPECT_EQ(ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid), S_OK);
        EXPECT_EQ(ZefGetResourceManager()->Purge(true), S_OK);
        EXPECT_EQ(ZefGetDataResourceManager()->Reset(), S_OK);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        m_Storage.Reset();
        // The app data is shared by the whole process, so an interval set by one test would
        // otherwise carry over into the next.
        GetAppData()->AutoScreenshotInterval = 0;
        std::filesystem::remove_all(m_Folder);
        ZefStopActionSystem(); // loading the dot picture started it
    }
    // Kept out of SetUp so that a test can first change the resources, the interval or the console
    // the service will meet. A failed ASSERT leaves only this function, not the calling test.
    void Start()
    {
        m_Service = ZefPtr<DebugService>(static_cast<DebugService*>(DebugService::sClass.CreateInstance()));
        ASSERT_TRUE(m_Service);
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Service.Get()), kNoTask);
        ASSERT_EQ(DebugService::GetInstance(), m_Service.Get());
    }
    // Gives null for a block that has not been made yet. The downcast is unchecked and relies on
    // blocks being sprite sets.
    XSpriteSetInstance* Block(uint32_t block)
    {
        XGraphicalInstanceCore* core = m_Service->GetBlock(block);
        return core != nullptr ? static_cast<XSpriteSetInstance*>(core) : nullptr;
    }

    std::string m_Folder;
    ZefPtr<XFileStorage> m_Storage;
    // Not owned. A test that releases the manager service must fetch this pointer again, since
    // TearDown shuts down whatever it points to.
    XGraphicalResourceManager* m_Grm = nullptr;
    KernelFixtureBase m_Kernel;
    ZefPtr<DebugService> m_Service;
};

TEST_F(DebugServiceTest, DotsFillBlocksOfAThousandAndTheOldestIsReplacedFirst)
{
    Start();
    XSpriteSetInstance* first = Block(0);
    ASSERT_NE(first, nullptr) << "block 0 is made at initialisation";
    EXPECT_EQ(first->GetEnables()[0], 0);
    // The last entry already has its colour although no dot has been added.
    EXPECT_EQ(first->GetColors()[999].r, 255);
    EXPECT_EQ(m_Service->GetBlock(1), nullptr);
    m_Service->AddDot(XVector3{1.0f, 2.0f, 3.0f}, 3.0f, 4.0f);
    EXPECT_EQ(first->GetEnables()[0], 1);
    EXPECT_EQ(first->GetPositions()[0].y, 2.0f);
    EXPECT_EQ(first->GetSizes()[0].y, 4.0f);
    // With the dot above, these 999 fill entries 0 to 999. Block 1 must still be missing
    // afterwards, because a full block alone does not make the next one.
    for (uint32_t i = 1; i < 1000; ++i)
        m_Service->AddDot(XVector3{0.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
    EXPECT_EQ(m_Service->GetBlock(1), nullptr);
    m_Service->AddDot(XVector3{0.0f, 0.0f, 0.0f}, 1.0f, 1.0f); // the 1001st
    ASSERT_NE(Block(1), nullptr);
    EXPECT_EQ(Block(1)->GetEnables()[0], 1);
    EXPECT_EQ(Block(1)->GetEnables()[1], 0);
    // Brings the total to exactly kMaxDots, at which the next index wraps to 0 instead of running
    // past the last block.
    for (uint32_t i = 1001; i < DebugService::kMaxDots; ++i)
        m_Service->AddDot(XVector3{0.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
    EXPECT_EQ(m_Service->GetNextDot(), 0u);
    m_Service->AddDot(XVector3{7.0f, 0.0f, 0.0f}, 1.0f, 1.0f); // the 100,001st
    EXPECT_EQ(first->GetPositions()[0].x, 7.0f);
    EXPECT_EQ(m_Service->GetNextDot(), 1u);
}

TEST_F(DebugServiceTest, ADotKeepsTheColourItWasAddedIn)
{
    Start();
    const Color4ub green{0, 255, 0, 128};
    ASSERT_EQ(ZefGetDataResourceManager()->AddResource(XString("Debug.DotColour"), &green, 6, kADR_Overwrite), S_OK);
    m_Service->AddDot(XVector3{}, 3.0f, 3.0f);
    // Changes the resource between two dots: entry 0 must stay green with alpha 128 and only entry
    // 1 turn blue, so the colour is read when a dot is added.
    ASSERT_EQ(ZNSetDataColour("Debug.DotColour", Color4ub{0, 0, 255, 255}), S_OK);
    m_Service->AddDot(XVector3{}, 3.0f, 3.0f);
    const ZefColor4ub* colours = Block(0)->GetColors();
    EXPECT_EQ(colours[0].g, 255);
    EXPECT_EQ(colours[0].a, 128);
    EXPECT_EQ(colours[1].b, 255);
    EXPECT_EQ(colours[1].g, 0);
}

TEST_F(DebugServiceTest, WithoutTheDotResourceDotsAreCountedButNotDrawn)
{
    // SetUp has already registered the dot picture, so the manager is released and a new one
    // initialised without that registration.
    ASSERT_EQ(m_Grm->Shutdown(), S_OK);
    ASSERT_EQ(ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid), S_OK);
    m_Grm = ZefGetGraphicalResourceManager();
    ASSERT_EQ(m_Grm->Initialise(nullptr), S_OK);
    ErrorReportCapture errors;
    Start();
    EXPECT_EQ(m_Service->GetBlock(0), nullptr);
    m_Service->AddDot(XVector3{}, 3.0f, 3.0f);
    // The index moves on even though there is no block to write the dot into.
    EXPECT_EQ(m_Service->GetNextDot(), 1u);
}

TEST_F(DebugServiceTest, AutomaticScreenshotsFollowTheInterval)
{
    GetAppData()->AutoScreenshotInterval = 500;
    Start();
    EXPECT_FALSE(m_Service->IsAutoScreenshotOn());
    m_Service->Update(100000);
    EXPECT_EQ(gDebugScreenshots, 0) << "off until switched on";
    m_Service->SetAutoScreenshot(true);
    // The manager's time of 1000 plus the interval of 500. The earlier Update(100000) has no part
    // in it.
    EXPECT_EQ(m_Service->GetNextScreenshotTime(), 1500u);
    m_Service->Update(1500);
    EXPECT_EQ(gDebugScreenshots, 0) << "due after 1500, not at it";
    m_Service->Update(1501);
    EXPECT_EQ(gDebugScreenshots, 1);
    // Still 1000 + 500, as the manager's clock has not moved; the 1501 passed to Update only
    // decides whether a shot is due.
    EXPECT_EQ(m_Service->GetNextScreenshotTime(), 1500u) << "the interval from the task manager's time";
    m_Service->SetAutoScreenshot(false);
    // 100000 is well past the due time of 1500, so only the switch holds the shot back.
    m_Service->Update(100000);
    EXPECT_EQ(gDebugScreenshots, 1);
}

TEST_F(DebugServiceTest, HoldsItsTelnetScreenWhileItLives)
{
    // The console has to run before Start, so that the service can take the first screen slot.
    ASSERT_TRUE(ZefTelnetStartAt(0x0100007Fu, 0));
    Start();
    EXPECT_EQ(m_Service->GetScreenSlot(), 0);
    EXPECT_EQ(ZefTelnetRegisterScreen("next"), 1);
    // m_Service still holds a reference here, so the instance pointer and the slot are given up on
    // removal of the task, not on destruction.
    m_Kernel.m_Manager->RemoveAllTasks();
    EXPECT_EQ(DebugService::GetInstance(), nullptr);
    EXPECT_EQ(ZefTelnetRegisterScreen("again"), 0) << "the clean-up gave the slot back";
    ZefTelnetStop();
}

} // namespace
