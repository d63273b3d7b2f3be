// The set-up data service: the menus' requests and what each does to the values and which
// messages it sends; the sound options stored, stepped and reverted; the customise flags from the
// stored lists; and missing or broken records, which are logged and change nothing.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/player/InputMappingDetails.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/schemes/SchemeControlService.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_DataSetupService.h"
#include "engine/kernel/app/ZefTaskAppBase.h"
#include "engine/runtime/math/ZefRandom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Notes the messages the service sends, with their texts ("PopUp:ZNFEP.QuitGribpot").
class DataSetupListener : public Service
{
    ZEF_DECLARE_CLASS(DataSetupListener, Service, "{5b1e7c0a-2f64-4d8e-9a37-c04f6e1d92b8}")
public:
    // Registers for the five messages the service may send here. HandleMessage pairs holders and
    // prefixes by position, so kNames and kShort must list the messages in the same order.
    void Listen()
    {
        static const char* const kNames[] = {"ZNMsg.CreatePopUp", "FE.PreviousMenu", "FE.ChangeMenu",
                                             "ZNMsg.PrepareTeam", "ZNMsg.ClearBanks"};
        // Sized before registering, as each call fills the holder at its own index through a
        // pointer to it.
        m_Interests.resize(std::size(kNames));
        for (size_t i = 0; i < std::size(kNames); ++i)
            EXPECT_EQ(ZNRegisterInterest(this, kNames[i], &m_Interests[i]), S_OK) << kNames[i];
    }
    // Notes a matching message as its prefix and text, then lets the base class answer it. For
    // index 1, "FE.PreviousMenu", the text is left out, so going back is noted as plain
    // "Previous".
    ZefResult HandleMessage(TaskMessage* message) override
    {
        static const char* const kShort[] = {"PopUp:", "Previous", "Change:", "PrepareTeam:", "ClearBanks:"};
        for (size_t i = 0; i < m_Interests.size(); ++i)
            if (ZNIsInterestMessage(message, m_Interests[i]))
                m_Heard.push_back(std::string(kShort[i]) + (i == 1 ? "" : SetUpMessageText(message)));
        return Service::HandleMessage(message);
    }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }

    // Holds the notes in the order the messages came, until Take swaps them out.
    std::vector<std::string> m_Heard;

private:
    std::vector<MessageInterestHolder> m_Interests;
};
ZEF_IMPLEMENT_CLASS(DataSetupListener, Service)

namespace {

using Heard = std::vector<std::string>;

// Makes a record through T's class object and owns it by a counted pointer, so a test can drop its
// copy as soon as the data manager has stored the record.
template <class T> ZefPtr<T> MakeDataSetupRecord()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// The manager keeps its own copy of an added record: this is the one the service sees.
template <class T> T* StoredDataSetupRecord(const char* name)
{
    XContainer* record = nullptr;
    // Unlike a wrong class, which just gives null, a missing record is reported as a test failure
    // here, with its name.
    EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK) << name;
    return record != nullptr && record->GetClass()->IsDerivedFrom(&T::sClass) ? static_cast<T*>(record) : nullptr;
}

// Gives the tests sound values, their display texts and a running service. Records that only some
// tests need, such as the game set-up, are added there, so that their absence can be tested too.
class DataSetupServiceTest : public FlowTest
{
protected:
    void SetUp() override
    {
        // Comes first, since the task list and the data helpers used below belong to the base
        // fixture.
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Listener = static_cast<DataSetupListener*>(DataSetupListener::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Listener.Get()), kNoTask);
        m_Listener->Listen();
        // Skips the six characters of "FETXT.", so each text is the last part of its own name. A
        // name with another prefix could not go in this list.
        for (const char* name : {"FETXT.On", "FETXT.Off", "FETXT.Stereo", "FETXT.Mono"})
            AddValue(name, name + 6); // "On", "Off", ...
        // Half volume leaves room for steps in both directions and differs from both ends that the
        // on and off toggles use.
        for (const char* name : {"Audio.Vol.Sfx", "Audio.Vol.Music", "Audio.Vol.Ambient", "Audio.Vol.Speech"})
            AddValue(name, 0.5f);
        // Mode 1 is displayed as "Stereo" and 0 as "Mono".
        AddValue("SAVE.SoundMode", uint32_t(1));
        for (const char* name : {"ZND.Vol.Sfx", "ZND.Vol.Amb", "ZND.Vol.Mus", "Q.NameTemp", "ZND.Level.Copy"})
            AddValue(name, "");
        AddValue("ZND.SoundOptionsChanged", uint32_t(0));
        // The stored sound set is static and would keep what an earlier test stored, so it is put
        // back to all zero before a service exists.
        ZNFE_DataSetupService::SetStoredSound({});
        // The service starts after the values are in place, with the listener already registered
        // to hear whatever it sends.
        m_Service = static_cast<ZNFE_DataSetupService*>(ZNFE_DataSetupService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Service.Get()), kNoTask);
    }
    // Releases the service and the listener before the base fixture goes, so no task object
    // outlives what it depends on.
    void TearDown() override
    {
        m_Service.Reset();
        m_Listener.Reset();
        FlowTest::TearDown();
    }
    // Returns the notes since the last call and leaves the list empty, so each expectation covers
    // one stretch of the test.
    Heard Take()
    {
        Heard heard;
        heard.swap(m_Listener->m_Heard);
        return heard;
    }
    // The fallback of -1 lies outside the volume range of 0 to 1, so a missing value cannot pass
    // for a real one.
    static float Float(const char* name) { return ZNDataFloatOr(name, -1.0f); }
    static std::string Text(const char* name) { return SetUpText(name); }
    // Sends a sound verb by the route a menu uses: "Music+" goes out as
    // "ZNMsg.SetupData^SoundOptions^Music+".
    void Sound(const char* verb)
    {
        EXPECT_TRUE(ZNFE_PostActionMessage(("ZNMsg.SetupData^SoundOptions^" + std::string(verb)).c_str()));
    }
    // Takes the complete action with message name and texts, and reports the action itself if it
    // could not be posted.
    void Post(const std::string& action) { EXPECT_TRUE(ZNFE_PostActionMessage(action.c_str())) << action; }

    ZefPtr<DataSetupListener> m_Listener;
    ZefPtr<ZNFE_DataSetupService> m_Service;
};

