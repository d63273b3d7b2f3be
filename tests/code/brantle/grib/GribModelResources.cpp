#include "tests/code/brantle/grib/GribModelResources.h"

#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/object/ZefCore.h"

#include <filesystem>
#include <set>

GribModelResources::GribModelResources(std::vector<Model> extra)
{
    extra.insert(extra.begin(), Model{"KQ.Grib", "kqgrib.zef", 47, 8});
    m_Grm = ZefGetGraphicalResourceManager();
    EXPECT_NE(m_Grm, nullptr);
    EXPECT_EQ(m_Grm->SetMaxInstances(kResourceKindMesh, 64), S_OK);
    EXPECT_EQ(m_Grm->Initialise(nullptr), S_OK);
    // The files are named by their places in the built data folder.
    std::vector<ZefMeshFileResourceRow> rows;
    std::set<uint8_t> sections;
    m_Files.reserve(extra.size());
    for (const Model& model : extra) {
        m_Files.push_back((std::filesystem::path(ZEF_DATA_DIR) / "Objects" / model.File).string());
        // The Grib's instances have their own shapes, as the game's table gives them, so that one
        // Grib's gloves stay on its hands.
        const uint16_t own = std::string(model.Name) == "KQ.Grib" ? XMeshResource::kFlagPrivateShaders : 0;
        const uint16_t flags =
            model.MeshFlags >= 0 ? uint16_t(model.MeshFlags) : uint16_t(XMeshResource::kFlagLit | own);
        rows.push_back({model.Name, model.Section, model.Bin, m_Files.back().c_str(), flags, nullptr});
        sections.insert(model.Section);
    }
    EXPECT_EQ(m_Grm->RegisterMeshFileResources(rows.data(), uint32_t(rows.size())), S_OK);
    for (uint8_t section : sections)
        EXPECT_EQ(m_Grm->LoadSection(section), S_OK);
}

GribModelResources::~GribModelResources()
{
    EXPECT_EQ(m_Grm->Shutdown(), S_OK);
    EXPECT_EQ(ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid), S_OK);
    if (XResourceManager* files = ZefGetResourceManager())
        (void)files->Purge(true); // what is still held stays until the program ends
}
