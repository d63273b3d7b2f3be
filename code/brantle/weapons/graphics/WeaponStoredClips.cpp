// The clip lengths the world machines time their logic by, read from the loaded model resources
// (the display-less render manager loads the same ones, so a headless match gets the same answer).
#include "code/brantle/weapons/WeaponGeometry.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

uint32_t WeaponStoredClipMs(const char* model, const char* clip)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found = resources != nullptr && model != nullptr ? resources->FindResource(model) : nullptr;
    if (found == nullptr || found->GetKind() != kResourceKindMesh)
        return 0;
    float seconds = 0.0f;
    auto* mesh = static_cast<XMeshDescriptor*>(static_cast<XBaseResourceDescriptor*>(found));
    if (ZefFailed(mesh->GetAnimLength(clip, &seconds)) || !(seconds > 0.0f))
        return 0;
    return uint32_t(WeaponTruncate(seconds * 1000.0f));
}

uint32_t WeaponGribClipMs(const char* clip)
{
    return WeaponStoredClipMs("KQ.Grib", clip);
}
