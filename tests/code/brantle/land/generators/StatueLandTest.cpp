// The statue-defence landscape: the allied groups counted from the match set-up, the hub set's
// name, and a hub with one island per group named as the groups' team bases.
#include "tests/code/brantle/land/generators/GeneratorTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/land/generators/PieceSetFile.h"
#include "code/brantle/land/generators/RandomLandGenerators.h"
#include "code/brantle/land/generators/StatueDefendLandscapeGeneratorService.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Exercises the statue-defence generator: how it counts groups, names its hub set and builds land,
// run directly and through the random-land service. The fixture makes a temporary folder and
// registers a match set-up record; tests that build land then write small binary piece sets there,
// point the piece set folder at it and set the theme and teams. The generator under test, the
// theme, the set-up and the folder are reached through global lookups, so a test puts them in
// place before it finalises the landscape. A network-log double records the draws, letting one
// test compare the order in which they are logged.
constexpr uint32_t kIsle = 0x454C5349u; // "ISLE"

class StatueLand : public GeneratorFixture
{
protected:
    StatueLand()
    {
        // mkdtemp rewrites the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char folder[] = "/tmp/statue_land_XXXXXX";
        // An empty string marks a folder that could not be made; the destructor tests for it.
        // Otherwise the trailing slash lets file names be appended directly.
        m_Folder = mkdtemp(folder) != nullptr ? std::string(folder) + "/" : "";
        m_Init = ZefPtr<GameInitData>(static_cast<GameInitData*>(GameInitData::sClass.CreateInstance()));
        // An ASSERT_ macro returns from its function and does not compile in a constructor, so a
        // failed registration is recorded here and the test goes on.
        EXPECT_EQ(m_Data->AddResource(XString("GM.GameInitData"), m_Init.Get(), 14, 0), S_OK);
    }
    ~StatueLand() override
    {
        if (!m_Folder.empty())
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }
    // Serialises the set into memory, then copies the bytes to the .xts file of that name. A
    // failed ASSERT_ returns from this helper alone: the failure is recorded, but the caller
    // carries on.
    void WriteSet(const std::string& name, ZNTemplateSet* set)
    {
        ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
        {
            ZefPtr<XBinaryObjectOut> out(XBinaryObjectOut::Create());
            ASSERT_EQ(out->SetStream(memory.Get()), S_OK);
            ASSERT_EQ(out->WriteReference(set, nullptr), S_OK);
        }
        void* data = nullptr;
        uint32_t capacity = 0;
        ASSERT_EQ(memory->GetBuffer(&data, &capacity), S_OK);
        // The length comes from GetSize, not from the capacity that GetBuffer gave. The stream is
        // a temporary, so the file is flushed and closed at the end of this statement, before a
        // generator opens it.
        std::ofstream(m_Folder + name + ".xts", std::ios::binary)
            .write(static_cast<const char*>(data), std::streamsize(memory->GetSize()));
    }
    // Sets the teams of the match set-up the data holds (and of the test's own record).
    void SetTeams(uint32_t teams, std::initializer_list<uint32_t> groups)
    {
        // The record the data manager hands out may be another object than m_Init. Both are
        // written, so a test that passes m_Init and a landscape that looks the record up see the
        // same teams.
        XContainer* held = nullptr;
        ASSERT_EQ(ZNGetDataContainer("GM.GameInitData", &held), S_OK);
        for (GameInitData* init : {m_Init.Get(), static_cast<GameInitData*>(held)})
            SetTeamsOf(init, teams, groups);
    }
    // Writes the groups to T1, T2, T3 and T4 in list order. The list may hold at most four
    // entries; with fewer, the later fields keep their old values.
    static void SetTeamsOf(GameInitData* init, uint32_t teams, std::initializer_list<uint32_t> groups)
    {
        init->m_NumberOfTeams = teams;
        uint32_t* fields[4] = {&init->m_T1_AlliedGroup, &init->m_T2_AlliedGroup, &init->m_T3_AlliedGroup,
                               &init->m_T4_AlliedGroup};
        uint32_t n = 0;
        for (uint32_t g : groups)
            *fields[n++] = g;
    }

