// The scene manager: actor slots, scenes filed by the event names in their names with their
// variants, casting by the rules in the cast names, and the turn-taking of equal variants.
#include "tests/code/brantle/grib/GribGraphicSupport.h"

#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/world/EFMV_MovieContainer.h"
#include "code/brantle/grib/GribMessages.h"

namespace {

// The event number under which the scene manager files scenes whose names hold "Idle". The literal
// 8 in the tests below plays the same part for "Sick".
constexpr int32_t kIdle = 7;
constexpr int32_t kDamageSilent = 11;
constexpr uint8_t kEmpty = kNoActorSlot;

// The tests file scenes by name and cast, place actors, fire an event number through
// OnActingTrigger, and then read from m_Player which scenes were played and with which actor
// slots. Casts holds one entry for each scene played, its members in the order of the cast names.
class SceneManager : public GribGraphicFixture
{
protected:
    // Registers an actor, moves it to the position and returns its slot. A slot must still be
    // free, because the record behind it is written to straight away.
    uint8_t Actor(const char* name, int32_t kind, const XVector3& position)
    {
        const uint8_t slot = m_Scenes->AddActor(name, kind);
        m_Scenes->GetActor(slot)->Position = position;
        return slot;
    }
};

TEST_F(SceneManager, ActorsTakeSlotsFromTheTopAndTheHundredAndFirstGetsNone)
{
    EXPECT_EQ(m_Scenes->AddActor("first", kActorGrib), 99);
    EXPECT_EQ(m_Scenes->AddActor("second", kActorGrib), 98);
    EXPECT_EQ(m_Scenes->FindActor("second"), 98);
    EXPECT_EQ(m_Scenes->FindActor("nobody"), kNoActorSlot);
    // Freeing slot 99 while 98 is still taken shows that the search for a free slot starts again
    // from the top, so the newcomer gets 99 and not 97.
    m_Scenes->RemoveActor(99);
    EXPECT_EQ(m_Scenes->AddActor("again", kActorGrib), 99);
    // Two slots are taken at this point, so counting from 2 adds 98 fillers and brings the table
    // to exactly 100 actors. The next one has to be turned away.
    for (int i = 2; i < kActorSlotCount; ++i)
        EXPECT_LT(m_Scenes->AddActor("filler", kActorGrib), kActorSlotCount);
    EXPECT_EQ(m_Scenes->AddActor("one too many", kActorGrib), kNoActorSlot);
    EXPECT_EQ(m_Scenes->GetActor(-1), nullptr);
    EXPECT_EQ(m_Scenes->GetActor(100), nullptr);
}

TEST_F(SceneManager, AGribsTwoActorsAreTakenWhenItsGraphicBindsAndGivenBackAtTheEnd)
{
    ZNGribLogicEntity* grib = AddGrib(3, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(grib->GetGraphic(), nullptr);
    // The Grib in slot 3 takes the highest free actor slot for itself and the next one down for
    // its target, which is found by a name built from the Grib's slot. Slot 4 holds no Grib, hence
    // 255 below.
    EXPECT_EQ(GetGribActorSlot(3), 99);
    EXPECT_EQ(m_Scenes->FindActor("GRIB3TARGET"), 98);
    EXPECT_EQ(m_Scenes->GetActor(99)->Kind, kActorGrib);
    EXPECT_EQ(m_Scenes->GetActor(98)->Kind, kActorTarget);
    EXPECT_EQ(GetGribActorSlot(4), 255);
}

TEST_F(SceneManager, AScenesNameFilesItUnderEveryEventItHoldsWithItsVariant)
{
    ASSERT_EQ(m_Scenes->FileScene("Sick4Idle", {"Anyone"}), S_OK);
    ASSERT_EQ(m_Scenes->GetScenes(8).size(), 1u);
    ASSERT_EQ(m_Scenes->GetScenes(kIdle).size(), 1u);
    // The variant is read where the event's name would end, from the start of the scene's name.
    EXPECT_EQ(m_Scenes->GetScenes(8)[0].Variant, 4);
    // "Idle" has four letters as well, so the character at index 4 of "Sick4Idle" is read again
    // and gives 4, although the word itself only begins at index 5.
    EXPECT_EQ(m_Scenes->GetScenes(kIdle)[0].Variant, 4);
}

// A movie of tracks tagged with the cast names (a null track for an empty name), kept as a data value.
void AddSceneMovie(XDataResourceManager* data, const char* name, const std::vector<const char*>& tags)
{
    ZefPtr<EFMV_MovieContainer> movie(static_cast<EFMV_MovieContainer*>(EFMV_MovieContainer::sClass.CreateInstance()));
    for (const char* tag : tags) {
        ZefPtr<EFMV_TrackContainer> track;
        if (tag != nullptr) {
            track = ZefPtr<EFMV_TrackContainer>(
                static_cast<EFMV_TrackContainer*>(EFMV_TrackContainer::sClass.CreateInstance()));
            track->m_Tag = tag;
        }
        // Appended even when the track is null, so that the position still counts as a cast
        // member. That is why "sick1" ends up with a cast of one.
        EXPECT_EQ(movie->m_Track.Append(track.Get()), S_OK);
    }
    EXPECT_EQ(data->AddResource(XString(name), static_cast<XContainer*>(movie.Get()), 14, 0), S_OK) << name;
}

// Order matters here: the records go in first, then the service is replaced, because the one made
// by the fixture had already started before the movies were there.
TEST_F(SceneManager, TheMoviesAmongTheDataAreFiledByNameWithTheirTracksAsTheCastWhenTheServiceStarts)
{
    AddSceneMovie(m_Data, "Idle2Wave", {"CritThreat", "Near0,3"});
    AddSceneMovie(m_Data, "sick1", {nullptr});
    AddSceneMovie(m_Data, "Death1Crowd", std::vector<const char*>(31, "Anyone")); // too large: refused
    AddSceneMovie(m_Data, "Poisoned1", {"See"});                                  // number missing: refused
    AddSceneMovie(m_Data, "NoEventHere", {"Anyone"});
    EXPECT_EQ(m_Data->AddResource(XString("Idle9NotAMovie"), int32_t(1), 14, 0), S_OK);
    {
        // Another kind of record under an event's name is no scene either.
        ZefPtr<EFMV_TrackContainer> track(
            static_cast<EFMV_TrackContainer*>(EFMV_TrackContainer::sClass.CreateInstance()));
        EXPECT_EQ(m_Data->AddResource(XString("Idle8Track"), static_cast<XContainer*>(track.Get()), 14, 0), S_OK);
    }
    // A fresh service files what the data holds as it starts.
    m_Manager->RemoveTask(m_Scenes->GetTaskId());
    m_Scenes = ZefPtr<ZNSceneManagerService>(
        static_cast<ZNSceneManagerService*>(ZNSceneManagerService::sClass.CreateInstance()));
    // Starting the task is what makes the service go through the data, so the scenes can be read
    // straight after this line without running a tick.
    ASSERT_NE(m_Manager->AddTask(m_Scenes.Get()), kNoTask);

    const std::vector<SceneEntry>& idle = m_Scenes->GetScenes(kIdle);
    ASSERT_EQ(idle.size(), 1u);
    EXPECT_STREQ(idle[0].Name.c_str(), "Idle2Wave");
    EXPECT_EQ(idle[0].Variant, 2);
    ASSERT_EQ(idle[0].Cast.size(), 2u);
    EXPECT_EQ(idle[0].Cast[0].Flags, uint32_t(kCastCrit | kCastThreat));
    EXPECT_EQ(idle[0].Cast[1].Flags, uint32_t(kCastNear));
    // "Near0,3" splits at the comma: 0 is the index of the cast member to be near, 3 is the factor
    // for the distance.
    EXPECT_EQ(idle[0].Cast[1].NearFactor, 3);
    // Event names match in any case.
    ASSERT_EQ(m_Scenes->GetScenes(8).size(), 1u);
    EXPECT_EQ(m_Scenes->GetScenes(8)[0].Cast.size(), 1u);
    EXPECT_TRUE(m_Scenes->GetScenes(14).empty());
    EXPECT_TRUE(m_Scenes->GetScenes(33).empty());
}

TEST_F(SceneManager, CastNamesGiveRulesReferencesAndTheNearFactor)
{
    bool complete = false;
    // Rule words are found in any case and may be joined or spaced: "crit Near1,2" sets two flags,
    // then reads 1 as the member referred to and 2 as the factor.
    CastRequirement near = ZNSceneManagerService::ParseCastName("crit Near1,2", &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(near.Flags, uint32_t(kCastCrit | kCastNear));
    EXPECT_EQ(near.Near, 1);
    EXPECT_EQ(near.NearFactor, 2);
    CastRequirement friends = ZNSceneManagerService::ParseCastName("Friend-1Special", &complete);
    EXPECT_EQ(friends.Flags, uint32_t(kCastFriend | kCastSpecial));
    // The number after "Friend" is read with its sign and stops at the first character that is not
    // part of it, so "Special" is still found behind it.
    EXPECT_EQ(friends.FriendFoe, -1);
    // With no comma after the member number the factor falls back to 20.
    EXPECT_EQ(ZNSceneManagerService::ParseCastName("NEAR2", &complete).NearFactor, 20);
    // A rule word that ends the name has no number to read: the scene is refused.
    EXPECT_EQ(m_Scenes->FileScene("Idle1", {"See"}), E_INVALIDARG);
    EXPECT_EQ(m_Scenes->FileScene("Idle1", std::vector<std::string>(31, "Anyone")), E_INVALIDARG);
    EXPECT_TRUE(m_Scenes->GetScenes(kIdle).empty());
}

// Which of the equal variants goes next is remembered from one trigger to the next, so a single
// trigger would not show the rule. Three triggers give A, B and A again.
TEST_F(SceneManager, EqualVariantsTakeTurnsAndALowerOneOnlyWhenBothFail)
{
    ASSERT_EQ(m_Scenes->FileScene("Idle1Low", {"Anyone"}), S_OK);
    ASSERT_EQ(m_Scenes->FileScene("Idle3A", {"CritThreat"}), S_OK);
    ASSERT_EQ(m_Scenes->FileScene("Idle3B", {"CritThreat"}), S_OK);
    Actor("threat", kActorThreat, {0, 0, 0});
    for (int i = 0; i < 3; ++i)
        m_Scenes->OnActingTrigger(kIdle, kEmpty);
    EXPECT_EQ(m_Player.Played, (std::vector<std::string>{"Idle3A", "Idle3B", "Idle3A"}));
    // Without a threat the critical member of both variant 3 scenes cannot be cast, so the choice
    // drops to variant 1, whose "Anyone" is content with the Grib added next.
    m_Scenes->RemoveActor(m_Scenes->FindActor("threat"));
    Actor("someone", kActorGrib, {0, 0, 0});
    m_Scenes->OnActingTrigger(kIdle, kEmpty);
    EXPECT_EQ(m_Player.Played.back(), "Idle1Low");
}

TEST_F(SceneManager, NearOneCommaTwoTakesTheNearestToMemberOneWithinForty)
{
    // "Near1,2" refers to cast index 1, the goodies at x = 100, and not to the threat at index 0.
    // The reach is the factor times 20 units, so 2 gives 40.
    ASSERT_EQ(m_Scenes->FileScene("Idle1", {"CritThreat", "CritGoodies", "Near1,2"}), S_OK);
    const uint8_t threat = Actor("threat", kActorThreat, {0, 0, 0});
    const uint8_t goodies = Actor("goodies", kActorGoodies, {100, 0, 0});
    // Added before the nearer one, so that taking the first actor within reach would fail the
    // test. From x = 100 the distances are 30 for this one, 20 for the next and 100 for the last.
    const uint8_t far = Actor("far", kActorGrib, {130, 0, 0});
    const uint8_t near = Actor("near", kActorGrib, {120, 0, 0});
    Actor("away", kActorGrib, {200, 0, 0});
    m_Scenes->OnActingTrigger(kIdle, kEmpty);
    ASSERT_EQ(m_Player.Casts.size(), 1u);
    EXPECT_EQ(m_Player.Casts[0][0], threat);
    EXPECT_EQ(m_Player.Casts[0][1], goodies);
    EXPECT_EQ(m_Player.Casts[0][2], near);
    // Nobody within 40 units: the member stays empty, and as it is not critical the scene plays.
    m_Scenes->GetActor(near)->Position = {150, 0, 0};
    m_Scenes->GetActor(far)->Position = {160, 0, 0};
    // The two Gribs now stand 50 and 60 units from the goodies, both past the limit of 40.
    m_Scenes->OnActingTrigger(kIdle, kEmpty);
    ASSERT_EQ(m_Player.Casts.size(), 2u);
    EXPECT_EQ(m_Player.Casts[1][2], kEmpty);
}

TEST_F(SceneManager, DamageSilentNeverPlaysAScene)
{
    ASSERT_EQ(m_Scenes->FileScene("DamageSilent1", {"Anyone"}), S_OK);
    Actor("someone", kActorGrib, {0, 0, 0});
    m_Scenes->OnActingTrigger(kDamageSilent, kEmpty);
    // The event is tried a second time as a broadcast, so that neither the direct call nor the
    // message gets the filed scene played.
    EXPECT_TRUE(ZNBroadcastMessage<ActingTriggerMessage>(GribMsg::ActingTrigger, kDamageSilent, kEmpty));
    EXPECT_TRUE(m_Player.Played.empty());
}

TEST_F(SceneManager, ASickActorIsOnlyCastWhereTheMemberAsksForSickness)
{
    ASSERT_EQ(m_Scenes->FileScene("Idle1", {"CritAnyone"}), S_OK);
    const uint8_t sick = Actor("sick", kActorGrib, {0, 0, 0});
    m_Scenes->GetActor(sick)->Set(kActorSick, true);
    m_Scenes->OnActingTrigger(kIdle, kEmpty);
    EXPECT_TRUE(m_Player.Played.empty());
    // The name puts this scene under Idle with variant 0, below "Idle1". The higher variant is
    // tried first, still cannot cast the sick actor, and the choice then falls to this one.
    ASSERT_EQ(m_Scenes->FileScene("Idle0Sick", {"CritSick"}), S_OK);
    m_Scenes->OnActingTrigger(kIdle, kEmpty);
    ASSERT_EQ(m_Player.Played.size(), 1u);
    EXPECT_EQ(m_Player.Casts[0][0], sick);
}

} // namespace
