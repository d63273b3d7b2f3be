/*
 * Keeps the drawn copy of the terrain: two textured layers over one shared set of vertex
 * positions. Initialize creates the "Heightmap" instance, whose scene BuildScene fills with
 * placeholder geometry; FindScene then looks up the shapes and data sets in that scene, and
 * BuildMesh fills them. BuildMesh also stores the map from sample to vertex through which the
 * per-sample setters find the vertex to change, so without a built mesh they move and colour
 * nothing. The blend values live beside the mesh because the second layer's alpha is worked out
 * from them and the height fade. The texture instances are held at file level, since the scene
 * build is static and has no entity at hand.
 */
#include "code/brantle/land/HeightmapGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandPresentation.h"
#include "code/brantle/land/LandscapeState.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XCustomInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XPolygonOffset.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XTextureEnums.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XShape.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// These names are the link between BuildScene, which gives them to the shapes, and FindScene,
// which finds the shapes again by comparing the whole name. The index is the layer: 0 the base
// texture, 1 the second.
constexpr const char* kShapeNames[2] = {"HeightMapShapeA", "HeightMapShapeB"};
// Texture coordinates per sample: the base texture repeats every 6.67 samples, the second
// every 3.7.
constexpr float kTextureScale[2] = {0.15f, 0.27f};
// The world's scene bin, which the terrain draws in unless a preview asks for another.
constexpr uint8_t kWorldSceneBin = 5;

// Set by the constructor and cleared by CleanUp, so a destructor that runs after the clean-up
// message finds no match and does not clean up again.
HeightmapGraphicEntity* gInstance = nullptr;
// The texture instances of the two layers, from the scene's build until the entity's clean-up.
XGraphicalInstanceCore* gTextures[2] = {nullptr, nullptr};

// Puts a new scene object straight into a counted pointer, so the builders below need no explicit
// release on any path.
template <class T> ZefPtr<T> New()
{
    return ZefPtr<T>(ZefNewSceneObject<T>());
}

int32_t PreviewScene()
{
    // Starts at 0 because the result code is ignored. Both callers read 0 as "no preview asked
    // for".
    int32_t bin = 0;
    (void)ZNGetDataInt("ZND.PreviewScene", &bin);
    return bin;
}

// The layer's texture: a hidden bitmap instance whose first texture stage repeats both ways.
XTextureStage* LoadTexture(int layer)
{
    static const char* const kValues[2] = {"Heightmap.BaseTexture", "Heightmap.SecondTexture"};
    static const char* const kDefaults[2] = {"Test.HeightmapA", "Test.HeightmapB"};
    const char* name = nullptr;
    // A failed read, a null and an empty text all fall back to the built-in name, so the manager
    // is not asked for a resource without a name.
    if (ZefFailed(ZNGetDataString(kValues[layer], &name)) || name == nullptr || name[0] == 0)
        name = kDefaults[layer];
    XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager();
    if (grm == nullptr)
        return nullptr;
    XGraphicalInstanceCore* instance = nullptr;
    if (ZefFailed(grm->CreateInstance(name, &instance, kDefaultSceneBin, false)) || instance == nullptr)
        return nullptr;
    // The old instance is let go only once the new one exists: a failed creation has already
    // returned and leaves the earlier texture in place.
    if (gTextures[layer] != nullptr)
        gTextures[layer]->Release();
    // Stored before the checks below, so an instance that turns out not to be a usable bitmap is
    // still released by ReleaseTextures.
    gTextures[layer] = instance;
    (void)instance->SetVisible(false);
    // The kind decides whether the cast to a bitmap instance is valid, so it has to be tested
    // first.
    if (instance->GetKind() != kResourceKindBitmap)
        return nullptr;
    XContainer* texture = static_cast<XBitmapInstance*>(instance)->GetTexture();
    if (texture == nullptr || !texture->GetClass()->IsDerivedFrom(&XTextureStage::sClass))
        return nullptr;
    auto* stage = static_cast<XTextureStage*>(texture);
    // The texture coordinates run far past 1: at column 99 they reach 99 x 0.15 = 14.85 for the
    // base layer and 99 x 0.27 = 26.73 for the second. Without repeat the texture would cover only
    // the first few samples.
    stage->m_AddressModeS = kAddressModeRepeat;
    stage->m_AddressModeT = kAddressModeRepeat;
    ZefMarkModified(stage);
    return stage;
}

