// The clip library: building in memory and finalising, reading the plain record (culling as it
// reads), the culled record through both object-file encodings, and damaged records refused.
#include "tests/engine/scene/SceneFileTestSupport.h"
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/engine/scene/animation/AnimationTestSupport.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/RecordingObjectStream.h"

#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/scene/animation/XAnimClipLibrary.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace {

// Follows clip libraries from building to storage and back. A library is filled through
// SetEntryCount and AddClip, and Finalise sorts the map and the clips and removes channels that
// contribute nothing; only then can it be written. Reading is tested in two ways: from a tape of
// named values, which a recording stream captures and a playback stream returns, and from whole
// binary or XML files. The refusal tests damage the tape or the file bytes in between and expect
// an error report and no partly filled library.
ZefPtr<XAnimClipLibrary> NewLibrary()
{
    return NewScene<XAnimClipLibrary>();
}

// Writes a plain record: the map, then per clip its info and one channel per entry.
struct PlainChannel
{
    // When false, the channel is written in full but dropped by the reader.
    bool MustContribute;
    uint32_t KeyCount; // keys at times 0, 1, 2 ... with value = 10 x clip + time
};

// The sequence of writes is the layout Read goes through, so the two must change together. No
// channel count is written: each clip must list exactly two channels, one for entry "a" and one
// for "b".
void WritePlainRecord(RecordingOutputStream& out, const std::vector<std::vector<PlainChannel>>& clips)
{
    const XString name("plain");
    EXPECT_EQ(out.WriteString(&name, "Name", false), S_OK);
    EXPECT_EQ(out.WriteUint32(2, "EntryCount", false), S_OK);
    for (const char* path : {"a", "b"}) {
        const XString p(path);
        EXPECT_EQ(out.WriteUint8(3, "Field", false), S_OK);
        EXPECT_EQ(out.WriteUint16(0, "Flags", false), S_OK);
        EXPECT_EQ(out.WriteUint8(0, "SubEntry", false), S_OK);
        EXPECT_EQ(out.WriteString(&p, "NodePath", false), S_OK);
    }
    EXPECT_EQ(out.WriteUint32(uint32_t(clips.size()), "ClipCount", false), S_OK);
    for (size_t c = 0; c < clips.size(); ++c) {
        const XString clipName(("clip" + std::to_string(c)).c_str());
        // Clip c lasts c + 1, so a clip can still be told by its duration after others are
        // dropped; clip2 lasts 3.
        EXPECT_EQ(out.WriteFloat32(float(c + 1), "Duration", false), S_OK);
        EXPECT_EQ(out.WriteString(&clipName, "ClipName", false), S_OK);
        for (const PlainChannel& channel : clips[c]) {
            EXPECT_EQ(out.WriteBoolean(channel.MustContribute, "MustContribute", false), S_OK);
            EXPECT_EQ(out.WriteBoolean(false, "IsLinear", false), S_OK);
            EXPECT_EQ(out.WriteBoolean(false, "IsStatic", false), S_OK);
            EXPECT_EQ(out.WriteBoolean(true, "IsWeighted", false), S_OK);
            // The two rules differ on purpose, so a reader that swapped them would be caught.
            EXPECT_EQ(out.WriteUint32(kInfinityCycle, "PostInfinity", false), S_OK);
            EXPECT_EQ(out.WriteUint32(kInfinityLinear, "PreInfinity", false), S_OK);
            EXPECT_EQ(out.WriteUint32(channel.KeyCount, "KeyCount", false), S_OK);
            for (uint32_t k = 0; k < channel.KeyCount; ++k) {
                for (const char* tangent : {"InTime", "InValue", "OutTime", "OutValue"}) {
                    EXPECT_EQ(out.WriteFloat32(0.5f, tangent, false), S_OK);
                }
                EXPECT_EQ(out.WriteFloat32(float(k), "Time", false), S_OK);
                // Clip 2, key 2 gives 10 * 2 + 2 = 22, so a value shows which clip and which key
                // it came from.
                EXPECT_EQ(out.WriteFloat32(float(10 * c + k), "Value", false), S_OK);
            }
        }
    }
}

