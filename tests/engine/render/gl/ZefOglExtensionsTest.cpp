// Extension lists are searched word by word.
#include "engine/render/gl/ZefOglExtensions.h"

#include <gtest/gtest.h>

namespace {

struct ListCase
{
    const char* Name;
    const char* List;
    const char* Extension;
    bool Found;
};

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

} // namespace
