// Checked arrays and their cursors: every failed range test prints its numbered report line, the
// program goes on, and nothing outside the array is touched.
#include "code/brantle/data/shared/CheckedArray.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The report numbers printed while it lives.
class ReportCapture
{
public:
    // The destructor sets the hook back to null and restores no earlier one, so two captures must
    // not overlap: the first to end would silence the other.
    ReportCapture() { SetCheckedArrayReportHook(&Hook, this); }
    ~ReportCapture() { SetCheckedArrayReportHook(nullptr, nullptr); }
    // Both vectors gain one entry for each report. The cursor test clears Numbers between its
    // stages and leaves Lines growing, so the two match by index only until then.
    std::vector<int> Numbers;
    std::vector<std::string> Lines;

private:
    static void Hook(const char* line, void* user)
    {
        auto* self = static_cast<ReportCapture*>(user);
        self->Lines.push_back(line);
        // The number is read after the last opening parenthesis: a line ending in
        // "CheckedArray.h(81)" gives 81, as atoi stops at the closing one. A line without a
        // parenthesis gives -1, which no expected list contains.
        const char* open = std::strrchr(line, '(');
        self->Numbers.push_back(open != nullptr ? std::atoi(open + 1) : -1);
    }
};

ZefPtr<XMemoryStream> StreamOf(size_t bytes)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    std::vector<uint8_t> data(bytes);
    // Counting from 1 keeps the bytes of these short streams nonzero, so data that was read
    // differs from the zeroes the arrays hold after Allocate.
    for (size_t i = 0; i < bytes; ++i)
        data[i] = uint8_t(i + 1);
    EXPECT_EQ(stream->Write(data.data(), uint32_t(bytes), nullptr), S_OK);
    // Writing leaves the position behind the last byte; without the rewind a read would find no
    // data.
    EXPECT_EQ(stream->Seek(0, kZefSeekSet, nullptr), S_OK);
    return stream;
}

TEST(CheckedArray, TheReportLineNamesTheArrayCodeAndTheCheck)
{
    ReportCapture reports;
    CheckedArray<float> empty;
    (void)empty[0];
    // An assertion that stops the test, because the next check indexes Lines[0].
    ASSERT_EQ(reports.Lines.size(), 1u);
    EXPECT_EQ(reports.Lines[0],
              "ERROR - CHECKED_ARRAY_ASSERT failure at code/brantle/data/shared/CheckedArray.h(81)\n");
}

struct ReportCase
{
    const char* Name;
    std::function<void()> Run;
    // Compared as a whole, so order and repeats count: {81, 81} means two failed index tests, and
    // an empty list means the case must print nothing.
    std::vector<int> Expected;
};

