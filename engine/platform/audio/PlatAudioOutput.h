#pragma once
// The playback stream of the machine's default audio device: interleaved signed 16-bit samples
// pushed onto a queue that the platform drains at its own pace. The sound runtime's output back end
// is built on it; the audio driver can be chosen through SDL_AUDIODRIVER (tests use "disk" or
// "dummy").
#include <cstddef>
#include <cstdint>

struct PlatAudioOutput;

// True when an audio driver can be started (the probe an output makes before it streams).
bool PlatAudioAvailable();
// Channels of the default playback device as the system reports them; 0 when it does not say.
int32_t PlatAudioDefaultChannels();

// Opens a stream of that many channels at rate; none, with a line in error, when the device refuses.
// frames is the length of the platform's own buffer (a power of two is taken at or below it).
PlatAudioOutput* PlatAudioOpen(int32_t rate, int32_t channels, int32_t frames, char* error, size_t errorSize);
void PlatAudioClose(PlatAudioOutput* output);
// Bytes pushed and not yet played.
uint32_t PlatAudioQueuedBytes(const PlatAudioOutput* output);
// Appends bytes of samples to the queue; false when the platform refuses them.
bool PlatAudioQueue(PlatAudioOutput* output, const void* data, uint32_t bytes);
