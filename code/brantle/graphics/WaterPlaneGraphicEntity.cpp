/*
 * Draws the sea as a flat disc of four layered shapes that stays centred under the viewer.
 * BuildWater makes the node tree for the resource; Initialise takes an instance, looks the four
 * shapes up in it and fills them once. Update then eases the water height, works out the texture
 * drift and calls UpdateSurface, which reads the camera and has FillSurface rewrite positions,
 * texture coordinates and colours. The layers share one coordinate set and one index set, so
 * WaterIndices and FillSurface must agree on the vertex order. A missing look, camera or resource
 * leaves a plainer sea or none.
 */
#include "code/brantle/graphics/WaterPlaneGraphicEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/world/WaterPlaneTweaks.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XCustomInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

#include <cmath>
#include <cstring>

ZEF_IMPLEMENT_CLASS(WaterPlaneGraphicEntity, Entity)

// The render bins of the layers within the water's scene bin, drawn in bin order: blend (24,
// sorted far to near), shadow (25), detail (30), glint (31, the last).
const std::array<SceneBinIndex, WaterPlaneGraphicEntity::kLayerCount> WaterPlaneGraphicEntity::kLayerBins = {
    31, // glint
    25, // shadow
    24, // sky blend
    30, // detail
};

namespace {

constexpr float kWaterTwoPi = 6.2831853f;
// Levels and heights beyond this are nonsense; they are held here so the disc stays placeable.
constexpr float kWaterFarthestLevel = 1.0e6f;

// The water initialised last. Its clean-up and its destructor clear this, each checking first that
// a newer water has not taken the place.
WaterPlaneGraphicEntity* s_LiveWater = nullptr;

const ZefCustomResourceRow kWaterRows[] = {
    {"WaterPlane", 5, 12, &WaterPlaneGraphicEntity::BuildWater, nullptr, nullptr, 0},
    {"FE.WaterPlane", 2, 12, &WaterPlaneGraphicEntity::BuildWater, nullptr, nullptr, 0},
};

// The pictures the looks name for the textured layers, for the whole run (the game's water and the
// front end's share them).
const ZefBitmapResourceRow kWaterBitmaps[] = {
    {"Water.Glint", 46, 12, "Textures/Water_Glint.tga", 1, 1, kBitmapFrameCounts},
    {"Water.Shadow", 46, 12, "Textures/Water_Shadow.tga", 1, 1, kBitmapFrameCounts},
    {"Water.Detail", 46, 12, "Textures/Water_Detail.tga", 1, 1, kBitmapFrameCounts},
};

// The rows join the game's tables before the display starts.
struct WaterRowsRegistration
{
    WaterRowsRegistration()
    {
        ZNAddGameBitmapResourceRows(kWaterBitmaps, uint32_t(std::size(kWaterBitmaps)));
        ZNAddGameCustomResourceRows(kWaterRows, uint32_t(std::size(kWaterRows)));
    }
};
const WaterRowsRegistration s_WaterRowsRegistration;

bool WaterIsInGame()
{
    // No flow service counts as being in the game; of the flow states, just the main menu takes
    // the front end's water.
    FlowControlService* flow = FlowControlService::GetInstance();
    return flow == nullptr || flow->GetState() != kFlowMainMenu;
}

const WaterPlaneTweaks* WaterTweaksNamed(const char* name)
{
    // An empty name, a failed lookup and a record of another class all give null, which callers
    // take as having no look. The class test is what makes the cast below valid.
    XContainer* record = nullptr;
    if (name == nullptr || *name == '\0' || ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&WaterPlaneTweaks::sClass))
        return nullptr;
    return static_cast<const WaterPlaneTweaks*>(record);
}

const WaterPlaneTweaks* WaterTweaksFor(bool inGame)
{
    if (!inGame)
        return WaterTweaksNamed("FE.Water");
    // In the game the look is chosen by data: the string names the record, so changing it changes
    // the colours at the next FillSurface. The pictures, though, are picked when the resource is
    // built.
    const char* name = nullptr;
    return ZefSucceeded(ZNGetDataString("Water.TweakName", &name)) ? WaterTweaksNamed(name) : nullptr;
}

// The loading screen owns the display while it is up: the water then leaves the clear colour as
// it is.
void WaterSetClearColour(const float rgba[4])
{
    XOpenGLRenderManager* render = ZefGetRenderManager();
    if (render != nullptr && !ZNIsLoadingScreenUp())
        (void)render->SetClearColour(true, rgba); // stores the colour: cannot fail
}

