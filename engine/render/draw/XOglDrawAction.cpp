/*
 * Draws a scene through fixed-function OpenGL. Apply prepares the state of a traversal, then
 * Dispatch sends containers to static handlers found through the class table. Geometry handlers
 * set array pointers and note what they want in the state cache; Flush brings GL into line with
 * those wishes just before a primitive call, and AfterDraw unlocks the arrays. The render
 * attribute handlers write GL state directly. SetupLights numbers the scene's lights, and light
 * scopes add theirs above those numbers. PreApply has to succeed before drawing, since it sets the
 * state cache pointer; geometry whose counts do not fit is refused and left undrawn.
 */
#include "engine/render/draw/XOglDrawAction.h"

#include "engine/render/gl/XOglApiResourceManager.h"
#include "engine/render/gl/ZefOglExtensions.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/math/ZefSkinning.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XColorWriteMask.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XFillMode.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/attributes/XLineStipple.h"
#include "engine/scene/data/attributes/XLineWidth.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/attributes/XPointSize.h"
#include "engine/scene/data/attributes/XPolygonOffset.h"
#include "engine/scene/data/attributes/XShadeMode.h"
#include "engine/scene/data/attributes/XStencilTest.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/game/XCollisionData.h"
#include "engine/scene/data/game/XCollisionGeometry.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/geometry/XIndexedGeoSet.h"
#include "engine/scene/data/geometry/XIndexedLineSet.h"
#include "engine/scene/data/geometry/XIndexedLineStripSet.h"
#include "engine/scene/data/geometry/XIndexedPointSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleFanSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/geometry/XLineSet.h"
#include "engine/scene/data/geometry/XLineStripSet.h"
#include "engine/scene/data/geometry/XParticleSet.h"
#include "engine/scene/data/geometry/XPointSet.h"
#include "engine/scene/data/geometry/XScreenText.h"
#include "engine/scene/data/geometry/XTriangleFanSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/data/shaders/XCloudShader.h"
#include "engine/scene/data/shaders/XEnvironmentMapShader.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/sprites/XBillboardSpriteSet.h"
#include "engine/scene/data/sprites/XMultiPageSpriteSet.h"
#include "engine/scene/data/sprites/XPlaneAlignedSpriteSet.h"
#include "engine/scene/data/sprites/XSpriteSet.h"
#include "engine/scene/data/textures/XCubeTextureMap.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XImage3D.h"
#include "engine/scene/data/textures/XMultiTextureStage.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/data/textures/XTextureMatrix.h"
#include "engine/scene/data/textures/XTexturePlacement2D.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/data/vertex/XColor4fSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord4fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XIndexSet8.h"
#include "engine/scene/data/vertex/XMultiIndexSet.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XPaletteWeightSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/data/vertex/XTexCoord3fSet.h"
#include "engine/scene/data/vertex/XWeightSet.h"
#include "engine/scene/display/XMatrixEntry.h"
#include "engine/scene/display/XScene.h"
#include "engine/scene/graph/XBone.h"
#include "engine/scene/graph/XDirectionalLight.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XLightScope.h"
#include "engine/scene/graph/XOglSpotLight.h"
#include "engine/scene/graph/XPointLight.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkinShape.h"
#include "engine/scene/graph/XSpotLight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XOglDrawAction, XDrawAction)

