/*
 * Forwards a changed frame's index to the live service, if one runs.
 */
#include "code/brantle/devtools/EditorInterfaceService.h"

void EditorInterfaceService::InvalidateFrame(uint32_t frameIndex)
{
    if (EditorInterfaceService* service = GetInstance())
        service->ForgetFrameVersion(frameIndex);
}