// What the water leaves behind the sky: its sky blend colour (a look without one clears to
// transparent black).
void WaterSetSkyClearColour(const WaterPlaneTweaks* tweaks)
{
    if (tweaks == nullptr)
        return;
    const Color4ub& c = tweaks->m_SkyBlendColor;
    const float rgba[4] = {float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f};
    WaterSetClearColour(rgba);
}

ZefColor4ub WaterColour(const Color4ub& c)
{
    return ZefColor4ub{c.r, c.g, c.b, c.a};
}

template <class T> ZefPtr<T> WaterMake()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

template <class T> T* WaterAs(XNode* node)
{
    return node != nullptr && node->GetClass()->IsDerivedFrom(&T::sClass) ? static_cast<T*>(node) : nullptr;
}

// The disc's triangles: per direction one from the centre and two for each of the three bands.
void WaterIndices(uint16_t* index)
{
    using W = WaterPlaneGraphicEntity;
    // Vertex 0 is the centre and ring r starts at kDirections x (r - 1) + 1, with r and k both
    // counted from 1, so ring 2's first vertex follows directly on ring 1's last. FillSurface lays
    // the positions out in the same order.
    auto ring = [](uint32_t r, uint32_t k) { return uint16_t(W::kDirections * (r - 1) + k); };
    uint32_t n = 0;
    for (uint32_t k = 1; k <= W::kDirections; ++k) {
        // The last direction joins up with the first again, which closes the disc.
        const uint32_t next = k == W::kDirections ? 1 : k + 1;
        const uint16_t tri[] = {0,          ring(1, k),    ring(1, next), ring(1, k), ring(2, k), ring(2, next),
                                ring(1, k), ring(2, next), ring(1, next), ring(2, k), ring(3, k), ring(3, next),
                                ring(2, k), ring(3, next), ring(2, next), ring(3, k), ring(4, k), ring(4, next),
                                ring(3, k), ring(4, next), ring(3, next)};
        for (uint16_t i : tri)
            index[n++] = i;
    }
}

// The texture of a layer's picture, taken from a hidden instance of the bitmap (the texture stays
// with the bitmap's resource), made to repeat across the sea; none for an empty or unknown name.
ZefPtr<XTextureStage> WaterLayerTexture(const XString& name)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ZefPtr<XGraphicalInstanceCore> bitmap;
    // An empty name is a look without a picture and is passed over silently; a picture that cannot
    // be made is reported. Either way the layer is drawn untextured.
    if (resources == nullptr || name.IsEmpty())
        return ZefPtr<XTextureStage>();
    if (ZefFailed(resources->CreateInstance(name.c_str(), bitmap.Put(), kDefaultSceneBin, false)) || !bitmap ||
        bitmap->GetKind() != kResourceKindBitmap) {
        ZefReportErrorF("WaterPlaneGraphicEntity: no water picture \"%.*s\"\n", kZefReportEchoMax, name.c_str());
        return ZefPtr<XTextureStage>();
    }
    (void)bitmap->SetVisible(false); // only its texture is used
    XContainer* texture = static_cast<XBitmapInstance*>(bitmap.Get())->GetTexture();
    if (texture == nullptr || !texture->GetClass()->IsDerivedFrom(&XTextureStage::sClass))
        return ZefPtr<XTextureStage>();
    auto* stage = static_cast<XTextureStage*>(texture);
    // Repeating is needed because the coordinates FillSurface writes grow with the viewer's
    // distance from the world's origin and leave the range 0 to 1.
    stage->m_AddressModeS = kAddressModeRepeat;
    stage->m_AddressModeT = kAddressModeRepeat;
    ZefMarkModified(stage);
    return ZefPtr<XTextureStage>(stage);
}

