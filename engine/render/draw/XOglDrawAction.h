#pragma once
// XOglDrawAction: draws the cull-sort's draw stream (and any other subgraph it is applied to)
// with OpenGL. Handlers set up vertex arrays from the geometry's data sets, say which client
// arrays, texture targets and colour they want, and issue the draw calls; the state cache of the
// current context turns wants into OpenGL calls only when something changed. Render attributes
// reach OpenGL through the state manager, so only changed slots are sent.
//
// Data from files is checked before it is drawn: indexes beyond the vertex arrays, primitive
// counts beyond the arrays and image levels beyond the pixel bytes are refused with one log line
// per object, and nothing is drawn from outside an array. What the checks of a set's indices
// find is kept with the set's fans and strips as triangle lists, and unchanged vertex and index
// data goes into buffer objects where the context offers them (XOglDrawCache.h).
#include "engine/render/draw/XOglDebugViews.h"
#include "engine/render/draw/XOglDrawCache.h"
#include "engine/render/gl/XOglApi.h"
#include "engine/render/gl/XOglStateCache.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XDrawAction.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

class MFieldBlock;
class XGeoSet;
class XImage;
class XOglApiResourceManager;
class XMultiTexFont;
class XScene;
class XShader;
class XTextureStage;

class XOglDrawAction : public XDrawAction
{
    ZEF_DECLARE_CLASS(XOglDrawAction, XDrawAction, "{685BF5C0-9CEE-4912-B91C-753C3D9E40CC}")
public:
    // Flags bits.
    static constexpr uint8_t kDrawing = 0x01;
    static constexpr uint8_t kInMultiTexture = 0x04;
    static constexpr uint8_t kInMultiTexCoords = 0x08;
    static constexpr uint8_t kSettingUpLights = 0x10;
    static constexpr uint8_t kInLightScope = 0x20;

    XOglDrawAction();
    ~XOglDrawAction() override;

    ZefResult Apply(XContainer* container) override;
    ZefResult PreApply(XContainer* container) override;
    ZefResult PostApply(XContainer* container) override;
    ZefResult SetScratchSize(uint32_t bytes);
    // Sets up every light gathered in the scene under its world matrix and the current view; the
    // lights no longer used go off.
    ZefResult SetupLights(XScene* scene);

    uint32_t GetTriangleCount() const { return m_triangleCount; }
    // The draw calls made in this traversal (each costs the GL its state checks).
    uint32_t GetDrawCallCount() const { return m_drawCallCount; }
    // Collision triangles drawn in this traversal (the debug view's; not in GetTriangleCount).
    uint32_t GetDebugTriangleCount() const { return m_debugTriangleCount; }
    // The key added to a geometry's identity by the colour-by-geometry view while a group's
    // subtree is drawn.
    int32_t GetGroupKey() const { return m_groupKey; }
    uint32_t GetLastIndexedSetCount() const { return m_lastIndexedSetCount; }
    bool IsWireframe() const { return m_wireframe; }
    void SetWireframe(bool on);
    bool IsCullingDisabled() const { return m_cullingDisabled; }
    void SetCullingDisabled(bool on);
    uint8_t GetFlags8() const { return m_drawFlags; }

    // The debug views (see XOglDebugViews.h).
    void SetShowBoundSpheres(bool on) { m_debugViews.SetShowBoundSpheres(on); }
    bool GetShowBoundSpheres() const { return m_debugViews.GetShowBoundSpheres(); }
    ZefResult SetShowMipLevels(bool on) { return m_debugViews.SetShowMipLevels(this, on); }
    bool GetShowMipLevels() const { return m_debugViews.GetShowMipLevels(); }
    ZefResult SetColourByShader(bool on) { return m_debugViews.SetColourByShader(this, on); }
    bool GetColourByShader() const { return m_debugViews.GetColourByShader(); }
    ZefResult SetColourByGeometry(bool on) { return m_debugViews.SetColourByGeometry(this, on); }
    bool GetColourByGeometry() const { return m_debugViews.GetColourByGeometry(); }
    XOglDebugViews& DebugViews() { return m_debugViews; }