// The video rows: each change asks the program for the display at once and keeps it as the
// save game's choice; back puts the display and the choice as they were when the menu opened.
TEST_F(DataSetupServiceTest, VideoVerbsChangeTheDisplayKeepTheChoiceAndRevert)
{
    // The saved values start at 0, unlike the display's 800 x 600, so the test can tell the
    // reverting of one from the reverting of the other.
    for (const char* name : {"SAVE.ScreenW", "SAVE.ScreenH", "SAVE.FullScreen"})
        AddValue(name, uint32_t(0));
    for (const char* name : {"ZND.Video.Size", "ZND.Video.FullScreen"})
        AddValue(name, "");
    ZefTaskAppBase app; // the running program, 800 x 600 windowed, without a display
    const auto video = [this](const char* verb) { Post(std::string("ZNMsg.SetupData^VideoOptions^") + verb); };
    // Puts the three saved values into one text to compare. A missing value reads as 9, which
    // would give "9x9 full" and match no expectation.
    const auto saved = [] {
        return std::to_string(ZNDataUintOr("SAVE.ScreenW", 9)) + "x" + std::to_string(ZNDataUintOr("SAVE.ScreenH", 9)) +
               (ZNDataUintOr("SAVE.FullScreen", 9) != 0 ? " full" : " window");
    };
    // "Store" remembers the display and the saved choice as they are on entry; the "Revert" at the
    // end depends on it.
    video("Store");
    video("Display");
    EXPECT_EQ(Text("ZND.Video.Size"), "800 x 600");
    EXPECT_EQ(Text("ZND.Video.FullScreen"), "Off");
    // Storing and displaying only read the mode, so no change of display has been asked for yet,
    // and the saved values are still 0.
    EXPECT_FALSE(app.IsDisplayModePending());
    EXPECT_EQ(saved(), "0x0 window");

    const struct
    {
        const char* Verb;
        uint32_t Width, Height;
        bool FullScreen;
        const char* Shown;
    } steps[] = {
        {"Size", 1024, 768, false, "1024 x 768"},      {"Size", 1280, 720, false, "1280 x 720"},
        {"FullScreen", 1280, 720, true, "1280 x 720"}, {"Size", 1280, 1024, true, "1280 x 1024"},
        {"Nonsense", 1280, 1024, true, "1280 x 1024"},
    };
    // Each row continues from the mode before it. "Size" moves on to the next size and keeps the
    // window state, "FullScreen" turns only that state, and the unknown verb leaves both as they
    // were.
    for (const auto& step : steps) {
        video(step.Verb);
        EXPECT_EQ(app.GetWidth(), step.Width) << step.Verb;
        EXPECT_EQ(app.GetHeight(), step.Height) << step.Verb;
        EXPECT_EQ((app.GetDisplayFlags() & kDisplayFullScreen) != 0, step.FullScreen) << step.Verb;
        // A request stays pending as nothing in this test carries it out, so this remains true
        // after the first step.
        EXPECT_TRUE(app.IsDisplayModePending()) << step.Verb;
        EXPECT_EQ(Text("ZND.Video.Size"), step.Shown) << step.Verb;
        EXPECT_EQ(ZNDataUintOr("SAVE.ScreenW", 0), step.Width) << step.Verb;
        EXPECT_EQ(ZNDataUintOr("SAVE.FullScreen", 9), step.FullScreen ? 1u : 0u) << step.Verb;
    }
    EXPECT_EQ(Text("ZND.Video.FullScreen"), "On");
    // The largest size steps round to the smallest.
    ASSERT_TRUE(app.RequestDisplayMode(1920, 1080, false));
    video("Size");
    // After 1920 x 1080 there is no larger size to step to, so the choice starts again at a width
    // of 640.
    EXPECT_EQ(app.GetWidth(), 640u);
    // Back: the display and the save game's values as the menu found them.
    video("Revert");
    EXPECT_EQ(app.GetWidth(), 800u);
    EXPECT_EQ(app.GetHeight(), 600u);
    EXPECT_EQ(app.GetDisplayFlags() & kDisplayFullScreen, 0);
    // The saved choice returns to 0x0 and not to 800 x 600: the display and the saved values are
    // remembered separately.
    EXPECT_EQ(saved(), "0x0 window");
    EXPECT_EQ(Text("ZND.Video.Size"), "800 x 600");
}

