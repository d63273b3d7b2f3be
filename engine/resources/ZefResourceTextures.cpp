#include "engine/resources/ZefResourceTextures.h"

#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XCustomizeTexturesAction.h"

ZefResult ZefCustomizeResourceTextures(XContainer* root, bool keepDefaultSize)
{
    if (root == nullptr)
        return E_POINTER;
    ZefPtr<XCustomizeTexturesAction> action(
        static_cast<XCustomizeTexturesAction*>(XCustomizeTexturesAction::sClass.CreateInstance()));
    if (!action)
        return E_OUTOFMEMORY;
    if (!keepDefaultSize)
        action->SetResizeFlags(XCustomizeTexturesAction::kSizeSquare | XCustomizeTexturesAction::kSizePowerOfTwo);
    action->SetCalculateMipMaps(true);
    action->SetCreateMipMapAction(1);
    action->SetRemapFilters(true);
    for (uint32_t mode = 0; mode < 2; ++mode) {
        action->SetMinFilterRemap(mode, 2);
        action->SetMagFilterRemap(mode, 2);
    }
    for (uint32_t mode = 0; mode < 3; ++mode)
        action->SetMipFilterRemap(mode, 1);
    action->SetOverrideAnisotropy(true);
    action->SetMaxAnisotropy(1.0f);
    return action->Apply(root);
}
