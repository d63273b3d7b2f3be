/*
 * Paces blocks by the monotonic clock without making sound. Open records the start time,
 * IsBlockDue turns the time since then into blocks owed, and each MixBlock counts one off. The
 * factory kept here decides which device SoundCreateDevice makes.
 */
#include "engine/sound/output/SoundNullDevice.h"

#include "engine/platform/time/PlatClock.h"
#include "engine/sound/support/SoundMemory.h"

#include <atomic>

int32_t SoundNullDevice::Open(const SoundDeviceInitParams&)
{
    m_caps = SoundDeviceCaps{};
    // Software voice classes only: 2-D sources take the plain flags, 3-D sources the gain panner.
    m_caps.Software2DFlags = 0x10403;
    m_caps.Software3DFlags = 0x400000 | 0x802483;
    m_start = PlatMonotonicMicroseconds();
    m_blocksMixed = 0;
    return 0;
}

uint64_t SoundNullDevice::Counter() const
{
    return PlatMonotonicMicroseconds();
}

bool SoundNullDevice::IsBlockDue()
{
    uint64_t elapsed = Counter() - m_start;
    // Counted from the start, so rounding does not build up: one second at 44100 Hz with 128-frame
    // blocks owes 344.
    int64_t owed =
        int64_t(elapsed * uint64_t(m_caps.MixRate) / m_caps.CounterFrequency / uint64_t(m_caps.OutputBlockLength));
    // With 20 owed and 5 mixed the count jumps to 12, leaving eight due and dropping seven.
    if (owed - m_blocksMixed > kMaxBlocksBehind)
        m_blocksMixed = owed - kMaxBlocksBehind;
    return m_blocksMixed < owed;
}

void SoundNullDevice::MixBlock()
{
    ++m_blocksMixed;
}

int32_t SoundNullDevice::SetSpeakerMode(int32_t mode, int32_t second)
{
    m_speakerMode = mode;
    m_speakerSecond = second;
    return 0;
}

void SoundNullDevice::GetSpeakerMode(int32_t* mode, int32_t* second) const
{
    if (mode)
        *mode = m_speakerMode;
    if (second)
        *second = m_speakerSecond;
}

namespace {
SoundDevice* SoundCreateNullDevice()
{
    return SoundDeviceNew<SoundNullDevice>();
}
std::atomic<SoundDeviceFactory> g_soundDeviceFactory{&SoundCreateNullDevice};
} // namespace

void SoundSetDeviceFactory(SoundDeviceFactory factory)
{
    // Null restores the silent device, so SoundCreateDevice always has a factory to call.
    g_soundDeviceFactory.store(factory ? factory : &SoundCreateNullDevice);
}

SoundDevice* SoundCreateDevice()
{
    return g_soundDeviceFactory.load()();
}

void SoundDestroyDevice(SoundDevice* device)
{
    SoundDeviceDelete(device);
}
