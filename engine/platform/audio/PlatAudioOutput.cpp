/*
 * Plays 16-bit audio by pushing samples into an SDL device queue, with SDL's functions reached
 * through a table loaded at run time. PlatAudioOpen keeps one subsystem reference for the life of
 * the stream and PlatAudioClose gives it back. The two query functions take a reference only for
 * the duration of the call, so they work with or without an open stream.
 */
#include "engine/platform/audio/PlatAudioOutput.h"

#include "engine/platform/process/PlatSdlLibrary.h"

#include <cstdio>
#include <new>

struct PlatAudioOutput
{
    SDL_AudioDeviceID Device = 0;
};

namespace {
// Each open stream holds one reference on SDL's audio subsystem.
bool PlatAudioInitSubsystem()
{
    // A system without SDL has no stream to give.
    return PlatLoadSdl(nullptr) != nullptr && PlatSdl().InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void PlatAudioWriteError(char* error, size_t errorSize, const char* what)
{
    if (error && errorSize)
        std::snprintf(error, errorSize, "%s: %s", what, PlatSdl().GetError());
}
} // namespace

bool PlatAudioAvailable()
{
    if (!PlatAudioInitSubsystem())
        return false;
    // The driver name has to be read before the reference is dropped, since releasing the last one
    // shuts the audio subsystem down.
    bool available = PlatSdl().GetCurrentAudioDriver() != nullptr;
    PlatSdl().QuitSubSystem(SDL_INIT_AUDIO);
    return available;
}

// Returns 0 when the subsystem cannot start or SDL cannot describe the default device.
int32_t PlatAudioDefaultChannels()
{
    if (!PlatAudioInitSubsystem())
        return 0;
    int32_t channels = 0;
    SDL_AudioSpec format;
    char* name = nullptr;
    if (PlatSdl().GetDefaultAudioInfo(&name, &format, 0) == 0) {
        channels = format.channels;
        // SDL allocated the name, so SDL's own free has to release it.
        PlatSdl().free(name);
    }
    PlatSdl().QuitSubSystem(SDL_INIT_AUDIO);
    return channels;
}

PlatAudioOutput* PlatAudioOpen(int32_t rate, int32_t channels, int32_t frames, char* error, size_t errorSize)
{
    if (rate <= 0 || channels <= 0 || channels > 8 || frames <= 0) {
        if (error && errorSize)
            std::snprintf(error, errorSize, "audio stream of %d channels at %d Hz refused", int(channels), int(rate));
        return nullptr;
    }
    if (!PlatAudioInitSubsystem()) {
        PlatAudioWriteError(error, errorSize, "audio start");
        return nullptr;
    }
    // Picks the largest power of two that does not exceed frames, capped at 4096: 1000 frames give
    // 512, and 5000 give 4096.
    uint16_t samples = 1;
    while (samples < 4096 && int32_t(samples) * 2 <= frames)
        samples = uint16_t(samples * 2);
    SDL_AudioSpec want;
    want = {};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = uint8_t(channels);
    want.samples = samples;
    want.callback = nullptr; // the queue is pushed
    // No changes allowed: SDL converts to what the hardware takes, so the stream is as asked.
    SDL_AudioDeviceID device = PlatSdl().OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    // SDL reports failure as device 0. Each failure from here on must drop the subsystem reference
    // taken above, or the count would never return to zero.
    if (device == 0) {
        PlatAudioWriteError(error, errorSize, "audio device");
        PlatSdl().QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto* output = new (std::nothrow) PlatAudioOutput;
    if (!output) {
        PlatSdl().CloseAudioDevice(device);
        PlatSdl().QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    output->Device = device;
    // SDL opens devices paused; without this call queued data would pile up and never play.
    PlatSdl().PauseAudioDevice(device, 0);
    return output;
}

// The device is closed before the subsystem reference goes. Audio still in the queue is dropped,
// not played out.
void PlatAudioClose(PlatAudioOutput* output)
{
    if (!output)
        return;
    PlatSdl().CloseAudioDevice(output->Device);
    PlatSdl().QuitSubSystem(SDL_INIT_AUDIO);
    delete output;
}

uint32_t PlatAudioQueuedBytes(const PlatAudioOutput* output)
{
    return output ? PlatSdl().GetQueuedAudioSize(output->Device) : 0;
}

// SDL copies the data into its queue, so the caller may reuse the buffer at once. The call does
// not wait for playback; PlatAudioQueuedBytes shows how much is still to be played.
bool PlatAudioQueue(PlatAudioOutput* output, const void* data, uint32_t bytes)
{
    return output && PlatSdl().QueueAudio(output->Device, data, bytes) == 0;
}