void ReleaseTextures()
{
    // Taken by reference so that the null lands in the array itself; a second call then finds
    // nothing to release.
    for (XGraphicalInstanceCore*& texture : gTextures)
        if (texture != nullptr) {
            texture->Release();
            texture = nullptr;
        }
}

XTextureStage* FirstStage(XShape* shape)
{
    // Null covers a missing shape, a missing shader, a shader of another class and one without
    // stages. The last is what BuildScene leaves when a layer's texture could not be loaded, so
    // callers use this as the test for a textured layer.
    if (shape == nullptr || shape->m_Shader == nullptr ||
        !shape->m_Shader->GetClass()->IsDerivedFrom(&XSimpleShader::sClass))
        return nullptr;
    const auto* shader = static_cast<XSimpleShader*>(shape->m_Shader);
    return shader->m_TextureStages.GetCount() > 0 ? shader->m_TextureStages[0] : nullptr;
}

// The shape of that name under the node, or null.
XShape* FindShape(XNode* node, const char* name, uint32_t depth = 0)
{
    // The limit bounds the recursion. In the tree BuildScene makes, the root is at depth 0, the
    // bin selectors at 1 and the shapes at 2.
    if (node == nullptr || depth > 8)
        return nullptr;
    // A shape has no children to search, so a wrong name ends this branch.
    if (node->GetClass()->IsDerivedFrom(&XShape::sClass))
        return std::strcmp(node->m_Name.c_str(), name) == 0 ? static_cast<XShape*>(node) : nullptr;
    if (!node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        return nullptr;
    const auto* interior = static_cast<XInteriorNode*>(node);
    // Depth first, and the first match wins.
    for (uint32_t i = 0; i < interior->GetChildCount(); ++i)
        if (XShape* found = FindShape(interior->GetChild(i), name, depth + 1))
            return found;
    return nullptr;
}

// A cast checked against the engine's class information: null in and wrong class both give null,
// so callers test a single pointer.
template <class T> T* As(XContainer* object)
{
    return object != nullptr && object->GetClass()->IsDerivedFrom(&T::sClass) ? static_cast<T*>(object) : nullptr;
}

} // namespace

ZefCustomResourceRow HeightmapResourceRow(SectionId section)
{
    // The name must stay the one Initialize passes to CreateInstance.
    return {"Heightmap",
            section,
            kWorldSceneBin,
            &HeightmapGraphicEntity::LoadResource,
            &HeightmapGraphicEntity::BuildScene,
            nullptr,
            0};
}

ZEF_IMPLEMENT_CLASS(HeightmapGraphicEntity, Entity)

HeightmapGraphicEntity::HeightmapGraphicEntity()
{
    // Registration happens at construction, before the initialise message, so the logic can reach
    // the entity through GetHeightmapPresentation as soon as it exists.
    gInstance = this;
    SetHeightmapPresentation(this);
}

HeightmapGraphicEntity::~HeightmapGraphicEntity()
{
    // Needed when no clean-up message came first; CleanUp clears gInstance, which makes this test
    // fail afterwards.
    if (gInstance == this)
        CleanUp();
}

ZefResult HeightmapGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        // The base class initialises first and its failure stops everything. On clean-up the order
        // is reversed: the entity lets go of its own things before the base handles the message.
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialize();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        CleanUp();
        return Entity::HandleMessage(message);
    }
    return Entity::HandleMessage(message);
}

ZefResult HeightmapGraphicEntity::LoadResource(XCustomDescriptor* descriptor)
{
    // The scene is each instance's own, built when the instance is made: the level's textures
    // and preview bin are only known then, long after the resource's section loaded.
    return descriptor->SetRootNode(New<XInteriorNode>().Get());
}

