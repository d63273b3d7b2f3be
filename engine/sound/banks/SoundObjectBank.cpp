/*
 * Reads an object bank from its file and owns the objects for as long as it stays loaded. Load
 * empties the bank, checks the header, calls ReadObject for each object in file order and then, if
 * the version's bit 0 is set, ReadNames. ReadObject destroys a half-built object itself and hands
 * back a code, which Load turns into a report and an empty bank through Fail. Objects copy the
 * play context as they are read, so it has to be set beforehand. Afterwards Update steps the
 * objects in the active set, while SampleBankGone visits the whole table.
 */
#include "engine/sound/banks/SoundObjectBank.h"

#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/sound/support/SoundFile.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"
#include "engine/sound/support/SoundTicks.h"

#include <cstring>

namespace {
// The longest start delay a bank may ask for: its ticks, and every sum of them with the clock,
// stay far inside 64 bits on any counter frequency the runtime meets.
constexpr float kSoundLongestDelaySeconds = 3600.0f;
// A pitch within eight octaves each way: the ratio, and its product with an entry's and a
// variation's, stays a finite number (the output clamps it to what it can play).
constexpr int32_t kSoundWidestPitchCents = 9600;

// Copies the bits instead of casting the pointer, since the byte buffer need not be aligned for a
// float and such a cast would break the aliasing rules. The word 0x3F800000 gives 1.0.
float SoundObjectFloat(const uint8_t* p)
{
    uint32_t bits = ZefLoadLe32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Words with the top bit set come out negative: 0xFFFFFFFF gives -1, which as a volume group means
// none.
int32_t SoundObjectInt(const uint8_t* p)
{
    return int32_t(ZefLoadLe32(p));
}

bool SoundDelayInRange(float seconds)
{
    return seconds >= 0.0f && seconds <= kSoundLongestDelaySeconds; // a NaN fails both
}

// Tests the raw cents before any conversion. Both ends are allowed: 9600 cents is a ratio of 2^8 =
// 256, and -9600 is 1/256.
bool SoundPitchInRange(int32_t cents)
{
    return cents >= -kSoundWidestPitchCents && cents <= kSoundWidestPitchCents;
}

// Bytes the kind record of an object with these flags and entries takes in the file.
int64_t SoundObjectKindBytes(uint32_t flags, uint32_t entries)
{
    // The tests run in the same order as the choice of Kind in ReadObject, so an object with
    // several kind bits is measured as the kind it will be read as. Three entries take 32 + 3 * 16
    // = 80 bytes when layered, 48 in either group kind and 84 as a sample choice. The count is
    // widened first so that a huge one cannot wrap round to a small size.
    if (flags & kSoundObjectLayeredKind)
        return kSoundLayerHeaderBytes + int64_t(entries) * kSoundGroupEntryBytes;
    if (flags & (kSoundObjectSampleGroupKind | kSoundObjectGroupKind))
        return int64_t(entries) * kSoundGroupEntryBytes;
    return int64_t(entries) * kSoundChoiceEntryBytes;
}
} // namespace

// Ends a load: reports the reason under the name being loaded, empties the bank and returns the
// code unchanged, so a caller can write "return Fail(...)". After it no object pointer from this
// bank may be used.
int32_t SoundObjectBank::Fail(int32_t code, const char* why)
{
    ZefReportErrorF("sound: object bank \"%s\" refused: %s", m_loadingName, why);
    Release();
    return code;
}

// Also runs at the start of Load, on every refusal and in the destructor, so it has to cope with a
// bank that is empty or only partly filled. Load raises m_count only after filling a slot, so the
// loop meets no unset pointer.
void SoundObjectBank::Release()
{
    // Each object stops and destroys its instances as it goes.
    m_active.Clear();
    for (int32_t i = 0; i < m_count; ++i)
        SoundDelete(m_objects[i]);
    SoundFree(m_objects);
    m_objects = nullptr;
    // Clearing a second time leaves the set empty whatever the objects did to it while they were
    // being destroyed.
    m_active.Clear();
    m_count = 0;
    m_id = -1;
    m_has3D = false;
}

bool SoundObjectBank::Update()
{
    // Each object's Update stands before "&& result", so one failure does not keep the remaining
    // objects from being updated; it only makes the final answer false.
    bool result = true;
    // An object leaves the active set when its last instance has gone: walk from the end.
    for (int32_t i = m_active.Count() - 1; i >= 0; --i)
        result = static_cast<SoundObject*>(m_active.MemberAt(i))->Update() && result;
    return result;
}

void SoundObjectBank::SampleBankGone(int32_t sampleBankId)
{
    for (int32_t i = 0; i < m_count; ++i)
        m_objects[i]->StopSampleBank(sampleBankId);
}

// A linear search for an exact, case-sensitive match. If two objects share a name, the one with
// the lower index is found. The pointer stays the bank's and ends with Release.
SoundObject* SoundObjectBank::FindByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_objects[i]->Name && std::strcmp(m_objects[i]->Name, name) == 0)
            return m_objects[i];
    return nullptr;
}

