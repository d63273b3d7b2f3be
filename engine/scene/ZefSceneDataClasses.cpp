/*
 * Keeps a fixed table of the scene data classes and hands it out with its length. Each entry is
 * the address of a class's static sClass, so the table refers to the code that defines each listed
 * class. That matters when the classes sit in a static library: a linker takes in only object
 * files that something refers to, and a class looked up just by name could be left out of the
 * program. ZefGetSceneDataClasses returns the table and takes its length from
 * ZefLinkSceneDataClasses, which also refers to the traversal code.
 */
#include "engine/scene/ZefSceneDataClasses.h"

#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/sprites/XBillboardSpriteSet.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/shaders/XCloudShader.h"
#include "engine/scene/data/game/XCollisionData.h"
#include "engine/scene/data/game/XCollisionGeometry.h"
#include "engine/scene/data/vertex/XColor4444Set.h"
#include "engine/scene/data/vertex/XColor4fSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XColorSet.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/data/refs/XContainerSelector.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord3psSet.h"
#include "engine/scene/data/vertex/XCoord3sSet.h"
#include "engine/scene/data/vertex/XCoord3sSet_1uScale.h"
#include "engine/scene/data/vertex/XCoord3sSet_4fScale.h"
#include "engine/scene/data/vertex/XCoord4fSet.h"
#include "engine/scene/data/vertex/XCoord4psSet.h"
#include "engine/scene/data/vertex/XCoord4sSet.h"
#include "engine/scene/data/vertex/XCoordSet.h"
#include "engine/scene/data/textures/XCubeTextureMap.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/sprites/XDepthSpriteSet.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/game/XDetailObjectsData.h"
#include "engine/scene/data/attributes/XDrawMask.h"
#include "engine/scene/data/shaders/XEnvironmentMapShader.h"
#include "engine/scene/data/refs/XExternalReference.h"
#include "engine/scene/data/attributes/XFillMode.h"
#include "engine/scene/data/attributes/XFog.h"
#include "engine/scene/data/game/XFortsExportedData.h"
#include "engine/scene/data/textures/XGenericTextureGen.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/geometry/XGeometry.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/attributes/XIgnoreVertexAlpha.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XImage3D.h"
#include "engine/scene/data/vertex/XIndexArray.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XIndexSet8.h"
#include "engine/scene/data/geometry/XIndexedGeoSet.h"
#include "engine/scene/data/geometry/XIndexedLineSet.h"
#include "engine/scene/data/geometry/XIndexedLineStripSet.h"
#include "engine/scene/data/geometry/XIndexedPointSet.h"
#include "engine/scene/data/geometry/XIndexedQuadSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleFanSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/game/XLightGrid.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/geometry/XLineSet.h"
#include "engine/scene/data/attributes/XLineStipple.h"
#include "engine/scene/data/geometry/XLineStripSet.h"
#include "engine/scene/data/attributes/XLineWidth.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/vertex/XMultiIndexSet.h"
#include "engine/scene/data/sprites/XMultiPageSpriteSet.h"
#include "engine/scene/data/shaders/XMultiShader.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/textures/XMultiTextureStage.h"
#include "engine/scene/data/vertex/XNgcSkinCoordSet.h"
#include "engine/scene/data/vertex/XNormal3bSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XNormal3sSet.h"
#include "engine/scene/data/vertex/XNormal3sSet_1uScale.h"
#include "engine/scene/data/vertex/XNormal4bSet.h"
#include "engine/scene/data/vertex/XNormal4fSet.h"
#include "engine/scene/data/vertex/XNormalSet.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/geometry/XPS2SkinnedTriSet.h"
#include "engine/scene/data/geometry/XPS2SkinnedTriStripSet.h"
#include "engine/scene/data/textures/XPalette.h"
#include "engine/scene/data/vertex/XPaletteWeightSet.h"
#include "engine/scene/data/geometry/XParticleSet.h"
#include "engine/scene/data/game/XPathFinderData.h"
#include "engine/scene/data/attributes/XPerPixelAlphaBlend.h"
#include "engine/scene/data/sprites/XPlaneAlignedSpriteSet.h"
#include "engine/scene/data/geometry/XPointSet.h"
#include "engine/scene/data/attributes/XPointSize.h"
#include "engine/scene/data/sprites/XPointSpriteSet.h"
#include "engine/scene/data/attributes/XPolygonOffset.h"
#include "engine/scene/data/game/XPositionData.h"
#include "engine/scene/data/geometry/XQuadSet.h"
#include "engine/scene/data/game/XRegionData.h"
#include "engine/scene/actions/XSceneDataTraversal.h"
#include "engine/scene/data/game/XSceneryEffectData.h"
#include "engine/scene/data/geometry/XScreenText.h"
#include "engine/scene/data/attributes/XShadeMode.h"
#include "engine/scene/data/shaders/XShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/sprites/XSpriteSet.h"
#include "engine/scene/data/attributes/XStencilTest.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/data/vertex/XTexCoord2sSet.h"
#include "engine/scene/data/vertex/XTexCoord3fSet.h"
#include "engine/scene/data/vertex/XTexCoord4sSet.h"
#include "engine/scene/data/vertex/XTexCoordSet.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/textures/XTextureGen.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/data/textures/XTextureMatrix.h"
#include "engine/scene/data/textures/XTexturePlacement2D.h"
#include "engine/scene/data/textures/XTexturePlacement2DParameters.h"
#include "engine/scene/data/textures/XTextureSpherical.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/graph/XTreeCullNode.h"
#include "engine/scene/data/geometry/XTriangleFanSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/data/vertex/XVertexDataSet.h"
#include "engine/scene/data/game/XVisibilityData.h"
#include "engine/scene/data/game/XVisibilityDataItem.h"
#include "engine/scene/data/shaders/XWaterShader.h"
#include "engine/scene/data/vertex/XWeightSet.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"