TEST_F(DataSetupServiceTest, SoundVerbsChangeTheValuesAndTheChangedFlagFollowsTheStoredSet)
{
    // Each step names a verb and one value to look at after it, with the state of the changed
    // flag. The table runs in order, since a step starts from what the last one left.
    struct Step
    {
        const char* Verb;
        const char* Value; // the value the step looks at
        float Expected;
        uint32_t Changed;
    };
    // Speech goes from 0.5 to 0.4 and back, which clears the flag without a revert. "Ambient" has
    // no sign and toggles: any volume above 0 goes to 0, and 0 goes to 1.
    const Step steps[] = {
        {"Store", "Audio.Vol.Music", 0.5f, 0},      {"Revert", "Audio.Vol.Music", 0.5f, 0},
        {"Music+", "Audio.Vol.Music", 0.6f, 1},     {"Revert", "Audio.Vol.Music", 0.5f, 0},
        {"Speech-", "Audio.Vol.Speech", 0.4f, 1},   {"Speech+", "Audio.Vol.Speech", 0.5f, 0},
        {"Ambient", "Audio.Vol.Ambient", 0.0f, 1},  {"Ambient", "Audio.Vol.Ambient", 1.0f, 1},
        {"Nonsense", "Audio.Vol.Ambient", 1.0f, 1}, {"Revert", "Audio.Vol.Ambient", 0.5f, 0},
    };
    for (const Step& step : steps) {
        Sound(step.Verb);
        // The steps of 0.1 have no exact binary form, so the results are compared within a small
        // tolerance.
        EXPECT_NEAR(Float(step.Value), step.Expected, 1e-6f) << step.Verb;
        EXPECT_EQ(ZNDataUintOr("ZND.SoundOptionsChanged", 9), step.Changed) << step.Verb;
    }
}

TEST_F(DataSetupServiceTest, VolumeStepsStopExactlyAtTheEnds)
{
    // Adding 0.1 ten times in single precision need not give exactly 1, so the comparisons here
    // are exact on purpose: they show that the service pins the volume to the end of the range.
    ASSERT_EQ(ZNSetDataFloat("Audio.Vol.Sfx", 0.0f), S_OK);
    for (int i = 0; i < 10; ++i)
        Sound("Sfx+");
    EXPECT_EQ(Float("Audio.Vol.Sfx"), 1.0f);
    Sound("Sfx+");
    EXPECT_EQ(Float("Audio.Vol.Sfx"), 1.0f);
    // Less than a full step above 0: subtracting 0.1 from 0.05 would give -0.05, and the result
    // must be 0.
    ASSERT_EQ(ZNSetDataFloat("Audio.Vol.Sfx", 0.05f), S_OK);
    Sound("Sfx-");
    EXPECT_EQ(Float("Audio.Vol.Sfx"), 0.0f);
    Sound("Sfx-");
    EXPECT_EQ(Float("Audio.Vol.Sfx"), 0.0f);
}

TEST_F(DataSetupServiceTest, DisplayAndModeTogglesWriteTheTexts)
{
    // A volume of 0 is what makes a row read "Off", so this gives the display one value of each
    // kind.
    ASSERT_EQ(ZNSetDataFloat("Audio.Vol.Music", 0.0f), S_OK);
    Sound("Display");
    EXPECT_EQ(Text("ZND.Vol.Sfx"), "On");
    EXPECT_EQ(Text("ZND.Vol.Mus"), "Off");
    EXPECT_EQ(Text("ZND.Vol.Amb"), "On");
    EXPECT_EQ(Text("Q.NameTemp"), "Stereo");
    // Toggles the mode from 1 to 0 and refreshes the text at once; no second "Display" is posted.
    Sound("Audio");
    EXPECT_EQ(ZNDataUintOr("SAVE.SoundMode", 9), 0u);
    EXPECT_EQ(Text("Q.NameTemp"), "Mono");
    Sound("Sfx");
    EXPECT_EQ(Float("Audio.Vol.Sfx"), 0.0f);
    EXPECT_EQ(Text("ZND.Vol.Sfx"), "Off");
    // The stored set is all zero, mode mono: only the sfx and music match it.
    EXPECT_EQ(ZNDataUintOr("ZND.SoundOptionsChanged", 9), 1u);
    // Stores the mono mode, turns it to stereo and reverts. The mode is back at 0 and equals the
    // stored one, so the flag is clear again.
    Sound("Store");
    Sound("Audio");
    Sound("Revert");
    EXPECT_EQ(ZNDataUintOr("SAVE.SoundMode", 9), 0u);
    EXPECT_EQ(ZNDataUintOr("ZND.SoundOptionsChanged", 9), 0u);
    // An empty verb changes nothing, not even the flag.
    ASSERT_EQ(ZNSetDataInt("ZND.SoundOptionsChanged", 7), S_OK);
    m_Service->SoundOptions("");
    // The mark of 7 would have been replaced by 0 or 1 if the flag had been worked out again.
    EXPECT_EQ(ZNDataUintOr("ZND.SoundOptionsChanged", 9), 7u);
}

