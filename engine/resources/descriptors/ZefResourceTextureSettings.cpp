/*
 * Fills the caller's texture-customisation action with fixed options; running it over a scene is
 * left to the caller.
 */
#include "engine/resources/descriptors/ZefResourceTextureSettings.h"

#include "engine/scene/actions/XCustomizeTexturesAction.h"

void ZefApplyResourceTextureSettings(XCustomizeTexturesAction* action)
{
    if (action == nullptr)
        return;
    action->SetResizeFlags(XCustomizeTexturesAction::kSizeSquare | XCustomizeTexturesAction::kSizePowerOfTwo);
    action->SetCalculateMipMaps(true);
    action->SetCreateMipMapAction(1);
    action->SetRemapFilters(true);
    // Modes 0 and 1 both become 2, and mip modes 0 to 2 below all become 1.
    for (uint32_t mode = 0; mode < 2; ++mode) {
        action->SetMinFilterRemap(mode, 2);
        action->SetMagFilterRemap(mode, 2);
    }
    for (uint32_t mode = 0; mode < 3; ++mode)
        action->SetMipFilterRemap(mode, 1);
    action->SetOverrideAnisotropy(true);
    action->SetMaxAnisotropy(1.0f);
}