namespace {
// To add a class, include its header and put its sClass here; the count follows from the array's
// size. A duplicate entry would be counted and handed out twice. XGeometry stands before
// XSpriteSet, which stands before XBillboardSpriteSet, and XVertexDataSet before XCoordSet, so a
// walk from the front meets those bases first; keep this when inserting. The pointers are const
// but the class objects are not, so a caller can change a class through the table. Node classes
// such as XInteriorNode, XProxy and XTransform are not listed.
ZefClass* const kClasses[] = {
    &XGeometry::sClass,
    &XParticleSet::sClass,
    &XScreenText::sClass,
    &XGeoSet::sClass,
    &XPointSet::sClass,
    &XPointSpriteSet::sClass,
    &XLineSet::sClass,
    &XTriangleSet::sClass,
    &XPS2SkinnedTriSet::sClass,
    &XPS2SkinnedTriStripSet::sClass,
    &XQuadSet::sClass,
    &XLineStripSet::sClass,
    &XTriangleStripSet::sClass,
    &XTriangleFanSet::sClass,
    &XIndexedGeoSet::sClass,
    &XIndexedPointSet::sClass,
    &XIndexedLineSet::sClass,
    &XIndexedTriangleSet::sClass,
    &XIndexedQuadSet::sClass,
    &XIndexedLineStripSet::sClass,
    &XIndexedTriangleStripSet::sClass,
    &XIndexedTriangleFanSet::sClass,
    &XVertexDataSet::sClass,
    &XCoordSet::sClass,
    &XNormalSet::sClass,
    &XColorSet::sClass,
    &XTexCoordSet::sClass,
    &XCoord3fSet::sClass,
    &XCoord4fSet::sClass,
    &XCoord3sSet::sClass,
    &XCoord3psSet::sClass,
    &XCoord3sSet_4fScale::sClass,
    &XCoord3sSet_1uScale::sClass,
    &XCoord4sSet::sClass,
    &XCoord4psSet::sClass,
    &XNgcSkinCoordSet::sClass,
    &XNormal3fSet::sClass,
    &XNormal4fSet::sClass,
    &XNormal3sSet::sClass,
    &XNormal3sSet_1uScale::sClass,
    &XNormal3bSet::sClass,
    &XNormal4bSet::sClass,
    &XColor4fSet::sClass,
    &XColor4ubSet::sClass,
    &XColor4444Set::sClass,
    &XConstColorSet::sClass,
    &XTexCoord2fSet::sClass,
    &XTexCoord3fSet::sClass,
    &XTexCoord2sSet::sClass,
    &XTexCoord4sSet::sClass,
    &XMultiTexCoordSet::sClass,
    &XWeightSet::sClass,
    &XPaletteWeightSet::sClass,
    &XIndexArray::sClass,
    &XIndexSet::sClass,
    &XIndexSet8::sClass,
    &XMultiIndexSet::sClass,
    &XAttribute::sClass,
    &XMaterial::sClass,
    &XAlphaTest::sClass,
    &XPerPixelAlphaBlend::sClass,
    &XIgnoreVertexAlpha::sClass,
    &XDrawMask::sClass,
    &XStencilTest::sClass,
    &XZBufferWriteEnable::sClass,
    &XDepthTest::sClass,
    &XShadeMode::sClass,
    &XCullFace::sClass,
    &XFillMode::sClass,
    &XPointSize::sClass,
    &XLineWidth::sClass,
    &XLineStipple::sClass,
    &XLightingEnable::sClass,
    &XFog::sClass,
    &XPolygonOffset::sClass,
    &XBlendModeGL::sClass,
    &XImage::sClass,
    &XImage3D::sClass,
    &XPalette::sClass,
    &XTextureStage::sClass,
    &XTextureMap::sClass,
    &XOglTextureMap::sClass,
    &XCubeTextureMap::sClass,
    &XMultiTextureStage::sClass,
    &XTextureGen::sClass,
    &XTextureSpherical::sClass,
    &XTextureMatrix::sClass,
    &XTexturePlacement2D::sClass,
    &XGenericTextureGen::sClass,
    &XTexturePlacement2DParameters::sClass,
    &XShader::sClass,
    &XSimpleShader::sClass,
    &XMultiShader::sClass,
    &XMultiTexShader::sClass,
    &XEnvironmentMapShader::sClass,
    &XWaterShader::sClass,
    &XCloudShader::sClass,
    &XTexFont::sClass,
    &XMultiTexFontPage::sClass,
    &XMultiTexFont::sClass,
    &XSpriteSet::sClass,
    &XDepthSpriteSet::sClass,
    &XBillboardSpriteSet::sClass,
    &XPlaneAlignedSpriteSet::sClass,
    &XMultiPageSpriteSet::sClass,
    &XContainerSelector::sClass,
    &XExternalReference::sClass,
    &XTreeCullNode::sClass,
    &XPathFinderData::sClass,
    &XCollisionGeometry::sClass,
    &XCollisionData::sClass,
    &XRegionData::sClass,
    &XVisibilityDataItem::sClass,
    &XVisibilityData::sClass,
    &XPositionData::sClass,
    &XLightGrid::sClass,
    &XSceneryEffectData::sClass,
    &XFortsExportedData::sClass,
    &XDetailObjectsData::sClass,
    &XGraphSet::sClass,
};
} // namespace

// Returns the number of classes in the table, and serves as a symbol that other code can call to
// bring this object file, and with it the listed classes, into the link. The effect comes from the
// references and not from work done at run time: nothing here walks the table or registers its
// entries. The traversal has no sClass in the table, so the GetMethods call is what refers to it;
// dropping the call because its result is discarded would remove that reference.
uint32_t ZefLinkSceneDataClasses()
{
    (void)XSceneDataTraversal::GetMethods();
    // The division works because kClasses is a true array here; on a pointer it would give a wrong
    // count. With 8-byte pointers, three entries would give 24 / 8 = 3.
    return uint32_t(sizeof(kClasses) / sizeof(kClasses[0]));
}

// Gives access to the table without copying it. The array has static storage, so the pointer stays
// valid for the whole run and must not be freed. No null entry marks the end, so a caller that
// walks the table needs the count as its bound.
ZefClass* const* ZefGetSceneDataClasses(uint32_t* count)
{
    // A null count is allowed for a caller that wants just the pointer. ZefLinkSceneDataClasses is
    // then not run, and neither is GetMethods, but the references that matter to the linker
    // remain, because they depend on the code being present and not on it being executed.
    if (count != nullptr)
        *count = ZefLinkSceneDataClasses();
    return kClasses;
}
