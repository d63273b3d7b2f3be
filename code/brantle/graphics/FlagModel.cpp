/*
 * Puts a picture and a tint on one named node of a flag's mesh instance. The picture is looked up
 * by resource name at each call, and its first texture stage goes on the node through a
 * set-first-texture action. A failed lookup ends the call before the flag is touched.
 */
#include "code/brantle/graphics/FlagModel.h"

#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/XMeshInstanceActions.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/graph/XNode.h"

namespace {

// The texture the bitmap's picture is in now: the resource's own, which a new picture replaces.
XTextureStage* FlagModelPicture(const char* bitmapName)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found = resources != nullptr ? resources->FindResource(bitmapName) : nullptr;
    // The kind is tested before the first cast and the class before the next, so another sort of
    // resource under this name gives null instead of a wrong cast.
    if (found == nullptr || found->GetKind() != kResourceKindBitmap ||
        !static_cast<XBaseResourceDescriptor*>(found)->GetClass()->IsDerivedFrom(&XBitmapDescriptor::sClass))
        return nullptr;
    const XTexFont* font = static_cast<XBitmapDescriptor*>(static_cast<XBaseResourceDescriptor*>(found))->GetFont();
    if (font == nullptr || font->m_TextureStages.GetCount() == 0)
        return nullptr;
    return font->m_TextureStages[0];
}

} // namespace

ZefResult FlagModelTintClothOnly(XMeshInstance* flag)
{
    return flag != nullptr ? flag->TintOnlyUnder(kFlagModelCloth) : E_POINTER;
}

ZefResult FlagModelWearPicture(XMeshInstance* flag, const char* bitmapName)
{
    if (flag == nullptr || bitmapName == nullptr)
        return E_POINTER;
    XTextureStage* picture = FlagModelPicture(bitmapName);
    if (picture == nullptr)
        return E_FAIL;
    XNode* cloth = XSearchAction::FindNode(flag->GetShownGraph(), kFlagModelCloth);
    // This way takes the name, not the stage found above, but the lookup has to succeed first all
    // the same.
    if (cloth == nullptr)
        return flag->SetTexture(bitmapName);
    ZefPtr<XSetFirstTextureAction> dress(
        static_cast<XSetFirstTextureAction*>(XSetFirstTextureAction::sClass.CreateInstance()));
    if (!dress)
        return E_OUTOFMEMORY;
    (void)dress->SetTexture(picture); // configuring an action cannot fail
    return dress->Apply(cloth);
}
