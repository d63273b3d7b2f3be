// The scheduler: starting, queueing, looping and cross-fading clips over time, ends that leave
// the last pose, and handles that stay valid.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/engine/scene/animation/AnimationTestSupport.h"

#include "engine/scene/animation/XAnimInstance.h"
#include "engine/scene/animation/XAnimScheduler.h"
#include "engine/scene/animation/ZefAnimCurve.h"
#include "engine/scene/graph/XSceneCamera.h"
#include "engine/scene/graph/XTransform.h"

namespace {

// Clips, by index: a (2 s, lens 2), b (2 s, lens 6), c (3 s, lens 0 to 10), d (2 s, arm only),
// e (4 s, lens and arm).
enum Clip : uint32_t
{
    // The values are used as clip indices, so their order must match the clip list in SetUp. kE +
    // 1 is the first index without a clip.
    kA,
    kB,
    kC,
    kD,
    kE
};

// Googletest builds a new fixture for each test, so time, handles and weights start afresh.
// Playback is watched through the instance's clip weights and the camera's focal length.
class Scheduler : public ::testing::Test
{
protected:
    // The parts are joined from the bottom up: tree, library, instance, scheduler. The instance
    // needs its library before it can attach.
    void SetUp() override
    {
        m_root->m_Name = "root";
        m_arm = AddNode<XGroup>(m_root.Get(), "arm");
        m_arm->SetCore(m_armCore.Get());
        m_hand = AddNode<XSceneCamera>(m_arm.Get(), "hand");
        const uint8_t translate = FieldIndex<XTransform>("Translate");
        const uint8_t lens = FieldIndex<XSceneCamera>("FocalLength");
        // Each clip lists the arm's channel first and the lens second; an empty record leaves that
        // entry alone. Clips a, b and c thus share the lens, d touches only the arm, and e
        // overlaps all of them.
        m_library =
            BuildLibrary({{"arm", translate, 0, kAnimTargetCore}, {"arm|hand", lens, 0, 0}},
                         {{"a", 2.0f, {XAnimChannelRecord(), Constant(2)}},
                          {"b", 2.0f, {XAnimChannelRecord(), Constant(6)}},
                          {"c", 3.0f, {XAnimChannelRecord(), Channel({Key(0, 0, 1, 1, 1, 1), Key(3, 10, 1, 1)})}},
                          {"d", 2.0f, {Constant(1), XAnimChannelRecord()}},
                          {"e", 4.0f, {Constant(3), Constant(4)}}});
        ASSERT_EQ(m_instance->SetClipLibrary(m_library.Get()), S_OK);
        ASSERT_EQ(m_instance->Attach(m_root.Get()), S_OK);
        ASSERT_EQ(m_scheduler->SetInstance(m_instance.Get()), S_OK);
    }

    // Returns the handle of the new clip, or -1 if it is refused. The fixed 1.0f must be above
    // zero: 0 and -1 are refused.
    int32_t Play(uint32_t clip, float fade = 0.0f, float delay = 0.0f, bool loop = false, bool manual = false)
    {
        return m_scheduler->Play(clip, loop, false, delay, 1.0f, fade, manual);
    }
    // Moves the clock and updates the scheduler, which also writes the pose, so the lens can be
    // read straight afterwards. A failed ASSERT leaves only this helper, not the calling test.
    void At(float time)
    {
        EXPECT_EQ(m_scheduler->SetTime(time), S_OK);
        ASSERT_EQ(m_scheduler->Update(true), S_OK);
    }
    float Weight(uint32_t clip) { return m_instance->GetClipState(clip)->Weight; }
    float Lens() const { return m_hand->m_FocalLength; }

