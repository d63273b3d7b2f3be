// The ticker: a text narrower than its box stands still, a wider one scrolls; without Wrap each
// pass ends in a jump back and a pause, with Wrap the band runs on; the characters cut by the
// box's edges are squeezed and faded by the share inside; an invitation hides the ticker's text.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/frontend/ZNFE_TextScrollerEntity.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

class TextScrollerTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        m_Descriptor = ZefPtr<ZNFE_ScrollingTextDesc>(
            static_cast<ZNFE_ScrollingTextDesc*>(ZNFE_ScrollingTextDesc::sClass.CreateInstance()));
        m_Descriptor->m_Scale.x = 20.0f; // 40 wide: 4 characters at size 10 (monospace)
        m_Descriptor->m_Scale.y = 10.0f;
        m_Descriptor->m_FontSizeOverride = 10.0f;
        m_Descriptor->m_TextResourceID = XString("T.Ticker");
        m_Descriptor->m_Wrap = false;
        m_Descriptor->m_Speed = 10.0f;
    }

    void Make(const char* text)
    {
        if (text != nullptr)
            AddValue("T.Ticker", XString(text));
        m_Scroller.SetDescription(m_Descriptor.Get());
        m_Scroller.Initialise(0);
    }

    // Whole 100 ms frames (five steps each).
    void Run(uint32_t frames)
    {
        for (uint32_t i = 0; i < frames; ++i) {
            m_Now += 100;
            m_Scroller.Advance(m_Now);
        }
    }

    ZefPtr<ZNFE_ScrollingTextDesc> m_Descriptor;
    ZNFE_TextScrollerEntity m_Scroller;
    uint32_t m_Now = 0;
};

TEST_F(TextScrollerTest, ANarrowerTextStandsStillAndOneAsWideAsTheBoxScrolls)
{
    Make("abc");
    EXPECT_EQ(m_Scroller.GetPause(), -1.0f);
    const ZNFE_ScrollPiece& still = m_Scroller.GetPiece(ZNFE_TextScrollerEntity::kMiddle);
    EXPECT_TRUE(still.Shown);
    EXPECT_EQ(still.Text, "abc");
    EXPECT_EQ(still.Alignment, 0u);
    EXPECT_FALSE(m_Scroller.GetPiece(ZNFE_TextScrollerEntity::kLeft).Shown);
    Run(50);
    EXPECT_EQ(m_Scroller.GetOffset(), 0.0f);

    ASSERT_EQ(ZNSetDataString("T.Ticker", "abcd"), S_OK); // the hook rebuilds at once
    EXPECT_EQ(m_Scroller.GetDisplayText(), "abcd abcd");
    EXPECT_EQ(m_Scroller.GetPause(), 2000.0f);
    EXPECT_EQ(m_Scroller.GetPiece(ZNFE_TextScrollerEntity::kMiddle).Text, "abcd");
}

TEST_F(TextScrollerTest, WithoutWrapAPassEndsInAJumpBackAndAPause)
{
    Make("abcd"); // period 50
    Run(19);
    EXPECT_EQ(m_Scroller.GetPause(), 100.0f);
    EXPECT_EQ(m_Scroller.GetOffset(), 0.0f);
    Run(1);
    EXPECT_EQ(m_Scroller.GetPause(), 0.0f);
    Run(1); // five steps of 10
    EXPECT_EQ(m_Scroller.GetOffset(), 50.0f);
    EXPECT_EQ(m_Scroller.GetPiece(ZNFE_TextScrollerEntity::kMiddle).Text, "abcd");
    Run(1); // past the period once the frame's steps are done: back to the start, paused
    EXPECT_EQ(m_Scroller.GetOffset(), 0.0f);
    EXPECT_EQ(m_Scroller.GetPause(), 2000.0f);

    // Backwards a pass starts one copy on and jumps back there.
    m_Descriptor->m_ScrollForward = false;
    ZNFE_TextScrollerEntity backwards;
    backwards.SetDescription(m_Descriptor.Get());
    backwards.Initialise(0);
    EXPECT_EQ(backwards.GetOffset(), 50.0f);
    EXPECT_EQ(backwards.GetPiece(ZNFE_TextScrollerEntity::kMiddle).Text, "abcd");
}

TEST_F(TextScrollerTest, AWrappedBandRunsOnAcrossThePeriod)
{
    m_Descriptor->m_FontSizeOverride = 9.0f; // "abcd" 36 and a space 9: period 45
    m_Descriptor->m_Wrap = true;
    m_Descriptor->m_Speed = 2.0f;
    Make("abcd");
    EXPECT_EQ(m_Scroller.GetPause(), 0.0f);
    // Copies until the band covers the box and one copy more: 36 + 45 >= 40 + 36.
    EXPECT_EQ(m_Scroller.GetDisplayText(), "abcd abcd");
    for (uint32_t step = 1; step <= 22; ++step)
        m_Scroller.Advance(step * 20);
    EXPECT_EQ(m_Scroller.GetOffset(), 44.0f); // period - 1
    m_Scroller.Advance(23 * 20);
    EXPECT_EQ(m_Scroller.GetOffset(), 1.0f);

    // A short text with Wrap scrolls too, and never stands still.
    ASSERT_EQ(ZNSetDataString("T.Ticker", "a"), S_OK);
    EXPECT_EQ(m_Scroller.GetPause(), 0.0f);
}