    // Loads the model-view matrix when it changed since it was last loaded.
    void LoadModelView();
    // Sends what the handlers want of the state cache: texture targets, colour, client arrays.
    void Flush();
    XOglStateCache& Cache() { return *m_cache; }
    // A scratch block for generated vertex data, valid until the next GiveBackScratch.
    void* TakeScratch(size_t bytes);
    void GiveBackScratch();
    // How many items of that many scratch bytes one batch takes (1 to 1024): generated geometry
    // is drawn in batches that fit the buffer.
    uint32_t GetScratchBatch(size_t bytesPerItem) const;
    void AddTriangles(uint32_t count) { m_triangleCount += count; }
    // One draw call of that many primitives.
    void CountDraw(uint32_t count)
    {
        m_triangleCount += count;
        ++m_drawCallCount;
    }
    void AddDebugTriangles(uint32_t count) { m_debugTriangleCount += count; }
    // Reports a refused object once for each reason.
    void RefuseOnce(const void* object, const char* what);
    void SelectUnit(uint32_t unit);
    void SelectClientUnit(uint32_t unit);
    // Uploads every level of an image to a target (the bound texture).
    ZefResult UploadImage(XImage* image, GLenum target);
    uint32_t& CurrentPage() { return m_currentPage; }
    // The multi-page font the last font shader made current (not held).
    XMultiTexFont* GetCurrentMultiFont() const { return m_currentMultiFont; }
    // What is kept of the sets drawn (prepared indices, buffer objects).
    XOglDrawCache& DrawCache() { return m_drawCache; }

