/*
 * Keeps four effect slots, each with its own stored reverb, and one active reverb that follows the
 * primary slot. SetSlotProperty checks a request and passes the value to a setter, which writes
 * the slot's copy and, when that slot is heard, also the active copy and a bit in m_mask. Commit
 * turns the mask into a list of changes, tells each joined source and clears the mask; Replay then
 * feeds the list to an environment store. A deferred request stops before Commit, so its bits wait
 * in the mask and go out with a later one.
 */
#include "engine/sound/core/SoundEaxContext.h"

#include "engine/sound/core/SoundEaxSource.h"

#include <cmath>
#include <cstddef>
#include <cstring>

const SoundGuid kSoundEffectSlotIds[4] = {
    {0xC4D79F1E, 0xF1AC, 0x436B, {0xA8, 0x1D, 0xA7, 0x38, 0xE7, 0x04, 0x54, 0x69}},
    {0x08C00E96, 0x74BE, 0x4491, {0x93, 0xAA, 0xE8, 0xAD, 0x35, 0xA4, 0x91, 0x17}},
    {0x1D433B88, 0xF0F6, 0x4637, {0x91, 0x9F, 0x60, 0xE7, 0xE0, 0x6B, 0x5E, 0xDD}},
    {0xEFFF08EA, 0xC7D8, 0x44AB, {0x93, 0xAD, 0x6D, 0xBD, 0x5F, 0x91, 0x00, 0x64}},
};
// LoadEffect accepts these two ids and refuses any other.
const SoundGuid kSoundReverbEffectId = {0x0CF95C8F, 0xA3CC, 0x4849, {0xB0, 0xB6, 0x83, 0x2E, 0xCC, 0x18, 0x22, 0xDF}};
const SoundGuid kSoundNullEffectId = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

bool SoundGuid::operator==(const SoundGuid& other) const
{
    return Data1 == other.Data1 && Data2 == other.Data2 && Data3 == other.Data3 &&
           std::memcmp(Data4, other.Data4, sizeof Data4) == 0;
}

