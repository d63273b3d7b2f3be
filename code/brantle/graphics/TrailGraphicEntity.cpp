/*
 * Draws ribbons that trail behind moving points. Start settles the length and strand count, builds
 * the scene nodes, then asks the resource manager for an instance, whose build callback picks up
 * the new nodes through a file-level pointer. After that, owners just store each strand's newest
 * edge pair; Update swaps between two coordinate sets and writes the stored pairs into the one
 * being shown. Once Finish has set its flag, Update counts down, releases everything and takes the
 * entity out of the task tree. Points given before Start are dropped, since there are no strands
 * yet.
 */
#include "code/brantle/graphics/TrailGraphicEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/flow/GameResourceTables.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XCustomInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

ZEF_IMPLEMENT_CLASS(TrailGraphicEntity, Entity)

namespace {

// The trail whose ribbon the resource's instance function hangs in the new instance.
TrailGraphicEntity* s_ServedTrail = nullptr;
// BuildInstance is static and gets no trail, so Start leaves the group here around its
// CreateInstance call and clears it afterwards. It is a bare pointer; m_Ribbon holds the group
// meanwhile.
XGroup* s_RibbonBeingMade = nullptr;

const ZefCustomResourceRow kTrailRows[] = {
    {"Trail", 46, 19, &TrailGraphicEntity::BuildRoot, &TrailGraphicEntity::BuildInstance, nullptr, 0},
    {"ShortTrail", 5, 19, &TrailGraphicEntity::BuildRoot, &TrailGraphicEntity::BuildInstance, nullptr, 0},
};

// The rows join the game's tables before the display starts.
struct TrailRowsRegistration
{
    TrailRowsRegistration() { ZNAddGameCustomResourceRows(kTrailRows, uint32_t(std::size(kTrailRows))); }
};
const TrailRowsRegistration s_TrailRowsRegistration;

template <class T> ZefPtr<T> TrailMake()
{
    // The cast needs no class check because T's own class object makes the instance. Creation can
    // come back empty, so callers test the pointer.
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

XVector3 TrailCross(const XVector3& a, const XVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool TrailFinite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

XVector3 TrailCameraPosition()
{
    AppData* data = ZNPeekAppData();
    auto* camera =
        data != nullptr ? static_cast<XCamera*>(static_cast<ZefObjectBase*>(data->WorldCamera.Get())) : nullptr;
    return camera != nullptr ? camera->GetPosition() : XVector3{0.0f, 0.0f, 0.0f};
}

} // namespace

TrailGraphicEntity::TrailGraphicEntity() = default;

TrailGraphicEntity::~TrailGraphicEntity()
{
    if (s_ServedTrail == this)
        s_ServedTrail = nullptr;
    ReleaseAll();
}

const ZefCustomResourceRow* TrailGraphicEntity::GetResourceRows(uint32_t* count)
{
    if (count != nullptr)
        *count = uint32_t(std::size(kTrailRows));
    return kTrailRows;
}

ZefResult TrailGraphicEntity::BuildRoot(XCustomDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return E_POINTER;
    ZefPtr<XGroup> root = TrailMake<XGroup>();
    return root ? descriptor->SetRootNode(root.Get()) : E_FAIL;
}

ZefResult TrailGraphicEntity::BuildInstance(XCustomInstance* instance)
{
    // An instance made by anyone but a starting trail keeps the empty group.
    if (instance == nullptr || s_RibbonBeingMade == nullptr)
        return S_OK;
    return instance->SetNode(s_RibbonBeingMade);
}

ZefResult TrailGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    // The base class goes first, and its failure ends the matter. m_Begun and the strands are left
    // alone here, so a ribbon already started is not lost.
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        s_ServedTrail = this;
        m_Started = false;
        m_Updated = false;
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        if (s_ServedTrail == this)
            s_ServedTrail = nullptr;
        ReleaseAll();
    }
    return Entity::HandleMessage(message);
}