namespace {

// Pairs a container class with the handler that draws or applies it; the row of nulls ends the
// table. The two collision rows lead to XOglDebugViews and are there whether or not a debug view
// is on. The mip-level and colour views swap handlers in the dispatch table, so a class listed
// here can be answered by a view's handler while that view is on.
const XActionMethodRow kOglDrawRows[] = {
    {&XShape::kClassGuid, &XOglDrawAction::DrawShape, kActionModeExact, 0},
    {&XSkinShape::kClassGuid, &XOglDrawAction::DrawSkinShape, kActionModeExact, 0},
    {&XGeoSet::kClassGuid, &XOglDrawAction::SetupGeoSet, kActionModeExact, 0},
    {&XIndexedGeoSet::kClassGuid, &XOglDrawAction::SetupIndexedGeoSet, kActionModeExact, 0},
    {&XIndexSet::kClassGuid, &XOglDrawAction::UseIndexSet, kActionModeExact, 0},
    {&XIndexSet8::kClassGuid, &XOglDrawAction::UseIndexSet8, kActionModeExact, 0},
    {&XMultiIndexSet::kClassGuid, &XOglDrawAction::UseMultiIndexSet, kActionModeExact, 0},
    {&XWeightSet::kClassGuid, &XOglDrawAction::UseWeightSet, kActionModeExact, 0},
    {&XCoord3fSet::kClassGuid, &XOglDrawAction::UseCoord3f, kActionModeExact, 0},
    {&XCoord4fSet::kClassGuid, &XOglDrawAction::UseCoord4f, kActionModeExact, 0},
    {&XConstColorSet::kClassGuid, &XOglDrawAction::UseConstColor, kActionModeExact, 0},
    {&XColor4fSet::kClassGuid, &XOglDrawAction::UseColor4f, kActionModeExact, 0},
    {&XColor4ubSet::kClassGuid, &XOglDrawAction::UseColor4ub, kActionModeExact, 0},
    {&XNormal3fSet::kClassGuid, &XOglDrawAction::UseNormal3f, kActionModeExact, 0},
    {&XTexCoord2fSet::kClassGuid, &XOglDrawAction::UseTexCoord2f, kActionModeExact, 0},
    {&XTexCoord3fSet::kClassGuid, &XOglDrawAction::UseTexCoord3f, kActionModeExact, 0},
    {&XMultiTexCoordSet::kClassGuid, &XOglDrawAction::UseMultiTexCoords, kActionModeExact, 0},
    {&XPointSet::kClassGuid, &XOglDrawAction::DrawPoints, kActionModeExact, 0},
    {&XLineSet::kClassGuid, &XOglDrawAction::DrawLines, kActionModeExact, 0},
    {&XTriangleSet::kClassGuid, &XOglDrawAction::DrawTriangles, kActionModeExact, 0},
    {&XTriangleStripSet::kClassGuid, &XOglDrawAction::DrawTriangleStrips, kActionModeExact, 0},
    {&XLineStripSet::kClassGuid, &XOglDrawAction::DrawLineStrips, kActionModeExact, 0},
    {&XTriangleFanSet::kClassGuid, &XOglDrawAction::DrawTriangleFans, kActionModeExact, 0},
    {&XIndexedPointSet::kClassGuid, &XOglDrawAction::DrawIndexedPoints, kActionModeExact, 0},
    {&XIndexedLineSet::kClassGuid, &XOglDrawAction::DrawIndexedLines, kActionModeExact, 0},
    {&XIndexedLineStripSet::kClassGuid, &XOglDrawAction::DrawIndexedLineStrips, kActionModeExact, 0},
    {&XIndexedTriangleSet::kClassGuid, &XOglDrawAction::DrawIndexedTriangles, kActionModeExact, 0},
    {&XIndexedTriangleStripSet::kClassGuid, &XOglDrawAction::DrawIndexedTriangleStrips, kActionModeExact, 0},
    {&XIndexedTriangleFanSet::kClassGuid, &XOglDrawAction::DrawIndexedTriangleFans, kActionModeExact, 0},
    {&XShadeMode::kClassGuid, &XOglDrawAction::ApplyShadeMode, kActionModeExact, 0},
    {&XCullFace::kClassGuid, &XOglDrawAction::ApplyCullFace, kActionModeExact, 0},
    {&XFillMode::kClassGuid, &XOglDrawAction::ApplyFillMode, kActionModeExact, 0},
    {&XPointSize::kClassGuid, &XOglDrawAction::ApplyPointSize, kActionModeExact, 0},
    {&XLineWidth::kClassGuid, &XOglDrawAction::ApplyLineWidth, kActionModeExact, 0},
    {&XLineStipple::kClassGuid, &XOglDrawAction::ApplyLineStipple, kActionModeExact, 0},
    {&XMaterial::kClassGuid, &XOglDrawAction::ApplyMaterial, kActionModeExact, 0},
    {&XAlphaTest::kClassGuid, &XOglDrawAction::ApplyAlphaTest, kActionModeExact, 0},
    {&XStencilTest::kClassGuid, &XOglDrawAction::ApplyStencilTest, kActionModeExact, 0},
    {&XDepthTest::kClassGuid, &XOglDrawAction::ApplyDepthTest, kActionModeExact, 0},
    {&XZBufferWriteEnable::kClassGuid, &XOglDrawAction::ApplyDepthWrite, kActionModeExact, 0},
    {&XColorWriteMask::kClassGuid, &XOglDrawAction::ApplyColorWrite, kActionModeExact, 0},
    {&XLightingEnable::kClassGuid, &XOglDrawAction::ApplyLighting, kActionModeExact, 0},
    {&XBlendModeGL::kClassGuid, &XOglDrawAction::ApplyBlendMode, kActionModeExact, 0},
    {&XPolygonOffset::kClassGuid, &XOglDrawAction::ApplyPolygonOffset, kActionModeExact, 0},
    {&XSimpleShader::kClassGuid, &XOglDrawAction::ApplySimpleShader, kActionModeExact, 0},
    {&XTexFont::kClassGuid, &XDrawAction::DrawTexFont, kActionModeExact, 0},
    {&XMultiTexFont::kClassGuid, &XOglDrawAction::ApplyMultiTexFont, kActionModeExact, 0},
    {&XMultiTexShader::kClassGuid, &XOglDrawAction::ApplyMultiTexShader, kActionModeExact, 0},
    {&XEnvironmentMapShader::kClassGuid, &XOglDrawAction::ApplyEnvironmentMapShader, kActionModeExact, 0},
    {&XCloudShader::kClassGuid, &XOglDrawAction::ApplyCloudShader, kActionModeExact, 0},
    {&XTextureStage::kClassGuid, &XOglDrawAction::ApplyTextureStage, kActionModeExact, 0},
    {&XTextureMap::kClassGuid, &XOglDrawAction::ApplyTextureMap, kActionModeExact, 0},
    {&XOglTextureMap::kClassGuid, &XOglDrawAction::ApplyOglTextureMap, kActionModeExact, 0},
    {&XCubeTextureMap::kClassGuid, &XOglDrawAction::ApplyCubeTextureMap, kActionModeExact, 0},
    {&XMultiTextureStage::kClassGuid, &XOglDrawAction::ApplyMultiTextureStage, kActionModeExact, 0},
    {&XTextureMatrix::kClassGuid, &XOglDrawAction::ApplyTextureMatrix, kActionModeExact, 0},
    {&XTexturePlacement2D::kClassGuid, &XOglDrawAction::ApplyTexturePlacement, kActionModeExact, 0},
    {&XImage::kClassGuid, &XOglDrawAction::UploadImage2D, kActionModeExact, 0},
    {&XImage3D::kClassGuid, &XOglDrawAction::UploadImage3D, kActionModeExact, 0},
    {&XSpriteSet::kClassGuid, &XOglDrawAction::DrawSpriteSet, kActionModeExact, 0},
    {&XPlaneAlignedSpriteSet::kClassGuid, &XOglDrawAction::DrawPlaneAlignedSpriteSet, kActionModeExact, 0},
    {&XBillboardSpriteSet::kClassGuid, &XOglDrawAction::DrawBillboardSpriteSet, kActionModeExact, 0},
    {&XMultiPageSpriteSet::kClassGuid, &XOglDrawAction::DrawMultiPageSpriteSet, kActionModeExact, 0},
    {&XParticleSet::kClassGuid, &XOglDrawAction::DrawParticleSet, kActionModeExact, 0},
    {&XScreenText::kClassGuid, &XOglDrawAction::DrawScreenText, kActionModeExact, 0},
    {&XLightScope::kClassGuid, &XOglDrawAction::DrawLightScope, kActionModeExact, 0},
    {&XDirectionalLight::kClassGuid, &XOglDrawAction::SetupDirectionalLight, kActionModeExact, 0},
    {&XPointLight::kClassGuid, &XOglDrawAction::SetupPointLight, kActionModeExact, 0},
    {&XSpotLight::kClassGuid, &XOglDrawAction::SetupSpotLight, kActionModeExact, 0},
    {&XOglSpotLight::kClassGuid, &XOglDrawAction::SetupOglSpotLight, kActionModeExact, 0},
    {&XCollisionGeometry::kClassGuid, &XOglDebugViews::DrawCollisionGeometry, kActionModeExact, 0},
    {&XCollisionData::kClassGuid, &XOglDebugViews::DrawCollisionData, kActionModeExact, 0},
    {&XGroup::kClassGuid, &XOglDrawAction::DrawGroup, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// The container classes the draw stream is made of get the first small numbers, so the handlers
// drawn most are at the front of every action's table.
const XContainerIdPair kOglDrawBindings[] = {
    {&XMatrixEntry::kClassGuid, 0},
    {&XLightScope::kClassGuid, 1},
    {&XShape::kClassGuid, 2},
    {&XSkinShape::kClassGuid, 3},
    {&XIndexedTriangleSet::kClassGuid, 4},
    {&XIndexedTriangleStripSet::kClassGuid, 5},
    {&XParticleSet::kClassGuid, 6},
    {&XBillboardSpriteSet::kClassGuid, 7},
    {&XCullFace::kClassGuid, 8},
    {&XAlphaTest::kClassGuid, 9},
    {&XZBufferWriteEnable::kClassGuid, 10},
    {&XDepthTest::kClassGuid, 11},
    {&XMaterial::kClassGuid, 12},
    {&XShadeMode::kClassGuid, 13},
    {&XLightingEnable::kClassGuid, 14},
    {&XBlendModeGL::kClassGuid, 15},
    {nullptr, 0},
};

// The number held by an attribute is the position in this table, so the order must not change: 1
// is GL_LESS, 3 is GL_LEQUAL and 7 is GL_ALWAYS. The alpha, stencil and depth tests share it.
constexpr GLenum kCompareFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Indexed by the operation number of a stencil attribute: 0 keeps the value, 2 replaces it, 6 and
// 7 count up and down with wrap-around where 3 and 4 stop at the ends.
constexpr GLenum kStencilOps[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,       GL_INCR,
                                  GL_DECR, GL_INVERT, GL_INCR_WRAP_EXT, GL_DECR_WRAP_EXT};
// Indexed by the blend factor number: ordinary transparency, source alpha over one minus source
// alpha, is 6 and 7. The minus-one factor has no entry here; ApplyBlendMode handles it by changing
// the blend equation.
constexpr GLenum kBlendFactors[] = {GL_ZERO,
                                    GL_ONE,
                                    GL_DST_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_SRC_ALPHA_SATURATE};

// A number outside the table gives GL_ALWAYS, so a bad value lets everything pass the test rather
// than reading past the table's end. The 8 must follow the table's length.
GLenum CompareFunctionOf(uint32_t value)
{
    return value < 8 ? kCompareFunctions[value] : GL_ALWAYS;
}
// A number outside the table gives GL_KEEP, which leaves the stencil buffer as it is.
GLenum StencilOpOf(uint32_t value)
{
    return value < 8 ? kStencilOps[value] : GL_KEEP;
}
// A number of 11 or more gives GL_ONE, which takes the colour unscaled. The 11 must follow the
// table's length.
GLenum BlendFactorOf(uint32_t value)
{
    return value < 11 ? kBlendFactors[value] : GL_ONE;
}

// Same order as the cache's WantedArrays and EnabledArrays, which Flush walks with one index for
// all three. A change to the order here needs the same change to the cache's array constants.
constexpr GLenum kClientArrays[6] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY,        GL_COLOR_ARRAY,
                                     GL_INDEX_ARRAY,  GL_TEXTURE_COORD_ARRAY, GL_EDGE_FLAG_ARRAY};

// The cast is unchecked: the handlers rely on being run by an XOglDrawAction, which holds as long
// as they are registered in its own table alone.
XOglDrawAction* OglDrawActionSelf(XAction* action)
{
    return static_cast<XOglDrawAction*>(action);
}

// Enables or disables the texture targets of the selected unit to match what is wanted.
void ReconcileTargets(uint8_t& enabled, uint8_t wanted)
{
    // The same byte also carries the texture coordinate array's bit, which is client state and is
    // settled separately in Flush. Masking keeps a difference in that bit from causing target
    // changes here.
    const uint8_t c = enabled & XOglStateCache::kTargetMask;
    const uint8_t w = wanted & XOglStateCache::kTargetMask;
    if (c == w)
        return;
    const XOglApi& gl = ZefOgl();
    // Calls GL only where the wanted state differs from the recorded one, so asking for a target
    // that is already on costs nothing. It reads the copy taken at entry, which stays fixed while
    // the branches run.
    auto set = [&](uint8_t bit, GLenum target, bool on) {
        if (on && !(c & bit))
            gl.Enable(target);
        else if (!on && (c & bit))
            gl.Disable(target);
    };
    // The tests run from cube map down to 1D, the order in which fixed-function GL picks a target
    // when several are enabled on one unit. If more than one bit is wanted, the highest one
    // decides the branch.
    if (w & XOglStateCache::kTargetCube) {
        set(XOglStateCache::kTargetCube, GL_TEXTURE_CUBE_MAP_ARB, true);
        set(XOglStateCache::kTarget1D, GL_TEXTURE_1D, false);
        set(XOglStateCache::kTarget2D, GL_TEXTURE_2D, false);
        set(XOglStateCache::kTarget3D, GL_TEXTURE_3D, false);
    } else if (w & XOglStateCache::kTarget3D) {
        set(XOglStateCache::kTarget3D, GL_TEXTURE_3D, true);
    } else if (w & XOglStateCache::kTarget2D) {
        set(XOglStateCache::kTarget2D, GL_TEXTURE_2D, true);
        set(XOglStateCache::kTarget3D, GL_TEXTURE_3D, false);
    } else if (w & XOglStateCache::kTarget1D) {
        set(XOglStateCache::kTarget1D, GL_TEXTURE_1D, true);
        set(XOglStateCache::kTarget2D, GL_TEXTURE_2D, false);
        set(XOglStateCache::kTarget3D, GL_TEXTURE_3D, false);
    } else {
        set(XOglStateCache::kTarget1D, GL_TEXTURE_1D, false);
        set(XOglStateCache::kTarget2D, GL_TEXTURE_2D, false);
        set(XOglStateCache::kTarget3D, GL_TEXTURE_3D, false);
    }
    // An enabled cube map wins over the other targets of its unit, so it has to go off whenever it
    // is no longer wanted, whichever branch was taken above.
    if (!(w & XOglStateCache::kTargetCube) && (c & XOglStateCache::kTargetCube))
        gl.Disable(GL_TEXTURE_CUBE_MAP_ARB);
    // Puts the new target bits in and leaves the texture coordinate bit as it was: Flush compares
    // that bit later and would skip a needed client state call if it were changed here.
    enabled = uint8_t((enabled & ~XOglStateCache::kTargetMask) | w);
}

// A group key part for a core's class: its address, spread so that keys of different classes are
// far apart (the key is added to a geometry's address).
uint32_t GroupKeyOf(ZefClass* cls)
{
    // The multiplier is odd, so different 32-bit addresses give different products modulo 2^32.
    // Two classes 16 bytes apart get keys 0xE3779B10 apart, which keeps sums with nearby geometry
    // addresses from running into one another.
    return uint32_t(reinterpret_cast<uintptr_t>(cls)) * 0x9E3779B1u;
}

} // namespace

ZEF_ACTION_METHODS(XOglDrawAction, kOglDrawRows)
ZEF_CONTAINER_ID_MAPPING(XOglDrawActionBindings, "XOglDrawAction_Bindings", kOglDrawBindings)

XOglDrawAction::XOglDrawAction()
{
    // The state manager is created before Attach hands it this action; the other methods use it
    // without a null check, so it has to exist for the action's whole life.
    m_stateManager = std::make_unique<XStateManager>();
    m_stateManager->Attach(this);
}

XOglDrawAction::~XOglDrawAction() = default;

// Runs one traversal: refresh the handlers, prepare, dispatch the root, draw the recorded spheres,
// close the frame. When PreApply fails, nothing is dispatched and PostApply is not run.
ZefResult XOglDrawAction::Apply(XContainer* container)
{
    RefreshHandlers();
    const ZefResult status = PreApply(container);
    if (ZefFailed(status))
        return status;
    const ZefResult result = Dispatch(container);
    // The spheres come after the whole traversal because DrawShape merely records them, and before
    // PostApply, while the frame is still open.
    m_debugViews.DrawBoundSpheres(this);
    // Apply answers the handler's status; PostApply's own is of no further use.
    (void)PostApply(container);
    return result;
}

// Resets what one traversal counts or collects and ties the action to the current context's state
// cache. The handlers use m_cache without a check, so a failure here has to stop the traversal, as
// it does in Apply.
ZefResult XOglDrawAction::PreApply(XContainer*)
{
    XOglStateCache* cache = ZefGetCurrentStateCache();
    // Without a current context nothing can be drawn.
    if (cache == nullptr)
        return E_FAIL;
    // Taken anew at each traversal, since another context may be current by now and its enabled
    // arrays, targets and units are its own.
    m_cache = cache;
    m_stateManager->SetTextureUnitCount(cache->UnitCount);
    if (m_apiResources == nullptr)
        m_apiResources = XOglApiResourceManager::Get();
    const XOglApi& gl = ZefOgl();
    // Buffers are allowed only if the capability is reported and all four entry points were found.
    // With one missing, a call through a null pointer could follow; without buffers the arrays are
    // read from client memory.
    m_drawCache.SetBuffersAllowed(ZefOglCaps().VertexBufferObject && gl.GenBuffersARB != nullptr &&
                                  gl.DeleteBuffersARB != nullptr && gl.BindBufferARB != nullptr &&
                                  gl.BufferDataARB != nullptr);
    m_drawCache.BeginApply();
    // Starts with kDrawing set, which DrawSkinShape takes away for its own shape, and with light
    // set-up off, so that light nodes met in the traversal are passed over by their handlers.
    m_drawFlags = uint8_t((m_drawFlags | kDrawing) & ~(0x02 | kSettingUpLights));
    m_triangleCount = 0;
    m_drawCallCount = 0;
    m_debugTriangleCount = 0;
    // The root has no group above it, so the key starts at zero; DrawGroup adds to it on the way
    // down and puts it back on the way up.
    m_groupKey = 0;
    m_currentPage = 0;
    // A callback left over from an earlier traversal must not fire on the first shape of this one.
    m_afterShape = nullptr;
    m_indexedSetCount = 0;
    m_debugViews.BeginFrame();
    // The size asked for by SetScratchSize takes effect here, before a handler of this traversal
    // holds a block: resizing later could move the memory under it. The buffer only grows here; a
    // smaller request leaves it as it is.
    if (m_scratch.size() < m_scratchSize)
        m_scratch.resize(m_scratchSize);
    // Gives each unit its default stage, so that a traversal does not start with stages left by
    // the one before. The unit must be selected first, because texture state goes to the active
    // unit.
    for (uint32_t unit = 0; unit < cache->UnitCount; ++unit) {
        SelectUnit(unit);
        // GL state: setting it cannot fail.
        (void)m_stateManager->SetTextureStage(m_stateManager->GetDefaultStage(unit), unit);
    }
    // Unit 0 is the resting state that other code counts on; the loop leaves the last unit
    // selected.
    SelectUnit(0);
    return S_OK;
}

ZefResult XOglDrawAction::PostApply(XContainer*)
{
    // Keeps the count of the finished traversal readable, since PreApply sets the running one back
    // to zero.
    m_lastIndexedSetCount = m_indexedSetCount;
    m_debugViews.EndFrame();
    return S_OK;
}

// Records the size and nothing more: the buffer itself is enlarged at the next PreApply, so this
// may be called while blocks are in use.
ZefResult XOglDrawAction::SetScratchSize(uint32_t bytes)
{
    m_scratchSize = bytes;
    return S_OK;
}

// Takes effect at once and also steers later fill mode attributes, as ApplyFillMode looks at
// m_wireframe before the attribute's own value. It calls GL directly, so a context must be
// current.
void XOglDrawAction::SetWireframe(bool on)
{
    m_wireframe = on;
    ZefOgl().PolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
    // The polygon mode has just changed without the state manager, so what it remembers for this
    // slot no longer matches GL and has to be forgotten.
    m_stateManager->ForgetSlot(ZefAttributeSlotOfClass(XFillMode::sClass));
}

// While on, ApplyCullFace keeps culling disabled whatever the attribute says. Switching it off
// enables culling at once with the face GL last had, until a cull face attribute is applied.
void XOglDrawAction::SetCullingDisabled(bool on)
{
    m_cullingDisabled = on;
    if (on)
        ZefOgl().Disable(GL_CULL_FACE);
    else
        ZefOgl().Enable(GL_CULL_FACE);
    // Culling was changed behind the state manager, so the remembered cull face is no longer a
    // reason to skip applying one.
    m_stateManager->ForgetSlot(ZefAttributeSlotOfClass(XCullFace::sClass));
}

// Hands out a block by moving an offset through one buffer; blocks are not freed singly but
// together in GiveBackScratch. The contents are not cleared between uses.
void* XOglDrawAction::TakeScratch(size_t bytes)
{
    // Blocks are 16-byte aligned. The buffer never moves while blocks of it are in use: what does
    // not fit goes to a block of its own, kept until the next GiveBackScratch.
    const size_t start = (m_scratchUsed + 15u) & ~size_t(15u);
    // Example: with 20 bytes used, the next block starts at 32; a request for 100 bytes then
    // leaves m_scratchUsed at 132. The 12 bytes between are padding.
    if (start + bytes <= m_scratch.size()) {
        m_scratchUsed = start + bytes;
        return m_scratch.data() + start;
    }
    // With nothing handed out, the buffer may still be moved, so it is enlarged to the request and
    // later traversals find the room ready.
    if (m_scratchUsed == 0) {
        m_scratch.resize(bytes);
        m_scratchUsed = bytes;
        return m_scratch.data();
    }
    // Resizing now would leave earlier blocks dangling, so the request gets a buffer of its own.
    // m_scratchUsed is unchanged, and smaller requests can still use the rest of the main buffer.
    m_scratchOverflow.emplace_back(bytes);
    return m_scratchOverflow.back().data();
}

// Ends the life of every block handed out since the last call, so it must not run while GL may
// still read a client array kept in scratch memory. The main buffer keeps its size for reuse.
void XOglDrawAction::GiveBackScratch()
{
    m_scratchUsed = 0;
    m_scratchOverflow.clear();
}

// Number of items to handle in one batch so that its blocks normally fit the scratch buffer. With
// 65536 bytes and 100 bytes per item, 65472 / 100 gives 654.
uint32_t XOglDrawAction::GetScratchBatch(size_t bytesPerItem) const
{
    // Each block of a batch may start up to 15 bytes further on to keep its alignment.
    const size_t room = m_scratch.size() > 64 ? m_scratch.size() - 64 : 0;
    // A zero item size would divide by zero; it counts as no fit and ends at the lower limit of
    // 16. At that limit the batch can be larger than the buffer, which TakeScratch answers with
    // extra memory. The upper limit is 1024.
    const size_t fits = bytesPerItem > 0 ? room / bytesPerItem : 0;
    return uint32_t(std::clamp<size_t>(fits, 16, 1024));
}

// Insertion into the set tells whether this object was already refused for this reason, so a bad
// geometry drawn every frame gives one message and not one per frame. It just reports: the caller
// has to leave out the draw itself.
void XOglDrawAction::RefuseOnce(const void* object, const char* what)
{
    if (m_refused.insert({object, what}).second)
        ZefReportErrorF("XOglDrawAction: %s; not drawn\n", what);
}

// Selects the unit that texture targets, bindings and environment apply to. The cache avoids
// repeated calls, so selecting a unit directly through GL would make later calls here skip
// wrongly.
void XOglDrawAction::SelectUnit(uint32_t unit)
{
    if (m_cache->ActiveUnit == unit)
        return;
    // Without multitexturing the entry point is missing and there is nothing to select; the number
    // is still recorded so that the callers work unchanged.
    if (ZefOgl().ActiveTextureARB != nullptr)
        ZefOgl().ActiveTextureARB(GL_TEXTURE0_ARB + unit);
    m_cache->ActiveUnit = unit;
}

// The client-side twin of SelectUnit: it chooses the unit for TexCoordPointer and for the texture
// coordinate array's enable. GL keeps the two selections apart, so selecting one does not move the
// other.
void XOglDrawAction::SelectClientUnit(uint32_t unit)
{
    if (m_cache->ActiveClientUnit == unit)
        return;
    if (ZefOgl().ClientActiveTextureARB != nullptr)
        ZefOgl().ClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
    m_cache->ActiveClientUnit = unit;
}

// Sends the matrix only if it changed since the last load. Code that loads another matrix into GL
// directly has to call MarkMatrixChanged, or the next shape would be drawn under that matrix.
void XOglDrawAction::LoadModelView()
{
    if (!IsMatrixChanged())
        return;
    ZefOgl().LoadMatrixf(GetModelViewMatrix().m);
    ClearMatrixChanged();
}

// Turns the wishes collected in the state cache into GL calls, touching only what differs. It must
// run after the geometry's set-up and the shader's state, and before the primitive call; pointers
// set for an array have no effect until the array is enabled here.
void XOglDrawAction::Flush()
{
    const XOglApi& gl = ZefOgl();
    XOglStateCache& c = *m_cache;
    for (uint32_t unit = 0; unit < c.UnitCount; ++unit) {
        // Units above the number in use may still want a texture from an earlier shader; clearing
        // the wish lets the comparison below switch them off.
        if (unit >= c.UnitsInUse)
            c.ClearTargets(unit);
        if ((c.WantedTargets[unit] & XOglStateCache::kTargetMask) ==
            (c.EnabledTargets[unit] & XOglStateCache::kTargetMask))
            continue;
        SelectUnit(unit);
        ReconcileTargets(c.EnabledTargets[unit], c.WantedTargets[unit]);
    }
    SelectUnit(0);
    // Sent at each flush without a comparison: after a draw with a colour array, GL's current
    // colour is undefined, so the cached value says nothing about what GL holds.
    gl.Color4f(c.Colour[0], c.Colour[1], c.Colour[2], c.Colour[3]);
    for (int i = 0; i < 6; ++i) {
        if (c.WantedArrays[i] == c.EnabledArrays[i])
            continue;
        // Recorded together with the call below, so that the next flush compares with what GL
        // really has.
        c.EnabledArrays[i] = c.WantedArrays[i];
        if (c.WantedArrays[i])
            gl.EnableClientState(kClientArrays[i]);
        else
            gl.DisableClientState(kClientArrays[i]);
    }
    // A second pass over the units, since the texture coordinate array belongs to the client-side
    // unit and the targets above to the server-side one. Units not in use lose the wish first, so
    // a set that fed more layers earlier does not stay enabled.
    for (uint32_t unit = 0; unit < c.UnitCount; ++unit) {
        if (unit >= c.UnitsInUse)
            c.WantedTargets[unit] &= uint8_t(~XOglStateCache::kTexCoordArray);
        const uint8_t wanted = c.WantedTargets[unit] & XOglStateCache::kTexCoordArray;
        if (wanted == (c.EnabledTargets[unit] & XOglStateCache::kTexCoordArray))
            continue;
        SelectClientUnit(unit);
        // Replaces the one bit and keeps the target bits that ReconcileTargets recorded in the
        // same byte.
        c.EnabledTargets[unit] = uint8_t((c.EnabledTargets[unit] & ~XOglStateCache::kTexCoordArray) | wanted);
        if (wanted)
            gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        else
            gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    SelectClientUnit(0);
}

// Draws one shape under the current matrix. The matrix goes to GL first because everything the
// base class draws for the shape depends on it; the optional callback runs after the drawing.
ZefResult XOglDrawAction::DrawShape(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    self->LoadModelView();
    // Skinned shapes are drawn with the kDrawing flag off and leave no sphere.
    if (self->m_debugViews.GetShowBoundSpheres() && (self->m_drawFlags & kDrawing) != 0) {
        const XBoundSphere& bounds = static_cast<XShape*>(container)->m_Bounds;
        // An empty bound has no meaningful centre or radius, so no sphere is recorded for it.
        if (!bounds.IsEmpty()) {
            const float centre[3] = {bounds.Centre.x, bounds.Centre.y, bounds.Centre.z};
            self->m_debugViews.RecordBoundSphere(self->GetModelViewMatrix(), centre, bounds.Radius);
        }
    }
    const ZefResult result = XDrawAction::DrawShape(action, container);
    // The callback serves one shape. It is cleared before the call and not after, so that a
    // callback that sets a new one for the next shape does not have it wiped out.
    if (self->m_afterShape != nullptr) {
        AfterShapeCallback callback = self->m_afterShape;
        self->m_afterShape = nullptr;
        callback(self, static_cast<XShape*>(container)->m_Shader);
    }
    return result;
}

// A group's subtree is drawn with a key of its core's class added to the group key, so the
// colour-by-geometry view tells the same geometry apart under differently classed cores.
ZefResult XOglDrawAction::DrawGroup(XAction* action, XContainer* node)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    XCore* core = static_cast<XGroup*>(node)->GetCore();
    // Saved and put back rather than subtracted, so siblings of this group see the key they would
    // have seen without it, also when the subtree's drawing fails.
    const int32_t saved = self->m_groupKey;
    // The sum is taken in unsigned arithmetic, where overflow wraps; signed overflow would be
    // undefined. Nested groups add up, so the key depends on all cored groups above a geometry.
    if (core != nullptr)
        self->m_groupKey = int32_t(uint32_t(saved) + GroupKeyOf(core->GetClass()));
    const ZefResult result = XAction::ApplyToGroup(action, node);
    self->m_groupKey = saved;
    return result;
}

// Gathers the bones' transforms for the vertex handlers and then draws the shape like any other.
// UseCoord3f and UseNormal3f see a non-empty m_bones and skin on the CPU if the geometry has
// weights.
ZefResult XOglDrawAction::DrawSkinShape(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* shape = static_cast<XSkinShape*>(container);
    self->m_bones.clear();
    // A missing bone keeps its place as a null pointer: weights and palette indexes refer to bones
    // by position, and leaving it out would shift the later ones. The pointers refer to the bones'
    // own matrices and are not owned.
    for (uint32_t i = 0; i < shape->m_Bones.GetCount(); ++i)
        self->m_bones.push_back(shape->m_Bones[i] != nullptr ? &shape->m_Bones[i]->m_Transform : nullptr);
    self->m_drawFlags &= uint8_t(~kDrawing);
    const ZefResult result = DrawShape(action, container);
    self->m_drawFlags |= kDrawing;
    // Without this, the next unskinned shape whose geometry has a weight set would be skinned with
    // these bones.
    self->m_bones.clear();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Geometry set-up and vertex data

ZefResult XOglDrawAction::SetUp(XGeoSet* geometry)
{
    const XOglApi& gl = ZefOgl();
    XOglStateCache& c = *m_cache;
    // A geometry with a display list needs no arrays: pending state is flushed and the list is
    // called. S_FALSE tells the primitive handlers that the drawing is done, so they return
    // without drawing again or unlocking arrays.
    if (geometry->m_DisplayList != 0) {
        Flush();
        gl.CallList(geometry->m_DisplayList);
        ++m_drawCallCount;
        return S_FALSE;
    }
    // The counts of the previous geometry must not vouch for this one: a set that is absent, or
    // that sets no count, then stands at zero. m_arrayCounts holds colours at 0, normals at 1 and
    // texture coordinates at 2.
    m_vertexCount = 0;
    std::fill(std::begin(m_arrayCounts), std::end(m_arrayCounts), 0u);
    // The weight set comes first because UseCoord3f and UseNormal3f look at m_weightSet to decide
    // whether they skin. Dispatched later, it would miss this geometry's coordinates.
    m_weightSet = nullptr;
    // A part's status does not end the walk here.
    if (geometry->m_WeightSet != nullptr)
        (void)Dispatch(geometry->m_WeightSet);
    if (geometry->m_CoordSet != nullptr)
        (void)Dispatch(geometry->m_CoordSet);
    else
        c.WantedArrays[XOglStateCache::kVertexArray] = 0;
    if (geometry->m_ColorSet != nullptr)
        (void)Dispatch(geometry->m_ColorSet);
    else
        c.WantedArrays[XOglStateCache::kColorArray] = 0;
    if (geometry->m_TexCoordSet != nullptr) {
        (void)Dispatch(geometry->m_TexCoordSet);
    } else {
        // The previous geometry may have fed several units, so the wish is cleared on each of them
        // and not just on unit 0.
        for (uint32_t unit = 0; unit < c.UnitCount; ++unit)
            c.WantedTargets[unit] &= uint8_t(~XOglStateCache::kTexCoordArray);
    }
    if (geometry->m_NormalSet != nullptr)
        (void)Dispatch(geometry->m_NormalSet);
    else
        c.WantedArrays[XOglStateCache::kNormalArray] = 0;

    // An array shorter than the coordinates would be read past its end: it is left out.
    if (c.WantedArrays[XOglStateCache::kColorArray] && m_arrayCounts[0] < m_vertexCount) {
        // The geometry is still drawn: without the array, the constant colour in the cache is
        // used. With 100 coordinates and 80 colours, GL would otherwise read 20 colours beyond the
        // data.
        RefuseOnce(geometry->m_ColorSet, "colour set shorter than its coordinates");
        c.WantedArrays[XOglStateCache::kColorArray] = 0;
    }
    if (c.WantedArrays[XOglStateCache::kNormalArray] && m_arrayCounts[1] < m_vertexCount) {
        RefuseOnce(geometry->m_NormalSet, "normal set shorter than its coordinates");
        c.WantedArrays[XOglStateCache::kNormalArray] = 0;
    }
    if ((c.WantedTargets[0] & XOglStateCache::kTexCoordArray) && m_arrayCounts[2] < m_vertexCount) {
        // For a multi-set, the count compared is that of its shortest member, so one short member
        // takes the coordinates away from all units.
        RefuseOnce(geometry->m_TexCoordSet, "texture coordinate set shorter than its coordinates");
        for (uint32_t unit = 0; unit < c.UnitCount; ++unit)
            c.WantedTargets[unit] &= uint8_t(~XOglStateCache::kTexCoordArray);
    }
    // Pointers set from here on (sprites, text, debug views) mean client memory.
    m_drawCache.UnbindArrays();
    // Locking tells GL that these vertices stay unchanged until the unlock, so it may keep
    // transformed results. It comes last, after the pointers are set, and m_vertexCount must stay
    // as it is until AfterDraw, which tests the same condition.
    if (ZefOglCaps().CompiledVertexArray && gl.LockArraysEXT != nullptr && m_vertexCount > 0)
        gl.LockArraysEXT(0, GLsizei(m_vertexCount));
    return S_OK;
}

// Gives the pointer argument for a vertex array, from a buffer object or from the set's own
// memory. The callers use it inside the gl...Pointer call, so the buffer is bound before GL takes
// the pointer and remembers which buffer it belongs to.
const void* XOglDrawAction::ArrayData(XContainer* set, MFieldBlock* block, size_t bytes)
{
    // A bound buffer turns the pointer into an offset into it.
    return m_drawCache.ArrayBuffer(set, block, bytes) != 0 ? nullptr : block->Elements();
}

// For arrays in client memory. With a buffer still bound, GL would take the address for an offset
// into that buffer, so the binding is dropped before the pointer is handed over.
const void* XOglDrawAction::ClientData(const void* data)
{
    m_drawCache.UnbindArrays();
    return data;
}

// Pairs with EndElements around the DrawElements calls. With a buffer the base is null, meaning
// offset zero; otherwise it is the address of the index set's data. Used as an argument of
// DrawElements, it binds the buffer before the call is made.
const uint8_t* XOglDrawAction::BeginElements(XContainer* geometry)
{
    m_elementsBound = m_drawCache.ElementBuffer(geometry) != 0;
    return m_elementsBound ? nullptr : static_cast<const uint8_t*>(m_indexPointer);
}

void XOglDrawAction::EndElements()
{
    // Client index arrays drawn later must not be taken for offsets into the buffer.
    if (m_elementsBound)
        ZefOgl().BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    m_elementsBound = false;
}

// A set's fans or strips as one list of triangles, in one call.
void XOglDrawAction::DrawTriangleList(XContainer* geometry, const ZefPreparedIndices& prepared)
{
    if (prepared.Triangles.empty())
        return;
    // The prepared triangles are a new index list with 32-bit entries, so the type is
    // GL_UNSIGNED_INT here and not the index set's own m_indexType.
    m_elementsBound = m_drawCache.ElementBuffer(geometry) != 0;
    ZefOgl().DrawElements(GL_TRIANGLES, GLsizei(prepared.Triangles.size()), GL_UNSIGNED_INT,
                          m_elementsBound ? nullptr : prepared.Triangles.data());
    EndElements();
    // Three indices make a triangle: a list of 9 entries counts as 3 triangles in one draw call.
    CountDraw(uint32_t(prepared.Triangles.size() / 3));
}

// Undoes the lock taken in SetUp under exactly the same condition. The primitive handlers call it
// also when they refused to draw, because the arrays were locked before the checks; a lock left
// open would cover the next geometry's arrays.
void XOglDrawAction::AfterDraw()
{
    if (ZefOglCaps().CompiledVertexArray && ZefOgl().UnlockArraysEXT != nullptr && m_vertexCount > 0)
        ZefOgl().UnlockArraysEXT();
}

ZefResult XOglDrawAction::SetupGeoSet(XAction* action, XContainer* geometry)
{
    return OglDrawActionSelf(action)->SetUp(static_cast<XGeoSet*>(geometry));
}

ZefResult XOglDrawAction::SetupIndexedGeoSet(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* geometry = static_cast<XIndexedGeoSet*>(container);
    const ZefResult result = self->SetUp(geometry);
    // Passes on S_FALSE as well as failures: after a display list there is nothing left to index.
    if (result != S_OK)
        return result;
    // Cleared before the index set is dispatched, so that a geometry without one, or with an
    // unusable one, does not draw with the previous geometry's indices.
    self->m_indexPointer = nullptr;
    self->m_indexCount = 0;
    self->m_indexBlock = nullptr;
    // A part's status does not end the walk here.
    if (geometry->m_IndexSet != nullptr)
        (void)self->Dispatch(geometry->m_IndexSet);
    return S_OK;
}

// True if the first `needed` coordinates exist. The count is 64-bit because three times a 32-bit
// primitive count can wrap: 1431655766 triangles would come out as 2 vertices and pass. After a
// true answer the product fits in 32 bits, as m_vertexCount does.
bool XOglDrawAction::CheckVertices(XContainer* geometry, uint64_t needed)
{
    if (needed <= m_vertexCount)
        return true;
    RefuseOnce(geometry, "primitives reach beyond the coordinates");
    return false;
}

namespace {
uint32_t IndexSize(GLenum type)
{
    // Bytes per index. UseIndexSet and UseIndexSet8 set no other types than 16-bit and 8-bit, so
    // two cases are enough.
    return type == GL_UNSIGNED_BYTE ? 1u : 2u;
}
} // namespace

// Has the draw cache examine the primitives and refuses them if lengths, indices or coordinates
// run short; null means do not draw. It relies on SetupIndexedGeoSet having filled the index
// fields and the vertex count for this geometry. The result belongs to the draw cache and is not
// to be freed.
const ZefPreparedIndices* XOglDrawAction::PrepareIndexed(XContainer* geometry, ZefPrimitiveShape shape,
                                                         MFieldBlock* lengths, uint32_t n, const char* fewLengths)
{
    const ZefPreparedIndices& prepared = m_drawCache.Prepare(
        geometry, shape, m_indexPointer != nullptr ? m_indexBlock : nullptr, IndexSize(m_indexType), lengths, n);
    // Tested before the index check, because without enough lengths the number of indices needed
    // is not known.
    if (!prepared.LengthsCover) {
        RefuseOnce(geometry, fewLengths);
        return nullptr;
    }
    if (!prepared.IndicesCover) {
        RefuseOnce(geometry, "primitives reach beyond the index set");
        return nullptr;
    }
    // The coordinates may have changed since the indices were prepared: checked at every draw.
    if (prepared.Used > 0 && prepared.Largest >= m_vertexCount) {
        // With 4 coordinates the largest usable index is 3. A geometry that uses no indices is
        // exempt, since its largest index says nothing.
        RefuseOnce(geometry, "an index lies beyond the coordinates");
        return nullptr;
    }
    return &prepared;
}

// As PrepareIndexed, but for strips and fans that take their vertices one after another. No index
// block is passed, so the check is that the vertices used in total exist.
const ZefPreparedIndices* XOglDrawAction::PrepareConsecutive(XContainer* geometry, ZefPrimitiveShape shape,
                                                             MFieldBlock* lengths, uint32_t n, const char* fewLengths)
{
    const ZefPreparedIndices& prepared = m_drawCache.Prepare(geometry, shape, nullptr, 0, lengths, n);
    if (!prepared.LengthsCover) {
        RefuseOnce(geometry, fewLengths);
        return nullptr;
    }
    return CheckVertices(geometry, prepared.Used) ? &prepared : nullptr;
}

// Notes where and how wide the indices are; nothing is drawn or sent to GL yet. An empty set
// leaves a null pointer, which PrepareIndexed takes as having no index block.
ZefResult XOglDrawAction::UseIndexSet(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* set = static_cast<XIndexSet*>(container);
    self->m_indexType = GL_UNSIGNED_SHORT;
    self->m_indexCount = set->m_Index.GetCount();
    self->m_indexPointer = self->m_indexCount > 0 ? set->m_Index.GetData() : nullptr;
    self->m_indexBlock = set->m_Index.GetBlock();
    return S_OK;
}

ZefResult XOglDrawAction::UseIndexSet8(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* set = static_cast<XIndexSet8*>(container);
    self->m_indexType = GL_UNSIGNED_BYTE;
    self->m_indexCount = set->m_Index.GetCount();
    self->m_indexPointer = self->m_indexCount > 0 ? set->m_Index.GetData() : nullptr;
    self->m_indexBlock = set->m_Index.GetBlock();
    return S_OK;
}

ZefResult XOglDrawAction::UseMultiIndexSet(XAction* action, XContainer* container)
{
    // Separate indexes per array cannot be drawn from shared arrays: the geometry needs converting.
    XOglDrawAction* self = OglDrawActionSelf(action);
    // With pointer and count cleared, the geometry goes on as one without indices, and the
    // handlers' later checks decide about the draw.
    self->RefuseOnce(container, "multi-index sets are not drawable");
    self->m_indexPointer = nullptr;
    self->m_indexCount = 0;
    return S_OK;
}

// Remembers the set for the coordinate and normal handlers that follow in SetUp. An empty set
// counts as none, so such a geometry is drawn unskinned even under a skinned shape.
ZefResult XOglDrawAction::UseWeightSet(XAction* action, XContainer* container)
{
    auto* set = static_cast<XWeightSet*>(container);
    OglDrawActionSelf(action)->m_weightSet = set->m_Weight.GetCount() > 0 ? container : nullptr;
    return S_OK;
}

namespace {
// The weights (and palette indexes) cover count vertices of `influences` each.
bool WeightsCover(XWeightSet* weights, uint32_t count, uint32_t influences)
{
    // 100 vertices with 4 influences need 400 weights, and as many palette indexes if the set is a
    // palette one. The product is 64-bit so that large counts cannot wrap to a small need. Zero
    // influences are refused.
    const uint64_t needed = uint64_t(count) * influences;
    if (influences == 0 || weights->m_Weight.GetCount() < needed)
        return false;
    if (weights->GetClass()->IsDerivedFrom(&XPaletteWeightSet::sClass))
        return static_cast<XPaletteWeightSet*>(weights)->m_Indices.GetCount() >= needed;
    return true;
}
} // namespace

// Sets the vertex array, straight from the set or skinned into a member buffer first. It also
// fixes m_vertexCount, the limit that later checks of colours, normals, texture coordinates and
// primitives are made against.
ZefResult XOglDrawAction::UseCoord3f(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* set = static_cast<XCoord3fSet*>(container);
    const uint32_t count = set->m_Coord.GetCount();
    self->m_cache->WantedArrays[XOglStateCache::kVertexArray] = count > 0;
    self->m_vertexCount = count;
    if (count == 0)
        return S_OK;
    auto* weights = static_cast<XWeightSet*>(self->m_weightSet);
    // Skinning needs both weights and bones. With one of them missing, the coordinates are in the
    // shape's own space and are drawn under the matrix that DrawShape loaded.
    if (weights == nullptr || self->m_bones.empty()) {
        ZefOgl().VertexPointer(3, GL_FLOAT, 0,
                               self->ArrayData(container, set->m_Coord.GetBlock(), count * sizeof(XVector3)));
        return S_OK;
    }
    // Skinned vertices are in the bones' space: they are drawn under the identity.
    const bool palette = weights->GetClass()->IsDerivedFrom(&XPaletteWeightSet::sClass);
    // A palette set says how many bones act on a vertex and names them by index. A plain weight
    // set names none, so it has to hold one weight per vertex for each bone: 10 vertices and 3
    // bones need 30.
    const uint32_t influences = palette ? weights->m_WeightCount : uint32_t(self->m_bones.size());
    // GL reads this memory at the draw call and not here, so the result lives in a member and not
    // in a local. It must not be resized between this point and the draw.
    self->m_skinnedPositions.resize(count);
    // Starts as a failure, so weights that do not cover the vertices end in the refusal below
    // without being read.
    ZefResult skinned = E_INVALIDARG;
    if (WeightsCover(weights, count, influences)) {
        if (palette)
            skinned = ZefSkinPositionsPalette(count, static_cast<XPaletteWeightSet*>(weights)->m_Indices.GetData(),
                                              self->m_bones.data(), self->m_bones.size(), set->m_Coord.GetData(),
                                              int(influences), weights->m_Weight.GetData(),
                                              self->m_skinnedPositions.data(), 12, 12);
        else
            skinned = ZefSkinPositions(count, set->m_Coord.GetData(), int(influences), weights->m_Weight.GetData(),
                                       self->m_bones.data(), self->m_skinnedPositions.data());
    }
    if (ZefFailed(skinned)) {
        self->RefuseOnce(weights, "weights do not fit the skinned coordinates");
        // No vertex array and a count of zero: primitives that need vertices then fail their check
        // and are not drawn, and neither lock nor unlock takes place. The walk itself goes on,
        // hence S_OK.
        self->m_cache->WantedArrays[XOglStateCache::kVertexArray] = 0;
        self->m_vertexCount = 0;
        return S_OK;
    }
    ZefOgl().LoadIdentity();
    // GL now holds the identity while the action's own matrix is unchanged; without the mark,
    // LoadModelView would skip loading it for the next shape.
    self->MarkMatrixChanged();
    ZefOgl().VertexPointer(3, GL_FLOAT, 0, self->ClientData(self->m_skinnedPositions.data()));
    return S_OK;
}

// The stride of 16 bytes steps over whole four-float entries while three components are passed, so
// the fourth float is not sent. There is no skinning here, even under a skinned shape.
ZefResult XOglDrawAction::UseCoord4f(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* set = static_cast<XCoord4fSet*>(container);
    const uint32_t count = set->m_Coord.GetCount();
    self->m_cache->WantedArrays[XOglStateCache::kVertexArray] = count > 0;
    if (count > 0)
        ZefOgl().VertexPointer(
            3, GL_FLOAT, 16,
            self->ArrayData(container, set->m_Coord.GetBlock(), count * sizeof(*set->m_Coord.GetData())));
    self->m_vertexCount = count;
    return S_OK;
}

// One colour for the whole geometry: the array is switched off and the value stored in the cache,
// from where Flush sends it. It stays there after this geometry and also colours later ones that
// bring no colours.
ZefResult XOglDrawAction::UseConstColor(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    const ZefColor4f& colour = static_cast<XConstColorSet*>(container)->m_Color;
    self->m_cache->WantedArrays[XOglStateCache::kColorArray] = 0;
    self->m_cache->Colour[0] = colour.r;
    self->m_cache->Colour[1] = colour.g;
    self->m_cache->Colour[2] = colour.b;
    self->m_cache->Colour[3] = colour.a;
    return S_OK;
}

// Sets the colour array from four floats per entry. The count goes to m_arrayCounts[0], which
// SetUp compares with the coordinates; an empty set turns the array off.
ZefResult XOglDrawAction::UseColor4f(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* set = static_cast<XColor4fSet*>(container);
    const uint32_t count = set->m_Color.GetCount();
    self->m_cache->WantedArrays[XOglStateCache::kColorArray] = count > 0;
    if (count > 0)
        ZefOgl().ColorPointer(
            4, GL_FLOAT, 0,
            self->ArrayData(container, set->m_Color.GetBlock(), count * sizeof(*set->m_Color.GetData())));
    self->m_arrayCounts[0] = count;
    return S_OK;
}

// Same as UseColor4f with one byte per channel; GL maps 0 to 255 onto 0 to 1.
ZefResult XOglDrawAction::UseColor4ub(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* set = static_cast<XColor4ubSet*>(container);
    const uint32_t count = set->m_Color.GetCount();
    self->m_cache->WantedArrays[XOglStateCache::kColorArray] = count > 0;
    if (count > 0)
        ZefOgl().ColorPointer(
            4, GL_UNSIGNED_BYTE, 0,
            self->ArrayData(container, set->m_Color.GetBlock(), count * sizeof(*set->m_Color.GetData())));
    self->m_arrayCounts[0] = count;
    return S_OK;
}

// Sets the normal array, and skins the normals in the same way as UseCoord3f skins positions, so
// that both are in the same space. It relies on the weight set having been dispatched before.
ZefResult XOglDrawAction::UseNormal3f(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* set = static_cast<XNormal3fSet*>(container);
    const uint32_t count = set->m_Normal.GetCount();
    self->m_arrayCounts[1] = count;
    auto* weights = static_cast<XWeightSet*>(self->m_weightSet);
    bool wanted = count > 0;
    const void* normals = nullptr;
    bool skinned = false;
    // From here on the set's own normals are not usable: the positions go out under the identity,
    // and unskinned normals would be lit in the wrong space.
    if (wanted && weights != nullptr && !self->m_bones.empty()) {
        skinned = true;
        // Only palette weights skin normals; other skinned geometry goes without them.
        wanted = false;
        if (weights->GetClass()->IsDerivedFrom(&XPaletteWeightSet::sClass) &&
            WeightsCover(weights, count, weights->m_WeightCount)) {
            // A buffer apart from the skinned positions, since GL reads both during the same draw.
            // If skinning fails, the array is simply left off and the geometry is drawn without
            // normals.
            self->m_skinnedNormals.resize(count);
            wanted = ZefSucceeded(ZefSkinNormalsPalette(
                count, self->m_skinnedNormals.data(), static_cast<XPaletteWeightSet*>(weights)->m_Indices.GetData(),
                self->m_bones.data(), self->m_bones.size(), set->m_Normal.GetData(), int(weights->m_WeightCount),
                weights->m_Weight.GetData(), 12, 12));
            normals = self->m_skinnedNormals.data();
        }
    }
    self->m_cache->WantedArrays[XOglStateCache::kNormalArray] = wanted;
    if (wanted)
        ZefOgl().NormalPointer(
            GL_FLOAT, 0,
            skinned ? self->ClientData(normals)
                    : self->ArrayData(container, set->m_Normal.GetBlock(), count * sizeof(*set->m_Normal.GetData())));
    return S_OK;
}

// Inside a multi-set it feeds the one unit that UseMultiTexCoords selected; alone, it feeds each
// unit in use, so that all texture layers share the coordinates. UnitsInUse must be right before
// this runs.
ZefResult XOglDrawAction::UseTexCoord2f(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    XOglStateCache& c = *self->m_cache;
    auto* set = static_cast<XTexCoord2fSet*>(container);
    const uint32_t count = set->m_TexCoord.GetCount();
    self->m_arrayCounts[2] = count;
    if (self->m_drawFlags & kInMultiTexCoords) {
        const uint32_t unit = c.ActiveClientUnit;
        if (count == 0) {
            c.WantedTargets[unit] &= uint8_t(~XOglStateCache::kTexCoordArray);
            return S_OK;
        }
        ZefOgl().TexCoordPointer(
            2, GL_FLOAT, 0,
            self->ArrayData(container, set->m_TexCoord.GetBlock(), count * sizeof(*set->m_TexCoord.GetData())));
        c.WantedTargets[unit] |= XOglStateCache::kTexCoordArray;
        return S_OK;
    }
    // One set of coordinates serves every layer in use.
    for (uint32_t unit = 0; unit < c.UnitsInUse && unit < c.UnitCount; ++unit) {
        if (count == 0) {
            c.WantedTargets[unit] &= uint8_t(~XOglStateCache::kTexCoordArray);
            continue;
        }
        self->SelectClientUnit(unit);
        ZefOgl().TexCoordPointer(
            2, GL_FLOAT, 0,
            self->ArrayData(container, set->m_TexCoord.GetBlock(), count * sizeof(*set->m_TexCoord.GetData())));
        c.WantedTargets[unit] |= XOglStateCache::kTexCoordArray;
    }
    // Flush and the single-set handlers start from client unit 0, so the loop's selection must not
    // remain.
    self->SelectClientUnit(0);
    return S_OK;
}

// Feeds the selected client unit and no other: the one chosen by UseMultiTexCoords, or unit 0 when
// the set stands alone.
ZefResult XOglDrawAction::UseTexCoord3f(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    XOglStateCache& c = *self->m_cache;
    auto* set = static_cast<XTexCoord3fSet*>(container);
    const uint32_t count = set->m_TexCoord.GetCount();
    const uint32_t unit = c.ActiveClientUnit;
    self->m_arrayCounts[2] = count;
    if (count == 0) {
        c.WantedTargets[unit] &= uint8_t(~XOglStateCache::kTexCoordArray);
        return S_OK;
    }
    ZefOgl().TexCoordPointer(
        3, GL_FLOAT, 0,
        self->ArrayData(container, set->m_TexCoord.GetBlock(), count * sizeof(*set->m_TexCoord.GetData())));
    c.WantedTargets[unit] |= XOglStateCache::kTexCoordArray;
    return S_OK;
}

// Gives member i of the set to unit i, up to the number of units the context has; further members
// are ignored. The flag keeps UseTexCoord2f from spreading a member over all units.
ZefResult XOglDrawAction::UseMultiTexCoords(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* set = static_cast<XMultiTexCoordSet*>(container);
    self->m_drawFlags |= kInMultiTexCoords;
    uint32_t smallest = UINT32_MAX;
    for (uint32_t i = 0; i < set->m_TexCoordSets.GetCount() && i < self->m_cache->UnitCount; ++i) {
        self->SelectClientUnit(i);
        // A part's status does not end the walk here.
        (void)self->Dispatch(set->m_TexCoordSets[i]);
        // The shortest member limits how many vertices can be drawn: members of 100 and 80 entries
        // give 80, and SetUp refuses the coordinates if the geometry has more vertices than that.
        // A set without members counts as 0.
        smallest = std::min(smallest, self->m_arrayCounts[2]);
    }
    self->m_arrayCounts[2] = smallest == UINT32_MAX ? 0 : smallest;
    self->SelectClientUnit(0);
    self->m_drawFlags &= uint8_t(~kInMultiTexCoords);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Primitives

namespace {

// Lines drawn by a line strip of n vertices.
uint32_t LinesOfStrip(uint32_t n)
{
    // A strip of 4 vertices draws 3 lines. Lengths 0 and 1 draw none; without the test, 0 would
    // wrap to a huge unsigned count.
    return n >= 2 ? n - 1 : 0;
}

constexpr const char* kFewStripLengths = "fewer strip lengths than primitives";
constexpr const char* kFewFanLengths = "fewer fan lengths than primitives";

} // namespace

// Opens a primitive handler: it defines self, set and n in the handler's scope and may return from
// it. Set-up goes through the table as XGeoSet, so the shared handler runs for the concrete class.
// S_FALSE, already drawn from a display list, becomes S_OK. On those early returns no arrays are
// locked, so AfterDraw is not needed.
#define ZEF_OGL_SETUP(action, container, type)                                                                         \
    XOglDrawAction* self = OglDrawActionSelf(action);                                                                  \
    auto* set = static_cast<type*>(container);                                                                         \
    {                                                                                                                  \
        const ZefResult setUp = action->DispatchAs(XGeoSet::sClass, container);                                        \
        if (setUp != S_OK)                                                                                             \
            return ZefFailed(setUp) ? setUp : S_OK;                                                                    \
    }                                                                                                                  \
    const uint32_t n = set->m_PrimitiveCount;

// The indexed counterpart: set-up runs as XIndexedGeoSet, which also fills the index fields that
// PrepareIndexed and BeginElements use. It needs the same names free in the handler and returns
// early in the same cases.
#define ZEF_OGL_SETUP_INDEXED(action, container, type)                                                                 \
    XOglDrawAction* self = OglDrawActionSelf(action);                                                                  \
    auto* set = static_cast<type*>(container);                                                                         \
    {                                                                                                                  \
        const ZefResult setUp = action->DispatchAs(XIndexedGeoSet::sClass, container);                                 \
        if (setUp != S_OK)                                                                                             \
            return ZefFailed(setUp) ? setUp : S_OK;                                                                    \
    }                                                                                                                  \
    const uint32_t n = set->m_PrimitiveCount;

// The pattern the handlers below share: set up the arrays, check the counts, flush, draw, count,
// unlock. The check stands between set-up and flush because the vertex count is known only after
// set-up; a refusal still returns S_OK so that the traversal goes on.
ZefResult XOglDrawAction::DrawPoints(XAction* action, XContainer* container)
{
    ZEF_OGL_SETUP(action, container, XPointSet)
    if (self->CheckVertices(set, n)) {
        self->Flush();
        ZefOgl().DrawArrays(GL_POINTS, 0, GLsizei(n));
        self->CountDraw(n);
    }
    self->AfterDraw();
    return S_OK;
}

ZefResult XOglDrawAction::DrawLines(XAction* action, XContainer* container)
{
    ZEF_OGL_SETUP(action, container, XLineSet)
    if (self->CheckVertices(set, 2ull * n)) {
        self->Flush();
        // 2 * n cannot wrap here: the 64-bit check above has shown that so many vertices exist.
        ZefOgl().DrawArrays(GL_LINES, 0, GLsizei(2 * n));
        self->CountDraw(n);
    }
    self->AfterDraw();
    return S_OK;
}

// Takes its vertices three at a time in array order, so vertex 3i starts triangle i; leftover
// vertices are not drawn.
ZefResult XOglDrawAction::DrawTriangles(XAction* action, XContainer* container)
{
    ZEF_OGL_SETUP(action, container, XTriangleSet)
    if (self->CheckVertices(set, 3ull * n)) {
        self->Flush();
        ZefOgl().DrawArrays(GL_TRIANGLES, 0, GLsizei(3 * n));
        self->CountDraw(n);
    }
    self->AfterDraw();
    return S_OK;
}

// Strips are not sent to GL one by one: the draw cache turns them into a single triangle list, so
// many short strips cost one call. The vertices are still read from the arrays that SetUp
// prepared.
ZefResult XOglDrawAction::DrawTriangleStrips(XAction* action, XContainer* container)
{
    ZEF_OGL_SETUP(action, container, XTriangleStripSet)
    if (const ZefPreparedIndices* prepared = self->PrepareConsecutive(
            set, ZefPrimitiveShape::TriangleStrips, set->m_StripLength.GetBlock(), n, kFewStripLengths)) {
        self->Flush();
        self->DrawTriangleList(set, *prepared);
    }
    self->AfterDraw();
    return S_OK;
}

ZefResult XOglDrawAction::DrawLineStrips(XAction* action, XContainer* container)
{
    ZEF_OGL_SETUP(action, container, XLineStripSet)
    if (self->PrepareConsecutive(set, ZefPrimitiveShape::LineStrips, set->m_StripLength.GetBlock(), n,
                                 kFewStripLengths) != nullptr) {
        self->Flush();
        // Strips lie one after another in the arrays. Lengths 4 and 3 start at vertices 0 and 4
        // and count 3 and 2 lines, in two draw calls. PrepareConsecutive has already checked that
        // the sum of the lengths fits.
        GLint first = 0;
        for (uint32_t i = 0; i < n; ++i) {
            ZefOgl().DrawArrays(GL_LINE_STRIP, first, set->m_StripLength[i]);
            first += set->m_StripLength[i];
            self->CountDraw(LinesOfStrip(set->m_StripLength[i]));
        }
    }
    self->AfterDraw();
    return S_OK;
}

// Handled like triangle strips, with the fan lengths deciding where a new centre vertex begins.
ZefResult XOglDrawAction::DrawTriangleFans(XAction* action, XContainer* container)
{
    ZEF_OGL_SETUP(action, container, XTriangleFanSet)
    if (const ZefPreparedIndices* prepared = self->PrepareConsecutive(set, ZefPrimitiveShape::TriangleFans,
                                                                      set->m_FanLength.GetBlock(), n, kFewFanLengths)) {
        self->Flush();
        self->DrawTriangleList(set, *prepared);
    }
    self->AfterDraw();
    return S_OK;
}

ZefResult XOglDrawAction::DrawIndexedPoints(XAction* action, XContainer* container)
{
    ZEF_OGL_SETUP_INDEXED(action, container, XIndexedPointSet)
    if (self->PrepareIndexed(set, ZefPrimitiveShape::Points, nullptr, n) != nullptr) {
        self->Flush();
        // The arguments are evaluated before the call, so BeginElements has bound the element
        // buffer, if there is one, by the time GL reads the pointer. EndElements must follow
        // before other indices are drawn.
        ZefOgl().DrawElements(GL_POINTS, GLsizei(n), self->m_indexType, self->BeginElements(set));
        self->EndElements();
        self->CountDraw(n);
    }
    self->AfterDraw();
    return S_OK;
}

ZefResult XOglDrawAction::DrawIndexedLines(XAction* action, XContainer* container)
{
    ZEF_OGL_SETUP_INDEXED(action, container, XIndexedLineSet)
    if (self->PrepareIndexed(set, ZefPrimitiveShape::Lines, nullptr, n) != nullptr) {
        self->Flush();
        // Two indices per line; PrepareIndexed was given the same shape and count and has checked
        // that they exist.
        ZefOgl().DrawElements(GL_LINES, GLsizei(2 * n), self->m_indexType, self->BeginElements(set));
        self->EndElements();
        self->CountDraw(n);
    }
    self->AfterDraw();
    return S_OK;
}

ZefResult XOglDrawAction::DrawIndexedLineStrips(XAction* action, XContainer* container)
{
    ZEF_OGL_SETUP_INDEXED(action, container, XIndexedLineStripSet)
    if (self->PrepareIndexed(set, ZefPrimitiveShape::LineStrips, set->m_StripLength.GetBlock(), n, kFewStripLengths) !=
        nullptr) {
        self->Flush();
        // From a buffer the pointer is an offset into it.
        const uintptr_t base = reinterpret_cast<uintptr_t>(self->BeginElements(set));
        // Counted in bytes and not in indices. With 16-bit indices, strips of 4 and 3 begin at
        // offsets 0 and 8; with 8-bit ones at 0 and 4. The same sum works for a client address and
        // for a buffer offset, where base is 0.
        size_t offset = 0;
        for (uint32_t i = 0; i < n; ++i) {
            ZefOgl().DrawElements(GL_LINE_STRIP, set->m_StripLength[i], self->m_indexType,
                                  reinterpret_cast<const void*>(base + offset));
            offset += set->m_StripLength[i] * IndexSize(self->m_indexType);
            self->CountDraw(LinesOfStrip(set->m_StripLength[i]));
        }
        self->EndElements();
    }
    self->AfterDraw();
    return S_OK;
}

ZefResult XOglDrawAction::DrawIndexedTriangles(XAction* action, XContainer* container)
{
    // Counted before set-up, so sets drawn from a display list and refused ones are included.
    // PostApply publishes the total as m_lastIndexedSetCount.
    OglDrawActionSelf(action)->m_indexedSetCount += 1;
    ZEF_OGL_SETUP_INDEXED(action, container, XIndexedTriangleSet)
    if (self->PrepareIndexed(set, ZefPrimitiveShape::Triangles, nullptr, n) != nullptr) {
        self->Flush();
        ZefOgl().DrawElements(GL_TRIANGLES, GLsizei(3 * n), self->m_indexType, self->BeginElements(set));
        self->EndElements();
        self->CountDraw(n);
    }
    self->AfterDraw();
    return S_OK;
}

ZefResult XOglDrawAction::DrawIndexedTriangleStrips(XAction* action, XContainer* container)
{
    ZEF_OGL_SETUP_INDEXED(action, container, XIndexedTriangleStripSet)
    if (set->m_StripLength.GetCount() != n) {
        // A mismatch alone does not stop the draw. PrepareIndexed refuses when there are too few
        // lengths, while surplus lengths are just reported. The message is not limited to once per
        // object, so it comes back at each draw.
        ZefReportErrorF("ZefOglDrawIndexedTriangleStripSet: Number of strips (%u) does not match the number of "
                        "primitives (%u).\r\n",
                        set->m_StripLength.GetCount(), n);
        // The geometry has no name in the message, so the group being drawn is given to help find
        // it; outside a group there is none to name.
        if (XGroup* group = self->GetCurrentGroup())
            ZefReportErrorF("\tCurrent Group = %s\r\n", group->m_Name.c_str());
    }
    if (const ZefPreparedIndices* prepared = self->PrepareIndexed(set, ZefPrimitiveShape::TriangleStrips,
                                                                  set->m_StripLength.GetBlock(), n, kFewStripLengths)) {
        self->Flush();
        // The prepared list already has the index set's values worked in, so the original indices
        // and m_indexType play no part in this call.
        self->DrawTriangleList(set, *prepared);
    }
    self->AfterDraw();
    return S_OK;
}

// Same path as the indexed strips, without the report about differing counts; too few fan lengths
// end in a refusal.
ZefResult XOglDrawAction::DrawIndexedTriangleFans(XAction* action, XContainer* container)
{
    ZEF_OGL_SETUP_INDEXED(action, container, XIndexedTriangleFanSet)
    if (const ZefPreparedIndices* prepared = self->PrepareIndexed(set, ZefPrimitiveShape::TriangleFans,
                                                                  set->m_FanLength.GetBlock(), n, kFewFanLengths)) {
        self->Flush();
        self->DrawTriangleList(set, *prepared);
    }
    self->AfterDraw();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Render attributes

ZefResult XOglDrawAction::ApplyShadeMode(XAction*, XContainer* container)
{
    // A value that is neither flat nor smooth leaves GL's current shade model in force.
    const uint32_t mode = static_cast<XShadeMode*>(container)->m_ShadeMode;
    if (mode == kShadeModeFlat)
        ZefOgl().ShadeModel(GL_FLAT);
    else if (mode == kShadeModeSmooth)
        ZefOgl().ShadeModel(GL_SMOOTH);
    return S_OK;
}

// The action's own switch overrides the attribute, so a cull face met while culling is disabled
// does not turn it back on.
ZefResult XOglDrawAction::ApplyCullFace(XAction* action, XContainer* container)
{
    const uint32_t mode = static_cast<XCullFace*>(container)->m_CullMode;
    const XOglApi& gl = ZefOgl();
    if (mode == kCullModeOff || OglDrawActionSelf(action)->m_cullingDisabled) {
        gl.Disable(GL_CULL_FACE);
        return S_OK;
    }
    gl.Enable(GL_CULL_FACE);
    // The face named is the one thrown away. Modes other than the two front ones cull back faces,
    // unknown values included.
    gl.CullFace(mode == kCullModeFront || mode == kCullModeForceFront ? GL_FRONT : GL_BACK);
    return S_OK;
}

ZefResult XOglDrawAction::ApplyFillMode(XAction* action, XContainer* container)
{
    // Values 0 and 3 both fill, and larger values are treated as 3. Wireframe wins over the
    // attribute, so shapes with a fill mode of their own are drawn as lines too.
    static constexpr GLenum kModes[] = {GL_FILL, GL_POINT, GL_LINE, GL_FILL};
    const uint32_t mode = static_cast<XFillMode*>(container)->m_FillMode;
    ZefOgl().PolygonMode(GL_FRONT_AND_BACK,
                         OglDrawActionSelf(action)->m_wireframe ? GL_LINE : kModes[mode < 4 ? mode : 3]);
    return S_OK;
}

ZefResult XOglDrawAction::ApplyPointSize(XAction*, XContainer* container)
{
    ZefOgl().PointSize(static_cast<XPointSize*>(container)->m_PointSize);
    return S_OK;
}

ZefResult XOglDrawAction::ApplyLineWidth(XAction*, XContainer* container)
{
    ZefOgl().LineWidth(static_cast<XLineWidth*>(container)->m_LineWidth);
    return S_OK;
}

ZefResult XOglDrawAction::ApplyLineStipple(XAction*, XContainer* container)
{
    auto* stipple = static_cast<XLineStipple*>(container);
    ZefOgl().LineStipple(stipple->m_RepeatFactor, stipple->m_Pattern);
    return S_OK;
}

// Sends the material's own colours, then decides which of them follows the vertex colour. GL can
// track one such mode at a time, so the first match in the order ambient, diffuse, specular,
// emissive is used; ambient and diffuse together have a combined mode.
ZefResult XOglDrawAction::ApplyMaterial(XAction*, XContainer* container)
{
    auto* m = static_cast<XMaterial*>(container);
    const XOglApi& gl = ZefOgl();
    gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, m->m_Power);
    // GL reads four consecutive floats from this address, so the colour's r, g, b and a must stay
    // adjacent and in that order.
    gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m->m_Diffuse.r);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m->m_Ambient.r);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &m->m_Specular.r);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m->m_Emissive.r);
    GLenum mode;
    if (m->m_AmbientSource != kMaterialColorSourceMaterial)
        mode = m->m_DiffuseSource != kMaterialColorSourceMaterial ? GL_AMBIENT_AND_DIFFUSE : GL_AMBIENT;
    else if (m->m_DiffuseSource != kMaterialColorSourceMaterial)
        mode = GL_DIFFUSE;
    else if (m->m_SpecularSource != kMaterialColorSourceMaterial)
        mode = GL_SPECULAR;
    else if (m->m_EmissiveSource != kMaterialColorSourceMaterial)
        mode = GL_EMISSION;
    else {
        // No colour comes from the vertices, so tracking must be off, or the current colour would
        // go on overwriting the material set above.
        gl.Disable(GL_COLOR_MATERIAL);
        return S_OK;
    }
    // The mode is set before tracking is enabled: once enabled, the current colour is copied at
    // once into whatever property the mode names, and an old mode would spoil a property that was
    // just set.
    gl.ColorMaterial(GL_FRONT_AND_BACK, mode);
    gl.Enable(GL_COLOR_MATERIAL);
    return S_OK;
}

