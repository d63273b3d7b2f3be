/*
 * Draws rain splashes from a small array of live ones, written into one sprite set each frame.
 * Update reads the camera, tries a few random drops unless stopped, ages the splashes and then
 * copies them to the sprites. Live splashes fill the front of m_Splashes up to m_SplashCount, and
 * both FadeSplashes and Draw rely on that. Without a sprite set or a camera the ageing still runs.
 */
#include "code/brantle/graphics/RainGraphicEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/display/XCamera.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(RainGraphicEntity, Entity)

namespace {

constexpr float kRainPi = 3.1415927f;
constexpr float kRainSplashLift = 1.05f;
constexpr float kRainSplashReach = 500.0f;
constexpr float kRainDropHeight = 250.0f;
constexpr uint8_t kRainSplashAlpha = 200;

bool RainFinite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The world camera's position and the unit vector from what it looks at to it.
bool RainCameraPose(XVector3* position, XVector3* w)
{
    XUnknown* held = GetWorldCamera();
    if (held == nullptr)
        return false;
    auto* camera = static_cast<XCamera*>(static_cast<ZefObjectBase*>(held));
    XVector3 x{}, y{}, z{};
    if (ZefFailed(camera->GetAxes(&x, &y, &z)))
        return false;
    const float length = z.Length();
    // Written this way round, the test also turns away a NaN length.
    if (!(length > 0.0f))
        return false;
    *position = camera->GetPosition();
    *w = XVector3{z.x / length, z.y / length, z.z / length};
    return RainFinite(*position) && RainFinite(*w);
}

} // namespace

ZefResult RainGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        m_SplashSprites.Reset();
    return Entity::HandleMessage(message);
}

XSpriteSetInstance* RainGraphicEntity::GetSprites() const
{
    XGraphicalInstanceCore* set = m_SplashSprites.Get();
    return set != nullptr && set->GetKind() == kResourceKindSpriteSet ? static_cast<XSpriteSetInstance*>(set) : nullptr;
}

void RainGraphicEntity::Initialise()
{
    if (XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
        resources != nullptr &&
        ZefFailed(resources->CreateInstance("Particle.RainSplash", m_SplashSprites.Put(), kDefaultSceneBin, false)))
        m_SplashSprites.Reset(); // no splash picture: the splashes are kept, not drawn
    m_WaterLevel = ZNDataFiniteFloatOr("Water.Level", 0.0f);
    if (XSpriteSetInstance* sprites = GetSprites();
        sprites != nullptr && ZefSucceeded(sprites->SetSpriteCount(kSplashes))) {
        // The arrays are asked for after the count is set, so that they hold kSplashes entries.
        // The sprites start disabled, and Draw enables those that have a splash.
        uint8_t* enables = sprites->GetEnables();
        ZefVec2f* sizes = sprites->GetSizes();
        ZefColor4ub* colours = sprites->GetColors();
        for (uint32_t i = 0; i < kSplashes && enables != nullptr && sizes != nullptr && colours != nullptr; ++i) {
            enables[i] = 0;
            sizes[i] = {0.1f, 0.1f};
            colours[i] = {255, 255, 255, kRainSplashAlpha};
        }
        (void)sprites->SetVisible(true);
    }
    const TaskManager* tasks = ZefGetTaskManager();
    m_NextFadeTime = tasks != nullptr ? tasks->GetCurrentTime() : 0u;
}

float RainGraphicEntity::SplashHeading(const XVector3& w)
{
    if (w.z == 0.0f)
        return w.x < 0.0f ? -kRainPi / 2.0f : kRainPi / 2.0f;
    // w points back at the camera, so half a turn makes the heading point ahead: w = (0, 0, 1)
    // gives pi, whose sine and cosine are 0 and -1 in x and z. The quotient is the same for w and
    // -w, hence the further half turn when z is negative.
    float e = std::atan(w.x / w.z) + kRainPi;
    if (w.z < 0.0f)
        e += kRainPi;
    return e;
}

// At 0.5 for |w.y| the half spread is still 35 degrees; at 0.6 it is 108, and at 1 it is 180, a
// full circle.
float RainGraphicEntity::SplashHalfSpread(const XVector3& w)
{
    // Looking steeply up or down spreads the splashes all round.
    return std::fabs(w.y) > 0.5f ? 180.0f * std::fabs(w.y) : 35.0f;
}

