/*
 * Draws the chain of glows for the sun, driven by messages. Initialisation fixes the sprite count,
 * creates the sprite set and registers for the camera message; from then on every camera update
 * runs one draw. A draw projects the sun into the view, tests the line of sight against the land
 * and then against collision objects, steps the fade, works out one Sprite per element in
 * m_Sprites and finally turns those into world positions in front of the camera. The per-frame
 * update only records the time from which the next draw measures its fade step.
 */
#include "code/brantle/graphics/LensFlareGraphicEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/shared/ZNSunPosition.h"
#include "code/brantle/data/world/LensFlareContainer.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/display/XCamera.h"

#include <algorithm>
#include <cmath>

ZEF_IMPLEMENT_CLASS(LensFlareGraphicEntity, Entity)

const float LensFlareGraphicEntity::kFrameTable[kFrames][4] = {
    {0.0f, 0.5f, 0.5f, 0.5f},     {0.0f, 0.0f, 0.5f, 0.5f},   {0.5f, 0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f, 0.5f},
    {0.75f, 0.25f, 0.25f, 0.25f}, {0.5f, 0.0f, 0.25f, 0.25f}, {0.75f, 0.0f, 0.25f, 0.25f},
};

namespace {

// Sizes past this many half-screens are a broken set, not a flare.
constexpr float kFlareLargestSize = 8000.0f;

// Needed before std::clamp, which lets a NaN through because its comparisons are all false.
float FlareFiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

XCamera* FlareWorldCamera()
{
    AppData* data = ZNPeekAppData();
    return data != nullptr ? static_cast<XCamera*>(static_cast<ZefObjectBase*>(data->WorldCamera.Get())) : nullptr;
}

// With no flow service the answer is true, so Initialise then picks the in-game sprite resource.
bool FlareIsInGame()
{
    FlowControlService* flow = FlowControlService::GetInstance();
    return flow == nullptr || flow->GetState() != kFlowMainMenu;
}

// The kind is checked before the downcast, so a null instance and one of another kind both come
// back as null.
XSpriteSetInstance* FlareSprites(XGraphicalInstanceCore* instance)
{
    return instance != nullptr && instance->GetKind() == kResourceKindSpriteSet
               ? static_cast<XSpriteSetInstance*>(instance)
               : nullptr;
}

} // namespace

LensFlareGraphicEntity::LensFlareGraphicEntity() = default;

LensFlareGraphicEntity::~LensFlareGraphicEntity()
{
    m_Sphere.Release();
}

// Looks the record up by name at each call and checks its class before the downcast. On null,
// Initialise takes zero elements and Draw hides the flare.
const LensFlareContainer* LensFlareGraphicEntity::FlareSet() const
{
    static const char* const kNames[] = {"Sky.Flare1", "Sky.Flare2", "Sky.Flare3"};
    XContainer* record = nullptr;
    // An index past the three sets uses the first.
    const char* name = kNames[m_FlareSet < 3 ? m_FlareSet : 0];
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&LensFlareContainer::sClass))
        return nullptr;
    return static_cast<const LensFlareContainer*>(record);
}

// The base class goes first on initialisation, and if it fails nothing here is set up. On clean-up
// the entity drops its own sphere, sprites and interest before the base sees the message. An
// m_CameraUpdatedId of 0 means no camera message was registered, so it never triggers a draw.
ZefResult LensFlareGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        m_Sphere.Release();
        m_Instance.Reset();
        m_CameraInterest.Reset();
    } else if (m_CameraUpdatedId != 0 && id == m_CameraUpdatedId) {
        Draw();
    }
    return Entity::HandleMessage(message);
}

int32_t LensFlareGraphicEntity::Update(uint32_t timeMs)
{
    m_CurrentTime = timeMs;
    return kTaskEveryFrame;
}