// When the test is off, function and reference value stay as they were in GL; they are sent again
// whenever a test is switched on.
ZefResult XOglDrawAction::ApplyAlphaTest(XAction*, XContainer* container)
{
    auto* test = static_cast<XAlphaTest*>(container);
    if (test->m_Enable) {
        ZefOgl().Enable(GL_ALPHA_TEST);
        ZefOgl().AlphaFunc(CompareFunctionOf(test->m_CompareFunction), test->m_RefValue);
    } else {
        ZefOgl().Disable(GL_ALPHA_TEST);
    }
    return S_OK;
}

ZefResult XOglDrawAction::ApplyStencilTest(XAction*, XContainer* container)
{
    auto* test = static_cast<XStencilTest*>(container);
    const XOglApi& gl = ZefOgl();
    if (test->m_Enable) {
        gl.Enable(GL_STENCIL_TEST);
        // The reference value and the stored one are both masked with the test mask before they
        // are compared.
        gl.StencilFunc(CompareFunctionOf(test->m_CompareFunction), test->m_RefValue, test->m_TestMask);
        // The three operations are, in order, for a failed stencil test, for a passed one with
        // failed depth test, and for both passed.
        gl.StencilOp(StencilOpOf(test->m_FailOp), StencilOpOf(test->m_DepthFailOp), StencilOpOf(test->m_DepthPassOp));
    } else {
        gl.Disable(GL_STENCIL_TEST);
        gl.GetError();
    }
    return S_OK;
}