    // Handlers.
    static ZefResult DrawGroup(XAction* action, XContainer* group);
    static ZefResult DrawShape(XAction* action, XContainer* shape);
    static ZefResult DrawSkinShape(XAction* action, XContainer* shape);
    static ZefResult SetupGeoSet(XAction* action, XContainer* geometry);
    static ZefResult SetupIndexedGeoSet(XAction* action, XContainer* geometry);
    static ZefResult UseIndexSet(XAction* action, XContainer* set);
    static ZefResult UseIndexSet8(XAction* action, XContainer* set);
    static ZefResult UseMultiIndexSet(XAction* action, XContainer* set);
    static ZefResult UseWeightSet(XAction* action, XContainer* set);
    static ZefResult UseCoord3f(XAction* action, XContainer* set);
    static ZefResult UseCoord4f(XAction* action, XContainer* set);
    static ZefResult UseConstColor(XAction* action, XContainer* set);
    static ZefResult UseColor4f(XAction* action, XContainer* set);
    static ZefResult UseColor4ub(XAction* action, XContainer* set);
    static ZefResult UseNormal3f(XAction* action, XContainer* set);
    static ZefResult UseTexCoord2f(XAction* action, XContainer* set);
    static ZefResult UseTexCoord3f(XAction* action, XContainer* set);
    static ZefResult UseMultiTexCoords(XAction* action, XContainer* set);
    static ZefResult DrawPoints(XAction* action, XContainer* geometry);
    static ZefResult DrawLines(XAction* action, XContainer* geometry);
    static ZefResult DrawTriangles(XAction* action, XContainer* geometry);
    static ZefResult DrawTriangleStrips(XAction* action, XContainer* geometry);
    static ZefResult DrawLineStrips(XAction* action, XContainer* geometry);
    static ZefResult DrawTriangleFans(XAction* action, XContainer* geometry);
    static ZefResult DrawIndexedPoints(XAction* action, XContainer* geometry);
    static ZefResult DrawIndexedLines(XAction* action, XContainer* geometry);
    static ZefResult DrawIndexedLineStrips(XAction* action, XContainer* geometry);
    static ZefResult DrawIndexedTriangles(XAction* action, XContainer* geometry);
    static ZefResult DrawIndexedTriangleStrips(XAction* action, XContainer* geometry);
    static ZefResult DrawIndexedTriangleFans(XAction* action, XContainer* geometry);
    static ZefResult ApplyShadeMode(XAction* action, XContainer* attribute);
    static ZefResult ApplyCullFace(XAction* action, XContainer* attribute);
    static ZefResult ApplyFillMode(XAction* action, XContainer* attribute);
    static ZefResult ApplyPointSize(XAction* action, XContainer* attribute);
    static ZefResult ApplyLineWidth(XAction* action, XContainer* attribute);
    static ZefResult ApplyLineStipple(XAction* action, XContainer* attribute);
    static ZefResult ApplyMaterial(XAction* action, XContainer* attribute);
    static ZefResult ApplyAlphaTest(XAction* action, XContainer* attribute);
    static ZefResult ApplyStencilTest(XAction* action, XContainer* attribute);
    static ZefResult ApplyDepthTest(XAction* action, XContainer* attribute);
    static ZefResult ApplyDepthWrite(XAction* action, XContainer* attribute);
    static ZefResult ApplyColorWrite(XAction* action, XContainer* attribute);
    static ZefResult ApplyLighting(XAction* action, XContainer* attribute);
    static ZefResult ApplyBlendMode(XAction* action, XContainer* attribute);
    static ZefResult ApplyPolygonOffset(XAction* action, XContainer* attribute);
    static ZefResult DrawLightScope(XAction* action, XContainer* scope);
    static ZefResult SetupDirectionalLight(XAction* action, XContainer* light);
    static ZefResult SetupPointLight(XAction* action, XContainer* light);
    static ZefResult SetupSpotLight(XAction* action, XContainer* light);
    static ZefResult SetupOglSpotLight(XAction* action, XContainer* light);
    // Shaders, texture stages and images.
    static ZefResult ApplySimpleShader(XAction* action, XContainer* shader);
    static ZefResult ApplyMultiTexFont(XAction* action, XContainer* font);
    static ZefResult ApplyMultiTexShader(XAction* action, XContainer* shader);
    static ZefResult ApplyEnvironmentMapShader(XAction* action, XContainer* shader);
    static ZefResult ApplyCloudShader(XAction* action, XContainer* shader);
    static ZefResult ApplyTextureStage(XAction* action, XContainer* stage);
    static ZefResult ApplyTextureMap(XAction* action, XContainer* map);
    static ZefResult ApplyOglTextureMap(XAction* action, XContainer* map);
    static ZefResult ApplyCubeTextureMap(XAction* action, XContainer* map);
    static ZefResult ApplyMultiTextureStage(XAction* action, XContainer* stage);
    static ZefResult ApplyTextureMatrix(XAction* action, XContainer* matrix);
    static ZefResult ApplyTexturePlacement(XAction* action, XContainer* placement);
    static ZefResult UploadImage2D(XAction* action, XContainer* image);
    static ZefResult UploadImage3D(XAction* action, XContainer* image);
    // Generated geometry: sprite sets, particle sets and screen text.
    static ZefResult DrawSpriteSet(XAction* action, XContainer* set);
    static ZefResult DrawPlaneAlignedSpriteSet(XAction* action, XContainer* set);
    static ZefResult DrawBillboardSpriteSet(XAction* action, XContainer* set);
    static ZefResult DrawMultiPageSpriteSet(XAction* action, XContainer* set);
    static ZefResult DrawParticleSet(XAction* action, XContainer* set);
    static ZefResult DrawScreenText(XAction* action, XContainer* text);

