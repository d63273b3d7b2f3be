// The mesh object: its in-clip, clips asked through its spot value (the same name twice plays
// twice), the swap of its mesh after the wait with or without a waiting picture, the log lines of
// what is missing, the scale value and the smallest hit area.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/frontend/ZNFE_MeshObjectEntity.h"
#include "engine/resources/instances/XMeshInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class MeshObjectTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        m_Desc = ZefPtr<ZNFE_MeshObjectDesc>(
            static_cast<ZNFE_MeshObjectDesc*>(ZNFE_MeshObjectDesc::sClass.CreateInstance()));
        m_Desc->m_MeshName = XString("KQ.Grib");
        m_Desc->m_WaitingGfxResource = XString("");
    }
    ZNFE_MeshObjectEntity& Make(uint32_t now = 1000)
    {
        m_Item = std::make_unique<ZNFE_MeshObjectEntity>();
        m_Item->SetDescription(m_Desc.Get());
        m_Item->Initialise(now);
        return *m_Item;
    }
    std::string Text(const char* name)
    {
        const char* text = nullptr;
        EXPECT_EQ(ZNGetDataString(name, &text), S_OK);
        return text != nullptr ? text : "";
    }

    ZefPtr<ZNFE_MeshObjectDesc> m_Desc;
    std::unique_ptr<ZNFE_MeshObjectEntity> m_Item;
};

TEST_F(MeshObjectTest, TheInClipPlaysAndASpotClipPlaysEachTimeItsNameIsWritten)
{
    GribModelResources models;
    AddValue("Mesh.Spot", "");
    m_Desc->m_Anim_In_Mesh = XString("Jump");
    m_Desc->m_Anim_Spot_Mesh = XString("Mesh.Spot");
    ZNFE_MeshObjectEntity& item = Make();
    EXPECT_TRUE(item.IsA("ZNFE_MeshObjectEntity"));
    ASSERT_NE(item.GetMesh(), nullptr);
    EXPECT_EQ(item.GetMeshName(), "KQ.Grib");
    EXPECT_TRUE(item.IsClipPlaying());
    EXPECT_EQ(item.GetClipName(), "Jump");
    EXPECT_EQ(item.GetClipsStarted(), 1u);
    item.SetClosing();
    EXPECT_FALSE(item.IsFinished()); // its clip still plays
    m_Item.reset();
    ZNFE_MeshObjectEntity& again = Make();
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(ZNSetDataString("Mesh.Spot", "Walk"), S_OK);
        EXPECT_EQ(again.GetClipName(), "Walk");
        EXPECT_EQ(again.GetClipsStarted(), 2u + uint32_t(round));
        // Taken once: the value is empty for the next ask.
        EXPECT_EQ(Text("Mesh.Spot"), "");
    }
    // The clip runs out (Walk lasts 0.5 s) and nothing loops after it.
    uint32_t time = 1000;
    for (int i = 0; i < 10; ++i) {
        (void)models.Get()->Update(0.1f);
        again.Update(time += 100);
    }
    EXPECT_FALSE(again.IsClipPlaying());
    // A looping clip starts again whenever nothing plays.
    m_Desc->m_Anim_In_Mesh = XString("");
    m_Desc->m_Anim_Looping_Mesh = XString("Walk");
    m_Item.reset();
    ZNFE_MeshObjectEntity& looping = Make();
    looping.Update(1000);
    EXPECT_EQ(looping.GetClipName(), "Walk");
    EXPECT_TRUE(looping.IsClipPlaying());
    m_Item.reset(); // before the models go
}

TEST_F(MeshObjectTest, ANewMeshNameSwapsTheMeshOnceTheWaitHasRunInTwentyMillisecondSteps)
{
    GribModelResources models({{"M.Other", "kqgrib.zef", 47, 8}});
    AddValue("Mesh.Name", "KQ.Grib");
    m_Desc->m_MeshName = XString("Mesh.Name");
    // No wait: the new mesh at once.
    ZNFE_MeshObjectEntity& now = Make();
    EXPECT_EQ(now.GetMeshName(), "KQ.Grib");
    ASSERT_EQ(ZNSetDataString("Mesh.Name", "M.Other"), S_OK);
    EXPECT_EQ(now.GetMeshName(), "M.Other");
    EXPECT_EQ(now.GetSwapCountdown(), 0u);
    m_Item.reset();

    // A 60 ms wait without a waiting picture: the old mesh stays until three steps have passed.
    ASSERT_EQ(ZNSetDataString("Mesh.Name", "KQ.Grib"), S_OK);
    m_Desc->m_WaitTime = 60;
    ZNFE_MeshObjectEntity& item = Make(1000);
    ASSERT_EQ(ZNSetDataString("Mesh.Name", "M.Other"), S_OK);
    EXPECT_EQ(item.GetMeshName(), "KQ.Grib");
    EXPECT_EQ(item.GetSwapCountdown(), 60u);
    item.Update(1019); // less than a step: nothing
    EXPECT_EQ(item.GetSwapCountdown(), 60u);
    item.Update(1045); // two steps, 5 ms kept for the next
    EXPECT_EQ(item.GetSwapCountdown(), 20u);
    EXPECT_EQ(item.GetMeshName(), "KQ.Grib");
    item.Update(1060);
    EXPECT_EQ(item.GetSwapCountdown(), 0u);
    EXPECT_EQ(item.GetMeshName(), "M.Other");

    // A long frame counts five steps at most; a name written during the wait restarts it.
    ASSERT_EQ(ZNSetDataString("Mesh.Name", "KQ.Grib"), S_OK);
    m_Desc->m_WaitTime = 200;
    ASSERT_EQ(ZNSetDataString("Mesh.Name", "M.Other"), S_OK);
    EXPECT_EQ(item.GetSwapCountdown(), 200u);
    item.Update(5000);
    EXPECT_EQ(item.GetSwapCountdown(), 100u);
    m_Item.reset(); // as above
}

