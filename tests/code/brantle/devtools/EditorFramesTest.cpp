/*
 * Feeds request bodies to ReadEditorRequest and checks what it takes, what it refuses and with
 * which reason. Many broken cases start from a good body, made by the writer or the sample
 * builders, and damage one field at a known offset, so that the refusal can be pinned to that
 * field. A further test cuts a good body at each length, and the rest compare the fields read back
 * and the bytes of answers. A reference in a body is an offset from the body's start followed by a
 * length in bytes.
 */
#include "code/brantle/devtools/EditorFrames.h"
#include "tests/code/brantle/devtools/EditorFrameSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes)
{
    return std::vector<uint8_t>(bytes);
}

// Overwrites four bytes in place, low byte first: 1000 becomes E8 03 00 00. The body must already
// hold at + 4 bytes, as nothing is grown here.
void PutU32(std::vector<uint8_t>* body, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*body)[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// The byte offset of the land frame's first colour plane reference in EditorLandFrameBody:
// kind and zero word, index, size, version, name reference, 12 + 9 + 16 floats, 8 bytes, 2 words.
constexpr size_t kPlaneRefAt = 4 + 2 + 2 + 4 + 8 + (12 + 9 + 16) * 4 + 8 + 8;

struct BrokenCase
{
    const char* What;
    std::vector<uint8_t> Body;
    const char* Reason; // a part of the refusal's line
};

// Each row aims at one check of the reader. Whatever is checked before it has to pass, or another
// reason comes back and the row fails.
std::vector<BrokenCase> BrokenCases()
{
    std::vector<BrokenCase> cases;
    cases.push_back({"empty", {}, "ends before the kind"});
    cases.push_back({"half a kind", Bytes({0}), "ends before the kind"});
    cases.push_back({"unknown kind", EditorRequestWriter(EditorRequestKind::Count).Finish(), "is no request"});
    // FF FF is the kind that error answers carry, so it must not pass as a request.
    cases.push_back({"error kind as a request", Bytes({0xFF, 0xFF, 0, 0}), "is no request"});
    // Kind 0 is the handshake and would be good; the 1 in the second word is what is refused.
    cases.push_back({"word after the kind", Bytes({0, 0, 1, 0}), "not 0"});
    cases.push_back({"missing size", EditorRequestWriter(EditorRequestKind::AllocFrame).Finish(), "ends before"});
    cases.push_back(
        {"free past the slots", EditorRequestWriter(EditorRequestKind::FreeFrame).U16(1024).Finish(), "not below"});
    cases.push_back({"vis ref past the slots", EditorRequestWriter(EditorRequestKind::AddVisRef).U16(0xFFFF).Finish(),
                     "not below"});
    cases.push_back({"update of no slot",
                     EditorRequestWriter(EditorRequestKind::UpdateFrame).U16(2000).U16(0).I32(0).Finish(),
                     "neither a slot nor the heightmap"});
    {
        // The text's offset lies at byte 4 and its length at byte 8, right after the kind and the
        // zero word.
        std::vector<uint8_t> b =
            EditorRequestWriter(EditorRequestKind::LoadMaterialFile).Ref(std::string("a")).Finish();
        PutU32(&b, 4, 1000); // offset past the end
        cases.push_back({"text past the end", b, "past the end"});
        PutU32(&b, 4, 0xFFFFFFF0u);
        PutU32(&b, 8, 0x20);
        cases.push_back({"offset and length wrapping round", b, "past the end"});
    }
    cases.push_back({"long text",
                     EditorRequestWriter(EditorRequestKind::ExportZefMesh).Ref(std::string(256, 'a')).Finish(),
                     "longer than"});
    cases.push_back({"control character",
                     EditorRequestWriter(EditorRequestKind::TestRandomLand).Ref(std::string("CAME\nLOT")).Finish(),
                     "control character"});
    // Just the offset is written; the length that completes the reference is missing.
    cases.push_back(
        {"text reference cut", EditorRequestWriter(EditorRequestKind::SetThemeAndTime).U32(8).Finish(), "ends before"});
    // The heights reference is empty in all of these, so the size has to be judged before the
    // heights.
    for (int32_t size : {0, -1, kEditorMaxHeightmapSize + 1, std::numeric_limits<int32_t>::min()})
        cases.push_back({"heightmap size",
                         EditorRequestWriter(EditorRequestKind::GetHeightmapPolyCount).I32(size).U32(0).U32(0).Finish(),
                         "heightmap size"});
    {
        std::vector<uint8_t> b = EditorHeightmapBody(1, 4, 0.5f);
        b.pop_back();
        // The length lies at byte 20. It becomes 63, which matches the bytes left after pop_back,
        // so the refusal comes from the 4 * 4 * 4 = 64 expected and not from the body's end.
        PutU32(&b, 4 + 2 + 2 + 4 + 4 + 4, 15 * 4 + 3);
        cases.push_back({"heights one short", b, "where 64 belong"});
        // The 16 bytes lie inside the body, but size 3 needs 3 * 3 * 4 = 36.
        const std::vector<uint8_t> sizeTooBig =
            EditorRequestWriter(EditorRequestKind::GetHeightmapPolyCount).I32(3).Ref(b.data(), 16).Finish();
        cases.push_back({"heights of another size", sizeTooBig, "where 36 belong"});
    }
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::vector<uint8_t> b = EditorHeightmapBody(1, 2, nan);
        cases.push_back({"height not a number", b, "not a finite number"});
        EditorRequestWriter w(EditorRequestKind::GameCollision);
        w.F32(0).F32(std::numeric_limits<float>::infinity()).F32(0).F32(0).F32(0).F32(0).I32(10);
        cases.push_back({"endless collision start", w.Finish(), "not a finite number"});
    }
    for (int32_t steps : {0, -5, kEditorMaxCollisionSteps + 1}) {
        EditorRequestWriter w(EditorRequestKind::GameCollision);
        for (int i = 0; i < 6; ++i)
            w.F32(1.0f);
        cases.push_back({"collision steps", w.I32(steps).Finish(), "collision steps"});
    }
    {
        std::vector<uint8_t> b = EditorLandFrameBody(3, 1, 2, 3, 4);
        PutU32(&b, kPlaneRefAt + 4, 4 * 3 * 4 - 1); // plane 0 one byte short (z (x + 1) (y + 1) = 48)
        cases.push_back({"colour plane short", b, "colour plane 0 holds 47 bytes where 48 belong"});
    }
    {
        std::vector<uint8_t> b = EditorLandFrameBody(3, 1, 2, 3, 4);
        // Eight single bytes and two 4-byte words lie before the plane references, so 16 back is
        // the first size byte.
        b[kPlaneRefAt - 16] = 0; // the X size plus one
        cases.push_back({"size plus one of 0", b, "size plus one of 0"});
    }
    {
        std::vector<uint8_t> b = EditorLandFrameBody(3, 1, 2, 3, 4);
        // A reference takes 8 bytes and the grid's is the fourth. Its length is set to 4 where (4
        // + 1) * (2 + 1) * 4 = 60 belong.
        PutU32(&b, kPlaneRefAt + 3 * 8 + 4, 4);
        cases.push_back({"grid short", b, "the grid holds 4 bytes"});
        b = EditorLandFrameBody(3, 1, 2, 3, 4);
        // Skips the three planes and the grid to reach the length of the fifth reference, now 508
        // bytes.
        PutU32(&b, kPlaneRefAt + 4 * 8 + 4, 4 * 127);
        cases.push_back({"pair runs short", b, "the pair runs"});
    }
    {
        EditorRequestWriter w = EditorLandFrameWriter(3, 1, 2, 3, 4);
        std::vector<uint8_t> b = w.Finish();
        // The count of detail objects follows the five references, and the reader accepts no 1
        // there.
        PutU32(&b, kPlaneRefAt + 5 * 8, 1);
        cases.push_back({"detail objects", b, "detail objects do not travel"});
    }
    {
        std::vector<uint8_t> b = EditorLandFrameBody(3, 1, 2, 3, 4);
        // kPlaneRefAt is 184, so 194 bytes keep plane 0's reference and two bytes of plane 1's.
        b.resize(kPlaneRefAt + 10);
        // The name's bytes lay at the end, so its reference is the first to fail.
        cases.push_back({"land frame cut", b, "the frame name reaches past the end"});
        // The same cut, with the references before it made readable so that the reader gets as far
        // as plane 1.
        b = EditorLandFrameBody(3, 1, 2, 3, 4);
        b.resize(kPlaneRefAt + 10);
        PutU32(&b, 12, 0); // the name's reference: no bytes
        PutU32(&b, 16, 0);
        PutU32(&b, kPlaneRefAt, 0); // plane 0 read from the body's start: inside, if meaningless
        cases.push_back({"land frame fields cut", b, "ends before colour plane 1"});
    }
    return cases;
}