ZefResult HeightmapGraphicEntity::BuildScene(XCustomInstance* instance)
{
    // Builds root, then for each layer a bin selector holding one shape. Both strip sets take the
    // same positions object, so one height change moves both layers, while texture coordinates,
    // colours and indices are separate per layer.
    if (instance == nullptr)
        return E_POINTER;
    int32_t bin = PreviewScene();
    // The bin is doubled further down and must still fit a byte: 2 x 127 + 1 = 255 is the largest
    // result.
    if (bin <= 0 || bin > 127)
        bin = kWorldSceneBin;
    ZefPtr<XZBufferWriteEnable> depthWrite = New<XZBufferWriteEnable>();
    // Both layers blend, yet the terrain has to write depth so that things drawn later behind a
    // hill stay hidden.
    depthWrite->m_Enable = true;
    ZefPtr<XCullFace> cull = New<XCullFace>();
    cull->m_CullMode = kCullModeOff;
    ZefPtr<XPolygonOffset> offset = New<XPolygonOffset>();
    // Given to the second layer alone. The layers share their positions and would otherwise land
    // on equal depths.
    offset->m_ZOffset = -1.0f;
    ZefPtr<XCoord3fSet> positions = New<XCoord3fSet>();
    (void)positions->m_Coord.Edit(1, kMFieldDiscard);

    ZefPtr<XInteriorNode> root = New<XInteriorNode>();
    root->m_Name = "Heightmap";
    for (int layer = 0; layer < 2; ++layer) {
        // Both layers blend by their vertex alpha: the fade, and the second texture's share.
        ZefPtr<XBlendModeGL> blend = New<XBlendModeGL>();
        // The usual alpha mix: colour x alpha + what is there x (1 - alpha). A second-layer vertex
        // with alpha 64 thus shows about a quarter of the second texture over the base.
        blend->m_SourceFactor = kBlendFactorSrcAlpha;
        blend->m_DestFactor = kBlendFactorOneMinusSrcAlpha;
        ZefPtr<XSimpleShader> shader = New<XSimpleShader>();
        // A texture that cannot be loaded does not stop the build; the shader simply gets no
        // stage.
        if (XTextureStage* texture = LoadTexture(layer))
            (void)shader->m_TextureStages.Append(texture);
        (void)shader->m_Attributes.Append(depthWrite.Get());
        (void)shader->m_Attributes.Append(blend.Get());
        (void)shader->m_Attributes.Append(cull.Get());
        if (layer == 1)
            (void)shader->m_Attributes.Append(offset.Get());

        ZefPtr<XIndexedTriangleStripSet> strips = New<XIndexedTriangleStripSet>();
        ZefPtr<XTexCoord2fSet> uv = New<XTexCoord2fSet>();
        ZefPtr<XColor4ubSet> colours = New<XColor4ubSet>();
        ZefPtr<XIndexSet> indices = New<XIndexSet>();
        (void)uv->m_TexCoord.Edit(1, kMFieldDiscard);
        (void)colours->m_Color.Edit(1, kMFieldDiscard);
        // Until BuildMesh runs, the sets hold one vertex and one triangle that uses it three
        // times. It covers no area, so nothing shows, yet no set is empty.
        uint16_t* zero = indices->m_Index.Edit(3, kMFieldDiscard);
        if (zero != nullptr)
            zero[0] = zero[1] = zero[2] = 0;
        uint16_t* length = strips->m_StripLength.Edit(1, kMFieldDiscard);
        if (length != nullptr)
            *length = 3;
        strips->SetCoordSet(positions.Get());
        strips->SetTexCoordSet(uv.Get());
        strips->SetColorSet(colours.Get());
        strips->SetIndexSet(indices.Get());
        strips->m_PrimitiveCount = 1;

        ZefPtr<XShape> shape = New<XShape>();
        shape->m_Name = kShapeNames[layer];
        shape->SetShader(shader.Get());
        shape->SetGeometry(strips.Get());
        ZefPtr<XBinSelector> selector = New<XBinSelector>();
        // The opaque and transparent bins are the same, so the layer's place does not depend on
        // how its shader is classed. World bin 5 gives 10 for the base and 11 for the second
        // layer, which must come after the base it blends over.
        selector->m_OpaqueBin = selector->m_TransparentBin = uint8_t(2 * bin + layer);
        (void)selector->AddChild(shape.Get());
        (void)root->AddChild(selector.Get());
    }
    return instance->SetNode(root.Get());
}

