#pragma once
// The audio manager as the application shell drives it: set up once, updated every frame
// with the scaled frame time, shut down with the application. This one plays nothing; the sound
// runtime's manager (class kSoundAudioManagerClassGuid) derives from it and is made instead when
// the program links the sound runtime.
#include "engine/runtime/object/ZefClass.h"

#include <cstdint>
#include <memory>

constexpr ZefGuid kSoundAudioManagerClassGuid = ZefMakeGuid("{3E0C5B51-8A27-4C1B-9E34-6D2B7A41F0C8}");

// Sound the program makes as it plays (a movie's sound track): interleaved signed 16-bit frames
// written ahead of time and played in order through the audio manager's output. Main thread.
class XAudioStream
{
public:
    virtual ~XAudioStream() = default;
    // Takes up to frames frames; returns how many it took (fewer when it holds enough already).
    virtual uint32_t Write(const int16_t* samples, uint32_t frames) = 0;
    // Frames the output has played of what was written.
    virtual uint64_t GetPlayedFrames() = 0;
    // Holds the sound where it is, or lets it go on.
    virtual void Pause(bool on) = 0;
    // The loudness it plays at, from 0 (silent) to 1 (as written, the default).
    virtual void SetVolume(float gain) = 0;
};

class XAudioManager : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XAudioManager, ZefNoParent, "{4D84B9A9-5D99-468C-A5CF-CE0344A0128F}")
public:
    XAudioManager();
    ~XAudioManager() override;

    virtual ZefResult Initialise();
    virtual ZefResult Update(uint32_t milliseconds);
    virtual void Shutdown() {}
    // A stream of one or two channels at rate; none from this silent manager, or when the sound
    // runtime does not run. Let it go to stop its sound at once.
    virtual std::unique_ptr<XAudioStream> OpenStream(uint32_t rate, uint32_t channels);

    bool IsInitialised() const { return m_Initialised; }
    uint64_t GetUpdatedMilliseconds() const { return m_Updated; }

    // The sound runtime's manager when the program has it, else this silent one.
    static XAudioManager* Create();

protected:
    bool m_Initialised = false;

private:
    uint64_t m_Updated = 0;
};

// The live audio manager (none before the shell made it, or with sound off).
XAudioManager* ZefGetAudioManager();
