// The demo's last screen: the second picture ten seconds after the first, then one request to quit
// ten seconds later, however many frames follow; without a display only the timing runs. With one,
// the screen shows the game's own rows' pictures, as the build draws them.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/frontend/ZNFE_DemoSplashScreenEntity.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XResourceDescriptor.h"
#include "engine/runtime/object/ZefClass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

class DemoSplashScreenTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Noter = Noter({"FCS.QuitApp"});
    }
    MessageNoter* m_Noter = nullptr;
};

TEST_F(DemoSplashScreenTest, ShowsTwoPicturesTenSecondsEachThenAsksOnceToQuit)
{
    // The flow makes it by its class name.
    ZefClass* cls = ZefFindClassByName("ZNFE_DemoSplashScreenEntity");
    ASSERT_NE(cls, nullptr);
    ZefPtr<ZNFE_DemoSplashScreenEntity> splash(static_cast<ZNFE_DemoSplashScreenEntity*>(cls->CreateInstance()));
    Pass(1000);
    ASSERT_NE(m_Tasks->AddTask(splash.Get()), kNoTask);
    Pass(6000);
    EXPECT_EQ(splash->GetShownPicture(), 0u);
    Pass(11000); // not later than the switch
    EXPECT_EQ(splash->GetShownPicture(), 0u);
    Pass(11020);
    EXPECT_EQ(splash->GetShownPicture(), 1u);
    Pass(21000);
    EXPECT_FALSE(splash->HasAskedToQuit());
    EXPECT_EQ(m_Noter->Count("FCS.QuitApp"), 0u);
    for (uint32_t t = 21040; t < 22000; t += 20)
        Pass(t);
    EXPECT_TRUE(splash->HasAskedToQuit());
    EXPECT_EQ(m_Noter->Count("FCS.QuitApp"), 1u);
    m_Tasks->RemoveAllTasks();
    m_Tasks->ReleaseRemovedTasks();
}

TEST_F(DemoSplashScreenTest, ShowsTheGamesOwnPicturesOneAfterTheOther)
{
    // The game's rows for the two pictures; their files as the build drew them into the data folder.
    std::vector<ZefBitmapResourceRow> rows;
    for (const ZefBitmapResourceRow& row : ZNGetGameBitmapRows())
        if (std::strncmp(row.Name, "ZNFE.DemoSplash", 15) == 0) {
            rows.push_back(row);
            std::filesystem::copy_file(std::filesystem::path(ZEF_DATA_DIR) / row.ImageFile, Path(row.ImageFile),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(Resources()->RegisterBitmapResources(rows.data(), 2), S_OK);
    ASSERT_EQ(Resources()->LoadSection(rows[0].Section), S_OK);
    ZefPtr<ZNFE_DemoSplashScreenEntity> splash(
        static_cast<ZNFE_DemoSplashScreenEntity*>(ZNFE_DemoSplashScreenEntity::sClass.CreateInstance()));
    Pass(1000);
    ASSERT_NE(m_Tasks->AddTask(splash.Get()), kNoTask);
    Pass(1020);
    for (uint32_t i = 0; i < 2; ++i) {
        XGraphicalInstanceCore* picture = splash->GetPicture(i);
        ASSERT_NE(picture, nullptr) << i;
        ASSERT_NE(picture->GetDescriptor(), nullptr) << i;
        EXPECT_STREQ(picture->GetDescriptor()->GetName(), i == 0 ? "ZNFE.DemoSplash1" : "ZNFE.DemoSplash2");
        EXPECT_NE(static_cast<XBitmapInstance*>(picture)->GetTexture(), nullptr) << i << ": the picture was read";
    }
    EXPECT_TRUE(splash->GetPicture(0)->IsVisible());
    EXPECT_FALSE(splash->GetPicture(1)->IsVisible());
    Pass(11020);
    Pass(11040);
    EXPECT_FALSE(splash->GetPicture(0)->IsVisible());
    EXPECT_TRUE(splash->GetPicture(1)->IsVisible());
    m_Tasks->RemoveAllTasks();
    m_Tasks->ReleaseRemovedTasks();
}

} // namespace