void TrailGraphicEntity::Start(const char* texture, int32_t kind, int32_t, int32_t strands, uint8_t sceneBin)
{
    if (m_Begun) {
        ZefReportError("TrailGraphicEntity: started twice; the first ribbon stays\n");
        return;
    }
    // Clearing the lowest bit makes 11 into 10, 3 into 2 (a short trail) and 1 into 0, which falls
    // back to the default below. A negative kind would turn into a huge unsigned length, hence the
    // separate sign test.
    uint32_t length = uint32_t(kind) & ~1u;
    if (kind < 0 || length == 0) {
        ZefReportErrorF("TrailGraphicEntity: kind %d gives no length; length %u\n", int(kind),
                        unsigned(kDefaultLength));
        length = kDefaultLength;
    }
    uint32_t count = strands < 1 ? 1u : uint32_t(strands);
    if (strands < 1 || count > kMaxStrands) {
        count = std::clamp<uint32_t>(count, 1u, kMaxStrands);
        ZefReportErrorF("TrailGraphicEntity: %d strands asked, %u drawn\n", int(strands), unsigned(count));
    }
    // Every strand's 2L + 4 vertices together are counted in 16 bits.
    const uint32_t longest = std::min(kMaxLength, (0xFFFFu / count - 4u) / 2u) & ~1u;
    // For 100 strands the limit is 65535 / 100 = 655 vertices each, less 4 and halved to 325, made
    // even to 324: 652 vertices a strand, 65200 in all. Up to 31 strands, kMaxLength is the
    // tighter bound. Holding count to kMaxStrands first keeps the subtraction from wrapping.
    if (length > longest) {
        ZefReportErrorF("TrailGraphicEntity: length %u held to %u\n", unsigned(length), unsigned(longest));
        length = longest;
    }
    m_Length = length;
    m_StrandCount = count;
    m_Strands.assign(count, Strand());
    // Update counts this down once the trail is finishing. A length of 10 gives 25: fifteen
    // updates still shown (24 to 10), nine hidden (9 to 1), and release at 0. The shown ones
    // outnumber the 11 vertex pairs of a strand, so the ribbon has closed up before it is hidden.
    m_FadeCount = IsShort() ? kShortFade : m_Length + 15;
    // Set before the build, so that a trail whose nodes could not be made still runs through
    // Update and can finish and remove itself.
    m_Begun = true;
    if (!BuildRibbon())
        return;

    XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager();
    if (grm == nullptr)
        return; // no display: the ribbon is kept and drawn nowhere
    XGraphicalInstanceCore* bitmap = nullptr;
    if (texture != nullptr && *texture != '\0' &&
        ZefSucceeded(grm->CreateInstance(texture, &bitmap, sceneBin, false)) && bitmap != nullptr) {
        m_Bitmap.Attach(bitmap);
        (void)bitmap->SetVisible(false); // only its texture is used
        XContainer* stage =
            bitmap->GetKind() == kResourceKindBitmap ? static_cast<XBitmapInstance*>(bitmap)->GetTexture() : nullptr;
        if (stage != nullptr && stage->GetClass()->IsDerivedFrom(&XTextureStage::sClass)) {
            m_Texture = static_cast<XTextureStage*>(stage);
            auto* shader = static_cast<XSimpleShader*>(m_Shape->m_Shader);
            (void)shader->m_TextureStages.Append(m_Texture.Get()); // below an array's limit
        }
    } else {
        ZefReportErrorF("TrailGraphicEntity: no bitmap \"%s\"; the ribbon is untextured\n", texture ? texture : "");
    }
    s_ServedTrail = this;
    // Must be set before CreateInstance and cleared right after it, whatever the result; a pointer
    // left behind would hang this ribbon in the next instance made from either row.
    s_RibbonBeingMade = m_Ribbon.Get();
    XGraphicalInstanceCore* instance = nullptr;
    const char* name = IsShort() ? "ShortTrail" : "Trail";
    const ZefResult made = grm->CreateInstance(name, &instance, sceneBin, false);
    s_RibbonBeingMade = nullptr;
    if (ZefFailed(made) || instance == nullptr) {
        ZefReportErrorF("TrailGraphicEntity: no \"%s\" resource\n", name);
        return;
    }
    m_Instance.Attach(instance);
}

