#pragma once
// The level editor's command service as the landscape reaches it. The service (which lets an
// external editor drive the game as its live view) is not part of the program yet; the
// landscape still tells it when a land frame changed, and the call does nothing while no
// service runs:
//
//   EditorInterfaceService::InvalidateFrame(frameIndex);
//
// The service, once built, derives from this and is the single instance while it lives.
#include "code/brantle/data/shared/ZNSingleInstance.h"

#include <cstdint>

class EditorInterfaceService : public ZNSingleInstance<EditorInterfaceService>
{
public:
    // The frame index that names the heightmap rather than a land frame.
    static constexpr uint32_t kHeightmapFrame = 0xFFFF;

    // The land frame at the index (or, for kHeightmapFrame, the heightmap) changed in the game:
    // the editor's next update of it is applied even when its version is unchanged. Nothing
    // while no service runs.
    static void InvalidateFrame(uint32_t frameIndex);

protected:
    EditorInterfaceService() = default;
    virtual ~EditorInterfaceService() = default;

    // The service's side of InvalidateFrame.
    virtual void ForgetFrameVersion(uint32_t frameIndex) = 0;
};