void LensFlareGraphicEntity::Initialise()
{
    const LensFlareContainer* set = FlareSet();
    const uint32_t elements = set != nullptr ? set->m_Elements.GetCount() : 0;
    if (elements > kMaxElements)
        ZefReportErrorF("LensFlareGraphicEntity: %u flare elements; the first %u are drawn\n", unsigned(elements),
                        unsigned(kMaxElements));
    // Fixed for the entity's life: it sizes the sprite set and, being at most kMaxElements, keeps
    // the indexing of m_Sprites in bounds. Elements added to the set later are not drawn.
    m_SpriteCount = std::min(elements, kMaxElements);
    XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager();
    const char* name = FlareIsInGame() ? "Lens.Flares" : "FE.Lens.Flares";
    if (grm != nullptr && ZefSucceeded(grm->CreateInstance(name, m_Instance.Put(), kDefaultSceneBin, false)) &&
        FlareSprites(m_Instance.Get()) != nullptr) {
        XSpriteSetInstance* sprites = FlareSprites(m_Instance.Get());
        if (ZefSucceeded(sprites->SetFrameCount(kFrames)) && ZefSucceeded(sprites->SetSpriteCount(m_SpriteCount))) {
            ZefVec2f* coords = sprites->GetFrameCoords();
            ZefVec2f* sizes = sprites->GetFrameSizes();
            for (uint32_t f = 0; coords != nullptr && sizes != nullptr && f < kFrames; ++f) {
                coords[f] = {kFrameTable[f][0], kFrameTable[f][1]};
                sizes[f] = {kFrameTable[f][2], kFrameTable[f][3]};
            }
        }
    } else {
        m_Instance.Reset(); // no sprites: the flare is worked out and drawn nowhere
    }
    const int32_t updated = ZNFindMessageId("Camera.HasUpdated");
    // The -1 for an unknown name has to be caught before the narrowing, which would turn it into
    // the valid-looking id 65535.
    if (MessageRegistrationService* service = MessageRegistrationService::Get(); service != nullptr && updated != -1) {
        m_CameraUpdatedId = uint16_t(updated);
        (void)service->RegisterInterest(this, &m_CameraUpdatedId, &m_CameraInterest);
    }
    m_Sphere.CreateAt({0.0f, 0.0f, 0.0f}, 1.0f, 0, 1);
    m_Sphere.SetOwner(GetTaskId());
    m_Fade = 1.0f;
    m_LastDraw = 0;
    // Gives a draw that arrives before the first Update a real time to work with.
    if (TaskManager* manager = ZefGetTaskManager())
        m_CurrentTime = manager->GetCurrentTime();
    Show(false);
}

// m_Shown is recorded even without an instance, so IsShown tells what was decided, not whether
// sprites exist.
void LensFlareGraphicEntity::Show(bool shown)
{
    m_Shown = shown;
    if (m_Instance)
        (void)m_Instance->SetVisible(shown); // a live instance takes it
}

// The camera looks along -az, and the frustum sides are taken at depth 1. With Left -0.8 and Right
// 0.8, a sun 4 along ax at depth 10 gives 0.4 / 0.8, so x is 0.5. The outputs can be written even
// when the result is false, so use them only on true.
bool LensFlareGraphicEntity::ProjectSun(XCamera* camera, const XVector3& sun, float* x, float* y)
{
    if (camera == nullptr)
        return false;
    XVector3 ax, ay, az;
    if (ZefFailed(camera->GetAxes(&ax, &ay, &az)))
        return false;
    const XVector3 d = sun - camera->GetPosition();
    const float depth = -XVector3::Dot(d, az);
    // Written as a negated comparison so that a NaN depth is rejected as well.
    if (!(depth > 0.0f))
        return false; // behind the camera (or nowhere)
    const XCameraFrustum& f = camera->GetFrustum();
    const float halfX = 0.5f * (f.Right - f.Left), halfY = 0.5f * (f.Top - f.Bottom);
    if (!(halfX > 0.0f) || !(halfY > 0.0f))
        return false;
    *x = (XVector3::Dot(d, ax) / depth - 0.5f * (f.Right + f.Left)) / halfX;
    *y = (XVector3::Dot(d, ay) / depth - 0.5f * (f.Top + f.Bottom)) / halfY;
    return std::isfinite(*x) && std::isfinite(*y);
}

