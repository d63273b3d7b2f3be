// Text instances: the layout of a line (alignment, drop shadow, colours, gradient), measuring,
// picking a character, the glyphs chosen for 8-bit, 16-bit and ill-formed text, and a first
// glyph of height 0.
#include "tests/engine/resources/GraphicalResourceTestSupport.h"
#include "tests/engine/resources/TextTestSupport.h"

#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/descriptors/XTextDescriptor.h"
#include "engine/resources/instances/XTextInstance.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/scene/animation/XAnimChannel.h"
#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/animation/XAnimInstance.h"
#include "engine/scene/animation/XAnimScheduler.h"
#include "engine/scene/animation/XAttributeMap.h"
#include "engine/scene/animation/ZefHalfFloat.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/data/sprites/XMultiPageSpriteSet.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

using grmtest::GrmTest;
using grmtest::InstancePtr;

// Compares all four channels, alpha included. The tests call it inside EXPECT_TRUE because the
// comparison templates behind EXPECT_EQ look operators up by argument type and would not find one
// in this unnamed namespace.
bool operator==(const ZefColor4ub& a, const ZefColor4ub& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Fixture with a temporary folder as the default storage, so that resource rows can name font
// files without a path. It holds one text instance at a time; the pointers that tests get from
// Text() are borrowed from Held.
class TextInstanceTest : public GrmTest
{
protected:
    void SetUp() override
    {
        GrmTest::SetUp();
        // mkdtemp writes the unique name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/zef_textinst_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = std::string(pattern) + "/";
        ASSERT_EQ(texttest::SaveFont(Folder + "Test Font.zef", texttest::TestFont().Get()), S_OK);
        ASSERT_EQ(Grm->SetMaxInstances(kResourceKindText, 4), S_OK);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        Storage = XFileStorage::Create(Folder.c_str());
        ZefPublishDefaultStorage(Storage.Get());
    }
    void TearDown() override
    {
        // The instance is released before the base teardown, and the storage is withdrawn as
        // default before its reference is dropped. The folder is deleted last, once nothing in the
        // fixture uses it.
        Held.Reset();
        GrmTest::TearDown();
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        Storage.Reset();
        std::filesystem::remove_all(Folder);
    }
    // A text instance of a resource with these text flags.
    XTextInstance* Text(uint32_t flags = 0, const char* file = "Test Font.zef")
    {
        const ZefTextResourceRow row = {"Test.Font", 0, 32, file, flags, 0.1f, -0.1f};
        EXPECT_EQ(Grm->RegisterTextResources(&row, 1), S_OK);
        // Replaces the instance held so far. A test that calls Text() twice must not go on using
        // the first pointer, since the fixture no longer keeps that instance alive.
        Held = Create("Test.Font");
        return static_cast<XTextInstance*>(Held.Get());
    }
    // Copies the x of each sprite centre. With a drop shadow the list would hold the shadows as
    // well, in front of the characters.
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
    // The count is shared by all text instances, so the 1 holds only while no other text is alive.
    EXPECT_EQ(XTextInstance::GetLiveTextCount(), 1u);
    // An empty text: no sprites, width 0, character 0 under any x.
    EXPECT_EQ(text->SetText(""), S_OK);
    EXPECT_EQ(text->GetSpriteSet()->m_Position.GetCount(), 0u);
    EXPECT_FLOAT_EQ(text->GetWidth(), 0.0f);
    EXPECT_EQ(text->GetCharacterAt(3.0f), 0u);
    Held.Reset();
    // The instance is gone by now and text must not be used any more; the static count is still
    // there to be asked.
    EXPECT_EQ(XTextInstance::GetLiveTextCount(), 0u);
}

// "AB": A is 0.5 heights wide, B 1; the line is 1.5 wide.
struct AlignmentCase
{
    const char* Name;
    uint32_t Alignment;
    // Sprite centres in line heights. From zero, A covers 0 to 0.5 and B 0.5 to 1.5, giving
    // centres 0.25 and 1. Centring takes off half the width, 0.75, for -0.5 and 0.25; ending at
    // zero takes off 1.5, for -1.25 and -0.5.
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
    // The alignment is set after the text, so the existing line must be laid out again for the
    // positions below to come out right.
    ASSERT_EQ(text->SetAlignment(c.Alignment), S_OK);
    EXPECT_EQ(text->GetAlignment(), c.Alignment);
    const XMultiPageSpriteSet* set = text->GetSpriteSet();
    ASSERT_EQ(set->m_Position.GetCount(), 2u);
    EXPECT_FLOAT_EQ(set->m_Position[0].x, c.FirstX);
    EXPECT_FLOAT_EQ(set->m_Position[1].x, c.SecondX);
    EXPECT_FLOAT_EQ(set->m_Position[0].y, c.Y);
    EXPECT_FLOAT_EQ(set->m_Position[1].y, c.Y);
    // Sizes are half extents: A is 0.5 wide and stores 0.25, B is 1 by 1 and stores 0.5 by 0.5.
    EXPECT_FLOAT_EQ(set->m_Size[0].x, 0.25f);
    EXPECT_FLOAT_EQ(set->m_Size[1].x, 0.5f);
    EXPECT_FLOAT_EQ(set->m_Size[1].y, 0.5f);
    EXPECT_EQ(set->m_FrameNumber[0], 0x0000);
    EXPECT_EQ(set->m_FrameNumber[1], 0x0001);
}

// The value is a set of bits: 4 and 8 choose the horizontal start and end, 1 and 2 put the line
// below and above. When both bits of a pair are set, as in 15, the start wins horizontally and the
// vertical ones cancel out to the centre.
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
    // For n characters the sprites 0 to n - 1 are the shadows and n to 2n - 1 the characters, so
    // shadow i belongs to sprite n + i. The count is asserted because the loop below reads up to
    // index 5.
    ASSERT_EQ(set->m_Position.GetCount(), 6u);
    ASSERT_EQ(set->m_Color.GetCount(), 6u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(set->m_Position[i].x, set->m_Position[3 + i].x + 0.1f) << i;
        EXPECT_FLOAT_EQ(set->m_Position[i].y, set->m_Position[3 + i].y - 0.1f) << i;
        EXPECT_EQ(set->m_FrameNumber[i], set->m_FrameNumber[3 + i]);
        EXPECT_TRUE(set->m_Color[i] == ZefColor4ub({0, 0, 0, 255})) << i;
        EXPECT_TRUE(set->m_Color[3 + i] == ZefColor4ub({255, 255, 255, 255})) << i;
    }
    // The gradient starts at the first real character, index 3, so the shadows keep their plain
    // colour.
    EXPECT_EQ(set->m_FirstGradientCharacter, 3u);
    const ZefColor4ub top = {10, 20, 30, 255};
    // A null colour leaves that end of the gradient out: only the top bit is set.
    ASSERT_EQ(text->SetGradientColors(&top, nullptr), S_OK);
    EXPECT_EQ(set->m_GradientSettings, uint32_t(XMultiPageSpriteSet::kGradientTop));
    EXPECT_EQ(set->m_FirstGradientCharacter, 3u);
    EXPECT_EQ(text->SetShadowColor({1, 2, 3, 4}), S_OK);
    EXPECT_TRUE(set->m_Color[0] == ZefColor4ub({1, 2, 3, 4}));
    // Switching the shadow off lays out one sprite per character again.
    ASSERT_EQ(text->SetShadowMode(false), S_OK);
    EXPECT_EQ(set->m_Position.GetCount(), 3u);
    EXPECT_EQ(set->m_FirstGradientCharacter, 0u);
    // With the shadow off there is no shadow sprite to colour, and the call is refused rather than
    // remembered with S_OK.
    EXPECT_EQ(text->SetShadowColor({1, 2, 3, 4}), E_FAIL);
}

