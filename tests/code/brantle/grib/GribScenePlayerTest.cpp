// The Grib scene player: acting scenes in slots 1 to 19 with their own clocks and casts, their
// Grib events written into the actor records in time order, the cut-scene's events through slot
// 0, and broken scenes (none where a track or an event belongs, times no scene reaches, targets
// outside the cast) passed over.
#include "tests/code/brantle/grib/GribGraphicSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/world/EFMV_EventContainers.h"
#include "code/brantle/data/world/EFMV_GribEventContainers.h"
#include "code/brantle/grib/graphics/GribScenePlayerService.h"

#include <cstring>
#include <limits>

namespace {

// Makes an event through its class object and sets its time on the scene's clock; what else it
// holds is for the caller to fill in.
template <class T> ZefPtr<T> NewEvent(uint32_t time)
{
    ZefPtr<T> event(static_cast<T*>(T::sClass.CreateInstance()));
    event->SetTime(time);
    return event;
}

// Builds one movie piece by piece: Track and Cast or Add fill it, Keep stores it under a name, and
// the player is then asked for that name. Two Grib actors, Ann and Bob, are there to be cast.
class GribScenePlayer : public GribGraphicFixture
{
protected:
    GribScenePlayer()
    {
        // Has to be 0 for acting scenes to start, since an active cut-scene makes the player
        // refuse them.
        EXPECT_EQ(ZNSetDataInt("EFMV.Active", 0), S_OK); // the fixture's banks hold it
        m_Player = ZefPtr<GribScenePlayerService>(
            static_cast<GribScenePlayerService*>(GribScenePlayerService::sClass.CreateInstance()));
        EXPECT_NE(m_Manager->AddTask(m_Player.Get()), kNoTask);
        m_Movie = ZefPtr<EFMV_MovieContainer>(
            static_cast<EFMV_MovieContainer*>(EFMV_MovieContainer::sClass.CreateInstance()));
        m_Ann = m_Scenes->AddActor("Ann", kActorGrib);
        m_Bob = m_Scenes->AddActor("Bob", kActorGrib);
    }

    // Appends an empty track and returns it. The order of calls matters: a track's position in the
    // movie is the cast place its events act for, and other events name that place as their
    // target.
    EFMV_TrackContainer* Track()
    {
        ZefPtr<EFMV_TrackContainer> track(
            static_cast<EFMV_TrackContainer*>(EFMV_TrackContainer::sClass.CreateInstance()));
        EXPECT_EQ(m_Movie->m_Track.Append(track.Get()), S_OK);
        return track.Get();
    }
    // Events stay in the order they were added, with no sorting by time, which lets a test put a
    // late event in front of an early one.
    template <class T> T* Add(EFMV_TrackContainer* track, uint32_t time)
    {
        ZefPtr<T> event = NewEvent<T>(time);
        EXPECT_EQ(track->m_Event.Append(event.Get()), S_OK);
        return event.Get();
    }
    // Cast at time 0, so that the actor is known before the track's later events need it.
    void Cast(EFMV_TrackContainer* track, const char* actor)
    {
        Add<EFMV_CastActorEventContainer>(track, 0)->SetActorName(XString(actor));
    }
    void Keep(const char* name)
    {
        EXPECT_EQ(m_Data->AddResource(XString(name), static_cast<XContainer*>(m_Movie.Get()), 14, 0), S_OK);
    }
    GribActor& Actor(uint8_t slot) { return *m_Scenes->GetActor(slot); }

