#include "engine/scene/ZefSceneGraphUnit.h"

#include "engine/scene/ZefSceneDataClasses.h"

#include "engine/scene/XAction.h"
#include "engine/scene/XActionDispatchTable.h"
#include "engine/scene/XBinModifier.h"
#include "engine/scene/XBinSelector.h"
#include "engine/scene/XBone.h"
#include "engine/scene/XCamera.h"
#include "engine/scene/XChildSelector.h"
#include "engine/scene/XCore.h"
#include "engine/scene/XD3dSpotLight.h"
#include "engine/scene/XDetail.h"
#include "engine/scene/XDetailSwitch.h"
#include "engine/scene/XDirectionalLight.h"
#include "engine/scene/XDisplayList.h"
#include "engine/scene/XGroup.h"
#include "engine/scene/XInteriorNode.h"
#include "engine/scene/XJointTransform.h"
#include "engine/scene/XLight.h"
#include "engine/scene/XLightScope.h"
#include "engine/scene/XMatrix.h"
#include "engine/scene/XMatrixEntry.h"
#include "engine/scene/XNode.h"
#include "engine/scene/XOglSpotLight.h"
#include "engine/scene/XParameterChunk.h"
#include "engine/scene/XPivotTransform.h"
#include "engine/scene/XPlatformSelector.h"
#include "engine/scene/XPointLight.h"
#include "engine/scene/XProjectionMatrixEntry.h"
#include "engine/scene/XProxy.h"
#include "engine/scene/XQuatTransform.h"
#include "engine/scene/XRenderCopy.h"
#include "engine/scene/XRenderSetTarget.h"
#include "engine/scene/XSceneCamera.h"
#include "engine/scene/XShape.h"
#include "engine/scene/XSkeleton.h"
#include "engine/scene/XSkin.h"
#include "engine/scene/XSkinShape.h"
#include "engine/scene/XSpotLight.h"
#include "engine/scene/XSwitch.h"
#include "engine/scene/XTransform.h"
#include "engine/scene/XTraversalMask.h"
#include "engine/scene/XUnfilteredDisplayList.h"
#include "engine/scene/XViewPlaneAlignTransform.h"

namespace {
ZefClass* const kClasses[] = {
    &XNode::sClass,
    &XInteriorNode::sClass,
    &XGroup::sClass,
    &XCore::sClass,
    &XParameterChunk::sClass,
    &XShape::sClass,
    &XMatrix::sClass,
    &XQuatTransform::sClass,
    &XTransform::sClass,
    &XPivotTransform::sClass,
    &XJointTransform::sClass,
    &XViewPlaneAlignTransform::sClass,
    &XSwitch::sClass,
    &XChildSelector::sClass,
    &XTraversalMask::sClass,
    &XDetail::sClass,
    &XDetailSwitch::sClass,
    &XDisplayList::sClass,
    &XUnfilteredDisplayList::sClass,
    &XMatrixEntry::sClass,
    &XProjectionMatrixEntry::sClass,
    &XBinSelector::sClass,
    &XBinModifier::sClass,
    &XPlatformSelector::sClass,
    &XSkin::sClass,
    &XSkinShape::sClass,
    &XBone::sClass,
    &XSkeleton::sClass,
    &XProxy::sClass,
    &XRenderCopy::sClass,
    &XRenderSetTarget::sClass,
    &XSceneCamera::sClass,
    &XLight::sClass,
    &XDirectionalLight::sClass,
    &XPointLight::sClass,
    &XSpotLight::sClass,
    &XOglSpotLight::sClass,
    &XD3dSpotLight::sClass,
    &XLightScope::sClass,
    &XCamera::sClass,
    &XAction::sClass,
    &XActionDispatchTable::sClass,
};
} // namespace

uint32_t ZefLinkSceneGraphClasses()
{
    // The default traversal is filed with the root action class; the data classes (geometry,
    // shaders, images ...) bring their own rows.
    (void)XActionDefaultMethods();
    return uint32_t(sizeof(kClasses) / sizeof(kClasses[0])) + ZefLinkSceneDataClasses();
}

ZefClass* const* ZefGetSceneGraphClasses(uint32_t* count)
{
    if (count != nullptr)
        *count = uint32_t(sizeof(kClasses) / sizeof(kClasses[0]));
    return kClasses;
}
