#pragma once
// The level editor's interface service as the code below it reaches it. The service itself (which
// lets an external editor drive the game as its live view) sits above the land and the graphics;
// the land tells it through here when a land frame changed, and the call does nothing while no
// service runs:
//
//   EditorInterfaceReach::InvalidateFrame(frameIndex);
//
// The service derives from this and is the single instance while it lives.
#include "code/brantle/data/shared/ZNSingleInstance.h"

#include <cstdint>

class EditorInterfaceReach : public ZNSingleInstance<EditorInterfaceReach>
{
public:
    // The frame index that names the heightmap rather than a land frame.
    static constexpr uint32_t kHeightmapFrame = 0xFFFF;

    // The land frame at the index (or, for kHeightmapFrame, the heightmap) changed in the game:
    // the editor's next update of it is applied even when its version is unchanged. Nothing
    // while no service runs.
    static void InvalidateFrame(uint32_t frameIndex);

protected:
    EditorInterfaceReach() = default;
    virtual ~EditorInterfaceReach() = default;

    // The service's side of InvalidateFrame.
    virtual void ForgetFrameVersion(uint32_t frameIndex) = 0;
};