namespace {
// Tells how a value's raw bytes are read. Each kind takes 4 bytes except Pan, which is three
// floats and takes 12.
enum class EaxFieldKind : uint8_t
{
    Unsigned,
    Signed,
    Float,
    Pan,
};

// One reverb value of the listener numbering: where it lives, its range and how it is checked.
struct EaxReverbField
{
    uint32_t Property;
    // Byte offset in SoundListenerBlock; it serves the slot's copy, the active copy and a caller's
    // block alike.
    size_t Offset;
    EaxFieldKind Kind;
    // The limits are floats for all kinds; the integer limits in the table are small enough to be
    // exact. Pan rows carry 0 and 0, which are not looked at.
    float Minimum;
    float Maximum;
    bool Tolerant;  // a value a hair outside its range is taken as the limit
    bool Clampable; // brought into range when the caller asks
    // Has to equal the property's place in kEaxScaledProperties: decay time is 0 in both,
    // modulation time 6 in both.
    int32_t Scale;  // index of its size-scaling reference, -1 none
};

// Lookup goes by Property, so the order of the rows is free. Clampable is read only for Signed
// rows; a Float row is clamped through Tolerant, so it needs both. Each row with a scaling
// reference can be clamped, which SetEnvironmentSize relies on.
constexpr EaxReverbField kEaxReverbFields[] = {
    {kSoundListenerDiffusion, offsetof(SoundListenerBlock, EnvironmentDiffusion), EaxFieldKind::Float, 0.0f, 1.0f,
     false, false, -1},
    {kSoundListenerRoom, offsetof(SoundListenerBlock, Room), EaxFieldKind::Signed, -10000.0f, 0.0f, false, false, -1},
    {kSoundListenerRoomHF, offsetof(SoundListenerBlock, RoomHF), EaxFieldKind::Signed, -10000.0f, 0.0f, false, false,
     -1},
    {kSoundListenerRoomLF, offsetof(SoundListenerBlock, RoomLF), EaxFieldKind::Signed, -10000.0f, 0.0f, false, false,
     -1},
    {kSoundListenerDecayTime, offsetof(SoundListenerBlock, DecayTime), EaxFieldKind::Float, 0.1f, 20.0f, true, true, 0},
    {kSoundListenerDecayHFRatio, offsetof(SoundListenerBlock, DecayHFRatio), EaxFieldKind::Float, 0.1f, 2.0f, false,
     false, -1},
    {kSoundListenerDecayLFRatio, offsetof(SoundListenerBlock, DecayLFRatio), EaxFieldKind::Float, 0.1f, 2.0f, false,
     false, -1},
    {kSoundListenerReflections, offsetof(SoundListenerBlock, Reflections), EaxFieldKind::Signed, -10000.0f, 1000.0f,
     false, true, 1},
    {kSoundListenerReflectionsDelay, offsetof(SoundListenerBlock, ReflectionsDelay), EaxFieldKind::Float, 0.0f, 0.3f,
     true, true, 2},
    {kSoundListenerReflectionsPan, offsetof(SoundListenerBlock, ReflectionsPan), EaxFieldKind::Pan, 0.0f, 0.0f, false,
     false, -1},
    {kSoundListenerReverb, offsetof(SoundListenerBlock, Reverb), EaxFieldKind::Signed, -10000.0f, 2000.0f, false, true,
     3},
    {kSoundListenerReverbDelay, offsetof(SoundListenerBlock, ReverbDelay), EaxFieldKind::Float, 0.0f, 0.1f, true, true,
     4},
    {kSoundListenerReverbPan, offsetof(SoundListenerBlock, ReverbPan), EaxFieldKind::Pan, 0.0f, 0.0f, false, false, -1},
    {kSoundListenerEchoTime, offsetof(SoundListenerBlock, EchoTime), EaxFieldKind::Float, 0.075f, 0.25f, true, true, 5},
    {kSoundListenerEchoDepth, offsetof(SoundListenerBlock, EchoDepth), EaxFieldKind::Float, 0.0f, 1.0f, false, false,
     -1},
    {kSoundListenerModulationTime, offsetof(SoundListenerBlock, ModulationTime), EaxFieldKind::Float, 0.04f, 4.0f, true,
     true, 6},
    {kSoundListenerModulationDepth, offsetof(SoundListenerBlock, ModulationDepth), EaxFieldKind::Float, 0.0f, 1.0f,
     false, false, -1},
    {kSoundListenerAirAbsorptionHF, offsetof(SoundListenerBlock, AirAbsorptionHF), EaxFieldKind::Float, -100.0f, 0.0f,
     false, false, -1},
    {kSoundListenerHFReference, offsetof(SoundListenerBlock, HFReference), EaxFieldKind::Float, 1000.0f, 20000.0f,
     false, false, -1},
    {kSoundListenerLFReference, offsetof(SoundListenerBlock, LFReference), EaxFieldKind::Float, 20.0f, 1000.0f, false,
     false, -1},
    {kSoundListenerRoomRolloffFactor, offsetof(SoundListenerBlock, RoomRolloffFactor), EaxFieldKind::Float, 0.0f, 10.0f,
     false, false, -1},
    {kSoundListenerFlags, offsetof(SoundListenerBlock, Flags), EaxFieldKind::Unsigned, 0.0f, 255.0f, false, false, -1},
    {kSoundListenerEnvironment, offsetof(SoundListenerBlock, Environment), EaxFieldKind::Unsigned, 0.0f, 26.0f, false,
     false, -1},
    {kSoundListenerEnvironmentSize, offsetof(SoundListenerBlock, EnvironmentSize), EaxFieldKind::Float, 1.0f, 100.0f,
     false, false, -1},
};

// Null for a property without a row, such as kSoundListenerAll. The order lists further down use
// the result unchecked, so whatever is added to them needs a row here.
const EaxReverbField* EaxFindField(uint32_t property)
{
    for (const EaxReverbField& field : kEaxReverbFields)
        if (field.Property == property)
            return &field;
    return nullptr;
}

// The change bit of a listener property (2..25).
uint32_t EaxBitOf(uint32_t property)
{
    // Property 2 gives bit 0 and property 25 gives bit 23, which leaves the higher bits free for
    // the marks 0x1000000 and 0x4000000. A property below 2 would wrap the shift count.
    return 1u << (property - 2);
}

// The seven size-scaled values, in reference order.
constexpr uint32_t kEaxScaledProperties[7] = {
    kSoundListenerDecayTime,   kSoundListenerReflections, kSoundListenerReflectionsDelay, kSoundListenerReverb,
    kSoundListenerReverbDelay, kSoundListenerEchoTime,    kSoundListenerModulationTime};

// Rooms whose preset leaves flag 0x20 (the decay HF limit) clear.
bool EaxPresetWithoutDecayLimit(uint32_t index)
{
    return index == 8 || index == 17 || index == 20 || index == 23 || index == 24 || index == 25;
}

// The starting state of each slot and of the active reverb, and what LoadEffect puts in a slot
// that gets the reverb.
SoundListenerBlock EaxGenericReverb()
{
    SoundListenerBlock block{};
    (void)SoundEnvironmentPreset(0, &block);
    block.Flags = 0x3f;
    return block;
}

// A tolerant value: NaN fails; a hair (a relative 1e-7) outside, or anything outside when asked
// to clamp, becomes the limit.
bool EaxCheckRange(float* value, float minimum, float maximum, bool clamp)
{
    if (std::isnan(*value))
        return false;
    // A decay time of 0.05 against the minimum 0.1 fails, or becomes 0.1 when clamping. A minimum
    // of 0 has no hair, since the product is 0 too, so -0.001 fails without clamp.
    if (*value < minimum) {
        if (!clamp && *value < minimum * 0.9999999f)
            return false;
        *value = minimum;
    }
    // Here the value is scaled, not the limit: 21 against 20 gives about 20.999998, still above,
    // and fails without clamp.
    if (*value > maximum) {
        if (!clamp && maximum < *value * 0.9999999f)
            return false;
        *value = maximum;
    }
    return true;
}

int32_t EaxRoomWithVolume(int32_t room, int32_t volume)
{
    // Added in 64 bits so the sum cannot overflow. A room of -9000 with a volume of -3000 gives
    // -12000 and is raised to -10000. No upper limit is needed, as the setters let neither value
    // exceed 0.
    const int64_t sum = int64_t(room) + volume;
    return sum < -10000 ? -10000 : int32_t(sum);
}
} // namespace

