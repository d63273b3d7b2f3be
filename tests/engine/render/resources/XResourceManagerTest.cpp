// The resource manager: images by name (any case) from their object-file twins, the refusals of
// names it cannot load, purging what only it holds, sharing equal attributes, and resolving
// external references for the graph actions.
#include "tests/engine/render/RenderTestSupport.h"

#include "engine/render/resources/XResourceManager.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/scene/actions/XResolveReferencesAction.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/refs/XExternalReference.h"
#include "tests/support/ErrorReportCapture.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Gives each test an empty folder as the default storage and a resource manager purged of earlier
// images. A test writes object files into the folder with SaveImage and then asks the manager for
// them by relative name, so the path runs from file through storage to the manager's cache.
// Whether something came from the cache is shown by comparing pointers and by the image and shared
// counts. The manager is reached through a global function and outlives a test, which is why both
// SetUp and TearDown purge it.
class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A folder of its own: CTest runs the tests of this fixture side by side.
        char pattern[] = "/tmp/zef_resources_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // Names are read through the default storage, here rooted at the test's folder.
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        // The default storage is cleaned up first, so that names can no longer be found in an
        // earlier folder.
        m_Storage = XFileStorage::Create((m_Folder.string() + "/").c_str());
        ZefPublishDefaultStorage(m_Storage.Get());
        m_Manager = ZefGetResourceManager();
        ASSERT_NE(m_Manager, nullptr);
        // Several tests compare the image count with a fixed number, which holds only if the cache
        // starts empty.
        EXPECT_EQ(m_Manager->Purge(true), S_OK);
    }
    void TearDown() override
    {
        EXPECT_EQ(m_Manager->Purge(true), S_OK);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        // The storage is withdrawn before the folder it is rooted at is deleted.
        ZefPublishDefaultStorage(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    // Writes a 2 x 1 image as the object file path.
    std::string SaveImage(const std::string& name)
    {
        // Two pixels of three bytes each, which is why six values are given.
        ZefPtr<XImage> image = ImageOf(2, 1, {1, 2, 3, 4, 5, 6});
        const std::string path = (m_Folder / name).string();
        EXPECT_EQ(ZefSaveObject(path.c_str(), image.Get()), S_OK);
        return path;
    }

    std::filesystem::path m_Folder;
    ZefPtr<XStorage> m_Storage;
    // A plain pointer from the global function. The fixture neither owns nor releases it.
    XResourceManager* m_Manager = nullptr;
};

TEST_F(ResourceManagerTest, AnImageComesFromItsObjectFileTwinAndIsCachedWhateverTheCase)
{
    // The manager is asked for "Tile.tga", and the twin is that whole name with ".zef" added, not
    // a replaced extension. No Tile.tga exists, so the image can only come from the twin.
    SaveImage("Tile.tga.zef");
    const std::string name = "Tile.tga";
    ZefPtr<XImage> first;
    ASSERT_EQ(m_Manager->GetImage(name.c_str(), reinterpret_cast<XImage**>(first.PutVoid())), S_OK);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_Width, 2u);
    // The image carries the name that was asked for and not the name of the twin.
    EXPECT_STREQ(first->m_Name.c_str(), name.c_str());

    // The twin is gone, but the cache answers the same name in another case.
    std::filesystem::remove(m_Folder / "Tile.tga.zef");
    std::string upper = name;
    upper = "TILE.TGA";
    XImage* again = nullptr;
    ASSERT_EQ(m_Manager->GetImage(upper.c_str(), &again), S_OK);
    EXPECT_EQ(again, first.Get());
    // GetImage hands out a reference, and a plain pointer does not give it back by itself. The
    // first one is released by its ZefPtr.
    again->Release();
    // Both spellings lead to one entry, so the second request added nothing.
    EXPECT_EQ(m_Manager->GetImageCount(), 1u);
}

TEST_F(ResourceManagerTest, NamesItCannotLoadAreRefusedAndNothingIsCached)
{
    std::ofstream(m_Folder / "Plain.tga") << "not read without a TGA reader";
    // A path longer than 250 characters skips the twin, even when one exists.
    std::filesystem::path deep;
    // Each part has 18 characters and a separator, so 13 parts give 246 and the loop stops at 14
    // parts with 265. Many short parts are needed because common file systems limit a single name
    // to 255.
    while (deep.string().size() < 250)
        deep /= "deeper_folder_name";
    std::filesystem::create_directories(m_Folder / deep);
    std::ofstream(m_Folder / deep / "Long.tga") << "x";
    SaveImage("unused");
    // A valid twin is put in place, so the failure below shows that it was skipped and not that it
    // was missing or unreadable.
    std::filesystem::copy_file(m_Folder / "unused", m_Folder / deep / "Long.tga.zef");

    struct Case
    {
        const char* Name;
        std::string Path;
        ZefResult Result;
        // Null means that the wording of the report is not checked.
        const char* Report;
    };
    const Case cases[] = {
        {"a TGA file without a reader", "Plain.tga", E_FAIL, "Unable to instantiate appropriate loader for"},
        {"a long name skips its twin", (deep / "Long.tga").string(), E_FAIL,
         "Unable to instantiate appropriate loader for"},
        {"a missing file (the storage reports it)", "Missing.tga", E_FAIL, nullptr},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the count of 1 below is not mixed with reports from the
        // case before.
        ErrorReportCapture errors;
        XImage* image = nullptr;
        const ZefResult result = m_Manager->GetImage(c.Path.c_str(), &image);
        EXPECT_TRUE(ZefFailed(result)) << c.Name;
        (void)c.Result;
        EXPECT_EQ(image, nullptr) << c.Name;
        if (c.Report != nullptr) {
            EXPECT_EQ(errors.Occurrences(c.Report), 1) << c.Name << ": " << errors.Text();
        }
    }
    // A failed load must leave no entry, or a later request for the same name would be answered
    // from the cache.
    EXPECT_EQ(m_Manager->GetImageCount(), 0u);
    EXPECT_EQ(m_Manager->GetImage(nullptr, nullptr), E_INVALIDARG);
}