TEST_F(TextInstanceTest, ColourSurvivesATextChangeOnlyWithoutShadow)
{
    XTextInstance* plain = Text();
    const ZefColor4ub red = {255, 0, 0, 255};
    ASSERT_EQ(plain->SetText("AB"), S_OK);
    ASSERT_EQ(plain->SetColor(red), S_OK);
    ASSERT_EQ(plain->SetText("ABC"), S_OK);
    // Without a shadow one entry colours the whole line. It does not depend on the number of
    // characters, so it can outlive the change from two to three.
    ASSERT_EQ(plain->GetSpriteSet()->m_Color.GetCount(), 1u);
    EXPECT_TRUE(plain->GetSpriteSet()->m_Color[0] == red);

    ASSERT_EQ(plain->SetShadowMode(true), S_OK);
    ASSERT_EQ(plain->SetColor(red), S_OK);
    const XMultiPageSpriteSet* set = plain->GetSpriteSet();
    // Index 3 is the A of the shadowed ABC, behind three shadows. SetColor reaches the characters
    // and leaves the shadows black.
    EXPECT_TRUE(set->m_Color[3] == red);
    EXPECT_TRUE(set->m_Color[0] == ZefColor4ub({0, 0, 0, 255}));
    ASSERT_EQ(plain->SetText("BA"), S_OK);
    // The new text has two characters, so index 2 is its first one. With a shadow the colours are
    // stored per sprite and are rebuilt with the text, which brings back white; a caller has to
    // set the colour again.
    EXPECT_TRUE(set->m_Color[2] == ZefColor4ub({255, 255, 255, 255}));
}