SoundEaxContext::SoundEaxContext()
{
    for (uint32_t s = 0; s < 4; ++s) {
        // Slot 0 starts with the reverb, the others with the null effect. LoadEffect refuses slots
        // 0 and 1, so their effect is settled here.
        m_slots[s] = SoundEffectSlot{s == 0 ? kSoundReverbEffectId : kSoundNullEffectId, 0, s < 2 ? 1 : 0, 1};
        m_reverb[s] = EaxGenericReverb();
        for (int32_t k = 0; k < 7; ++k) {
            const EaxReverbField* field = EaxFindField(kEaxScaledProperties[k]);
            const auto* at = reinterpret_cast<const uint8_t*>(&m_reverb[s]) + field->Offset;
            // Signed values are converted, so one float array can hold the references of both
            // kinds.
            if (field->Kind == EaxFieldKind::Signed) {
                int32_t v;
                std::memcpy(&v, at, 4);
                m_scaleValue[s][k] = float(v);
            } else {
                std::memcpy(&m_scaleValue[s][k], at, 4);
            }
            // The size the starting values count as given for: a change to 15 doubles the decay
            // time, within its limit.
            m_scaleSize[s][k] = 7.5f;
        }
    }
    m_active = EaxGenericReverb();
}

// The slot's effect is not looked at here; SetSlotProperty turns reverb properties away from a
// slot without a reverb before a setter runs.
bool SoundEaxContext::HeardFrom(uint32_t slot) const
{
    return slot == m_primary && (m_slots[slot].Flags & 1) != 0;
}