// Each menu has its own sign of a change. Without it the service goes back directly, with it a
// pop-up asks first, and a menu name it does not know sends nothing.
TEST_F(DataSetupServiceTest, LeavingAMenuAsksFirstOnlyWhenSomethingChanged)
{
    AddValue("TM.Accept", uint32_t(0));
    AddValue("Q.Changed", int32_t(0));
    // At 1 the slot machine may be left; the last part of the test sets it to 0 for spinning
    // reels.
    AddValue("Q.Hot", int32_t(1));
    AddValue("Q.WeaponChanged", int32_t(0));
    ZefPtr<GameInitData> init = MakeDataSetupRecord<GameInitData>();
    ASSERT_EQ(m_Data->AddResource(XString("GM.GameInitData"), init.Get(), 0, 0), S_OK);
    struct Row
    {
        // The full menu name, passed as the argument of "Leave".
        const char* Menu;
        const char* Value; // set to 1 for the second run (null: none)
        // The messages expected while the value is 0. For the team menu that is a request to
        // cancel the edit, not a plain step back.
        Heard Unchanged;
        Heard Changed;
    };
    // The controls row expects "Previous" both times, because no input mappings are in the banks
    // here and so no binding can differ.
    const Row rows[] = {
        {"ZNFE.TeamOptions", "TM.Accept", {"PrepareTeam:CancelEdit"}, {"PopUp:ZNFEP.QuitTeamOptions"}},
        {"ZNFE.SchemeBuilderBase", "Q.Changed", {"Previous"}, {"PopUp:ZNFEP.QuitSchemeBuilder"}},
        {"ZNFE.Gribpot", "Q.Changed", {"Previous"}, {"PopUp:ZNFEP.QuitGribpot"}},
        {"ZNFE.WeaponFactory1", "Q.WeaponChanged", {"Previous"}, {"PopUp:ZNFEP.QuitWeaponFactory"}},
        {"ZNFE.SoundAndVideo", "ZND.SoundOptionsChanged", {"Previous"}, {"PopUp:ZNFEP.QuitSoundAndVideo"}},
        {"ZNFE.ControlOptionsPC", nullptr, {"Previous"}, {"Previous"}},
        {"ZNFE.Nowhere", nullptr, {}, {}},
    };
    for (const Row& row : rows) {
        Post(std::string("ZNMsg.Request^Leave^") + row.Menu);
        EXPECT_EQ(Take(), row.Unchanged) << row.Menu;
        if (row.Value != nullptr) {
            ASSERT_EQ(ZNSetDataInt(row.Value, 1), S_OK);
        }
        Post(std::string("ZNMsg.Request^Leave^") + row.Menu);
        EXPECT_EQ(Take(), row.Changed) << row.Menu;
        if (row.Value != nullptr) {
            // Put back to 0 because rows share values: "Q.Changed" serves both the scheme builder
            // and the slot machine, whose first run must find it clear.
            ASSERT_EQ(ZNSetDataInt(row.Value, 0), S_OK);
        }
    }
    // The game set-up asks once teams are in it.
    Post("ZNMsg.Request^Leave^ZNFE.CreateAGame");
    EXPECT_EQ(Take(), (Heard{"Previous"}));
    // The team count is set in the stored record, since the manager holds its own copy and a
    // change to the test's record would not reach the service.
    StoredDataSetupRecord<GameInitData>("GM.GameInitData")->m_NumberOfTeams = 2;
    Post("ZNMsg.Request^Leave^ZNFE.CreateAGameSD");
    EXPECT_EQ(Take(), (Heard{"PopUp:ZNFEP.QuitCreateAGame"}));
    // The slot machine cannot be left while its reels spin.
    ASSERT_EQ(ZNSetDataInt("Q.Hot", 0), S_OK);
    Post("ZNMsg.Request^Leave^ZNFE.Gribpot");
    // Neither a step back nor a pop-up is sent, so the request has no effect until the reels stop.
    EXPECT_TRUE(Take().empty());
}

TEST_F(DataSetupServiceTest, LeavingTheSoundMenuUnchangedRevertsBeforeGoingBack)
{
    // Gives the revert its target: music at 0.5, as set up by the fixture.
    Sound("Store");
    ASSERT_EQ(ZNSetDataFloat("Audio.Vol.Music", 0.9f), S_OK); // a change nobody flagged
    Post("ZNMsg.Request^Leave^ZNFE.SoundAndVideo");
    // Leaving reverts even when the flag is clear, so the unflagged 0.9 does not stay. The
    // comparison can be exact because the stored value is put back as it was, not stepped to.
    EXPECT_EQ(Float("Audio.Vol.Music"), 0.5f);
    EXPECT_EQ(Take(), (Heard{"Previous"}));
}

// A "Credits" request carries the menu it came from, and the service remembers whether that was
// the options menu or the story menu for the next "Leave".
TEST_F(DataSetupServiceTest, TheCreditsReturnToTheMenuTheyCameFrom)
{
    // The options menu is the starting answer, so leaving the credits before any request has named
    // a menu goes there.
    EXPECT_TRUE(m_Service->GetCreditsReturnToOptions());
    Post("ZNMsg.Request^Leave^ZNFE.Credits");
    Post("ZNMsg.Request^Credits^ZNFE.Story");
    Post("ZNMsg.Request^Leave^ZNFE.Credits");
    Post("ZNMsg.Request^Credits^ZNFE.Options");
    Post("ZNMsg.Request^Leave^ZNFE.Credits");
    // The first message comes from leaving without a request; the other four are the two visits,
    // each going to the credits and back to its own menu.
    EXPECT_EQ(Take(), (Heard{"Change:ZNFE.Options", "Change:ZNFE.Credits", "Change:ZNFE.Story", "Change:ZNFE.Credits",
                             "Change:ZNFE.Options"}));
}

