#pragma once
// Asks the platform how the default playback device is laid out and answers it as a speaker mode
// word: 1 headphones, 2 mono, 4 stereo, 8 quad, 64 5.1, 128 7.1, 0x80000000 unknown.
#include <cstdint>

constexpr int32_t kSpeakerModeUnknown = int32_t(0x80000000u);

class SpeakerConfigQuery
{
public:
    // True when an audio driver answers; the mode is queried at once.
    bool Open();
    void Close() { m_mode = kSpeakerModeUnknown; }
    bool Query();
    int32_t Mode() const { return m_mode; }

    // The mode word of a device with that many channels.
    static int32_t ModeForChannels(int32_t channels);

private:
    int32_t m_mode = kSpeakerModeUnknown;
};
