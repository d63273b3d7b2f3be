// Particle-set resources: the frames of the picture, instances with their own particle set and
// font, the pool's limit, a missing picture, and a particle set bound from a bundle.
#include "tests/engine/resources/GraphicalResourceTestSupport.h"
#include "tests/engine/resources/image/TgaTestSupport.h"

#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/descriptors/XParticleSetDescriptor.h"
#include "engine/resources/instances/XParticleSetInstance.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/scene/data/geometry/XParticleSet.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/graph/XShape.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using grmtest::GrmTest;
using grmtest::InstancePtr;

// Fixture whose tests each get a fresh temporary folder with one 256 x 128 picture, a default
// storage rooted there and a pool of two particle set instances. Register only puts a descriptor
// into the name table; the picture is first needed when a test loads or saves section 20, so a bad
// image name shows up there and not at registration.
class ParticleSetTest : public GrmTest
{
protected:
    void SetUp() override
    {
        GrmTest::SetUp();
        char pattern[] = "/tmp/zef_particles_XXXXXX";
        // mkdtemp writes the unique name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The closing slash lets file names be appended directly.
        Folder = std::string(pattern) + "/";
        tgatest::TgaHeader h;
        h.Width = 256;
        h.Height = 128;
        h.Depth = 32;
        // Four bytes for each 32-bit texel: 256 * 128 * 4 = 131072 bytes, all 0x80.
        const tgatest::Bytes file = tgatest::TgaFile(h, tgatest::Bytes(256 * 128 * 4, 0x80));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a loader opens it.
        std::ofstream(Folder + "sparks.tga", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        // Two is the least that lets a test compare two live instances and still run the pool dry
        // with a third.
        ASSERT_EQ(Grm->SetMaxInstances(kResourceKindParticleSet, 2), S_OK);
        // Pictures are data names: the default storage is rooted at the test's folder.
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        Storage = XFileStorage::Create(Folder.c_str());
        ZefPublishDefaultStorage(Storage.Get());
        // The same picture name returns in several tests with a new folder behind it, so resources
        // held over from earlier are purged first.
        EXPECT_EQ(ZefGetResourceManager()->Purge(true), S_OK);
    }
    void TearDown() override
    {
        // The order matters: the base fixture finishes first, then the storage is unpublished
        // before Storage drops its reference, and the folder is deleted last.
        GrmTest::TearDown();
        EXPECT_EQ(ZefGetResourceManager()->Purge(true), S_OK);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        Storage.Reset();
        std::filesystem::remove_all(Folder);
    }
    // "Sparks" in section 20, four frames across and two down.
    XParticleSetDescriptor* Register(const std::string& image)
    {
        // The caller gets a borrowed pointer: d gives up its reference on return, and the name
        // table's entry is what keeps the descriptor alive.
        ZefPtr<XParticleSetDescriptor> d(
            static_cast<XParticleSetDescriptor*>(XParticleSetDescriptor::sClass.CreateInstance()));
        d->SetRegistration("Sparks", 20, 4);
        // With kFlagFrameCounts the 4 and 2 are numbers of frames, not frame sizes in texels.
        d->SetImage(image.c_str(), 4, 2, XParticleSetDescriptor::kFlagFrameCounts);
        EXPECT_EQ(Grm->GetNameTable().Insert(d.Get()), S_OK);
        return d.Get();
    }
    std::string Folder;
    ZefPtr<XFileStorage> Storage;
};

TEST_F(ParticleSetTest, LoadCutsThePictureIntoFramesAndInstancesOwnTheirParticles)
{
    XParticleSetDescriptor* sparks = Register("sparks.tga");
    ASSERT_EQ(Grm->LoadSection(20), S_OK);
    // 256 / 4 = 64 and 128 / 2 = 64 texels, with 4 * 2 = 8 frames.
    EXPECT_EQ(sparks->GetFrameWidth(), 64);
    EXPECT_EQ(sparks->GetFrameHeight(), 64);
    EXPECT_EQ(sparks->GetFrameCount(), 8);
    // Loading has turned the counts into sizes, so the flag must be cleared along with them.
    EXPECT_EQ(sparks->GetFlags() & XParticleSetDescriptor::kFlagFrameCounts, 0);
    EXPECT_STREQ(sparks->GetRootGroup()->m_Name.c_str(), "Sparks");

    InstancePtr one = Create("Sparks"), two = Create("Sparks");
    EXPECT_EQ(one->GetKind(), uint32_t(kResourceKindParticleSet));
    EXPECT_EQ(one->GetBin(), 4);
    XShape* first = static_cast<XParticleSetInstance*>(one.Get())->GetShape();
    XShape* second = static_cast<XParticleSetInstance*>(two.Get())->GetShape();
    ASSERT_NE(first, nullptr);
    // Shape, geometry and shader are compared separately, because a new shape could still share
    // its parts with the template or with the other instance.
    EXPECT_NE(first, sparks->GetTemplateShape());
    EXPECT_NE(first->m_Geometry, second->m_Geometry);
    EXPECT_NE(first->m_Geometry, sparks->GetTemplateShape()->m_Geometry);
    EXPECT_NE(first->m_Shader, second->m_Shader);
    auto* font = static_cast<XTexFont*>(first->m_Shader);
    ASSERT_EQ(font->m_CharCoords.GetCount(), 8u);
    // One frame is 64 of 256 texels wide, which is 0.25 of the texture.
    EXPECT_FLOAT_EQ(font->m_CharSizes[0].x, 0.25f);
    // With four frames to a row, index 4 starts the second row.
    EXPECT_FLOAT_EQ(font->m_CharCoords[4].y, 0.0f);
    // A private copy: changing it leaves the resource's font as it was.
    font->m_CharCoords.Edit(8)[0].x = 0.75f;
    EXPECT_FLOAT_EQ(static_cast<XTexFont*>(sparks->GetTemplateShape()->m_Shader)->m_CharCoords[0].x, 0.0f);

    // The instances one and two are still held here, so both pool entries are taken.
    ErrorReportCapture errors;
    InstancePtr third;
    EXPECT_EQ(Grm->CreateInstance("Sparks", third.Put(), kDefaultSceneBin, false), E_FAIL);
    EXPECT_EQ(errors.Text(), "Out of particle set instances - all 2 instances have been used!\r\n");
}

TEST_F(ParticleSetTest, MissingPictureIsReportedWithTheResourceName)
{
    const std::string missing = "missing.tga";
    XParticleSetDescriptor* sparks = Register(missing);
    ErrorReportCapture errors;
    EXPECT_EQ(Grm->LoadSection(20), E_FAIL);
    // A search, not a comparison, so other lines in the log do not fail the test.
    EXPECT_NE(errors.Text().find("Failed to load image : " + missing + "(RES=Sparks\n"), std::string::npos)
        << errors.Text();
    EXPECT_FALSE(sparks->IsLoaded());
}

TEST_F(ParticleSetTest, ParticleSetFromABundleDrawsWithTheStoredFont)
{
    Register("sparks.tga");
    ASSERT_EQ(Grm->SetBundlePath(Folder.c_str(), nullptr, false), S_OK);
    ASSERT_EQ(Grm->SaveBundle(20, nullptr), S_OK);
    ASSERT_EQ(Grm->UnloadSection(20), S_OK);
    EXPECT_EQ(Grm->ReleaseAllResources(), S_OK);
    // The picture is gone: the bundle must carry everything.
    std::filesystem::remove(Folder + "sparks.tga");
    // This pointer serves only as an address to compare: loading from the bundle puts another
    // descriptor under the same name.
    XParticleSetDescriptor* registered = Register("sparks.tga");
    ASSERT_EQ(Grm->SetBundlePath(Folder.c_str(), "Bundl%03d.zef", false), S_OK);
    ASSERT_EQ(Grm->LoadSection(20), S_OK);
    // FindResource returns the interface, so the cast goes through the base descriptor class down
    // to the particle set.
    auto* bound =
        static_cast<XParticleSetDescriptor*>(static_cast<XBaseResourceDescriptor*>(Grm->FindResource("Sparks")));
    EXPECT_NE(bound, registered);
    ASSERT_NE(bound->GetTemplateShape(), nullptr);
    // The bin given at registration has to survive the trip through the bundle.
    EXPECT_EQ(bound->GetDefaultSceneBin(), 4);
    InstancePtr one = Create("Sparks");
    auto* font = static_cast<XTexFont*>(static_cast<XParticleSetInstance*>(one.Get())->GetShape()->m_Shader);
    EXPECT_EQ(font->m_CharCoords.GetCount(), 8u);
}

TEST_F(ParticleSetTest, FlagSettersChangeTheFlagBits)
{
    XParticleSetDescriptor* sparks = Register("sparks.tga");
    ASSERT_EQ(Grm->LoadSection(20), S_OK);
    EXPECT_FALSE(sparks->GetAdditiveBlending());
    EXPECT_EQ(sparks->SetAdditiveBlending(true), S_OK);
    EXPECT_EQ(sparks->SetDepthTest(true), S_OK);
    EXPECT_TRUE(sparks->GetAdditiveBlending());
    EXPECT_TRUE(sparks->GetDepthTest());
    // Setting two flags must leave a third one alone.
    EXPECT_FALSE(sparks->GetDepthWrites());
}

} // namespace
