// The mouse pointer: moves are kept inside the screen box, and while the application is busy the
// pointer runs through its four busy frames, one every 160 ms, in whole 20 ms steps.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/frontend/MouseEntity.h"
#include "code/brantle/frontend/ZNFE_AppBusy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

bool s_MouseTestBusy = false;

class MouseEntityTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        ZNFE_SetBusyQuery([] { return s_MouseTestBusy; });
        m_Mouse = static_cast<MouseEntity*>(MouseEntity::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Mouse.Get()), kNoTask);
    }
    void TearDown() override
    {
        ZNFE_SetBusyQuery(nullptr);
        s_MouseTestBusy = false;
        m_Mouse.Reset();
        FlowTest::TearDown();
    }
    ZefPtr<MouseEntity> m_Mouse;
};

TEST_F(MouseEntityTest, MovesStayInsideTheScreenBox)
{
    struct MoveCase
    {
        float X, Y;
        float ExpectX, ExpectY;
    };
    const MoveCase cases[] = {
        {400.0f, 0.0f, 320.0f, 0.0f},
        {-10.0f, -500.0f, -10.0f, -240.0f},
        {1e30f, -1e30f, 320.0f, -240.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const MoveCase& c : cases) {
        TwoFloatMessage move{uint16_t(ZNFindMessageId("Input.MouseMoved")), c.X, c.Y};
        ASSERT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&move)));
        EXPECT_FLOAT_EQ(m_Mouse->GetX(), c.ExpectX) << c.X;
        EXPECT_FLOAT_EQ(m_Mouse->GetY(), c.ExpectY) << c.Y;
    }
    EXPECT_TRUE(m_Mouse->MoveTo(std::nanf(""), 1.0f));
    EXPECT_FLOAT_EQ(m_Mouse->GetX(), -320.0f);
}

TEST_F(MouseEntityTest, TheBusyPointerChangesFrameEvery160Ms)
{
    m_Mouse->Advance(0);
    m_Mouse->Advance(1000);
    const uint8_t start = m_Mouse->GetBusyFrame();
    s_MouseTestBusy = true;
    m_Mouse->Advance(1010); // too short a frame: nothing yet
    EXPECT_FALSE(m_Mouse->IsShowingBusy());
    uint32_t now = 1010;
    uint32_t changes = 0;
    uint8_t frame = m_Mouse->GetBusyFrame();
    for (int i = 0; i < 64; ++i) { // 64 steps of 20 ms: eight frame changes
        now += 20;
        m_Mouse->Advance(now);
        changes += m_Mouse->GetBusyFrame() != frame ? 1u : 0u;
        frame = m_Mouse->GetBusyFrame();
    }
    EXPECT_TRUE(m_Mouse->IsShowingBusy());
    EXPECT_EQ(changes, 8u);
    EXPECT_EQ(m_Mouse->GetBusyFrame(), start); // four frames, twice round
    s_MouseTestBusy = false;
    m_Mouse->Advance(now + 20);
    EXPECT_FALSE(m_Mouse->IsShowingBusy());
    EXPECT_EQ(m_Mouse->GetRebuilds(), 2u);
}

} // namespace
