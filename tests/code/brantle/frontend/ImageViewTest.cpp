// An image view shows the picture its data value names (or its own name), after the wait of a
// change, the newest name winning; names ending in ".tga" in any case are picture files loaded
// into the default bitmap ("FE.TempMission" when none is named).
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/frontend/ZNFE_ImageViewEntity.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ImageViewNames, PictureFilesEndInTgaInAnyCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"a.tga", true}, {"A.TGA", true},    {"Level.TgA", true}, {".tga", false},
        {"tga", false},  {"pic.png", false}, {"", false},         {"a.tga.png", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZNFE_IsPictureFileName(c.first), c.second) << c.first;
}

class ImageViewTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Descriptor =
            ZefPtr<ZNFE_ImageViewDesc>(static_cast<ZNFE_ImageViewDesc*>(ZNFE_ImageViewDesc::sClass.CreateInstance()));
        m_Descriptor->m_ImageId = XString("T.Picture");
        m_Descriptor->m_DefaultImageId = XString("FE.Default");
        m_Descriptor->m_WaitTime = 60;
    }
    ZefPtr<ZNFE_ImageViewDesc> m_Descriptor;
};

TEST_F(ImageViewTest, ChangeShowsAfterItsWaitAndTheNewestNameWins)
{
    AddValue("T.Picture", "FE.One:2");
    ZNFE_ImageViewEntity view;
    view.SetDescription(m_Descriptor.Get());
    EXPECT_TRUE(view.IsA("ZNFE_ImageViewEntity"));
    view.Initialise(1000);
    EXPECT_EQ(view.GetPictureName(), "FE.One:2");
    EXPECT_EQ(view.GetPictureResource(), "FE.One:2");
    EXPECT_FALSE(view.IsPictureFile());
    const uint32_t first = view.GetPictureChanges();
    ASSERT_EQ(ZNSetDataString("T.Picture", "Levels/One.TGA"), S_OK);
    EXPECT_EQ(view.GetPictureName(), "FE.One:2"); // waiting
    view.Advance(1040);
    ASSERT_EQ(ZNSetDataString("T.Picture", "Levels/Two.tga"), S_OK); // restarts the wait
    view.Advance(1080);
    EXPECT_EQ(view.GetPictureName(), "FE.One:2");
    view.Advance(1100);
    EXPECT_EQ(view.GetPictureName(), "Levels/Two.tga");
    EXPECT_TRUE(view.IsPictureFile());
    EXPECT_EQ(view.GetPictureResource(), "FE.Default");
    EXPECT_EQ(view.GetPictureChanges(), first + 1);
    // Without a wait a change shows at once; without a default bitmap a file goes to the
    // level picture's.
    m_Descriptor->m_WaitTime = 0;
    m_Descriptor->m_DefaultImageId = XString("");
    ASSERT_EQ(ZNSetDataString("T.Picture", "x.tga"), S_OK);
    EXPECT_EQ(view.GetPictureName(), "x.tga");
    EXPECT_EQ(view.GetPictureResource(), ZNFE_ImageViewEntity::kFallbackResource);
    view.Shutdown();
    ASSERT_EQ(ZNSetDataString("T.Picture", "FE.Three"), S_OK); // no longer heard
    EXPECT_EQ(view.GetPictureName(), "x.tga");
}

TEST_F(ImageViewTest, NameWithoutADataValueIsThePictureItself)
{
    m_Descriptor->m_ImageId = XString("FE.Direct");
    ZNFE_ImageViewEntity view;
    view.SetDescription(m_Descriptor.Get());
    view.Initialise(0);
    EXPECT_EQ(view.GetPictureResource(), "FE.Direct");
    // A stalled frame steps at most five times; nothing waits here.
    view.Advance(100000);
    EXPECT_EQ(view.GetCountdown(), 0u);
}

} // namespace
