// Storing and reading the scene data classes: every class writes its record and reads it back
// into an equal object; the versioned classes read the older layouts they replaced; a loaded
// image or set whose arrays do not fit is refused.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/engine/scene/data/SceneDataFill.h"
#include "tests/engine/scene/data/SceneDataSchemaTable.h"

#include "engine/kernel/dataresources/XStringTable.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/scene/data/game/XFortsExportedData.h"
#include "engine/scene/data/game/XSceneryEffectData.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/data/sprites/XMultiPageSpriteSet.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/RecordingObjectStream.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A stored layout no class has reached: every class reads its current fields.
constexpr uint8_t kCurrentLayouts = 255;

class SceneDataRoundTripTest : public ::testing::TestWithParam<SchemaClassRow>
{
};

TEST_P(SceneDataRoundTripTest, ReadsBackWhatItWrote)
{
    ASSERT_EQ(XStringTable::sClass.Initialise(), S_OK);
    XContainerClass* cls = XContainerClass::FindByName(GetParam().Name);
    ASSERT_NE(cls, nullptr) << GetParam().Name;
    ZefPtr<XContainer> original(static_cast<XContainer*>(cls->CreateInstance()));
    ASSERT_TRUE(original);
    Fill(original.Get());
    // The flag bit is set by hand because Fill only goes through the described fields.
    original->SetInternalFlags(0x01);

    RecordingOutputStream out;
    ASSERT_EQ(original->Write(&out), S_OK);
    // Every class read with its current layout. The test tape cannot span the groups of a
    // one-component compound (Color4444) with one array read, so that class reads it as text.
    const bool text = std::strcmp(GetParam().Name, "XColor4444Set") == 0;
    // The tape holds the writer's calls as named entries. Playback compares what the reader asks
    // for with the next entry, so the order and names of the reads are tested along with the
    // values.
    PlaybackInputStream in(out.Tape, kCurrentLayouts, text);
    // The copy starts as a new, unfilled object, so a value it shares with the original must have
    // come from the tape.
    ZefPtr<XContainer> copy(static_cast<XContainer*>(cls->CreateInstance()));
    ASSERT_EQ(copy->Read(&in), S_OK);
    EXPECT_TRUE(in.Mismatches.empty()) << (in.Mismatches.empty() ? "" : in.Mismatches[0]);
    // Reading must use up the whole tape. An entry left over would be a field that is written but
    // never read.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(StoredDifferences(original.Get(), copy.Get()), std::vector<std::string>{});
    // The comparison above covers described fields only, so the flag bit is checked by itself and
    // the other bits are masked off.
    EXPECT_EQ(copy->GetInternalFlags() & 0x01, 0x01);
}

INSTANTIATE_TEST_SUITE_P(AllClasses, SceneDataRoundTripTest, ::testing::ValuesIn(SceneDataSchemaRows()),
                         [](const auto& info) { return std::string(info.param.Name); });

// The tape of a record with entries inserted before the named entry (or removed).
std::vector<TapeEntry> WithEntry(std::vector<TapeEntry> tape, const char* before, TapeEntry entry)
{
    // Only the first entry of that name counts. The tape is taken by value, so the caller's copy
    // stays as it was, and the function returns straight after the insertion.
    for (size_t i = 0; i < tape.size(); ++i)
        if (tape[i].Name == before) {
            tape.insert(tape.begin() + long(i), entry);
            return tape;
        }
    // A name that is not found is a mistake in the test, so it is reported and the tape comes back
    // unchanged.
    ADD_FAILURE() << "no entry " << before;
    return tape;
}
std::vector<TapeEntry> Without(std::vector<TapeEntry> tape, const char* name)
{
    // A name that is not on the tape changes nothing and is not reported, unlike in WithEntry.
    std::vector<TapeEntry> out;
    bool inside = false;
    for (const TapeEntry& e : tape) {
        // A compound value is a group: Begin name ... End name.
        if (e.Name == name && e.Op == "Begin")
            inside = true;
        // The decision is taken before the End entry clears the flag, so the End goes too. For a
        // group Begin Matrix, values, End Matrix, the values in between are dropped although they
        // do not carry the group's name.
        const bool drop = inside || e.Name == name;
        if (e.Name == name && e.Op == "End")
            inside = false;
        if (!drop)
            out.push_back(e);
    }
    return out;
}
// The bytes are the raw value as the tape stores it, and count is the number of elements, not of
// bytes: one 32-bit number is four bytes with a count of 1.
TapeEntry Numbers(const char* op, const char* name, std::vector<uint8_t> bytes, uint32_t count = 1)
{
    TapeEntry e;
    e.Op = op;
    e.Name = name;
    e.Count = count;
    e.Bytes = std::move(bytes);
    return e;
}
// The entries a value of a compound type writes, taken from a real write of that type.
std::vector<TapeEntry> CompoundEntries(const XValueType& type, const char* name, const void* value)
{
    // The type writes itself to a tape of its own, so the group has the same shape as in a real
    // record and need not be spelled out here.
    RecordingOutputStream out;
    EXPECT_EQ(type.Write(&out, value, name, 1, nullptr), S_OK);
    return out.Tape;
}

