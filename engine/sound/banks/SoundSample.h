#pragma once
// What a sample channel plays from: a sample of an in-memory bank (one buffer over the bank's
// data) or a stream (a new buffer for every block). Sample banks hand these out by index.
#include <cstdint>

class SoundSampleBuffer;

enum SoundReleaseResult : int32_t
{
    kSoundSampleEnded = 0,
    kSoundSampleMoreFollows = 2,
};

class SoundSample
{
public:
    virtual ~SoundSample() = default;
    // The first buffer, none while the data is not ready.
    virtual SoundSampleBuffer* GetFirstBuffer() = 0;
    // The next buffer of a stream (none for an in-memory sample, or when nothing more comes).
    virtual SoundSampleBuffer* GetNextBuffer() = 0;
    virtual bool IsStreamed() const = 0;
    virtual void SetLoop(bool on) = 0;
    // Hands a played buffer back: more follows, or the sample ended.
    virtual int32_t ReleaseBuffer(SoundSampleBuffer* buffer) = 0;
    // Asks for the next block of a stream to be read.
    virtual void IssueRead() = 0;
    // The channel is done with a stream: the bank's next update destroys it. Nothing for a
    // sample of an in-memory bank, which the bank keeps.
    virtual void Finish() {}
    virtual bool IsFinished() const { return false; }
};
