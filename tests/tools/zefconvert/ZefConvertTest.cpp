// The converter program end to end: an RTG model and a TGA texture become object files the
// engine loads back (a graph set with drawable meshes, an image with texels); bad input gives a
// failing status and no output file.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ImageTestSupport.h"

#include "engine/resources/convert/XRtgLoader.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/scene/data/geometry/XIndexedGeoSet.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/wait.h>

namespace {

using imagetest::Bytes;

const char* const kModel = "HEADER_TITLE box\r\n"
                           "OUTPUT_VERT_NORMS on\r\n"
                           "MATERIAL_LIST 1\r\n"
                           "MATERIAL 0\r\n"
                           "NAME Wood\r\n"
                           "TEXTURE_FILENAME art\\maps\\wood.tga\r\n"
                           "END_MATERIAL_LIST\r\n"
                           "HIERARCHY_LIST H 1\r\n"
                           "0 x box\r\n"
                           "tran: 0 1 0\r\nrot: 0 0 0\r\nscal: 1 1 1\r\nrPiv: 0 1 0\r\n"
                           "END_HIERARCHY_LIST\r\n"
                           "OBJECT_START box v4 n1 t4 p1\r\n"
                           "USES_MATERIAL 0\r\n"
                           "VERTEX\r\n0 0 0 0\r\n1 1 0 0\r\n2 1 1 0\r\n3 0 1 0\r\n"
                           "NORMAL\r\n0 0 0 1\r\n"
                           "TEXCOORD\r\n0 0 0\r\n1 1 0\r\n2 1 1\r\n3 0 1\r\n"
                           "POLYGON\r\n0 v 0 1 2 3 n 0 0 0 0 t 0 1 2 3\r\n"
                           "OBJECT_END\r\n";

// An uncompressed 24-bit TGA of 8 x 8 texels.
Bytes Tga()
{
    // The header is 18 bytes and starts zeroed, so only the fields that matter are set. Width and
    // height are 16-bit little-endian, and 8 fits in the low byte of each.
    Bytes file(18, 0);
    file[2] = 2;
    file[12] = 8;
    file[14] = 8;
    file[16] = 24;
    // Blue climbs from 0 to 252 while red falls from 255 to 3, so no byte wraps and all 64 texels
    // differ in colour, which still fits a palette of 256.
    for (int i = 0; i < 64; ++i)
        file.insert(file.end(), {uint8_t(i * 4), 128, uint8_t(255 - i * 4)});
    return file;
}

// Gives the exit status, or -1 if the program did not exit normally. The shell splits the
// arguments at spaces, so paths must hold none.
int RunConverter(const std::string& arguments)
{
    const std::string command = std::string(ZEFCONVERT_PATH) + " " + arguments + " 2>/dev/null >/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A failed load is recorded but does not stop the test; the result is then null, so callers assert
// on it before use.
ZefPtr<ZefObjectBase> LoadRoot(const std::string& path)
{
    ZefObjectBase* root = nullptr;
    EXPECT_EQ(ZefLoadObject(path.c_str(), &root), S_OK) << path;
    ZefPtr<ZefObjectBase> held(root);
    // The load's own reference is given up only after the smart pointer holds one, otherwise the
    // object could die here.
    if (root != nullptr)
        root->Release();
    return held;
}

class ZefConvert : public testing::Test
{
protected:
    void SetUp() override
    {
        // Taken by length, so the string's closing zero byte stays out of the file.
        imagetest::WriteFile(m_Folder.Path() / "box.rtg", Bytes(kModel, kModel + std::strlen(kModel)));
        imagetest::WriteFile(m_Folder.Path() / "wood.tga", Tga());
    }
    std::string At(const char* name) const { return (m_Folder.Path() / name).string(); }

    imagetest::TempFolder m_Folder;
};

TEST_F(ZefConvert, ModelWithCompressedTextureLoadsBack)
{
    ASSERT_EQ(RunConverter("model " + At("box.rtg") + " " + At("box.zef") + " --textures " + m_Folder.Path().string() +
                           " --compress"),
              0);
    ZefPtr<ZefObjectBase> root = LoadRoot(At("box.zef"));
    ASSERT_NE(root, nullptr);
    // The static cast below checks nothing at run time, so the class is tested first.
    ASSERT_TRUE(root->GetClass()->IsDerivedFrom(&XGraphSet::sClass));
    ZefObjectBase* geometry = nullptr;
    ASSERT_EQ(static_cast<XGraphSet*>(root.Get())->FindByTypeAndName(kGeometryGraphType, "geometry", &geometry), S_OK);
    ZefPtr<XGroup> box(static_cast<XGroup*>(geometry));
    // The lookup's reference is dropped once box has its own.
    geometry->Release();
    EXPECT_STREQ(box->m_Name.c_str(), "box");
    ASSERT_EQ(box->GetChildCount(), 1u);
    auto* shape = static_cast<XShape*>(box->GetChild(0));
    auto* mesh = static_cast<XIndexedGeoSet*>(shape->m_Geometry);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->m_PrimitiveCount, 2u);
    EXPECT_EQ(mesh->CheckCounts(), S_OK);
    auto* shader = static_cast<XSimpleShader*>(shape->m_Shader);
    ASSERT_EQ(shader->m_TextureStages.GetCount(), 1u);
    const XImage* image = static_cast<XTextureMap*>(shader->m_TextureStages[0])->m_Texture;
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->m_Name.c_str(), "wood.tga");
    EXPECT_EQ(image->m_Format, uint32_t(kImageFormat_DXT1));
    // DXT1 packs each 4 x 4 block into 8 bytes: 8 x 8 texels make 4 blocks, 32 bytes, with no room
    // for smaller mip levels.
    EXPECT_EQ(image->m_Data.GetCount(), 32u);
    EXPECT_EQ(image->CheckLayout(), S_OK);
}

