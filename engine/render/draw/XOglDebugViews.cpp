/*
 * Provides debug views for the draw action: mip levels in colours, a colour per shader or per
 * geometry, bounding spheres and collision meshes. The colour and mip views work by exchanging
 * handlers in the action's dispatch table; the replacements look up a substitute shader or texture
 * and pass it to the action's normal handler. Substitutes are built on first use and cached.
 * Colour numbers live from frame to frame between BeginFrame and EndFrame, while sphere matrices
 * are collected during drawing and used up by DrawBoundSpheres.
 */
#include "engine/render/draw/XOglDebugViews.h"

#include "engine/render/draw/XOglDrawAction.h"
#include "engine/render/gl/XOglApi.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/game/XCollisionData.h"
#include "engine/scene/data/game/XCollisionGeometry.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/graph/XShape.h"

#include <cmath>
#include <cstring>

namespace {

// Colours for the collision triangles, taken in turn and starting again after the eighth.
constexpr float kCollisionColours[8][3] = {
    {0.5f, 0.4f, 0.3f}, {0.5f, 0.7f, 0.7f}, {0.5f, 0.1f, 0.7f}, {0.2f, 0.4f, 0.7f},
    {0.5f, 0.6f, 0.7f}, {0.6f, 0.7f, 0.7f}, {0.7f, 0.1f, 0.7f}, {0.2f, 0.2f, 0.7f},
};
// Nine rings of 20 points and two poles make the 182 points of the sphere. The point and index
// builders both depend on this layout, so they have to change together.
constexpr uint32_t kRings = 9;
constexpr uint32_t kRingPoints = 20;

template <class T> ZefPtr<T> Make()
{
    // The result is null when the instance cannot be created; callers check for that before using
    // it.
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

XOglDrawAction* Draw(XAction* action)
{
    // The cast is unchecked, so the handlers in this file may be registered only with an
    // XOglDrawAction.
    return static_cast<XOglDrawAction*>(action);
}

uint32_t FloorLog2(uint32_t value)
{
    // Counts the shifts needed to reach 1: 256 and 300 both give 8. Zero and 1 give 0.
    uint32_t log = 0;
    while (value > 1) {
        value >>= 1;
        ++log;
    }
    return log;
}

// Swaps the handler of a class in the action's own table; the action takes the new array.
void Swap(XOglDrawAction* action, XContainerClass& cls, XActionHandler from, XActionHandler to)
{
    XActionDispatchTable* table = action->GetDispatchTable();
    if (table == nullptr)
        return;
    // Swapping a handler of a known class cannot fail.
    (void)table->RemoveHandler(&cls, from);
    (void)table->AddHandler(&cls, to, kActionModeExact);
    action->RefreshHandlers();
}

} // namespace

// One RGBA colour for each mip level, indexed by level. The eleven rows cover a full chain from
// 1024 by 1024 down to 1 by 1.
const uint8_t XOglDebugViews::kMipColours[kMipLevelColours][4] = {
    {255, 255, 255, 255}, {128, 128, 128, 255}, {0, 128, 128, 255}, {128, 0, 128, 255},
    {128, 128, 0, 255},   {128, 0, 0, 255},     {0, 128, 0, 255},   {0, 0, 128, 255},
    {255, 0, 0, 255},     {0, 255, 0, 255},     {0, 0, 255, 255},
};

XOglDebugViews::XOglDebugViews() = default;
XOglDebugViews::~XOglDebugViews() = default;

uint32_t XOglDebugViews::PaletteEntry(uint32_t k)
{
    k %= kPaletteSize;
    // Treats k as three base-5 digits and raises each by one, so no channel is zero and black does
    // not occur. For k = 7 the digits give a = 1, b = 2 and c = 3, which makes the bytes 153, 102
    // and 51 from the lowest up, with 255 on top.
    const uint32_t a = k / 25 + 1, b = (k / 5) % 5 + 1, c = k % 5 + 1;
    return (c * 51) | ((b * 51) << 8) | ((a * 51) << 16) | (255u << 24);
}

int XOglDebugViews::MipViewSlot(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return -1;
    // Only the logarithms count: 256 by 64 gives 10 * 8 + 6 + 1 = 87, and so does 300 by 64. The 1
    // added at the end leaves slot 0 unused.
    const uint32_t slot = 10 * FloorLog2(width) + FloorLog2(height) + 1;
    return slot < kMipViewSlots ? int(slot) : -1;
}

void XOglDebugViews::BuildSpherePoints(float (*points)[3])
{
    const float pi = 3.14159265358979f;
    // Point 0 is the top pole, the rings follow from top to bottom, and the bottom pole comes
    // last. The array must have room for kSpherePoints points.
    points[0][0] = 0.0f, points[0][1] = 1.0f, points[0][2] = 0.0f;
    for (uint32_t i = 1; i <= kRings; ++i) {
        // The rings lie 18 degrees apart: i = 1 is at 72 degrees, i = 5 on the equator and i = 9
        // at -72 degrees.
        const float latitude = (1.0f - 2.0f * float(i) / 10.0f) * pi / 2.0f;
        const float y = std::sin(latitude);
        // The radius of the ring on a unit sphere. fmax keeps a rounding error from putting a
        // negative number under the root.
        const float r = std::sqrt(std::fmax(0.0f, 1.0f - y * y));
        for (uint32_t j = 0; j < kRingPoints; ++j) {
            const float angle = 2.0f * pi * float(j) / float(kRingPoints);
            // Ring i starts at 1 + 20 * (i - 1), so the last point of ring 9 is 1 + 160 + 19 =
            // 180.
            float* p = points[1 + kRingPoints * (i - 1) + j];
            p[0] = std::cos(angle) * r;
            p[1] = y;
            p[2] = std::sin(angle) * r;
        }
    }
    points[kSpherePoints - 1][0] = 0.0f, points[kSpherePoints - 1][1] = -1.0f, points[kSpherePoints - 1][2] = 0.0f;
}

void XOglDebugViews::BuildSphereIndices(uint16_t* indices)
{
    // Writes 20 cap triangles, 320 band triangles and 20 more cap triangles, 1080 indexes in all,
    // and the buffer must hold that many.
    uint32_t n = 0;
    for (uint32_t j = 0; j < kRingPoints; ++j) { // the top cap
        indices[n++] = 0;
        indices[n++] = uint16_t(j + 1);
        // The last triangle closes the circle by returning to point 1: j = 0 gives 0, 1, 2 and j =
        // 19 gives 0, 20, 1.
        indices[n++] = uint16_t(j + 1 < kRingPoints ? j + 2 : 1);
    }
    for (uint32_t ring = 0; ring + 1 < kRings; ++ring) { // eight bands of 40 triangles
        const uint32_t top = 1 + kRingPoints * ring, bottom = top + kRingPoints;
        for (uint32_t j = 0; j < kRingPoints; ++j) {
            // Wraps at the end of the ring. In the first band j = 0 gives the triangles 1, 21, 22
            // and 1, 22, 2, while j = 19 gives 20, 40, 21 and 20, 21, 1.
            const uint32_t next = (j + 1) % kRingPoints;
            indices[n++] = uint16_t(top + j);
            indices[n++] = uint16_t(bottom + j);
            indices[n++] = uint16_t(bottom + next);
            indices[n++] = uint16_t(top + j);
            indices[n++] = uint16_t(bottom + next);
            indices[n++] = uint16_t(top + next);
        }
    }
    const uint32_t last = kSpherePoints - 2;     // 180, the last point of the lowest ring
    // Runs backwards along the lowest ring: j = 0 gives 181, 180, 179, and j = 19 closes the
    // circle with 181, 161, 180.
    for (uint32_t j = 0; j < kRingPoints; ++j) { // the bottom cap
        indices[n++] = uint16_t(kSpherePoints - 1);
        indices[n++] = uint16_t(last - j);
        indices[n++] = uint16_t(j + 1 < kRingPoints ? last - j - 1 : last);
    }
}

uint32_t XOglDebugViews::ColourIndexOf(uintptr_t key)
{
    // A known key keeps its number, so its colour stays the same from frame to frame, and is
    // marked as used to survive EndFrame.
    for (ColourEntry& entry : m_colourEntries) {
        if (entry.Key == key) {
            entry.Used = true;
            return entry.Index;
        }
    }
    const uint32_t index = m_colourNext;
    m_colourEntries.insert(m_colourEntries.begin(), ColourEntry{key, index, true});
    // Numbers are handed out in turn and wrap at the palette size, so two keys can share a colour
    // once more keys than colours have been seen.
    m_colourNext = (m_colourNext + 1) % kPaletteSize;
    return index;
}

void XOglDebugViews::BeginFrame()
{
    // Clears the marks without removing entries; ColourIndexOf sets them again for the keys met
    // while drawing.
    for (ColourEntry& entry : m_colourEntries)
        entry.Used = false;
}

void XOglDebugViews::EndFrame()
{
    // Drops the keys not asked for since BeginFrame, which keeps the list from growing with
    // objects no longer drawn. A key that comes back later is given a new number.
    std::vector<ColourEntry> kept;
    for (const ColourEntry& entry : m_colourEntries)
        if (entry.Used)
            kept.push_back(entry);
    m_colourEntries.swap(kept);
}

ZefResult XOglDebugViews::SetShowMipLevels(XOglDrawAction* action, bool on)
{
    // Repeating the current state must not reach Swap, which would look for a handler that has
    // already been exchanged. The flag belongs to this object, not to the action, so the same
    // action has to be passed each time.
    if (on == m_showMipLevels)
        return S_OK;
    m_showMipLevels = on;
    if (on)
        Swap(action, XOglTextureMap::sClass, &XOglDrawAction::ApplyOglTextureMap, &MipLevelView);
    else
        Swap(action, XOglTextureMap::sClass, &MipLevelView, &XOglDrawAction::ApplyOglTextureMap);
    return S_OK;
}

ZefResult XOglDebugViews::SetColourByShader(XOglDrawAction* action, bool on)
{
    if (on == m_colourByShader)
        return S_OK;
    m_colourByShader = on;
    if (on) {
        // Both shader classes share one replacement handler, since it uses the shader only as a
        // key and does not look inside it.
        Swap(action, XSimpleShader::sClass, &XOglDrawAction::ApplySimpleShader, &ColourByShaderView);
        Swap(action, XMultiTexShader::sClass, &XOglDrawAction::ApplyMultiTexShader, &ColourByShaderView);
    } else {
        Swap(action, XSimpleShader::sClass, &ColourByShaderView, &XOglDrawAction::ApplySimpleShader);
        Swap(action, XMultiTexShader::sClass, &ColourByShaderView, &XOglDrawAction::ApplyMultiTexShader);
    }
    return S_OK;
}

ZefResult XOglDebugViews::SetColourByGeometry(XOglDrawAction* action, bool on)
{
    if (on == m_colourByGeometry)
        return S_OK;
    m_colourByGeometry = on;
    if (on) {
        Swap(action, XIndexedTriangleSet::sClass, &XOglDrawAction::DrawIndexedTriangles, &ColourByGeometryView);
        // Multi-texture shaders are skipped in this view, as the colour comes from the shader
        // applied just before each indexed triangle set is drawn.
        Swap(action, XMultiTexShader::sClass, &XOglDrawAction::ApplyMultiTexShader, &SkipShader);
    } else {
        Swap(action, XIndexedTriangleSet::sClass, &ColourByGeometryView, &XOglDrawAction::DrawIndexedTriangles);
        Swap(action, XMultiTexShader::sClass, &SkipShader, &XOglDrawAction::ApplyMultiTexShader);
    }
    return S_OK;
}

void XOglDebugViews::RecordBoundSphere(const XMatrix4& modelView, const float centre[3], float radius)
{
    // Row vectors: the unit sphere scaled by the radius, moved to the centre, then the view.
    XMatrix4 m = modelView;
    // The first three rows are scaled by the radius and the last row becomes the centre in view
    // space. With an identity view, centre (1, 2, 3) and radius 5, the diagonal starts 5, 5, 5 and
    // the last row is 1, 2, 3, 1. It reads from modelView and writes to m, so no result feeds into
    // a later one.
    for (int column = 0; column < 4; ++column) {
        m.m[12 + column] = centre[0] * modelView.m[column] + centre[1] * modelView.m[4 + column] +
                           centre[2] * modelView.m[8 + column] + modelView.m[12 + column];
        for (int row = 0; row < 3; ++row)
            m.m[4 * row + column] = modelView.m[4 * row + column] * radius;
    }
    m_sphereMatrices.push_back(m);
}

XShape* XOglDebugViews::SphereShape()
{
    // The shape is built once and reused for each sphere; only the matrix differs. If a part
    // cannot be created nothing is stored, and the next call tries again.
    if (m_sphereShape.Get() != nullptr)
        return m_sphereShape.Get();
    ZefPtr<XShape> shape = Make<XShape>();
    ZefPtr<XIndexedTriangleSet> geometry = Make<XIndexedTriangleSet>();
    ZefPtr<XCoord3fSet> coords = Make<XCoord3fSet>();
    ZefPtr<XConstColorSet> colour = Make<XConstColorSet>();
    ZefPtr<XIndexSet> indices = Make<XIndexSet>();
    ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
    ZefPtr<XCullFace> cull = Make<XCullFace>();
    ZefPtr<XBlendModeGL> blend = Make<XBlendModeGL>();
    ZefPtr<XDepthTest> depth = Make<XDepthTest>();
    ZefPtr<XZBufferWriteEnable> depthWrite = Make<XZBufferWriteEnable>();
    if (!shape.Get() || !geometry.Get() || !coords.Get() || !colour.Get() || !indices.Get() || !shader.Get() ||
        !cull.Get() || !blend.Get() || !depth.Get() || !depthWrite.Get())
        return nullptr;
    float points[kSpherePoints][3];
    BuildSpherePoints(points);
    XVector3* coord = coords->m_Coord.Edit(kSpherePoints);
    for (uint32_t i = 0; i < kSpherePoints; ++i)
        coord[i] = XVector3{points[i][0], points[i][1], points[i][2]};
    BuildSphereIndices(indices->m_Index.Edit(kSphereIndices));
    // With the blend factors below, a sphere adds a tenth of white to what is behind it, so
    // overlapping spheres grow brighter.
    colour->m_Color = {1.0f, 1.0f, 1.0f, 0.1f};
    geometry->m_PrimitiveCount = kSphereIndices / 3;
    geometry->SetCoordSet(coords.Get());
    geometry->SetColorSet(colour.Get());
    geometry->SetIndexSet(indices.Get());
    // Without culling the far side of the sphere is drawn too, and a camera inside a sphere still
    // sees it.
    cull->m_CullMode = kCullModeOff;
    blend->m_SourceFactor = kBlendFactorSrcAlpha;
    blend->m_DestFactor = kBlendFactorOne;
    depth->m_Enable = true;
    depth->m_CompareFunction = kCompareFunctionLessEqual;
    // The spheres are tested against the depth of the scene but write none, so they do not hide
    // one another.
    depthWrite->m_Enable = false;
    // Cannot fail below an array's limit.
    (void)shader->m_Attributes.Append(cull.Get());
    (void)shader->m_Attributes.Append(blend.Get());
    (void)shader->m_Attributes.Append(depth.Get());
    (void)shader->m_Attributes.Append(depthWrite.Get());
    shape->SetShader(shader.Get());
    shape->SetGeometry(geometry.Get());
    // Stored only when complete, so a cached shape has its geometry and attributes in place.
    m_sphereShape = shape;
    return m_sphereShape.Get();
}

void XOglDebugViews::DrawBoundSpheres(XOglDrawAction* action)
{
    if (!m_showBoundSpheres) {
        // Matrices are recorded whether or not the view is on, so they have to be thrown away here
        // or they would pile up from frame to frame.
        m_sphereMatrices.clear();
        return;
    }
    XShape* sphere = SphereShape();
    // The view is off while the spheres themselves are drawn. A matrix recorded during the loop
    // would be appended to the vector being walked and could invalidate its iterators.
    m_showBoundSpheres = false;
    if (sphere != nullptr) {
        for (const XMatrix4& matrix : m_sphereMatrices) {
            // The action is left with the matrix of the last sphere, as the previous one is not
            // put back.
            action->SetModelViewMatrix(matrix);
            // A debug view: a sphere that cannot be drawn is left out.
            (void)XOglDrawAction::DrawShape(action, sphere);
        }
    }
    m_showBoundSpheres = true;
    m_sphereMatrices.clear();
}

XOglTextureMap* XOglDebugViews::MipViewMap(XOglTextureMap* map)
{
    XImage* image = map != nullptr ? map->m_Texture : nullptr;
    if (image == nullptr)
        return map;
    const int slot = MipViewSlot(image->m_Width, image->m_Height);
    // Sizes beyond the cache and images of more levels than colours are drawn as they are.
    if (slot < 0 || image->m_MipLevels > kMipLevelColours)
        return map;
    // The cache goes by size, not by texture: maps that fall into the same slot share the copy
    // made from the first of them.
    if (m_mipViewCache[slot].Get() != nullptr)
        return m_mipViewCache[slot].Get();
    ZefPtr<XOglTextureMap> copy(static_cast<XOglTextureMap*>(XContainer::Clone(map)));
    ZefPtr<XImage> coloured(static_cast<XImage*>(XContainer::Clone(image)));
    if (copy.Get() == nullptr || coloured.Get() == nullptr)
        return map;
    // The clones must not refer to a texture already made from the source, so their API handles
    // are cleared before new texels are written.
    copy->m_ApiHandle = 0;
    coloured->m_ApiHandle = 0;
    // The format is changed before the levels are allocated, so that the storage has the 4 bytes
    // per texel which the fill loop writes. The palette is dropped with the old format.
    coloured->m_Format = kImageFormat_A8R8G8B8;
    coloured->SetPalette(nullptr);
    if (ZefFailed(coloured->AllocateMipLevels()))
        return map;
    for (uint32_t level = 0; level < coloured->m_MipLevels; ++level) {
        uint32_t size = 0;
        uint8_t* texels = coloured->GetData(level, 0, &size);
        // Stops before an incomplete texel at the end, and skips a level that has no data.
        for (uint32_t at = 0; texels != nullptr && at + 4 <= size; at += 4)
            std::memcpy(texels + at, kMipColours[level], 4);
    }
    copy->SetTexture(coloured.Get());
    // The copy is cached only after it is filled; the failures above return the original map, and
    // a later call tries again.
    m_mipViewCache[slot] = copy;
    return copy.Get();
}

void XOglDebugViews::BuildPalette()
{
    m_palette.resize(kPaletteSize);
    for (uint32_t k = 0; k < kPaletteSize; ++k)
        m_palette[k] = PaletteEntry(k);
}

XSimpleShader* XOglDebugViews::ColourShader(uint32_t k)
{
    // The palette is made on first use, because the texel below is read from it.
    if (m_palette.empty())
        BuildPalette();
    k %= kPaletteSize;
    if (m_colourShaders[k].Get() != nullptr)
        return m_colourShaders[k].Get();
    ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
    ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
    ZefPtr<XImage> image = Make<XImage>();
    ZefPtr<XLightingEnable> lighting = Make<XLightingEnable>();
    if (!shader.Get() || !map.Get() || !image.Get() || !lighting.Get())
        return nullptr;
    // A single texel is enough, since the whole surface is to have one colour.
    image->m_Width = 1;
    image->m_Height = 1;
    image->m_MipLevels = 1;
    if (ZefFailed(image->AllocateMipLevels()))
        return nullptr;
    uint32_t size = 0;
    if (uint8_t* texel = image->GetData(0, 0, &size); texel != nullptr && size >= 3) {
        const uint32_t colour = m_palette[k];
        // Writes the lowest byte of the palette entry first, so k = 7 stores 153, 102, 51. The
        // fourth byte is not used.
        texel[0] = uint8_t(colour), texel[1] = uint8_t(colour >> 8), texel[2] = uint8_t(colour >> 16);
    }
    map->m_Enable = true;
    map->SetTexture(image.Get());
    lighting->m_Enable = true;
    // Full white ambient light keeps the colour from depending on the direction of a surface.
    lighting->m_AmbientColor = {1.0f, 1.0f, 1.0f, 1.0f};
    lighting->SetFlags(lighting->GetFlags() | kZefObjectModified);
    // Cannot fail below an array's limit.
    (void)shader->m_TextureStages.Append(map.Get());
    (void)shader->m_Attributes.Append(lighting.Get());
    m_colourShaders[k] = shader;
    return shader.Get();
}

ZefResult XOglDebugViews::MipLevelView(XAction* action, XContainer* map)
{
    // The scene's own map is not altered; a substitute is looked up and passed on. The normal
    // handler is called directly, because dispatching the map again would lead back to this
    // function.
    XOglTextureMap* shown = Draw(action)->DebugViews().MipViewMap(static_cast<XOglTextureMap*>(map));
    return XOglDrawAction::ApplyOglTextureMap(action, shown);
}

ZefResult XOglDebugViews::ColourByShaderView(XAction* action, XContainer* shader)
{
    XOglDebugViews& views = Draw(action)->DebugViews();
    // The shader's address serves as its identity, so objects using the same shader get the same
    // colour.
    XSimpleShader* colour = views.ColourShader(views.ColourIndexOf(reinterpret_cast<uintptr_t>(shader)));
    // Without a colour shader nothing is applied and the draw goes on, as a debug view should not
    // stop the frame.
    return colour != nullptr ? XOglDrawAction::ApplySimpleShader(action, colour) : S_OK;
}

ZefResult XOglDebugViews::ColourByGeometryView(XAction* action, XContainer* geometry)
{
    XOglDebugViews& views = Draw(action)->DebugViews();
    // The geometry's identity plus the group key: the same geometry under groups with differently
    // classed cores gets different colours.
    const uintptr_t key = reinterpret_cast<uintptr_t>(geometry) + uintptr_t(intptr_t(Draw(action)->GetGroupKey()));
    XSimpleShader* colour = views.ColourShader(views.ColourIndexOf(key));
    if (colour != nullptr) {
        // The colour shader has to be applied before the triangles are drawn. If it cannot be
        // created, the geometry is still drawn with the state in force.
        const ZefResult applied = XOglDrawAction::ApplySimpleShader(action, colour);
        if (ZefFailed(applied))
            return applied;
    }
    return XOglDrawAction::DrawIndexedTriangles(action, geometry);
}

ZefResult XOglDebugViews::SkipShader(XAction*, XContainer*)
{
    // Reports success so that the traversal continues as if the shader had been applied.
    return S_OK;
}

ZefResult XOglDebugViews::DrawCollisionGeometry(XAction* action, XContainer* container)
{
    auto* geometry = static_cast<XCollisionGeometry*>(container);
    XOglDrawAction* draw = Draw(action);
    const uint32_t entries = geometry->m_Indices.GetCount();
    // Three floats make a vertex, and a remainder of one or two floats is not counted.
    const uint32_t vertexCount = geometry->m_Vertices.GetCount() / 3;
    const uint16_t* indices = geometry->m_Indices.GetData();
    const float* vertices = geometry->m_Vertices.GetData();
    // The matrix is loaded before gl.Begin, since OpenGL does not allow matrix calls between Begin
    // and End.
    draw->LoadModelView();
    const XOglApi& gl = ZefOgl();
    // Saves the state changed below; PopAttrib brings it back, so texturing, culling, polygon
    // offset and the current colour do not carry over into the next draw.
    gl.PushAttrib(0xFFFFF);
    gl.Disable(GL_TEXTURE_2D);
    gl.Disable(GL_CULL_FACE);
    // A negative offset pulls the triangles towards the viewer, so they win the depth test against
    // scene surfaces in the same plane.
    gl.PolygonOffset(-0.95f, -1.0f);
    gl.Enable(GL_POLYGON_OFFSET_FILL);
    gl.Begin(GL_TRIANGLES);
    // Four entries per triangle: a skipped one, then three vertex indexes.
    for (uint32_t t = 0; t + 4 <= entries; t += 4) {
        if (indices[t + 1] >= vertexCount || indices[t + 2] >= vertexCount || indices[t + 3] >= vertexCount)
            continue; // a triangle naming a vertex beyond the array is not drawn
        for (uint32_t v = 1; v < 4; ++v) {
            const uint32_t consumed = t + v - 1;
            gl.Color3fv(kCollisionColours[(consumed / 3) % 8]);
            const float* p = vertices + 3 * size_t(indices[t + v]);
            // Coordinates are scaled by 100 on the way out: a stored vertex (0.5, 1, 2) is drawn
            // at (50, 100, 200).
            gl.Vertex3f(p[0] * 100.0f, p[1] * 100.0f, p[2] * 100.0f);
        }
    }
    gl.End();
    gl.PopAttrib();
    draw->AddDebugTriangles(entries / 3);
    return S_OK;
}

ZefResult XOglDebugViews::DrawCollisionData(XAction* action, XContainer* container)
{
    auto* data = static_cast<XCollisionData*>(container);
    for (uint32_t i = 0; i < data->m_Geom.GetCount(); ++i) {
        // Each part goes through the action's table, so its own class decides the handler. The
        // first failure ends the loop and is returned, leaving the later parts undrawn.
        const ZefResult result = action->Dispatch(data->m_Geom[i]);
        if (ZefFailed(result))
            return result;
    }
    return S_OK;
}