bool RainGraphicEntity::FindSplashPoint(const XVector3& c, const XVector3& w, XVector3* at) const
{
    const float r = float(Random() % uint32_t(kRainSplashReach));
    const float s = SplashHalfSpread(w);
    // A half spread of 35 gives 70 whole degrees, so the offsets run from -35 to 34. The floor of
    // 1 keeps the modulo from dividing by zero.
    const uint32_t spread = uint32_t(2.0f * s) > 0 ? uint32_t(2.0f * s) : 1u;
    const float a = SplashHeading(w) + (float(Random() % spread) - s) * kRainPi / 180.0f;
    // The camera may be anywhere a modder's camera goes: far heights drop from no higher than this.
    const float top = std::fmax(-1.0e6f, std::fmin(1.0e6f, c.y + kRainDropHeight));
    const int32_t h = int32_t(top);
    const XVector3 start{c.x + r * std::sin(a), float(h), c.z + r * std::cos(a)};
    if (!RainFinite(start))
        return false;
    // A drop falls one unit a step; from a camera far above the land it looks no further than this.
    constexpr int32_t kRainMostSteps = 8192;
    // One step per unit takes the drop down to height 0: a start at 300 gets 300 steps, one at
    // 20000 stops after 8192, and one at or below 0 gets none.
    const uint32_t steps = h > 0 ? uint32_t(h < kRainMostSteps ? h : kRainMostSteps) : 0u;
    TrajectorySweep(start, XVector3{0.0f, -1.0f, 0.0f}, XVector3{}, steps, true, 0, 0);
    const LandCollisionQuery& query = GetLandCollisionQuery();
    if (!query.IsHit(steps)) {
        *at = XVector3{start.x, m_WaterLevel + kRainSplashLift, start.z}; // nothing but water below
        return true;
    }
    const XVector3 normal = GetLandContactNormal();
    // The vertical part must be larger than either sideways part, so a slope of 45 degrees along
    // x, where two parts are equal, is turned down.
    if (!(std::fabs(normal.y) > std::fabs(normal.x) && std::fabs(normal.y) > std::fabs(normal.z)))
        return false; // a steep face: no splash
    *at = XVector3{query.HitPoint.x, query.HitPoint.y + kRainSplashLift, query.HitPoint.z};
    return true;
}

bool RainGraphicEntity::AddSplash(const XVector3& at)
{
    if (m_SplashCount >= kSplashes - 1 || !RainFinite(at))
        return false; // the last sprite stays unused
    m_Splashes[m_SplashCount++] = Splash{at, 0.1f, kRainSplashAlpha};
    return true;
}

void RainGraphicEntity::FadeSplashes(uint32_t timeMs)
{
    const bool step = m_NextFadeTime < timeMs;
    for (uint32_t i = 0; i < m_SplashCount; ++i) {
        Splash& splash = m_Splashes[i];
        if (step) {
            // Sixteen off at each step takes 200 to 8 in twelve steps, and 8 is under the limit
            // that removes a splash. A call makes one step at most, however long the gap since the
            // last.
            splash.alpha = splash.alpha > 16 ? uint8_t(splash.alpha - 16) : 0;
            splash.size += 0.4f;
        }
        if (splash.alpha <= 10)
            splash = m_Splashes[--m_SplashCount]; // the last takes its place, drawn there as it is
    }
    if (step)
        m_NextFadeTime = timeMs + 7;
}

void RainGraphicEntity::Draw(const XVector3& w)
{
    XSpriteSetInstance* sprites = GetSprites();
    XVector3* positions = sprites != nullptr ? sprites->GetPositions() : nullptr;
    ZefVec2f* sizes = sprites != nullptr ? sprites->GetSizes() : nullptr;
    ZefColor4ub* colours = sprites != nullptr ? sprites->GetColors() : nullptr;
    uint8_t* enables = sprites != nullptr ? sprites->GetEnables() : nullptr;
    // A set whose count was not raised to kSplashes is left alone, as the loop below writes that
    // many entries.
    if (positions == nullptr || sizes == nullptr || colours == nullptr || enables == nullptr ||
        sprites->GetSpriteCount() < kSplashes)
        return;
    for (uint32_t i = 0; i < kSplashes; ++i) {
        if (i < m_SplashCount) {
            positions[i] = m_Splashes[i].position;
            sizes[i] = {m_Splashes[i].size, m_Splashes[i].size};
            colours[i] = {255, 255, 255, m_Splashes[i].alpha};
        }
        // Slots past the live ones are switched off again each frame, which hides the sprites of
        // splashes that have gone.
        enables[i] = i < m_SplashCount ? 1 : 0;
    }
    // The splashes lie flat, turned with the camera's heading.
    XVector3 flat{w.x, 0.0f, w.z};
    // A camera looking straight up or down has no heading and would make the length zero, so fixed
    // axes are used. For w = (0, 0, 1) the computed axes equal the fixed ones.
    if (flat.x != 0.0f || flat.z != 0.0f) {
        const float length = std::sqrt(flat.x * flat.x + flat.z * flat.z);
        flat = XVector3{flat.x / length, 0.0f, flat.z / length};
        (void)sprites->SetPlaneAxes(XVector3{flat.z, 0.0f, -flat.x}, flat); // another class keeps its plane
    } else
        (void)sprites->SetPlaneAxes(XVector3{1.0f, 0.0f, 0.0f}, XVector3{0.0f, 0.0f, 1.0f});
}

int32_t RainGraphicEntity::Update(uint32_t timeMs)
{
    // w starts as a usable direction because Draw needs one even when there is no camera.
    XVector3 c{}, w{0.0f, 0.0f, 1.0f};
    const bool seen = RainCameraPose(&c, &w);
    if (!m_Stopped && seen)
        for (uint32_t attempt = 0; attempt < kAttempts && m_SplashCount < kSplashes; ++attempt) {
            XVector3 at{};
            if (FindSplashPoint(c, w, &at))
                (void)AddSplash(at);
        }
    FadeSplashes(timeMs);
    Draw(w);
    return 0;
}