TEST_F(ResourceManagerTest, LoadChoosesByExtension)
{
    SaveImage("Picture.zef");
    const std::string zef = "Picture.zef";
    XContainer* out = nullptr;
    // A name without an extension and an extension that the manager does not handle are refused
    // with different codes.
    EXPECT_EQ(m_Manager->Load("NoExtension", &out), E_FAIL);
    EXPECT_EQ(m_Manager->Load("Sound.wav", &out), E_INVALIDARG);
    ASSERT_EQ(m_Manager->Load(zef.c_str(), &out), S_OK);
    ASSERT_NE(out, nullptr);
    // The ".zef" extension does not tell the type. The class comes from the object in the file,
    // and an image is then counted among the images.
    EXPECT_EQ(out->GetClass(), &XImage::sClass);
    EXPECT_EQ(m_Manager->GetImageCount(), 1u);
    XContainer* cached = nullptr;
    EXPECT_EQ(m_Manager->Load(zef.c_str(), &cached), S_OK);
    // The same pointer shows that the second call was answered from the cache and did not read the
    // file again.
    EXPECT_EQ(cached, out);
}

TEST_F(ResourceManagerTest, ExternalReferencesResolveThroughTheManager)
{
    SaveImage("Picture.zef");
    ZefPtr<XExternalReference> reference(static_cast<XExternalReference*>(XExternalReference::sClass.CreateInstance()));
    reference->m_ResourceName = "Picture.zef";
    ZefPtr<XResolveReferencesAction> resolve(
        static_cast<XResolveReferencesAction*>(XResolveReferencesAction::sClass.CreateInstance()));
    ASSERT_EQ(resolve->Apply(reference.Get()), S_OK);
    XContainer* cached = nullptr;
    // Loaded after the action on purpose: the manager now answers its cached object, and the
    // target is the same pointer only if the action went through the manager too.
    ASSERT_EQ(m_Manager->Load("Picture.zef", &cached), S_OK);
    EXPECT_EQ(reference->GetResolvedTarget(), cached);
}

TEST_F(ResourceManagerTest, PurgeDropsOnlyWhatNothingElseHolds)
{
    // The two images have equal contents but different names, so they are two entries.
    ZefPtr<XImage> held = ImageOf(1, 1, {0, 0, 0});
    ZefPtr<XImage> loose = ImageOf(1, 1, {0, 0, 0});
    EXPECT_EQ(m_Manager->AddImage("held", held.Get()), S_OK);
    EXPECT_EQ(m_Manager->AddImage("loose", loose.Get()), S_OK);
    // Now only the manager holds this image, while the other one is still held by the test.
    loose.Reset();
    EXPECT_EQ(m_Manager->Purge(false), S_OK);
    EXPECT_EQ(m_Manager->GetImageCount(), 1u);
    // With the last outside reference gone, the same purge drops this one as well.
    held.Reset();
    EXPECT_EQ(m_Manager->Purge(false), S_OK);
    EXPECT_EQ(m_Manager->GetImageCount(), 0u);
}

TEST_F(ResourceManagerTest, ShareAnswersTheCachedEqualAttribute)
{
    ZefPtr<XCullFace> first = Make<XCullFace>();
    first->SetCullMode(kCullModeOff);
    ZefPtr<XCullFace> equal = Make<XCullFace>();
    equal->SetCullMode(kCullModeOff);
    ZefPtr<XCullFace> other = Make<XCullFace>();
    other->SetCullMode(kCullModeFront);
    // The manager may already hold shared attributes, so the count is compared with this value and
    // not with zero.
    const uint32_t before = m_Manager->GetSharedCount();
    EXPECT_EQ(m_Manager->Share(first.Get()), first.Get());
    // An equal attribute is answered with the object that was shared first, and the caller is
    // expected to go on with that one.
    EXPECT_EQ(m_Manager->Share(equal.Get()), first.Get());
    EXPECT_EQ(m_Manager->Share(other.Get()), other.Get());
    // Only the first and the different attribute were added. The equal one found a match and left
    // the count alone.
    EXPECT_EQ(m_Manager->GetSharedCount(), before + 2);
}

} // namespace