    ZefPtr<XGroup> m_root = NewScene<XGroup>();
    ZefPtr<XGroup> m_arm;
    ZefPtr<XTransform> m_armCore = NewScene<XTransform>();
    ZefPtr<XSceneCamera> m_hand;
    ZefPtr<XAnimClipLibrary> m_library;
    ZefPtr<XAnimInstance> m_instance = NewScene<XAnimInstance>();
    ZefPtr<XAnimScheduler> m_scheduler = NewScene<XAnimScheduler>();
};

// b starts at 1 s with a fade of 0.5 s, so at 1.25 s both clips weigh 0.5 and the lens is 4. At
// 1.5 s the fade is complete and a is dropped, although its own 2 s are not over.
TEST_F(Scheduler, CrossFadesANewClipAgainstTheOneItReplaces)
{
    const int32_t a = Play(kA);
    At(0.0f);
    EXPECT_EQ(Weight(kA), 1.0f);
    EXPECT_EQ(Lens(), 2.0f);
    // Sets the clock without an update, because Play counts from the scheduler's current time.
    EXPECT_EQ(m_scheduler->SetTime(1.0f), S_OK);
    const int32_t b = Play(kB, 0.5f);
    At(1.25f);
    EXPECT_FLOAT_EQ(Weight(kA), 0.5f);
    EXPECT_FLOAT_EQ(Weight(kB), 0.5f);
    EXPECT_FLOAT_EQ(Lens(), 0.5f * 2 + 0.5f * 6);
    At(1.5f);
    EXPECT_FALSE(m_scheduler->IsActive(a));
    EXPECT_TRUE(m_scheduler->IsPlaying(b));
    EXPECT_EQ(Weight(kA), 0.0f);
    EXPECT_EQ(Weight(kB), 1.0f);
    EXPECT_EQ(Lens(), 6.0f);
}

// Clip c lasts 3 s, so at 1 s there are 2 s left, and the waiting clip gets 1 + 2 = 3 as its
// start.
TEST_F(Scheduler, ANegativeDelayWaitsForWhatIsScheduled)
{
    Play(kC);
    EXPECT_EQ(m_scheduler->SetTime(1.0f), S_OK);
    float toEnd = 0.0f;
    EXPECT_TRUE(m_scheduler->TimeToEnd(&toEnd));
    EXPECT_EQ(toEnd, 2.0f);
    const int32_t next = Play(kB, 0.0f, -1.0f);
    ASSERT_NE(next, -1);
    ASSERT_NE(m_scheduler->Find(next), nullptr);
    EXPECT_EQ(m_scheduler->Find(next)->Start, 3.0f);
    // A queued clip already counts as active; it counts as playing only once its start is reached.
    EXPECT_TRUE(m_scheduler->IsActive(next));
    EXPECT_FALSE(m_scheduler->IsPlaying(next));
    At(2.9f);
    EXPECT_FALSE(m_scheduler->IsPlaying(next));
    // The start time itself belongs to the new clip, so b sets the lens at exactly 3 s.
    At(3.0f);
    EXPECT_TRUE(m_scheduler->IsPlaying(next));
    EXPECT_EQ(Lens(), 6.0f);
}

// A looping clip has no end to wait for: TimeToEnd returns false, and Play refuses the clip
// without queueing anything.
TEST_F(Scheduler, ANegativeDelayIsRefusedWhileAClipLoops)
{
    Play(kA, 0.0f, 0.0f, true);
    float toEnd = 0.0f;
    EXPECT_FALSE(m_scheduler->TimeToEnd(&toEnd));
    EXPECT_EQ(Play(kB, 0.0f, -1.0f), -1);
    EXPECT_EQ(m_scheduler->GetQueuedCount(), 0u);
}

// With a period of 2 s, the time 5 falls into the pass from 4 to 6, which is 1 s into the clip.
TEST_F(Scheduler, LoopingClipsWrapTheirTime)
{
    const int32_t loop = Play(kA, 0.0f, 0.0f, true);
    At(5.0f);
    const XAnimScheduleEntry* entry = m_scheduler->Find(loop);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Start, 4.0f);
    EXPECT_EQ(entry->End, 6.0f);
    const XAnimClipState* state = m_instance->GetClipState(kA);
    // The scheduler expresses the pass through the clip's rate and offset, so instance time 5 has
    // to map to local time 1.
    EXPECT_EQ(state->Rate * 5.0f + state->Offset, 1.0f);
    // Far ahead the clip still plays, one period from its start.
    At(1000001.0f);
    entry = m_scheduler->Find(loop);
    ASSERT_NE(entry, nullptr);
    EXPECT_LE(entry->Start, 1000001.0f);
    EXPECT_GT(entry->End, 1000001.0f);
}