TEST_F(DataSetupServiceTest, RemovingAccessoriesNamesTheirSections)
{
    Post("ZNMsg.Request^Remove^Hats");
    Post("ZNMsg.Request^Remove^Projectiles");
    Post("ZNMsg.Request^Remove^Socks");
    Post("ZNMsg.Request^Remove^");
    // Two known sections give one message each, with both numbers in a single text. The unknown
    // name and the empty one add nothing to the list.
    EXPECT_EQ(Take(), (Heard{"ClearBanks:166,245", "ClearBanks:386,446"}));
}

TEST_F(DataSetupServiceTest, TheReelsAreStoredAndRestored)
{
    // The reels start at 10, 20 and 30 with the names "Mode1" to "Mode3", so each stored entry can
    // be told from its neighbours.
    for (int n = 1; n <= 3; ++n) {
        AddValue(("FE.Gribpot.Reel" + std::to_string(n)).c_str(), uint32_t(10 * n));
        AddValue(("ZNFE.Gribpot.Name" + std::to_string(n)).c_str(), ("Mode" + std::to_string(n)).c_str());
    }
    AddValue("Q.Changed", int32_t(1));
    Post("ZNMsg.Request^Store^Gribpot");
    // Storing also clears the changed flag, as the stored reels and the current ones are now the
    // same.
    EXPECT_EQ(ZNDataIntOr("Q.Changed", 9), 0);
    ASSERT_EQ(ZNSetDataInt("FE.Gribpot.Reel2", 99), S_OK);
    ASSERT_EQ(ZNSetDataString("ZNFE.Gribpot.Name3", "Spun"), S_OK);
    // An argument other than the slot machine's restores nothing, so the 99 written before is
    // still there afterwards.
    Post("ZNMsg.Request^Restore^Other");
    EXPECT_EQ(ZNDataUintOr("FE.Gribpot.Reel2", 0), 99u);
    Post("ZNMsg.Request^Restore^Gribpot");
    EXPECT_EQ(ZNDataUintOr("FE.Gribpot.Reel2", 0), 20u);
    // The names are restored together with the numbers: "Spun" gives way to the stored "Mode3".
    EXPECT_EQ(Text("ZNFE.Gribpot.Name3"), "Mode3");
}

TEST_F(DataSetupServiceTest, RandomUintDrawsEvenForAMissingValue)
{
    AddValue("Q.Random", uint32_t(0));
    AddValue("Q.Signed", int32_t(5));
    // Draws two numbers to learn the sequence for this seed, then seeds again so that the service
    // meets the same two.
    ZefGraphicsRandomSeed(42);
    const uint32_t first = ZefGraphicsRandom();
    const uint32_t second = ZefGraphicsRandom();
    ZefGraphicsRandomSeed(42);
    InfoLogCapture errors(kZefLogError);
    // The missing value uses up the first draw although there is nowhere to put it, so "Q.Random"
    // receives the second. Skipping that draw would shift the numbers that follow.
    Post("ZNMsg.Request^RandomUint^Q.Missing");
    Post("ZNMsg.Request^RandomUint^Q.Random");
    EXPECT_EQ(ZNDataUintOr("Q.Random", 0), second);
    // Guards the test itself: if both draws were equal, it could not tell which of them the value
    // received.
    EXPECT_NE(first, second);
    Post("ZNMsg.Request^RandomUint^Q.Signed");
    // A signed value is refused and keeps its 5; the request writes unsigned values only and logs
    // the mismatch.
    EXPECT_EQ(ZNDataIntOr("Q.Signed", 0), 5);
    EXPECT_NE(errors.Text().find("ERROR: Data resource 'Q.Missing' does not exist"), std::string::npos);
    EXPECT_NE(errors.Text().find("ERROR: Data resource was not a uint32 'Q.Signed'"), std::string::npos);
}

TEST_F(DataSetupServiceTest, AnUnknownSetupVerbIsLoggedAndAnEmptyOneIgnored)
{
    InfoLogCapture errors(kZefLogError);
    Post("ZNMsg.SetupData^^Display"); // no verb
    // The same case by a direct call. With no verb there is nothing to report, even though an
    // argument is present.
    m_Service->SetupData("", "Display");
    EXPECT_EQ(errors.Text(), "");
    Post("ZNMsg.SetupData^Bogus^Arg");
    // The message name, the verb and the argument are looked for separately, so this test does not
    // depend on their order in the log.
    EXPECT_NE(errors.Text().find("Error: 'ZNMsg.SetupData' message had invalid params.\n"), std::string::npos);
    EXPECT_NE(errors.Text().find("Error: P1 = 'Bogus'\n"), std::string::npos);
    EXPECT_NE(errors.Text().find("Error: P2 = 'Arg'\n"), std::string::npos);
}