// Depth function and range travel with the test. Disabling leaves both untouched; note that GL
// also writes no depth while the test is disabled, whatever ApplyDepthWrite has set.
ZefResult XOglDrawAction::ApplyDepthTest(XAction*, XContainer* container)
{
    auto* test = static_cast<XDepthTest*>(container);
    const XOglApi& gl = ZefOgl();
    if (test->m_Enable) {
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(CompareFunctionOf(test->m_CompareFunction));
        gl.DepthRange(test->m_NearZ, test->m_FarZ);
    } else {
        gl.Disable(GL_DEPTH_TEST);
    }
    return S_OK;
}

ZefResult XOglDrawAction::ApplyDepthWrite(XAction*, XContainer* container)
{
    // A mask set to false also keeps glClear from clearing the depth buffer, so it matters beyond
    // the shapes drawn under it.
    ZefOgl().DepthMask(static_cast<XZBufferWriteEnable*>(container)->m_Enable ? GL_TRUE : GL_FALSE);
    return S_OK;
}

ZefResult XOglDrawAction::ApplyColorWrite(XAction*, XContainer* container)
{
    auto* mask = static_cast<XColorWriteMask*>(container);
    auto on = [](bool channel) { return channel ? GL_TRUE : GL_FALSE; };
    ZefOgl().ColorMask(on(mask->m_Red), on(mask->m_Green), on(mask->m_Blue), on(mask->m_Alpha));
    return S_OK;
}

