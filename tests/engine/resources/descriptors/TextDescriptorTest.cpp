// Text resources: the character table built from a font file, measuring and fitting text,
// refused font files, and a text resource bound from a bundle.
#include "tests/engine/resources/GraphicalResourceTestSupport.h"
#include "tests/engine/resources/TextTestSupport.h"

#include "engine/resources/descriptors/XTextDescriptor.h"
#include "engine/resources/instances/XTextInstance.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using grmtest::GrmTest;
using grmtest::InstancePtr;

// Fixture that saves a small test font into a temporary folder and makes that folder the default
// storage, with room for two text instances. Register adds the resource's row and returns its
// descriptor unloaded; Loaded goes on to load section 0. Tests that need a damaged or bundled font
// call Register themselves and control the loading.
class TextDescriptorTest : public GrmTest
{
protected:
    void SetUp() override
    {
        GrmTest::SetUp();
        char pattern[] = "/tmp/zef_text_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = std::string(pattern) + "/";
        // SaveFont writes the font inside a graph set, the form the descriptor expects; a font
        // saved as the bare root object is refused.
        ASSERT_EQ(texttest::SaveFont(Folder + "Test Font.zef", texttest::TestFont().Get()), S_OK);
        ASSERT_EQ(Grm->SetMaxInstances(kResourceKindText, 2), S_OK);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        Storage = XFileStorage::Create(Folder.c_str());
        ZefPublishDefaultStorage(Storage.Get());
    }
    void TearDown() override
    {
        // The base fixture is taken down while the storage is still published, and the folder goes
        // last, after Storage has let go.
        GrmTest::TearDown();
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        Storage.Reset();
        std::filesystem::remove_all(Folder);
    }
    // "Test.Font" in section 0, default bin 32, as the game's row.
    XTextDescriptor* Register(const char* file = "Test Font.zef")
    {
        // Name, section 0, bin 32, font file and text flags 0x204 come first; the bundle test
        // reads the bin and the flags back.
        const ZefTextResourceRow row = {"Test.Font", 0, 32, file, 0x204, 0.1f, -0.1f};
        EXPECT_EQ(Grm->RegisterTextResources(&row, 1), S_OK);
        return static_cast<XTextDescriptor*>(static_cast<XBaseResourceDescriptor*>(Grm->FindResource("Test.Font")));
    }
    XTextDescriptor* Loaded()
    {
        XTextDescriptor* font = Register();
        // EXPECT and not ASSERT, since GoogleTest's ASSERT macros work only in functions that
        // return void.
        EXPECT_EQ(Grm->LoadSection(0), S_OK);
        return font;
    }
    std::string Folder;
    ZefPtr<XFileStorage> Storage;
};

TEST_F(TextDescriptorTest, LoadBuildsTheCharacterTableSortedByCode)
{
    XTextDescriptor* font = Loaded();
    ASSERT_TRUE(font->IsLoaded());
    EXPECT_EQ(font->GetKind(), uint32_t(kResourceKindText));
    EXPECT_STREQ(font->GetKindName(), "Text");
    EXPECT_STREQ(font->GetRootGroup()->m_Name.c_str(), "Test.Font");
    // A map of 7 entries gives 6, in code order; the no-glyph entry has no code of its own.
    const std::vector<XTextDescriptor::CharacterEntry>& table = font->GetCharacterTable();
    // ASSERT, because the loop below reads six entries and would run past a shorter table.
    ASSERT_EQ(table.size(), 6u);
    const uint16_t codes[] = {0, '?', 'A', 'B', 'C', 0x0416};
    // Index is the position in the font's character map, which is not in code order: '?' is entry
    // 4 there but sorts before 'A', entry 1.
    const uint16_t indices[] = {6, 4, 1, 2, 3, 5};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(table[i].Unicode, codes[i]) << i;
        EXPECT_EQ(table[i].Index, indices[i]) << i;
    }
    // The result is the map index, not the place in the sorted table: 'B' stands at place 3 and
    // gives 2.
    EXPECT_EQ(font->FindCharacter('B'), 2);
    EXPECT_EQ(font->FindCharacter(0x0416), 5);
    // A code without an entry gives 0, the no-glyph entry. 'Z' falls between two codes of the
    // table and 0xFFFF past its end, so both ways of missing are tried.
    EXPECT_EQ(font->FindCharacter('Z'), 0);
    EXPECT_EQ(font->FindCharacter(0xFFFF), 0);
    // Every page texture is enabled and filtered.
    auto* page = font->GetFont()->m_FontPages[0];
    EXPECT_TRUE(page->m_Texture->m_Enable);
    EXPECT_EQ(page->m_Texture->m_MinFilter, 3u);
}

// A text and its width in font heights. The cases together fix the glyph widths: A is 0.5, B is
// 1.0, the character 0x0416 is 1.5 and an absent one is 0.75.
struct WidthCase
{
    const char* Name;
    const char* Text;
    float Width;
};

// TextDescriptorTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TextWidth : public TextDescriptorTest, public ::testing::WithParamInterface<WidthCase>
{
};

TEST_P(TextWidth, InFontHeights)
{
    EXPECT_FLOAT_EQ(Loaded()->GetTextWidth(GetParam().Text), GetParam().Width);
}

// "A\xD0\x96" is A and 0x0416 in UTF-8: 0.5 + 1.5 = 2.0. A lone lead byte counts as one absent
// character: 0.5 + 0.75 = 1.25. The four-byte character needs two 16-bit units, each of them
// absent: 2 * 0.75 = 1.5.
INSTANTIATE_TEST_SUITE_P(Texts, TextWidth,
                         ::testing::Values(WidthCase{"Empty", "", 0.0f}, WidthCase{"TwoLetters", "AB", 1.5f},
                                           WidthCase{"PastTheFirstPage", "A\xD0\x96", 2.0f},
                                           WidthCase{"AbsentMeasuresAsEntryZero", "Z", 0.75f},
                                           WidthCase{"IllFormedMeasuresAsAbsent", "A\xC3", 1.25f},
                                           WidthCase{"BeyondSixteenBitsIsTwoAbsentUnits", "\xF0\x9F\x98\x80", 1.5f}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A text, the width it may take, the scale of its glyphs and the number of leading bytes that fit.
struct FitCase
{
    const char* Name;
    const char* Text;
    float Maximum, Scale;
    // Counted in bytes and not characters, so a caller can cut the UTF-8 text at this offset
    // without splitting a character.
    uint32_t Bytes;
};

class FitText : public TextDescriptorTest, public ::testing::WithParamInterface<FitCase>
{
};

TEST_P(FitText, BytesThatFit)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(Loaded()->FitText(c.Text, c.Maximum, c.Scale), c.Bytes);
}

INSTANTIATE_TEST_SUITE_P(Texts, FitText,
                         ::testing::Values(FitCase{"MaximumBelowTheFirstGlyph", "ABC", 0.4f, 1.0f, 0},
                                           FitCase{"MaximumAboveTheWholeText", "ABC", 10.0f, 1.0f, 3},
                                           FitCase{"ExactlyTheWidthFits", "ABC", 1.5f, 1.0f, 2},
                                           FitCase{"ScaleWidensEveryGlyph", "ABC", 1.5f, 2.0f, 1},
                                           FitCase{"MultiByteCharactersCountTheirBytes",
                                                   "A\xD0\x96"
                                                   "B",
                                                   2.0f, 1.0f, 3},
                                           FitCase{"AbsentCharactersMeasureAsEntryZero", "ZZ", 1.0f, 1.0f, 1},
                                           FitCase{"IllFormedTextFitsNothing", "AB\xE2\x82", 10.0f, 1.0f, 0},
                                           FitCase{"EmptyText", "", 1.0f, 1.0f, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Font files that the descriptor must refuse, each with one log line and nothing loaded.
struct DamagedCase
{
    const char* Name;
    // Writes the damaged file to the path.
    void (*Write)(const std::string& path);
    // Text that must occur somewhere in the log; the file name in it is the one registered,
    // without the folder.
    const char* Message;
};

// Opening the stream empties an existing file, and the temporary closes it at the end of the
// statement, so a reader sees exactly these bytes.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The extra parentheses around the first iterator keep the line from being read as a function
// declaration.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The cases go from the outside in: no file, unreadable content, a wrong root object, a set
// without a font, and last a readable font whose character map points at missing glyphs. The
// lambdas capture nothing, so they convert to the plain function pointer in DamagedCase.
const DamagedCase kDamaged[] = {
    {"Missing", [](const std::string&) {}, "Failed to load font : Broken.zef(RES=Test.Font\n"},
    {"NotAnObjectFile", [](const std::string& path) { WriteBytes(path, "This is no font at all."); },
     "Failed to load font : Broken.zef(RES=Test.Font\n"},
    {"CutShort",
     [](const std::string& path) {
         // A valid file is written first and then replaced by its first half, so the start is
         // sound and reading fails only partway.
         EXPECT_EQ(texttest::SaveFont(path, texttest::TestFont().Get()), S_OK);
         const std::string whole = ReadBytes(path);
         WriteBytes(path, whole.substr(0, whole.size() / 2));
     },
     "Failed to load font : Broken.zef(RES=Test.Font\n"},
    {"RootIsNoGraphSet",
     [](const std::string& path) { EXPECT_EQ(ZefSaveObject(path.c_str(), texttest::TestFont().Get()), S_OK); },
     "File \"Broken.zef\" does not contain a graph set.\n"},
    {"GraphSetWithoutFont",
     [](const std::string& path) {
         // The entry has the type and name of a font entry but holds a group, so the descriptor
         // has to check the object itself.
         ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(XGraphSet::sClass.CreateInstance()));
         EXPECT_EQ(set->Add(XTextDescriptor::kFontEntryType, texttest::New<XGroup>().Get(), XString("Font")), S_OK);
         EXPECT_EQ(ZefSaveObject(path.c_str(), set.Get()), S_OK);
     },
     "File \"Broken.zef\" holds no font.\n"},
    {"GlyphPastItsPages",
     [](const std::string& path) {
         ZefPtr<XMultiTexFont> font = texttest::TestFont();
         // Edit gets the current count, so the map keeps its length and only entry 2 changes.
         font->m_CharacterMap.Edit(font->m_CharacterMap.GetCount())[2] = 0x0207;
         EXPECT_EQ(texttest::SaveFont(path, font.Get()), S_OK);
     },
     "Font \"Broken.zef\": character 2 names glyph 0x0207, which no page holds\n"},
    {"SlotPastItsPage",
     [](const std::string& path) {
         ZefPtr<XMultiTexFont> font = texttest::TestFont();
         // The log counts characters by map position, so it says 5 here and not the code 0x0416
         // that this entry stands for.
         font->m_CharacterMap.Edit(font->m_CharacterMap.GetCount())[5] = 0x0101;
         EXPECT_EQ(texttest::SaveFont(path, font.Get()), S_OK);
     },
     "Font \"Broken.zef\": character 5 names glyph 0x0101, which no page holds\n"},
};

class DamagedFont : public TextDescriptorTest, public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P(DamagedFont, IsRefused)
{
    // The file is written before the row is registered, under the name that the row gives.
    GetParam().Write(Folder + "Broken.zef");
    XTextDescriptor* font = Register("Broken.zef");
    ErrorReportCapture errors;
    // Load is called on the descriptor itself, so the result and the log are its own and not those
    // of a section load.
    EXPECT_EQ(font->Load(), E_FAIL);
    EXPECT_FALSE(font->IsLoaded());
    // A refused font must leave no half-built shape behind.
    EXPECT_EQ(font->GetTemplateShape(), nullptr);
    EXPECT_NE(errors.Text().find(GetParam().Message), std::string::npos) << errors.Text();
    // The failure holds: no instance can be made of it.
    InstancePtr text;
    EXPECT_NE(Grm->CreateInstance("Test.Font", text.Put(), kDefaultSceneBin, false), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFont, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TextDescriptorTest, TextFromABundleKeepsItsTableAndDrawsWithItsFont)
{
    Loaded();
    ASSERT_EQ(Grm->SetBundlePath(Folder.c_str(), nullptr, false), S_OK);
    ASSERT_EQ(Grm->SaveBundle(0, nullptr), S_OK);
    ASSERT_EQ(Grm->UnloadSection(0), S_OK);
    // Everything made from the font file is dropped before the second registration, so the checks
    // below cannot pass on leftovers.
    EXPECT_EQ(Grm->ReleaseAllResources(), S_OK);
    // The font file is gone: the bundle must carry everything.
    std::filesystem::remove(Folder + "Test Font.zef");
    // Kept only to show that the descriptor found after loading is another object, the one from
    // the bundle.
    XTextDescriptor* registered = Register();
    ASSERT_EQ(Grm->SetBundlePath(Folder.c_str(), "Bundl%03d.zef", false), S_OK);
    ASSERT_EQ(Grm->LoadSection(0), S_OK);
    auto* bound = static_cast<XTextDescriptor*>(static_cast<XBaseResourceDescriptor*>(Grm->FindResource("Test.Font")));
    EXPECT_NE(bound, registered);
    ASSERT_TRUE(bound->IsLoaded());
    EXPECT_EQ(bound->GetDefaultSceneBin(), 32);
    EXPECT_EQ(bound->GetTextFlags(), 0x204u);
    EXPECT_EQ(bound->GetCharacterTable().size(), 6u);
    // The table has to work after loading and not just have the right size: 0x0416 is its last
    // entry and still leads to map index 5.
    EXPECT_EQ(bound->FindCharacter(0x0416), 5);
    EXPECT_FLOAT_EQ(bound->GetTextWidth("AB"), 1.5f);
    InstancePtr text = Create("Test.Font");
    ASSERT_TRUE(text);
    // Setting a text shows that the bundled descriptor can serve an instance with the font file
    // deleted.
    EXPECT_EQ(static_cast<XTextInstance*>(text.Get())->SetText("AB"), S_OK);
}

TEST_F(TextDescriptorTest, PoolLimitIsReportedForText)
{
    Loaded();
    // Both are held until the test ends, which fills the pool of two set in SetUp.
    InstancePtr one = Create("Test.Font"), two = Create("Test.Font");
    ErrorReportCapture errors;
    InstancePtr third;
    EXPECT_EQ(Grm->CreateInstance("Test.Font", third.Put(), kDefaultSceneBin, false), E_FAIL);
    EXPECT_EQ(errors.Text(), "Out of text instances - all 2 instances have been used!\r\n");
}

} // namespace