TEST_F(DataSetupServiceTest, ClearStatsEmptiesBothAwardListsAsTheAwardWalkAsks)
{
    // Each list is given one row, so that a count of 0 afterwards shows it was emptied.
    for (const char* name : {"ZNFE.List.AwardNames", "ZNFE.List.AwardSummaries"}) {
        ZefPtr<ZNFE_ListBoxContents> list = MakeDataSetupRecord<ZNFE_ListBoxContents>();
        ASSERT_EQ(list->m_Rows.Append(MakeDataSetupRecord<ZNFE_ListBoxRows>().Get()), S_OK);
        ASSERT_EQ(m_Data->AddResource(XString(name), list.Get(), 0, 0), S_OK);
    }
    // Sends the verb alone in a message with one text. The service must accept this as well as the
    // two-text form the menus post.
    SetUpBroadcastText("ZNMsg.SetupData", "ClearStats"); // the one-text form
    for (const char* name : {"ZNFE.List.AwardNames", "ZNFE.List.AwardSummaries"}) {
        XContainer* record = nullptr;
        // Looked up again from the banks, because the manager holds its own copy and the lists
        // made above are not the ones emptied.
        ASSERT_EQ(ZNGetDataContainer(name, &record), S_OK);
        EXPECT_EQ(static_cast<ZNFE_ListBoxContents*>(record)->m_Rows.GetCount(), 0u) << name;
    }
}