TEST(VersionedLayouts, TextureStageOfLayoutOneDropsItsObsoleteFields)
{
    ZefPtr<XTextureStage> stage = MakeScene<XTextureStage>();
    stage->m_Enable = true;
    stage->m_MipFilter = kFilterModeLinear;
    RecordingOutputStream out;
    ASSERT_EQ(stage->Write(&out), S_OK);
    // The current layout must not write the three obsolete fields. It also means that the entries
    // added below are the only ones with these names.
    for (const TapeEntry& e : out.Tape) {
        EXPECT_TRUE(e.Name != "FourCC" && e.Name != "MaxMipMapLevel" && e.Name != "Matrix") << e.Name;
    }

    // Layout 1: FourCC, MaxMipMapLevel and Matrix in their places, no TextureGen.
    std::vector<TapeEntry> tape = Without(out.Tape, "TextureGen");
    tape = WithEntry(tape, "Enable", Numbers("Uint32Array", "FourCC", {'D', 'X', 'T', '1'}));
    tape = WithEntry(tape, "AddressModeS", Numbers("Uint8Array", "MaxMipMapLevel", {7}));
    const std::vector<TapeEntry> matrix = CompoundEntries(XVT_Matrix4f, "Matrix", &XMatrix4::Identity);
    tape.insert(tape.end(), matrix.begin(), matrix.end()); // the last field of layout 1

    // The second argument is the layout version the reader is told, here 1, and the last one turns
    // on reading as text.
    PlaybackInputStream in(tape, 1, true);
    ZefPtr<XTextureStage> read = MakeScene<XTextureStage>();
    ASSERT_EQ(read->Read(&in), S_OK);
    EXPECT_TRUE(in.Mismatches.empty()) << (in.Mismatches.empty() ? "" : in.Mismatches[0]);
    EXPECT_TRUE(in.AtEnd());
    // Fields that exist in both layouts keep their values although entries around them were added
    // and removed. The texture generator has no entry in layout 1, so it stays null.
    EXPECT_TRUE(read->m_Enable);
    EXPECT_EQ(read->m_MipFilter, kFilterModeLinear);
    EXPECT_EQ(read->m_TextureGen, nullptr);
}

TEST(VersionedLayouts, MultiPageSpriteSetOfLayoutOneHasNoGradient)
{
    ZefPtr<XMultiPageSpriteSet> sprites = MakeScene<XMultiPageSpriteSet>();
    sprites->m_RenderHints = 3;
    RecordingOutputStream out;
    ASSERT_EQ(sprites->Write(&out), S_OK);
    std::vector<TapeEntry> tape = out.Tape;
    for (const char* name : {"GradientSettings", "TopColor", "BottomColor", "FirstGradientCharacter"})
        tape = Without(tape, name);
    PlaybackInputStream in(tape, 1);
    ZefPtr<XMultiPageSpriteSet> read = MakeScene<XMultiPageSpriteSet>();
    // The setting is given a known value before the read. Layout 1 has no entry for it, so finding
    // the same value afterwards shows that the read left it alone.
    read->m_GradientSettings = XMultiPageSpriteSet::kGradientNone;
    ASSERT_EQ(read->Read(&in), S_OK);
    EXPECT_TRUE(in.Mismatches.empty());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(read->m_RenderHints, 3);
    EXPECT_EQ(read->m_GradientSettings, XMultiPageSpriteSet::kGradientNone);
}

TEST(VersionedLayouts, SceneryEffectOfLayoutOneDiscardsRotationSpeed)
{
    ZefPtr<XSceneryEffectData> effect = MakeScene<XSceneryEffectData>();
    effect->m_ScriptName = "Smoke";
    effect->m_MinActiveTime = 2.0f;
    RecordingOutputStream out;
    ASSERT_EQ(effect->Write(&out), S_OK);
    for (const TapeEntry& e : out.Tape) {
        EXPECT_NE(e.Name, "RotationSpeed");
    }
    std::vector<TapeEntry> tape = Without(out.Tape, "EmitterRotation");
    // The speed has three different values, none of which may turn up in the fields read after it.
    const XVector3 speed = {1.0f, 2.0f, 3.0f};
    const std::vector<TapeEntry> old = CompoundEntries(XVT_Vector3f, "RotationSpeed", &speed);
    size_t at = 0;
    // WithEntry takes a single entry, and the old speed is a whole group, so its place is looked
    // up here and the range is inserted in one go.
    while (at < tape.size() && tape[at].Name != "MinActiveTime")
        ++at;
    tape.insert(tape.begin() + long(at), old.begin(), old.end());

    PlaybackInputStream in(tape, 1, true);
    ZefPtr<XSceneryEffectData> read = MakeScene<XSceneryEffectData>();
    ASSERT_EQ(read->Read(&in), S_OK);
    EXPECT_TRUE(in.Mismatches.empty()) << (in.Mismatches.empty() ? "" : in.Mismatches[0]);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_STREQ(read->m_ScriptName.GetText(), "Smoke");
    // This field comes right after the discarded group. If the reader skipped too little or too
    // much, its value would be wrong.
    EXPECT_FLOAT_EQ(read->m_MinActiveTime, 2.0f);
    EXPECT_EQ(read->m_EmitterRotation.GetCount(), 0u);
}