// Switches lighting as a whole and sets the light model; the single lights are set up in
// SetupLights and DrawLightScope. Switching off returns early and leaves the model as it was.
ZefResult XOglDrawAction::ApplyLighting(XAction*, XContainer* container)
{
    auto* lighting = static_cast<XLightingEnable*>(container);
    const XOglApi& gl = ZefOgl();
    if (!lighting->m_Enable) {
        gl.Disable(GL_LIGHTING);
        return S_OK;
    }
    gl.Enable(GL_LIGHTING);
    gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, lighting->m_TwoSided);
    gl.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, lighting->m_LocalViewer);
    gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, &lighting->m_AmbientColor.r);
    // A value that is neither never nor always leaves the normalising of normals as GL has it.
    if (lighting->m_Normalize == kNormalizeNever)
        gl.Disable(GL_NORMALIZE);
    else if (lighting->m_Normalize == kNormalizeAlways)
        gl.Enable(GL_NORMALIZE);
    return S_OK;
}

ZefResult XOglDrawAction::ApplyBlendMode(XAction*, XContainer* container)
{
    auto* blend = static_cast<XBlendModeGL*>(container);
    const uint32_t s = blend->m_SourceFactor;
    const uint32_t d = blend->m_DestFactor;
    const XOglApi& gl = ZefOgl();
    const XOglCaps& caps = ZefOglCaps();
    // A factor of minus one does not exist in GL, so it is expressed as a subtraction with factor
    // one. This needs the equation extension; without it blending is switched off and the shape is
    // drawn opaque.
    if (s == kBlendFactorMinusOne || d == kBlendFactorMinusOne) {
        if (caps.BlendMinMax && caps.BlendSubtract && gl.BlendEquationEXT != nullptr) {
            gl.Enable(GL_BLEND);
            if (s == kBlendFactorMinusOne) {
                gl.BlendFunc(GL_ONE, BlendFactorOf(d));
                // Reverse subtract gives destination times d minus source. With d as GL_ONE, a
                // source of 0.25 over 0.75 leaves 0.5; results below zero are clamped in ordinary
                // colour buffers.
                gl.BlendEquationEXT(GL_FUNC_REVERSE_SUBTRACT_EXT);
            } else {
                gl.BlendFunc(BlendFactorOf(s), GL_ONE);
                // The other way round: source times s minus destination.
                gl.BlendEquationEXT(GL_FUNC_SUBTRACT_EXT);
            }
        } else {
            gl.Disable(GL_BLEND);
        }
    } else if (s != kBlendFactorOne || d != kBlendFactorZero) {
        gl.Enable(GL_BLEND);
        // An earlier subtracting blend may have left its equation in GL, so addition is put back
        // before an ordinary blend. The capability tested is one that the subtracting branch also
        // requires.
        if (caps.BlendMinMax && gl.BlendEquationEXT != nullptr)
            gl.BlendEquationEXT(GL_FUNC_ADD_EXT);
        gl.BlendFunc(BlendFactorOf(s), BlendFactorOf(d));
    } else {
        // Source times one plus destination times zero is the source itself, so blending can be
        // off with the same picture.
        gl.Disable(GL_BLEND);
    }
    return S_OK;
}