// The layers are given the same coords and indices, so one update of the positions moves them
// together; colours, shader and texture coordinates are made afresh for each. A part that cannot
// be made gives null, and BuildWater then fails as a whole.
ZefPtr<XShape> WaterLayerShape(uint32_t layer, XCoord3fSet* coords, XIndexSet* indices, XTextureStage* texture)
{
    using W = WaterPlaneGraphicEntity;
    ZefPtr<XShape> shape = WaterMake<XShape>();
    ZefPtr<XIndexedTriangleSet> geometry = WaterMake<XIndexedTriangleSet>();
    ZefPtr<XColor4ubSet> colours = WaterMake<XColor4ubSet>();
    ZefPtr<XSimpleShader> shader = WaterMake<XSimpleShader>();
    ZefPtr<XBlendModeGL> blend = WaterMake<XBlendModeGL>();
    ZefPtr<XDepthTest> depth = WaterMake<XDepthTest>();
    ZefPtr<XZBufferWriteEnable> depthWrite = WaterMake<XZBufferWriteEnable>();
    ZefPtr<XCullFace> cull = WaterMake<XCullFace>();
    ZefPtr<XMaterial> material = WaterMake<XMaterial>();
    if (!shape || !geometry || !colours || !shader || !blend || !depth || !depthWrite || !cull || !material)
        return ZefPtr<XShape>();
    ZefColor4ub* c = colours->m_Color.Edit(W::kVertexCount);
    for (uint32_t i = 0; i < W::kVertexCount; ++i)
        c[i] = ZefColor4ub{0, 0, 0, 0};
    geometry->SetCoordSet(coords);
    geometry->SetColorSet(colours.Get());
    geometry->SetIndexSet(indices);
    geometry->m_PrimitiveCount = W::kIndexCount / 3;
    // The depth test lets whatever stands in front hide the sea. Not writing depth keeps the
    // layers, which lie in the same plane, from affecting one another's test or hiding things
    // drawn after them.
    depthWrite->m_Enable = false;
    depth->m_Enable = true;
    depth->m_CompareFunction = kCompareFunctionLessEqual;
    cull->m_CullMode = kCullModeOff; // the disc is seen from below too, when the camera dives
    material->m_Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material->m_Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material->m_Specular = {0.75f, 0.75f, 0.75f, 0.0f};
    material->m_Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    material->m_Power = 20.0f;
    // The layers differ in how they mix with the picture behind. Glint squares its own colour and
    // adds the background scaled by its alpha: 0.5 at alpha 1 adds 0.25. Sky blend is plain alpha
    // mixing. Shadow and detail add nothing and darken the background by their colour: 0.25 leaves
    // three quarters of it.
    switch (layer) {
    case W::kGlint:
        blend->m_SourceFactor = kBlendFactorSrcColor;
        blend->m_DestFactor = kBlendFactorSrcAlpha;
        break;
    case W::kSkyBlend:
        blend->m_SourceFactor = kBlendFactorSrcAlpha;
        blend->m_DestFactor = kBlendFactorOneMinusSrcAlpha;
        break;
    default:
        blend->m_SourceFactor = kBlendFactorZero;
        blend->m_DestFactor = kBlendFactorOneMinusSrcColor;
        break;
    }
    for (XAttribute* attribute : {static_cast<XAttribute*>(blend.Get()), static_cast<XAttribute*>(depth.Get()),
                                  static_cast<XAttribute*>(depthWrite.Get()), static_cast<XAttribute*>(cull.Get()),
                                  static_cast<XAttribute*>(material.Get())})
        if (ZefFailed(shader->m_Attributes.Append(attribute)))
            return ZefPtr<XShape>();
    if (texture != nullptr) {
        // The picture on two stages, each with its own set of texture coordinates (A, then B).
        ZefPtr<XMultiTexShader> multi = WaterMake<XMultiTexShader>();
        ZefPtr<XMultiTexCoordSet> sets = WaterMake<XMultiTexCoordSet>();
        if (!multi || !sets)
            return ZefPtr<XShape>();
        for (uint32_t set = 0; set < 2; ++set) {
            ZefPtr<XTexCoord2fSet> uv = WaterMake<XTexCoord2fSet>();
            if (!uv || ZefFailed(sets->m_TexCoordSets.Append(uv.Get())))
                return ZefPtr<XShape>();
            ZefVec2f* t = uv->m_TexCoord.Edit(W::kVertexCount);
            for (uint32_t i = 0; i < W::kVertexCount; ++i)
                t[i] = ZefVec2f{0.0f, 0.0f};
        }
        // The multi-texture shader takes the simple one's place, so the attributes set up above
        // are copied over; without them the textured layers would lose their blending and depth
        // rules.
        for (uint32_t i = 0; i < shader->m_Attributes.GetCount(); ++i)
            if (ZefFailed(multi->m_Attributes.Append(shader->m_Attributes[i])))
                return ZefPtr<XShape>();
        multi->SetLayer1(texture);
        multi->SetLayer2(texture);
        geometry->SetTexCoordSet(sets.Get());
        shape->SetShader(multi.Get());
    } else {
        shape->SetShader(shader.Get());
    }
    shape->SetGeometry(geometry.Get());
    return shape;
}

