// Text instances: the layout of a line (alignment, drop shadow, colours, gradient), measuring,
// picking a character, the glyphs chosen for 8-bit, 16-bit and ill-formed text, and a first
// glyph of height 0.
#include "tests/engine/resources/GraphicalResourceTestSupport.h"
#include "tests/engine/resources/TextTestSupport.h"

#include "engine/resources/descriptors/XTextDescriptor.h"
#include "engine/resources/instances/XTextInstance.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/data/sprites/XMultiPageSpriteSet.h"
#include "engine/scene/graph/XShape.h"

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

using grmtest::GrmTest;
using grmtest::InstancePtr;

bool operator==(const ZefColor4ub& a, const ZefColor4ub& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class TextInstanceTest : public GrmTest
{
protected:
    void SetUp() override
    {
        GrmTest::SetUp();
        char pattern[] = "/tmp/zef_textinst_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = std::string(pattern) + "/";
        ASSERT_EQ(texttest::SaveFont(Folder + "Test Font.zef", texttest::TestFont().Get()), S_OK);
        ASSERT_EQ(Grm->SetMaxInstances(kResourceKindText, 4), S_OK);
        ZefStorageCleanup();
        Storage = XFileStorage::Create(Folder.c_str());
        ZefPublishDefaultStorage(Storage.Get());
    }
    void TearDown() override
    {
        GrmTest::TearDown();
        ZefStorageCleanup();
        ZefPublishDefaultStorage(nullptr);
        Storage.Reset();
        std::filesystem::remove_all(Folder);
    }
    // A text instance of a resource with these text flags.
    XTextInstance* Text(uint32_t flags = 0, const char* file = "Test Font.zef")
    {
        const ZefTextResourceRow row = {"Test.Font", 0, 32, file, flags, 0.1f, -0.1f};
        EXPECT_EQ(Grm->RegisterTextResources(&row, 1), S_OK);
        Held = Create("Test.Font");
        return static_cast<XTextInstance*>(Held.Get());
    }
    static std::vector<float> Xs(XTextInstance* text)
    {
        std::vector<float> xs;
        const XMultiPageSpriteSet* set = text->GetSpriteSet();
        for (uint32_t i = 0; i < set->m_Position.GetCount(); ++i)
            xs.push_back(set->m_Position[i].x);
        return xs;
    }

    std::string Folder;
    ZefPtr<XFileStorage> Storage;
    InstancePtr Held;
};

TEST_F(TextInstanceTest, NewInstanceIsEmptyAndHangsInItsBin)
{
    XTextInstance* text = Text();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetKind(), uint32_t(kResourceKindText));
    EXPECT_STREQ(text->GetClassName(), "XTextInstance");
    EXPECT_EQ(text->GetBin(), 32);
    EXPECT_EQ(text->GetInstanceIndex(), text->GetPoolIndex());
    EXPECT_EQ(text->GetAlignment(), 0u);
    EXPECT_EQ(text->GetShape()->m_Geometry, text->GetSpriteSet());
    EXPECT_EQ(text->GetShape()->m_Shader, text->GetFont());
    EXPECT_EQ(XTextInstance::GetLiveTextCount(), 1u);
    // An empty text: no sprites, width 0, character 0 under any x.
    EXPECT_EQ(text->SetText(""), S_OK);
    EXPECT_EQ(text->GetSpriteSet()->m_Position.GetCount(), 0u);
    EXPECT_FLOAT_EQ(text->GetWidth(), 0.0f);
    EXPECT_EQ(text->GetCharacterAt(3.0f), 0u);
    Held.Reset();
    EXPECT_EQ(XTextInstance::GetLiveTextCount(), 0u);
}

// "AB": A is 0.5 heights wide, B 1; the line is 1.5 wide.
struct AlignmentCase
{
    const char* Name;
    uint32_t Alignment;
    float FirstX, SecondX, Y;
};

class TextAlignment : public TextInstanceTest, public ::testing::WithParamInterface<AlignmentCase>
{
};