// Only notes the reason and picks the code; it frees nothing, so ReadObject deletes its object
// before calling this. The text is kept by pointer and must outlive the call, as the string
// literals passed here do.
int32_t SoundObjectBank::Refuse(const char* why)
{
    m_refusal = why;
    return kSoundBadParameter;
}

// Expects the file to stand at a common record and m_headerId and m_context to be set. Reads the
// parts in file order: common record, 3-D record, layer header, entries, envelope. The next object
// starts where this one ends, so each part has to be consumed in full. *out is set only on
// success, and the caller then owns the object.
int32_t SoundObjectBank::ReadObject(SoundFile& file, int32_t index, uint64_t frequency, SoundObject** out)
{
    *out = nullptr;
    uint8_t common[kSoundObjectCommonBytes];
    if (!file.ReadExact(common, sizeof common))
        return kSoundShortFile;
    uint32_t flags = ZefLoadLe32(common);
    uint32_t entries = ZefLoadLe32(common + 32);
    // Covers the 3-D and kind records only; the envelope's size is not known yet and is checked
    // when its head has been read. A 3-D sample group of 3 entries needs 48 + 64 = 112 bytes.
    int64_t need = SoundObjectKindBytes(flags, entries) + ((flags & kSoundObject3D) ? kSoundObject3DBytes : 0);
    // Counts the file cannot hold are refused before anything is allocated for them.
    if (need > file.Remaining())
        return kSoundShortFile;
    // Times and rates no sound can take are refused before anything is made of them (the other
    // values are held to what a sound can take where they are used).
    if (!SoundDelayInRange(SoundObjectFloat(common + 12)) || !SoundDelayInRange(SoundObjectFloat(common + 16)))
        return Refuse("a start delay is not a number of seconds from 0 to 3600");
    if (!SoundPitchInRange(SoundObjectInt(common + 20)))
        return Refuse("a pitch is beyond eight octaves");
    // From here on every early return has to delete the object first, because nothing else holds
    // it yet.
    SoundObject* object = SoundNew<SoundObject>();
    if (!object)
        return kSoundOutOfMemory;
    object->Flags = flags;
    object->Owner = this;
    object->Context = m_context;
    object->BankId = m_headerId;
    object->Index = index;
    object->VolumeGroup = SoundObjectInt(common + 4);
    object->Volume = SoundObjectInt(common + 8);
    object->MinStartDelay = SoundSecondsToTicks(SoundObjectFloat(common + 12), frequency);
    object->MaxStartDelay = SoundSecondsToTicks(SoundObjectFloat(common + 16), frequency);
    object->PitchRatio = SoundCentsToRatio(SoundObjectInt(common + 20));
    object->EntryCount = int32_t(entries);
    object->LoopCount = SoundObjectInt(common + 36);
    object->Block3D = (flags & kSoundObject3DBlock) != 0;
    // Two bits give 0 to 3, and each has an enumerator: flags of 0x200 give 2, Shuffle.
    object->Mode = SoundSelectionMode((flags >> 8) & 3);
    // A sample group's entries and a layered object's layers each get a pan (2-D) or an offset (3-D).
    bool perEntry = (flags & (kSoundObjectSampleGroupKind | kSoundObjectLayeredKind)) != 0;

    if (flags & kSoundObject3D) {
        // Set before the object is complete; if the load then fails, Release clears it again.
        m_has3D = true;
        uint8_t r[kSoundObject3DBytes];
        object->Params3D = SoundNew<SoundObject3DParams>();
        if (!object->Params3D || !file.ReadExact(r, sizeof r)) {
            // The read is skipped when the allocation failed, so a null Params3D tells the two
            // failures apart.
            int32_t code = object->Params3D ? kSoundShortFile : kSoundOutOfMemory;
            SoundDelete(object);
            return code;
        }
        SoundObject3DParams& p = *object->Params3D;
        // The three vectors start at bytes 0, 12 and 40, so for k = 2 the reads are at 8, 20 and
        // 48. The record holds no velocity, which therefore starts at zero.
        for (int32_t k = 0; k < 3; ++k) {
            p.Position[k] = SoundObjectFloat(r + 4 * k);
            p.PositionSpread[k] = SoundObjectFloat(r + 12 + 4 * k);
            p.ConeOrientation[k] = SoundObjectFloat(r + 40 + 4 * k);
            p.Velocity[k] = 0.0f;
        }
        p.Spread = SoundObjectFloat(r + 24);
        p.MinDistance = SoundObjectFloat(r + 28);
        p.ReferenceDistance = SoundObjectFloat(r + 32);
        p.MaxDistance = SoundObjectFloat(r + 36);
        p.ConeInsideAngle = ZefLoadLe32(r + 52);
        p.ConeOutsideAngle = ZefLoadLe32(r + 56);
        p.ConeOutsideVolume = SoundObjectInt(r + 60);
        p.HeadRelative = (flags & kSoundObjectHeadRelative) != 0;
        p.MuteBeyondMax = (flags & kSoundObjectMuteBeyondMax) != 0;
    } else {
        object->Params2D = SoundNew<SoundObject2DParams>();
        if (!object->Params2D) {
            SoundDelete(object);
            return kSoundOutOfMemory;
        }
        // The pan words are in every common record but are used for 2-D objects only.
        object->Params2D->Pan = SoundObjectFloat(common + 24);
        object->Params2D->PanSpread = SoundObjectFloat(common + 28);
    }
    if (perEntry && entries > 0) {
        // A 3-D object needs x, y and z for each entry: 4 entries take 12 floats, against 4 in
        // 2-D.
        size_t floats = size_t(entries) * ((flags & kSoundObject3D) ? 3 : 1);
        object->EntryTable = static_cast<float*>(SoundAlloc(sizeof(float) * floats));
        if (!object->EntryTable) {
            SoundDelete(object);
            return kSoundOutOfMemory;
        }
        std::memset(object->EntryTable, 0, sizeof(float) * floats);
    }

    // The first matching bit wins: layered, then sample group, then object group. Change this
    // order only together with SoundObjectKindBytes, or the size check would measure a different
    // record from the one read.
    if (flags & kSoundObjectLayeredKind) {
        object->Kind = SoundObjectKind::Layered;
        uint8_t h[kSoundLayerHeaderBytes];
        if (!file.ReadExact(h, sizeof h)) {
            SoundDelete(object);
            return kSoundShortFile;
        }
        // The braces fill the fields in the order they are declared, so the struct's field order
        // has to stay that of the file.
        object->Layers = SoundLayerHeader{ZefLoadLe32(h),           ZefLoadLe32(h + 4),       ZefLoadLe32(h + 8),
                                          ZefLoadLe32(h + 12),      SoundObjectFloat(h + 16), SoundObjectFloat(h + 20),
                                          SoundObjectFloat(h + 24), SoundObjectFloat(h + 28)};
    } else if (flags & kSoundObjectSampleGroupKind) {
        object->Kind = SoundObjectKind::SampleGroup;
    } else if (flags & kSoundObjectGroupKind) {
        object->Kind = SoundObjectKind::ObjectGroup;
    } else {
        object->Kind = SoundObjectKind::SampleChoice;
    }
    if (entries > 0) {
        object->Entries = static_cast<SoundObjectEntry*>(SoundAlloc(sizeof(SoundObjectEntry) * entries));
        if (!object->Entries) {
            SoundDelete(object);
            return kSoundOutOfMemory;
        }
        // Fields that the object's kind does not fill stay zero.
        std::memset(object->Entries, 0, sizeof(SoundObjectEntry) * entries);
    }
    bool choice = object->Kind == SoundObjectKind::SampleChoice;
    for (uint32_t e = 0; e < entries; ++e) {
        // Sized for the longest entry; the other kinds fill only its first 16 bytes, so their
        // cases must not read beyond offset 15.
        uint8_t r[kSoundChoiceEntryBytes];
        if (!file.ReadExact(r, choice ? kSoundChoiceEntryBytes : kSoundGroupEntryBytes)) {
            SoundDelete(object);
            return kSoundShortFile;
        }
        const char* refusal = nullptr;
        // Checked on the raw words before the entry is filled. Only an object group has a delay at
        // offset 12 and only a sample choice has a pitch at offset 16.
        if (object->Kind == SoundObjectKind::ObjectGroup && !SoundDelayInRange(SoundObjectFloat(r + 12)))
            refusal = "a part's start delay is not a number of seconds from 0 to 3600";
        else if (choice && !SoundPitchInRange(SoundObjectInt(r + 16)))
            refusal = "an entry's pitch is beyond eight octaves";
        if (refusal) {
            SoundDelete(object);
            return Refuse(refusal);
        }
        SoundObjectEntry& entry = object->Entries[e];
        // The zero fill would leave a ratio of 0; kinds without a pitch of their own need the
        // neutral 1. A sample choice overwrites it below.
        entry.PitchRatio = 1.0f;
        switch (object->Kind) {
        case SoundObjectKind::Layered:
            entry.BankId = SoundObjectInt(r);
            entry.Index = SoundObjectInt(r + 4);
            entry.SlotB = SoundObjectInt(r + 8);
            entry.SlotA = SoundObjectInt(r + 12);
            break;
        case SoundObjectKind::SampleGroup:
            entry.BankId = SoundObjectInt(r);
            entry.Index = SoundObjectInt(r + 4);
            entry.Word3 = SoundObjectInt(r + 8);
            break;
        case SoundObjectKind::ObjectGroup:
            // In this kind the bank id is the second word, not the first; the word at offset 0 is
            // not read.
            entry.BankId = SoundObjectInt(r + 4);
            entry.Index = SoundObjectInt(r + 8);
            entry.DelayTicks = SoundSecondsToTicks(SoundObjectFloat(r + 12), frequency);
            break;
        case SoundObjectKind::SampleChoice:
            entry.EntryFlag = uint8_t(ZefLoadLe32(r) & 1);
            entry.BankId = SoundObjectInt(r + 4);
            entry.Index = SoundObjectInt(r + 8);
            entry.Word3 = SoundObjectInt(r + 12);
            entry.PitchRatio = SoundCentsToRatio(SoundObjectInt(r + 16));
            entry.Word6 = SoundObjectInt(r + 20);
            entry.Word5 = SoundObjectInt(r + 24);
            break;
        }
    }

    if (flags & kSoundObjectHasEnvelope) {
        uint8_t head[kSoundEnvelopeHeadBytes];
        if (!file.ReadExact(head, sizeof head)) {
            SoundDelete(object);
            return kSoundShortFile;
        }
        uint32_t points = ZefLoadLe32(head + 4);
        // Dividing what remains avoids multiplying an unchecked count: 40 bytes left hold 40 / 16
        // = 2 points, so a count of 3 is refused before any allocation.
        if (int64_t(points) > file.Remaining() / kSoundEnvelopePointBytes) {
            SoundDelete(object);
            return kSoundShortFile;
        }
        if (points > 0) {
            object->Envelope = static_cast<SoundEnvelopePoint*>(SoundAlloc(sizeof(SoundEnvelopePoint) * points));
            if (!object->Envelope) {
                SoundDelete(object);
                return kSoundOutOfMemory;
            }
        }
        for (uint32_t k = 0; k < points; ++k) {
            uint8_t r[kSoundEnvelopePointBytes];
            if (!file.ReadExact(r, sizeof r)) {
                SoundDelete(object);
                return kSoundShortFile;
            }
            // Only the two middle words of each 16-byte point are kept.
            object->Envelope[k] = SoundEnvelopePoint{SoundObjectInt(r + 4), SoundObjectInt(r + 8)};
            object->EnvelopeCount = int32_t(k + 1);
        }
    }
    *out = object;
    return 0;
}