TEST_F(TextInstanceTest, GlyphsComeFromTheAsciiMapOrTheCharacterTable)
{
    XTextInstance* text = Text();
    // 'A' through AsciiMap, U+0416 through the table, U+4E00 absent: CharacterMap entry 0.
    ASSERT_EQ(text->SetText("A\xD0\x96\xE4\xB8\x80"), S_OK);
    EXPECT_EQ(text->GetGlyphs(), (std::vector<uint16_t>{0x0000, 0x0100, 0x0003}));
    // Each byte is one character here. E9 alone would be an ill-formed sequence for SetText, but
    // SetTextAscii accepts it and shows entry 0, as this font has no glyph for it.
    ASSERT_EQ(text->SetTextAscii("C\xE9"), S_OK);
    EXPECT_EQ(text->GetGlyphs(), (std::vector<uint16_t>{0x0002, 0x0003}));
    const char16_t wide[] = {u'B', 0x0416, 0};
    ASSERT_EQ(text->SetTextWide(wide), S_OK);
    EXPECT_EQ(text->GetGlyphs(), (std::vector<uint16_t>{0x0001, 0x0100}));
    // Ill-formed text shows its replacement (absent: entry 0) and says so.
    ErrorReportCapture errors;
    // The last two bytes begin a three-byte sequence that is cut short. Together they give one
    // replacement, hence two glyphs in all. S_FALSE counts as a success code, so a mere test for
    // failure would not notice the bad text.
    EXPECT_EQ(text->SetText("A\xE2\x82"), S_FALSE);
    EXPECT_EQ(text->GetGlyphs(), (std::vector<uint16_t>{0x0000, 0x0003}));
    EXPECT_EQ(errors.Count(), 1);
}

TEST_F(TextInstanceTest, WidthsAndCharacterPicking)
{
    XTextInstance* text = Text();
    ASSERT_EQ(text->SetText("ABC"), S_OK);
    ASSERT_EQ(text->SetScale(2.0f, 3.0f, 1.0f, false), S_OK);
    // The widths 0.5, 1 and 0.25 add up to 1.75 and are multiplied by the x scale; the height
    // further down takes the y scale.
    EXPECT_FLOAT_EQ(text->GetWidth(), 2.0f * 1.75f);
    // Asks for five characters from index 1 where only two are left. The length is cut to what
    // exists, B and C, 1.25 together. A start past the end gives 0.
    EXPECT_FLOAT_EQ(text->GetSubstringWidth(1, 5), 2.0f * 1.25f);
    EXPECT_FLOAT_EQ(text->GetSubstringWidth(4, 1), 0.0f);
    EXPECT_FLOAT_EQ(text->GetHeight(), 3.0f);
    // Left-aligned, the characters end at 0.5, 1.5 and 1.75 heights: 1, 3 and 3.5 in world.
    ASSERT_EQ(text->SetAlignment(XTextInstance::kAlignStart), S_OK);
    EXPECT_EQ(text->GetCharacterAt(0.9f), 0u);
    EXPECT_EQ(text->GetCharacterAt(1.1f), 1u);
    EXPECT_EQ(text->GetCharacterAt(3.2f), 2u);
    // To the right of the line the result is the character count, 3, which is not the index of any
    // character.
    EXPECT_EQ(text->GetCharacterAt(3.6f), 3u);
}