std::vector<ReportCase> ReportCases()
{
    return {
        {"WrapNullWithCount",
         [] {
             CheckedArray<uint8_t> a;
             a.Wrap(nullptr, 3);
         },
         {35}},
        {"WrapNullEmpty",
         [] {
             CheckedArray<uint8_t> a;
             // A null pointer is accepted when the count is 0; with a count of 3, as in the case
             // above, it is reported as 35.
             a.Wrap(nullptr, 0);
         },
         {}},
        {"AllocateNegative",
         [] {
             CheckedArray<uint16_t> a;
             a.Allocate(-1, "test");
         },
         {50}},
        {"AllocateTwice",
         [] {
             CheckedArray<uint16_t> a;
             a.Allocate(4, "test");
             a.Allocate(4, "test");
         },
         {51}},
        {"AllocateOverAView",
         [] {
             uint16_t words[2] = {};
             CheckedArray<uint16_t> a;
             a.Wrap(words, 2);
             // The same number as a second Allocate: what counts is that the array already holds
             // something, be it its own storage or a wrapped view.
             a.Allocate(4, "test");
         },
         {51}},
        {"FreeAView",
         [] {
             uint32_t words[2] = {7, 8};
             CheckedArray<uint32_t> a;
             a.Wrap(words, 2);
             a.Free();
             EXPECT_EQ(a.GetData(), words); // left alone
             EXPECT_EQ(words[1], 8u);
         },
         {72}},
        {"IndexPastTheEnd",
         [] {
             CheckedArray<int32_t> a;
             a.Allocate(3, "test");
             // The 99 goes through a failed index, and the next failed index must still read 0, so
             // a stray write does not show up in later reads.
             a[3] = 99;
             EXPECT_EQ(a[-1], 0);
         },
         {81, 81}},
        {"EmptyArrayHasNoElement",
         [] {
             CheckedArray<float> a;
             // Zero elements still count as storage, which is why Fill passes after Allocate(0)
             // but reports 95 on an array that was not allocated.
             a.Allocate(0, "test");
             (void)a[0];
         },
         {81}},
        {"FillOfAnEmptyArrayWithStorage",
         [] {
             CheckedArray<float> a;
             a.Allocate(0, "test");
             a.Fill(1.0f);
         },
         {}},
        {"FillWithoutStorage",
         [] {
             CheckedArray<float> a;
             a.Fill(1.0f);
         },
         {95}},
        {"BitOutsideTheWords",
         [] {
             CheckedArray<uint32_t> bits;
             bits.Allocate(313, "test");
             // 313 words hold 10016 bits, so 10015 is the last valid one. Bit 10016 would need
             // word 313 and bit -1 lies before the first word; both fail the element test, 81.
             bits.SetBit(313 * 32 - 1);
             EXPECT_TRUE(bits.TestBit(313 * 32 - 1));
             bits.SetBit(313 * 32);
             bits.ClearBit(-1);
         },
         {81, 81}},
        {"ReadWithoutAStream",
         [] {
             CheckedArray<uint8_t> a;
             a.Allocate(4, "test");
             EXPECT_EQ(a.Read(nullptr, 4), E_FAIL);
         },
         {87}},
        {"ReadExactlyTheArray",
         [] {
             CheckedArray<uint16_t> a;
             a.Allocate(4, "test");
             ZefPtr<XMemoryStream> stream = StreamOf(8);
             // Read takes its size in bytes: four 16-bit elements are 8. The last element is made
             // of bytes 7 and 8, low byte first, hence 0x0807.
             EXPECT_EQ(a.Read(stream.Get(), 8), S_OK);
             EXPECT_EQ(a[3], 0x0807);
         },
         {}},
        {"ReadOneByteMore",
         [] {
             CheckedArray<uint16_t> a;
             a.Allocate(4, "test");
             ZefPtr<XMemoryStream> stream = StreamOf(9);
             // A request one byte too long is refused whole, not cut to fit: a partial read would
             // have left 0x0201 in a[0].
             EXPECT_EQ(a.Read(stream.Get(), 9), E_FAIL);
             EXPECT_EQ(a[0], 0); // nothing read
         },
         {88}},
        {"ReadNegative",
         [] {
             CheckedArray<uint8_t> a;
             a.Allocate(4, "test");
             ZefPtr<XMemoryStream> stream = StreamOf(4);
             EXPECT_EQ(a.Read(stream.Get(), -1), E_FAIL);
         },
         {88}},
        {"CopyBetweenCounts",
         [] {
             CheckedArray<float> a, b;
             a.Allocate(3, "test");
             b.Allocate(4, "test");
             b.Fill(2.0f);
             // The counts 3 and 4 differ, so nothing is copied, not even the three elements that
             // would fit.
             a.Copy(b);
             EXPECT_EQ(a[0], 0.0f);
         },
         {102}},
        {"CopyFromACursorWithoutArray",
         [] {
             CheckedArray<float> a;
             a.Allocate(3, "test");
             a.Copy(CheckedArrayCursor<float>());
         },
         {112}},
        {"CopyFromAMovedCursor",
         [] {
             CheckedArray<float> a, b;
             a.Allocate(3, "test");
             b.Allocate(3, "test");
             CheckedArrayCursor<float> cursor = b.Begin();
             cursor.Advance(1);
             // Both arrays have three elements, yet a cursor one step in is refused; the test
             // below copies from a fresh Begin() without a report.
             a.Copy(cursor);
         },
         {113}},
    };
}