TEST_P(TextAlignment, PlacesTheLine)
{
    const AlignmentCase& c = GetParam();
    XTextInstance* text = Text();
    ASSERT_EQ(text->SetText("AB"), S_OK);
    ASSERT_EQ(text->SetAlignment(c.Alignment), S_OK);
    EXPECT_EQ(text->GetAlignment(), c.Alignment);
    const XMultiPageSpriteSet* set = text->GetSpriteSet();
    ASSERT_EQ(set->m_Position.GetCount(), 2u);
    EXPECT_FLOAT_EQ(set->m_Position[0].x, c.FirstX);
    EXPECT_FLOAT_EQ(set->m_Position[1].x, c.SecondX);
    EXPECT_FLOAT_EQ(set->m_Position[0].y, c.Y);
    EXPECT_FLOAT_EQ(set->m_Position[1].y, c.Y);
    EXPECT_FLOAT_EQ(set->m_Size[0].x, 0.25f);
    EXPECT_FLOAT_EQ(set->m_Size[1].x, 0.5f);
    EXPECT_FLOAT_EQ(set->m_Size[1].y, 0.5f);
    EXPECT_EQ(set->m_FrameNumber[0], 0x0000);
    EXPECT_EQ(set->m_FrameNumber[1], 0x0001);
}

