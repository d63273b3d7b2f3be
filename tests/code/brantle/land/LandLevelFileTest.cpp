// Level landscapes (".xan") written by the independent Python writer of tools/ (binary object file
// and XML archive) load into the same voxels; the shading cache is written into the user's cache
// folder, reused exactly on a second start and rebuilt when it does not fit; hostile files and
// paths give one clear error and still end the import with "Land.LoadCompleted".
#include "tests/code/brantle/land/LandTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandShadingCache.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "code/brantle/land/RunLengthCursor.h"
#include "code/brantle/land/VoxelColumnGrid.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "tests/support/RequireTool.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <tuple>
#include <unistd.h>

namespace {

// A file that can't be opened reads as an empty string, because the failed stream yields no
// characters. Callers therefore check for emptiness before they rely on the bytes, as with the
// .expected list and the cache.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are on disk before the next import reads them.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each test writes its levels with MakeLevels, loads them with Import and then compares the live
// frames, the builder's count of lit chunks and the cache file. The level files lie under the
// working directory, the caches in a temporary folder of the fixture's own, so a test never starts
// with a cache left by another.
class LandLevelFile : public LandFixture
{
protected:
    LandLevelFile()
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Every test process has its own level names (ctest runs tests side by side in one folder).
        m_Name = std::string("T") + test->name() + std::to_string(getpid());
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/land_cache_XXXXXX";
        m_CacheFolder = mkdtemp(folder) != nullptr ? folder : "";
        ZefSetUserFolderOverride(m_CacheFolder);
    }
    ~LandLevelFile() override
    {
        // The override is lifted before the folder it names is deleted.
        ZefSetUserFolderOverride("");
        for (const char* suffix : {".xan", "Xml.xan"})
            std::remove(("Maps/" + m_Name + suffix).c_str());
        std::remove((m_Name + ".expected").c_str());
        if (!m_CacheFolder.empty())
            std::system(("rm -rf '" + m_CacheFolder + "'").c_str());
    }

    // The script gets the working directory as its output folder. The tests then expect
    // Maps/<name>.xan, Maps/<name>Xml.xan and <name>.expected there. Any exit status but 0 counts
    // as failure.
    bool MakeLevels()
    {
        const std::string command = std::string("python3 ") + ZEF_SOURCE_DIR +
                                    "/tests/code/brantle/land/make_levels.py " + ZEF_SOURCE_DIR + " . " + m_Name;
        return std::system(command.c_str()) == 0;
    }
    // Clearing the land and the builder first makes the frame and lit counts afterwards belong to
    // this import alone. Callers check results straight after SendText, so the import has to run
    // to its end inside that call. The tests install m_Light before calling this, so they also
    // depend on it surviving Reset.
    void Import(const std::string& level)
    {
        m_Land->ClearLand();
        m_Builder->Reset();
        const std::string path = "Maps/" + level + ".xan";
        SendText(gMsgLandImport, path.c_str());
    }
    // Holds for the DAY time of day only; the NIGHT test puts its path together itself.
    std::string CachePath(const std::string& level) { return m_CacheFolder + "/" + level + "DAY.csh"; }