    // A hub with four island connectors for three groups in every size, and a one-connector island.
    void WriteHubAndIslandSets()
    {
        // The hub's tags are kIsle with the top bit set and the island's is plain kIsle, so the
        // two sides of a joint differ in that bit alone. The connectors sit 3 units out on the two
        // axes, a quarter turn apart.
        ZefPtr<ZNTemplate> hub = MakeTemplate("Hub", 2.0f, true,
                                              {{0x80000000u | kIsle, {3.0f, 0, 0}, 0.0f},
                                               {0x80000000u | kIsle, {0, 0, 3.0f}, -1.5707964f},
                                               {0x80000000u | kIsle, {-3.0f, 0, 0}, 3.1415927f},
                                               {0x80000000u | kIsle, {0, 0, -3.0f}, 1.5707964f}});
        ZefPtr<ZNTemplate> island = MakeTemplate("Island", 2.0f, false, {{kIsle, {-3.0f, 0, 0}, 0.0f}});
        // The size is drawn from the seed, so the same hub is written under the three size names
        // and whichever is drawn can be loaded.
        for (const char* size : {"Large", "Medium", "Small"})
            WriteSet(std::string("CAMELOTStatue") + size + "Hubs3p", MakeSet({hub.Get()}).Get());
        WriteSet("CAMELOTStatueIslands", MakeSet({island.Get()}).Get());
    }
    // The hub and the islands of groups 0, 2 and 3, named as their team bases.
    static void ExpectTeamBases(const LandFrameStore* root)
    {
        ASSERT_EQ(root->GetChildCount(), 4u);
        // The hub comes first with number 4, one past the highest group. The islands follow in
        // rising group order; group 1 has none because no team belongs to it.
        const char* names[4] = {"TEAMBASE4", "TEAMBASE0 CODE TM00", "TEAMBASE2 CODE TM02", "TEAMBASE3 CODE TM03"};
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_STREQ(static_cast<const LandFrameStore*>(root->GetChild(i))->m_Name.c_str(), names[i]);
    }

    std::string m_Folder;
    ZefPtr<GameInitData> m_Init;
};

// The network debug log's typed lines while the test runs.
class StatueNetLog final : public ZNNetworkLog
{
public:
    // Installs itself as the network log for its lifetime. The destructor sets null and does not
    // bring back an earlier log, so two of these must not overlap.
    StatueNetLog() { ZNSetNetworkLog(this); }
    ~StatueNetLog() { ZNSetNetworkLog(nullptr); }
    void WriteLogLine(const char*, int32_t, const char* text, bool) override { Lines.push_back(text); }
    void Log(const char*, int32_t, const char* text) override { Lines.push_back(text); }
    // Integer lines keep their source, line and value because the draws are compared as whole
    // strings; the float, vector and string lines keep the text alone.
    void LogUnsigned(const char* source, int32_t line, const char* text, uint32_t value, bool) override
    {
        Lines.push_back(std::string(source) + ":" + std::to_string(line) + " " + text + " " + std::to_string(value));
    }
    void LogInt(const char* source, int32_t line, const char* text, int32_t value, bool) override
    {
        Lines.push_back(std::string(source) + ":" + std::to_string(line) + " " + text + " " + std::to_string(value));
    }
    void LogFloat(const char*, int32_t, const char* text, float, bool) override { Lines.push_back(text); }
    void LogVector(const char*, int32_t, const char* text, const XVector3&, bool) override { Lines.push_back(text); }
    void LogString(const char*, int32_t, const char* text, const char*, bool) override { Lines.push_back(text); }
    std::vector<std::string> Lines;
};

