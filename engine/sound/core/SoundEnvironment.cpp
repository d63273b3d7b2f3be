/*
 * Keeps one set of reverb values and passes it to the device's reverb unit on commit. Setters only
 * alter the stored record and raise dirty bits; Commit then sends the full record if any bit is
 * set, whichever it is. Initialise has to come first, since it fetches the unit and sends the
 * default record.
 */
#include "engine/sound/core/SoundEnvironment.h"

#include "engine/sound/dsp/SoftwareReverbEffect.h"
#include "engine/sound/output/SoundDevice.h"

#include <cmath>

namespace {
// A pan longer than 1 is shortened to 1.
ReverbVector SoundEnvironmentPan(const float pan[3])
{
    ReverbVector v{pan[0], pan[1], pan[2]};
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The finite test keeps an infinite length out of the division: {3, 0, 4} becomes {0.6, 0,
    // 0.8}, while a pan holding a NaN or an infinity becomes zero.
    if (length > 1.0f && std::isfinite(length)) {
        v.x /= length;
        v.y /= length;
        v.z /= length;
    } else if (!std::isfinite(length)) {
        v = ReverbVector{0.0f, 0.0f, 0.0f};
    }
    return v;
}
} // namespace

SoundEnvironmentRecord SoundNoZoneEnvironment()
{
    return SoundEnvironmentRecord{};
}

int32_t SoundEnvironment::Initialise(SoundDevice* device)
{
    Record = SoundEnvironmentRecord{};
    AppliedCount = 0;
    ProcessedBlocks = 0;
    Device = device;
    Unit = device ? device->OpenReverb() : nullptr;
    Dirty = kAllDirty;
    Commit();
    return 0;
}

void SoundEnvironment::Release()
{
    // Both pointers are cleared below, so a second Release closes nothing.
    if (Unit && Device)
        Device->CloseReverb();
    Unit = nullptr;
    Device = nullptr;
    Dirty = 0;
}

void SoundEnvironment::SetAll(const SoundEnvironmentRecord& record)
{
    Record = record;
    // Record.Room already equals the argument, so this call matters only for a room outside the
    // range: 50 becomes 0.
    SetRoom(record.Room);
    Dirty = kAllDirty;
    ++AppliedCount;
}

void SoundEnvironment::Apply(const SoundEnvironmentRecord& record)
{
    SetAll(record);
    Commit();
}

void SoundEnvironment::SetRoom(int32_t room)
{
    room = room < -10000 ? -10000 : room > 0 ? 0 : room;
    if (room == Record.Room)
        return;
    Record.Room = room;
    Dirty |= 1;
}

void SoundEnvironment::Commit()
{
    if (Dirty == 0)
        return;
    // Cleared before the unit check, so without a unit the changes count as handled and stay only
    // in Record.
    Dirty = 0;
    if (!Unit)
        return;
    const SoundEnvironmentRecord& r = Record;
    ReverbEnvironmentRecord e;
    e.reflectionsPan = SoundEnvironmentPan(r.ReflectionsPan);
    e.reverbPan = SoundEnvironmentPan(r.ReverbPan);
    e.room = r.Room;
    e.roomHF = r.RoomHF;
    e.roomLF = r.RoomLF;
    e.decayTime = r.DecayTime;
    e.decayHFRatio = r.DecayHFRatio;
    e.decayLFRatio = r.DecayLFRatio;
    e.reflections = r.Reflections;
    e.reflectionsDelay = r.ReflectionsDelay;
    e.reverb = r.Reverb;
    e.reverbDelay = r.ReverbDelay;
    e.environmentSize = r.EnvironmentSize;
    e.diffusion = r.EnvironmentDiffusion;
    e.levelFactor = r.LevelFactor;
    e.echoTime = r.EchoTime;
    e.echoDepth = r.EchoDepth;
    e.modulationTime = r.ModulationTime;
    e.modulationDepth = r.ModulationDepth;
    e.hfReference = r.HFReference;
    // A NaN fails the comparisons and takes 200 too; a fraction is cut off, 250.9 giving 250.
    e.lfReference = r.LFReference >= 20.0f && r.LFReference <= 1000.0f ? int32_t(r.LFReference) : 200;
    e.roomRolloffFactor = r.RoomRolloffFactor;
    e.airAbsorptionHF = r.AirAbsorptionHF;
    Unit->SetEnvironment(e);
}