// The updates jump from 1.5 s to 3.5 s and never land on the end at 3 s. The lens must still get
// the final value 10, even though the clip's weight is 0 by then.
TEST_F(Scheduler, AClipThatEndsLeavesItsLastPose)
{
    const int32_t c = Play(kC);
    At(1.5f);
    EXPECT_GT(Lens(), 0.0f);
    EXPECT_LT(Lens(), 10.0f);
    At(3.5f);
    EXPECT_FALSE(m_scheduler->IsActive(c));
    EXPECT_EQ(Weight(kC), 0.0f);
    EXPECT_EQ(Lens(), 10.0f);
}

// Stop with kStopQueued returns false here, even though the waiting clip goes. With a handle it
// returns true while the clip is active and false once it has gone.
TEST_F(Scheduler, StoppingTheQueueLeavesPlayingClips)
{
    const int32_t a = Play(kA);
    const int32_t later = Play(kB, 0.0f, 5.0f);
    EXPECT_FALSE(m_scheduler->Stop(XAnimScheduler::kStopQueued));
    EXPECT_TRUE(m_scheduler->IsPlaying(a));
    EXPECT_FALSE(m_scheduler->IsActive(later));
    EXPECT_TRUE(m_scheduler->Stop(a));
    EXPECT_FALSE(m_scheduler->Stop(a));
    // Stopping resets the weight at once, without another update.
    EXPECT_EQ(Weight(kA), 0.0f);
}

// The fade of 1 s passed to Play has no effect on a manual clip: the weight stays 0.3 at both
// updates. The lens is the curve's value at 1.5 s times 0.3, since this entry is not normalised.
TEST_F(Scheduler, ManualWeightClipsKeepTheCallersWeight)
{
    const int32_t manual = Play(kC, 1.0f, 0.0f, false, true);
    EXPECT_EQ(m_instance->SetClipWeight(kC, 0.3f), S_OK);
    At(0.5f);
    At(1.5f);
    EXPECT_EQ(Weight(kC), 0.3f);
    EXPECT_NEAR(Lens(), 0.3f * ZefEvaluateAnimChannel(m_library->GetClip(kC).Channels[0], 1.5f), 1e-5f);
    At(3.5f);
    EXPECT_FALSE(m_scheduler->IsActive(manual));
    // Reaching the end clears the weight even when the caller set it.
    EXPECT_EQ(Weight(kC), 0.0f);
}

// Handles count up from 0 and are not reused after a stop, so 70000 rounds take them past 65535.
// Each clip is stopped before the next starts, which keeps the schedule short.
TEST_F(Scheduler, HandlesStayValidBeyondSixteenBits)
{
    for (int i = 0; i < 70000; ++i) {
        const int32_t handle = Play(kA);
        ASSERT_EQ(handle, i);
        ASSERT_TRUE(m_scheduler->IsPlaying(handle)) << handle;
        ASSERT_TRUE(m_scheduler->Stop(handle)) << handle;
    }
    const int32_t handle = Play(kA);
    EXPECT_GE(handle, 65536);
    EXPECT_TRUE(m_scheduler->IsActive(handle));
    EXPECT_TRUE(m_scheduler->SetLoop(handle, true));
    ASSERT_NE(m_scheduler->Find(handle), nullptr);
    EXPECT_TRUE(m_scheduler->Find(handle)->Loop);
    EXPECT_FALSE(m_scheduler->IsActive(-1));
    // The next handle has not been handed out yet, so it must not be taken for a known clip.
    EXPECT_FALSE(m_scheduler->SetLoop(handle + 1, true));
}