TEST(XAnimClipLibrary, PlainRecordKeepsOnlyContributingChannelsAndClips)
{
    RecordingOutputStream out;
    WritePlainRecord(out, {{{true, 2}, {false, 3}},  // clip0: only a's channel stays
                           {{false, 1}, {true, 0}},  // clip1: nothing contributes: dropped
                           {{true, 0}, {true, 3}}}); // clip2: only b's channel stays
    PlaybackInputStream in(out.Tape);
    ZefPtr<XAnimClipLibrary> library = NewLibrary();
    ASSERT_EQ(library->Read(&in), S_OK);
    // Dropped channels must still be read to their last key, or everything after them would be
    // read from the wrong place.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(in.Mismatches.empty());

    EXPECT_TRUE(library->IsCulled());
    EXPECT_STREQ(library->GetInfo().Name.GetText(), "plain");
    ASSERT_EQ(library->GetInfo().ClipCount, 2u);
    EXPECT_EQ(library->GetInfo().EntryCount, 2u);
    // With clip1 gone, clip2 moves down to index 1, and index 2 lies past the end and gives null.
    EXPECT_STREQ(library->GetClipInfo(1)->Name.GetText(), "clip2");
    EXPECT_EQ(library->GetClipInfo(1)->Duration, 3.0f);
    EXPECT_EQ(library->GetClipInfo(2), nullptr);

    // The at call checks its index, which matters here because the size is asserted only on the
    // next line.
    const XAnimChannelRecord& kept = library->GetClip(1).Channels.at(0);
    ASSERT_EQ(library->GetClip(1).Channels.size(), 1u);
    // The channel is first in its clip but belongs to entry 1, "b". After culling, a channel's
    // position no longer says which entry it drives; only Binding does.
    EXPECT_EQ(kept.Binding, 1);
    EXPECT_EQ(kept.Flags, kAnimChannelMustContribute | kAnimChannelWeighted);
    EXPECT_EQ(kept.GetPreInfinity(), kInfinityLinear);
    EXPECT_EQ(kept.GetPostInfinity(), kInfinityCycle);
    ASSERT_EQ(kept.Keys.size(), 3u);
    EXPECT_EQ(ZefHalfToFloat(kept.Keys[2].Time), 2.0f);
    // Keys are held as half floats; 2, 22 and 0.5 are exact in that format, so plain equality
    // works.
    EXPECT_EQ(ZefHalfToFloat(kept.Keys[2].Value), 22.0f);
    EXPECT_EQ(ZefHalfToFloat(kept.Keys[2].OutValue), 0.5f);
    EXPECT_EQ(library->GetClip(0).Channels.at(0).Binding, 0);
}