// The two texture coordinate sets of a textured layer; null for the untextured ones.
XMultiTexCoordSet* WaterLayerTexCoords(XShape* shape)
{
    auto* set = shape != nullptr ? static_cast<XIndexedTriangleSet*>(shape->m_Geometry) : nullptr;
    XContainer* uv = set != nullptr ? set->m_TexCoordSet : nullptr;
    if (uv == nullptr || !uv->GetClass()->IsDerivedFrom(&XMultiTexCoordSet::sClass))
        return nullptr;
    auto* sets = static_cast<XMultiTexCoordSet*>(uv);
    return sets->m_TexCoordSets.GetCount() == 2 ? sets : nullptr;
}

} // namespace

WaterPlaneGraphicEntity::WaterPlaneGraphicEntity()
{
    // Settled once, at construction: the choice of look and resource does not follow later changes
    // of the flow state.
    m_InGame = WaterIsInGame();
}

WaterPlaneGraphicEntity::~WaterPlaneGraphicEntity()
{
    if (s_LiveWater == this)
        s_LiveWater = nullptr;
    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    WaterSetClearColour(kBlack);
}

WaterPlaneGraphicEntity* WaterPlaneGraphicEntity::GetLive()
{
    return s_LiveWater;
}

const ZefCustomResourceRow* WaterPlaneGraphicEntity::GetResourceRows(uint32_t* count)
{
    if (count != nullptr)
        *count = uint32_t(std::size(kWaterRows));
    return kWaterRows;
}

ZefResult WaterPlaneGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class must accept the message before anything is made. Initialise reports
        // trouble but returns nothing, so a water without a resource still counts as initialised.
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    // Whoever hands it a camera step gets the surface redone at once; it asks for none itself.
    static MessageNameHandle s_WaterCameraUpdated("Camera.HasUpdated", MessageNameHandle::kStatic);
    if (ZefIsMessage(id, s_WaterCameraUpdated))
        UpdateSurface();
    if (id == kMsgCleanUp) {
        if (s_LiveWater == this)
            s_LiveWater = nullptr;
        for (ZefPtr<XShape>& layer : m_Layers)
            layer.Reset();
        m_Instance.Reset();
    }
    return Entity::HandleMessage(message);
}

ZefResult WaterPlaneGraphicEntity::BuildWater(XCustomDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return E_POINTER;
    ZefPtr<XGroup> root = WaterMake<XGroup>();
    ZefPtr<XCoord3fSet> coords = WaterMake<XCoord3fSet>();
    ZefPtr<XIndexSet> indices = WaterMake<XIndexSet>();
    if (!root || !coords || !indices)
        return E_FAIL;
    // Positions start at zero and are filled in later by FillSurface; the indices do not depend on
    // the camera, so they are written here once.
    XVector3* at = coords->m_Coord.Edit(kVertexCount);
    for (uint32_t i = 0; i < kVertexCount; ++i)
        at[i] = XVector3{0.0f, 0.0f, 0.0f};
    WaterIndices(indices->m_Index.Edit(kIndexCount));
    // The game's water takes the level's look, the front end's its own.
    const WaterPlaneTweaks* tweaks = WaterTweaksFor(std::strcmp(descriptor->GetName(), "FE.WaterPlane") != 0);
    // The child order is a contract: FindLayers takes the root's child n as layer n, and the
    // selector's first child as its shape.
    for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
        const XString* picture = nullptr;
        if (tweaks != nullptr && layer == kGlint)
            picture = &tweaks->m_GlintResource;
        else if (tweaks != nullptr && layer == kShadow)
            picture = &tweaks->m_ShadowResource;
        else if (tweaks != nullptr && layer == kDetail)
            picture = &tweaks->m_DetailResource;
        ZefPtr<XTextureStage> texture = picture != nullptr ? WaterLayerTexture(*picture) : ZefPtr<XTextureStage>();
        ZefPtr<XShape> shape = WaterLayerShape(layer, coords.Get(), indices.Get(), texture.Get());
        ZefPtr<XBinSelector> selector = WaterMake<XBinSelector>();
        if (!shape || !selector)
            return E_FAIL;
        selector->m_OpaqueBin = kLayerBins[layer];
        selector->m_TransparentBin = kLayerBins[layer];
        if (ZefFailed(selector->AddChild(shape.Get())) || ZefFailed(root->AddChild(selector.Get())))
            return E_FAIL;
    }
    return descriptor->SetRootNode(root.Get());
}