TEST_F(DataSetupServiceTest, CustomiseFlagsFollowTheStoredLists)
{
    // 7 is neither 0 nor 1, so a flag still holding it has not been written.
    for (const char* name : {"ZND.E.CreateScheme", "ZND.E.DeleteScheme", "ZND.E.EditScheme", "ZND.E.CreateTeam",
                             "ZND.E.DeleteTeam", "ZND.E.CreateWeapon", "ZND.E.EditWeapon", "ZND.E.DeleteWeapon"})
        AddValue(name, int32_t(7));
    // The three stores are added empty, and the test then fills the stored copies through the
    // pointers fetched below.
    ASSERT_EQ(m_Data->AddResource(XString("DATA.Schemes"), MakeDataSetupRecord<SchemeColective>().Get(), 0, 0), S_OK);
    ASSERT_EQ(m_Data->AddResource(XString("DATA.TeamBarracks"), MakeDataSetupRecord<TeamDataColective>().Get(), 0, 0),
              S_OK);
    ASSERT_EQ(m_Data->AddResource(XString("DATA.Weapons"), MakeDataSetupRecord<WeaponFactoryCollective>().Get(), 0, 0),
              S_OK);
    SchemeColective* schemes = StoredDataSetupRecord<SchemeColective>("DATA.Schemes");
    TeamDataColective* barracks = StoredDataSetupRecord<TeamDataColective>("DATA.TeamBarracks");
    WeaponFactoryCollective* weapons = StoredDataSetupRecord<WeaponFactoryCollective>("DATA.Weapons");
    ASSERT_TRUE(schemes != nullptr && barracks != nullptr && weapons != nullptr);

    // Without the scheme and team services nothing is written.
    Post("ZNMsg.SetupData^CustomiseMenu^");
    // The same request in its one-text form, marked by the dollar sign; it must leave the flags
    // alone too.
    EXPECT_TRUE(ZNFE_PostActionMessage("ZNMsg.SetupData$CustomiseMenu"));
    EXPECT_EQ(ZNDataIntOr("ZND.E.CreateScheme", 0), 7);

    // Creating the two services is enough for the flags to be written; they are not added as
    // tasks. They must stay alive for all the rows that follow.
    ZefPtr<SchemeControlService> schemeService = MakeDataSetupRecord<SchemeControlService>();
    ZefPtr<TeamControlService> teamService = MakeDataSetupRecord<TeamControlService>();
    struct Row
    {
        // UsedWeapons is the number of teams, counted from the first, that carry a custom weapon:
        // "W0", "W1" and so on.
        uint32_t Schemes, Teams, Weapons, UsedWeapons;
        // The flags do not share one sense. For creating a scheme or weapon 1 means there is room,
        // but for creating a team 1 means the store is full. For editing and deleting, 1 means not
        // possible.
        int32_t Flags[8]; // in the order of the names below
    };
    const char* const names[] = {"ZND.E.CreateScheme", "ZND.E.DeleteScheme", "ZND.E.EditScheme", "ZND.E.CreateTeam",
                                 "ZND.E.DeleteTeam",   "ZND.E.CreateWeapon", "ZND.E.EditWeapon", "ZND.E.DeleteWeapon"};
    // The limits are 16 schemes, 20 teams and 20 weapons, each tried at the limit and one below. A
    // single team cannot be deleted, so one team still gives 1. Twenty weapons all in use also
    // block deleting; with 19 in use, one is free and deleting is allowed.
    const Row rows[] = {
        {0, 0, 0, 0, {1, 1, 1, 0, 1, 1, 1, 1}},
        {15, 1, 19, 0, {1, 0, 0, 0, 1, 1, 0, 0}},
        {16, 20, 20, 20, {0, 0, 0, 1, 0, 0, 0, 1}},
        {16, 19, 20, 19, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        (void)schemes->m_Schemes.Remove(0, schemes->m_Schemes.GetCount());
        (void)barracks->m_Teams.Remove(0, barracks->m_Teams.GetCount());
        (void)weapons->m_Weapons.Remove(0, weapons->m_Weapons.GetCount());
        // The lists were emptied just before, so a row's counts are totals and do not add to those
        // of the row above.
        for (uint32_t i = 0; i < row.Schemes; ++i)
            ASSERT_EQ(schemes->m_Schemes.Append(MakeDataSetupRecord<SchemeData>().Get()), S_OK);
        for (uint32_t i = 0; i < row.Weapons; ++i) {
            ZefPtr<StoreWeaponFactory> entry = MakeDataSetupRecord<StoreWeaponFactory>();
            ZefPtr<WeaponFactoryContainer> weapon = MakeDataSetupRecord<WeaponFactoryContainer>();
            // The name links the two stores: a weapon counts as used when a team's custom weapon
            // has the same text.
            weapon->m_Name = ("W" + std::to_string(i)).c_str();
            entry->m_Weapon.Set(weapon.Get());
            ASSERT_EQ(weapons->m_Weapons.Append(entry.Get()), S_OK);
        }
        for (uint32_t i = 0; i < row.Teams; ++i) {
            ZefPtr<StoredTeamData> team = MakeDataSetupRecord<StoredTeamData>();
            // The first teams carry the used weapons.
            team->m_CustomWeapon = i < row.UsedWeapons ? ("W" + std::to_string(i)).c_str() : "";
            ASSERT_EQ(barracks->m_Teams.Append(team.Get()), S_OK);
        }
        Post("ZNMsg.SetupData^CustomiseMenu^-");
        // The texts after the comparison name the flag and the row's counts, since the same check
        // runs for all eight flags in each row.
        for (size_t i = 0; i < std::size(names); ++i)
            EXPECT_EQ(ZNDataIntOr(names[i], 9), row.Flags[i])
                << names[i] << " with " << row.Schemes << " schemes, " << barracks->m_Teams.GetCount() << " teams, "
                << row.Weapons << " weapons";
    }
}

TEST_F(DataSetupServiceTest, TheLandscapePopUpCopiesTheCurrentLevelsImage)
{
    ZefPtr<ZNFE_LevelDetails> level = MakeDataSetupRecord<ZNFE_LevelDetails>();
    level->m_Frontend_Image = "Land1.tga";
    ASSERT_EQ(m_Data->AddResource(XString("Level.One"), level.Get(), 0, 0), S_OK);
    // A stored record of a class that is no level, to be named as the current level further down.
    ASSERT_EQ(m_Data->AddResource(XString("Level.Wrong"), MakeDataSetupRecord<GameInitData>().Get(), 0, 0), S_OK);
    AddValue("ZND.Level.Current", "Level.One");
    Post("ZNMsg.Request^Menu^Landscape");
    // The image name is copied from the level's record to the value before the pop-up shows it.
    EXPECT_EQ(Text("ZND.Level.Copy"), "Land1.tga");
    EXPECT_EQ(Take(), (Heard{"PopUp:ZNFEP.SelectLandscape"}));
    for (const char* current : {"Level.Wrong", "Level.Missing"}) {
        ASSERT_EQ(ZNSetDataString("ZND.Level.Current", current), S_OK);
        Post("ZNMsg.Request^Menu^Landscape");
        // A record of the wrong class and a missing one both give an empty image, so the pop-up
        // does not show the image of the level before.
        EXPECT_EQ(Text("ZND.Level.Copy"), "") << current;
    }
    Post("ZNMsg.Request^Menu^Other");
    // Two pop-ups for the two broken levels: a missing image does not stop the pop-up from
    // opening, while the unknown menu name adds no third.
    EXPECT_EQ(Take(), (Heard{"PopUp:ZNFEP.SelectLandscape", "PopUp:ZNFEP.SelectLandscape"}));
}

TEST_F(DataSetupServiceTest, ControlsCountAsChangedWhenABindingDiffers)
{
    // Builds a mapping with one control and one keyboard binding, the smallest in which a
    // difference can occur. Two calls with key 30 give equal but separate records.
    const auto mapping = [](uint32_t key) {
        ZefPtr<InputMappingDetails> details = MakeDataSetupRecord<InputMappingDetails>();
        ZefPtr<InputEventMappingContainer> control = MakeDataSetupRecord<InputEventMappingContainer>();
        ZefPtr<InputDetailsContainer> binding = MakeDataSetupRecord<InputDetailsContainer>();
        binding->m_Type = kIM_Keyboard;
        binding->m_Key = key;
        EXPECT_EQ(control->m_InputMappings.Append(binding.Get()), S_OK);
        EXPECT_EQ(details->m_InputEventMappings.Append(control.Get()), S_OK);
        return details;
    };
    ASSERT_EQ(m_Data->AddResource(XString("Q.InputMapping"), mapping(30).Get(), 0, 0), S_OK);
    // The stored working copy is fetched so that its key can be changed later without a controller
    // request.
    InputMappingDetails* working = StoredDataSetupRecord<InputMappingDetails>("Q.InputMapping");
    ASSERT_NE(working, nullptr);
    ASSERT_EQ(m_Data->AddResource(XString("InputMapping"), mapping(30).Get(), 0, 0), S_OK);
    // The service takes the mappings when it starts.
    ZefPtr<ZNFE_DataSetupService> service(
        static_cast<ZNFE_DataSetupService*>(ZNFE_DataSetupService::sClass.CreateInstance()));
    // The fixture's service must go first. With two services running, both would answer a "Leave"
    // request and each message would be noted twice.
    m_Tasks->RemoveTask(m_Service->GetTaskId());
    m_Tasks->ReleaseRemovedTasks();
    ASSERT_NE(m_Tasks->AddTask(service.Get()), kNoTask);
    EXPECT_FALSE(service->HaveControlsChanged());
    Post("ZNMsg.Request^Leave^ZNFE.ControlOptionsPC");
    // Changes the key from 30 to 31 behind the service's back. No flag is set, so the next answer
    // has to come from comparing the two mappings again.
    working->m_InputEventMappings[0]->m_InputMappings[0]->m_Key = 31;
    EXPECT_TRUE(service->HaveControlsChanged());
    Post("ZNMsg.Request^Leave^ZNFE.ControlOptionsPC");
    // One message for each request: a step back while the mappings were equal, and the question
    // once they differed.
    EXPECT_EQ(Take(), (Heard{"Previous", "PopUp:ZNFEP.QuitControlOptions"}));
}

TEST_F(DataSetupServiceTest, ABrokenGameSetUpIsLoggedAndNothingIsSent)
{
    // A record of the wrong class under the set-up's name, then none at all.
    ASSERT_EQ(m_Data->AddResource(XString("GM.GameInitData"), MakeDataSetupRecord<ZNFE_LevelDetails>().Get(), 0, 0),
              S_OK);
    InfoLogCapture errors(kZefLogError);
    Post("ZNMsg.Request^Leave^ZNFE.CreateAGame");
    // Without a readable set-up the service cannot tell whether teams would be lost, so it neither
    // goes back nor asks.
    EXPECT_TRUE(Take().empty());
    EXPECT_NE(errors.Text().find("ERROR: could not load resource 'GM.GameInitData'\n"), std::string::npos);
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("GM.GameInitData", &record), S_OK); // still there, untouched
    // The record keeps its class, so the service did not replace it with a new set-up of the right
    // kind.
    EXPECT_TRUE(record->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass));
}