TEST(XAnimClipLibrary, FinaliseSortsSharesPathsAndCulls)
{
    // Before Finalise, channel i belongs to entry i in the order given here. The entries are
    // deliberately unsorted, so every binding has to be carried over to a new index.
    ZefPtr<XAnimClipLibrary> library =
        BuildLibrary({{"leg", 5, 1, 0}, {"arm", 5, 0, 0}, {"leg", 5, 0, 0}, {"arm", 2, 0, 0}},
                     {{"walk", 1.0f, {Constant(1), Constant(2), Constant(3), Channel({})}},
                      {"idle", 2.0f, {Constant(4), XAnimChannelRecord(), Constant(5), Constant(6)}}});
    ASSERT_TRUE(library->IsCulled());
    // Sorted by path, then field, then sub-entry: "arm" with field 2 comes before "arm" with field
    // 5, and "leg" 5 0 before "leg" 5 1.
    const char* expected[][2] = {{"arm", "2 0"}, {"arm", "5 0"}, {"leg", "5 0"}, {"leg", "5 1"}};
    for (uint32_t i = 0; i < 4; ++i) {
        const XAnimMapEntry& e = library->GetEntryAt(i);
        EXPECT_STREQ(e.NodePath.GetText(), expected[i][0]);
        EXPECT_EQ(std::to_string(e.Field) + " " + std::to_string(e.SubEntry), expected[i][1]);
    }
    // One string per run of equal paths.
    EXPECT_EQ(library->GetEntryAt(0).NodePath.GetText(), library->GetEntryAt(1).NodePath.GetText());
    // EXPECT_EQ on two char pointers compares addresses and not text, which is what proves that
    // the string is shared.
    EXPECT_EQ(library->GetEntryAt(2).NodePath.GetText(), library->GetEntryAt(3).NodePath.GetText());

    // Clips by name; every remaining channel names the entry it was built for.
    EXPECT_STREQ(library->GetClipInfo(0)->Name.GetText(), "idle");
    EXPECT_STREQ(library->GetClipInfo(1)->Name.GetText(), "walk");
    // Finds a channel by what it animates, going through Binding to the map entry, and returns its
    // first key's value. The test uses the constants 1 to 6, so -1 can only mean that no channel
    // was found.
    auto valueOf = [&](uint32_t clip, uint32_t entryField, uint32_t sub, const char* path) {
        for (const XAnimChannelRecord& c : library->GetClip(clip).Channels) {
            const XAnimMapEntry& e = library->GetEntryAt(c.Binding);
            if (e.Field == entryField && e.SubEntry == sub && std::strcmp(e.NodePath.GetText(), path) == 0)
                return ZefHalfToFloat(c.Keys.at(0).Value);
        }
        return -1.0f;
    };
    ASSERT_EQ(library->GetClip(0).Channels.size(), 3u); // the channel without the flag is gone
    ASSERT_EQ(library->GetClip(1).Channels.size(), 3u); // the channel without keys is gone
    EXPECT_EQ(valueOf(0, 5, 1, "leg"), 4.0f);
    EXPECT_EQ(valueOf(0, 5, 0, "leg"), 5.0f);
    EXPECT_EQ(valueOf(0, 2, 0, "arm"), 6.0f);
    EXPECT_EQ(valueOf(1, 5, 0, "arm"), 2.0f);
    EXPECT_EQ(valueOf(1, 5, 0, "leg"), 3.0f);
    // Constant(1) was channel 0, made for {"leg", 5, 1}. That entry sorts from index 0 to index 3,
    // and the channel must follow it.
    EXPECT_EQ(valueOf(1, 5, 1, "leg"), 1.0f);
}

// A clip built with fewer channels than the map has entries: its channels stay with the entries
// they were made for when Finalise sorts the map.
TEST(XAnimClipLibrary, AClipWithFewerChannelsThanEntriesKeepsItsBindings)
{
    ZefPtr<XAnimClipLibrary> library(static_cast<XAnimClipLibrary*>(XAnimClipLibrary::CreateObject()));
    ASSERT_EQ(library->SetEntryCount(3), S_OK);
    const char* const paths[3] = {"leg", "arm", "head"};
    for (uint32_t i = 0; i < 3; ++i)
        library->GetEntry(i).NodePath = paths[i];
    XAnimClipRecord* clip = nullptr;
    // This overload sets the number of channels, so "head" has none in this clip. The sorted map
    // is arm, head, leg, which moves the leg from 0 to 2, an index past the clip's two channels.
    // Following the entries by channel position would therefore fail here.
    ASSERT_EQ(library->AddClip(XAnimClipInfo{"wave", 1.0f}, 2, &clip), S_OK);
    clip->Channels[0] = Constant(1); // the leg
    clip->Channels[1] = Constant(2); // the arm
    // Without a count the clip gets one channel for each of the three entries.
    ASSERT_EQ(library->AddClip(XAnimClipInfo{"walk", 1.0f}, &clip), S_OK);
    clip->Channels[0] = Constant(3);
    clip->Channels[1] = Constant(4);
    clip->Channels[2] = Constant(5);
    ASSERT_EQ(library->Finalise(), S_OK);

    // Looks up the path a channel is bound to by its constant value, which works because each
    // value from 1 to 5 is used once.
    auto pathOf = [&](uint32_t clipIndex, float value) {
        for (const XAnimChannelRecord& c : library->GetClip(clipIndex).Channels)
            if (ZefHalfToFloat(c.Keys.at(0).Value) == value)
                return std::string(library->GetEntryAt(c.Binding).NodePath.GetText());
        return std::string("none");
    };
    // Clips are sorted by name, so "walk" comes before "wave", although it was added second.
    ASSERT_STREQ(library->GetClipInfo(0)->Name.GetText(), "walk");
    EXPECT_EQ(pathOf(1, 1), "leg");
    EXPECT_EQ(pathOf(1, 2), "arm");
    EXPECT_EQ(pathOf(0, 3), "leg");
    EXPECT_EQ(pathOf(0, 4), "arm");
    EXPECT_EQ(pathOf(0, 5), "head");
}