void WaterPlaneGraphicEntity::Initialise()
{
    s_LiveWater = this;
    for (uint32_t k = 1; k <= kDirections; ++k) {
        float s = 0.0f;
        float c = 0.0f;
        ZefDetSinCos(float(k) * kWaterTwoPi / float(kDirections), s, c);
        m_DirectionX[k - 1] = c;
        m_DirectionZ[k - 1] = s;
        m_Streak[k - 1] = StreakByte(k);
    }
    WaterSetSkyClearColour(FindTweaks());
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    const char* name = m_InGame ? "WaterPlane" : "FE.WaterPlane";
    // The kind test matters as much as the creation: FindLayers casts the instance to
    // XCustomInstance without a check of its own.
    if (resources == nullptr || ZefFailed(resources->CreateInstance(name, m_Instance.Put(), kDefaultSceneBin, false)) ||
        !m_Instance || m_Instance->GetKind() != kResourceKindCustom) {
        m_Instance.Reset(); // no water resource: no sea is drawn
        if (resources != nullptr)
            ZefReportErrorF("WaterPlaneGraphicEntity: no water resource \"%s\"\n", name);
        return;
    }
    // FillSurface writes through m_Layers, so the layers must be found first. The radii given here
    // are the ones UpdateSurface falls back on when there is no camera.
    FindLayers();
    FillSurface(0.1f, 0.2f);
    (void)m_Instance->SetScale(kDiscScale, kDiscScale, kDiscScale, false); // a live instance takes it
    // Unset makes the first level that Update reads apply in full, instead of the sea rising to it
    // from some old height.
    m_SmoothedLevel = kUnsetLevel;
    UpdateSurface();
}

void WaterPlaneGraphicEntity::FindLayers()
{
    auto* instance = static_cast<XCustomInstance*>(m_Instance.Get());
    auto* root = WaterAs<XGroup>(instance->GetNode());
    for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
        auto* selector = root != nullptr ? WaterAs<XBinSelector>(root->GetChild(layer)) : nullptr;
        m_Layers[layer] = selector != nullptr ? WaterAs<XShape>(selector->GetChild(0)) : nullptr;
    }
}

XShape* WaterPlaneGraphicEntity::GetLayerShape(uint32_t layer) const
{
    return layer < kLayerCount ? m_Layers[layer].Get() : nullptr;
}

const WaterPlaneTweaks* WaterPlaneGraphicEntity::FindTweaks() const
{
    return WaterTweaksFor(m_InGame);
}

int32_t WaterPlaneGraphicEntity::Update(uint32_t timeMs)
{
    float speed = ZNDataFiniteFloatOr("Water.Speed", 0.0f);
    // Worked out from timeMs on each call, not summed up: speed 2 at 5000 ms gives 2 x 5 x 0.003 =
    // 0.03. A result that overflows counts as no drift.
    m_Drift = speed * float(timeMs) / 1000.0f * 0.003f;
    if (!std::isfinite(m_Drift))
        m_Drift = 0.0f;
    float level = 0.0f;
    // Without a readable, finite level the last smoothed height stays, and before the first one
    // the disc is not placed at all.
    if (ZefSucceeded(ZNGetDataFloat("Water.Level", &level)) && std::isfinite(level)) {
        level = std::fmin(std::fmax(level, -kWaterFarthestLevel), kWaterFarthestLevel);
        if (m_SmoothedLevel == kUnsetLevel)
            m_SmoothedLevel = level;
        float rise = ZNDataFiniteFloatOr("Water.RiseSpeed.Graphic", 1.0f);
        rise = std::fmin(std::fmax(rise, 0.0f), 1.0f); // beyond these the water would overshoot or run away
        // Each update closes the share rise of the gap: from 10 toward 20 at 0.25 gives 12.5, then
        // 14.375. At 0 the water stands still, at 1 it follows at once. The share is per call and
        // is not scaled by time.
        m_SmoothedLevel = (1.0f - rise) * m_SmoothedLevel + rise * level;
    }
    if (m_Instance && m_SmoothedLevel != kUnsetLevel)
        (void)m_Instance->SetPosition(0.0f, PlacedHeight(m_SmoothedLevel), 0.0f, false); // a live instance takes it
    UpdateSurface();
    return kTaskEveryFrame;
}

