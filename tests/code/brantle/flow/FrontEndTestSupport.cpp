/*
 * Builds the world the front end's tests run in and reads it back for them. The fixture's set-up
 * adds records and data values on top of FlowTest's world, then puts a noter service among the
 * tasks, which registers for messages by name. While a test runs, the noter appends what it hears
 * to its list, and the test compares that list and the data values with what it expects. The noter
 * matches a message to its name and kind by one index shared by three vectors. Tear-down removes
 * the tasks before it drops the references to them.
 */
#include "tests/code/brantle/flow/FrontEndTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(FrontEndTextNoter, Service)

void FrontEndTextNoter::Listen(const std::vector<std::string>& texts, const std::vector<std::string>& plain)
{
    // Sized in full before the loop, because registration gets the address of each holder and a
    // growing vector would move holders already handed out. Names are appended while the holders
    // are resized, so the indices only line up when Listen is called once on a noter.
    m_Interests.resize(texts.size() + plain.size());
    for (size_t i = 0; i < texts.size() + plain.size(); ++i) {
        const bool carries = i < texts.size();
        // Texts come first, then the plain names. With the fixture's 10 texts and 3 plain names,
        // index 10 is plain[0], "Input.Stop", and is marked as carrying no text.
        m_Names.push_back(carries ? texts[i] : plain[i - texts.size()]);
        m_CarriesText.push_back(carries);
        EXPECT_EQ(ZNRegisterInterest(this, m_Names.back().c_str(), &m_Interests[i]), S_OK) << m_Names.back();
    }
}

// Compares the message with each interest and notes it under every one that matches. The loop
// doesn't stop at the first match, so a name listed twice would be noted twice for one message.
ZefResult FrontEndTextNoter::HandleMessage(TaskMessage* message)
{
    for (size_t i = 0; i < m_Interests.size(); ++i) {
        if (!ZNIsInterestMessage(message, m_Interests[i]))
            continue;
        std::string text;
        // The message's own type decides first, so a two-text message is noted with both texts
        // even when its name was given as plain.
        if (const auto* two = dynamic_cast<const TwoTextMessage*>(message)) {
            text = std::string(two->GetFirst()) + "^" + two->GetSecond();
            m_TwoTexts.push_back(m_Names[i]);
        } else if (const auto* one = dynamic_cast<const PointerMessage*>(message); one != nullptr && m_CarriesText[i]) {
            // A pointer message says nothing about what it points to. Only names listed as
            // text-carrying may be read as characters; under a plain name the pointer is left
            // alone and the text stays empty.
            const char* value = reinterpret_cast<const char*>(one->GetValue());
            text = value != nullptr ? value : "";
        }
        // Reached for each match, also when no text was found, so plain messages can still be
        // counted.
        m_Heard.emplace_back(m_Names[i], text);
    }
    return Service::HandleMessage(message);
}

std::vector<std::string> FrontEndTextNoter::Texts(const std::string& name) const
{
    std::vector<std::string> texts;
    for (const auto& heard : m_Heard)
        if (heard.first == name)
            texts.push_back(heard.second);
    return texts;
}

// Counts every message noted under the name, with or without text; a name never heard gives 0.
size_t FrontEndTextNoter::Count(const std::string& name) const
{
    return Texts(name).size();
}