bool TrailGraphicEntity::BuildRibbon()
{
    m_Ribbon = TrailMake<XGroup>();
    m_Shape = TrailMake<XShape>();
    ZefPtr<XSimpleShader> shader = TrailMake<XSimpleShader>();
    ZefPtr<XBlendModeGL> blend = TrailMake<XBlendModeGL>();
    ZefPtr<XCullFace> cull = TrailMake<XCullFace>();
    ZefPtr<XZBufferWriteEnable> depthWrite = TrailMake<XZBufferWriteEnable>();
    ZefPtr<XTexCoord2fSet> uv = TrailMake<XTexCoord2fSet>();
    m_Coords[0] = TrailMake<XCoord3fSet>();
    m_Coords[1] = TrailMake<XCoord3fSet>();
    if (!m_Ribbon || !m_Shape || !shader || !blend || !cull || !depthWrite || !uv || !m_Coords[0] || !m_Coords[1])
        return false;
    // Factors of one add the ribbon's colour to what is behind it, so black texels vanish and
    // overlapping strands brighten. With no depth written the strands do not cut each other off,
    // and without culling the ribbon shows from both sides.
    blend->m_SourceFactor = kBlendFactorOne;
    blend->m_DestFactor = kBlendFactorOne;
    cull->m_CullMode = kCullModeOff;
    depthWrite->m_Enable = false;
    for (XAttribute* attribute : {static_cast<XAttribute*>(blend.Get()), static_cast<XAttribute*>(cull.Get()),
                                  static_cast<XAttribute*>(depthWrite.Get())})
        (void)shader->m_Attributes.Append(attribute); // below an array's limit
    const uint32_t vertices = GetVertexCount();
    for (ZefPtr<XCoord3fSet>& set : m_Coords) {
        XVector3* at = set->m_Coord.Edit(vertices);
        std::fill(at, at + vertices, XVector3{0.0f, 0.0f, 0.0f});
    }
    ZefVec2f* t = uv->m_TexCoord.Edit(vertices);
    if (IsShort()) {
        static const ZefVec2f kCorners[6] = {{0, 1}, {1, 1}, {0, 0}, {1, 1}, {0, 0}, {1, 0}};
        for (uint32_t i = 0; i < vertices; ++i)
            t[i] = kCorners[i % 6];
        ZefPtr<XTriangleSet> triangles = TrailMake<XTriangleSet>();
        if (!triangles)
            return false;
        triangles->m_PrimitiveCount = 2 * m_StrandCount;
        triangles->SetTexCoordSet(uv.Get());
        triangles->SetCoordSet(m_Coords[0].Get());
        m_Shape->SetGeometry(triangles.Get());
    } else {
        // A strand holds L + 1 pairs of edge vertices plus one extra at each end. For L = 10 that
        // is 24: pairs at 1 to 22, extras at 0 and 23. Along the strand u runs from 0 at the head
        // to 1 at the tail; v is 0 on edge A and 1 on edge B.
        const uint32_t per = 2 * m_Length + 4;
        for (uint32_t s = 0; s < m_StrandCount; ++s) {
            ZefVec2f* v = t + s * per;
            v[0] = {0.0f, 0.0f};
            v[per - 1] = {0.0f, 0.0f};
            for (uint32_t k = 0; k <= m_Length; ++k) {
                const float u = float(k) / float(m_Length);
                v[1 + 2 * k] = {u, 0.0f};
                v[2 + 2 * k] = {u, 1.0f};
            }
        }
        ZefPtr<XTriangleStripSet> strip = TrailMake<XTriangleStripSet>();
        if (!strip)
            return false;
        // All strands go into a single strip. Push repeats the first and last vertex of each, so
        // the triangles joining one strand to the next have no area. Start has held the total to
        // what 16 bits can count.
        strip->m_PrimitiveCount = 1;
        *strip->m_StripLength.Edit(1) = uint16_t(vertices);
        strip->SetTexCoordSet(uv.Get());
        strip->SetCoordSet(m_Coords[0].Get());
        m_Shape->SetGeometry(strip.Get());
    }
    m_ShownSet = 0;
    m_Shape->SetShader(shader.Get());
    return ZefSucceeded(m_Ribbon->AddChild(m_Shape.Get()));
}