TEST_F(TextInstanceTest, FirstGlyphOfHeightZeroLaysOutWithoutDividingByZero)
{
    ZefPtr<XMultiTexFont> font = texttest::TestFont();
    // Entry 0 is the glyph of A, so the line starts with a character of height 0. The layout works
    // in line heights, and a division by this one would give infinite or undefined positions.
    font->m_FontPages[0]->m_CharSizes.Edit(4)[0] = {0.1f, 0.0f};
    ASSERT_EQ(texttest::SaveFont(Folder + "Flat.zef", font.Get()), S_OK);
    XTextInstance* text = Text(0, "Flat.zef");
    ASSERT_EQ(text->SetText("AB"), S_OK);
    for (float x : Xs(text)) {
        EXPECT_TRUE(std::isfinite(x));
    }
    EXPECT_FLOAT_EQ(text->GetWidth(), 0.0f);
}

TEST_F(TextInstanceTest, DepthTestingGivesTheInstanceItsOwnFont)
{
    XTextInstance* text = Text();
    // Remembered before the switch to compare with afterwards. The depth test is an attribute of
    // the font, so changing the shared one would alter the other texts that draw with it.
    XMultiTexFont* shared = text->GetFont();
    ASSERT_EQ(text->SetDepthTested(true), S_OK);
    EXPECT_NE(text->GetFont(), shared);
    // The shape has to point to the new font as well, or the text would still be drawn with the
    // shared one.
    EXPECT_EQ(text->GetShape()->m_Shader, text->GetFont());
    bool found = false;
    for (uint32_t i = 0; i < text->GetFont()->m_Attributes.GetCount(); ++i)
        if (XAttribute* a = text->GetFont()->m_Attributes[i]; a != nullptr && a->GetClass() == &XDepthTest::sClass) {
            EXPECT_EQ(static_cast<XDepthTest*>(a)->m_CompareFunction, uint32_t(kCompareFunctionLessEqual));
            found = true;
        }
    // Needed because the loop checks nothing when the font has no depth test attribute and would
    // then pass.
    EXPECT_TRUE(found);
    ASSERT_EQ(text->SetShapeFlagBits(3), S_OK);
    // The bits land one place higher in the shape's flags: 3 becomes 6.
    EXPECT_EQ(text->GetShape()->m_Flags & 6u, 6u);
}

} // namespace