TEST_F(StatueLand, AlliedGroupsAreCountedFromTheTeamsPresent)
{
    struct Case
    {
        uint32_t Teams;
        std::initializer_list<uint32_t> Groups;
        uint32_t Count;
        uint8_t Flags; // bit k: group k
    };
    // Teams says how many entries of Groups are present: {3, {2, 2, 0, 3}} sees groups 2 and 0, so
    // the count is 2 and the mask 4 + 1 = 0x5. One team still counts the first two entries, giving
    // 0x5 for {0, 2}. Groups above 3 fold onto their low two bits: 9, 6, 7, 4 become 1, 2, 3, 0,
    // which is 0xF.
    const Case cases[] = {
        {2, {0, 0, 3, 3}, 1, 0x1}, {2, {0, 1, 3, 3}, 2, 0x3}, {3, {0, 1, 2, 3}, 3, 0x7}, {4, {0, 1, 2, 3}, 4, 0xF},
        {4, {1, 1, 1, 1}, 1, 0x2}, {3, {2, 2, 0, 3}, 2, 0x5}, {1, {0, 2, 3, 3}, 2, 0x5}, {4, {9, 6, 7, 4}, 4, 0xF},
    };
    for (const Case& c : cases) {
        SetTeams(c.Teams, c.Groups);
        StatueDefendLandscapeGeneratorService generator;
        EXPECT_EQ(generator.CountAlliedGroups(*m_Init), c.Count) << c.Teams;
        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ(generator.HasGroup(k), ((c.Flags >> k) & 1) != 0) << c.Teams << " " << k;
    }
}

TEST_F(StatueLand, HubSetNamesFollowSizeGroupsAndRope)
{
    // Sizes 0, 1 and 2 read Large, Medium and Small. One group adds no suffix, while three or four
    // add "3p" or "4p", and the rope flag puts NROPE last.
    EXPECT_EQ(StatueDefendLandscapeGeneratorService::HubSetName("WILDWEST", 0, 1, false), "WILDWESTStatueLargeHubs");
    EXPECT_EQ(StatueDefendLandscapeGeneratorService::HubSetName("CAMELOT", 1, 4, false), "CAMELOTStatueMediumHubs4p");
    EXPECT_EQ(StatueDefendLandscapeGeneratorService::HubSetName("BUILDING", 2, 3, true),
              "BUILDINGStatueSmallHubs3pNROPE");
}

TEST_F(StatueLand, AHubGetsOneIslandPerAlliedGroupNamedAsItsTeamBase)
{
    WriteHubAndIslandSets();
    SetPieceSetFolder(m_Folder.c_str());
    ASSERT_EQ(ZNSetDataString("Land.Theme", "CAMELOT"), S_OK);
    // Three teams in groups 0, 2 and 3; the fourth entry lies beyond the team count, so it adds
    // nothing.
    SetTeams(3, {0, 2, 3, 0});
    // Constructing the generator is enough to make it the current landscape: nothing else here
    // hands it to the two calls below.
    StatueDefendLandscapeGeneratorService generator;
    generator.Seed(4);
    GenerateCurrentLandscape();
    EXPECT_EQ(generator.GetGeneratorRoot(), nullptr); // Generate does nothing
    FinaliseCurrentLandscape();
    ASSERT_FALSE(generator.HasFailed()) << generator.GetHubSetName();
    EXPECT_NE(generator.GetHubSetName().find("Hubs3p"), std::string::npos);
    const LandFrameStore* root = generator.GetGeneratorRoot();
    ASSERT_NE(root, nullptr);
    ExpectTeamBases(root);
    EXPECT_GT(m_Heightmap->GetHeight(50, 50), 0.0f);

    // Without its sets (another size of group) the landscape is empty.
    SetTeams(2, {0, 1, 0, 0});
    // The newer generator becomes the current one although the first is still alive. Two groups
    // need a hub set that was not written, as the folder holds hubs for three.
    StatueDefendLandscapeGeneratorService missing;
    FinaliseCurrentLandscape();
    EXPECT_TRUE(missing.HasFailed());
    EXPECT_EQ(missing.GetGeneratorRoot(), nullptr);
}

} // namespace

