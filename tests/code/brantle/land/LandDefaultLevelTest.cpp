// The levels and land pieces of the built data folder (made by tools/zeflevel.py from the
// descriptions in Data/Maps) load through the landscape entity from both file forms, with the
// frame properties, land code, spawn volumes and decorations their descriptions give them.
#include "tests/code/brantle/land/LandTestSupport.h"

#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandPieces.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/scene/data/refs/XGraphSet.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

const std::string kBuilt = ZEF_DATA_DIR;

std::string LandDefaultLevelReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Key(const char* code)
{
    uint32_t key = 0;
    std::memcpy(&key, code, 4);
    return key;
}

class DefaultLevel : public LandFixture
{
protected:
    DefaultLevel()
    {
        char folder[] = "/tmp/land_default_XXXXXX";
        m_CacheFolder = mkdtemp(folder) != nullptr ? folder : "";
        ZefSetUserFolderOverride(m_CacheFolder);
    }
    ~DefaultLevel() override
    {
        ZefSetUserFolderOverride("");
        for (const std::string& path : m_Copies)
            std::remove(path.c_str());
        if (!m_CacheFolder.empty())
            std::system(("rm -rf '" + m_CacheFolder + "'").c_str());
    }

    // Imports a built file under a level name of this process (tests run side by side).
    bool Import(const std::string& built)
    {
        const std::string bytes = LandDefaultLevelReadFile(kBuilt + "/" + built);
        if (bytes.empty())
            return false;
        std::error_code ignored;
        std::filesystem::create_directories("Maps", ignored);
        const std::string path = "Maps/D" + std::to_string(getpid()) + "_" + std::to_string(m_Copies.size()) + ".xan";
        std::ofstream(path, std::ios::binary) << bytes;
        m_Copies.push_back(path);
        m_Land->ClearLand();
        m_Builder->Reset();
        const int completed = m_LoadCompleted;
        SendText(gMsgLandImport, path.c_str());
        return m_LoadCompleted == completed + 1 && !LandLoadFailed();
    }

    LandFramePseudoEntity* Named(const char* name)
    {
        for (uint32_t i = 0; i < GetLandFrameCount(); ++i)
            if (std::strcmp(Frame(i)->GetFrame()->XNode::m_Name.c_str(), name) == 0)
                return Frame(i);
        return nullptr;
    }

    std::string m_CacheFolder;
    std::vector<std::string> m_Copies;
};

TEST_F(DefaultLevel, GreenhillLoadsWithItsFramesCodesSpawnVolumesAndDecorations)
{
    for (const char* file : {"Maps/Greenhill.xan", "Maps/Greenhill.xan.xml"}) {
        SCOPED_TRACE(file);
        m_Presentation = RecordingPresentation();
        ASSERT_TRUE(Import(file)) << m_Log.m_Text;
        ASSERT_EQ(GetLandFrameCount(), 6u);
        const LandscapeState& land = GetLandscapeState();

        LandFramePseudoEntity* bedrock = Named("PERM Bedrock");
        LandFramePseudoEntity* ice = Named("SLIPPY Ice Bridge");
        LandFramePseudoEntity* gate = Named("CODE GATE East Bridge");
        LandFramePseudoEntity* hill = Named("Main Hill");
        ASSERT_TRUE(bedrock && ice && gate && hill);
        EXPECT_TRUE(bedrock->GetFlags() & kLandFramePermanent);
        EXPECT_FALSE(hill->GetFlags() & (kLandFramePermanent | kLandFrameSlippy));
        EXPECT_TRUE(ice->GetFlags() & kLandFrameSlippy);
        EXPECT_EQ(hill->GetFrame()->m_Scale, (XVector3{8.0f, 8.0f, 8.0f}));

        // The east bridge is the one coded frame: a script can clear it by its code.
        ASSERT_EQ(land.CodeCount, 1u);
        EXPECT_EQ(land.CodeKeys[1], Key("GATE"));
        EXPECT_EQ(gate->GetCodeIndex(), 1u);
        EXPECT_EQ(land.LandRemaining[1], 10u * 2u * 4u);

        // Both team bases have a spawn volume above their hill; the others are unset.
        for (uint32_t team = 0; team < 2; ++team) {
            const SpawnVolume& volume = land.SpawnVolumes[team];
            EXPECT_EQ(volume.Centre.x, team == 0 ? -260.0f : 260.0f) << team;
            EXPECT_EQ(volume.Centre.y, 24.0f + 4.0f * 8.0f) << team;
            EXPECT_EQ(volume.HalfExtents.x, 2000.0f * 0.04f) << team;
        }
        // The other teams' volumes are the whole land.
        EXPECT_EQ(land.SpawnVolumes[2].Centre.x, 0.0f);
        EXPECT_GT(land.SpawnVolumes[2].HalfExtents.x, 260.0f);

        // Scenery: two trees, a signpost, a rock (an exclusion, which shows as a visible detail)
        // and the gate post; the signpost can be shot away; the lamp and the post are keyed.
        EXPECT_EQ(m_Presentation.m_Instances.size(), 4u);
        ASSERT_EQ(land.MortalDetails.size(), 1u);
        EXPECT_STREQ(land.MortalDetails[0]->GetResourceName().c_str(), "Scenery.Signpost");
        ASSERT_EQ(m_Presentation.m_Lights.size(), 1u);
        EXPECT_EQ(m_Presentation.m_Lights[0].Radius, 90.0f);
        ASSERT_EQ(land.KeyedDetails.size(), 2u);
        EXPECT_EQ(land.KeyedDetails[0]->GetKey(), Key("LAMP"));
        EXPECT_EQ(land.KeyedDetails[1]->GetKey(), Key("GATE"));
        // A decoration goes with the voxel it stands on: the voxel is solid.
        for (uint32_t i = 0; i < GetLandFrameCount(); ++i)
            for (const auto& detail : Frame(i)->GetDetails())
                EXPECT_TRUE(IsVoxelPresent(detail->GetVoxelId())) << detail->GetName().c_str();
    }
}