namespace {

// A text animation: a mesh resource whose clip library moves, turns and sizes a transform
// (six fields). "rise" lifts a character by 2 world units over 1 second and doubles its width;
// "still" holds it at rest for 0.5 seconds.
ZefPtr<XAnimClipLibrary> TextClips(uint32_t fields = 6)
{
    // Fewer than six fields leave out the last channels: with 5 the y scale is missing, which
    // gives the library that SetAnimation has to refuse.
    ZefPtr<XAnimClipLibrary> library(static_cast<XAnimClipLibrary*>(XAnimClipLibrary::sClass.CreateInstance()));
    EXPECT_EQ(library->SetName("text"), S_OK);
    EXPECT_EQ(library->SetEntryCount(fields), S_OK);
    // The transform's class must be initialised before its fields are looked up by name below.
    EXPECT_EQ(XTransform::sClass.Initialise(), S_OK);
    const struct
    {
        const char* Field;
        uint8_t Sub;
        float Rest, Risen;
    } channels[6] = {{"Translate", 0, 0, 0}, {"Translate", 1, 0, 2}, {"Translate", 2, 0, 0},
                     {"Rotate", 2, 0, 0},    {"Scale", 0, 1, 2},     {"Scale", 1, 1, 1}};
    for (uint32_t e = 0; e < fields; ++e) {
        XAnimMapEntry& entry = library->GetEntry(e);
        entry.NodePath = "character";
        entry.Field = uint8_t(XTransform::sClass.FindField(channels[e].Field)->GetIndex());
        entry.SubEntry = channels[e].Sub;
        // The fields belong to the transform that is the core of the character group, not to the
        // group itself.
        entry.Flags = kAnimTargetCore;
    }
    // Keys of a straight segment: each tangent spans the whole segment.
    auto key = [](float time, float value, float delta) {
        XAnimKey k;
        k.Time = ZefFloatToHalf(time);
        k.Value = ZefFloatToHalf(value);
        // The time part of 1.0 equals the distance between the two keys of rise, so this helper
        // suits segments of 1 second. For the y translation both tangents are (1, 2), the line
        // from 0 to 2, and halfway the value is 1.
        k.InTime = k.OutTime = ZefFloatToHalf(1.0f);
        k.InValue = k.OutValue = ZefFloatToHalf(delta);
        return k;
    };
    XAnimClipRecord* clip = nullptr;
    EXPECT_EQ(library->AddClip(XAnimClipInfo{"rise", 1.0f}, &clip), S_OK);
    for (uint32_t e = 0; e < fields; ++e) {
        const float rest = channels[e].Rest, risen = channels[e].Risen;
        clip->Channels[e].Flags = kAnimChannelMustContribute | kAnimChannelLinear;
        // The end values are held outside the keys, so a character that has finished rising stays
        // at the top instead of falling back.
        clip->Channels[e].SetInfinity(kInfinityConstant, kInfinityConstant);
        clip->Channels[e].Keys = {key(0.0f, rest, risen - rest), key(1.0f, risen, risen - rest)};
    }
    // The same pointer now refers to the second clip; rise must be filled in completely before
    // this call.
    EXPECT_EQ(library->AddClip(XAnimClipInfo{"still", 0.5f}, &clip), S_OK);
    for (uint32_t e = 0; e < fields; ++e) {
        // A static channel needs one key, since its value does not change over the clip.
        clip->Channels[e].Flags = kAnimChannelMustContribute | kAnimChannelStatic;
        clip->Channels[e].SetInfinity(kInfinityConstant, kInfinityConstant);
        clip->Channels[e].Keys = {key(0.0f, channels[e].Rest, 0.0f)};
    }
    EXPECT_EQ(library->Finalise(), S_OK);
    return library;
}

class TextAnimationTest : public TextInstanceTest
{
protected:
    void SetUp() override
    {
        // The base setup comes first because SaveMesh writes into the folder it creates.
        TextInstanceTest::SetUp();
        ASSERT_EQ(Grm->SetMaxInstances(kResourceKindMesh, 4), S_OK);
        SaveMesh("TextRise.zef", TextClips().Get());
        SaveMesh("Wrong.zef", TextClips(5).Get());
        const ZefMeshFileResourceRow rows[] = {{"Anim.Rise", 0, 1, "TextRise.zef", 0, nullptr},
                                               {"Anim.Wrong", 0, 1, "Wrong.zef", 0, nullptr}};
        ASSERT_EQ(Grm->RegisterMeshFileResources(rows, 2), S_OK);
    }
    void SaveMesh(const char* file, XAnimClipLibrary* clips)
    {
        // The clips name a node "character" below the mesh's root.
        ZefPtr<XGroup> root = texttest::New<XGroup>();
        root->m_Name = "root";
        ZefPtr<XGroup> character = texttest::New<XGroup>();
        // Must match the node path in the clip entries, and the transform set as core below is
        // what those entries drive.
        character->m_Name = "character";
        character->SetCore(texttest::New<XTransform>().Get());
        EXPECT_EQ(root->AddChild(character.Get()), S_OK);
        ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(XGraphSet::sClass.CreateInstance()));
        // The graph and the clips go into the set under the type values of XMeshDescriptor, the
        // same kind of file a normal mesh resource is loaded from.
        EXPECT_EQ(set->Add(XMeshDescriptor::kGeometryGraphType, root.Get(), XString("geometry")), S_OK);
        EXPECT_EQ(set->Add(XMeshDescriptor::kClipLibraryType, clips, XString("clips")), S_OK);
        ASSERT_EQ(ZefSaveObject((Folder + file).c_str(), set.Get()), S_OK);
    }
};

