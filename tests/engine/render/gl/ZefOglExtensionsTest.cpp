// Extension lists are searched word by word, and the set-up's flags follow what the driver offers.
#include "engine/render/gl/ZefOglExtensions.h"

#include "engine/render/device/XOglContext.h"
#include "engine/render/gl/XOglApi.h"
#include "tests/engine/render/RenderTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A table of lists and names drives the word search directly. The set-up test then puts an API
// table with a short extension list in place of the driver's, loads the extensions again and reads
// the resulting flags. The table in use and the flags are shared by the whole program, so a change
// of table has to be followed by a reload, and the test must put both back before it ends.
struct ListCase
{
    const char* Name;
    const char* List;
    // An empty name or one with a blank in it is never found, even if that very text occurs in the
    // list.
    const char* Extension;
    bool Found;
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ExtensionListTest : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(ExtensionListTest, FindsOnlyWholeWords)
{
    EXPECT_EQ(ZefExtensionListHas(GetParam().List, GetParam().Extension), GetParam().Found);
}

// The row names become test names, so they must be unique and made of letters and digits. In
// LaterWholeWordAfterAPrefix the first hit lies inside GL_EXT_texture3D; the search has to go on
// from there to reach the whole word.
INSTANTIATE_TEST_SUITE_P(Lists, ExtensionListTest,
                         ::testing::Values(ListCase{"Alone", "GL_EXT_texture3D", "GL_EXT_texture3D", true},
                                           ListCase{"APrefixIsNoMatch", "GL_EXT_texture3D", "GL_EXT_texture", false},
                                           ListCase{"LaterWholeWordAfterAPrefix", "GL_EXT_texture3D GL_EXT_texture",
                                                    "GL_EXT_texture", true},
                                           ListCase{"InTheMiddle", "GL_A GL_B GL_C", "GL_B", true},
                                           ListCase{"ASuffixIsNoMatch", "XGL_B GL_C", "GL_B", false},
                                           ListCase{"EmptyName", "GL_A", "", false},
                                           ListCase{"NameWithABlank", "GL_A GL_B", "GL_A GL_B", false},
                                           ListCase{"NoList", nullptr, "GL_A", false}),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.Name); });

// A driver that offers only a few extensions (and no multitexturing).
const GLubyte* APIENTRY FewExtensions(GLenum name)
{
    // Other queries go to the driver's own table. The table in use would not do, since its
    // GetString is this function during the test.
    if (name == GL_EXTENSIONS)
        return reinterpret_cast<const GLubyte*>("GL_EXT_texture3D GL_EXT_compiled_vertex_array GL_EXT_blend_minmax "
                                                "GL_ARB_multisample");
    return ZefDriverOgl().GetString(name);
}

using ExtensionSetUpTest = RenderFrameTest;

TEST_F(ExtensionSetUpTest, FlagsFollowTheDriversListAndWithoutMultitexturingOneUnitIsUsed)
{
    // A copy with one entry replaced, so the other calls still reach the real driver. It stays in
    // scope until the driver's table is back in use.
    XOglApi few = ZefDriverOgl();
    few.GetString = &FewExtensions;
    ZefSetOglApi(&few);
    ZefLoadOglExtensions();
    const XOglCaps caps = ZefOglCaps();
    EXPECT_TRUE(caps.Texture3D);
    EXPECT_TRUE(caps.CompiledVertexArray);
    EXPECT_TRUE(caps.BlendMinMax);
    EXPECT_FALSE(caps.BlendSubtract);
    EXPECT_FALSE(caps.TextureCubeMap);
    EXPECT_FALSE(caps.Multitexture);
    EXPECT_FALSE(caps.VertexBufferObject);
    // Offered, but the loader knows no such extension.
    EXPECT_FALSE(caps.Multisample);
    EXPECT_TRUE(ZefIsOglExtensionSupported("GL_EXT_texture3D"));
    // GL_EXT_texture is only the beginning of a listed name and must not count as offered.
    EXPECT_FALSE(ZefIsOglExtensionSupported("GL_EXT_texture"));
    EXPECT_FALSE(ZefHasOglExtension("GL_ARB_multisample"));
    // A row without entry points needs only the driver's word; a name in no row loads nothing.
    EXPECT_TRUE(ZefLoadOglExtension("GL_EXT_bgra"));
    EXPECT_FALSE(ZefLoadOglExtension("GL_NV_pixel_data_range"));
    EXPECT_FALSE(ZefLoadOglExtension(nullptr));

    ZefPtr<XOglContext> context(static_cast<XOglContext*>(ZefCreateInstance(XOglContext::kClassGuid)));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->Initialize(m_Render->GetOglWindow()), S_OK);
    // The list names no multitexturing, so the state cache of a context set up now tracks a single
    // texture unit.
    EXPECT_EQ(context->GetStateCache().UnitCount, 1u);

    // Null brings the driver's own table back. The reload must follow, or later tests would see
    // the flags of the short list.
    ZefSetOglApi(nullptr);
    ZefLoadOglExtensions();
    EXPECT_TRUE(ZefOglCaps().Multitexture);
    EXPECT_TRUE(ZefOglCaps().VertexBufferObject);
    EXPECT_NE(ZefOgl().BufferDataARB, nullptr);
    // The second context was initialized on the same window, so the fixture's own context is made
    // current again before its clean-up.
    EXPECT_EQ(m_Render->GetContext()->MakeCurrent(), S_OK);
}

} // namespace
