/*
 * Passes a changed frame's index to the running service, if any.
 */
#include "code/brantle/devtools/EditorInterfaceReach.h"

void EditorInterfaceReach::InvalidateFrame(uint32_t frameIndex)
{
    if (EditorInterfaceReach* service = GetInstance())
        service->ForgetFrameVersion(frameIndex);
}