TEST_F(TextAnimationTest, EachCharacterPlaysItsClipAndTheSpritesFollow)
{
    XTextInstance* text = Text();
    ASSERT_EQ(text->SetText("AB"), S_OK);
    ASSERT_EQ(text->SetScale(2.0f, 2.0f, 1.0f, false), S_OK);
    ASSERT_EQ(text->SetAnimation("Anim.Rise"), S_OK);
    EXPECT_EQ(text->GetAnimatedCharacterCount(), 2u);
    const XMultiPageSpriteSet* set = text->GetSpriteSet();
    // The resting values are taken before anything plays. set stays usable for the later checks
    // because the animation changes the arrays of the same sprite set.
    const float restY = set->m_Position[0].y, restHalf = set->m_Size[0].x;
    // "still" on A, "rise" on B (groups name the characters in turn).
    ASSERT_EQ(text->PlayAnimation("still;rise", 1.0f, 0, 1), S_OK);
    EXPECT_TRUE(text->IsRegisteredForUpdate());
    EXPECT_EQ(Grm->Initialise(nullptr), S_OK);
    EXPECT_EQ(Grm->Update(0.5f), S_OK);
    // Half-way: B has risen 1 world unit, half a height at scale 2, and widened by half.
    EXPECT_NEAR(set->m_Position[1].y - restY, 0.5f, 0.01f);
    EXPECT_NEAR(set->m_Position[0].y - restY, 0.0f, 0.01f);
    // B's resting half width is 0.5; halfway to a doubled width the factor is 1.5, which gives
    // 0.75.
    EXPECT_NEAR(set->m_Size[1].x, 0.5f * 1.5f, 0.01f);
    EXPECT_NEAR(set->m_Size[0].x, restHalf, 0.01f);
    ASSERT_EQ(set->m_Rotation.GetCount(), 2u);
    EXPECT_EQ(Grm->Update(0.75f), S_OK);
    // 1.25 seconds have passed, more than the 1 second of rise. B is held at its full 2 world
    // units, which is 1 line height at scale 2.
    EXPECT_NEAR(set->m_Position[1].y - restY, 1.0f, 0.01f);
    // Every clip has ended: the instance is no longer updated.
    EXPECT_FALSE(text->IsRegisteredForUpdate());
    // A new text rebuilds the characters' animation objects for its count.
    ASSERT_EQ(text->SetText("ABC"), S_OK);
    EXPECT_EQ(text->GetAnimatedCharacterCount(), 3u);
    EXPECT_EQ(text->GetAnimationName(), "Anim.Rise");
}

TEST_F(TextAnimationTest, NegativeStepStartsTheLastCharacterFirst)
{
    XTextInstance* text = Text();
    ASSERT_EQ(text->SetText("ABCAB"), S_OK);
    ASSERT_EQ(text->SetAnimation("Anim.Rise"), S_OK);
    ASSERT_EQ(text->PlayAnimation("rise", 1.0f, -100, 7), S_OK);
    // The step is in milliseconds, so -100 puts 0.1 seconds between neighbours. Being negative it
    // counts from the end: character i of five starts at (4 - i) * 0.1, and no start time falls
    // below zero.
    const float starts[5] = {0.4f, 0.3f, 0.2f, 0.1f, 0.0f};
    for (uint32_t i = 0; i < 5; ++i) {
        const XAnimScheduleEntry* entry = text->GetCharacterScheduler(i)->Find(0);
        // Stops the test if a character has no entry, since the start time is read through this
        // pointer next.
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_NEAR(entry->Start, starts[i], 1e-5f) << i;
    }
}

TEST_F(TextAnimationTest, RefusedAnimationsAndClipLists)
{
    XTextInstance* text = Text();
    ASSERT_EQ(text->SetText("AB"), S_OK);
    EXPECT_EQ(text->PlayAnimation("rise", 1.0f, 0, 0), E_FAIL) << "no animation set";
    EXPECT_EQ(text->SetAnimation("No.Such.Resource"), E_FAIL);
    EXPECT_EQ(text->GetAnimationName(), "");
    {
        // The inner block ends this capture before the next one begins, so the two do not mix
        // their reports.
        ErrorReportCapture errors;
        // Anim.Wrong loads as a mesh but drives five fields where a character needs six. The
        // refusal leaves the text without animated characters.
        EXPECT_EQ(text->SetAnimation("Anim.Wrong"), E_FAIL);
        EXPECT_NE(errors.Text().find("Incorrect number of attributes in anim resource Anim.Wrong\r\n"),
                  std::string::npos)
            << errors.Text();
        EXPECT_EQ(text->GetAnimatedCharacterCount(), 0u);
    }
    ASSERT_EQ(text->SetAnimation("Anim.Rise"), S_OK);
    EXPECT_EQ(text->PlayAnimation("", 1.0f, 0, 0), E_FAIL);
    // The empty group between the semicolons makes the whole list invalid, though both named clips
    // exist.
    EXPECT_EQ(text->PlayAnimation("rise;;still", 1.0f, 0, 0), E_FAIL);
    ErrorReportCapture errors;
    // The library has rise but no fall. One unknown name refuses the whole call, so nothing starts
    // to play and the text is not registered for updates.
    EXPECT_EQ(text->PlayAnimation("rise,fall", 1.0f, 0, 0), E_FAIL);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_FALSE(text->IsRegisteredForUpdate());
    // Detaching with an empty name.
    EXPECT_EQ(text->SetAnimation(""), S_OK);
    EXPECT_EQ(text->GetAnimatedCharacterCount(), 0u);
}

} // namespace