float WaterPlaneGraphicEntity::PlacedHeight(float smoothed)
{
    if (!std::isfinite(smoothed))
        return 1.0f / 16.0f;
    const float held = std::fmin(std::fmax(smoothed, -kWaterFarthestLevel), kWaterFarthestLevel);
    // Setting the lowest bit makes the sixteenths odd, so the height is never zero or a whole
    // number: 10.0 gives 160, then 161, so 10.0625; -1.0 gives -16, then -15, so -0.9375. Even at
    // the farthest level, 16000001 is below 2^24, so a float still holds it exactly.
    const int64_t sixteenths = int64_t(held * 16.0f) | 1;
    return float(sixteenths) / 16.0f;
}

void WaterPlaneGraphicEntity::RingRadii(float cameraHeight, float* a, float* b)
{
    // A camera under the sea sees the rings as at the surface; m stays at least 1.
    const float height =
        std::isfinite(cameraHeight) ? std::fmin(std::fmax(cameraHeight, 0.0f), kWaterFarthestLevel) : 0.0f;
    // Height 0 gives m = 1 and radii 0.01 and 0.08; 2000 gives m = 2, so 0.18 and 0.335. However
    // high the camera, they stay below 0.35 and 0.59, so the rings keep their order inside
    // FillSurface's fixed 0.65.
    const float m = height / 2000.0f + 1.0f;
    *a = 0.35f - 0.34f / m;
    *b = 0.59f - 0.51f / m;
}

uint8_t WaterPlaneGraphicEntity::StreakByte(uint32_t k)
{
    float s = 0.0f;
    float c = 0.0f;
    ZefDetSinCos(float(k) * kWaterTwoPi / float(kDirections), s, c);
    // Marks the directions within about 6 degrees of the negative z axis, where the sine is -1.
    // FillSurface adds the extra glint there and leaves the other directions alone.
    return s < 0.0f && std::fabs(c) < 0.1f ? 255 : 0;
}

ZefColor4ub WaterPlaneGraphicEntity::AddStreak(ZefColor4ub glint, ZefColor4ub extra, uint8_t streak)
{
    // The streak byte is a weight: 255 adds all of the extra colour, 0 none of it. Glint 100 and
    // extra 60 give 160 or 100. The product is formed in 32 bits before the division.
    auto add = [streak](uint8_t g, uint8_t e) { return uint8_t(g + (uint32_t(e) * streak) / 255u); };
    return ZefColor4ub{add(glint.r, extra.r), add(glint.g, extra.g), add(glint.b, extra.b), add(glint.a, extra.a)};
}

std::array<uint8_t, 4> WaterPlaneGraphicEntity::BlendAlphas(float level)
{
    // The level is taken as 0 to 100. At 0 the alphas are 140, 255, 200 and 20 from the innermost
    // ring outward; at 50 they are 175, 247, 227 and 15, fractions being cut off; at 100 they are
    // 210, 240, 255 and 10.
    const float q = std::isfinite(level) ? std::fmin(std::fmax(level, 0.0f), 100.0f) / 100.0f : 0.0f;
    return {uint8_t(140.0f + 70.0f * q), uint8_t(255.0f - 15.0f * q), uint8_t(200.0f + 55.0f * q),
            uint8_t(20.0f - 10.0f * q)};
}