// Refused clips return -1 and leave nothing playing. The second scheduler shows the same for one
// that has no instance at all.
TEST_F(Scheduler, RefusesWhatCannotPlay)
{
    EXPECT_EQ(m_scheduler->Play(kA, false, false, 0.0f, 0.0f, 0.0f, false), -1);
    EXPECT_EQ(m_scheduler->Play(kA, false, false, 0.0f, -1.0f, 0.0f, false), -1);
    EXPECT_EQ(m_scheduler->Play(kE + 1, false, false, 0.0f, 1.0f, 0.0f, false), -1);
    EXPECT_EQ(m_scheduler->GetPlayingCount(), 0u);
    ZefPtr<XAnimScheduler> idle = NewScene<XAnimScheduler>();
    EXPECT_EQ(idle->Play(kA, false, false, 0.0f, 1.0f, 0.0f, false), -1);
    EXPECT_EQ(idle->Update(true), E_FAIL);
    EXPECT_EQ(idle->SetInstance(NewScene<XAnimInstance>().Get()), S_OK); // an instance without a library
    // With nothing scheduled there is nothing to stop, so the result is false.
    EXPECT_FALSE(idle->Stop(XAnimScheduler::kStopAll));
}

TEST_F(Scheduler, ClipsThatCannotBeFadedTogetherAreStopped)
{
    // a animates the lens, d the arm: both play at full weight. e animates both, so fading it
    // in against two clips that do not overlap each other stops them.
    const int32_t a = Play(kA);
    const int32_t d = Play(kD);
    At(0.5f);
    // Starting d does not replace a, because the two clips share no channel.
    EXPECT_EQ(Weight(kA), 1.0f);
    EXPECT_EQ(Weight(kD), 1.0f);
    EXPECT_EQ(m_scheduler->SetTime(1.0f), S_OK);
    const int32_t e = Play(kE, 0.5f);
    // Only 0.1 s into a fade of 0.5 s, a and d are already gone: they are cut off rather than
    // faded out.
    At(1.1f);
    EXPECT_FALSE(m_scheduler->IsActive(a));
    EXPECT_FALSE(m_scheduler->IsActive(d));
    EXPECT_TRUE(m_scheduler->IsPlaying(e));
    EXPECT_EQ(Weight(kA), 0.0f);
}

TEST_F(Scheduler, FadingTheLastClipOutMeetsTheNewClipsFade)
{
    // b replaces a over 1 s; c replaces b while b is still fading in: b falls from its weight
    // now to 0 when c is fully in, and weights add up to 1 all along.
    Play(kA);
    At(0.0f);
    EXPECT_EQ(m_scheduler->SetTime(0.5f), S_OK);
    const int32_t b = Play(kB, 1.0f);
    At(1.0f);
    EXPECT_FLOAT_EQ(Weight(kB), 0.5f);
    // b would have been fully in at 1.5 s. Starting c turns it round at once, before any update,
    // and moves its fade end to 1 + 1 = 2 s.
    const int32_t c = Play(kC, 1.0f);
    const XAnimScheduleEntry* fading = m_scheduler->Find(b);
    ASSERT_NE(fading, nullptr);
    EXPECT_EQ(fading->State, kScheduleFadingOut);
    EXPECT_EQ(fading->FadeEnd, 2.0f);
    // Three clips share the lens during these steps, and the sum must hold on both sides of 1.5 s,
    // where b's first fade would have ended.
    for (float t : {1.25f, 1.5f, 1.75f}) {
        At(t);
        EXPECT_NEAR(Weight(kA) + Weight(kB) + Weight(kC), 1.0f, 1e-5f) << "at " << t;
    }
    At(2.0f);
    EXPECT_FALSE(m_scheduler->IsActive(b));
    EXPECT_TRUE(m_scheduler->IsPlaying(c));
    EXPECT_EQ(Weight(kC), 1.0f);
}

} // namespace