TEST(XAnimClipLibrary, OnlyACulledLibraryIsWritten)
{
    ZefPtr<XAnimClipLibrary> library = NewLibrary();
    EXPECT_EQ(library->SetEntryCount(1), S_OK);
    EXPECT_EQ(library->AddClip(XAnimClipInfo{"a", 1.0f}, nullptr), S_OK);
    RecordingOutputStream out;
    // Before Finalise the write is refused up front and leaves nothing on the tape, not even a
    // first value.
    EXPECT_EQ(library->Write(&out), E_NOTIMPL);
    EXPECT_TRUE(out.Tape.empty());
    EXPECT_EQ(library->Finalise(), S_OK);
    EXPECT_EQ(library->Write(&out), S_OK);
    EXPECT_EQ(out.Calls().front(), "String:Name");
    // This marker stands where a plain record has the library's name, so the first string tells
    // the two layouts apart.
    EXPECT_EQ(out.Tape.front().Strings.at(0), "XCULLED");
}

ZefPtr<XAnimClipLibrary> RichLibrary()
{
    // The entries are already in sorted order and keep their indices, but "aim" sorts before
    // "run". The key values include 0.1, which is rounded when it becomes a half float, and 65504,
    // the largest finite half float. The empty second channel of "aim" is culled, so its bindings
    // are 0 and 2.
    return BuildLibrary(
        {{"root|arm", 7, 0, kAnimTargetCore}, {"root|arm", 7, 1, kAnimTargetCore}, {"root|leg", 3, 2, 0x18}},
        {{"run",
          1.5f,
          {Channel({Key(0, 1, 0.25f, -3, 1, 2), Key(0.5f, 0.1f, 1, 1, 1, 1), Key(1.5f, -7.5f, 2, 2, 0, 0)},
                   kAnimChannelWeighted, kInfinityOscillate, kInfinityCycleRelative),
           Constant(3), Channel({Key(0, 0), Key(1, 65504)}, 0, kInfinityLinear, kInfinityInvalid)}},
         {"aim", 0.5f, {Channel({Key(0, 2)}), XAnimChannelRecord(), Constant(-1)}}},
        "soldier");
}