TEST(EditorFramesTest, BrokenBodiesAreRefusedWithTheReason)
{
    for (const BrokenCase& c : BrokenCases()) {
        EditorRequest request;
        // A value that no refused body may leave behind: the reader has to reset the request, not
        // just stop.
        request.Value = 99;
        std::string error;
        EXPECT_FALSE(ReadEditorRequest(c.Body.data(), uint32_t(c.Body.size()), &request, &error)) << c.What;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << c.What << ": " << error;
        EXPECT_EQ(request.Value, 0) << c.What << ": a refused request leaves nothing half read";
    }
}

TEST(EditorFramesTest, EveryCutOfAGoodBodyIsRefusedAndReadsNothingPastIt)
{
    // The reader sees only the bytes it is given: a cut copy on the heap lets the sanitizer catch
    // any read past them.
    const std::vector<uint8_t> whole = EditorLandFrameBody(5, 7, 3, 2, 2);
    // Runs from 0 bytes to one short of the whole. Even the last cut fails, since referenced bytes
    // reach to the end of the body.
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        // Spare capacity would hide a read past the cut from the sanitizer.
        cut.shrink_to_fit();
        EditorRequest request;
        std::string error;
        EXPECT_FALSE(ReadEditorRequest(cut.data(), uint32_t(cut.size()), &request, &error)) << n;
    }
}