void HeightmapGraphicEntity::Initialize()
{
    m_Columns = kHeightmapColumns;
    m_Rows = kHeightmapRows;
    // The array is kept when the entity is initialised again, so this does not allocate twice.
    if (!m_Blend.HasStorage())
        m_Blend.Allocate(m_Columns * m_Rows, "HeightmapGraphicEntity::Blend");
    if (XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager()) {
        const int32_t preview = PreviewScene();
        const SceneBinIndex bin = preview > 0 && preview < 255 ? SceneBinIndex(preview) : kDefaultSceneBin;
        XGraphicalInstanceCore* drawable = nullptr;
        // A failure here is not reported: m_Drawable stays null, FindScene and SetBounds return
        // early, and BuildMesh stops once it has the vertex map.
        if (ZefSucceeded(grm->CreateInstance("Heightmap", &drawable, bin, false)) && drawable != nullptr)
            m_Drawable.Attach(drawable);
    }
    // Has to come before any BuildMesh, which writes into the sets found here.
    FindScene();
    if (GetLandscapeState().EditorEmptyLand) {
        // The editor's floor is solid everywhere: the whole grid gets vertices.
        m_Blend.Fill(127);
        // A height just above 0, since 0 stands for no terrain. The null blend argument makes
        // BuildMesh use the 127s already in m_Blend.
        std::vector<float> floor(size_t(m_Columns * m_Rows), 0.001f);
        (void)BuildMesh(floor.data(), nullptr, 0.0f, 1.0f, false);
    }
    // Cleared after the editor's mesh is built, because the build reads this array. From here each
    // sample shows the base texture alone until a blend value is set.
    m_Blend.Fill(0);
}

void HeightmapGraphicEntity::FindScene()
{
    // The kind guards the cast below; with no drawable the layer pointers stay null and the
    // setters skip them.
    if (!m_Drawable || m_Drawable->GetKind() != kResourceKindCustom)
        return;
    XNode* node = static_cast<XCustomInstance*>(m_Drawable.Get())->GetNode();
    for (int layer = 0; layer < 2; ++layer) {
        XShape* shape = FindShape(node, kShapeNames[layer]);
        auto* strips = shape != nullptr ? As<XIndexedTriangleStripSet>(shape->m_Geometry) : nullptr;
        // A layer that is missing from the scene is passed over and the other one stays usable.
        if (strips == nullptr)
            continue;
        m_Shapes[layer] = ZefPtr<XShape>(shape);
        m_Strips[layer] = ZefPtr<XIndexedTriangleStripSet>(strips);
        m_Colours[layer] = ZefPtr<XColor4ubSet>(As<XColor4ubSet>(strips->m_ColorSet));
        // Both layers refer to the same positions, so the first layer found supplies them.
        if (!m_Positions)
            m_Positions = ZefPtr<XCoord3fSet>(As<XCoord3fSet>(strips->m_CoordSet));
    }
}

void HeightmapGraphicEntity::CleanUp()
{
    if (gInstance == this) {
        gInstance = nullptr;
        // A presentation registered later by another object stays in place.
        if (GetHeightmapPresentation() == this)
            SetHeightmapPresentation(nullptr);
    }
    // Once these are freed, GetVertex answers "no vertex" and GetBlend 0, so setter calls that
    // still arrive do nothing.
    m_VertexMap.Free();
    m_Blend.Free();
    ReleaseTextures();
    m_Drawable.Reset();
}

void HeightmapGraphicEntity::SetBounds(const XVector3& minimum, const XVector3& maximum)
{
    // Vertices stay in unit coordinates and only the placement changes, so moving or resizing the
    // box needs no new mesh.
    if (!m_Drawable)
        return;
    (void)m_Drawable->SetPosition(minimum.x, minimum.y, minimum.z, false);
    (void)m_Drawable->SetScale(maximum.x - minimum.x, maximum.y - minimum.y, maximum.z - minimum.z, false);
}