// Returns 0, or -3 with nothing stored. With clamp, an out-of-range value moves to its limit where
// the row allows it. With record, the value becomes the new reference for size scaling, so record
// must be false for a value that was itself scaled.
int32_t SoundEaxContext::SetReverbValue(uint32_t slot, uint32_t property, const void* value, bool clamp, bool record)
{
    const EaxReverbField* field = EaxFindField(property);
    if (!field || !value)
        return -3;
    auto* stored = reinterpret_cast<uint8_t*>(&m_reverb[slot]) + field->Offset;
    auto* active = reinterpret_cast<uint8_t*>(&m_active) + field->Offset;
    const bool heard = HeardFrom(slot);
    float scaled = 0.0f;
    switch (field->Kind) {
    case EaxFieldKind::Pan: {
        float pan[3];
        // Copied out because the caller's pointer carries no promise of type or alignment.
        std::memcpy(pan, value, sizeof pan);
        if (std::isnan(pan[0]) || std::isnan(pan[1]) || std::isnan(pan[2]))
            return -3;
        if (std::memcmp(stored, pan, sizeof pan) != 0)
            std::memcpy(stored, pan, sizeof pan);
        if (heard) {
            std::memcpy(active, pan, sizeof pan);
            m_mask |= EaxBitOf(property);
        }
        // Leaves here because the shared tail copies only 4 bytes, and a pan has no scaling
        // reference.
        return 0;
    }
    case EaxFieldKind::Unsigned: {
        uint32_t v;
        std::memcpy(&v, value, 4);
        // No test of the minimum is needed: a caller's -1 reads as 4294967295 and fails the upper
        // limit.
        if (float(v) > field->Maximum) {
            m_lastError = kBadValue;
            return -3;
        }
        std::memcpy(stored, &v, 4);
        break;
    }
    case EaxFieldKind::Signed: {
        int32_t v;
        std::memcpy(&v, value, 4);
        if (float(v) < field->Minimum || float(v) > field->Maximum) {
            if (!(clamp && field->Clampable)) {
                m_lastError = kBadValue;
                return -3;
            }
            // Reflections of 1500 become 1000 when clamping; without it they were refused above.
            v = float(v) < field->Minimum ? int32_t(field->Minimum) : int32_t(field->Maximum);
        }
        std::memcpy(stored, &v, 4);
        scaled = float(v);
        break;
    }
    case EaxFieldKind::Float: {
        float v;
        std::memcpy(&v, value, 4);
        // EaxCheckRange may move v onto the limit, so the value stored can differ from the
        // caller's.
        const bool fits = field->Tolerant ? EaxCheckRange(&v, field->Minimum, field->Maximum, clamp)
                                          : !std::isnan(v) && v >= field->Minimum && v <= field->Maximum;
        if (!fits) {
            m_lastError = kBadValue;
            return -3;
        }
        std::memcpy(stored, &v, 4);
        scaled = v;
        break;
    }
    }
    // The value is remembered with the size now in force: a decay time of 2 recorded at size 10
    // becomes 4 at size 20.
    if (record && field->Scale >= 0) {
        m_scaleValue[slot][field->Scale] = scaled;
        m_scaleSize[slot][field->Scale] = m_reverb[slot].EnvironmentSize;
    }
    if (heard) {
        std::memcpy(active, stored, 4);
        // The room heard is the slot's room raised by the slot's volume.
        if (property == kSoundListenerRoom)
            m_active.Room = EaxRoomWithVolume(m_reverb[slot].Room, m_slots[slot].Volume);
        m_mask |= EaxBitOf(property);
    }
    return 0;
}