void ExpectSameLibrary(XAnimClipLibrary* a, XAnimClipLibrary* b)
{
    EXPECT_STREQ(a->GetName().GetText(), b->GetName().GetText());
    // The loops index b with counts taken from a, so each count has to match before its loop
    // starts.
    ASSERT_EQ(a->GetEntryCount(), b->GetEntryCount());
    for (uint32_t i = 0; i < a->GetEntryCount(); ++i) {
        EXPECT_STREQ(a->GetEntryAt(i).NodePath.GetText(), b->GetEntryAt(i).NodePath.GetText());
        EXPECT_EQ(a->GetEntryAt(i).Field, b->GetEntryAt(i).Field);
        EXPECT_EQ(a->GetEntryAt(i).SubEntry, b->GetEntryAt(i).SubEntry);
        EXPECT_EQ(a->GetEntryAt(i).Flags, b->GetEntryAt(i).Flags);
    }
    ASSERT_EQ(a->GetClipCount(), b->GetClipCount());
    for (uint32_t c = 0; c < a->GetClipCount(); ++c) {
        EXPECT_STREQ(a->GetClipInfo(c)->Name.GetText(), b->GetClipInfo(c)->Name.GetText());
        EXPECT_EQ(a->GetClipInfo(c)->Duration, b->GetClipInfo(c)->Duration);
        const auto& x = a->GetClip(c).Channels;
        const auto& y = b->GetClip(c).Channels;
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_EQ(x[i].Flags, y[i].Flags);
            EXPECT_EQ(x[i].Infinity, y[i].Infinity);
            EXPECT_EQ(x[i].Binding, y[i].Binding);
            ASSERT_EQ(x[i].Keys.size(), y[i].Keys.size());
            // Compares the stored bits of the half floats and not rounded values, so a loss of
            // even the last bit fails.
            EXPECT_EQ(std::memcmp(x[i].Keys.data(), y[i].Keys.data(), x[i].Keys.size() * sizeof(XAnimKey)), 0);
        }
    }
}

TEST(XAnimClipLibrary, CulledRecordRoundTripsThroughBothEncodings)
{
    ZefPtr<XAnimClipLibrary> library = RichLibrary();
    ZefResult result = E_FAIL;
    ZefPtr<XAnimClipLibrary> binary =
        LoadRoot<XAnimClipLibrary, XBinaryObjectIn>(SaveBinary(library.Get()), &result, nullptr);
    ASSERT_EQ(result, S_OK);
    ASSERT_TRUE(binary);
    ExpectSameLibrary(library.Get(), binary.Get());

    // The keys pass through decimal text here, so the text must carry enough digits to give back
    // the same half floats.
    ZefPtr<XAnimClipLibrary> xml = LoadRoot<XAnimClipLibrary, XXmlObjectIn>(SaveXml(library.Get()), &result, "Root");
    ASSERT_EQ(result, S_OK);
    ASSERT_TRUE(xml);
    ExpectSameLibrary(library.Get(), xml.Get());
}

// A culled record on tape, with one value changed by the case.
struct DamageCase
{
    const char* Name;
    // Edits the recorded tape in place before it is played back.
    std::function<void(std::vector<TapeEntry>&)> Damage;
};

// Overwrites the value of the entry called name; occurrence counts such entries from 0.
void SetUint(std::vector<TapeEntry>& tape, const char* name, size_t occurrence, uint32_t value)
{
    for (TapeEntry& e : tape) {
        // The counter goes down only on entries whose name matches, because || stops at the first
        // true operand. With occurrence 1, the first match is skipped and the second is changed.
        if (e.Name != name || occurrence-- != 0)
            continue;
        // Narrower entries take only the first bytes of value, which on a little-endian machine
        // are its low ones, so 32 fits a one-byte SubEntry.
        std::memcpy(e.Bytes.data(), &value, e.Bytes.size() < 4 ? e.Bytes.size() : 4);
        return;
    }
    // A name that is no longer on the tape fails the case; without this the case would run on an
    // undamaged record.
    ADD_FAILURE() << "no " << name;
}

// The entry must hold a 32-bit float, as four bytes are written whatever its size.
void SetFloat(std::vector<TapeEntry>& tape, const char* name, size_t occurrence, float value)
{
    for (TapeEntry& e : tape)
        if (e.Name == name && occurrence-- == 0) {
            std::memcpy(e.Bytes.data(), &value, 4);
            return;
        }
    ADD_FAILURE() << "no " << name;
}