int32_t HeightmapGraphicEntity::Sample(uint32_t column, uint32_t row) const
{
    // The arguments are unsigned, so a negative number converted by a caller is also too large and
    // gives -1. Inside, column 3 of row 2 is sample 203.
    if (column >= uint32_t(m_Columns) || row >= uint32_t(m_Rows))
        return -1;
    return int32_t(column + row * uint32_t(m_Columns));
}

uint16_t HeightmapGraphicEntity::GetVertex(uint32_t column, uint32_t row) const
{
    const int32_t k = Sample(column, row);
    // One answer for three cases: outside the grid, no mesh built, and a sample the mesh gave no
    // vertex.
    return k >= 0 && m_VertexMap.HasStorage() ? m_VertexMap[k] : kNoHeightmapVertex;
}

uint8_t HeightmapGraphicEntity::GetBlend(uint32_t column, uint32_t row) const
{
    const int32_t k = Sample(column, row);
    return k >= 0 && m_Blend.HasStorage() ? m_Blend[k] : 0;
}

uint32_t HeightmapGraphicEntity::BuildMesh(float* heights, const uint8_t* blend, float floorY, float extent,
                                           bool scratch)
{
    // Returns the index count of both layers together. The heights array is changed in place, so
    // afterwards the caller holds the heights the mesh was made from.
    if (heights == nullptr || !m_Blend.HasStorage())
        return 0;
    // A caller may pass the stored array itself; copying it onto itself with memcpy would be
    // undefined.
    if (blend != nullptr && blend != m_Blend.GetData())
        std::memcpy(m_Blend.GetData(), blend, size_t(kHeightmapSamples));
    // The skirt rewrites heights, so it has to run before the occupied area and the mesh are taken
    // from them.
    ApplyHeightmapSkirt(heights);
    m_Occupied.Widen(heights);
    // Where no frame is shown the mesh is never drawn: it is not built (nor its memory taken),
    // and the per-sample updates find no vertex to move.
    if (!scratch && !Zef3dAppBase::ShowsFrames()) {
        m_VertexMap.Free();
        return 0;
    }
    HeightmapMeshBuild build;
    BuildHeightmapMesh(heights, m_Blend.GetData(), floorY, extent, &build);
    const uint32_t total = build.StripLength[0] + build.StripLength[1];
    // Counting stops before the vertex map is replaced, so the map keeps describing the mesh on
    // screen.
    if (scratch)
        return total;

    m_VertexMap.Free();
    m_VertexMap.Allocate(kHeightmapSamples, "HeightmapGraphicEntity::VertexMap");
    m_VertexMap.Copy(build.VertexMap.Begin());
    if (!m_Positions)
        return total;
    const uint32_t vertices = build.VertexCount;
    // Discarding drops the old contents, hence the zeroing before the fill. A null from Edit skips
    // both.
    XVector3* positions = m_Positions->m_Coord.Edit(vertices, kMFieldDiscard);
    if (positions != nullptr)
        std::memset(positions, 0, sizeof(XVector3) * vertices);
    // Dividing by 99 puts the last column and row exactly on 1. Sample 250 is column 50 of row 2:
    // x = 50 / 99, about 0.505, and z = 2 / 99, about 0.020.
    for (int32_t k = 0; k < kHeightmapSamples && positions != nullptr; ++k) {
        const uint16_t v = build.VertexMap[k];
        if (v != kNoHeightmapVertex)
            positions[v] = {float(k % m_Columns) / float(m_Columns - 1), heights[k],
                            float(k / m_Columns) / float(m_Rows - 1)};
    }
    ZefMarkModified(m_Positions.Get());
    for (int layer = 0; layer < 2; ++layer) {
        if (m_Colours[layer]) {
            // Zero includes alpha, so a freshly built mesh is invisible until SetCellHeight writes
            // the fade for each vertex. The red, green and blue parts wait for SetCellColour.
            ZefColor4ub* colours = m_Colours[layer]->m_Color.Edit(vertices, kMFieldDiscard);
            if (colours != nullptr)
                std::memset(colours, 0, sizeof(ZefColor4ub) * vertices);
            ZefMarkModified(m_Colours[layer].Get());
        }
        XIndexedTriangleStripSet* strips = m_Strips[layer].Get();
        if (strips == nullptr)
            continue;
        if (auto* uvSet = As<XTexCoord2fSet>(strips->m_TexCoordSet)) {
            ZefVec2f* uv = uvSet->m_TexCoord.Edit(vertices, kMFieldDiscard);
            for (int32_t k = 0; k < kHeightmapSamples && uv != nullptr; ++k) {
                const uint16_t v = build.VertexMap[k];
                // Column 10 gets 1.5 in the base layer and 2.7 in the second; the different scales
                // keep the two patterns from lining up.
                if (v != kNoHeightmapVertex)
                    uv[v] = {float(k % m_Columns) * kTextureScale[layer], float(k / m_Columns) * kTextureScale[layer]};
            }
            ZefMarkModified(uvSet);
        }
        const uint32_t length = build.StripLength[layer];
        if (auto* indexSet = As<XIndexSet>(strips->m_IndexSet)) {
            // An empty layer draws one degenerate triangle.
            uint16_t* indices = indexSet->m_Index.Edit(length > 0 ? length : 3, kMFieldDiscard);
            if (indices != nullptr) {
                if (length > 0)
                    std::memcpy(indices, build.Strips[layer].GetData(), sizeof(uint16_t) * length);
                else
                    indices[0] = indices[1] = indices[2] = 0;
            }
            ZefMarkModified(indexSet);
        }
        // Must be the count given to the index set above, the three placeholder indices of an
        // empty layer included.
        if (uint16_t* lengths = strips->m_StripLength.Edit(1, kMFieldDiscard))
            lengths[0] = uint16_t(length > 0 ? length : 3);
        strips->m_PrimitiveCount = 1;
        ZefMarkModified(strips);
    }
    return total;
}

