// Items come in and go out with the clips and sounds their descriptors name: an incoming clip
// keeps the item out of view until its delay is over and holds its arrival, its sound starts with
// it, a focused item loops its highlight, and an item going out with a clip (or over children
// that do) stays drawn until they have played. Clips run in whole 20 ms steps, at most five per
// advance.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/access/ZNShortSounds.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_ButtonEntity.h"
#include "code/brantle/frontend/ZNFE_ItemTransition.h"
#include "code/brantle/frontend/ZNFE_MenuGraphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(ItemClips, PosesRunFromTheirStartToTheItemsRestingPlace)
{
    struct PoseCase
    {
        uint32_t Clip;
        float T;
        ZNFE_ItemPose Pose;
    };
    const PoseCase cases[] = {
        {kANIM_In_SlideX, 0.0f, {-700.0f, 0.0f, 1.0f, 1.0f}},
        {kANIM_In_SlideX, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {kANIM_In_Next, 0.0f, {700.0f, 0.0f, 1.0f, 1.0f}},
        {kANIM_Out_Prev, 1.0f, {700.0f, 0.0f, 1.0f, 1.0f}},
        {kANIM_In_SpringXY, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
        {kANIM_In_SpringXY, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {kANIM_In_ScaleY, 0.0f, {0.0f, 0.0f, 1.0f, 0.0f}},
        {kANIM_Out_ScaleX, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {kANIM_Out_ScaleX, 1.0f, {0.0f, 0.0f, 0.0f, 1.0f}},
        {kANIM_Out_ScaleXY, 1.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
        {kANIM_Click, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {kANIM_Click, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {kANIM_Out_ScaleX, 5.0f, {0.0f, 0.0f, 0.0f, 1.0f}},    // held in range
        {kANIM_In_SlideX, -1.0f, {-700.0f, 0.0f, 1.0f, 1.0f}}, // as above
        {kANIM_None, 0.5f, {}},
        {kANIM_LAST, 0.5f, {}},
        {1000, 0.5f, {}},
    };
    for (const PoseCase& c : cases) {
        const ZNFE_ItemPose pose = ZNFE_ClipPose(c.Clip, c.T);
        EXPECT_NEAR(pose.X, c.Pose.X, 1e-3f) << c.Clip << " at " << c.T;
        EXPECT_NEAR(pose.Y, c.Pose.Y, 1e-3f) << c.Clip << " at " << c.T;
        EXPECT_NEAR(pose.ScaleX, c.Pose.ScaleX, 1e-3f) << c.Clip << " at " << c.T;
        EXPECT_NEAR(pose.ScaleY, c.Pose.ScaleY, 1e-3f) << c.Clip << " at " << c.T;
    }
    // A progress that is no number ends the clip.
    EXPECT_NEAR(ZNFE_ClipPose(kANIM_In_SlideX, std::numeric_limits<float>::quiet_NaN()).X, 0.0f, 1e-3f);
    EXPECT_EQ(ZNFE_ClipSteps(kANIM_None), 0u);
    EXPECT_EQ(ZNFE_ClipSteps(kANIM_LAST), 0u);
    EXPECT_EQ(ZNFE_ClipSteps(0xFFFFFFFFu), 0u);
    for (uint32_t clip = kANIM_Click; clip < kANIM_LAST; ++clip)
        EXPECT_GT(ZNFE_ClipSteps(clip), 0u) << clip;
}

TEST(ItemClips, DelayedClipWaitsThenRunsItsStepsAndEnds)
{
    ZNFE_ItemTransition clip;
    clip.Play(kANIM_In_SlideX, 100, true, false, 1000);
    clip.SetParked(true);
    EXPECT_TRUE(clip.IsTransition());
    EXPECT_TRUE(clip.IsParked());
    EXPECT_FALSE(clip.IsActive());
    EXPECT_FALSE(clip.Advance(1019)); // less than a step
    EXPECT_FALSE(clip.Advance(1080));
    EXPECT_TRUE(clip.Advance(1100)); // the fifth step ends the delay
    EXPECT_TRUE(clip.IsActive());
    EXPECT_FALSE(clip.IsParked());
    EXPECT_NEAR(clip.GetPose().X, -700.0f, 1e-3f);
    EXPECT_FALSE(clip.Advance(1200)); // 5 of its 15 steps
    EXPECT_TRUE(clip.IsPlaying());
    EXPECT_GT(clip.GetPose().X, -700.0f);
    EXPECT_LT(clip.GetPose().X, 0.0f);
    // A stalled second counts five steps only.
    clip.Advance(2200);
    EXPECT_TRUE(clip.IsPlaying());
    clip.Advance(2300);
    EXPECT_FALSE(clip.IsPlaying());
    EXPECT_NEAR(clip.GetPose().X, 0.0f, 1e-3f);
}

TEST(ItemClips, LoopingClipRunsUntilStoppedAndLongDelaysAreHeld)
{
    ZNFE_ItemTransition clip;
    clip.Play(kANIM_Highlight, 0, false, true, 0);
    EXPECT_TRUE(clip.IsActive());
    EXPECT_FALSE(clip.IsTransition());
    for (uint32_t t = 100; t <= 5000; t += 100)
        clip.Advance(t);
    EXPECT_TRUE(clip.IsPlaying());
    clip.Stop();
    EXPECT_FALSE(clip.IsPlaying());
    // A clip of no length stops the one running.
    clip.Play(kANIM_Highlight, 0, false, true, 0);
    clip.Play(kANIM_None, 0, false, false, 0);
    EXPECT_FALSE(clip.IsPlaying());
    // Data asking for a day's delay waits ten seconds at most.
    clip.Play(kANIM_In_ScaleY, 86400000u, true, false, 0);
    uint32_t t = 0;
    while (!clip.IsActive() && t < 20000)
        clip.Advance(t += 100);
    EXPECT_EQ(t, ZNFE_ItemTransition::kLongestDelayMs);
}

// Notes the names of the sounds the items play.
class ItemClipSounds : public ZNGameSounds
{
public:
    void StopMusic() override {}
    uint32_t PlaySound(const char* name) override
    {
        Played.push_back(name);
        return uint32_t(Played.size());
    }
    void SetEnvelope(uint32_t, uint32_t, float) override {}
    float GetVolume(uint32_t) override { return 1.0f; }
    void SetVolume(uint32_t, float) override {}
    void ReleaseSound(uint32_t) override {}
    std::vector<std::string> Played;
};

class ItemClipButton : public ZNFE_ButtonEntity
{
public:
    void OnRemoved() override { Removed = true; }
    bool Removed = false;
};

class ItemTransitionTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        ZNSetGameSounds(&m_Sounds);
    }
    void TearDown() override
    {
        ZNReleaseShortSounds();
        ZNSetGameSounds(nullptr);
        FlowTest::TearDown();
    }
    ZefPtr<ZNFE_MenuButtonDesc> Descriptor(const char* name)
    {
        ZefPtr<ZNFE_MenuButtonDesc> d(static_cast<ZNFE_MenuButtonDesc*>(ZNFE_MenuButtonDesc::sClass.CreateInstance()));
        d->m_ItemName = XString(name);
        d->m_Anim_Incoming = kANIM_In_SlideX;
        d->m_Audio_Incoming = kAUDIO_In_SlideX;
        d->m_Delay_Incoming = 100;
        d->m_Anim_Outgoing = kANIM_Out_ScaleX;
        d->m_Audio_Outgoing = kAUDIO_Out_Scale;
        d->m_Anim_Highlighted = kANIM_Highlight;
        d->m_Anim_Activated = kANIM_Click;
        return d;
    }
    ItemClipSounds m_Sounds;
};

TEST_F(ItemTransitionTest, ItemComesInAfterItsDelayWithItsSoundAndHoldsItsArrival)
{
    ZefPtr<ZNFE_MenuButtonDesc> d = Descriptor("Play");
    d->m_Position = XVector3{40.0f, 10.0f, 0.0f};
    ItemClipButton button;
    button.SetDescription(d.Get());
    button.Initialise();
    button.StartIncoming(1000);
    EXPECT_TRUE(button.IsShown());
    EXPECT_TRUE(button.IsInTransition());
    EXPECT_FALSE(button.HasSubtreeArrived());
    EXPECT_FALSE(ZNFE_IsItemDrawn(&button)); // parked for its delay
    EXPECT_TRUE(m_Sounds.Played.empty());
    button.AdvanceTransition(1100);
    EXPECT_TRUE(ZNFE_IsItemDrawn(&button));
    EXPECT_EQ(m_Sounds.Played, (std::vector<std::string>{"In_SlideX"}));
    EXPECT_NEAR(ZNFE_PlaceItem(&button).At.x, 40.0f - 700.0f, 1e-3f);
    button.AdvanceTransition(1200);
    const float halfway = ZNFE_PlaceItem(&button).At.x;
    EXPECT_GT(halfway, 40.0f - 700.0f);
    EXPECT_LT(halfway, 40.0f);
    // A highlight asked for while it comes in is not played.
    (void)button.SetHighlighted(true);
    EXPECT_EQ(button.GetTransition().GetClip(), uint32_t(kANIM_In_SlideX));
    button.AdvanceTransition(1300);
    button.AdvanceTransition(1400);
    EXPECT_FALSE(button.IsShown());
    EXPECT_TRUE(button.HasSubtreeArrived());
    EXPECT_NEAR(ZNFE_PlaceItem(&button).At.x, 40.0f, 1e-3f);
    EXPECT_NEAR(ZNFE_PlaceItem(&button).At.y, 10.0f, 1e-3f);
    // Focused, it takes up its highlight loop; a click plays over it, then the loop comes back.
    button.KeepHighlight();
    EXPECT_EQ(button.GetTransition().GetClip(), uint32_t(kANIM_Highlight));
    EXPECT_TRUE(button.GetTransition().IsLooping());
    (void)button.SetHighlighted(false);
    EXPECT_FALSE(button.GetTransition().IsPlaying());
    (void)button.SetHighlighted(true);
    EXPECT_EQ(button.GetTransition().GetClip(), uint32_t(kANIM_Highlight));
    (void)button.SetActivated(true);
    EXPECT_EQ(button.GetTransition().GetClip(), uint32_t(kANIM_Click));
    EXPECT_FALSE(button.GetTransition().IsLooping());
    button.AdvanceTransition(1500);
    button.AdvanceTransition(1600);
    button.KeepHighlight();
    EXPECT_EQ(button.GetTransition().GetClip(), uint32_t(kANIM_Highlight));
}

// The spot values replay a clip or play a sound whenever the data changes them; an empty text
// plays nothing. A layer offset draws the item (and what it holds) that many bins further in.
TEST_F(ItemTransitionTest, SpotValuesPlayTheirClipAndSoundAndALayerOffsetMovesTheDepth)
{
    AddValue("T.SpotClip", "");
    AddValue("T.SpotSound", "");
    ZefPtr<ZNFE_MenuButtonDesc> d = Descriptor("Spotted");
    d->m_Anim_Incoming = kANIM_None;
    d->m_Anim_Spot = XString("T.SpotClip");
    d->m_Audio_Spot = XString("T.SpotSound");
    d->m_LayerOffset = 3;
    ItemClipButton button;
    button.SetDescription(d.Get());
    button.BindData();
    button.StartIncoming(1000);
    m_Sounds.Played.clear();
    ASSERT_EQ(ZNSetDataString("T.SpotClip", "click"), S_OK);
    EXPECT_EQ(button.GetTransition().GetClip(), uint32_t(kANIM_Click));
    ASSERT_EQ(ZNSetDataString("T.SpotSound", "Click2"), S_OK);
    EXPECT_EQ(m_Sounds.Played, (std::vector<std::string>{"Click2"}));
    // An empty text stops nothing and plays nothing.
    ASSERT_EQ(ZNSetDataString("T.SpotSound", ""), S_OK);
    ASSERT_EQ(ZNSetDataString("T.SpotClip", ""), S_OK);
    EXPECT_EQ(m_Sounds.Played.size(), 1u);
    EXPECT_EQ(button.GetTransition().GetClip(), uint32_t(kANIM_Click));
    // Changed to a clip again, it starts over.
    ASSERT_EQ(ZNSetDataString("T.SpotClip", "highlight2"), S_OK);
    EXPECT_EQ(button.GetTransition().GetClip(), uint32_t(kANIM_Wide_Highlight));

    ItemClipButton holder;
    holder.SetDepth(10);
    holder.AddChild(&button);
    EXPECT_EQ(button.GetDepth(), 13);
    button.Unlink();
}

// A menu built again in place (the incoming-animation selector -1) shows its items at once,
// without their incoming clips and sounds; they still go out with theirs.
TEST_F(ItemTransitionTest, WithTheSelectorOffAnItemShowsAtOnceButStillGoesOutWithItsClip)
{
    FrontEndService::SetIncomingAnimSelector(-1);
    ItemClipButton button;
    ZefPtr<ZNFE_MenuButtonDesc> d = Descriptor("Play");
    button.SetDescription(d.Get());
    button.Initialise();
    button.StartIncoming(1000);
    FrontEndService::SetIncomingAnimSelector(0);
    EXPECT_FALSE(button.IsInTransition());
    EXPECT_TRUE(button.HasSubtreeArrived());
    EXPECT_TRUE(ZNFE_IsItemDrawn(&button));
    button.AdvanceTransition(1200);
    EXPECT_TRUE(m_Sounds.Played.empty());
    button.SetActive(false, false);
    EXPECT_TRUE(button.IsLingering());
    EXPECT_EQ(button.GetTransition().GetClip(), uint32_t(kANIM_Out_ScaleX));
    EXPECT_EQ(m_Sounds.Played, (std::vector<std::string>{"Out_Scale"}));
}

TEST_F(ItemTransitionTest, ItemGoingOutWithAClipStaysDrawnUntilItHasPlayed)
{
    ItemClipButton button;
    ZefPtr<ZNFE_MenuButtonDesc> d = Descriptor("Play");
    button.SetDescription(d.Get());
    button.Initialise();
    button.AdvanceTransition(1000);
    button.SetActive(false, false);
    EXPECT_TRUE(button.IsClosing());
    EXPECT_TRUE(button.IsLingering());
    EXPECT_FALSE(button.Removed);
    EXPECT_TRUE(ZNFE_IsItemDrawn(&button));
    EXPECT_EQ(m_Sounds.Played, (std::vector<std::string>{"Out_Scale"}));
    // Told to go again it goes on as it was.
    button.SetActive(false, false);
    EXPECT_EQ(m_Sounds.Played.size(), 1u);
    button.AdvanceTransition(1100);
    EXPECT_LT(ZNFE_PlaceItem(&button).ScaleX, 1.0f);
    EXPECT_FALSE(button.Removed);
    button.AdvanceTransition(1200);
    button.AdvanceTransition(1300);
    EXPECT_TRUE(button.Removed);
    EXPECT_FALSE(button.IsLingering());
    EXPECT_FALSE(ZNFE_IsItemDrawn(&button));
}

TEST_F(ItemTransitionTest, ParentWaitsForItsChildrensClipsAndCloseNowEndsThemAll)
{
    for (bool closeNow : {false, true}) {
        ZefPtr<ZNFE_MenuButtonDesc> parentDesc = Descriptor("Parent");
        parentDesc->m_Anim_Outgoing = kANIM_None;
        parentDesc->m_Audio_Outgoing = kAUDIO_None;
        ZefPtr<ZNFE_MenuButtonDesc> childDesc = Descriptor("Child");
        ZefPtr<ZNFE_MenuButtonDesc> plainDesc = Descriptor("Plain");
        plainDesc->m_Anim_Outgoing = kANIM_None;
        ItemClipButton parent;
        ItemClipButton child;
        ItemClipButton plain;
        parent.SetDescription(parentDesc.Get());
        child.SetDescription(childDesc.Get());
        plain.SetDescription(plainDesc.Get());
        parent.AddChild(&child);
        parent.AddChild(&plain);
        parent.SetActive(closeNow, false);
        EXPECT_TRUE(plain.Removed); // no clip: gone at once
        EXPECT_EQ(child.Removed, closeNow);
        EXPECT_EQ(parent.Removed, closeNow);
        if (closeNow)
            continue;
        EXPECT_TRUE(parent.IsLingering());
        parent.AdvanceTransition(500);
        EXPECT_FALSE(parent.Removed); // its child still plays
        for (uint32_t t = 100; t <= 500; t += 100)
            child.AdvanceTransition(t);
        EXPECT_TRUE(child.Removed);
        parent.AdvanceTransition(600);
        EXPECT_TRUE(parent.Removed);
    }
}

TEST_F(ItemTransitionTest, ParentsClipMovesAndScalesItsChildren)
{
    ZefPtr<ZNFE_MenuButtonDesc> parentDesc = Descriptor("Parent");
    parentDesc->m_Position = XVector3{100.0f, 0.0f, 0.0f};
    parentDesc->m_Anim_Outgoing = kANIM_Out_ScaleXY;
    ZefPtr<ZNFE_MenuButtonDesc> childDesc = Descriptor("Child");
    childDesc->m_Position = XVector3{20.0f, 40.0f, 0.0f};
    childDesc->m_Anim_Outgoing = kANIM_None;
    ItemClipButton parent;
    ItemClipButton child;
    parent.SetDescription(parentDesc.Get());
    child.SetDescription(childDesc.Get());
    parent.AddChild(&child);
    EXPECT_NEAR(ZNFE_PlaceItem(&child).At.x, 120.0f, 1e-3f);
    parent.AdvanceTransition(0);
    parent.SetActive(false, false);
    for (uint32_t t = 100; t <= 200; t += 100)
        parent.AdvanceTransition(t);
    const ZNFE_ItemPlacement placed = ZNFE_PlaceItem(&parent);
    ASSERT_GT(placed.ScaleX, 0.0f);
    ASSERT_LT(placed.ScaleX, 1.0f);
    // The child (gone at once, no clip of its own) would sit scaled about the parent's place.
    child.SetDescription(childDesc.Get());
    ItemClipButton other;
    other.SetDescription(childDesc.Get());
    parent.AddChild(&other);
    const ZNFE_ItemPlacement inside = ZNFE_PlaceItem(&other);
    EXPECT_NEAR(inside.At.x, 100.0f + 20.0f * placed.ScaleX, 1e-3f);
    EXPECT_NEAR(inside.At.y, 40.0f * placed.ScaleY, 1e-3f);
    EXPECT_NEAR(inside.ScaleX, placed.ScaleX, 1e-6f);
}

} // namespace