TEST(VersionedLayouts, FortsDataOfOlderLayoutsLacksTheNewerArrays)
{
    ZefPtr<XFortsExportedData> data = MakeScene<XFortsExportedData>();
    data->m_Epoch = 4;
    data->m_BPBonusType.Edit(2);
    EXPECT_EQ(data->m_SceneryEffects.Append(MakeScene<XSceneryEffectData>().Get()), S_OK);
    RecordingOutputStream out;
    ASSERT_EQ(data->Write(&out), S_OK);

    struct Case
    {
        uint8_t Version;
        std::vector<const char*> Missing;
    };
    // The older the layout, the more is missing: layout 2 lacks the scenery effects, and layout 1
    // lacks the bonus types as well.
    for (const Case& c : {Case{2, {"SceneryEffects"}}, Case{1, {"SceneryEffects", "BPBonusType"}}}) {
        // Each case starts from the full tape again, so what one case removes does not carry over
        // to the next.
        std::vector<TapeEntry> tape = out.Tape;
        for (const char* name : c.Missing)
            tape = Without(tape, name);
        PlaybackInputStream in(tape, c.Version);
        ZefPtr<XFortsExportedData> read = MakeScene<XFortsExportedData>();
        ASSERT_EQ(read->Read(&in), S_OK);
        EXPECT_TRUE(in.Mismatches.empty()) << int(c.Version);
        EXPECT_TRUE(in.AtEnd()) << int(c.Version);
        EXPECT_EQ(read->m_Epoch, 4);
        EXPECT_EQ(read->m_SceneryEffects.GetCount(), 0u);
        // Layout 2 already has the bonus types, so the two elements come back; under layout 1 the
        // array stays empty.
        EXPECT_EQ(read->m_BPBonusType.GetCount(), c.Version >= 2 ? 2u : 0u);
    }
}

TEST(LoadChecks, ImageWhoseLevelsLeaveTheTexelsIsRefused)
{
    ZefPtr<XImage> image = MakeScene<XImage>();
    image->m_Width = 8;
    image->m_Height = 8;
    ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    // An 8 by 8 level at three bytes a texel takes 8 * 8 * 3 = 192 bytes. Cutting the array to 100
    // leaves the size and offsets claiming more than there is.
    image->m_Data.Edit(100); // 192 needed
    RecordingOutputStream out;
    ASSERT_EQ(image->Write(&out), S_OK);
    ErrorReportCapture errors;
    PlaybackInputStream in(out.Tape, 0);
    ZefPtr<XImage> read = MakeScene<XImage>();
    // Read is called directly here, so the refusal has to come back as its own result, with no
    // file reader in between that might handle it.
    EXPECT_EQ(read->Read(&in), E_FAIL);
    EXPECT_EQ(errors.Occurrences("the image is refused"), 1);
    EXPECT_EQ(read->m_Data.GetCount(), 0u) << "its texels are dropped";
}

TEST(LoadChecks, SetWhoseStripsLeaveTheVerticesIsRefused)
{
    ZefPtr<XTriangleStripSet> set = MakeScene<XTriangleStripSet>();
    // Three strips are announced but only two lengths are stored, so the third strip has no length
    // to read.
    set->m_PrimitiveCount = 3;
    set->m_StripLength.Edit(2);
    RecordingOutputStream out;
    ASSERT_EQ(set->Write(&out), S_OK);
    ErrorReportCapture errors;
    PlaybackInputStream in(out.Tape, 0);
    ZefPtr<XTriangleStripSet> read = MakeScene<XTriangleStripSet>();
    EXPECT_EQ(read->Read(&in), E_FAIL);
    EXPECT_EQ(errors.Occurrences("the set is refused"), 1);
    // The count is cleared as well as the failure returned, so a caller that keeps the object has
    // no strips to draw from arrays that do not fit.
    EXPECT_EQ(read->m_PrimitiveCount, 0u) << "it draws nothing";
}

} // namespace