ZefResult XOglDrawAction::ApplyPolygonOffset(XAction*, XContainer* container)
{
    auto* offset = static_cast<XPolygonOffset*>(container);
    ZefOgl().Enable(GL_POLYGON_OFFSET_FILL);
    ZefOgl().PolygonOffset(offset->m_ZSlopeScale, offset->m_ZOffset);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Lights

namespace {
GLint MaxLights()
{
    // GL guarantees at least 8 lights; that value also stands if the query writes nothing.
    GLint count = 8;
    ZefOgl().GetIntegerv(GL_MAX_LIGHTS, &count);
    return count;
}
} // namespace

// Gives out the next free light and counts it. Callers must have compared m_lightsUsed with
// MaxLights first, because no limit is checked here.
void XOglDrawAction::TakeLightNumber(GLenum* light)
{
    *light = GL_LIGHT0 + m_lightsUsed;
    ++m_lightsUsed;
    // The high water remembers how far lights may be enabled in GL, also after m_lightsUsed has
    // been set back for the next scope.
    m_lightsHighWater = std::max(m_lightsHighWater, m_lightsUsed);
}

// Example: two scene lights and a scope with three use numbers 0 to 4. If the next scope has one
// light, m_lightsUsed is 3 and the high water 5, so lights 3 and 4 are disabled and the high water
// drops to 3.
void XOglDrawAction::CleanUpLights()
{
    // Every number taken since the last clean-up and not in use now goes off; the numbers in
    // use stay the high water, so that a later, smaller light scope turns them off too.
    const uint32_t end = std::min<uint32_t>(m_lightsHighWater, uint32_t(std::max(MaxLights(), 0)));
    for (uint32_t i = m_lightsUsed; i < end; ++i)
        ZefOgl().Disable(GL_LIGHT0 + i);
    m_lightsHighWater = m_lightsUsed;
}

// The node's colours have three components; GL wants four, so alpha is filled with 1.
void XOglDrawAction::SetLightColours(GLenum light, XContainer* node)
{
    auto* l = static_cast<XLight*>(node);
    const GLfloat ambient[4] = {l->m_AmbientColor.x, l->m_AmbientColor.y, l->m_AmbientColor.z, 1.0f};
    const GLfloat diffuse[4] = {l->m_DiffuseColor.x, l->m_DiffuseColor.y, l->m_DiffuseColor.z, 1.0f};
    const GLfloat specular[4] = {l->m_SpecularColor.x, l->m_SpecularColor.y, l->m_SpecularColor.z, 1.0f};
    ZefOgl().Lightfv(light, GL_AMBIENT, ambient);
    ZefOgl().Lightfv(light, GL_DIFFUSE, diffuse);
    ZefOgl().Lightfv(light, GL_SPECULAR, specular);
}

namespace {

// A scoped light met outside a scope keeps the matrix it will be lit under; true when so.
bool DeferScoped(XOglDrawAction* self, XLight* light)
{
    // A light that is not scoped, or one being set up by its scope, goes on to be set up now.
    // DrawLightScope sets the flag tested here.
    if (!light->m_Scoped || (self->GetFlags8() & XOglDrawAction::kInLightScope))
        return false;
    // The matrix in force during SetupLights includes the light's world matrix. The scope works
    // under a different matrix later, so it is kept in the light itself until then.
    light->m_CapturedTransform = self->GetModelViewMatrix();
    return true;
}
} // namespace

// Sets up the scene's lights before the drawing. The current model-view matrix must be the view
// matrix when this is called: each light is dispatched under view times its world matrix and the
// view is put back at the end. Scoped lights take no number here but capture their matrix.
ZefResult XOglDrawAction::SetupLights(XScene* scene)
{
    if (scene == nullptr)
        return E_INVALIDARG;
    RefreshHandlers();
    // A copy, because the loop overwrites the action's matrix for each light and the original is
    // needed for all of them and for the restore.
    const XMatrix4 view = GetModelViewMatrix();
    // The light handlers do nothing without kSettingUpLights, which keeps lights met in the
    // ordinary traversal from being set up again. The scope flag must be off so that scoped lights
    // are deferred.
    m_drawFlags = uint8_t((m_drawFlags | kSettingUpLights) & ~kInLightScope);
    m_lightsUsed = 0;
    for (uint32_t i = 0; i < scene->GetCount(XScene::kLights); ++i) {
        XNode* light = nullptr;
        uint32_t root = 0;
        const XMatrix43* world = nullptr;
        // A light that cannot be fetched, or has no world matrix, is left out without stopping the
        // others or failing the call.
        if (ZefFailed(scene->GetAt(XScene::kLights, i, &light, &root)) ||
            ZefFailed(scene->GetWorldMatrix(XScene::kLights, light, root, &world)))
            continue;
        XMatrix4 modelView;
        XMatrix4::MultiplyMatrix43(view, *world, modelView);
        SetModelViewMatrix(modelView);
        // A part's status does not end the walk here.
        (void)Dispatch(light);
    }
    m_drawFlags &= uint8_t(~kSettingUpLights);
    // Remembered as the first number free for light scopes: with 3 scene lights, a scope's own
    // begin at GL_LIGHT3.
    m_lightsInScene = m_lightsUsed;
    CleanUpLights();
    SetModelViewMatrix(view);
    return S_OK;
}

// Replaces the lights of the previous scope with this scope's, while the scene's own stay on. It
// depends on SetupLights having run before, for m_lightsInScene and for the matrices its scoped
// lights captured.
ZefResult XOglDrawAction::DrawLightScope(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* scope = static_cast<XLightScope*>(container);
    self->m_drawFlags |= kSettingUpLights | kInLightScope;
    // Counting restarts right after the scene's lights, so successive scopes reuse the same
    // numbers instead of using up more.
    self->m_lightsUsed = self->m_lightsInScene;
    const XMatrix4 saved = self->GetModelViewMatrix();
    // Lights in the scope that are not scoped themselves are placed by the action's matrix, so the
    // scope's view matrix stands in for it. The scoped directional and point lights use their
    // captured matrix instead.
    self->SetModelViewMatrix(scope->m_ViewMatrix);
    // A part's status does not end the walk here.
    for (uint32_t i = 0; i < scope->m_Lights.GetCount(); ++i)
        (void)self->Dispatch(scope->m_Lights[i]);
    self->SetModelViewMatrix(saved);
    self->m_drawFlags &= uint8_t(~(kSettingUpLights | kInLightScope));
    // After the count is final: turns off numbers that a larger scope before this one had used and
    // this one did not.
    self->CleanUpLights();
    return S_OK;
}

ZefResult XOglDrawAction::SetupDirectionalLight(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* light = static_cast<XDirectionalLight*>(container);
    // A light switched off lights nothing and takes no number.
    if (!(self->m_drawFlags & kSettingUpLights) || !light->m_Enable || DeferScoped(self, light))
        return S_OK;
    // Lights beyond GL's limit are skipped without a message; the order in the scene or scope
    // decides which ones get a number.
    if (self->m_lightsUsed >= MaxLights())
        return S_OK;
    const XOglApi& gl = ZefOgl();
    GLfloat position[4];
    const bool scoped = light->m_Scoped;
    const XMatrix4 saved = self->GetModelViewMatrix();
    if (scoped) {
        XVector3 direction;
        // Brings the direction into eye space with the matrix captured in SetupLights, so it can
        // be given to GL under the identity below.
        direction.TransformNormal4(light->m_Direction, light->m_CapturedTransform);
        const float length =
            std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        // A scaled matrix changes the length, so the direction is made a unit vector again. One of
        // zero length stays zero instead of being divided by zero.
        if (length > 0.0f)
            direction *= 1.0f / length;
        // The node stores where the light shines to; GL wants where it comes from. A light shining
        // down, (0, -1, 0), is given as (0, 1, 0).
        position[0] = -direction.x;
        position[1] = -direction.y;
        position[2] = -direction.z;
        gl.LoadIdentity();
        self->MarkMatrixChanged();
    } else {
        XMatrix4 rotation = saved;
        // Elements 12 to 14 hold the translation. A direction is not moved by the viewer's
        // position, so only the rotation part is kept for turning it into eye space.
        rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
        gl.LoadMatrixf(rotation.m);
        // GL now holds the rotation alone, which must not be taken for the shape matrix later.
        self->MarkMatrixChanged();
        position[0] = -light->m_Direction.x;
        position[1] = -light->m_Direction.y;
        position[2] = -light->m_Direction.z;
    }
    // A fourth component of zero makes GL treat the position as a direction, a light infinitely
    // far away without attenuation.
    position[3] = 0.0f;
    GLenum number;
    self->TakeLightNumber(&number);
    self->SetLightColours(number, light);
    // GL transforms the position by the model-view matrix in force at this call, so the matrix
    // loads above have to come first; later matrix changes do not move the light.
    gl.Lightfv(number, GL_POSITION, position);
    gl.Enable(number);
    return S_OK;
}

ZefResult XOglDrawAction::SetupPointLight(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* light = static_cast<XPointLight*>(container);
    // DeferScoped stands last because it also stores the matrix: it is reached only during light
    // set-up and for a light that is on, and captures nothing otherwise.
    if (!(self->m_drawFlags & kSettingUpLights) || !light->m_Enable || DeferScoped(self, light))
        return S_OK;
    if (self->m_lightsUsed >= MaxLights())
        return S_OK;
    const XOglApi& gl = ZefOgl();
    if (light->m_Scoped) {
        // In a scope the action's matrix belongs to the scope, so the light is placed with the one
        // captured earlier. It is loaded directly, past LoadModelView, and therefore marked as
        // changed.
        gl.LoadMatrixf(light->m_CapturedTransform.m);
        self->MarkMatrixChanged();
    } else {
        self->LoadModelView();
    }
    GLenum number;
    self->TakeLightNumber(&number);
    self->SetLightColours(number, light);
    // The fourth component of 1 makes this a place and not a direction, so the attenuation below
    // applies.
    const GLfloat position[4] = {light->m_Position.x, light->m_Position.y, light->m_Position.z, 1.0f};
    gl.Lightfv(number, GL_POSITION, position);
    // GL divides the light by constant + linear d + quadratic d^2 at distance d. With 1, 0 and
    // 0.25, a vertex at distance 2 gets 1 / (1 + 0 + 1), half the light.
    gl.Lightf(number, GL_CONSTANT_ATTENUATION, light->m_ConstantAttenuation);
    gl.Lightf(number, GL_LINEAR_ATTENUATION, light->m_LinearAttenuation);
    gl.Lightf(number, GL_QUADRATIC_ATTENUATION, light->m_QuadraticAttenuation);
    gl.Enable(number);
    return S_OK;
}

// Placed under the action's current matrix in every case: a spot light is not deferred to its
// scope the way directional and point lights are.
ZefResult XOglDrawAction::SetupSpotLight(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    auto* light = static_cast<XSpotLight*>(container);
    if (!(self->m_drawFlags & kSettingUpLights) || !light->m_Enable)
        return S_OK;
    if (self->m_lightsUsed >= MaxLights())
        return S_OK;
    const XOglApi& gl = ZefOgl();
    self->LoadModelView();
    GLenum number;
    self->TakeLightNumber(&number);
    self->SetLightColours(number, light);
    const GLfloat position[4] = {light->m_Position.x, light->m_Position.y, light->m_Position.z, 1.0f};
    gl.Lightfv(number, GL_POSITION, position);
    gl.Lightf(number, GL_CONSTANT_ATTENUATION, light->m_ConstantAttenuation);
    gl.Lightf(number, GL_LINEAR_ATTENUATION, light->m_LinearAttenuation);
    gl.Lightf(number, GL_QUADRATIC_ATTENUATION, light->m_QuadraticAttenuation);
    const GLfloat direction[3] = {light->m_Direction.x, light->m_Direction.y, light->m_Direction.z};
    // Not negated, unlike the directional light's: GL takes the direction in which the spot
    // shines, and turns it by the matrix in force at this call.
    gl.Lightfv(number, GL_SPOT_DIRECTION, direction);
    gl.Enable(number);
    return S_OK;
}

ZefResult XOglDrawAction::SetupOglSpotLight(XAction* action, XContainer* container)
{
    XOglDrawAction* self = OglDrawActionSelf(action);
    // The number the light will get if it is accepted. Comparing it after the call tells whether
    // SetupSpotLight took one, since its status is S_OK in both cases.
    const uint8_t before = self->m_lightsUsed;
    // The spot light's own set-up; a light it cannot take stays off.
    (void)SetupSpotLight(action, container);
    if (self->m_lightsUsed == before)
        return S_OK;
    auto* light = static_cast<XOglSpotLight*>(container);
    // Lights are numbered in order, so the light just taken is the one whose number equals the
    // count from before the call.
    const GLenum number = GL_LIGHT0 + before;
    ZefOgl().Lightf(number, GL_SPOT_EXPONENT, light->m_Exponent);
    // GL accepts a cutoff from 0 to 90 degrees, or 180 for light in all directions. Setting it
    // after the light was enabled does no harm, because nothing is drawn in between.
    ZefOgl().Lightf(number, GL_SPOT_CUTOFF, light->m_Cutoff);
    return S_OK;
}