TEST(CheckedArray, FailedChecksReportTheirNumbersAndTheProgramGoesOn)
{
    for (const ReportCase& c : ReportCases()) {
        // A new capture for each case starts with empty lists, so one case's reports cannot leak
        // into the next.
        ReportCapture reports;
        c.Run();
        EXPECT_EQ(reports.Numbers, c.Expected) << c.Name;
    }
}

TEST(CheckedArray, CopiesAndFillsWholeArrays)
{
    ReportCapture reports;
    CheckedArray<uint16_t> a, b;
    a.Allocate(5, "test");
    b.Allocate(5, "test");
    b.Fill(7);
    // A last element unlike the rest shows that the copies reach the end of the array.
    b[4] = 9;
    a.Copy(b);
    EXPECT_EQ(a[4], 9);
    CheckedArray<uint16_t> c;
    c.Allocate(5, "test");
    c.Copy(a.Begin());
    EXPECT_EQ(c[0], 7);
    EXPECT_EQ(c[4], 9);
    c.Free();
    EXPECT_FALSE(c.HasStorage());
    EXPECT_TRUE(reports.Numbers.empty());
}

TEST(CheckedArrayCursor, WalksUnderTheSameTests)
{
    ReportCapture reports;
    CheckedArray<uint32_t> a;
    a.Allocate(3, "test");
    for (int32_t i = 0; i < 3; ++i)
        a[i] = uint32_t(10 + i);
    CheckedArrayCursor<uint32_t> cursor = a.Begin();
    EXPECT_EQ(cursor.TakeThenStep(), 10u);
    EXPECT_EQ(cursor.StepThenTake(), 12u); // now on the last element
    EXPECT_EQ(cursor.TakeThenStep(), 12u); // and at the end
    EXPECT_TRUE(reports.Numbers.empty());
    // At position 3 of 3 there is nothing to take: the call reports, returns 0 and leaves the
    // position where it was.
    EXPECT_EQ(cursor.TakeThenStep(), 0u);
    EXPECT_EQ(reports.Numbers, std::vector<int>{154});
    EXPECT_EQ(cursor.GetPosition(), 3);

    reports.Numbers.clear();
    CheckedArrayCursor<uint32_t> start = a.Begin();
    EXPECT_EQ(start.Peek(2), 12u);
    (void)start.Peek(3);
    (void)start.Peek(-1);
    // Refused moves leave the cursor at 0. Advance(3) is refused here although TakeThenStep may
    // come to rest at position 3.
    start.Advance(3);
    start.Advance(-1);
    EXPECT_EQ(start.GetPosition(), 0);
    EXPECT_EQ(start.Offset(3).GetStart(), nullptr);
    EXPECT_EQ(start.Offset(-1).GetStart(), nullptr);
    // Offset gives a new cursor and does not move this one, so the Advance(2) that follows still
    // starts from 0 and lands on the last element.
    EXPECT_EQ(start.Offset(2).Peek(0), 12u);
    start.Advance(2);
    (void)start.StepThenTake();
    // In call order: Peek past the end and before the start, the same pair for Advance and for
    // Offset, then the step off the last element.
    EXPECT_EQ(reports.Numbers, (std::vector<int>{204, 203, 173, 172, 183, 182, 164}));

    reports.Numbers.clear();
    CheckedArrayCursor<uint32_t> none;
    (void)none.TakeThenStep();
    (void)none.StepThenTake();
    none.Advance(1);
    (void)none.Offset(1);
    (void)none.Peek(0);
    EXPECT_EQ(reports.Numbers, (std::vector<int>{151, 161, 170, 179, 201}));
    // A cursor made before its array's start takes nothing there.
    reports.Numbers.clear();
    CheckedArrayCursor<uint32_t> early(a.GetData(), 3, -2);
    (void)early.TakeThenStep();
    (void)early.StepThenTake();
    early.Advance(2);
    // Neither failed call moved the cursor: from -2 an Advance(2) reaches exactly position 0,
    // where the first element is 10.
    EXPECT_EQ(early.TakeThenStep(), 10u);
    EXPECT_EQ(reports.Numbers, (std::vector<int>{153, 163}));
}

} // namespace