int32_t SoundEaxContext::SetEnvironment(uint32_t slot, uint32_t index)
{
    // An index equal to the count passes: it lies past the last preset, so the lookup below finds
    // no row and only the index changes.
    if (index > kSoundEnvironmentPresetCount) {
        m_lastError = kBadValue;
        return -3;
    }
    m_reverb[slot].Environment = index;
    if (HeardFrom(slot)) {
        m_active.Environment = index;
        m_mask |= EaxBitOf(kSoundListenerEnvironment);
    }
    SoundListenerBlock row{};
    if (!SoundEnvironmentPreset(index, &row))
        return 0; // the custom environment keeps what it has
    // Each value through its setter; a refusal ends the row, the request still succeeds.
    const uint32_t order[] = {kSoundListenerRoom,
                              kSoundListenerRoomHF,
                              kSoundListenerRoomLF,
                              kSoundListenerDecayTime,
                              kSoundListenerDecayHFRatio,
                              kSoundListenerDecayLFRatio,
                              kSoundListenerReflections,
                              kSoundListenerReflectionsDelay,
                              kSoundListenerReflectionsPan,
                              kSoundListenerReverb,
                              kSoundListenerReverbDelay,
                              kSoundListenerReverbPan,
                              kSoundListenerDiffusion,
                              kSoundListenerEchoTime,
                              kSoundListenerEchoDepth,
                              kSoundListenerModulationTime,
                              kSoundListenerModulationDepth,
                              kSoundListenerAirAbsorptionHF,
                              kSoundListenerRoomRolloffFactor,
                              kSoundListenerHFReference,
                              kSoundListenerLFReference};
    for (uint32_t property : order) {
        const auto* from = reinterpret_cast<const uint8_t*>(&row) + EaxFindField(property)->Offset;
        if (SetReverbValue(slot, property, from, false, true) != 0)
            return 0;
    }
    // The flags are cleared first because they make SetEnvironmentSize rescale; left set, they
    // would pull the values just written away from the preset.
    const uint32_t none = 0;
    if (SetReverbValue(slot, kSoundListenerFlags, &none, false, false) != 0 ||
        SetEnvironmentSize(slot, row.EnvironmentSize) != 0)
        return 0;
    // Gives 0x3f, or 0x1f for the six presets named in the helper. Set after the size, the flags
    // act only on later size changes.
    const uint32_t flags = 0x1f | (EaxPresetWithoutDecayLimit(index) ? 0u : 0x20u);
    (void)SetReverbValue(slot, kSoundListenerFlags, &flags, false, false);
    return 0;
}

// Rescales the values whose flag is set, each from its recorded reference and not from its present
// value, so limits and rounding do not build up. A decay time of 8 recorded at size 10 is held at
// 20 for size 100, and is 8 again when the size returns to 10.
int32_t SoundEaxContext::SetEnvironmentSize(uint32_t slot, float size)
{
    if (std::isnan(size) || size < 1.0f || size > 100.0f) {
        m_lastError = kBadValue;
        return -3;
    }
    SoundListenerBlock& reverb = m_reverb[slot];
    reverb.EnvironmentSize = size;
    if (HeardFrom(slot)) {
        m_active.EnvironmentSize = size;
        m_mask |= EaxBitOf(kSoundListenerEnvironmentSize);
    }
    const uint32_t flags = reverb.Flags;
    auto ratio = [&](int32_t k) { return size / m_scaleSize[slot][k]; };
    // The amount a level drops as the size grows: twice the reference size gives about 602, ten
    // times gives 2000. The floor keeps the logarithm away from zero.
    auto level = [&](int32_t k) {
        const float r = ratio(k) < 0.00001f ? 0.00001f : ratio(k);
        return 2000.0f * std::log10(r);
    };
    auto rescale = [&](int32_t k) {
        // The last argument must stay false, or the scaled value would replace the reference it
        // was worked out from.
        const float v = size * m_scaleValue[slot][k] / m_scaleSize[slot][k];
        (void)SetReverbValue(slot, kEaxScaledProperties[k], &v, true, false);
    };
    if (flags & 0x1)
        rescale(0);
    // The level needs both bits, while the delay below needs only 0x4. A level of -1000 recorded
    // at size 10 becomes -1602 at size 20.
    if ((flags & 0x2) && (flags & 0x4)) {
        const int32_t v = int32_t(m_scaleValue[slot][1] - level(1));
        (void)SetReverbValue(slot, kSoundListenerReflections, &v, true, false);
    }
    if (flags & 0x4)
        rescale(2);
    if (flags & 0x8) {
        // When the decay time is not scaled along, the level drops half as much again: about 903
        // instead of 602 for a doubled size.
        const float k = (flags & 0x1) ? 1.0f : 1.5f;
        float v = std::trunc(m_scaleValue[slot][3] - level(3) * k);
        v = v < -10000.0f ? -10000.0f : v > 2000.0f ? 2000.0f : v;
        // Written directly and not through SetReverbValue, so the active copy and its change bit
        // have to be kept in step by hand.
        reverb.Reverb = int32_t(v);
        if (HeardFrom(slot)) {
            m_active.Reverb = reverb.Reverb;
            m_mask |= EaxBitOf(kSoundListenerReverb);
        }
    }
    if (flags & 0x10)
        rescale(4);
    if (flags & 0x40)
        rescale(5);
    if (flags & 0x80)
        rescale(6);
    return 0;
}

