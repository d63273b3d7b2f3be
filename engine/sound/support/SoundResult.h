#pragma once
// The sound runtime's own result codes, the pending result that device-side code leaves for its
// caller, and the ring of the codes recorded during one update. The runtime reports through these
// rather than the engine's status codes: its callers (the audio manager) turn a failure into their
// own status and log line.
#include <cstdint>

enum SoundResultCode : int32_t
{
    kSoundOk = 0,
    kSoundNoSample = 2,          // a sample a sound names is not loaded
    kSoundWrongState = 3,        // play asked in a state that cannot play
    kSoundNoObject = 4,          // a sound object another names is not loaded, or cannot be its part
    kSoundOutOfMemory = -1,      // also a pointer set that could not grow
    kSoundOpenFailed = -2,       // a file could not be opened
    kSoundShortFile = -3,        // a file too short, or an index or count it cannot hold
    kSoundNoBank = -4,           // no bank with that id
    kSoundSampleMemory = -5,     // sample buffer memory
    kSoundUncountedRef = -6,     // a reference count that does not count was incremented
    kSoundBadMagic = -7,         // wrong file magic or version
    kSoundUnsupportedFlags = -8, // source creation flags the device cannot serve
    kSoundPoolEmpty = -9,        // a disabled or exhausted pool, or no such voice class
    kSoundDeviceFailed = -9,     // no output could be opened or started
    kSoundNoListener = -10,      // the listener record could not be taken
    kSoundNotPlayable = -12,     // a sound object of a kind that cannot make instances yet
    kSoundTooManyChannels = -14, // more than two channels for the hardware device
    kSoundPlayWithoutData = -7,  // a source asked to play with nothing to play
    kSoundBufferMismatch = -14,  // a buffer the source cannot take, or unlike its queue's first
    kSoundQueueFull = -15,       // every slot of a source's queue is taken
    kSoundBadParameter = -16,    // a parameter record with a value no sound can take
    kSoundMissingFacility = -24, // the processor lacks what the mixer needs
};

// Pending result: only the first code is kept until SoundTakePendingResult takes it; the error
// callback, when set, sees every code that becomes pending.
using SoundErrorCallback = void (*)(int32_t code);
void SoundSetError(int32_t code);
int32_t SoundTakePendingResult();
int32_t SoundPeekPendingResult();
void SoundSetErrorCallback(SoundErrorCallback callback);

// The ring of one update: ten entries, cleared by every system update; codes past the tenth are
// dropped. Source 0 = recorded directly, 1 = taken from the pending result.
struct SoundErrorEntry
{
    int32_t Source;
    int32_t Code;
};
constexpr int32_t kSoundErrorRingSize = 10;
void SoundRecordError(int32_t code);
// Takes and clears the pending result, records a non-zero one (source 1) and answers whether it
// was not negative.
bool SoundCheckResult();
void SoundClearErrorRing();
int32_t SoundErrorRingCount();
SoundErrorEntry SoundErrorRingEntry(int32_t index);
