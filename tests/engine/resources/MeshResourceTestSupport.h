#pragma once
// A graphical resource manager with a fresh data folder for mesh files: models are saved into the
// folder and registered from file rows, as the game registers its meshes.
#include "tests/engine/resources/GraphicalResourceTestSupport.h"
#include "tests/engine/resources/MeshTestSupport.h"

#include "engine/render/resources/XResourceManager.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace meshtest {

class MeshResourceTest : public grmtest::GrmTest
{
protected:
    static constexpr SectionId kSection = 30;
    static constexpr SceneBinIndex kBin = 5;

    void SetUp() override
    {
        GrmTest::SetUp();
        char pattern[] = "/tmp/zef_meshes_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = std::string(pattern) + "/";
        ASSERT_EQ(Grm->SetMaxInstances(kResourceKindMesh, 8), S_OK);
        ASSERT_EQ(Grm->SetMaxInstances(kResourceKindBitmap, 4), S_OK);
        ASSERT_EQ(Grm->Initialise(nullptr), S_OK);
        // Mesh files are data names: the default storage is rooted at the test's folder.
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        Storage = XFileStorage::Create(Folder.c_str());
        ZefPublishDefaultStorage(Storage.Get());
    }
    void TearDown() override
    {
        GrmTest::TearDown();
        if (XResourceManager* files = ZefGetResourceManager()) {
            EXPECT_EQ(files->Purge(true), S_OK);
        }
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        Storage.Reset();
        std::filesystem::remove_all(Folder);
    }
    // Saves the object graph as the data file name (sub-folders made as needed).
    void Save(const std::string& name, ZefObjectBase* root)
    {
        std::string path = Folder + name;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_EQ(ZefSaveObject(path.c_str(), root), S_OK) << name;
    }
    std::vector<uint8_t> Bytes(const std::string& name)
    {
        std::ifstream in(Folder + name, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(Folder + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A mesh resource of the file, registered in kSection with default bin kBin.
    XMeshDescriptor* Register(const char* name, const char* file, uint16_t flags,
                              ZefMeshPostLoadFunction postLoad = nullptr)
    {
        const ZefMeshFileResourceRow row = {name, kSection, kBin, file, flags, postLoad};
        EXPECT_EQ(Grm->RegisterMeshFileResources(&row, 1), S_OK);
        return Mesh(name);
    }
    XMeshDescriptor* Mesh(const char* name)
    {
        return static_cast<XMeshDescriptor*>(static_cast<XBaseResourceDescriptor*>(Grm->FindResource(name)));
    }

    std::string Folder;
    ZefPtr<XFileStorage> Storage;
};

} // namespace meshtest