    ZefPtr<GribScenePlayerService> m_Player;
    ZefPtr<EFMV_MovieContainer> m_Movie;
    uint8_t m_Ann = 0;
    uint8_t m_Bob = 0;
};

TEST_F(GribScenePlayer, TheServiceIsTheSceneManagersPlayerWhileItRuns)
{
    EXPECT_EQ(GribScenePlayerService::Get(), m_Player.Get());
    EXPECT_EQ(ZNGetGribScenePlayer(), static_cast<::GribScenePlayer*>(m_Player.Get()));
    m_Manager->RemoveTask(m_Player->GetTaskId());
    EXPECT_EQ(GribScenePlayerService::Get(), nullptr);
    EXPECT_EQ(ZNGetGribScenePlayer(), nullptr);
}

// Two tracks cast Ann in place 0 and Bob in place 1, and the updates at 0, 20 and 40 are checked
// one after another to show that no event acts early.
TEST_F(GribScenePlayer, EventsActInTimeOnTheCastTheirCastEventsName)
{
    EFMV_TrackContainer* ann = Track();
    Cast(ann, "Ann");
    Add<EFMV_GribEmoteEventContainer>(ann, 40)->SetEmote(XString("Smile"));
    Add<EFMV_GribLookAtEventContainer>(ann, 40)->SetTargetCastMember(0); // itself: stop looking
    EFMV_TrackContainer* bob = Track();
    Cast(bob, "Bob");
    // A target of -1 is the camera, as the check on Bob after the first update shows.
    Add<EFMV_GribLookAtEventContainer>(bob, 0)->SetTargetCastMember(-1);
    Add<EFMV_GribGestureAtEventContainer>(bob, 20)->SetTargetCastMember(0);
    Track(); // no events: finished from the start
    Keep("Wave1");

    ASSERT_TRUE(m_Player->PlaySceneWithCast("Wave1", nullptr));
    ASSERT_TRUE(m_Player->IsSlotPlaying(1));
    // The first update applies what is due at 0: both casts and Bob's look. His gesture at 20 and
    // Ann's events at 40 must still be waiting.
    EXPECT_EQ(m_Player->Update(0), GribScenePlayerService::kUpdateMs);
    EXPECT_EQ(m_Player->GetCastActor(1, 0), m_Ann);
    EXPECT_EQ(m_Player->GetCastActor(1, 1), m_Bob);
    EXPECT_EQ(Actor(m_Bob).LookAtTarget, kActorTargetCamera);
    EXPECT_EQ(Actor(m_Bob).GestureTarget, kActorTargetNone);
    EXPECT_TRUE(Actor(m_Ann).Face.IsEmpty());
    (void)m_Player->Update(20);
    // The event named cast place 0; the actor record receives the slot of the actor standing
    // there, which is Ann's.
    EXPECT_EQ(Actor(m_Bob).GestureTarget, int8_t(m_Ann));
    EXPECT_TRUE(m_Player->IsSlotPlaying(1));
    (void)m_Player->Update(40);
    EXPECT_STREQ(Actor(m_Ann).Face.c_str(), "Smile");
    // Looking at oneself gives the reset target, a value apart from both the camera and none.
    EXPECT_EQ(Actor(m_Ann).LookAtTarget, kActorTargetReset);
    // Every event applied: the scene ends at that update.
    EXPECT_FALSE(m_Player->IsSlotPlaying(1));
}

TEST_F(GribScenePlayer, AGivenCastActsAndTheScenesCastEventsChangeNothing)
{
    EFMV_TrackContainer* track = Track();
    Cast(track, "Ann");
    Add<EFMV_ThreatenGribEventContainer>(track, 0)->SetThreatened(true);
    Add<EFMV_PlayAnimationEventContainer>(track, 100)->SetAnimation(XString("Cower"));
    Keep("Cower1");
    uint8_t cast[kSceneCastPlaces];
    // The places are single bytes, so memset can fill them all with the empty mark; only place 0
    // then gets an actor.
    std::memset(cast, kNoActorSlot, sizeof cast);
    cast[0] = m_Bob;
    ASSERT_TRUE(m_Player->PlayScene("Cower1", cast));
    // The actor is bound to the scene as soon as it is started, before the first update.
    EXPECT_EQ(Actor(m_Bob).SceneSlot, 1);
    (void)m_Player->Update(0);
    // The track's own cast event named Ann at time 0, yet Bob keeps the place because a cast was
    // given.
    EXPECT_EQ(m_Player->GetCastActor(1, 0), m_Bob);
    EXPECT_TRUE(Actor(m_Bob).Flags2 & kActorUnsafe);
    EXPECT_FALSE(Actor(m_Ann).Flags2 & kActorUnsafe);
    // Stopped before its last event: the actor leaves the scene and the animation never comes.
    m_Player->StopScene(1);
    EXPECT_FALSE(m_Player->IsSlotPlaying(1));
    EXPECT_EQ(Actor(m_Bob).SceneSlot, -1);
    // Runs the clock well past 100, where the animation was due, to show that a stopped scene
    // leaves nothing behind.
    for (uint32_t t = 20; t <= 200; t += 20)
        (void)m_Player->Update(t);
    EXPECT_TRUE(Actor(m_Bob).Expression.IsEmpty());
    m_Player->StopScene(-1); // nothing
}

TEST_F(GribScenePlayer, NineteenScenesPlayAtOnceAndTheTwentiethIsRefused)
{
    // An event far ahead keeps every copy of the scene running; the clock is not moved in this
    // test, so none can end by itself.
    Add<EFMV_GribEmoteEventContainer>(Track(), 1000);
    Keep("Idle1");
    // Starts at 1 because slot 0 is not for acting scenes.
    for (int32_t i = 1; i < GribScenePlayerService::kSlotCount; ++i)
        EXPECT_TRUE(m_Player->PlaySceneWithCast("Idle1", nullptr)) << i;
    EXPECT_FALSE(m_Player->PlaySceneWithCast("Idle1", nullptr));
    EXPECT_FALSE(m_Player->IsSlotPlaying(0)); // kept for the cut-scene
    // A name that holds no movie leaves its slot free and still counts as started.
    m_Player->StopScene(7);
    // The return value tells whether a slot could be had, not whether the scene exists, so a
    // caller needing the latter must ask IsSlotPlaying.
    EXPECT_TRUE(m_Player->PlaySceneWithCast("NoSuchScene", nullptr));
    EXPECT_FALSE(m_Player->IsSlotPlaying(7));
}

TEST_F(GribScenePlayer, ACutSceneEndsEveryActingSceneAndRefusesNewOnes)
{
    EFMV_TrackContainer* track = Track();
    Cast(track, "Ann");
    Add<EFMV_GribEmoteEventContainer>(track, 1000);
    Keep("Idle1");
    ASSERT_TRUE(m_Player->PlaySceneWithCast("Idle1", nullptr));
    (void)m_Player->Update(0);
    // New scenes are refused from this moment, while the one already running is ended by the next
    // update.
    ASSERT_EQ(ZNSetDataInt("EFMV.Active", 1), S_OK);
    EXPECT_FALSE(m_Player->PlaySceneWithCast("Idle1", nullptr));
    (void)m_Player->Update(20);
    EXPECT_FALSE(m_Player->IsSlotPlaying(1));
}

TEST_F(GribScenePlayer, TheCutScenesGribEventsActThroughSlotZeroByTrack)
{
    ZefPtr<EFMV_CastActorEventContainer> cast = NewEvent<EFMV_CastActorEventContainer>(0);
    cast->SetActorName(XString("Bob"));
    // No scene is started here: the event acts at once, and the track number 3 is itself the cast
    // place in slot 0.
    m_Player->HandleMovieEvent(cast.Get(), 3);
    EXPECT_EQ(m_Player->GetCastActor(0, 3), m_Bob);
    ZefPtr<EFMV_TriggerSpeechEventContainer> speech = NewEvent<EFMV_TriggerSpeechEventContainer>(0);
    speech->SetSpeech(XString("Hello"));
    speech->SetFullVolume(true);
    m_Player->HandleMovieEvent(speech.Get(), 3);
    EXPECT_STREQ(Actor(m_Bob).Phrase.c_str(), "Hello");
    EXPECT_TRUE(Actor(m_Bob).Flags2 & kActorSpeakExclusive);
    // Beyond the cast: no track 30, no target 30; an event of no Grib kind does nothing.
    m_Player->HandleMovieEvent(cast.Get(), 30);
    ZefPtr<EFMV_GribLookAtEventContainer> look = NewEvent<EFMV_GribLookAtEventContainer>(0);
    look->SetTargetCastMember(30);
    m_Player->HandleMovieEvent(look.Get(), 3);
    // The look at place 30 was dropped whole and left Bob's target as it was.
    EXPECT_EQ(Actor(m_Bob).LookAtTarget, kActorTargetNone);
    ZefPtr<EFMV_StopEventContainer> stop = NewEvent<EFMV_StopEventContainer>(0);
    m_Player->HandleMovieEvent(stop.Get(), 3);
    m_Player->HandleMovieEvent(nullptr, 3);
}

TEST_F(GribScenePlayer, BrokenScenesArePassedOverAndEnd)
{
    // A null track, a null event, a time no scene reaches, a number the rig cannot use.
    ASSERT_EQ(m_Movie->m_Track.Append(nullptr), S_OK);
    // This track comes after the null one, so reaching its events proves that the null track was
    // stepped over.
    EFMV_TrackContainer* track = Track();
    Cast(track, "Ann");
    ASSERT_EQ(track->m_Event.Append(nullptr), S_OK);
    auto* emote = Add<EFMV_GribEmoteEventContainer>(track, 20);
    emote->SetEmote(XString("Grin"));
    // Not a number must not reach the actor record; the player puts 0.3 in its place, as checked
    // below.
    emote->SetBlendTime(std::numeric_limits<float>::quiet_NaN());
    // Larger than a signed 32-bit number can hold (2,147,483,647). The track ends here, so the
    // event at 40 behind it is never reached although its own time is an ordinary one.
    Add<EFMV_GribEmoteEventContainer>(track, 4000000000u)->SetEmote(XString("Never"));
    Add<EFMV_GribEmoteEventContainer>(track, 40)->SetEmote(XString("AfterTheNever"));
    Keep("Broken1");
    ASSERT_TRUE(m_Player->PlaySceneWithCast("Broken1", nullptr));
    (void)m_Player->Update(0);
    // The emote at 20 is still to come, and the null track and null event have not ended the scene
    // early.
    EXPECT_TRUE(m_Player->IsSlotPlaying(1));
    (void)m_Player->Update(20);
    EXPECT_STREQ(Actor(m_Ann).Face.c_str(), "Grin");
    EXPECT_EQ(Actor(m_Ann).BlendSpeed, 0.3f);
    EXPECT_FALSE(m_Player->IsSlotPlaying(1)); // the far event ended its track
}

} // namespace