// Loads the preset of the block's environment, then lays the block's own values over it. The first
// refusal ends the work, and whatever was written before it stays.
int32_t SoundEaxContext::SetReverbAll(uint32_t slot, const SoundListenerBlock& block)
{
    int32_t result = SetEnvironment(slot, block.Environment);
    const uint32_t none = 0;
    if (result == 0)
        result = SetReverbValue(slot, kSoundListenerFlags, &none, false, false);
    // The size goes in before the values, so that each scaling reference is recorded with the
    // block's own size; the cleared flags keep this step from rescaling.
    if (result == 0)
        result = SetEnvironmentSize(slot, block.EnvironmentSize);
    // Environment and size are not listed, as they went through their own setters above.
    const uint32_t order[] = {kSoundListenerDiffusion,
                              kSoundListenerRoom,
                              kSoundListenerRoomHF,
                              kSoundListenerRoomLF,
                              kSoundListenerDecayTime,
                              kSoundListenerDecayHFRatio,
                              kSoundListenerDecayLFRatio,
                              kSoundListenerReflections,
                              kSoundListenerReflectionsDelay,
                              kSoundListenerReflectionsPan,
                              kSoundListenerReverb,
                              kSoundListenerReverbDelay,
                              kSoundListenerReverbPan,
                              kSoundListenerEchoTime,
                              kSoundListenerEchoDepth,
                              kSoundListenerModulationTime,
                              kSoundListenerModulationDepth,
                              kSoundListenerAirAbsorptionHF,
                              kSoundListenerHFReference,
                              kSoundListenerLFReference,
                              kSoundListenerRoomRolloffFactor,
                              kSoundListenerFlags};
    for (uint32_t property : order) {
        if (result != 0)
            break;
        const auto* from = reinterpret_cast<const uint8_t*>(&block) + EaxFindField(property)->Offset;
        result = SetReverbValue(slot, property, from, false, true);
    }
    // Raised whatever the result; it makes Commit send the whole active block as one change
    // instead of one for each bit.
    m_mask |= 0x1000000;
    return result;
}

void SoundEaxContext::TakeWholeReverb(uint32_t slot, uint32_t bits)
{
    m_active = m_reverb[slot];
    // Has to follow the copy, which brings in the slot's room without its volume.
    m_active.Room = EaxRoomWithVolume(m_reverb[slot].Room, m_slots[slot].Volume);
    m_mask |= bits;
}

// Only the active copy changes. The slot keeps its own values, from which TakeWholeReverb can
// bring the sound back.
void SoundEaxContext::SilenceActive(uint32_t bits)
{
    m_active.Room = -10000;
    m_active.AirAbsorptionHF = m_airAbsorptionHF;
    m_active.HFReference = m_hfReference;
    m_mask |= bits;
}

int32_t SoundEaxContext::LoadEffect(uint32_t slot, const SoundGuid& id)
{
    if (slot < 2) {
        m_lastError = kBadSlot;
        return -3;
    }
    if (id == kSoundReverbEffectId) {
        // Loading the reverb starts from the generic values, even in a slot that already had it,
        // so earlier settings are lost.
        m_reverb[slot] = EaxGenericReverb();
        m_slots[slot].Effect = id;
        if (HeardFrom(slot))
            TakeWholeReverb(slot, 0x1000000);
        return 0;
    }
    if (id == kSoundNullEffectId) {
        m_slots[slot].Effect = id;
        // The mask has three bits, one for each value SilenceActive writes; 0x8 is the room, as in
        // SetVolume.
        if (slot == m_primary)
            SilenceActive(0x180008);
        return 0;
    }
    m_lastError = kUnknownEffect;
    return -3;
}