void WaterPlaneGraphicEntity::UpdateSurface()
{
    AppData* data = ZNPeekAppData();
    auto* world =
        data != nullptr ? static_cast<XCamera*>(static_cast<ZefObjectBase*>(data->WorldCamera.Get())) : nullptr;
    auto* water =
        data != nullptr ? static_cast<XCamera*>(static_cast<ZefObjectBase*>(data->BackdropCamera.Get())) : nullptr;
    // These stand when there is no world camera: fixed inner rings and a pattern centred on the
    // origin.
    float a = 0.1f;
    float b = 0.2f;
    float o1 = 0.0f;
    float o2 = 0.0f;
    if (world != nullptr) {
        // A copy, so clearing its translation below does not move the world camera. Row 3 holds
        // the position: x at 0, height at 1, z at 2.
        XMatrix4 placed = world->GetInverseViewMatrix();
        RingRadii(placed.At(3, 1), &a, &b);
        // The sea's pattern stays put in the world while the disc follows the viewer.
        o1 = placed.At(3, 0) / kDiscScale;
        // Both offsets are read before the translation is cleared, and divided by the disc's scale
        // because FillSurface works on a disc of radius 1.
        o2 = placed.At(3, 2) / kDiscScale;
        if (!std::isfinite(o1) || !std::isfinite(o2))
            o1 = o2 = 0.0f;
        // The water's layer sees through the world camera moved over the origin, so the disc
        // below it is always centred under the viewer.
        placed.At(3, 0) = 0.0f;
        placed.At(3, 2) = 0.0f;
        XMatrix4 view;
        // The test against world keeps the world camera itself from being moved when both are the
        // same object. If the inverse fails, the water camera keeps its former view.
        if (water != nullptr && water != world && ZefSucceeded(view.InverseAffine(placed))) {
            (void)water->SetViewMatrix(view); // the world camera's own, moved: valid
            (void)water->SetFrustum(world->GetFrustum());
        }
    }
    FillSurface(a, b, o1, o2);
}

ZefVec2f WaterPlaneGraphicEntity::TextureCoordinate(bool setB, float x, float z, float p, float q, float s)
{
    // A sets wave along x, B sets along z, each wobbling a little across the other way.
    if (setB)
        return ZefVec2f{0.1f * ZefDetCos(10.0f * z + q) + (z + q) * s, 0.1f * ZefDetSin(10.0f * x + p) + (x + p) * s};
    // The straight part, (x + p) x s, treats the offset like a move across the disc: x 0.2 with p
    // 0.3 reads the same as x 0.5 with none, 2.0 at scale 4. That is how the pattern holds its
    // place while the disc travels. The sine and cosine add at most 0.1 either way.
    return ZefVec2f{0.1f * ZefDetCos(10.0f * x + p) + (x + p) * s, 0.1f * ZefDetSin(10.0f * z + q) + (z + q) * s};
}