TEST_F(DataSetupServiceTest, AMissingAwardListIsLoggedAndTheOtherStillEmptied)
{
    ZefPtr<ZNFE_ListBoxContents> names = MakeDataSetupRecord<ZNFE_ListBoxContents>();
    ASSERT_EQ(names->m_Rows.Append(MakeDataSetupRecord<ZNFE_ListBoxRows>().Get()), S_OK);
    // Only the names list is added; the summaries list stays missing, so one request meets both
    // cases.
    ASSERT_EQ(m_Data->AddResource(XString("ZNFE.List.AwardNames"), names.Get(), 0, 0), S_OK);
    // The pointer to the stored list stays in use after the request, as the list is emptied in
    // place and not replaced.
    ZNFE_ListBoxContents* stored = StoredDataSetupRecord<ZNFE_ListBoxContents>("ZNFE.List.AwardNames");
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->m_Rows.GetCount(), 1u);
    InfoLogCapture info;
    // The request is sent in both forms, with two texts and with one; the checks below cover their
    // combined effect.
    Post("ZNMsg.SetupData^ClearStats^");
    SetUpBroadcastText("ZNMsg.SetupData", "ClearStats");
    EXPECT_EQ(stored->m_Rows.GetCount(), 0u);
    EXPECT_NE(info.Text().find("ZNFE.List.AwardSummaries is missing"), std::string::npos);
}

} // namespace

namespace {

// The flags are still written when stores are broken or missing, each with the value that offers
// the player nothing to do.
TEST_F(DataSetupServiceTest, BrokenStoresAreLoggedAndBlockCreatingAndEditing)
{
    for (const char* name : {"ZND.E.CreateScheme", "ZND.E.DeleteScheme", "ZND.E.EditScheme", "ZND.E.CreateTeam",
                             "ZND.E.DeleteTeam", "ZND.E.CreateWeapon", "ZND.E.EditWeapon", "ZND.E.DeleteWeapon"})
        AddValue(name, int32_t(7));
    // The barracks holds the wrong record; the scheme and weapon lists are missing.
    ZefPtr<SchemeColective> wrong = MakeDataSetupRecord<SchemeColective>();
    // One scheme inside the misplaced record makes a later change visible: a cleared or replaced
    // record would no longer hold exactly one.
    ASSERT_EQ(wrong->m_Schemes.Append(MakeDataSetupRecord<SchemeData>().Get()), S_OK);
    ASSERT_EQ(m_Data->AddResource(XString("DATA.TeamBarracks"), wrong.Get(), 0, 0), S_OK);
    // Both services have to exist here, or the request would leave the flags at 7 and the broken
    // stores would not be reached.
    ZefPtr<SchemeControlService> schemeService = MakeDataSetupRecord<SchemeControlService>();
    ZefPtr<TeamControlService> teamService = MakeDataSetupRecord<TeamControlService>();
    InfoLogCapture info;
    Post("ZNMsg.SetupData^CustomiseMenu^-");
    EXPECT_NE(info.Text().find("Failed to create data resource : DATA.TeamBarracks"), std::string::npos);
    EXPECT_NE(info.Text().find("Failed to create data resource : DATA.Schemes"), std::string::npos);
    // Nothing can be created where the store cannot be read, and nothing is there to edit or delete.
    EXPECT_EQ(ZNDataIntOr("ZND.E.CreateTeam", 9), 1); // 1 blocks creating a team
    // For deleting and editing, 1 means not possible, the same answer that an empty list gives.
    EXPECT_EQ(ZNDataIntOr("ZND.E.DeleteScheme", 9), 1);
    EXPECT_EQ(ZNDataIntOr("ZND.E.EditWeapon", 9), 1);
    EXPECT_EQ(ZNDataIntOr("ZND.E.DeleteWeapon", 9), 1);
    // The broken record is left as it was.
    SchemeColective* stored = StoredDataSetupRecord<SchemeColective>("DATA.TeamBarracks");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_Schemes.GetCount(), 1u);
}

} // namespace