INSTANTIATE_TEST_SUITE_P(Alignments, TextAlignment,
                         ::testing::Values(AlignmentCase{"CentredOnZero", 0, -0.5f, 0.25f, 0.0f},
                                           AlignmentCase{"StartsAtZero", 4, 0.25f, 1.0f, 0.0f},
                                           AlignmentCase{"EndsAtZero", 8, -1.25f, -0.5f, 0.0f},
                                           AlignmentCase{"BelowTheLine", 1, -0.5f, 0.25f, -0.5f},
                                           AlignmentCase{"AboveTheLineFromZero", 6, 0.25f, 1.0f, 0.5f},
                                           AlignmentCase{"BothVerticalBitsCentre", 15, 0.25f, 1.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TextInstanceTest, DropShadowGivesTwoSpritesPerCharacterShadowsFirst)
{
    XTextInstance* text = Text(XTextResource::kTextFlagDropShadow);
    ASSERT_TRUE(text->HasDropShadow());
    ASSERT_EQ(text->SetText("ABC"), S_OK);
    const XMultiPageSpriteSet* set = text->GetSpriteSet();
    ASSERT_EQ(set->m_Position.GetCount(), 6u);
    ASSERT_EQ(set->m_Color.GetCount(), 6u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(set->m_Position[i].x, set->m_Position[3 + i].x + 0.1f) << i;
        EXPECT_FLOAT_EQ(set->m_Position[i].y, set->m_Position[3 + i].y - 0.1f) << i;
        EXPECT_EQ(set->m_FrameNumber[i], set->m_FrameNumber[3 + i]);
        EXPECT_TRUE(set->m_Color[i] == ZefColor4ub({0, 0, 0, 255})) << i;
        EXPECT_TRUE(set->m_Color[3 + i] == ZefColor4ub({255, 255, 255, 255})) << i;
    }
    EXPECT_EQ(set->m_FirstGradientCharacter, 3u);
    const ZefColor4ub top = {10, 20, 30, 255};
    ASSERT_EQ(text->SetGradientColors(&top, nullptr), S_OK);
    EXPECT_EQ(set->m_GradientSettings, uint32_t(XMultiPageSpriteSet::kGradientTop));
    EXPECT_EQ(set->m_FirstGradientCharacter, 3u);
    EXPECT_EQ(text->SetShadowColor({1, 2, 3, 4}), S_OK);
    EXPECT_TRUE(set->m_Color[0] == ZefColor4ub({1, 2, 3, 4}));
    // Switching the shadow off lays out one sprite per character again.
    ASSERT_EQ(text->SetShadowMode(false), S_OK);
    EXPECT_EQ(set->m_Position.GetCount(), 3u);
    EXPECT_EQ(set->m_FirstGradientCharacter, 0u);
    EXPECT_EQ(text->SetShadowColor({1, 2, 3, 4}), E_FAIL);
}

TEST_F(TextInstanceTest, ColourSurvivesATextChangeOnlyWithoutShadow)
{
    XTextInstance* plain = Text();
    const ZefColor4ub red = {255, 0, 0, 255};
    ASSERT_EQ(plain->SetText("AB"), S_OK);
    ASSERT_EQ(plain->SetColor(red), S_OK);
    ASSERT_EQ(plain->SetText("ABC"), S_OK);
    ASSERT_EQ(plain->GetSpriteSet()->m_Color.GetCount(), 1u);
    EXPECT_TRUE(plain->GetSpriteSet()->m_Color[0] == red);

    ASSERT_EQ(plain->SetShadowMode(true), S_OK);
    ASSERT_EQ(plain->SetColor(red), S_OK);
    const XMultiPageSpriteSet* set = plain->GetSpriteSet();
    EXPECT_TRUE(set->m_Color[3] == red);
    EXPECT_TRUE(set->m_Color[0] == ZefColor4ub({0, 0, 0, 255}));
    ASSERT_EQ(plain->SetText("BA"), S_OK);
    EXPECT_TRUE(set->m_Color[2] == ZefColor4ub({255, 255, 255, 255}));
}

TEST_F(TextInstanceTest, GlyphsComeFromTheAsciiMapOrTheCharacterTable)
{
    XTextInstance* text = Text();
    // 'A' through AsciiMap, U+0416 through the table, U+4E00 absent: CharacterMap entry 0.
    ASSERT_EQ(text->SetText("A\xD0\x96\xE4\xB8\x80"), S_OK);
    EXPECT_EQ(text->GetGlyphs(), (std::vector<uint16_t>{0x0000, 0x0100, 0x0003}));
    ASSERT_EQ(text->SetTextAscii("C\xE9"), S_OK);
    EXPECT_EQ(text->GetGlyphs(), (std::vector<uint16_t>{0x0002, 0x0003}));
    const char16_t wide[] = {u'B', 0x0416, 0};
    ASSERT_EQ(text->SetTextWide(wide), S_OK);
    EXPECT_EQ(text->GetGlyphs(), (std::vector<uint16_t>{0x0001, 0x0100}));
    // Ill-formed text shows its replacement (absent: entry 0) and says so.
    ErrorReportCapture errors;
    EXPECT_EQ(text->SetText("A\xE2\x82"), S_FALSE);
    EXPECT_EQ(text->GetGlyphs(), (std::vector<uint16_t>{0x0000, 0x0003}));
    EXPECT_EQ(errors.Count(), 1);
}

TEST_F(TextInstanceTest, WidthsAndCharacterPicking)
{
    XTextInstance* text = Text();
    ASSERT_EQ(text->SetText("ABC"), S_OK);
    ASSERT_EQ(text->SetScale(2.0f, 3.0f, 1.0f, false), S_OK);
    EXPECT_FLOAT_EQ(text->GetWidth(), 2.0f * 1.75f);
    EXPECT_FLOAT_EQ(text->GetSubstringWidth(1, 5), 2.0f * 1.25f);
    EXPECT_FLOAT_EQ(text->GetSubstringWidth(4, 1), 0.0f);
    EXPECT_FLOAT_EQ(text->GetHeight(), 3.0f);
    // Left-aligned, the characters end at 0.5, 1.5 and 1.75 heights: 1, 3 and 3.5 in world.
    ASSERT_EQ(text->SetAlignment(XTextInstance::kAlignStart), S_OK);
    EXPECT_EQ(text->GetCharacterAt(0.9f), 0u);
    EXPECT_EQ(text->GetCharacterAt(1.1f), 1u);
    EXPECT_EQ(text->GetCharacterAt(3.2f), 2u);
    EXPECT_EQ(text->GetCharacterAt(3.6f), 3u);
}

TEST_F(TextInstanceTest, FirstGlyphOfHeightZeroLaysOutWithoutDividingByZero)
{
    ZefPtr<XMultiTexFont> font = texttest::TestFont();
    font->m_FontPages[0]->m_CharSizes.Edit(4)[0] = {0.1f, 0.0f};
    ASSERT_EQ(texttest::SaveFont(Folder + "Flat.zef", font.Get()), S_OK);
    XTextInstance* text = Text(0, "Flat.zef");
    ASSERT_EQ(text->SetText("AB"), S_OK);
    for (float x : Xs(text))
        EXPECT_TRUE(std::isfinite(x));
    EXPECT_FLOAT_EQ(text->GetWidth(), 0.0f);
}

TEST_F(TextInstanceTest, DepthTestingGivesTheInstanceItsOwnFont)
{
    XTextInstance* text = Text();
    XMultiTexFont* shared = text->GetFont();
    ASSERT_EQ(text->SetDepthTested(true), S_OK);
    EXPECT_NE(text->GetFont(), shared);
    EXPECT_EQ(text->GetShape()->m_Shader, text->GetFont());
    bool found = false;
    for (uint32_t i = 0; i < text->GetFont()->m_Attributes.GetCount(); ++i)
        if (XAttribute* a = text->GetFont()->m_Attributes[i]; a != nullptr && a->GetClass() == &XDepthTest::sClass) {
            EXPECT_EQ(static_cast<XDepthTest*>(a)->m_CompareFunction, uint32_t(kCompareFunctionLessEqual));
            found = true;
        }
    EXPECT_TRUE(found);
    ASSERT_EQ(text->SetShapeFlagBits(3), S_OK);
    EXPECT_EQ(text->GetShape()->m_Flags & 6u, 6u);
}

} // namespace