void WaterPlaneGraphicEntity::FillSurface(float a, float b, float o1, float o2)
{
    const WaterPlaneTweaks* tweaks = FindTweaks();
    // Comes before the early returns, so the sky colour follows the look even without a sea.
    WaterSetSkyClearColour(tweaks);
    // The glint layer stands for all of them here, because BuildWater gave them the same
    // coordinate set.
    XShape* any = m_Layers[kGlint].Get();
    auto* geometry = any != nullptr ? static_cast<XIndexedTriangleSet*>(any->m_Geometry) : nullptr;
    auto* coords = geometry != nullptr ? static_cast<XCoord3fSet*>(geometry->m_CoordSet) : nullptr;
    if (coords == nullptr)
        return;
    // Two rings move with the camera's height, two are fixed; the rim at 1 becomes kDiscScale in
    // the world through the instance's scale.
    const float radii[4] = {a, b, 0.65f, 1.0f};
    XVector3* at = coords->m_Coord.Edit(kVertexCount);
    at[0] = XVector3{0.0f, 0.0f, 0.0f};
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t k = 0; k < kDirections; ++k)
            at[1 + r * kDirections + k] = XVector3{m_DirectionX[k] * radii[r], 0.0f, m_DirectionZ[k] * radii[r]};
    ZefMarkModified(coords);

    if (tweaks == nullptr)
        return; // no look: the layers keep their colours (transparent until a look is found)
    const Color4ub glint[5] = {tweaks->m_GlintCentreColor, tweaks->m_GlintInnerColor, tweaks->m_GlintMiddleColor,
                               tweaks->m_GlintOuterColor, tweaks->m_GlintRimColor};
    const Color4ub extra[5] = {tweaks->m_ExtraGlintCentreColor, tweaks->m_ExtraGlintInnerColor,
                               tweaks->m_ExtraGlintMiddleColor, tweaks->m_ExtraGlintOuterColor,
                               tweaks->m_ExtraGlintRimColor};
    const Color4ub shadow[5] = {tweaks->m_ShadowCentreColor, tweaks->m_ShadowInnerColor, tweaks->m_ShadowMiddleColor,
                                tweaks->m_ShadowOuterColor, tweaks->m_ShadowRimColor};
    Color4ub blend[5] = {tweaks->m_BlendCentreColor, tweaks->m_BlendInnerColor, tweaks->m_BlendMiddleColor,
                         tweaks->m_BlendOuterColor, tweaks->m_BlendRimColor};
    const Color4ub detail[5] = {tweaks->m_DetailCentreColor, tweaks->m_DetailInnerColor, tweaks->m_DetailMiddleColor,
                                tweaks->m_DetailOuterColor, tweaks->m_DetailRimColor};
    if (m_InGame) {
        // The alphas follow the level as the data gives it, not the smoothed height, and replace
        // those of the four rings; the centre keeps the look's own.
        const std::array<uint8_t, 4> alphas = BlendAlphas(ZNDataFiniteFloatOr("Water.Level", 0.0f));
        for (uint32_t r = 0; r < 4; ++r)
            blend[r + 1].a = alphas[r];
    }
    // Each textured layer's two sets: its offsets drift apart, the scales are the look's.
    const float d = m_Drift;
    struct Sets
    {
        float p[2], q[2], s[2];
    };
    // In each row p shifts x, q shifts z and s is the scale, with entry 0 for set A and entry 1
    // for set B. Sky blend's row stays zero; having no texture coordinates, that layer is skipped
    // below.
    Sets sets[kLayerCount] = {};
    sets[kGlint] = {{o1 + d, o1}, {o2, o2 + 0.8f * d}, {tweaks->m_GlintTextureScaleA, tweaks->m_GlintTextureScaleB}};
    // With d = 0.1 the shadow's two x offsets go 0.05 one way and 0.06 the other, so the two
    // copies of the picture slide over each other instead of moving as one.
    sets[kShadow] = {{o1 + 0.5f * d, o1 - 0.6f * d},
                     {o2 + 0.5f * d, o2 + 0.6f * d},
                     {tweaks->m_ShadowTextureScaleA, tweaks->m_ShadowTextureScaleB}};
    sets[kDetail] = {{o1 + 0.7f * d, o1 - 0.1f * d},
                     {o2 + 0.2f * d, o2 + 0.8f * d},
                     {tweaks->m_DetailTextureScaleA, tweaks->m_DetailTextureScaleB}};
    for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
        XMultiTexCoordSet* uv = WaterLayerTexCoords(m_Layers[layer].Get());
        if (uv == nullptr)
            continue;
        for (uint32_t set = 0; set < 2; ++set) {
            XTexCoordSet* one = uv->m_TexCoordSets[set];
            if (one == nullptr || !one->GetClass()->IsDerivedFrom(&XTexCoord2fSet::sClass))
                continue;
            auto* coordinates = static_cast<XTexCoord2fSet*>(one);
            ZefVec2f* t = coordinates->m_TexCoord.Edit(kVertexCount);
            const Sets& k = sets[layer];
            // Reads the positions written above, so the texture coordinates must be filled after
            // them.
            for (uint32_t v = 0; v < kVertexCount; ++v)
                t[v] = TextureCoordinate(set == 1, at[v].x, at[v].z, k.p[set], k.q[set], k.s[set]);
            ZefMarkModified(coordinates);
        }
    }
    // The order must match the layer numbers, as in kLayerBins: glint, shadow, sky blend, detail.
    const Color4ub* rings[kLayerCount] = {glint, shadow, blend, detail};
    for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
        XShape* shape = m_Layers[layer].Get();
        auto* set = shape != nullptr ? static_cast<XIndexedTriangleSet*>(shape->m_Geometry) : nullptr;
        auto* colours = set != nullptr ? static_cast<XColor4ubSet*>(set->m_ColorSet) : nullptr;
        if (colours == nullptr)
            continue;
        ZefColor4ub* c = colours->m_Color.Edit(kVertexCount);
        // The centre belongs to no direction, so it takes its plain colour without a streak.
        c[0] = WaterColour(rings[layer][0]);
        for (uint32_t r = 0; r < 4; ++r) {
            for (uint32_t k = 0; k < kDirections; ++k) {
                ZefColor4ub colour = WaterColour(rings[layer][r + 1]);
                if (layer == kGlint)
                    colour = AddStreak(colour, WaterColour(extra[r + 1]), m_Streak[k]);
                c[1 + r * kDirections + k] = colour;
            }
        }
        ZefMarkModified(colours);
    }
}
