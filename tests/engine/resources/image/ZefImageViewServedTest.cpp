// The image view page as the debug server serves it: only images published to the browse
// manager, by the name they were published under; an address in the path finds nothing.
#include "engine/kernel/debug/XBrowseManager.h"
#include "engine/kernel/debug/XRootPublisher.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefInstanceTracking.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/data/textures/XImage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The cast is unchecked, so T's sClass has to create a T.
template <class T> ZefPtr<T> Make()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// Asks for a path the way the debug server does, from the root publisher down, so the path carries
// the "/XImage_View" prefix. Each call makes a new publisher and stream; what one call can see of
// earlier steps comes from the browse manager. The status is handed out only if result is given.
std::string Page(const std::string& path, ZefResult* result = nullptr)
{
    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    ZefPtr<XRootPublisher> root(static_cast<XRootPublisher*>(XRootPublisher::sClass.CreateInstance()));
    const ZefResult r = root->Publish(path.c_str(), out.Get());
    if (result != nullptr)
        *result = r;
    void* data = nullptr;
    uint32_t capacity = 0;
    EXPECT_EQ(out->GetBuffer(&data, &capacity), S_OK);
    return data != nullptr ? std::string(static_cast<const char*>(data), out->GetSize()) : std::string();
}

bool Has(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

class ImageViewServedTest : public ::testing::Test
{
protected:
    // The pages are set up before each test, and a failure here stops the test body from running.
    void SetUp() override { ASSERT_EQ(ZefSetUpDebugPages(), S_OK); }
};

} // namespace

TEST_F(ImageViewServedTest, ImagesAreShownOnlyWhenPublished)
{
    ZefPtr<XImage> image = Make<XImage>();
    image->m_Width = 2;
    image->m_Height = 2;
    // The size has to be set first, as the levels are allocated from it.
    ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    ZefResult result = S_OK;
    // The same path is asked for before and after AddObject, so publishing is the one thing that
    // turns the failure into a page.
    Page("/XImage_View/shot1.html", &result);
    EXPECT_TRUE(ZefFailed(result));
    XBrowseManager* manager = XBrowseManager::Get();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->AddObject(image.Get(), "shot1"), S_OK);
    const std::string page = Page("/XImage_View/shot1.html", &result);
    EXPECT_EQ(result, S_OK);
    EXPECT_TRUE(Has(page, "/XImage_View/0/shot1.bmp")) << page;
    const std::string bmp = Page("/XImage_View/shot1.bmp", &result);
    EXPECT_EQ(result, S_OK);
    // A BMP file starts with the two letters "BM".
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // The image is still published here, but under "shot1". Asking for it by its object text must
    // fail, which shows that the lookup goes by the published name alone.
    Page("/XImage_View/" + std::string(ZefObjectToText(image.Get()).GetText()) + ".html", &result);
    EXPECT_TRUE(ZefFailed(result));
    // The manager is shared and not owned by the test, so the image is taken out again before the
    // local pointer goes.
    EXPECT_EQ(manager->RemoveObject(image.Get()), S_OK);
}