    using AfterShapeCallback = void (*)(XOglDrawAction* action, XContainer* shader);
    void SetAfterShape(AfterShapeCallback callback) { m_afterShape = callback; }
    uint8_t& DrawFlags() { return m_drawFlags; }
    XOglApiResourceManager* ApiResources() const { return m_apiResources; }
    void SetTextureSize(uint32_t width, uint32_t height)
    {
        m_textureWidth = width;
        m_textureHeight = height;
    }

private:
    // Geometry set-up: 1 when drawn from its display list, 0 ready to draw, negative refused.
    ZefResult SetUp(XGeoSet* geometry);
    // The vertex count the next draw may address; false (and a log line) when n is beyond it.
    bool CheckVertices(XContainer* geometry, uint64_t needed);
    // The prepared indices of an indexed set's n primitives, or null (and one log line) when its
    // lengths or indices do not cover them or an index lies beyond the coordinates.
    const ZefPreparedIndices* PrepareIndexed(XContainer* geometry, ZefPrimitiveShape shape, MFieldBlock* lengths,
                                             uint32_t n, const char* fewLengths = nullptr);
    // The same for a set drawn without indices: its lengths must cover n, its coordinates them.
    const ZefPreparedIndices* PrepareConsecutive(XContainer* geometry, ZefPrimitiveShape shape, MFieldBlock* lengths,
                                                 uint32_t n, const char* fewLengths);
    // Where a vertex array is read from: a buffer object (bound) once the array proved
    // unchanged, else its client memory (no buffer bound).
    const void* ArrayData(XContainer* set, MFieldBlock* block, size_t bytes);
    // Client memory computed here (skinned vertices): no buffer bound.
    const void* ClientData(const void* data);
    // Where an indexed draw reads the set's index array from; EndElements after the draw.
    const uint8_t* BeginElements(XContainer* geometry);
    void EndElements();
    void AfterDraw();
    void DrawTriangleList(XContainer* geometry, const ZefPreparedIndices& prepared);
    void TakeLightNumber(GLenum* light);
    void CleanUpLights();
    void SetLightColours(GLenum light, XContainer* node);

    XOglStateCache m_noContext;
    XOglStateCache* m_cache = &m_noContext;
    XOglApiResourceManager* m_apiResources = nullptr;
    uint8_t m_drawFlags = 0;
    uint8_t m_lightsUsed = 0;
    uint8_t m_lightsInScene = 0;
    uint8_t m_lightsHighWater = 0;
    XContainer* m_weightSet = nullptr;
    GLenum m_indexType = GL_UNSIGNED_SHORT;
    const void* m_indexPointer = nullptr;
    MFieldBlock* m_indexBlock = nullptr;
    bool m_elementsBound = false;
    uint32_t m_indexCount = 0;
    uint32_t m_maxIndex = 0;
    uint32_t m_vertexCount = 0;
    // The bone matrices of the skinned shape being drawn, and the skinned vertices.
    std::vector<const XMatrix4*> m_bones;
    std::vector<XVector3> m_skinnedPositions;
    std::vector<XVector3> m_skinnedNormals;
    uint32_t m_arrayCounts[3] = {}; // colour, normal, texture coordinates
    AfterShapeCallback m_afterShape = nullptr;
    std::vector<uint8_t> m_scratch;
    XOglDrawCache m_drawCache;
    std::vector<std::vector<uint8_t>> m_scratchOverflow;
    size_t m_scratchSize = 0x20000;
    size_t m_scratchUsed = 0;
    uint32_t m_textureWidth = 0;
    uint32_t m_textureHeight = 0;
    uint32_t m_currentPage = 0;
    XMultiTexFont* m_currentMultiFont = nullptr;
    uint32_t m_triangleCount = 0;
    uint32_t m_drawCallCount = 0;
    uint32_t m_debugTriangleCount = 0;
    int32_t m_groupKey = 0;
    uint32_t m_indexedSetCount = 0;
    uint32_t m_lastIndexedSetCount = 0;
    bool m_wireframe = false;
    bool m_cullingDisabled = false;
    XOglDebugViews m_debugViews;
    // Each object is reported once per reason.
    std::set<std::pair<const void*, const char*>> m_refused;
};