LensFlareGraphicEntity::Sprite LensFlareGraphicEntity::ElementSprite(const LensFlareContainer& set, uint32_t j, float x,
                                                                     float y, float r, float fade)
{
    Sprite sprite{};
    const LensFlareElementContainer* e = j < set.m_Elements.GetCount() ? set.m_Elements[j] : nullptr;
    if (e == nullptr)
        return sprite;
    const uint32_t type = uint32_t(e->GetType());
    // Type 0 shrinks as the sun leaves the centre, from factor 1 at r 0 to 0.5 at r 1; the other
    // types take the set's lens scale whatever r is.
    const float factor = type == 0 ? 0.5f + 0.5f * (1.0f - r) : FlareFiniteOr(set.GetLensScale(), 1.0f);
    sprite.Size = std::clamp(FlareFiniteOr(e->GetSize() * factor, 0.0f), 0.0f, kFlareLargestSize);
    const float fadeIn = FlareFiniteOr(e->GetFadeIn(), 0.0f);
    // A fade-in above 1 means constant strength across the view; otherwise the element dims toward
    // the edge. With r 0.5, fade-in 1 and fade 0.5 the brightness is 0.25, so a red of 200 becomes
    // 50.
    const float brightness = std::clamp((fadeIn > 1.0f ? 1.0f : (1.0f - r) * fadeIn) * fade, 0.0f, 1.0f);
    // Scale 0 sits on the sun, 0.5 at the centre of the view and 1 mirrored across it.
    const float along = 1.0f - 2.0f * FlareFiniteOr(e->GetScale(), 0.0f);
    // A scale of 0.75 gives along -0.5, so a sun at x 0.8 puts the element at -0.4.
    sprite.ScreenX = std::clamp(x * along, -1000.0f, 1000.0f);
    sprite.ScreenY = std::clamp(y * along, -1000.0f, 1000.0f);
    sprite.Depth = std::clamp(FlareFiniteOr(set.GetFocalOffset(), 1.0f), 0.01f, 100.0f);
    // The element type doubles as the frame index; one outside the table uses frame 0.
    sprite.Frame = uint8_t(type < kFrames ? type : 0);
    const Color4ub colour = e->GetColor();
    sprite.Red = uint8_t(float(colour.r) * brightness);
    sprite.Green = uint8_t(float(colour.g) * brightness);
    sprite.Blue = uint8_t(float(colour.b) * brightness);
    return sprite;
}