TEST_F(DefaultLevel, TheLandPiecesAreMeshesOfOneSolidFrameEach)
{
    const struct
    {
        const char* File;
        uint32_t Voxels;
    } pieces[] = {
        {"Objects/piece_girder_small.zef", 16 * 2 * 2}, {"Objects/piece_girder_large.zef", 32 * 2 * 2},
        {"Objects/piece_minefac_small.zef", 6 * 8 * 6}, {"Objects/piece_minefac_big.zef", 12 * 3 * 12},
        {"Objects/piece_telepad.zef", 4 * 1 * 4},
    };
    for (const auto& piece : pieces) {
        SCOPED_TRACE(piece.File);
        // A mesh file, as the game's mesh table loads it, whose load hook accepts it.
        const std::string bytes = LandDefaultLevelReadFile(kBuilt + "/" + piece.File);
        ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
        ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
        uint32_t written = 0;
        ASSERT_EQ(memory->Write(bytes.data(), uint32_t(bytes.size()), &written), S_OK);
        ASSERT_EQ(memory->Seek(0, kZefSeekSet, nullptr), S_OK);
        ASSERT_EQ(reader->SetStream(memory.Get()), S_OK);
        ZefObjectBase* object = nullptr;
        ASSERT_EQ(reader->ReadReference(&object, nullptr), S_OK) << m_Log.m_Text;
        ASSERT_NE(object, nullptr);
        ZefPtr<ZefObjectBase> held;
        held.Attach(object);
        ZefPtr<XGraphSet> mesh;
        ASSERT_EQ(object->QueryInterface(XGraphSet::kIid, mesh.PutVoid()), S_OK);
        EXPECT_EQ(RebuildPieceCornerCache(mesh.Get()), S_OK);
        LandFrameStore* frame = FindLandPieceFrame(mesh.Get());
        ASSERT_NE(frame, nullptr);
        // Its one frame builds as land of solid voxels.
        ZefPtr<LandFrameStore> root = MakeRoot("piece", {frame});
        m_Land->ClearLand();
        m_Builder->Reset();
        Build(root.Get());
        ASSERT_EQ(GetLandFrameCount(), 1u);
        EXPECT_EQ(Frame(0)->GetFrame()->m_SolidVoxelCount, piece.Voxels);
    }
    // A resource without one land frame is refused with a line saying so.
    ZefPtr<XGraphSet> empty(static_cast<XGraphSet*>(XGraphSet::sClass.CreateInstance()));
    EXPECT_EQ(RebuildPieceCornerCache(empty.Get()), E_FAIL);
    EXPECT_EQ(RebuildPieceCornerCache(nullptr), E_FAIL);
    EXPECT_NE(m_Log.m_Text.find("does not hold exactly one land frame"), std::string::npos) << m_Log.m_Text;
}

} // namespace
