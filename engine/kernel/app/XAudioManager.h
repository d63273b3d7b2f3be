#pragma once
// The audio manager as the application shell drives it: set up once, updated every frame
// with the scaled frame time. This one plays nothing.
#include "engine/runtime/object/ZefClass.h"

#include <cstdint>

class XAudioManager : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XAudioManager, ZefNoParent, "{4D84B9A9-5D99-468C-A5CF-CE0344A0128F}")
public:
    virtual ZefResult Initialise();
    virtual ZefResult Update(uint32_t milliseconds);

    bool IsInitialised() const { return m_Initialised; }
    uint64_t GetUpdatedMilliseconds() const { return m_Updated; }

private:
    bool m_Initialised = false;
    uint64_t m_Updated = 0;
};
