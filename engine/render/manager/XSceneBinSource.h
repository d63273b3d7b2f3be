#pragma once
// XSceneBinSource: what the render manager asks of the graphical resource manager each frame.
// The graphical resources live in a layer above the renderer; their manager registers itself
// with the runtime core under kGraphicalResourceManagerGuid and answers this interface, so the
// render manager finds it without naming it.
#include "engine/runtime/base/XUnknown.h"

#include <cstdint>

class XContainer;
class XCullSortAction;

// Class GUID under which the graphical resource manager is a core service.
constexpr ZefGuid kGraphicalResourceManagerGuid = ZefMakeGuid("{D22C035C-EE5A-42E1-B2BF-3362943DBE5B}");
// Class GUID of the second, bundle-driven resource manager, whose scenes the second kind of frame
// draws.
constexpr ZefGuid kGraphicalResourceManager2Guid = ZefMakeGuid("{A3078E58-4947-44D0-92C2-AEEC40079FF5}");

class XSceneBinSource : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{a3457d69-e3fd-4b21-911a-6f6e54b7b8e7}");

    // Configures the cull-sort's render bins and sort modes (once, at render start-up).
    virtual ZefResult Initialise(XCullSortAction* cullSort) = 0;
    // The per-frame update of the graphical resources, before any scene bin is culled.
    virtual ZefResult Update(float seconds) = 0;
    // The root of a scene bin, or null for a bin that does not exist.
    virtual XContainer* GetSceneBin(const uint8_t* bin) = 0;
    virtual uint8_t GetFirstActiveBin() = 0;
    virtual uint8_t GetLastActiveBin() = 0;

protected:
    ~XSceneBinSource() = default;
};