TEST(EditorFramesTest, ALandFrameReadsItsFieldsAndVoxelColours)
{
    const std::vector<uint8_t> body = EditorLandFrameBody(5, 7, 3, 2, 4);
    EditorRequest r;
    std::string error;
    ASSERT_TRUE(ReadEditorRequest(body.data(), uint32_t(body.size()), &r, &error)) << error;
    EXPECT_EQ(r.Kind, EditorRequestKind::UpdateFrame);
    EXPECT_EQ(r.FrameIndex, 5);
    EXPECT_EQ(r.Version, 7);
    EXPECT_EQ(r.Frame.Name, "TESTFRAME");
    EXPECT_EQ(r.Frame.XSize, 3);
    EXPECT_EQ(r.Frame.YSize, 2);
    EXPECT_EQ(r.Frame.ZSize, 4);
    EXPECT_TRUE(r.Frame.Visible);
    EXPECT_EQ(r.Frame.Tint, 0xFFFFFFFFu);
    // Each plane holds 4 * 3 * 4 = 48 bytes, yet 24 colours come out: the spare column and row are
    // dropped.
    ASSERT_EQ(r.Frame.Colours.size(), 3u * 2u * 4u);
    for (uint32_t colour : r.Frame.Colours)
        EXPECT_EQ(colour, 0x030201u);
    EXPECT_EQ(r.Frame.Grid.size(), 5u * 4u);
    EXPECT_EQ(r.Frame.PairRuns.size(), size_t(kEditorPairRunValues));
}

TEST(EditorFramesTest, TheSmallRequestsReadTheirFields)
{
    std::string error;
    EditorRequest r;
    auto read = [&](const std::vector<uint8_t>& body) {
        return ReadEditorRequest(body.data(), uint32_t(body.size()), &r, &error);
    };
    ASSERT_TRUE(read(EditorRequestWriter(EditorRequestKind::Handshake).Finish()));
    EXPECT_EQ(r.Kind, EditorRequestKind::Handshake);
    ASSERT_TRUE(read(EditorRequestWriter(EditorRequestKind::GetDataBankName).I32(-3).Finish()));
    EXPECT_EQ(r.Value, -3) << "an index without an answer is the service's to refuse, not a bad frame";
    ASSERT_TRUE(read(EditorRequestWriter(EditorRequestKind::RemoveVisRef).U16(1023).Finish()));
    EXPECT_EQ(r.FrameIndex, 1023);
    ASSERT_TRUE(read(EditorRequestWriter(EditorRequestKind::SetThemeAndTime)
                         .Ref(std::string("CAMELOT"))
                         .Ref(std::string("NIGHT"))
                         .Finish()));
    EXPECT_EQ(r.Text, "CAMELOT");
    EXPECT_EQ(r.Time, "NIGHT");
    ASSERT_TRUE(read(EditorRequestWriter(EditorRequestKind::PlayEFMV).Ref(std::string("Intro")).U8(1).Finish()));
    EXPECT_EQ(r.Text, "Intro");
    EXPECT_TRUE(r.NoCameraManager);
    ASSERT_TRUE(read(EditorRequestWriter(EditorRequestKind::ParticleCommand)
                         .I32(0)
                         .F32(1)
                         .F32(2)
                         .F32(3)
                         .Ref(std::string("Fire"))
                         .I32(4)
                         .I32(5)
                         .Finish()));
    // The three floats land in Start, and the second of the two closing integers in EffectValue.
    EXPECT_EQ(r.Start[2], 3.0f);
    EXPECT_EQ(r.Text, "Fire");
    EXPECT_EQ(r.EffectValue, 5);
    const std::vector<uint8_t> heightmap = EditorHeightmapBody(-2, 3, 0.25f);
    ASSERT_TRUE(read(heightmap)) << error;
    EXPECT_EQ(r.FrameIndex, kEditorHeightmapFrame);
    EXPECT_EQ(r.HeightmapSize, 3);
    EXPECT_EQ(r.Heights, std::vector<float>(9, 0.25f));
    // Extra bytes after the fields are the referenced area and harmless.
    std::vector<uint8_t> extra = EditorRequestWriter(EditorRequestKind::ShowWater).Finish();
    // The body is 4 bytes long before this, so 60 bytes of filler follow the fields.
    extra.resize(64, 0xEE);
    EXPECT_TRUE(read(extra));
}

TEST(EditorFramesTest, AnswersAndErrorsCarryTheirKindStatusAndText)
{
    const EditorAnswer error = EditorAnswer::Error("bad");
    // Kind FFFF, status 0, text length 3, then the text. The status equals that of a done request,
    // so an error is known by its kind.
    EXPECT_EQ(error.GetBody(), (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 3, 0, 'b', 'a', 'd'}));
    EditorAnswer a(uint16_t(EditorRequestKind::Handshake), kEditorDone);
    a.I32(12);
    EXPECT_EQ(a.GetBody(), (std::vector<uint8_t>{0, 0, 0, 0, 12, 0, 0, 0}));
    EXPECT_EQ(EditorAnswer(3, kEditorRefused).GetStatus(), kEditorRefused);
}

} // namespace