// Reads one record per object, though each record names its own target, so they may come in any
// order. Failures go through Fail here, so the bank is already empty when Load gets the code.
int32_t SoundObjectBank::ReadNames(SoundFile& file)
{
    for (int32_t r = 0; r < m_count; ++r) {
        uint8_t record[8];
        if (!file.ReadExact(record, sizeof record))
            return Fail(kSoundShortFile, "a name record is cut short");
        uint32_t index = ZefLoadLe32(record);
        uint32_t length = ZefLoadLe32(record + 4);
        if (index >= uint32_t(m_count))
            return Fail(kSoundShortFile, "a name for an object the bank does not hold");
        // An empty name stores nothing: the object keeps a name from an earlier record, or none.
        if (length == 0)
            continue;
        if (int64_t(length) > file.Remaining())
            return Fail(kSoundShortFile, "a name is cut short");
        // One byte more than the file's length, as the stored names carry no terminator: a length
        // of 4 takes 5 bytes.
        auto* name = static_cast<char*>(SoundAlloc(size_t(length) + 1));
        if (!name)
            return Fail(kSoundOutOfMemory, "out of memory for a name");
        if (!file.ReadExact(name, length)) {
            SoundFree(name);
            return Fail(kSoundShortFile, "a name is cut short");
        }
        name[length] = '\0';
        // If two records name the same object, the later one replaces the earlier, whose memory is
        // freed here.
        SoundFree(m_objects[index]->Name);
        m_objects[index]->Name = name;
    }
    return 0;
}