uint32_t TrailGraphicEntity::GetVertexCount() const
{
    return IsShort() ? 6 * m_StrandCount : m_StrandCount * (2 * m_Length + 4);
}

uint32_t TrailGraphicEntity::GetSampleCount(uint32_t strand) const
{
    return strand < m_Strands.size() ? m_Strands[strand].Samples : 0;
}

const XVector3* TrailGraphicEntity::GetShownCoords() const
{
    return m_Coords[m_ShownSet] ? m_Coords[m_ShownSet]->m_Coord.GetData() : nullptr;
}

void TrailGraphicEntity::AddPoint(const XVector3& a, const XVector3& b, uint32_t strand)
{
    if (strand >= m_Strands.size() || !TrailFinite(a) || !TrailFinite(b))
        return; // a point nowhere would stretch the ribbon to infinity
    m_Strands[strand].HeadA = a;
    m_Strands[strand].HeadB = b;
    m_Strands[strand].Updated = true;
    m_Updated = true;
}

void TrailGraphicEntity::AddCentrePoint(const XVector3& centre, float halfWidth, uint32_t strand)
{
    if (strand >= m_Strands.size() || !TrailFinite(centre) || std::isnan(halfWidth))
        return;
    Strand& s = m_Strands[strand];
    // No width until Update has pushed a first point. This also turns a negative width into zero,
    // so the first centre is recorded instead of being taken for a hold.
    if (!m_Started)
        halfWidth = 0.0f;
    // Updated is not set, so this call alone causes no push. The heads matter once the trail is
    // finishing, when they are pushed anyway and pull the strand in to its last centre.
    if (halfWidth < 0.0f) {
        s.HeadA = s.PreviousCentre;
        s.HeadB = s.PreviousCentre;
        return;
    }
    if (s.Samples > 0) {
        const XVector3 view = centre - TrailCameraPosition();
        const XVector3 motion = centre - s.PreviousCentre;
        // The cross product is square to both the motion and the line of sight, so the ribbon
        // turns its flat side to the camera. Motion (1,0,0) seen along (0,0,-10) gives (0,10,0);
        // at half width 0.5 the edges lie 0.5 below and above the centre. With no motion, or
        // motion straight along the view, both edges fall on the centre.
        XVector3 side = TrailCross(motion, view);
        const float length = side.Length();
        side = length > 0.0f && std::isfinite(length) ? side * (halfWidth / length) : XVector3{0.0f, 0.0f, 0.0f};
        s.HeadA = centre - side;
        s.HeadB = centre + side;
    } else {
        s.HeadA = centre;
        s.HeadB = centre;
    }
    s.PreviousCentre = centre;
    s.Updated = true;
    m_Updated = true;
}

void TrailGraphicEntity::Finish()
{
    m_Finishing = true;
}

void TrailGraphicEntity::SwitchCoordSets()
{
    // Comes before Push, which writes to whichever set m_ShownSet names. The geometry is pointed
    // at that same set, and the one shown last time is left untouched.
    m_ShownSet ^= 1u;
    if (m_Shape && m_Shape->m_Geometry != nullptr && m_Coords[m_ShownSet]) {
        static_cast<XGeoSet*>(m_Shape->m_Geometry)->SetCoordSet(m_Coords[m_ShownSet].Get());
        ZefMarkModified(m_Coords[m_ShownSet].Get());
    }
}

