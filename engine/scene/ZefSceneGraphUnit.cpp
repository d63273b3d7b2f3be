/*
 * Keeps one constant array of class-object addresses and answers two calls from it. The link call
 * returns a count that adds the data classes' number to the array's own, and on the way asks for
 * the root action's default method table so that this is linked as well. The getter hands out the
 * array itself, without the data classes. No class is initialised here and the array does not
 * change, so both calls can be repeated.
 */
#include "engine/scene/ZefSceneGraphUnit.h"

#include "engine/scene/ZefSceneDataClasses.h"

#include "engine/scene/actions/XAction.h"
#include "engine/scene/actions/XActionDispatchTable.h"
#include "engine/scene/graph/XBinModifier.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XBone.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/graph/XChildSelector.h"
#include "engine/scene/graph/XCore.h"
#include "engine/scene/graph/XD3dSpotLight.h"
#include "engine/scene/graph/XDetail.h"
#include "engine/scene/graph/XDetailSwitch.h"
#include "engine/scene/graph/XDirectionalLight.h"
#include "engine/scene/display/XDisplayList.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XJointTransform.h"
#include "engine/scene/graph/XLight.h"
#include "engine/scene/graph/XLightScope.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/display/XMatrixEntry.h"
#include "engine/scene/graph/XNode.h"
#include "engine/scene/graph/XOglSpotLight.h"
#include "engine/scene/graph/XParameterChunk.h"
#include "engine/scene/graph/XPivotTransform.h"
#include "engine/scene/graph/XPlatformSelector.h"
#include "engine/scene/graph/XPointLight.h"
#include "engine/scene/display/XProjectionMatrixEntry.h"
#include "engine/scene/graph/XProxy.h"
#include "engine/scene/graph/XQuatTransform.h"
#include "engine/scene/graph/XRenderCopy.h"
#include "engine/scene/graph/XRenderSetTarget.h"
#include "engine/scene/graph/XSceneCamera.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkeleton.h"
#include "engine/scene/graph/XSkin.h"
#include "engine/scene/graph/XSkinShape.h"
#include "engine/scene/graph/XSpotLight.h"
#include "engine/scene/graph/XSwitch.h"
#include "engine/scene/graph/XTransform.h"
#include "engine/scene/graph/XTraversalMask.h"
#include "engine/scene/display/XUnfilteredDisplayList.h"
#include "engine/scene/graph/XViewPlaneAlignTransform.h"

namespace {
// Each entry refers to a static object defined in another source file, and that reference is what
// pulls the object file out of a static library. The addresses are constants, so the array is
// filled before dynamic initialisation starts, but the class objects behind it may not be
// constructed that early.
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
    // With the 42 entries above this gives 42 plus the data classes' number, so the result is no
    // bound for the array that ZefGetSceneGraphClasses returns.
    return uint32_t(sizeof(kClasses) / sizeof(kClasses[0])) + ZefLinkSceneDataClasses();
}

// The array is static and is not the caller's to free. It has no null at its end, so a caller that
// passes a null count cannot tell where it stops.
ZefClass* const* ZefGetSceneGraphClasses(uint32_t* count)
{
    if (count != nullptr)
        *count = uint32_t(sizeof(kClasses) / sizeof(kClasses[0]));
    return kClasses;
}
