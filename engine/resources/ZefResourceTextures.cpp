/*
 * Applies one customisation action with fixed settings to a graph, unless a process-wide flag says
 * that no textures are drawn. The flag is read at each call, so it must be cleared before
 * resources load to spare them the work.
 */
#include "engine/resources/ZefResourceTextures.h"

#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XCustomizeTexturesAction.h"

#include <atomic>

namespace {
std::atomic<bool> g_texturesDrawn{true};
} // namespace

void ZefSetResourceTexturesDrawn(bool drawn)
{
    // Relaxed order keeps the flag itself whole but orders no other memory, so nothing else may be
    // published through it.
    g_texturesDrawn.store(drawn, std::memory_order_relaxed);
}

bool ZefResourceTexturesDrawn()
{
    return g_texturesDrawn.load(std::memory_order_relaxed);
}

ZefResult ZefCustomizeResourceTextures(XContainer* root)
{
    // A null root is an error even where the flag would skip the work.
    if (root == nullptr)
        return E_POINTER;
    if (!ZefResourceTexturesDrawn())
        return S_OK;
    ZefPtr<XCustomizeTexturesAction> action(
        static_cast<XCustomizeTexturesAction*>(XCustomizeTexturesAction::sClass.CreateInstance()));
    if (!action)
        return E_OUTOFMEMORY;
    // Configuring an action cannot fail.
    (void)action->SetResizeFlags(XCustomizeTexturesAction::kSizePowerOfTwo);
    (void)action->SetMaxWidth(kResourceTextureMaxSide);
    (void)action->SetMaxHeight(kResourceTextureMaxSide);
    (void)action->SetCalculateMipMaps(true);
    (void)action->SetCreateMipMapAction(1);
    (void)action->SetRemapFilters(true);
    for (uint32_t mode = 0; mode < 2; ++mode) {
        (void)action->SetMinFilterRemap(mode, 2);
        (void)action->SetMagFilterRemap(mode, 2);
    }
    for (uint32_t mode = 0; mode < 3; ++mode)
        (void)action->SetMipFilterRemap(mode, 1);
    (void)action->SetOverrideAnisotropy(true);
    (void)action->SetMaxAnisotropy(1.0f);
    return action->Apply(root);
}