int32_t SoundEaxContext::SetVolume(uint32_t slot, int32_t volume)
{
    if (volume < -10000 || volume > 0) {
        m_lastError = kBadValue;
        return -3;
    }
    m_slots[slot].Volume = volume;
    if (slot == m_primary && m_slots[slot].Effect == kSoundReverbEffectId) {
        // A stored room of -500 with a volume of -1000 is heard as -1500. The slot's own room
        // stays -500, so the volume can be changed again without loss.
        m_active.Room = EaxRoomWithVolume(m_reverb[slot].Room, volume);
        m_mask |= 0x8;
    }
    return 0;
}

int32_t SoundEaxContext::SetFlags(uint32_t slot, uint32_t flags)
{
    if (flags > 1)
        return -3;
    // An unchanged flag raises no bits and so spares the sources a recomputation.
    if (flags == m_slots[slot].Flags)
        return 0;
    m_slots[slot].Flags = flags;
    if (slot != m_primary)
        return 0;
    // Both cases include 0x4000000, which makes Commit tell the sources to recompute their sends.
    // Turning the slot on copies its own reverb, which went on taking changes while it was off.
    if (flags == 0)
        SilenceActive(0x4180008);
    else if (m_slots[slot].Effect == kSoundReverbEffectId)
        TakeWholeReverb(slot, 0x5000000);
    return 0;
}

int32_t SoundEaxContext::SetSlotProperty(uint32_t slot, uint32_t property, const void* value, uint32_t size)
{
    // Drops the list of the previous call, even if this one is refused or deferred, so Replay has
    // to run before the next request.
    m_changeCount = 0;
    if (slot > 3)
        return -3;
    // The deferred mark is part of the property number and has to be stripped before the number is
    // compared.
    const bool deferred = (property & kSoundPropertyDeferred) != 0;
    property &= ~uint32_t(kSoundPropertyDeferred);
    int32_t result = 0;
    if (property >= kSoundSlotNone) {
        if (property == kSoundSlotNone)
            return 0;
        // The whole record is 28 bytes, 16 for the effect id and 12 for the volume, lock and
        // flags. A larger size is accepted.
        const uint32_t need = property == kSoundSlotAll ? 28u : property == kSoundSlotLoadEffect ? 16u : 4u;
        if (property > kSoundSlotFlags || !value || size < need)
            return -3;
        uint32_t word;
        // Each request that gets here has at least 4 bytes, so this read stays within the size
        // just checked even where the word is not used.
        std::memcpy(&word, value, 4);
        switch (property) {
        case kSoundSlotAll: {
            if (slot < 2) {
                m_lastError = kBadSlot;
                return -3;
            }
            SoundEffectSlot record;
            std::memcpy(&record, value, sizeof record);
            m_slots[slot].Lock = record.Lock;
            // The effect comes first because SetVolume and SetFlags look at the slot's effect. A
            // refusal skips the steps after it.
            result = LoadEffect(slot, record.Effect);
            if (result == 0)
                result = SetVolume(slot, record.Volume);
            if (result == 0)
                result = SetFlags(slot, record.Flags);
            break;
        }
        case kSoundSlotLoadEffect: {
            SoundGuid id;
            std::memcpy(&id, value, sizeof id);
            result = LoadEffect(slot, id);
            break;
        }
        case kSoundSlotVolume:
            result = SetVolume(slot, int32_t(word));
            break;
        case kSoundSlotLock:
            if (slot < 2) {
                m_lastError = kBadSlot;
                return -3;
            }
            m_slots[slot].Lock = int32_t(word);
            break;
        // The range test above lets nothing past kSoundSlotFlags, so only the flags are left.
        default:
            result = SetFlags(slot, word);
            break;
        }
    } else {
        // Tested before the property or the value, so even kSoundListenerNone gets this code on a
        // slot without a reverb.
        if (!(m_slots[slot].Effect == kSoundReverbEffectId)) {
            m_lastError = kNoReverb;
            return kSlotWithoutReverb;
        }
        if (property == kSoundListenerNone)
            return 0;
        // The 112 has to match the size of SoundListenerBlock, or the copy below would read past
        // the bytes that were checked.
        const uint32_t need = property == kSoundListenerAll                                                     ? 112u
                              : property == kSoundListenerReflectionsPan || property == kSoundListenerReverbPan ? 12u
                                                                                                                : 4u;
        if (property > kSoundListenerFlags || !value || size < need)
            return -3;
        if (property == kSoundListenerAll) {
            SoundListenerBlock block;
            std::memcpy(&block, value, sizeof block);
            result = SetReverbAll(slot, block);
        } else if (property == kSoundListenerEnvironment) {
            uint32_t index;
            std::memcpy(&index, value, 4);
            result = SetEnvironment(slot, index);
        } else if (property == kSoundListenerEnvironmentSize) {
            float v;
            std::memcpy(&v, value, 4);
            result = SetEnvironmentSize(slot, v);
        } else {
            result = SetReverbValue(slot, property, value, false, true);
        }
    }
    // The bits of a deferred request stay in m_mask, and the next request that reaches Commit
    // sends them along with its own.
    if (result < 0 || deferred)
        return result;
    Commit();
    return 0;
}

