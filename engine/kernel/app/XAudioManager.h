#pragma once
// The audio manager as the application shell drives it: set up once, updated every frame
// with the scaled frame time, shut down with the application. This one plays nothing; the sound
// runtime's manager (class kSoundAudioManagerClassGuid) derives from it and is made instead when
// the program links the sound runtime.
#include "engine/runtime/object/ZefClass.h"

#include <cstdint>

constexpr ZefGuid kSoundAudioManagerClassGuid = ZefMakeGuid("{3E0C5B51-8A27-4C1B-9E34-6D2B7A41F0C8}");

class XAudioManager : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XAudioManager, ZefNoParent, "{4D84B9A9-5D99-468C-A5CF-CE0344A0128F}")
public:
    XAudioManager();
    ~XAudioManager() override;

    virtual ZefResult Initialise();
    virtual ZefResult Update(uint32_t milliseconds);
    virtual void Shutdown() {}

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