    // Fills every lit chunk's shading arrays with values of its own.
    void LightChunksRecognisably()
    {
        m_Builder->m_Light = [](PC_LandChunk* chunk) {
            // The seed comes from the chunk's base alone, so lighting the same level again gives
            // the same arrays, which the rebuild test needs. Base (0, 0, 0) gives seed 1: shadow
            // words 1000 and 1001, voxel ids 1 and 2, and one point light id, 7. Base (1, 0, 0)
            // gives seed 2: three shadow words, three voxel ids and no point light id.
            const uint32_t seed = chunk->m_BaseX + 10u * chunk->m_BaseY + 100u * chunk->m_BaseZ + 1;
            uint32_t* shadow = chunk->m_ShadowCache.Edit(seed % 5 + 1);
            for (uint32_t i = 0; i < seed % 5 + 1; ++i)
                shadow[i] = seed * 1000 + i;
            uint16_t* ids = chunk->m_ShadingVoxelIds.Edit(seed % 3 + 1);
            for (uint32_t i = 0; i < seed % 3 + 1; ++i)
                ids[i] = uint16_t(seed + i);
            // An even seed asks for length 0, so the cache has to carry empty arrays as well as
            // filled ones.
            uint16_t* points = chunk->m_PointLightShadingVoxelIds.Edit(seed % 2);
            for (uint32_t i = 0; i < seed % 2; ++i)
                points[i] = uint16_t(7 * seed);
        };
    }
    // Every chunk's shading arrays, in cache order.
    std::vector<std::vector<uint32_t>> ShadingArrays()
    {
        std::vector<std::vector<uint32_t>> all;
        for (uint32_t f = 0; f < GetLandFrameCount(); ++f)
            for (uint32_t c = 0; c < Frame(f)->GetFrame()->GetChildCount(); ++c) {
                const PC_LandChunk* chunk = Frame(f)->GetChunk(c);
                std::vector<uint32_t> v;
                for (uint32_t i = 0; i < chunk->m_ShadowCache.GetCount(); ++i)
                    v.push_back(chunk->m_ShadowCache[i]);
                // The separator keeps the array boundaries in the comparison: without it, a value
                // that moved from the end of one array to the start of the next would go
                // unnoticed. The 16-bit ids can't equal it, nor can the small shadow words the
                // tests write.
                v.push_back(0xFFFFFFFF);
                for (uint32_t i = 0; i < chunk->m_PointLightShadingVoxelIds.GetCount(); ++i)
                    v.push_back(chunk->m_PointLightShadingVoxelIds[i]);
                v.push_back(0xFFFFFFFF);
                for (uint32_t i = 0; i < chunk->m_ShadingVoxelIds.GetCount(); ++i)
                    v.push_back(chunk->m_ShadingVoxelIds[i]);
                all.push_back(v);
            }
        return all;
    }

    std::string m_Name;
    std::string m_CacheFolder;
};

TEST_F(LandLevelFile, LevelsFromThePythonWriterLoadWithTheirVoxels)
{
    ZEF_REQUIRE(MakeLevels(), "python3 could not write the test levels");
    std::set<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>> expected;
    std::istringstream lines(ReadFile(m_Name + ".expected"));
    uint32_t f, x, y, z, m;
    // Each line holds frame, x, y, z and material. Reading stops at the end of the text or at the
    // first group that isn't five numbers.
    while (lines >> f >> x >> y >> z >> m)
        expected.insert({f, x, y, z, m});
    ASSERT_FALSE(expected.empty());

    std::vector<std::vector<uint32_t>> runs, grids;
    for (const std::string& level : {m_Name, m_Name + "Xml"}) {
        SCOPED_TRACE(level);
        // The counter runs on over the whole test, so only its increase by one tells that this
        // import completed once.
        const int completed = m_LoadCompleted;
        Import(level);
        EXPECT_EQ(m_LoadCompleted, completed + 1);
        EXPECT_FALSE(LandLoadFailed()) << m_Log.m_Text;
        ASSERT_EQ(GetLandFrameCount(), 2u) << m_Log.m_Text; // the empty wrapper is dropped
        for (uint32_t index = 0; index < 2; ++index) {
            LandFramePseudoEntity* frame = Frame(index);
            const PC_LandFrame& live = *frame->GetFrame();
            for (z = 0; z < live.m_ZSize; ++z)
                for (x = 0; x < live.m_XSize; ++x)
                    for (y = 0; y < live.m_YSize; ++y) {
                        // Ids run along y first, then x, then z. In a frame with x size 3 and y
                        // size 2, voxel (1, 1, 1) is base + 1 + 2 * (1 + 3 * 1), which is base +
                        // 9.
                        const VoxelId id = VoxelId(frame->GetBaseVoxelId() + y + live.m_YSize * (x + live.m_XSize * z));
                        const bool solid = IsVoxelPresent(id);
                        const uint32_t material = frame->GetVoxelMaterial(id) & 0x3F;
                        // The material is part of the key, so a solid voxel with another material
                        // than the listed one isn't found and fails.
                        EXPECT_EQ(solid, expected.count({index, x, y, z, material}) == 1)
                            << "frame " << index << " voxel " << x << "," << y << "," << z;
                    }
            // Two entries are added per level: 0 and 1 are the frames of the binary file, 2 and 3
            // those of the XML file.
            runs.emplace_back(live.m_RLEVoxelData.GetData(),
                              live.m_RLEVoxelData.GetData() + live.m_RLEVoxelData.GetCount());
            grids.emplace_back(live.m_SecondTextureBitArray.GetData(),
                               live.m_SecondTextureBitArray.GetData() + live.m_SecondTextureBitArray.GetCount());
        }
        EXPECT_EQ(Frame(0)->GetFlags() & (kLandFrameSlippy | kLandFramePermanent | kLandFrameCastsShadows |
                                          kLandFrameHeightMap | kLandFrameEdgeOffsets),
                  kLandFrameSlippy | kLandFramePermanent | kLandFrameCastsShadows | kLandFrameHeightMap |
                      kLandFrameEdgeOffsets);
        EXPECT_EQ(Frame(1)->GetFlags() & (kLandFramePermanent | kLandFrameCastsShadows), 0);
        EXPECT_EQ(Frame(0)->GetFrame()->m_PeturbCliffs, 0.1f);
        EXPECT_EQ(Frame(1)->GetFrame()->m_Scale, (XVector3{10.0f, 10.0f, 10.0f}));
        ASSERT_EQ(Frame(0)->GetDetails().size(), 1u);
        EXPECT_EQ(std::string(Frame(0)->GetDetails()[0]->GetResourceName().c_str()), "Pirate_Tree");
        // This holds on the second pass too, so no detail of the first level may remain in the
        // list.
        EXPECT_EQ(GetLandscapeState().MortalDetails.size(), 1u);
        ASSERT_EQ(Frame(1)->GetDetails().size(), 1u);
        // The id is compared relative to the frame's base, because the frames of a level share one
        // range of ids.
        EXPECT_EQ(Frame(1)->GetDetails()[0]->GetVoxelId(), VoxelId(Frame(1)->GetBaseVoxelId() + 3));
        // The bound hierarchy: both frames' records (the wrapper holds one store: no group).
        EXPECT_EQ(GetLandscapeState().Bounds.size(), 2u);
    }
    // Both forms of the file give the same runs and corner grids.
    EXPECT_EQ(runs[0], runs[2]);
    EXPECT_EQ(runs[1], runs[3]);
    EXPECT_EQ(grids[0], grids[2]);
}