// Appends from m_changeCount on, so the count has to be zero beforehand, as SetSlotProperty makes
// it. Each change carries a copy of the whole active reverb, though for a single property Replay
// reads just that field.
void SoundEaxContext::Commit()
{
    if (m_mask & 0x1000000) {
        m_changes[m_changeCount++] = SoundListenerChange{kSoundListenerAll, m_active};
    } else {
        // The reverse of EaxBitOf: bit 0 is property 2 and bit 23 is property 25. One pass can add
        // 24 changes, so m_changes needs room for that many.
        for (uint32_t bit = 0; bit < 24; ++bit)
            if (m_mask & (1u << bit))
                m_changes[m_changeCount++] = SoundListenerChange{bit + 2, m_active};
    }
    // Every source's last changes are stale now; when the primary slot changed what is heard, each
    // recomputes its sends against it.
    const bool recompute = (m_mask & 0x4000000) != 0;
    for (SoundEaxSource* source = m_sources; source; source = source->Next())
        source->CommitFromContext(recompute);
    m_mask = 0;
}

// The source must not be in the list already, or the chain would loop. Only the pointer is kept,
// so a source has to leave before it is destroyed.
void SoundEaxContext::Join(SoundEaxSource* source)
{
    source->m_next = m_sources;
    m_sources = source;
}

void SoundEaxContext::Leave(SoundEaxSource* source)
{
    // Walks the links themselves and not the sources, so the first source is taken out the same
    // way as any other. A source that is not in the list changes nothing.
    for (SoundEaxSource** at = &m_sources; *at; at = &(*at)->m_next)
        if (*at == source) {
            *at = source->m_next;
            source->m_next = nullptr;
            return;
        }
}

// Leaves the list as it is, so it can be replayed until the next SetSlotProperty empties it. The
// first code other than 0 from the store ends the replay, and later changes are not delivered.
int32_t SoundEaxContext::Replay(SoundEnvironmentStore& store, SoundCore& core) const
{
    for (uint32_t i = 0; i < m_changeCount; ++i) {
        const SoundListenerChange& change = m_changes[i];
        int32_t code;
        if (change.Property == kSoundListenerAll) {
            code = store.SetListenerProperty(core, kSoundListenerAll, &change.Block, sizeof change.Block);
        } else {
            // Needs no null check: besides the whole block, Commit makes only properties 2 to 25,
            // and each of those has a row.
            const EaxReverbField* field = EaxFindField(change.Property);
            const auto* at = reinterpret_cast<const uint8_t*>(&change.Block) + field->Offset;
            const uint32_t bytes = field->Kind == EaxFieldKind::Pan ? 12u : 4u;
            code = store.SetListenerProperty(core, change.Property, at, bytes);
        }
        if (code != 0)
            return code;
    }
    return 0;
}
