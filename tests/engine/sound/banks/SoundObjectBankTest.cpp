// Object banks: every kind of object record, names, and broken bank files.
#include "engine/sound/banks/SoundObjectBank.h"
#include "engine/sound/support/SoundResult.h"
#include "tests/engine/sound/SoundTestFiles.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

namespace {
// Builds object banks as plain structs, writes them as bytes into memory files and loads them
// through SoundObjectBank. The bank made here has one object of each of four kinds, and most tests
// start from it. One test compares the loaded fields with these values. Two others damage a fresh
// copy, either in the written bytes or in the source before writing, and expect an error code, one
// report and a bank that holds nothing. Adding entries or changing names here moves the byte
// offsets that the damage cases use.
SoundTestObjectBank SoundFourKinds()
{
    SoundTestObjectBank bank;
    bank.Id = 12;
    SoundTestObject choice;
    choice.Flags = 0x300 | 0x80;
    choice.Volume = -600;
    choice.PitchCents = -1200;
    choice.MinDelay = 0.5f;
    choice.MaxDelay = 1.0f;
    choice.LoopCount = -1;
    choice.Pan = -0.5f;
    choice.Entries = {{3, 1, 9, 1200}, {3, 2, 0, 0}};
    choice.Entries[0].EntryFlags = 1;
    choice.Entries[0].VolumeRange = 5;
    choice.Entries[0].PitchRange = 6;
    choice.Envelope = {{10, 20}, {30, 40}};
    choice.Name = "bazooka";
    SoundTestObject layered;
    layered.Flags = 0x60 | 1; // layered wins over sample group; 3-D
    layered.Entries = {{4, 0, 0, 0, 1, 2}};
    layered.Name = "Wind";
    SoundTestObject group;
    group.Flags = 0x08;
    group.Entries = {{12, 0, 0, 0, 0, 0, 0.25f}};
    SoundTestObject samples;
    samples.Flags = 0x20 | 0x4000;
    samples.VolumeGroup = 2;
    samples.Entries = {{5, 6, 77}, {5, 7, 78}};
    samples.Name = "splash";
    bank.Objects = {choice, layered, group, samples};
    return bank;
}

class SoundObjectBankTest : public ::testing::Test
{
protected:
    SoundMemoryFiles m_files;
};

TEST_F(SoundObjectBankTest, EveryKindOfObjectIsRead)
{
    m_files.Put("Banks/weapons.sob", SoundWriteObjectBank(SoundFourKinds()));
    SoundObjectBank bank;
    // The last argument is the number of ticks in a second, so delays of 0.5 and 1.0 seconds
    // become 1500000 and 3000000 ticks, and the group part's 0.25 seconds becomes 750000.
    ASSERT_EQ(bank.Load("Banks/", "weapons", 3000000), 0);
    EXPECT_EQ(bank.Id(), 12);
    ASSERT_EQ(bank.Count(), 4);
    EXPECT_TRUE(bank.Has3DObject());
    EXPECT_EQ(m_files.OpenCount(), 0);

    SoundObject* choice = bank.GetObject(0);
    EXPECT_EQ(choice->Kind, SoundObjectKind::SampleChoice);
    EXPECT_EQ(choice->Mode, SoundSelectionMode::Sequential);
    EXPECT_EQ(choice->BankId, 12);
    EXPECT_EQ(choice->Volume, -600);
    // Cents become a ratio of 2 to the power cents / 1200: -1200 gives 0.5 here, and the first
    // entry's 1200 gives 2.0.
    EXPECT_FLOAT_EQ(choice->PitchRatio, 0.5f);
    EXPECT_EQ(choice->MinStartDelay, 1500000);
    EXPECT_EQ(choice->MaxStartDelay, 3000000);
    EXPECT_EQ(choice->LoopCount, -1);
    // Flag 1 is not set on this object, so it gets 2-D parameters. Only the layered object has
    // that flag, and it alone makes Has3DObject true.
    ASSERT_NE(choice->Params2D, nullptr);
    EXPECT_EQ(choice->Params2D->Pan, -0.5f);
    ASSERT_EQ(choice->EntryCount, 2);
    EXPECT_EQ(choice->Entries[0].BankId, 3);
    EXPECT_EQ(choice->Entries[0].Word3, 9);
    EXPECT_FLOAT_EQ(choice->Entries[0].PitchRatio, 2.0f);
    EXPECT_EQ(choice->Entries[0].Word5, 5);
    EXPECT_EQ(choice->Entries[0].Word6, 6);
    EXPECT_EQ(choice->Entries[0].EntryFlag, 1);
    ASSERT_EQ(choice->EnvelopeCount, 2);
    EXPECT_EQ(choice->Envelope[1].First, 30);
    EXPECT_EQ(choice->Envelope[1].Second, 40);

    SoundObject* layered = bank.GetObject(1);
    EXPECT_EQ(layered->Kind, SoundObjectKind::Layered);
    ASSERT_NE(layered->Params3D, nullptr);
    EXPECT_EQ(layered->Params3D->MaxDistance, 100.0f);
    EXPECT_NE(layered->EntryTable, nullptr); // the sample-group bit gives the per-entry table
    EXPECT_EQ(layered->Layers.LayerLimit, 2u);
    EXPECT_EQ(layered->Entries[0].SlotB, 1);
    EXPECT_EQ(layered->Entries[0].SlotA, 2);

    SoundObject* group = bank.GetObject(2);
    EXPECT_EQ(group->Kind, SoundObjectKind::ObjectGroup);
    EXPECT_EQ(group->Entries[0].BankId, 12);
    EXPECT_EQ(group->Entries[0].DelayTicks, 750000);
    // No name was set for this object, so Name is null and must be checked before it is used as a
    // string.
    EXPECT_EQ(group->Name, nullptr);

    SoundObject* samples = bank.GetObject(3);
    EXPECT_EQ(samples->Kind, SoundObjectKind::SampleGroup);
    EXPECT_EQ(samples->VolumeGroup, 2);
    EXPECT_EQ(samples->Entries[1].Index, 7);
    EXPECT_EQ(samples->Entries[1].Word3, 78);

    EXPECT_EQ(bank.FindByName("bazooka"), choice);
    EXPECT_EQ(bank.FindByName("wind"), nullptr); // names are matched byte for byte
    EXPECT_EQ(bank.FindByName("Wind"), layered);
    EXPECT_EQ(bank.FindByName(""), nullptr);
    EXPECT_EQ(bank.GetObject(4), nullptr);
    EXPECT_TRUE(bank.Update());
    bank.Release();
    // After Release the bank reads as it does after a refused load: no objects and an id of -1.
    EXPECT_EQ(bank.Count(), 0);
    EXPECT_EQ(bank.Id(), -1);
}

// A bank with zero objects is valid, unlike a file of zero bytes, which is refused as short. The
// name is passed with its extension here and without it in the other tests; both forms find the
// file.
TEST_F(SoundObjectBankTest, AnEmptyBankLoadsAndTakesItsId)
{
    SoundTestObjectBank empty;
    empty.Id = 5;
    m_files.Put("empty.sob", SoundWriteObjectBank(empty));
    SoundObjectBank bank;
    ASSERT_EQ(bank.Load("", "empty.sob", 1000), 0);
    EXPECT_EQ(bank.Id(), 5);
    EXPECT_FALSE(bank.Has3DObject());
}

// One way to damage a good bank, with the exact code Load must then return.
struct BrokenObjects
{
    const char* Name;
    int32_t Code;
    std::function<void(SoundBytes&)> Break;
};

// Overwrites four bytes with v, lowest byte first: SoundPutAt(b, 8, 5) leaves 05 00 00 00 in bytes
// 8 to 11. It does not grow the array, so at + 3 must lie inside it.
void SoundPutAt(SoundBytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST_F(SoundObjectBankTest, BrokenBanksAreRefusedAndKeepNoObject)
{
    // The header takes 16 bytes, so a cut at 15 breaks it. A common record takes 44 bytes, with
    // its entry count 32 bytes in, and an entry takes 28, so the two entries run from 60 to 116
    // and a cut at 80 falls inside the first.
    const SoundBytes good = SoundWriteObjectBank(SoundFourKinds());
    // The first object's common record starts at 16; its entries at 60, its envelope head at 116.
    const BrokenObjects cases[] = {
        {"empty", kSoundShortFile, [](SoundBytes& b) { b.clear(); }},
        {"header cut", kSoundShortFile, [](SoundBytes& b) { b.resize(15); }},
        {"wrong magic", kSoundBadMagic, [](SoundBytes& b) { b[0] = 'X'; }},
        {"wrong version", kSoundBadMagic, [](SoundBytes& b) { b[7] = 1; }},
        {"huge object count", kSoundShortFile, [](SoundBytes& b) { SoundPutAt(b, 8, 0xFFFFFFFF); }},
        {"one object too many", kSoundShortFile, [](SoundBytes& b) { SoundPutAt(b, 8, 5); }},
        {"common record cut", kSoundShortFile, [](SoundBytes& b) { b.resize(40); }},
        {"huge entry count", kSoundShortFile, [](SoundBytes& b) { SoundPutAt(b, 16 + 32, 0xFFFFFFFF); }},
        {"entries cut", kSoundShortFile, [](SoundBytes& b) { b.resize(80); }},
        {"huge envelope count", kSoundShortFile, [](SoundBytes& b) { SoundPutAt(b, 116 + 4, 0x40000000); }},
        {"name index past the objects", kSoundShortFile,
         [](SoundBytes& b) {
             // The name table is the end of the file: its first record names object 0 ("bazooka").
             size_t names = b.size() - (8 + 7) - (8 + 4) - 8 - (8 + 6);
             // A name record is an index, a length and the text: 8 bytes plus 7, 4, 0 and 6
             // letters, 49 bytes back from the end in all. The object without a name still has its
             // 8 bytes. Index 4 is the first that four objects do not have.
             SoundPutAt(b, names, 4);
         }},
        {"huge name length", kSoundShortFile,
         [](SoundBytes& b) { SoundPutAt(b, b.size() - (8 + 7) - (8 + 4) - 8 - (8 + 6) + 4, 0xFFFFFFF0); }},
        {"name table cut", kSoundShortFile, [](SoundBytes& b) { b.resize(b.size() - 3); }},
    };
    for (const BrokenObjects& c : cases) {
        SoundBytes bytes = good;
        c.Break(bytes);
        m_files.Put("bad.sob", bytes);
        ErrorReportCapture errors;
        SoundObjectBank bank;
        EXPECT_EQ(bank.Load("", "bad", 1000), c.Code) << c.Name;
        EXPECT_EQ(bank.Count(), 0) << c.Name;
        EXPECT_EQ(bank.Id(), -1) << c.Name;
        // A refusal partway through the file has to close it too.
        EXPECT_EQ(m_files.OpenCount(), 0) << c.Name;
        EXPECT_EQ(errors.Occurrences("object bank \"bad\""), 1) << c.Name;
    }
}

// The source is changed before it is written, so the file is whole and only the value is wrong.
// All cases share one error code, so the reason text is what tells the checks apart.
struct UnplayableValue
{
    const char* Name;
    const char* Reason; // a part of the refusal's report
    std::function<void(SoundTestObjectBank&)> Break;
};

// Values no sound can take are refused with their reason and keep no object; the bounds
// themselves are taken.
TEST_F(SoundObjectBankTest, ValuesNoSoundCanTakeAreRefusedWithTheirReason)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Ordered comparisons with a NaN are false, so a test of the form delay < 0 || delay > 3600
    // would let it pass.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Delays may reach 3600 seconds and pitches 9600 cents either way, which is 8 octaves of 1200;
    // 3601 and 9601 lie just outside. The text "start delay" also occurs in "part's start delay",
    // so only the longer text proves that the entry's delay was the one refused.
    const UnplayableValue cases[] = {
        {"infinite maximum delay", "start delay", [=](SoundTestObjectBank& b) { b.Objects[0].MaxDelay = inf; }},
        {"minus infinite minimum delay", "start delay", [=](SoundTestObjectBank& b) { b.Objects[0].MinDelay = -inf; }},
        {"not-a-number delay", "start delay", [=](SoundTestObjectBank& b) { b.Objects[1].MinDelay = nan; }},
        {"negative delay", "start delay", [](SoundTestObjectBank& b) { b.Objects[3].MinDelay = -0.5f; }},
        {"delay over an hour", "start delay", [](SoundTestObjectBank& b) { b.Objects[0].MaxDelay = 3601.0f; }},
        {"infinite part delay", "part's start delay",
         [=](SoundTestObjectBank& b) { b.Objects[2].Entries[0].Delay = inf; }},
        {"part delay over an hour", "part's start delay",
         [](SoundTestObjectBank& b) { b.Objects[2].Entries[0].Delay = 4000.0f; }},
        {"pitch of the largest integer", "pitch", [](SoundTestObjectBank& b) { b.Objects[0].PitchCents = INT32_MAX; }},
        {"pitch just past eight octaves down", "pitch",
         [](SoundTestObjectBank& b) { b.Objects[3].PitchCents = -9601; }},
        {"entry pitch past eight octaves", "entry's pitch",
         [](SoundTestObjectBank& b) { b.Objects[0].Entries[1].PitchCents = 9601; }},
    };
    for (const UnplayableValue& c : cases) {
        SoundTestObjectBank source = SoundFourKinds();
        c.Break(source);
        m_files.Put("bad.sob", SoundWriteObjectBank(source));
        ErrorReportCapture errors;
        SoundObjectBank bank;
        EXPECT_EQ(bank.Load("", "bad", 3000000), kSoundBadParameter) << c.Name;
        EXPECT_EQ(bank.Count(), 0) << c.Name;
        EXPECT_EQ(bank.Id(), -1) << c.Name;
        EXPECT_EQ(m_files.OpenCount(), 0) << c.Name;
        EXPECT_EQ(errors.Occurrences(c.Reason), 1) << c.Name;
    }
    // Both delays of the first object are raised together, so the minimum does not pass the
    // maximum. At 1000 ticks per second an hour is 3600000 ticks.
    SoundTestObjectBank bounds = SoundFourKinds();
    bounds.Objects[0].MinDelay = 3600.0f;
    bounds.Objects[0].MaxDelay = 3600.0f;
    bounds.Objects[0].PitchCents = -9600;
    bounds.Objects[0].Entries[0].PitchCents = 9600;
    bounds.Objects[2].Entries[0].Delay = 3600.0f;
    m_files.Put("bounds.sob", SoundWriteObjectBank(bounds));
    SoundObjectBank taken;
    ASSERT_EQ(taken.Load("", "bounds", 1000), 0);
    EXPECT_EQ(taken.GetObject(0)->MaxStartDelay, 3600000);
    EXPECT_EQ(taken.GetObject(2)->Entries[0].DelayTicks, 3600000);
}
} // namespace
