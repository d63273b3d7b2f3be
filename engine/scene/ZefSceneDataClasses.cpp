#include "engine/scene/ZefSceneDataClasses.h"

#include "engine/scene/XAlphaTest.h"
#include "engine/scene/XAttribute.h"
#include "engine/scene/XBillboardSpriteSet.h"
#include "engine/scene/XBlendModeGL.h"
#include "engine/scene/XCloudShader.h"
#include "engine/scene/XCollisionData.h"
#include "engine/scene/XCollisionGeometry.h"
#include "engine/scene/XColor4444Set.h"
#include "engine/scene/XColor4fSet.h"
#include "engine/scene/XColor4ubSet.h"
#include "engine/scene/XColorSet.h"
#include "engine/scene/XConstColorSet.h"
#include "engine/scene/XContainerSelector.h"
#include "engine/scene/XCoord3fSet.h"
#include "engine/scene/XCoord3psSet.h"
#include "engine/scene/XCoord3sSet.h"
#include "engine/scene/XCoord3sSet_1uScale.h"
#include "engine/scene/XCoord3sSet_4fScale.h"
#include "engine/scene/XCoord4fSet.h"
#include "engine/scene/XCoord4psSet.h"
#include "engine/scene/XCoord4sSet.h"
#include "engine/scene/XCoordSet.h"
#include "engine/scene/XCubeTextureMap.h"
#include "engine/scene/XCullFace.h"
#include "engine/scene/XDepthSpriteSet.h"
#include "engine/scene/XDepthTest.h"
#include "engine/scene/XDetailObjectsData.h"
#include "engine/scene/XDrawMask.h"
#include "engine/scene/XEnvironmentMapShader.h"
#include "engine/scene/XExternalReference.h"
#include "engine/scene/XFillMode.h"
#include "engine/scene/XFog.h"
#include "engine/scene/XFortsExportedData.h"
#include "engine/scene/XGenericTextureGen.h"
#include "engine/scene/XGeoSet.h"
#include "engine/scene/XGeometry.h"
#include "engine/scene/XGraphSet.h"
#include "engine/scene/XIgnoreVertexAlpha.h"
#include "engine/scene/XImage.h"
#include "engine/scene/XImage3D.h"
#include "engine/scene/XIndexArray.h"
#include "engine/scene/XIndexSet.h"
#include "engine/scene/XIndexSet8.h"
#include "engine/scene/XIndexedGeoSet.h"
#include "engine/scene/XIndexedLineSet.h"
#include "engine/scene/XIndexedLineStripSet.h"
#include "engine/scene/XIndexedPointSet.h"
#include "engine/scene/XIndexedQuadSet.h"
#include "engine/scene/XIndexedTriangleFanSet.h"
#include "engine/scene/XIndexedTriangleSet.h"
#include "engine/scene/XIndexedTriangleStripSet.h"
#include "engine/scene/XLightGrid.h"
#include "engine/scene/XLightingEnable.h"
#include "engine/scene/XLineSet.h"
#include "engine/scene/XLineStipple.h"
#include "engine/scene/XLineStripSet.h"
#include "engine/scene/XLineWidth.h"
#include "engine/scene/XMaterial.h"
#include "engine/scene/XMultiIndexSet.h"
#include "engine/scene/XMultiPageSpriteSet.h"
#include "engine/scene/XMultiShader.h"
#include "engine/scene/XMultiTexCoordSet.h"
#include "engine/scene/XMultiTexFont.h"
#include "engine/scene/XMultiTexFontPage.h"
#include "engine/scene/XMultiTexShader.h"
#include "engine/scene/XMultiTextureStage.h"
#include "engine/scene/XNgcSkinCoordSet.h"
#include "engine/scene/XNormal3bSet.h"
#include "engine/scene/XNormal3fSet.h"
#include "engine/scene/XNormal3sSet.h"
#include "engine/scene/XNormal3sSet_1uScale.h"
#include "engine/scene/XNormal4bSet.h"
#include "engine/scene/XNormal4fSet.h"
#include "engine/scene/XNormalSet.h"
#include "engine/scene/XOglTextureMap.h"
#include "engine/scene/XPS2SkinnedTriSet.h"
#include "engine/scene/XPS2SkinnedTriStripSet.h"
#include "engine/scene/XPalette.h"
#include "engine/scene/XPaletteWeightSet.h"
#include "engine/scene/XParticleSet.h"
#include "engine/scene/XPathFinderData.h"
#include "engine/scene/XPerPixelAlphaBlend.h"
#include "engine/scene/XPlaneAlignedSpriteSet.h"
#include "engine/scene/XPointSet.h"
#include "engine/scene/XPointSize.h"
#include "engine/scene/XPointSpriteSet.h"
#include "engine/scene/XPolygonOffset.h"
#include "engine/scene/XPositionData.h"
#include "engine/scene/XQuadSet.h"
#include "engine/scene/XRegionData.h"
#include "engine/scene/XSceneDataTraversal.h"
#include "engine/scene/XSceneryEffectData.h"
#include "engine/scene/XScreenText.h"
#include "engine/scene/XShadeMode.h"
#include "engine/scene/XShader.h"
#include "engine/scene/XSimpleShader.h"
#include "engine/scene/XSpriteSet.h"
#include "engine/scene/XStencilTest.h"
#include "engine/scene/XTexCoord2fSet.h"
#include "engine/scene/XTexCoord2sSet.h"
#include "engine/scene/XTexCoord3fSet.h"
#include "engine/scene/XTexCoord4sSet.h"
#include "engine/scene/XTexCoordSet.h"
#include "engine/scene/XTexFont.h"
#include "engine/scene/XTextureGen.h"
#include "engine/scene/XTextureMap.h"
#include "engine/scene/XTextureMatrix.h"
#include "engine/scene/XTexturePlacement2D.h"
#include "engine/scene/XTexturePlacement2DParameters.h"
#include "engine/scene/XTextureSpherical.h"
#include "engine/scene/XTextureStage.h"
#include "engine/scene/XTreeCullNode.h"
#include "engine/scene/XTriangleFanSet.h"
#include "engine/scene/XTriangleSet.h"
#include "engine/scene/XTriangleStripSet.h"
#include "engine/scene/XVertexDataSet.h"
#include "engine/scene/XVisibilityData.h"
#include "engine/scene/XVisibilityDataItem.h"
#include "engine/scene/XWaterShader.h"
#include "engine/scene/XWeightSet.h"
#include "engine/scene/XZBufferWriteEnable.h"

namespace {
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

uint32_t ZefLinkSceneDataClasses()
{
    (void)XSceneDataTraversal::GetMethods();
    return uint32_t(sizeof(kClasses) / sizeof(kClasses[0]));
}

ZefClass* const* ZefGetSceneDataClasses(uint32_t* count)
{
    if (count != nullptr)
        *count = ZefLinkSceneDataClasses();
    return kClasses;
}
