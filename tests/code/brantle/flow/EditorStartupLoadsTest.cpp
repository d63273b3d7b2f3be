// The level editor's start-up loads: the music, the sound and speech banks as the audio service
// answers them (loaded, missing, sound off), and the particle bank (good, missing, broken), each
// said in the log.
#include "code/brantle/flow/EditorStartupLoads.h"
#include "code/brantle/data/access/ZNAudioBanks.h"
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/log/ZefLog.h"
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The information and error channels' text while it lives.
class EditorLogText
{
public:
    // Points both logs at one text, so a test can search it without knowing which channel a line
    // went to. Each old stream is kept before it is replaced.
    EditorLogText() : m_Text(XStringStream::Create())
    {
        for (XTextStream* log : {ZefGetLog(), ZefGetLogStream(kZefLogGameSet, kZefLogInformation)}) {
            m_Logs.push_back(log);
            m_Old.emplace_back(log->GetStream());
            log->SetStream(m_Text.Get());
        }
    }
    ~EditorLogText()
    {
        // The two lists were filled in pairs, so the same index finds a log and its old stream.
        for (size_t i = 0; i < m_Logs.size(); ++i)
            m_Logs[i]->SetStream(m_Old[i].Get());
    }
    std::string Text() const { return m_Text->GetString().GetText(); }
    bool Has(const std::string& line) const { return Text().find(line) != std::string::npos; }

private:
    std::vector<XTextStream*> m_Logs;
    std::vector<ZefPtr<XStream>> m_Old;
    ZefPtr<XStringStream> m_Text;
};

// Banks as the audio service answers them: the ones named missing never load.
class EditorTestAudio final : public ZNAudioBanks
{
public:
    // The request is noted even for a missing bank, which then simply does not show up in
    // IsBankLoaded(), the way a failed load appears to the caller.
    void LoadBank(const char* name) override
    {
        Calls.push_back(std::string("load ") + name);
        if (Missing.count(name) == 0)
            Loaded.insert(name);
    }
    void UnloadBank(const char* name) override { Loaded.erase(name); }
    bool IsBankLoaded(const char* name) override { return Loaded.count(name) != 0; }
    // The level music has no bank name of its own here; the word "music" in Missing makes it fail.
    bool LoadLevelMusic(const char* theme) override
    {
        Calls.push_back(std::string("music ") + theme);
        return Missing.count("music") == 0;
    }
    void UnloadLevelBanks() override {}
    // An empty name is answered before anything is noted, so Gribs without a bank leave no trace
    // in Calls. Otherwise two entries follow, "speech" and the "load" from LoadBank(). The 40
    // added to the slot keeps the table's number apart from the slot's: slot 0 gives 40.
    uint8_t LoadSpeechBank(uint32_t slot, const char* name) override
    {
        if (name[0] == '\0')
            return kZNNoLipSyncTable;
        Calls.push_back("speech " + std::to_string(slot) + " " + name);
        LoadBank(name);
        return uint8_t(slot + 40);
    }
    void UnloadSpeechBanks() override {}
    void PauseSounds() override {}
    void ResumeSounds() override {}

    std::vector<std::string> Calls;
    std::set<std::string> Loaded;
    std::set<std::string> Missing;
};

class EditorStartupLoadsTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        AddValue("Land.Theme", "PREHISTORIC");
    }
    // The service points at an object local to the test, which is gone by now, so the pointer is
    // cleared before the base class tears down the rest.
    void TearDown() override
    {
        ZNSetAudioBanks(nullptr);
        FlowTest::TearDown();
    }
    // The sixteen Grib records; Grib 3 already speaks with its own bank.
    void AddGribs()
    {
        for (int slot = 0; slot < kGribSlotCount; ++slot) {
            ZefPtr<GribDataContainer> grib(static_cast<GribDataContainer*>(GribDataContainer::sClass.CreateInstance()));
            if (slot == 3)
                grib->SetSfxBankName("vodisco");
            // The slot is written with two digits: 3 gives Grib.Data03 and 12 gives Grib.Data12.
            const std::string name = (slot < 10 ? "Grib.Data0" : "Grib.Data") + std::to_string(slot);
            ASSERT_EQ(m_Data->AddResource(XString(name.c_str()), grib.Get(), 0, 0), S_OK);
        }
        // Has to follow the loop: handles cached before the records exist would answer none for
        // every slot.
        ZNCacheGameDataHandles(); // as the scene's start-up does
    }
    // A particle bank in the data folder holding one value.
    void WriteParticleBank()
    {
        // The bank given here is the one saved below, which is how the value gets into the file.
        AddValue("ZN.EditorTestPuff", int32_t(7), kDB_PartTwk);
        ASSERT_EQ(m_Data->SaveBank("PartTwk.xml", kDB_PartTwk, kADR_XmlFormat), S_OK);
        // Written to the user's folder (the writable one): moved to the data folder.
        std::filesystem::rename(UserPath("PartTwk.xml"), Path("PartTwk.xml"));
        // Clears the data held in memory, so that a 7 read later must have come from the file.
        ASSERT_TRUE(ZefSucceeded(m_Data->Reset()));
    }
};

// Grib 0 has no bank of its own and is given voclassi, Grib 3 keeps vodisco, and the other
// fourteen have empty names and add nothing to the calls.
TEST_F(EditorStartupLoadsTest, SoundOnPlaysTheLevelMusicAndLoadsTheGameAndSpeechBanks)
{
    AddGribs();
    EditorTestAudio audio;
    ZNSetAudioBanks(&audio);
    EditorLogText log;
    EXPECT_TRUE(ZNLoadEditorSounds());
    EXPECT_EQ(audio.Calls,
              (std::vector<std::string>{"music PREHISTORIC", "load weapons", "load cheer", "load streamfx",
                                        "speech 0 voclassi", "load voclassi", "speech 3 vodisco", "load vodisco"}));
    // Grib 0 speaks with the classic bank and keeps its lip-sync table's number.
    ASSERT_NE(ZNGetGribData(0), nullptr);
    EXPECT_EQ(std::string(ZNGetGribData(0)->GetSfxBankName().c_str()), "voclassi");
    EXPECT_EQ(ZNGetGribData(0)->GetLipSynchBank(), 40);
    for (const char* line : {"Editor start-up: the level music plays", "Editor start-up: sound bank weapons loaded",
                             "Editor start-up: sound bank cheer loaded", "Editor start-up: sound bank streamfx loaded",
                             "Editor start-up: speech bank voclassi loaded"})
        EXPECT_TRUE(log.Has(line)) << line << "\n" << log.Text();
    EXPECT_EQ(log.Text().find("did not load"), std::string::npos) << log.Text();
}

// Each row names what fails and some of the lines the log must then hold, including lines for
// banks that load after the failed one.
TEST_F(EditorStartupLoadsTest, MissingBanksAreLoggedAndTheEditorGoesOnSilent)
{
    struct Case
    {
        const char* Name;
        std::set<std::string> Missing;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        {"no music", {"music"}, {"Editor start-up: no level music", "Editor start-up: sound bank weapons loaded"}},
        {"a game bank",
         {"cheer"},
         {"Editor start-up: the level music plays", "Editor start-up: sound bank cheer did not load",
          "Editor start-up: sound bank streamfx loaded"}},
        {"the speech bank",
         {"voclassi"},
         {"Editor start-up: speech bank voclassi did not load", "Editor start-up: sound bank weapons loaded"}},
        {"every bank",
         {"music", "weapons", "cheer", "streamfx", "voclassi"},
         {"Editor start-up: no level music", "Editor start-up: sound bank weapons did not load",
          "Editor start-up: sound bank cheer did not load", "Editor start-up: sound bank streamfx did not load",
          "Editor start-up: speech bank voclassi did not load"}},
    };
    AddGribs();
    for (const Case& c : cases) {
        EditorTestAudio audio;
        audio.Missing = c.Missing;
        ZNSetAudioBanks(&audio);
        EditorLogText log;
        // Still true with every bank missing: false is the answer for sound being off, not for
        // failed loads.
        EXPECT_TRUE(ZNLoadEditorSounds()) << c.Name;
        for (const std::string& line : c.Lines)
            EXPECT_TRUE(log.Has(line)) << c.Name << ": " << line << "\n" << log.Text();
        // The audio object ends with this pass of the loop, so the pointer to it must go first.
        ZNSetAudioBanks(nullptr);
    }
}