class DamagedRecord : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(DamagedRecord, IsRefusedAndLeavesAnEmptyLibrary)
{
    RecordingOutputStream out;
    ASSERT_EQ(RichLibrary()->Write(&out), S_OK);
    std::vector<TapeEntry> tape = out.Tape;
    GetParam().Damage(tape);
    PlaybackInputStream in(tape);
    ZefPtr<XAnimClipLibrary> library = NewLibrary();
    ErrorReportCapture errors;
    EXPECT_EQ(library->Read(&in), E_FAIL);
    // One refusal gives exactly one report, however much of the record was still unread.
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_NE(errors.Text().find("XAnimClipLibrary: refused"), std::string::npos) << errors.Text();
    // Entries and clips read before the fault was met must be gone as well.
    EXPECT_EQ(library->GetClipCount(), 0u);
    EXPECT_EQ(library->GetEntryCount(), 0u);
}

// Indices refer to RichLibrary after sorting and culling, with "aim" first. Time 4 is the last key
// of the first channel of "run": 1.5 becomes 0.25, which is before its neighbour at 0.5. Binding 1
// becomes 3 in a map whose last index is 2. An entry count of 60000 still fits in 16 bits, while
// 70000 and 0x10000 do not. Changing RichLibrary moves these positions.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRecord,
    ::testing::Values(DamageCase{"BindingPastTheMap", [](auto& t) { SetUint(t, "Binding", 1, 3); }},
                      DamageCase{"MoreChannelsThanEntries", [](auto& t) { SetUint(t, "ChannelCount", 0, 4); }},
                      DamageCase{"KeyCountPastTheRecord", [](auto& t) { SetUint(t, "KeyCount", 0, 1000000); }},
                      DamageCase{"EntryCountPastTheRecord", [](auto& t) { SetUint(t, "EntryCount", 0, 60000); }},
                      DamageCase{"EntryCountTooLarge", [](auto& t) { SetUint(t, "EntryCount", 0, 70000); }},
                      DamageCase{"ClipCountTooLarge", [](auto& t) { SetUint(t, "ClipCount", 0, 0x10000); }},
                      DamageCase{"KeyTimesGoBack", [](auto& t) { SetFloat(t, "Time", 4, 0.25f); }},
                      DamageCase{"KeyTimeIsNotANumber", [](auto& t) { SetFloat(t, "Time", 0, NAN); }},
                      DamageCase{"InfinityOutOfRange", [](auto& t) { SetUint(t, "PreInfinity", 0, 7); }},
                      DamageCase{"SubEntryPastTheMask", [](auto& t) { SetUint(t, "SubEntry", 2, 32); }},
                      DamageCase{"RecordEndsEarly", [](auto& t) { t.resize(t.size() - 3); }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Replaces the one occurrence of from in bytes.
void ReplaceOnce(std::string& bytes, const std::string& from, const std::string& to)
{
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    // A second match would mean that the pattern also fits unrelated bytes, and the wrong value
    // might be changed.
    ASSERT_EQ(bytes.find(from, at + 1), std::string::npos);
    bytes.replace(at, from.size(), to);
}

std::string FloatBytes(float value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4); // little-endian machines only, as the file format
    return bytes;
}

TEST(XAnimClipLibrary, AFileWithKeysOutOfOrderIsRefused)
{
    // Keys at 1 and 2.75; the damage moves the second key to 0.5, before the first.
    ZefPtr<XAnimClipLibrary> library =
        BuildLibrary({{"a", 1, 0, 0}}, {{"c", 4.0f, {Channel({Key(1, 7), Key(2.75f, 3)})}}});
    // 2.75 is exact both as a half and as a 32-bit float, so it is found as these four bytes and
    // as the text "2.75". The clip's other numbers differ from it, which keeps the match unique.
    std::string binary = SaveBinary(library.Get());
    // Both patterns are four bytes long, so nothing else in the binary file moves.
    ReplaceOnce(binary, FloatBytes(2.75f), FloatBytes(0.5f));
    std::string xml = SaveXml(library.Get());
    ReplaceOnce(xml, "<Time>2.75</Time>", "<Time>0.5</Time>");

    ZefResult result = S_OK;
    ErrorReportCapture errors;
    // The extra parentheses keep the macro from splitting the template arguments at their comma.
    EXPECT_FALSE((LoadRoot<XAnimClipLibrary, XBinaryObjectIn>(binary, &result, nullptr)));
    EXPECT_EQ(result, E_FAIL);
    // The XML reader goes on past a record it could not read and says the archive was read in part;
    // the library it keeps is left empty.
    ZefPtr<XAnimClipLibrary> fromXml = LoadRoot<XAnimClipLibrary, XXmlObjectIn>(xml, &result, "Root");
    // S_FALSE counts as a success code, so a caller that tests only for failure would take this
    // empty library as loaded.
    EXPECT_EQ(result, S_FALSE);
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(fromXml->GetClipCount(), 0u);
    EXPECT_EQ(fromXml->GetEntryCount(), 0u);
    // Both loads report into the same capture, one refusal each, and 'model' is the default name
    // from BuildLibrary.
    EXPECT_EQ(
        errors.Occurrences("XAnimClipLibrary: refused clip library 'model': key times are not in ascending order"), 2)
        << errors.Text();
}

TEST(XAnimClipLibrary, DamagedFilesAreRefusedWithoutHarm)
{
    const std::string binary = SaveBinary(RichLibrary().Get());
    const std::string xml = SaveXml(RichLibrary().Get());
    // The fixed seed makes each run damage the same bytes, so a failing round can be repeated.
    std::mt19937 random(18);
    for (int round = 0; round < 400; ++round) {
        // Even rounds take the binary file and odd rounds the XML. Of every four rounds the first
        // two cut the file short and the last two overwrite four random bytes, which makes 100
        // rounds of each combination.
        std::string damaged = round % 2 == 0 ? binary : xml;
        // The new length is below the old one, so at least one byte is lost, and the file may even
        // become empty.
        if (round % 4 < 2)
            damaged.resize(random() % damaged.size());
        else
            for (int i = 0; i < 4; ++i)
                damaged[random() % damaged.size()] = char(random());
        ZefResult result = S_OK;
        ErrorReportCapture errors;
        ZefPtr<XAnimClipLibrary> loaded = round % 2 == 0
                                              ? LoadRoot<XAnimClipLibrary, XBinaryObjectIn>(damaged, &result, nullptr)
                                              : LoadRoot<XAnimClipLibrary, XXmlObjectIn>(damaged, &result, "Root");
        // Some damage may be accepted, for example when a byte is overwritten by itself or only a
        // number changes. So a failure must come with a report and no object, while a success is
        // checked for consistency only.
        if (ZefFailed(result)) {
            EXPECT_GE(errors.Count(), 1);
            EXPECT_FALSE(loaded);
        } else if (loaded) {
            // Whatever was accepted keeps its own rules.
            for (uint32_t c = 0; c < loaded->GetClipCount(); ++c)
                for (const XAnimChannelRecord& channel : loaded->GetClip(c).Channels) {
                    // Code that follows a binding into the map relies on this limit.
                    EXPECT_LT(channel.Binding, loaded->GetEntryCount());
                }
        }
    }
}

TEST(XAnimClipLibrary, AnswersItsInterfacesAndIsStoredLikeAContainer)
{
    ZefPtr<XAnimClipLibrary> library = NewLibrary();
    for (const ZefGuid* iid : {&XAnimClipLibrary::kIid, &XContainer::kIid, &ZefObjectBase::kIid}) {
        void* answer = nullptr;
        ASSERT_EQ(library->QueryInterface(*iid, &answer), S_OK);
        // Gives back the reference that QueryInterface added; otherwise each pass of the loop
        // would leave one behind.
        static_cast<XUnknown*>(answer)->Release();
    }
    EXPECT_EQ(library->GetClass()->GetKind(), kZefKindGeneric);
}

} // namespace