void LensFlareGraphicEntity::Draw()
{
    const LensFlareContainer* set = FlareSet();
    if (set == nullptr || !set->GetActive()) {
        Show(false);
        return;
    }
    XCamera* camera = FlareWorldCamera();
    const XVector3 sun = ZNGetSunPosition();
    float x = 0.0f, y = 0.0f;
    const bool inFront = ProjectSun(camera, sun, &x, &y);
    // A sun that cannot be projected gets r 1 and so takes the off-view path. The limit is a
    // circle, not the screen's rectangle: x 0.8 with y 0.8 gives r 1.13 and counts as off the
    // view.
    const float r = inFront ? std::sqrt(x * x + y * y) : 1.0f;
    if (r >= 1.0f) {
        // Off the view: it shows at full strength as soon as the sun comes back.
        m_Fade = 1.0f;
        Show(false);
        return;
    }
    Show(true);
    // The camera cannot be null here: ProjectSun fails on null, which ends the draw above.
    const XVector3 eye = camera->GetPosition();
    XVector3 d = sun - eye;
    const float length = d.Length();
    d = length > 0.0f ? d * (1.0f / length) : XVector3{0.0f, 1.0f, 0.0f};

    TrajectorySweep(eye, d, {0.0f, 0.0f, 0.0f}, kSightSteps, false, 0, 0);
    // The sweep leaves its result in the shared land query, so it is read straight after; a hit
    // step below the limit means land was met on the way.
    m_Occluded = GetLandCollisionQuery().HitStep < kSightSteps;
    if (m_Occluded && m_Fade == 0.0f)
        Show(false);

    // A sphere on the line of sight holds the fade where it is.
    m_Sphere.SetPosition(eye + d * 20.0f);
    m_Sphere.BeginSweepQuery(d, kSightSteps);
    // One result is enough to know the line is blocked. The query is ended before the early return
    // below, so it is never left open.
    const bool blocked = CollisionObjectHandle::NextQueryResult() != kNoCollisionObject;
    CollisionObjectHandle::EndQuery();
    if (blocked) {
        if (m_Fade == 0.0f)
            Show(false);
        return;
    }

    // A clock that went back counts as no time passed. m_LastDraw moves only on draws that get
    // this far, so dt also spans the draws that returned earlier.
    const uint32_t dt = m_CurrentTime >= m_LastDraw ? m_CurrentTime - m_LastDraw : 0u;
    m_LastDraw = m_CurrentTime;
    // A 16 ms frame moves the fade by 0.08.
    const float step = float(dt) * kFadePerMs;
    m_Fade = m_Occluded ? std::max(0.0f, m_Fade - step) : std::min(1.0f, m_Fade + step);

    const uint32_t count = std::min<uint32_t>(set->m_Elements.GetCount(), m_SpriteCount);
    for (uint32_t j = 0; j < count; ++j)
        m_Sprites[j] = ElementSprite(*set, j, x, y, r, m_Fade);
    PlaceSprites(camera);
}

// The reverse of ProjectSun: a view position is scaled back by the frustum's half extents and
// centre, then by depth, and laid out along the camera's axes from the eye.
void LensFlareGraphicEntity::PlaceSprites(XCamera* camera)
{
    XSpriteSetInstance* sprites = FlareSprites(m_Instance.Get());
    if (sprites == nullptr || camera == nullptr || sprites->GetSpriteCount() < m_SpriteCount)
        return;
    XVector3 ax, ay, az;
    if (ZefFailed(camera->GetAxes(&ax, &ay, &az)))
        return;
    const XCameraFrustum& f = camera->GetFrustum();
    const float halfX = 0.5f * (f.Right - f.Left), halfY = 0.5f * (f.Top - f.Bottom);
    const float centreX = 0.5f * (f.Right + f.Left), centreY = 0.5f * (f.Top + f.Bottom);
    // The flare plane: just beyond the near plane, so the world never covers it.
    const float plane = std::max(2.0f * f.Near, 0.05f);
    const XVector3 eye = camera->GetPosition();
    XVector3* positions = sprites->GetPositions();
    ZefVec2f* sizes = sprites->GetSizes();
    ZefColor4ub* colours = sprites->GetColors();
    uint8_t* frames = sprites->GetFrames();
    if (positions == nullptr || sizes == nullptr || colours == nullptr || frames == nullptr)
        return;
    for (uint32_t j = 0; j < m_SpriteCount; ++j) {
        const Sprite& s = m_Sprites[j];
        const float depth = plane * s.Depth;
        const float sx = (centreX + s.ScreenX * halfX) * depth;
        const float sy = (centreY + s.ScreenY * halfY) * depth;
        positions[j] = eye + ax * sx + ay * sy - az * depth;
        // Multiplying by depth cancels perspective, so the size on screen does not change with the
        // element's depth. A size of 1000 spans half the view's width.
        const float size = s.Size / kSizeUnitsPerHalfScreen * halfX * depth;
        sizes[j] = {size, size};
        // Alpha stays at 255; the fade acts only through the darkened colour.
        colours[j] = ZefColor4ub{s.Red, s.Green, s.Blue, 255};
        frames[j] = s.Frame;
    }
}