int32_t SoundObjectBank::Load(const char* folder, const char* name, uint64_t counterFrequency)
{
    // The old content goes first, so even a file that cannot be opened leaves the bank empty.
    Release();
    // Keeps the caller's pointer, not a copy; it is used only for reports made while Load runs.
    m_loadingName = name ? name : "";
    SoundFile file;
    if (!SoundOpenByName(file, folder, name, ".sob")) {
        ZefReportErrorF("sound: object bank \"%s\" cannot be opened", m_loadingName);
        return kSoundOpenFailed;
    }
    uint8_t header[kSoundObjectBankHeaderBytes];
    if (!file.ReadExact(header, sizeof header))
        return Fail(kSoundShortFile, "shorter than its header");
    uint32_t version = ZefLoadLe32(header + 4);
    // The low byte of the version holds flags and is masked out: 0x02000001 is accepted,
    // 0x02000100 is not.
    if (ZefLoadLe32(header) != kSoundObjectBankMagic || (version & 0xFFFFFF00u) != kSoundObjectBankVersion)
        return Fail(kSoundBadMagic, "not an object bank of this version");
    uint32_t count = ZefLoadLe32(header + 8);
    // Held apart from m_id because the objects need the id while they are read, whereas Id() stays
    // -1 until the whole bank has loaded.
    m_headerId = int32_t(ZefLoadLe32(header + 12));
    // Each object takes at least its 44-byte common record, so 100 bytes left can hold 2 at most.
    // This bounds the table before it is allocated.
    if (int64_t(count) > file.Remaining() / kSoundObjectCommonBytes)
        return Fail(kSoundShortFile, "more objects than the file holds");
    if (count > 0) {
        m_objects = static_cast<SoundObject**>(SoundAlloc(sizeof(SoundObject*) * count));
        if (!m_objects)
            return Fail(kSoundOutOfMemory, "out of memory for the object table");
    }
    for (uint32_t i = 0; i < count; ++i) {
        SoundObject* object = nullptr;
        // Cleared for each object, so that a reason found below belongs to this one.
        m_refusal = nullptr;
        int32_t code = ReadObject(file, int32_t(i), counterFrequency, &object);
        if (code != 0)
            return Fail(code, code == kSoundOutOfMemory ? "out of memory for an object"
                              : m_refusal != nullptr    ? m_refusal
                                                        : "an object is cut short");
        m_objects[i] = object;
        // Raised only once the slot is filled, since Release deletes exactly m_count objects.
        m_count = int32_t(i + 1);
    }
    if (version & kSoundObjectBankHasNames) {
        int32_t code = ReadNames(file);
        if (code != 0)
            return code;
    }
    m_id = m_headerId;
    return 0;
}