namespace {

TEST_F(StatueLand, TheMatchBuildsItsLandFromTheStatueLandscapeMadeCurrentForTheLevel)
{
    WriteHubAndIslandSets();
    SetPieceSetFolder(m_Folder.c_str());
    ASSERT_EQ(ZNSetDataString("Land.Theme", "CAMELOT"), S_OK);
    SetTeams(3, {0, 2, 3, 0});
    InstallRandomLandGenerators();
    // As the level's set-up leaves it: made current, seeded and run (which builds nothing).
    StatueDefendLandscapeGeneratorService generator;
    generator.Seed(4);
    GenerateCurrentLandscape();
    ZefPtr<LandFrameStore> root;
    root.Attach(GetLandGenerators()->GenerateRandomLand());
    EXPECT_EQ(GetCurrentLandscapeGenerator(), &generator) << "no theme generator took its place";
    EXPECT_TRUE(generator.IsFinalised());
    ASSERT_NE(root.Get(), nullptr);
    // The same pointer, not an equal tree: the match is handed the root that the generator itself
    // holds.
    EXPECT_EQ(root.Get(), generator.GetGeneratorRoot());
    ExpectTeamBases(root.Get());
    const float* heights = nullptr;
    EXPECT_TRUE(GetLandGenerators()->GetGeneratedHeightmap(&heights, nullptr)) << "the hills under the pieces";
    // Asked again, the finalised landscape is not assembled twice.
    ZefPtr<LandFrameStore> again;
    again.Attach(GetLandGenerators()->GenerateRandomLand());
    EXPECT_EQ(again.Get(), root.Get());
    // The generator is a local of this test, so ending the generation must leave it alone and
    // still current.
    GetLandGenerators()->FinishGeneration();
    EXPECT_EQ(GetCurrentLandscapeGenerator(), &generator) << "the level's generator is the level's to free";
}

// Started without the front end nothing is current: a level whose record asks for statue land
// gets it assembled by the match from its own draw, the same from the same logic seed; any other
// level gets the theme's random land.
TEST_F(StatueLand, AMatchWithoutTheFrontEndAssemblesTheStatueLandItsLevelAsksFor)
{
    WriteHubAndIslandSets();
    SetPieceSetFolder(m_Folder.c_str());
    ASSERT_EQ(ZNSetDataString("Land.Theme", "CAMELOT"), S_OK);
    SetTeams(3, {0, 2, 3, 0});
    ZefPtr<ZNFE_LevelDetails> statue(static_cast<ZNFE_LevelDetails*>(ZNFE_LevelDetails::sClass.CreateInstance()));
    statue->m_Level_Type = kLT_MultiplayerDefend;
    statue->m_Theme_Type = kTT_Camelot;
    // The two records differ in the preview type alone: an image preview leads to statue land, a
    // generated preview to the theme's random land.
    statue->m_Preview_Type = kPT_ImagePreview;
    ZefPtr<ZNFE_LevelDetails> random(static_cast<ZNFE_LevelDetails*>(ZNFE_LevelDetails::sClass.CreateInstance()));
    random->m_Level_Type = kLT_MultiplayerDefend;
    random->m_Theme_Type = kTT_Camelot;
    random->m_Preview_Type = kPT_GeneratePreview;
    ASSERT_EQ(m_Data->AddResource(XString("Level.Statue"), statue.Get(), 14, 0), S_OK);
    ASSERT_EQ(m_Data->AddResource(XString("Level.Random"), random.Get(), 14, 0), S_OK);
    // The value is the name of a level record, so changing this string further down is enough to
    // switch levels.
    ASSERT_EQ(m_Data->AddResource(XString("ZND.Level.Current"), "Level.Statue", 14, 0), S_OK);
    InstallRandomLandGenerators();
    ASSERT_EQ(GetCurrentLandscapeGenerator(), nullptr);
    std::vector<std::string> hubs;
    for (int run = 0; run < 2; ++run) {
        // Seeded again for each run, since the first run's draws move the generator on and the
        // second would otherwise start elsewhere.
        ZefLogicRandomSeed(77);
        ZefPtr<LandFrameStore> root;
        root.Attach(GetLandGenerators()->GenerateRandomLand());
        const auto* built = dynamic_cast<const StatueDefendLandscapeGeneratorService*>(GetCurrentLandscapeGenerator());
        ASSERT_NE(built, nullptr);
        ASSERT_NE(root.Get(), nullptr);
        ExpectTeamBases(root.Get());
        // Taken before FinishGeneration, after which no generator is current and this pointer must
        // not be used.
        hubs.push_back(built->GetHubSetName());
        GetLandGenerators()->FinishGeneration();
        EXPECT_EQ(GetCurrentLandscapeGenerator(), nullptr);
    }
    EXPECT_EQ(hubs[0], hubs[1]);

    ASSERT_EQ(ZNSetDataString("ZND.Level.Current", "Level.Random"), S_OK);
    ZefPtr<LandFrameStore> theme;
    theme.Attach(GetLandGenerators()->GenerateRandomLand());
    // The cast gives null both for a generator of another class and for none at all; either
    // satisfies this check.
    EXPECT_EQ(dynamic_cast<const StatueDefendLandscapeGeneratorService*>(GetCurrentLandscapeGenerator()), nullptr);
    GetLandGenerators()->FinishGeneration();
}

TEST_F(StatueLand, EveryDrawAndTheChosenSizeGoToTheNetworkLog)
{
    WriteHubAndIslandSets();
    SetPieceSetFolder(m_Folder.c_str());
    ASSERT_EQ(ZNSetDataString("Land.Theme", "CAMELOT"), S_OK);
    SetTeams(3, {0, 2, 3, 0});
    StatueDefendLandscapeGeneratorService generator;
    generator.Seed(4);
    // Drawn before the log exists, so it leaves no line; the same seed must give the same number
    // again below.
    const uint32_t first = generator.Random();
    StatueNetLog log;
    generator.Seed(4);
    EXPECT_EQ(generator.Random(), first);
    ASSERT_EQ(log.Lines.size(), 1u);
    // The source name and line number are part of the expected text, so these strings have to
    // agree with what the generators pass to the log.
    EXPECT_EQ(log.Lines[0], "RandomLandGeneratorService:59 RLG " + std::to_string(first));
    log.Lines.clear();
    generator.Seed(4);
    FinaliseCurrentLandscape();
    ASSERT_FALSE(generator.HasFailed());
    ASSERT_GE(log.Lines.size(), 3u);
    EXPECT_EQ(log.Lines[0], "RandomLandGeneratorService:59 RLG " + std::to_string(first));
    // The size is the first draw modulo 3: a draw of 7 would be logged as size 1.
    EXPECT_EQ(log.Lines[1], "StatueDefendLandscapeGeneratorService:138 "
                            "StatueDefendLandscapeGeneratorService::FinaliseLandscape size " +
                                std::to_string(first % 3u));
    EXPECT_EQ(log.Lines[2], "StatueDefendLandscapeGeneratorService:139 Random land random= " + std::to_string(first));
    // After the three fixed lines only draws may follow; rfind from position 0 returning 0 means
    // that the line starts with this text.
    for (size_t i = 3; i < log.Lines.size(); ++i)
        EXPECT_EQ(log.Lines[i].rfind("RandomLandGeneratorService:59 RLG ", 0), 0u) << log.Lines[i];
}

} // namespace