// Runs before each test. An ASSERT that fails here ends the set-up, and the test framework then
// skips the test body but still calls TearDown.
void FrontEndTest::SetUp()
{
    FlowTest::SetUp();
    RegisterVocabulary();
    // The pointers kept here are those AddRecord reads back from the data, so a test that writes
    // through them changes the stored record itself.
    m_Init = AddRecord<GameInitData>("GM.GameInitData");
    m_Scheme = AddRecord<SchemeData>("GM.SchemeData");
    (void)AddRecord<TeamDataColective>("DATA.TeamBarracks");
    // The argument's C++ type picks the kind of a value, and these become texts. Text() expects
    // its name to be readable, so a value a new test reads has to be added here or written before
    // the read.
    for (const char* name : {"GameOver.GameType",
                             "GameOver.SubGameType",
                             "ZND.Level.Current",
                             "ZND.Level.LastPlayed",
                             "ZND.Level.LastPlayed.Fort",
                             "ZND.Level.LastTheme.Fort",
                             "ZND.Level.Theme",
                             "ZND.Level.TimeOfDay",
                             "ZND.Level.Script",
                             "ZND.MultiGameName",
                             "ZND.StoryMovie",
                             "ZNNET.Display.SubGameType",
                             "FE.CurrentMenu",
                             "FE.NextMenu",
                             "FE.ErrorMessage",
                             "FE.ToolTip",
                             "FE.GribsInTeam",
                             "FE.AlliedNumber",
                             "FE.SelectedTeam",
                             "ZNFE.Gribpot.Name1",
                             "ZNFE.Gribpot.Name2",
                             "ZNFE.Gribpot.Name3",
                             "ZND.MissionRecord",
                             "ZND.MissionTitle",
                             "ZND.MissionBriefing",
                             "ZND.MissionImage",
                             "LevelDetailsName",
                             "User.HumanTeamName",
                             "Lang.QuickCPU",
                             "Lang.QuickHuman",
                             "FE.LevelToUse",
                             "BACKUP.FE.LevelToUse"})
        AddValue(name, "");
    for (const char* name : {"GameOver.RoundNumber",
                             "ElapsedMatchTime",
                             "ZND.Level.Seed",
                             "ZND.LastSeed",
                             "ZNNET.GribpotEnabled",
                             "ZNNET.IsDestruction",
                             "FE.Land.Weather",
                             "FE.Land.Ind",
                             "FE.Gribpot.Reel1",
                             "FE.Gribpot.Reel2",
                             "FE.Gribpot.Reel3",
                             "ZNFE.NumTeamsInMatch",
                             "ZNFE.EnableTeamPageNext",
                             "ZNFE.EnableTeamPagePrev",
                             "ZND.CurrentTutorial",
                             "ZND.Next",
                             "ZND.Previous",
                             "FE.ShowQueuedErrors",
                             "SAVE.Rumble",
                             "Game.Scope",
                             "BACKUP.FE.Land.Ind"})
        AddValue(name, int32_t(0));
    AddValue("SAVE.Language", uint32_t(0)); // kept unsigned in the save game
    // The holder keeps the noter referenced for the whole test; m_Noter is only a plain pointer to
    // the same object for the tests to use.
    m_NoterHolder = static_cast<FrontEndTextNoter*>(FrontEndTextNoter::sClass.CreateInstance());
    ASSERT_NE(m_Tasks->AddTask(m_NoterHolder.Get()), kNoTask);
    m_Noter = m_NoterHolder.Get();
    m_Noter->Listen({"FE.PopulateTable", "FE.SetLevel", "FE.ChangeMenu", "ZNMsg.CreatePopUp", "FE.ShowError",
                     "FE.LoadScheme", "ZNMsg.SetupData", "ZNMsg.AddItem", "ZNMsg.RemoveItem", "ZNMsg.SetUpGame"},
                    {"Input.Stop", "GameLogic.StartGame", "FE.GenRandomName"});
}

// Tasks go first, while m_Services and the holder still reference them, so no service disappears
// during its own removal. The base class is torn down last, the reverse of the set-up.
void FrontEndTest::TearDown()
{
    m_Tasks->RemoveAllTasks();
    m_Services.clear();
    m_NoterHolder.Reset();
    FlowTest::TearDown();
}

// A failed read marks the test as failed but doesn't stop it, and the caller gets an empty string
// rather than a null pointer.
std::string FrontEndTest::Text(const char* name) const
{
    const char* text = nullptr;
    EXPECT_EQ(ZNGetDataString(name, &text), S_OK) << name;
    return text != nullptr ? text : "";
}

int32_t FrontEndTest::Int(const char* name) const
{
    // A start value unlike the 0 the set-up writes, so a read that stores nothing can't pass for a
    // fresh value.
    int32_t value = -12345;
    EXPECT_EQ(ZNGetDataInt(name, &value), S_OK) << name;
    return value;
}