TEST_F(TextScrollerTest, EdgeCharactersAreSqueezedAndFadedByTheShareInside)
{
    m_Descriptor->m_Scale.x = 100.0f;
    m_Descriptor->m_Wrap = true;
    m_Descriptor->m_Speed = 3.0f;
    Make("abcdefghijklmnopqrstuvwxyz");
    Run(0);
    m_Scroller.Advance(40); // offset 6: 4 of "a" inside
    const ZNFE_ScrollPiece& left = m_Scroller.GetPiece(ZNFE_TextScrollerEntity::kLeft);
    ASSERT_TRUE(left.Shown);
    EXPECT_EQ(left.Text, "a");
    EXPECT_FLOAT_EQ(left.Fraction, 0.4f);
    EXPECT_EQ(left.X, -100.0f);
    const ZNFE_ScrollPiece& middle = m_Scroller.GetPiece(ZNFE_TextScrollerEntity::kMiddle);
    EXPECT_EQ(middle.Text, "bcdefghijklmnopqrst"); // 190 of the 196 left
    EXPECT_EQ(middle.X, -96.0f);
    const ZNFE_ScrollPiece& right = m_Scroller.GetPiece(ZNFE_TextScrollerEntity::kRight);
    ASSERT_TRUE(right.Shown);
    EXPECT_EQ(right.Text, "u");
    EXPECT_FLOAT_EQ(right.Fraction, 0.6f);
    EXPECT_EQ(right.X, 94.0f);
}

TEST_F(TextScrollerTest, AnInvitationHidesTheTextUntilOneOfItsValuesEmpties)
{
    AddValue("ZND.InviteIcon", XString("FE.Invite:2"));
    AddValue("ZND.InviteText", XString("Join Ann"));
    m_Descriptor->m_DisplayInvites = true;
    Make("abc");
    EXPECT_TRUE(m_Scroller.IsInviteShown());
    EXPECT_EQ(m_Scroller.GetInviteIcon(), "FE.Invite:2");
    EXPECT_EQ(m_Scroller.GetInviteIconX(), -10.0f); // half its height right of the left edge
    EXPECT_EQ(m_Scroller.GetInviteText().X, 0.0f);
    EXPECT_EQ(m_Scroller.GetInviteTextSize(), 2.5f); // 8 characters fitted into the 20 left
    EXPECT_FALSE(m_Scroller.GetPiece(ZNFE_TextScrollerEntity::kMiddle).Shown);

    ASSERT_EQ(ZNSetDataString("ZND.InviteText", ""), S_OK);
    EXPECT_FALSE(m_Scroller.IsInviteShown());
    EXPECT_EQ(m_Scroller.GetPiece(ZNFE_TextScrollerEntity::kMiddle).Text, "abc");
}

TEST_F(TextScrollerTest, HostileValuesNeitherRunAwayNorStopTheTicker)
{
    // A missing value shows what is missing.
    m_Descriptor->m_Scale.x = 400.0f;
    Make(nullptr);
    EXPECT_EQ(m_Scroller.GetDisplayText(), "ERROR: resource not found >T.Ticker<");

    // A huge box over a one-letter text: the band stops at its most copies.
    m_Descriptor->m_Scale.x = 1.0e9f;
    m_Descriptor->m_Wrap = true;
    AddValue("T.Ticker", XString("x"));
    ZNFE_TextScrollerEntity wide;
    wide.SetDescription(m_Descriptor.Get());
    wide.Initialise(0);
    EXPECT_EQ(wide.GetDisplayText().size(), size_t(1 + 2 * (ZNFE_TextScrollerEntity::kMostCopies - 1)));

    // A speed far past the period stays within it; one that is no number stands.
    m_Descriptor->m_Scale.x = 20.0f;
    for (float speed : {1.0e30f, -7.5e6f, std::numeric_limits<float>::quiet_NaN()}) {
        m_Descriptor->m_Speed = speed;
        ZNFE_TextScrollerEntity fast;
        fast.SetDescription(m_Descriptor.Get());
        fast.Initialise(0);
        fast.Advance(100);
        EXPECT_GE(fast.GetOffset(), 0.0f) << speed;
        EXPECT_LE(fast.GetOffset(), fast.GetTextWidth() + fast.GetSpaceWidth()) << speed;
    }
}

} // namespace
