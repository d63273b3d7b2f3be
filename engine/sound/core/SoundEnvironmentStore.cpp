/*
 * Answers reverb property requests from a raw listener block and turns that block into the record
 * the listener environment plays. A set request first makes sure an environment is held, then
 * writes into the block, and unless it is deferred a change is clamped into the current record and
 * applied. The block keeps what was asked for, so reads return unclamped values. Initialise should
 * run before the first request, because a newly taken environment is loaded with the current
 * record. Slot and source requests go another way, through the effect context and the source's own
 * room-effect record.
 */
#include "engine/sound/core/SoundEnvironmentStore.h"

#include "engine/sound/core/SoundCore.h"
#include "engine/sound/core/SoundEaxContext.h"
#include "engine/sound/core/SoundSource.h"
#include "engine/sound/core/SoundSourceEnvironment.h"
#include "engine/sound/support/SoundResult.h"

#include <cstring>
#include <new>

namespace {
// Holds only the values that differ between presets; SoundEnvironmentPreset fills in the rest with
// the same constants for each row. Levels are in hundredths of a decibel and times in seconds.
struct EnvironmentPresetRow
{
    int32_t RoomHF;
    float DecayTime;
    float DecayHFRatio;
    int32_t Reflections;
    float ReflectionsDelay;
    int32_t Reverb;
    float ReverbDelay;
    float Size;
    float Diffusion;
    float EchoTime;
    float EchoDepth;
    float ModulationTime;
    float ModulationDepth;
};

// Generic, padded cell, room, bathroom, living room, stone room, auditorium, concert hall, cave,
// arena, hangar, carpeted hallway, hallway, stone corridor, alley, forest, city, mountains,
// quarry, plain, parking lot, sewer pipe, underwater, drugged, dizzy, psychotic.
constexpr EnvironmentPresetRow kEnvironmentPresets[kSoundEnvironmentPresetCount] = {
    {-100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 7.5f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 1.4f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 1.9f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 1.4f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 2.5f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 11.6f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-476, 4.32f, 0.37f, -789, 0.02f, -289, 0.03f, 21.6f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-500, 3.92f, 0.4f, -1230, 0.02f, -2, 0.029f, 19.6f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 14.6f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-698, 7.24f, 0.22f, -1166, 0.02f, 16, 0.03f, 36.2f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-1000, 10.05f, 0.16f, -602, 0.02f, 198, 0.03f, 50.3f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 1.9f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 1.8f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-237, 2.7f, 0.59f, -1214, 0.013f, 395, 0.02f, 13.5f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 7.5f, 0.3f, 0.125f, 0.95f, 0.25f, 0.0f},
    {-3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 38.0f, 0.3f, 0.125f, 1.0f, 0.25f, 0.0f},
    {-800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 7.5f, 0.5f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 100.0f, 0.27f, 0.25f, 1.0f, 0.25f, 0.0f},
    {-1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 17.5f, 1.0f, 0.125f, 0.7f, 0.25f, 0.0f},
    {-2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 42.5f, 0.21f, 0.25f, 1.0f, 0.25f, 0.0f},
    {0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 8.3f, 1.0f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 1.7f, 0.8f, 0.25f, 0.0f, 0.25f, 0.0f},
    {-4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 1.8f, 1.0f, 0.25f, 0.0f, 1.18f, 0.35f},
    {0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 1.9f, 0.5f, 0.25f, 0.0f, 0.25f, 1.0f},
    {-400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 1.8f, 0.6f, 0.25f, 1.0f, 0.81f, 0.31f},
    {-151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 1.0f, 0.5f, 0.25f, 0.0f, 4.0f, 1.0f},
};

// Where a single property lies in the block: its first word and word count (none for 0 to 1).
struct ListenerPropertyPlace
{
    uint32_t Word;
    uint32_t Words;
};

// Property numbers and word positions drift apart because each pan is one property but three
// words. Up to property 13 the word is the number minus 2, up to 16 the number itself, after that
// the number plus 2: DecayTime 8 is word 6, ReverbPan 16 covers words 16 to 18, and Flags 25 is
// word 27, the last. Zero words means there is no such single property. The enum and
// SoundListenerBlock must therefore keep matching orders.
ListenerPropertyPlace EnvironmentStorePlace(uint32_t property)
{
    if (property < kSoundListenerEnvironment || property > kSoundListenerFlags)
        return {0, 0};
    if (property <= kSoundListenerReflectionsPan)
        return {property - 2, property == kSoundListenerReflectionsPan ? 3u : 1u};
    if (property <= kSoundListenerReverbPan)
        return {property, property == kSoundListenerReverbPan ? 3u : 1u};
    return {property + 2, 1};
}

int32_t EnvironmentClampInt(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

// Out-of-range values take the nearer bound; what is not a number takes the lower one.
float EnvironmentClampFloat(float v, float low, float high)
{
    // Written as a negated >= because a comparison with a NaN is false, which sends it to the
    // lower bound.
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}
} // namespace

// Builds the block in a local and copies it out only on success, so a refused index leaves the
// caller's block untouched.
bool SoundEnvironmentPreset(uint32_t index, SoundListenerBlock* out)
{
    if (index >= kSoundEnvironmentPresetCount || !out)
        return false;
    const EnvironmentPresetRow& r = kEnvironmentPresets[index];
    SoundListenerBlock b{};
    b.Environment = index;
    b.EnvironmentSize = r.Size;
    b.EnvironmentDiffusion = r.Diffusion;
    // The same for each row, so choosing a preset through SetListenerProperty also turns up a room
    // that Initialise left at -10000.
    b.Room = -1000;
    b.RoomHF = r.RoomHF;
    b.RoomLF = 0;
    b.DecayTime = r.DecayTime;
    b.DecayHFRatio = r.DecayHFRatio;
    b.DecayLFRatio = 1.0f;
    b.Reflections = r.Reflections;
    b.ReflectionsDelay = r.ReflectionsDelay;
    b.Reverb = r.Reverb;
    b.ReverbDelay = r.ReverbDelay;
    b.EchoTime = r.EchoTime;
    b.EchoDepth = r.EchoDepth;
    b.ModulationTime = r.ModulationTime;
    b.ModulationDepth = r.ModulationDepth;
    b.AirAbsorptionHF = -5.0f;
    b.HFReference = 5000.0f;
    b.LFReference = 250.0f;
    b.RoomRolloffFactor = 0.0f;
    b.Flags = 0;
    *out = b;
    return true;
}

// A failed allocation of the context leaves it null rather than throwing, and SetSlotProperty then
// answers -1.
SoundEnvironmentStore::SoundEnvironmentStore() : m_context(new (std::nothrow) SoundEaxContext) {}

// Defined here because unique_ptr needs the full SoundEaxContext type to delete it, and the header
// only declares it. The listener environment is not given back here; Release does that and needs
// the core.
SoundEnvironmentStore::~SoundEnvironmentStore() = default;

int32_t SoundEnvironmentStore::SetSlotProperty(SoundCore& core, uint32_t slot, uint32_t property, const void* value,
                                               uint32_t size)
{
    if (!m_context)
        return -1;
    const int32_t code = m_context->SetSlotProperty(slot, property, value, size);
    // A refused or deferred request stops here: nothing is replayed and the sources are not
    // visited.
    if (code != 0 || (property & kSoundPropertyDeferred))
        return code;
    const int32_t replayed = m_context->Replay(*this, core);
    // Visits the sources whatever Replay returned; its code is only handed back afterwards. A
    // source without an owner is skipped, and the cast relies on the owner having been set as a
    // SoundSourceEnvironment pointer.
    for (SoundEaxSource* source = m_context->FirstSource(); source; source = source->Next())
        if (auto* environment = static_cast<SoundSourceEnvironment*>(source->Owner()))
            environment->TakeChanges();
    return replayed;
}

int32_t SoundEnvironmentStore::SourceSet(SoundSource& source, uint32_t property, const void* value, uint32_t size)
{
    if (!source.Environment)
        return -4;
    const int32_t code = source.Environment->Eax().SetProperty(property, value, size);
    // Only an accepted request has changes to hand on; the caller gets the code either way.
    if (code == 0)
        source.Environment->TakeChanges();
    return code;
}

int32_t SoundEnvironmentStore::SourceGet(const SoundSource& source, uint32_t property, void* value, uint32_t size,
                                         uint32_t* length) const
{
    if (!source.Environment)
        return -4;
    return source.Environment->Eax().GetProperty(property, value, size, length);
}

// Needs no core: it prepares m_block and m_current, and TakeEnvironment loads the latter when an
// environment is first taken. One already held is not touched.
void SoundEnvironmentStore::Initialise()
{
    SoundEnvironmentPreset(0, &m_block);
    SoundEnvironmentRecord r;
    const SoundListenerBlock& b = m_block;
    r.Room = b.Room;
    r.RoomHF = b.RoomHF;
    r.RoomLF = b.RoomLF;
    r.DecayTime = b.DecayTime;
    r.DecayHFRatio = b.DecayHFRatio;
    r.DecayLFRatio = b.DecayLFRatio;
    r.Reflections = b.Reflections;
    r.ReflectionsDelay = b.ReflectionsDelay;
    r.Reverb = b.Reverb;
    r.ReverbDelay = b.ReverbDelay;
    r.EnvironmentSize = b.EnvironmentSize;
    r.EnvironmentDiffusion = b.EnvironmentDiffusion;
    // The block has no counterpart for this value, so it is fixed here. The pans are not copied
    // either; the record's own zero defaults match the preset's.
    r.LevelFactor = 1.0f;
    r.EchoTime = b.EchoTime;
    r.EchoDepth = b.EchoDepth;
    r.ModulationTime = b.ModulationTime;
    r.ModulationDepth = b.ModulationDepth;
    r.HFReference = b.HFReference;
    r.LFReference = b.LFReference;
    r.RoomRolloffFactor = b.RoomRolloffFactor;
    r.AirAbsorptionHF = b.AirAbsorptionHF;
    m_current = r;
    // The room starts off: nothing is heard of the reverb until a program asks for a room.
    m_block.Room = -10000;
    // Both copies must agree: m_current is what a new environment plays, while m_block is what a
    // read returns and what the next apply starts from.
    m_current.Room = -10000;
}

int32_t SoundEnvironmentStore::SetListenerProperty(SoundCore& core, uint32_t property, const void* value, uint32_t size)
{
    // Comes before the request is examined, so even one that is then refused takes the
    // environment, and with none to be had nothing is stored.
    if (!TakeEnvironment(core))
        return kSoundPoolEmpty;
    const bool deferred = (property & kSoundPropertyDeferred) != 0;
    const uint32_t p = property & ~uint32_t(kSoundPropertyDeferred);
    bool apply = false;
    if (p == kSoundListenerNone) {
        // Carries no value; without the deferred bit it applies what earlier deferred requests
        // left in the block.
        apply = true;
    } else if (p == kSoundListenerAll) {
        if (!value || size < sizeof(SoundListenerBlock))
            return kSoundUnsupportedFlags;
        // Copied raw, with no range check; the limits come in ApplyListenerBlock.
        std::memcpy(&m_block, value, sizeof(SoundListenerBlock));
        apply = true;
    } else if (p == kSoundListenerEnvironment) {
        uint32_t index = 0;
        SoundListenerBlock preset;
        if (!value || size < sizeof(index))
            return kSoundUnsupportedFlags;
        std::memcpy(&index, value, sizeof(index));
        // Checked before the block is written, so index 26 is refused and leaves the block as it
        // was.
        if (!SoundEnvironmentPreset(index, &preset))
            return kSoundUnsupportedFlags;
        // A preset sets the room's shape; the low-frequency values, pans, echo, modulation,
        // references and flags stay as they were.
        m_block.Environment = index;
        m_block.EnvironmentSize = preset.EnvironmentSize;
        m_block.EnvironmentDiffusion = preset.EnvironmentDiffusion;
        m_block.Room = preset.Room;
        m_block.RoomHF = preset.RoomHF;
        m_block.DecayTime = preset.DecayTime;
        m_block.DecayHFRatio = preset.DecayHFRatio;
        m_block.Reflections = preset.Reflections;
        m_block.ReflectionsDelay = preset.ReflectionsDelay;
        m_block.Reverb = preset.Reverb;
        m_block.ReverbDelay = preset.ReverbDelay;
        m_block.RoomRolloffFactor = preset.RoomRolloffFactor;
        m_block.AirAbsorptionHF = preset.AirAbsorptionHF;
        apply = true;
    } else {
        const ListenerPropertyPlace place = EnvironmentStorePlace(p);
        if (place.Words == 0)
            return 0; // not one of the set's properties
        const uint32_t bytes = place.Words * 4;
        if (!value || size < bytes)
            return kSoundUnsupportedFlags;
        auto* words = reinterpret_cast<uint8_t*>(&m_block) + place.Word * 4;
        // A byte compare, so setting a value equal to the stored one does not send the settings to
        // the reverb again.
        if (std::memcmp(words, value, bytes) != 0) {
            std::memcpy(words, value, bytes);
            apply = true;
        }
    }
    // A deferred request has already changed m_block by now, so a read returns the new value while
    // the environment still plays the old one.
    if (apply && !deferred)
        ApplyListenerBlock();
    return 0;
}

int32_t SoundEnvironmentStore::GetListenerProperty(uint32_t property, void* value, uint32_t size) const
{
    const uint32_t p = property & ~uint32_t(kSoundPropertyDeferred);
    // Zero bytes marks an unknown property or kSoundListenerNone, and both are refused below.
    // DecayTime, one word at word 6, is read from byte 24.
    const uint32_t bytes =
        p == kSoundListenerAll ? uint32_t(sizeof(SoundListenerBlock)) : EnvironmentStorePlace(p).Words * 4;
    if (bytes == 0 || !value || size < bytes)
        return kSoundUnsupportedFlags;
    const uint32_t word = p == kSoundListenerAll ? 0 : EnvironmentStorePlace(p).Word;
    std::memcpy(value, reinterpret_cast<const uint8_t*>(&m_block) + word * 4, bytes);
    return 0;
}

// Limits are put on the copy in m_current alone: a stored Room of 500 plays as 0 and still reads
// back as 500. Values not copied here, such as RoomLF and EchoTime, keep in m_current what
// Initialise gave them, and the pans are set to zero.
void SoundEnvironmentStore::ApplyListenerBlock()
{
    if (!m_environment)
        return;
    const SoundListenerBlock& b = m_block;
    SoundEnvironmentRecord& r = m_current;
    for (int i = 0; i < 3; ++i)
        r.ReflectionsPan[i] = r.ReverbPan[i] = 0.0f;
    r.Room = EnvironmentClampInt(b.Room, -10000, 0);
    r.RoomHF = EnvironmentClampInt(b.RoomHF, -10000, 0);
    r.DecayTime = EnvironmentClampFloat(b.DecayTime, 0.1f, 20.0f);
    r.DecayHFRatio = EnvironmentClampFloat(b.DecayHFRatio, 0.1f, 2.0f);
    r.Reflections = EnvironmentClampInt(b.Reflections, -10000, 1000);
    r.ReflectionsDelay = EnvironmentClampFloat(b.ReflectionsDelay, 0.0f, 0.3f);
    r.Reverb = EnvironmentClampInt(b.Reverb, -10000, 2000);
    r.ReverbDelay = EnvironmentClampFloat(b.ReverbDelay, 0.0f, 0.1f);
    r.EnvironmentSize = EnvironmentClampFloat(b.EnvironmentSize, 0.1f, 100.0f);
    r.EnvironmentDiffusion = EnvironmentClampFloat(b.EnvironmentDiffusion, 0.0f, 1.0f);
    r.RoomRolloffFactor = EnvironmentClampFloat(b.RoomRolloffFactor, 0.0f, 10.0f);
    // The integer cast cuts the fraction towards zero: -5.7 becomes -5.
    r.AirAbsorptionHF = float(int32_t(EnvironmentClampFloat(b.AirAbsorptionHF, -100.0f, 0.0f)));
    m_environment->Apply(r);
}

// On failure the pointer stays null and the next call asks the core again. A new environment
// starts from m_current, not m_block, so deferred values still waiting are not heard early.
SoundEnvironment* SoundEnvironmentStore::TakeEnvironment(SoundCore& core)
{
    if (!m_environment) {
        m_environment = core.NewEnvironment();
        if (m_environment)
            m_environment->Apply(m_current);
    }
    return m_environment;
}

// The block and the current record survive, so an environment taken later resumes with the last
// applied record.
void SoundEnvironmentStore::Release(SoundCore& core)
{
    if (m_environment)
        core.ReleaseEnvironment(m_environment);
    m_environment = nullptr;
}