TEST_F(LandLevelFile, ASecondStartReusesTheShadingCacheExactly)
{
    ZEF_REQUIRE(MakeLevels(), "python3 could not write the test levels");
    // Has to come before the import, since chunks are lit while the level loads.
    LightChunksRecognisably();
    Import(m_Name);
    EXPECT_GT(m_Builder->m_LitChunks, 0u);
    const std::string cache = ReadFile(CachePath(m_Name));
    ASSERT_FALSE(cache.empty()) << "no cache at " << CachePath(m_Name);
    const auto lit = ShadingArrays();

    m_Builder->Reset(); // also forgets the lit count
    Import(m_Name);
    // Equal arrays alone would prove little, because lighting again gives the same values. The
    // zero count shows that they came from the cache.
    EXPECT_EQ(m_Builder->m_LitChunks, 0u);
    EXPECT_EQ(ShadingArrays(), lit);
    EXPECT_EQ(ReadFile(CachePath(m_Name)), cache);
    // Another time of day has a cache of its own.
    ASSERT_EQ(ZNSetDataString("Land.TimeOfDay", "NIGHT"), S_OK);
    Import(m_Name);
    EXPECT_GT(m_Builder->m_LitChunks, 0u);
    // The test's lighting ignores the time of day, so the new file must match the DAY file byte
    // for byte.
    EXPECT_EQ(ReadFile(m_CacheFolder + "/" + m_Name + "NIGHT.csh"), cache);
}

TEST_F(LandLevelFile, ACacheThatDoesNotFitIsRebuilt)
{
    ZEF_REQUIRE(MakeLevels(), "python3 could not write the test levels");
    LightChunksRecognisably();
    Import(m_Name);
    const std::string good = ReadFile(CachePath(m_Name));
    const auto lit = ShadingArrays();
    // Guards the subtractions and the byte edits below, which need a file of some length.
    ASSERT_GT(good.size(), 16u);
    std::string hugeCount = good;
    // Read as a little-endian 32-bit count, these bytes make at least 0xF0F0F0, or 15790320,
    // whatever the fourth byte holds.
    hugeCount[0] = hugeCount[1] = hugeCount[2] = '\xF0';
    const struct
    {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"truncated", good.substr(0, good.size() - 4)},
        {"cut inside a word", good.substr(0, good.size() - 2)},
        {"oversized", good + std::string(4, '\0')},
        {"a count larger than the file", hugeCount},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Overwrites the good cache that the pass before left behind, so each case starts from its
        // own damaged file.
        WriteFile(CachePath(m_Name), c.Bytes);
        Import(m_Name);
        EXPECT_GT(m_Builder->m_LitChunks, 0u);
        EXPECT_EQ(ShadingArrays(), lit);
        // The rejected file must also be replaced on disk, with the same bytes as the first time.
        EXPECT_EQ(ReadFile(CachePath(m_Name)), good);
    }
}