TEST_F(MeshObjectTest, AWaitingPictureStandsInForTheOldMeshDuringTheWait)
{
    GribModelResources models({{"M.Other", "kqgrib.zef", 47, 8}, {"M.Waiting", "kqgrib.zef", 47, 8}});
    AddValue("Mesh.Name", "KQ.Grib");
    m_Desc->m_MeshName = XString("Mesh.Name");
    m_Desc->m_WaitingGfxResource = XString("M.Waiting");
    m_Desc->m_WaitTime = 40;
    ZNFE_MeshObjectEntity& item = Make(1000);
    ASSERT_EQ(ZNSetDataString("Mesh.Name", "M.Other"), S_OK);
    EXPECT_NE(item.GetWaiting(), nullptr);
    EXPECT_EQ(item.GetMesh(), nullptr);
    item.Update(1040);
    EXPECT_EQ(item.GetWaiting(), nullptr);
    EXPECT_EQ(item.GetMeshName(), "M.Other");
    m_Item.reset(); // as above
}

TEST_F(MeshObjectTest, WhatIsMissingIsLoggedAndLeavesTheFeatureOff)
{
    GribModelResources models;
    InfoLogCapture errors(kZefLogError);
    m_Desc->m_MeshName = XString("No.Such.Mesh");
    ZNFE_MeshObjectEntity& none = Make();
    EXPECT_EQ(none.GetMesh(), nullptr);
    EXPECT_NE(errors.Text().find("Failed to create Mesh : No.Such.Mesh\n"), std::string::npos) << errors.Text();
    none.PlayMeshAnim("Jump", false, 0);
    EXPECT_FALSE(none.IsClipPlaying());

    m_Desc->m_MeshName = XString("KQ.Grib");
    m_Desc->m_Anim_In_Mesh = XString("Cartwheel");
    // A scale value that does not exist leaves the mesh at its made scale.
    m_Desc->m_ScaleResourceID = XString("Mesh.Scale");
    m_Desc->m_Scale = XVector3{3.0f, 3.0f, 3.0f};
    m_Item.reset();
    ZNFE_MeshObjectEntity& item = Make();
    ASSERT_NE(item.GetMesh(), nullptr);
    EXPECT_FALSE(item.IsClipPlaying());
    EXPECT_NE(errors.Text().find("ERROR: Could not find anim 'Cartwheel'\n"), std::string::npos) << errors.Text();
    EXPECT_FLOAT_EQ(item.GetMesh()->GetScale()[0], 1.0f);
    // Found, it is multiplied by the descriptor's scale.
    const float twice[3] = {2.0f, 2.0f, 2.0f};
    AddValue<const float*>("Mesh.Scale", twice);
    m_Item.reset();
    ZNFE_MeshObjectEntity& scaled = Make();
    EXPECT_FLOAT_EQ(scaled.GetMesh()->GetScale()[0], 6.0f);
    m_Item.reset(); // as above
}

TEST_F(MeshObjectTest, ASmallItemIsHitWithinTwentyUnits)
{
    m_Desc->m_Scale = XVector3{5.0f, 5.0f, 1.0f};
    m_Desc->m_Position = XVector3{100.0f, 0.0f, 0.0f};
    ZNFE_MeshObjectEntity& item = Make();
    EXPECT_EQ(item.GetMesh(), nullptr); // no display
    EXPECT_TRUE(item.HitTest(119.0f, 19.0f));
    EXPECT_FALSE(item.HitTest(121.0f, 0.0f));
    EXPECT_FALSE(item.HitTest(100.0f, -21.0f));
}

} // namespace