TEST_F(ZefConvert, TextureBecomesAnImageFile)
{
    ASSERT_EQ(RunConverter("texture " + At("wood.tga") + " " + At("wood.tga.zef") + " --palettise"), 0);
    ZefPtr<ZefObjectBase> root = LoadRoot(At("wood.tga.zef"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->GetClass()->IsDerivedFrom(&XImage::sClass));
    const auto* image = static_cast<XImage*>(root.Get());
    EXPECT_EQ(image->m_Width, 8);
    EXPECT_EQ(image->m_Format, uint32_t(kImageFormat_P8));
    ASSERT_NE(image->m_Palette, nullptr);
    EXPECT_EQ(image->CheckLayout(), S_OK);
}

// Status 2 means the input could not be converted, 1 that the command line was wrong.
TEST_F(ZefConvert, BadInputsFailWithoutOutput)
{
    imagetest::WriteFile(m_Folder.Path() / "broken.rtg", Bytes{'B', 'O', 'G', 'U', 'S', '\n'});
    EXPECT_EQ(RunConverter("model " + At("broken.rtg") + " " + At("out.zef")), 2);
    EXPECT_EQ(RunConverter("model " + At("missing.rtg") + " " + At("out.zef")), 2);
    // The same model converts when its texture folder exists, so the folder alone causes this
    // failure.
    EXPECT_EQ(RunConverter("model " + At("box.rtg") + " " + At("out.zef") + " --textures " + At("nowhere")), 2);
    EXPECT_EQ(RunConverter("texture " + At("box.rtg") + " " + At("out.zef")), 2);
    EXPECT_EQ(RunConverter("texture " + At("wood.tga")), 1);
    // Neither a nor b is created by the test, yet the status is 1, not 2: the two texture options
    // exclude each other before any input matters.
    EXPECT_EQ(RunConverter("model a b --compress --palettise"), 1);
    // One check serves every conversion above that names out.zef, as SetUp never creates it.
    EXPECT_FALSE(std::filesystem::exists(At("out.zef")));
}

} // namespace