uint32_t HeightmapGraphicEntity::CountMeshIndices(const float* heights, const uint8_t* blend, float floorY,
                                                  float extent)
{
    if (heights == nullptr)
        return 0;
    // BuildMesh changes the heights it is given, so it works on a copy.
    std::vector<float> scratch(heights, heights + kHeightmapSamples);
    return BuildMesh(scratch.data(), blend, floorY, extent, true);
}

void HeightmapGraphicEntity::SetCellHeight(uint32_t column, uint32_t row, float height, float worldY)
{
    const uint16_t v = GetVertex(column, row);
    // The vertex is also checked against the set's current size, because the map is replaced even
    // when the vertex data could not be.
    if (v == kNoHeightmapVertex || !m_Positions || v >= m_Positions->m_Coord.GetCount())
        return;
    // Edit without the discard flag, at the present size, keeps all other vertices.
    m_Positions->m_Coord.Edit(m_Positions->m_Coord.GetCount())[v].y = height;
    ZefMarkModified(m_Positions.Get());
    const uint8_t fade = HeightmapFadeAlpha(worldY);
    // The base layer's alpha is the fade, the second layer's is blend x fade / 256. With blend 128
    // and fade 255 that is 127; the full 255 and 255 gives 254.
    const uint8_t alphas[2] = {fade, uint8_t((uint32_t(GetBlend(column, row)) * fade) >> 8)};
    for (int layer = 0; layer < 2; ++layer)
        if (m_Colours[layer] && v < m_Colours[layer]->m_Color.GetCount()) {
            m_Colours[layer]->m_Color.Edit(m_Colours[layer]->m_Color.GetCount())[v].a = alphas[layer];
            ZefMarkModified(m_Colours[layer].Get());
        }
}

