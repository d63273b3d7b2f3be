/*
 * Builds project, sample bank and object bank files as byte arrays and serves them to the sound
 * code from memory. The writers append little-endian 32-bit fields and raw text to a SoundBytes,
 * which a test then stores under a path with Put. While a SoundMemoryFiles exists, its hooks stand
 * in for file access: open finds the path by exact name and hands out a slot index, and read,
 * seek, tell and close work on that slot. The hooks take no context argument, so they share one
 * global state, and only one SoundMemoryFiles may exist at a time.
 */
#include "tests/engine/sound/SoundTestFiles.h"

#include "engine/sound/support/SoundFilePrimitives.h"

#include <cstring>

// Shifts put the low byte first whatever the host's byte order: 0x01020304 is written as 04 03 02
// 01.
void SoundPut32(SoundBytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Writes the float's bit pattern, not its rounded value: 1.0f is 0x3F800000 and comes out as 00 00
// 80 3F.
void SoundPutFloat(SoundBytes& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    SoundPut32(out, bits);
}

// Adds neither length nor terminator; a caller writing a name puts its length in front, while the
// four-character tags need none.
void SoundPutText(SoundBytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// Pads with zeros, counting from the start of the buffer: 52 bytes with alignment 64 grow to 64.
// An alignment of 0 or 1 adds nothing, and the test for it comes first so that the modulo never
// divides by zero.
void SoundPadTo(SoundBytes& out, size_t alignment)
{
    while (alignment > 1 && out.size() % alignment != 0)
        out.push_back(0);
}

SoundBytes SoundWriteProject(const SoundTestProject& project)
{
    SoundBytes out;
    SoundPutText(out, "PRJ2");
    SoundPut32(out, project.Version);
    SoundPut32(out, uint32_t(project.Handedness));
    SoundPutFloat(out, project.DistanceScale);
    SoundPutFloat(out, project.DopplerFactor);
    SoundPutFloat(out, project.RolloffFactor);
    SoundPutFloat(out, project.SpreadScale);
    SoundPut32(out, uint32_t(project.HFReference));
    // The count comes from its own field and not from Groups.size(), so the caller must set both
    // to describe a consistent file.
    SoundPut32(out, project.GroupCount);
    for (const SoundTestGroup& group : project.Groups) {
        SoundPut32(out, group.Index);
        SoundPut32(out, uint32_t(group.Name.size()));
        SoundPutText(out, group.Name);
    }
    return out;
}

// The sample headers come before the data but hold offsets into it, so a first pass lays out the
// data before anything is written. The offsets count from the start of the data area, not of the
// file.
SoundBytes SoundWriteSampleBank(const SoundTestSampleBank& bank)
{
    std::vector<uint32_t> offsets;
    uint32_t dataSize = 0;
    for (const SoundTestSample& sample : bank.Samples) {
        offsets.push_back(dataSize);
        dataSize += uint32_t(sample.Data.size());
        // Each sample starts on a 16-byte boundary: after one of 20 bytes the next begins at 32.
        dataSize = (dataSize + 15) / 16 * 16;
    }
    uint32_t alignment = bank.Alignment ? bank.Alignment : 1;
    // Rounds up to whole blocks, so 80 bytes with alignment 64 take 2. An alignment of 0 is
    // written to the header as it is but treated as 1 here, which makes the block count equal the
    // byte count.
    uint32_t blocks = (dataSize + alignment - 1) / alignment;
    SoundBytes out;
    SoundPutText(out, "CSW2");
    SoundPut32(out, 0x02000000 | bank.Flags);
    SoundPut32(out, uint32_t(bank.Samples.size()));
    SoundPut32(out, bank.Alignment);
    SoundPut32(out, blocks);
    SoundPut32(out, uint32_t(bank.Id));
    for (size_t i = 0; i < bank.Samples.size(); ++i) {
        const SoundTestSample& s = bank.Samples[i];
        SoundPut32(out, s.Format);
        SoundPut32(out, s.Channels);
        SoundPut32(out, s.Rate);
        SoundPut32(out, uint32_t(s.Data.size()));
        SoundPut32(out, s.LoopStart);
        SoundPut32(out, s.LoopEnd);
        SoundPut32(out, offsets[i]);
    }
    // Flag 0x10 adds a name table between the sample headers and the data, itself starting on an
    // alignment boundary.
    if (bank.Flags & 0x10) {
        SoundPadTo(out, alignment);
        SoundPut32(out, uint32_t(bank.Samples.size()));
        SoundPut32(out, 0);
        for (size_t i = 0; i < bank.Samples.size(); ++i) {
            SoundPut32(out, uint32_t(i));
            SoundPut32(out, uint32_t(bank.Samples[i].Name.size()));
            SoundPutText(out, bank.Samples[i].Name);
        }
    }
    SoundPadTo(out, alignment);
    size_t start = out.size();
    // Sized to whole blocks and zero-filled, so the gaps between samples are zero and each copy
    // below fits inside.
    out.resize(start + size_t(blocks) * alignment, 0);
    for (size_t i = 0; i < bank.Samples.size(); ++i)
        std::memcpy(out.data() + start + offsets[i], bank.Samples[i].Data.data(), bank.Samples[i].Data.size());
    return out;
}

// Writes each object as 11 fixed words followed by optional sections chosen by its Flags, in the
// order 3-D values, 0x40 header, entries, envelope. No section sizes are stored, so a reader must
// test the same flags in the same order to stay in step.
SoundBytes SoundWriteObjectBank(const SoundTestObjectBank& bank)
{
    SoundBytes out;
    SoundPutText(out, "CTF2");
    SoundPut32(out, bank.Version);
    SoundPut32(out, uint32_t(bank.Objects.size()));
    SoundPut32(out, uint32_t(bank.Id));
    for (const SoundTestObject& o : bank.Objects) {
        SoundPut32(out, o.Flags);
        SoundPut32(out, uint32_t(o.VolumeGroup));
        SoundPut32(out, uint32_t(o.Volume));
        SoundPutFloat(out, o.MinDelay);
        SoundPutFloat(out, o.MaxDelay);
        SoundPut32(out, uint32_t(o.PitchCents));
        SoundPutFloat(out, o.Pan);
        SoundPutFloat(out, o.PanSpread);
        SoundPut32(out, uint32_t(o.Entries.size()));
        SoundPut32(out, uint32_t(o.LoopCount));
        SoundPut32(out, 0);
        // The 3-D section is 16 words, 64 bytes, and most of it is constant.
        if (o.Flags & 1) {
            for (int k = 0; k < 6; ++k)
                SoundPutFloat(out, 0.0f); // position, position spread
            SoundPutFloat(out, o.Spread);
            SoundPutFloat(out, 1.0f); // minimum distance
            SoundPutFloat(out, 1.0f); // reference distance
            SoundPutFloat(out, o.MaxDistance);
            SoundPutFloat(out, 0.0f);
            SoundPutFloat(out, 0.0f);
            SoundPutFloat(out, 1.0f); // cone orientation
            SoundPut32(out, 360);
            SoundPut32(out, 360);
            SoundPut32(out, 0);
        }
        if (o.Flags & 0x40) {
            SoundPut32(out, 0);
            SoundPut32(out, 2);
            SoundPut32(out, 1);
            SoundPut32(out, 1);
            for (int k = 0; k < 4; ++k)
                SoundPutFloat(out, 0.5f);
        }
        // The flags pick one entry layout, and the first match wins: with both 0x40 and 0x20 set,
        // the 0x40 form is used. The three special forms take 4 words and the plain one 7, so
        // fields such as Delay or PitchRange reach the file in just one of them.
        for (const SoundTestEntry& e : o.Entries) {
            if (o.Flags & 0x40) {
                SoundPut32(out, uint32_t(e.BankId));
                SoundPut32(out, uint32_t(e.Index));
                // SlotB goes before SlotA in the file.
                SoundPut32(out, uint32_t(e.SlotB));
                SoundPut32(out, uint32_t(e.SlotA));
            } else if (o.Flags & 0x20) {
                SoundPut32(out, uint32_t(e.BankId));
                SoundPut32(out, uint32_t(e.Index));
                SoundPut32(out, uint32_t(e.Third));
                SoundPut32(out, 0);
            } else if (o.Flags & 0x08) {
                SoundPut32(out, 0);
                SoundPut32(out, uint32_t(e.BankId));
                SoundPut32(out, uint32_t(e.Index));
                SoundPutFloat(out, e.Delay);
            } else {
                SoundPut32(out, e.EntryFlags);
                SoundPut32(out, uint32_t(e.BankId));
                SoundPut32(out, uint32_t(e.Index));
                SoundPut32(out, uint32_t(e.Third));
                SoundPut32(out, uint32_t(e.PitchCents));
                SoundPut32(out, uint32_t(e.PitchRange));
                SoundPut32(out, uint32_t(e.VolumeRange));
            }
        }
        if (o.Flags & 0x80) {
            SoundPut32(out, 0);
            SoundPut32(out, uint32_t(o.Envelope.size()));
            SoundPut32(out, 0);
            SoundPut32(out, 0);
            for (const auto& point : o.Envelope) {
                SoundPut32(out, 0);
                SoundPut32(out, uint32_t(point.first));
                SoundPut32(out, uint32_t(point.second));
                SoundPut32(out, 0);
            }
        }
    }
    // Bit 0 of the version adds the names, after all the objects and tied to them by index;
    // without it the names set by a test are not written.
    if (bank.Version & 1)
        for (size_t i = 0; i < bank.Objects.size(); ++i) {
            SoundPut32(out, uint32_t(i));
            SoundPut32(out, uint32_t(bank.Objects[i].Name.size()));
            SoundPutText(out, bank.Objects[i].Name);
        }
    return out;
}

namespace {
struct SoundMemoryFileState
{
    // Open handles point straight at the values in this map, whose nodes stay in place when other
    // files are added.
    std::map<std::string, SoundBytes> Files;
    struct Open
    {
        // Null marks a closed slot, which the next open may take over.
        const SoundBytes* Bytes = nullptr;
        int64_t Position = 0;
    };
    std::vector<Open> Handles;
    // Bytes that may still be read over all handles together; a negative value means no limit.
    int64_t ReadBudget = -1;
};
SoundMemoryFileState* g_soundMemoryFiles = nullptr;

SoundFileHandle SoundMemoryOpen(const char* name)
{
    auto found = g_soundMemoryFiles->Files.find(name ? name : "");
    if (found == g_soundMemoryFiles->Files.end())
        return kSoundNoFile;
    auto& handles = g_soundMemoryFiles->Handles;
    // The first closed slot is reused before the list grows: with 0 and 1 open, closing 0 makes
    // the next open return 0 again.
    for (size_t i = 0; i < handles.size(); ++i)
        if (!handles[i].Bytes) {
            handles[i] = {&found->second, 0};
            return SoundFileHandle(i);
        }
    handles.push_back({&found->second, 0});
    return SoundFileHandle(handles.size() - 1);
}

// Turns a handle into its slot, or null if it is negative, out of range or already closed. The
// pointer goes into a vector that an open may grow, so it must not be kept across one.
SoundMemoryFileState::Open* SoundMemoryHandle(SoundFileHandle handle)
{
    auto& handles = g_soundMemoryFiles->Handles;
    if (handle < 0 || size_t(handle) >= handles.size() || !handles[size_t(handle)].Bytes)
        return nullptr;
    return &handles[size_t(handle)];
}

void SoundMemoryClose(SoundFileHandle handle)
{
    if (auto* open = SoundMemoryHandle(handle))
        *open = {};
}

int64_t SoundMemoryRead(SoundFileHandle handle, int64_t count, void* buffer)
{
    auto* open = SoundMemoryHandle(handle);
    if (!open || count <= 0)
        return 0;
    int64_t left = int64_t(open->Bytes->size()) - open->Position;
    int64_t n = count < left ? count : left;
    // A limited budget shortens a read instead of failing it outright: with 10 left, two reads of
    // 8 give 8 and then 2, and the next gives 0.
    if (g_soundMemoryFiles->ReadBudget >= 0) {
        if (n > g_soundMemoryFiles->ReadBudget)
            n = g_soundMemoryFiles->ReadBudget;
        g_soundMemoryFiles->ReadBudget -= n;
    }
    if (n <= 0)
        return 0;
    std::memcpy(buffer, open->Bytes->data() + open->Position, size_t(n));
    open->Position += n;
    return n;
}

// Origin 0 counts from the start, 1 from the current position and 2 from the end, so offset -4
// from the end of 100 bytes lands on 96. A target before the start is refused and the position
// stays as it was.
int64_t SoundMemorySeek(SoundFileHandle handle, int64_t offset, int32_t origin)
{
    auto* open = SoundMemoryHandle(handle);
    if (!open || origin < 0 || origin > 2)
        return -1;
    int64_t base = origin == 0 ? 0 : origin == 1 ? open->Position : int64_t(open->Bytes->size());
    int64_t target = base + offset;
    if (target < 0)
        return -1;
    open->Position = target;
    return target;
}

int64_t SoundMemoryTell(SoundFileHandle handle)
{
    auto* open = SoundMemoryHandle(handle);
    return open ? open->Position : -1;
}

const SoundFileHooks kSoundMemoryHooks = {&SoundMemoryOpen, &SoundMemoryClose, &SoundMemoryRead, &SoundMemorySeek,
                                          &SoundMemoryTell};
} // namespace

// The state is created before the hooks are installed because they use it without a check; the
// destructor goes the other way round.
SoundMemoryFiles::SoundMemoryFiles()
{
    g_soundMemoryFiles = new SoundMemoryFileState;
    SoundSetFileHooks(&kSoundMemoryHooks);
}

SoundMemoryFiles::~SoundMemoryFiles()
{
    SoundSetFileHooks(nullptr);
    delete g_soundMemoryFiles;
    g_soundMemoryFiles = nullptr;
}

// Storing a path again replaces its bytes in place, so a handle already open on it reads the new
// contents from its old position.
void SoundMemoryFiles::Put(const std::string& path, SoundBytes bytes)
{
    g_soundMemoryFiles->Files[path] = std::move(bytes);
}

// Counts the slots still in use, not the length of the list, since closed slots stay in it.
int32_t SoundMemoryFiles::OpenCount() const
{
    int32_t n = 0;
    for (const auto& open : g_soundMemoryFiles->Handles)
        n += open.Bytes ? 1 : 0;
    return n;
}

// The limit counts from this call on and replaces an earlier one; a negative value lifts it.
void SoundMemoryFiles::FailReadsAfter(int64_t bytes)
{
    g_soundMemoryFiles->ReadBudget = bytes;
}