TEST_F(EditorStartupLoadsTest, SoundOffAsksForNothingAndLeavesTheGribsAsTheyAre)
{
    AddGribs();
    // No audio service is how the loader recognises that sound is off.
    ZNSetAudioBanks(nullptr);
    EditorLogText log;
    EXPECT_FALSE(ZNLoadEditorSounds());
    EXPECT_TRUE(log.Has("Editor start-up: sound is off: no music and no sound banks")) << log.Text();
    ASSERT_NE(ZNGetGribData(0), nullptr);
    // Still empty: the classic bank is given to Grib 0 only when there is sound.
    EXPECT_EQ(std::string(ZNGetGribData(0)->GetSfxBankName().c_str()), "");
}

// Without records there is no Grib to speak, so the calls stop after the game banks, and the
// speech bank is logged as not loaded though it was never asked for.
TEST_F(EditorStartupLoadsTest, WithoutGribRecordsTheMusicAndGameBanksStillLoad)
{
    ZNCacheGameDataHandles(); // no records: every slot answers none
    EditorTestAudio audio;
    ZNSetAudioBanks(&audio);
    EditorLogText log;
    EXPECT_TRUE(ZNLoadEditorSounds());
    EXPECT_EQ(audio.Calls,
              (std::vector<std::string>{"music PREHISTORIC", "load weapons", "load cheer", "load streamfx"}));
    EXPECT_TRUE(log.Has("Editor start-up: no record of Grib 0 to speak with")) << log.Text();
    EXPECT_TRUE(log.Has("Editor start-up: speech bank voclassi did not load")) << log.Text();
}

TEST_F(EditorStartupLoadsTest, TheParticleBankLoadsAndAMissingOrBrokenOneIsLogged)
{
    WriteParticleBank();
    {
        EditorLogText log;
        EXPECT_TRUE(ZNLoadEditorParticleData());
        EXPECT_TRUE(log.Has("Editor start-up: particle data loaded")) << log.Text();
        int32_t puff = 0;
        EXPECT_EQ(ZNGetDataInt("ZN.EditorTestPuff", &puff), S_OK);
        // The value WriteParticleBank() saved before it cleared the data, so it was read back from
        // the file.
        EXPECT_EQ(puff, 7);
    }
    // An override file that is not there changes nothing.
    AddValue("Particle.OverrideFile", "NoSuchOverride.xml");
    {
        // Takes up the error report while the absent override file is looked for; the result is
        // still true.
        ErrorReportCapture reports;
        EXPECT_TRUE(ZNLoadEditorParticleData());
    }
    struct Broken
    {
        const char* Name;
        std::string Xml; // empty: no such file
        std::string Binary;
    };
    // The last row needs its length of 8 given: the text has a zero after three characters, where
    // a plain string would stop.
    const Broken broken[] = {
        {"missing", "", ""},
        {"not XML", "\x01\x02garbage<<", ""},
        {"cut short", "<?xml version='1.0'?><ZefArchive><XIntResourceDetails id='ZN.Cut'><Value>3", ""},
        {"broken both ways", "<<<", std::string("ZEF\0\xff\xff\xff\x7f", 8)},
    };
    for (const Broken& b : broken) {
        // Both forms of the bank are removed first, or a file from the row before, or the good one
        // from the start of the test, could be loaded in this row's place.
        std::filesystem::remove(Path("PartTwk.xml"));
        std::filesystem::remove(Path("PartTwk.zef"));
        if (!b.Xml.empty())
            WriteFile("PartTwk.xml", b.Xml);
        if (!b.Binary.empty())
            WriteFile("PartTwk.zef", b.Binary);
        ErrorReportCapture reports;
        EditorLogText log;
        EXPECT_FALSE(ZNLoadEditorParticleData()) << b.Name;
        EXPECT_TRUE(log.Has("Editor start-up: particle data did not load")) << b.Name << "\n" << log.Text();
    }
}

} // namespace