void HeightmapGraphicEntity::SetCellBlend(uint32_t column, uint32_t row, uint8_t blend)
{
    const int32_t k = Sample(column, row);
    if (k < 0 || !m_Blend.HasStorage())
        return;
    // Stored even when the sample has no vertex, so that the next mesh build and later height
    // changes use it.
    m_Blend[k] = blend;
    const uint16_t v = GetVertex(column, row);
    if (v == kNoHeightmapVertex || !m_Colours[0] || !m_Colours[1] || v >= m_Colours[0]->m_Color.GetCount() ||
        v >= m_Colours[1]->m_Color.GetCount())
        return;
    // The base layer's alpha is the fade SetCellHeight left there, so the second alpha can be
    // redone without the world height. Setting height and blend in either order gives the same
    // result.
    const uint8_t alpha = m_Colours[0]->m_Color[v].a;
    m_Colours[1]->m_Color.Edit(m_Colours[1]->m_Color.GetCount())[v].a = uint8_t((uint32_t(alpha) * blend) >> 8);
    ZefMarkModified(m_Colours[1].Get());
}

void HeightmapGraphicEntity::SetCellColour(uint32_t column, uint32_t row, uint8_t tint, uint8_t shade)
{
    const uint16_t v = GetVertex(column, row);
    if (v == kNoHeightmapVertex)
        return;
    int32_t base[3] = {shade * 176 / 255 + 77, shade * 168 / 255 + 78, shade * 74 / 255 + 145};
    int32_t offset[3] = {0, 0, 0};
    // The landscape's material, when one is loaded, gives both from its two 32-colour tables.
    LandPresentation* land = GetLandPresentation();
    const uint8_t* shades = land->GetMaterialColourTable(0);
    const uint8_t* tints = land->GetMaterialColourTable(1);
    // The tables are used as a pair; with one missing, the computed values above stay.
    if (shades != nullptr && tints != nullptr)
        for (int c = 0; c < 3; ++c) {
            // Dividing by 8 turns 0 to 255 into entries 0 to 31 of three bytes each: shade 200 is
            // entry 25, bytes 75 to 77.
            base[c] = shades[3 * (shade / 8) + c];
            offset[c] = tints[3 * (tint / 8) + c];
        }
    for (int layer = 0; layer < 2; ++layer) {
        if (!m_Colours[layer] || v >= m_Colours[layer]->m_Color.GetCount())
            continue;
        ZefColor4ub& colour = m_Colours[layer]->m_Color.Edit(m_Colours[layer]->m_Color.GetCount())[v];
        // A tint byte of 128 leaves the shade's colour as it is; lower darkens, higher brightens.
        // The sum can leave a byte's range, hence the clamp. Alpha is not touched: it belongs to
        // the height and blend setters.
        colour.r = uint8_t(std::clamp(offset[0] + base[0] - 128, 0, 255));
        colour.g = uint8_t(std::clamp(offset[1] + base[1] - 128, 0, 255));
        colour.b = uint8_t(std::clamp(offset[2] + base[2] - 128, 0, 255));
        ZefMarkModified(m_Colours[layer].Get());
    }
}

uint32_t HeightmapGraphicEntity::GetDebrisTexture(uint32_t column, uint32_t row)
{
    // Blend values up to 128 count as the base texture, from 129 as the second. The answer is an
    // identifier, which GetLayerTexture turns back into the stage.
    const int layer = GetBlend(column, row) < 129 ? 0 : 1;
    return FirstStage(m_Shapes[layer].Get()) != nullptr ? kHeightmapDebrisTexture + uint32_t(layer)
                                                        : kNoHeightmapDebrisTexture;
}

XTextureStage* HeightmapGraphicEntity::GetLayerTexture(uint32_t texture)
{
    // Checked first because the difference is used as an array index below.
    if (texture != kHeightmapDebrisTexture && texture != kHeightmapDebrisTexture + 1)
        return nullptr;
    return FirstStage(m_Shapes[texture - kHeightmapDebrisTexture].Get());
}

XTextureStage* HeightmapGraphicEntity::GetBaseTexture()
{
    return FirstStage(m_Shapes[0].Get());
}

XGraphicalInstanceCore* HeightmapGraphicEntity::GetBaseTextureInstance()
{
    // The caller owns the added reference and has to release it; with no base texture the result
    // is null and nothing is added.
    if (gTextures[0] != nullptr)
        gTextures[0]->AddRef();
    return gTextures[0];
}