// Puts one edge pair at the strand's head and moves the older ones back. The two sets take turns,
// so the shown one lacks the pair pushed last time; PreviousA and PreviousB keep that pair so it
// can be written in behind the new head.
void TrailGraphicEntity::Push(uint32_t strand, const XVector3& a, const XVector3& b)
{
    if (!m_Coords[m_ShownSet] || IsShort())
        return;
    Strand& s = m_Strands[strand];
    const uint32_t L = m_Length;
    XVector3* v = m_Coords[m_ShownSet]->m_Coord.Edit(GetVertexCount()) + strand * (2 * L + 4);
    // Two pushes went to the other set since this one's last: four places toward the tail.
    if (L >= 2)
        std::memmove(v + 5, v + 1, sizeof(XVector3) * (2 * L - 2));
    // For L = 10 the move carries vertices 1 to 18 to places 5 to 22, dropping the oldest two
    // pairs. Repeating the last and first vertices gives the joints between strands no area.
    v[2 * L + 3] = v[2 * L + 2];
    v[0] = a;
    v[1] = a;
    v[2] = b;
    // A young strand still has origin vertices behind it. Doubling the last real vertex, as v[3]
    // on the first push and v[5] on the second, gives the triangles reaching there no area; later
    // pushes carry those doubled vertices along.
    if (s.Samples == 0) {
        v[3] = b;
    } else {
        v[3] = s.PreviousA;
        v[4] = s.PreviousB;
        if (s.Samples == 2)
            v[5] = s.PreviousB;
    }
    s.PreviousA = a;
    s.PreviousB = b;
    s.Samples = std::min(s.Samples + 2, 2 * L + 2);
}

void TrailGraphicEntity::Show(bool shown)
{
    m_Shown = shown;
    if (m_Instance)
        (void)m_Instance->SetVisible(shown); // a live instance takes it
}

int32_t TrailGraphicEntity::Update(uint32_t)
{
    if (!m_Begun)
        return kTaskEveryFrame;
    if (IsShort()) {
        // Nothing hands a short trail its points: it flips its sets and, finished, fades away.
        SwitchCoordSets();
        if (!m_Finishing)
            return kTaskEveryFrame;
    } else if (m_Finishing) {
        // The heads are pushed on each update, new or not, so the tail catches up with a head that
        // no longer moves.
        SwitchCoordSets();
        for (uint32_t s = 0; s < m_StrandCount; ++s)
            Push(s, m_Strands[s].HeadA, m_Strands[s].HeadB);
    } else {
        if (m_Updated) {
            m_Updated = false;
            SwitchCoordSets();
            m_Started = true;
            for (uint32_t s = 0; s < m_StrandCount; ++s)
                if (m_Strands[s].Updated) {
                    m_Strands[s].Updated = false;
                    Push(s, m_Strands[s].HeadA, m_Strands[s].HeadB);
                }
        }
        return kTaskEveryFrame;
    }
    if (m_FadeCount > 0)
        --m_FadeCount;
    if (m_FadeCount == 0) {
        ReleaseAll();
        (void)RemoveTask(); // gone already: nothing to remove
        return kTaskNoMoreUpdates;
    }
    Show(m_FadeCount >= kHiddenBelow);
    return kTaskEveryFrame;
}

void TrailGraphicEntity::ReleaseAll()
{
    // Hidden first, in case something else still holds the instance. The strands remain, but with
    // the coordinate sets gone Push returns at once.
    if (m_Instance)
        (void)m_Instance->SetVisible(false); // a live instance takes it
    m_Instance.Reset();
    m_Bitmap.Reset();
    m_Texture.Reset();
    m_Shape.Reset();
    m_Ribbon.Reset();
    m_Coords[0].Reset();
    m_Coords[1].Reset();
}
