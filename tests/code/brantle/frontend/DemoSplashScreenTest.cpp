// The demo's last screen: the second picture ten seconds after the first, then one request to quit
// ten seconds later, however many frames follow; without a display only the timing runs.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/frontend/ZNFE_DemoSplashScreenEntity.h"
#include "engine/runtime/object/ZefClass.h"

#include <gtest/gtest.h>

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

} // namespace