TEST_F(LandLevelFile, RefusedPathsAndFilesFailCleanlyAndStillCompleteTheImport)
{
    ZEF_REQUIRE(MakeLevels(), "python3 could not write the test levels");
    const std::string xan = ReadFile("Maps/" + m_Name + ".xan");
    const std::string bad = "Maps/" + m_Name + "Bad.xan";
    // The byte strings with zeros in them pass their length, since a std::string made from a bare
    // literal would end at the first zero. The pieces of the forged header add up to 8 + 16 + 12 +
    // 28 = 64 bytes, the length that the case before it cuts off.
    const struct
    {
        const char* Name;
        std::string Path;
        std::string Bytes; // written to the path when not empty
    } cases[] = {
        {"missing file", "Maps/NoSuchLevel" + m_Name + ".xan", ""},
        {"parent folder", "Maps/../" + m_Name + ".xan", ""},
        {"absolute path", "/etc/" + m_Name + ".xan", ""},
        {"no Maps folder", m_Name + ".xan", ""},
        {"blank in the name", "Maps/a b.xan", ""},
        {"truncated object file", bad, xan.substr(0, xan.size() / 2)},
        {"header only", bad, xan.substr(0, 64)},
        {"counts larger than the file", bad,
         std::string("MOIK\0\0\0\x02", 8) + std::string(16, '\0') +
             std::string("\xff\xff\xff\x0f\xff\xff\xff\x0f\x01\0\0\0", 12) + std::string(28, '\0')},
        {"not an object file", bad, "this is no level"},
        {"XML of another root", bad,
         "<?xml version='1.0' ?>\n<zefArchive><zefObjects><XNode id='a'/></zefObjects></zefArchive>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cases without bytes only send their path, so nothing is written outside the Maps folder.
        if (!c.Bytes.empty())
            WriteFile(c.Path, c.Bytes);
        m_Land->ClearLand();
        m_Log.m_Text.clear();
        const int completed = m_LoadCompleted;
        // Sent directly, because Import would add "Maps/" and ".xan" and so turn the paths under
        // test into others.
        SendText(gMsgLandImport, c.Path.c_str());
        EXPECT_EQ(m_LoadCompleted, completed + 1);
        EXPECT_TRUE(LandLoadFailed());
        int32_t failed = 0;
        EXPECT_EQ(ZNGetDataInt("Land.LoadFailed", &failed), S_OK);
        EXPECT_EQ(failed, 1);
        EXPECT_NE(m_Log.m_Text.find("***Error"), std::string::npos) << m_Log.m_Text;
        EXPECT_EQ(GetLandFrameCount(), 0u);
    }
    // The destructor doesn't know this name, so the file is removed here.
    std::remove(bad.c_str());
    // A text that names no ".xan" builds nothing but is no failure.
    const int completed = m_LoadCompleted;
    SendText(gMsgLandImport, "Maps/Quarry.txt");
    EXPECT_EQ(m_LoadCompleted, completed + 1);
    // The last case above left the failure flag set, so this also shows that a new import message
    // resets it.
    EXPECT_FALSE(LandLoadFailed());
    // Upper-case extensions import.
    WriteFile("Maps/" + m_Name + "Up.XAN", xan);
    SendText(gMsgLandImport, ("Maps/" + m_Name + "Up.XAN").c_str());
    std::remove(("Maps/" + m_Name + "Up.XAN").c_str());
    EXPECT_FALSE(LandLoadFailed()) << m_Log.m_Text;
    // No ClearLand is needed before this import: the refused files and the .txt path built no
    // frames, so both counted here are its own.
    EXPECT_EQ(GetLandFrameCount(), 2u);
}

} // namespace
