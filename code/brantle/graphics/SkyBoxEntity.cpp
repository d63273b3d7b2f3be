/*
 * Builds the sky from a dome mesh and a sprite set of stars, then makes the stars twinkle. On
 * initialise BuildDome loads the dome and reads its locators: the sun's sets the shared sun
 * position and brings a lens flare, and the stars' place sprites to which SetUpStars adds random
 * ones. Each Update turns the clock into a time step for Twinkle, which rewrites star colours
 * only. Without a dome there is no sky at all, while without star sprites the dome still shows.
 */
#include "code/brantle/graphics/SkyBoxEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNSunPosition.h"
#include "code/brantle/graphics/LensFlareGraphicEntity.h"
#include "code/brantle/graphics/LocatorPath.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/ZefInvSqrt.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/actions/XSetShaderAttributeAction.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XNode.h"

#include <cmath>
#include <cstdio>
#include <string>

ZEF_IMPLEMENT_CLASS(SkyBoxEntity, Entity)

namespace {

SkyBoxEntity* s_LiveSkyBox = nullptr;
// Shared by all skies and kept when one goes, so a new sky's first step is measured from the last
// update of the one before.
uint32_t s_SkyLastUpdateMs = 0;

XMeshInstance* SkyAsMesh(XGraphicalInstanceCore* instance)
{
    return instance != nullptr && instance->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(instance)
                                                                           : nullptr;
}

XSpriteSetInstance* SkyAsSprites(XGraphicalInstanceCore* instance)
{
    return instance != nullptr && instance->GetKind() == kResourceKindSpriteSet
               ? static_cast<XSpriteSetInstance*>(instance)
               : nullptr;
}

// "Star0%d": Star01 to Star09, then Star010 and on, as the domes name them.
std::string SkyStarName(uint32_t number)
{
    // Five characters, up to ten digits and the terminator need 16 bytes, so the name is never
    // cut.
    char name[24];
    std::snprintf(name, sizeof name, "Star0%u", unsigned(number));
    return name;
}

bool SkyLocator(XMeshInstance* dome, const char* name, XVector3* position)
{
    // A null dome and a missing locator end the same way, and the position is written only on
    // success.
    ZefPtr<LocatorPath> path = dome != nullptr ? FindLocator(dome->GetRoot(), name) : nullptr;
    if (!path)
        return false;
    const XMatrix43 matrix = path->GetTransform();
    if (!std::isfinite(matrix.T.x) || !std::isfinite(matrix.T.y) || !std::isfinite(matrix.T.z))
        return false; // a dome with a broken locator places nothing there
    *position = matrix.T;
    return true;
}

float SkyStarSize()
{
    return 20.0f + 20.0f * ZefGraphicsRandomFloat();
}

uint8_t SkyStarGrey()
{
    // The remainder is 0 to 223, so greys run from 32 to 255 and no star starts out black.
    return uint8_t(ZefGraphicsRandom() % 224u + 32u);
}

} // namespace

SkyBoxEntity::SkyBoxEntity()
{
    // The last sky made becomes the live one, and making it resets the shared sun position before
    // its dome can set another.
    s_LiveSkyBox = this;
    ZNResetSunPosition();
}

SkyBoxEntity::~SkyBoxEntity()
{
    // An older sky destroyed after a newer one was made must not clear the newer one's entry.
    if (s_LiveSkyBox == this)
        s_LiveSkyBox = nullptr;
    ReleaseInstances();
}

SkyBoxEntity* SkyBoxEntity::GetLive()
{
    return s_LiveSkyBox;
}

ZefResult SkyBoxEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        BuildDome();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        if (s_LiveSkyBox == this)
            s_LiveSkyBox = nullptr;
        // Released here as well as in the destructor; with m_Stars empty, Twinkle does nothing if
        // an update still comes.
        ReleaseInstances();
    }
    return Entity::HandleMessage(message);
}

int32_t SkyBoxEntity::Update(uint32_t timeMs)
{
    // Time that runs backwards (a new match's clock) counts as no time.
    const uint32_t dt = timeMs >= s_SkyLastUpdateMs ? timeMs - s_SkyLastUpdateMs : 0u;
    s_SkyLastUpdateMs = timeMs;
    Twinkle(dt);
    return kTaskEveryFrame;
}

void SkyBoxEntity::ReleaseInstances()
{
    m_Dome.Reset();
    m_Stars.Reset();
}

void SkyBoxEntity::BuildDome()
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    const char* name = nullptr;
    if (ZefFailed(ZNGetDataString("Land.SkyBoxResource", &name)) || name == nullptr)
        name = "";
    if (resources == nullptr || *name == '\0' ||
        ZefFailed(resources->CreateInstance(name, m_Dome.Put(), kDefaultSceneBin, false))) {
        m_Dome.Reset(); // no dome: no sky, the default sun and no stars
        if (resources != nullptr)
            ZefReportErrorF("SkyBoxEntity: no sky dome \"%s\"\n", name);
        return;
    }
    // An instance that is no mesh is still kept as the dome, but gets no sun, culling change,
    // animation or stars.
    XMeshInstance* dome = SkyAsMesh(m_Dome.Get());
    XVector3 sun{};
    // This needs both a readable locator and a position that ZNSetSunPosition accepts; the lens
    // flare below depends on it.
    if (SkyLocator(dome, "Sun", &sun) && ZNSetSunPosition(sun))
        m_HasSun = true;

    // The dome is seen from inside: none of its faces is culled.
    XNode* shown = dome != nullptr ? dome->GetShownGraph() : nullptr;
    ZefPtr<XCullFace> cull(static_cast<XCullFace*>(XCullFace::sClass.CreateInstance()));
    ZefPtr<XSetShaderAttributeAction> action(
        static_cast<XSetShaderAttributeAction*>(XSetShaderAttributeAction::sClass.CreateInstance()));
    if (shown != nullptr && cull && action) {
        cull->SetCullMode(kCullModeOff);
        (void)action->SetTarget(cull.Get());
        (void)action->Apply(shown); // a shader it cannot reach keeps culling: half a dome, nothing worse
    }
    (void)m_Dome->SetScale(1.0f, 1.0f, 1.0f, false); // a live instance takes these
    (void)m_Dome->SetPosition(0.0f, 0.0f, 0.0f, false);

    if (dome != nullptr) {
        const uint32_t clips = dome->GetClipCount();
        // A single clip is played in a loop; with several, none is chosen and none is started.
        if (clips > 1) {
            ZefReportError("Multiple anims in sky dome.\n");
        } else if (clips == 1) {
            int32_t handle = -1;
            if (ZefSucceeded(dome->PlayAnimByIndex(0, &handle, 1.0f, 0.0f, 0.0f, true, false)))
                (void)dome->SetAnimLooping(handle, true); // the handle just given
        }
    }
    if (m_HasSun) {
        uint32_t flare = 0;
        (void)ZNGetDataBool((std::string("LF.") + name).c_str(), &flare); // none: the first set
        m_FlareSet = uint8_t(flare & 0xFFu);
        AddLensFlare();
    }
    SetUpStars(dome);
}

void SkyBoxEntity::AddLensFlare()
{
    ZefPtr<LensFlareGraphicEntity> flare(
        static_cast<LensFlareGraphicEntity*>(LensFlareGraphicEntity::sClass.CreateInstance()));
    if (!flare)
        return;
    // The set is given before the flare becomes a child, so it is in place for whatever joining
    // the tree starts.
    flare->SetFlareSet(m_FlareSet);
    if (ZNAddChildEntity(this, flare.Get()) == kNoTask)
        ZefReportError("SkyBoxEntity: the lens flare could not be added\n");
}

// No placed star gives 201 random ones, 1 to 10 get 100 more (4 gives 104), and from 11 on none
// are added.
uint32_t SkyBoxEntity::StarCountFor(uint32_t placed)
{
    if (placed > 10)
        return placed;
    if (placed >= 1)
        return placed + 100;
    return 201;
}

XVector3 SkyBoxEntity::RandomStarPosition(float radius, float height, float f1, float f2, float f3, float f4,
                                          float* brightness)
{
    // The sphere cut at this height is a circle, and across is its diameter: radius 100 and height
    // 60 give a spread of 6400, so 160. A height at or beyond the radius gives 0 and puts x and z
    // at 0.
    const float spread = radius * radius - height * height;
    const float across = spread > 0.0f ? 2.0f * ZefSqrt(spread) : 0.0f;
    // Folding the sum at 1 makes values near 1, the top, more likely than those near 0: 0.7 + 0.6
    // = 1.3 becomes 0.7. The same value is the star's brightness, so stars picked higher are
    // brighter.
    float t = f3 + f4;
    if (t > 1.0f)
        t = 2.0f - t;
    XVector3 p{(f1 - 0.5f) * across, t * (radius - height) + height, (f2 - 0.5f) * across};
    const float length2 = p.x * p.x + p.y * p.y + p.z * p.z;
    if (length2 > 0.0f && std::isfinite(length2)) {
        // The point is moved along its line from the origin until it is radius away: (0, 80, 0)
        // with radius 100 becomes (0, 100, 0). One that lay outside the sphere is pulled inwards
        // and can end below height.
        const float scale = radius / ZefSqrt(length2);
        p.x *= scale;
        p.y *= scale;
        p.z *= scale;
    }
    if (brightness != nullptr)
        *brightness = t;
    return p;
}

void SkyBoxEntity::SetUpStars(XMeshInstance* dome)
{
    XVector3 first{};
    if (dome == nullptr || !SkyLocator(dome, "Star01", &first))
        return;
    const float radius2 = first.x * first.x + first.y * first.y + first.z * first.z;
    if (!std::isfinite(radius2))
        return; // a star beyond any sky: no stars rather than stars at no place
    // Star01's distance from the origin sets the sphere on which the random stars lie.
    const float radius = ZefSqrt(radius2);
    float height = first.y;
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr ||
        ZefFailed(resources->CreateInstance("Sky.Stars", m_Stars.Put(), kDefaultSceneBin, false))) {
        m_Stars.Reset(); // no star sprites: a sky without stars
        return;
    }
    XSpriteSetInstance* stars = SkyAsSprites(m_Stars.Get());
    if (stars == nullptr) {
        m_Stars.Reset();
        return;
    }
    uint32_t found = 0;
    XVector3 unused{};
    // Counting ends at the first gap: Star01 to Star04 without Star05 gives 4, even if Star06
    // exists.
    while (found < kMaxStarLocators && SkyLocator(dome, SkyStarName(found + 1).c_str(), &unused))
        ++found;
    const uint32_t placed = found - 1;
    const uint32_t count = StarCountFor(placed);
    (void)stars->SetVisible(true);
    if (ZefFailed(stars->SetSpriteCount(count))) {
        m_Stars.Reset();
        return;
    }
    XVector3* positions = stars->GetPositions();
    ZefVec2f* sizes = stars->GetSizes();
    ZefColor4ub* colours = stars->GetColors();
    uint8_t* frames = stars->GetFrames();
    if (positions == nullptr || sizes == nullptr || colours == nullptr || frames == nullptr) {
        m_Stars.Reset();
        return;
    }
    // Set only once the arrays are there, because Twinkle runs when the count is above 0 and reads
    // m_StarAlpha for stars up to it.
    m_StarCount = count;
    m_StarAlpha.assign(count, 1.0f);
    for (uint32_t i = 0; i < placed; ++i) {
        XVector3 at{};
        (void)SkyLocator(dome, SkyStarName(i + 1).c_str(), &at); // counted above: present
        positions[i] = at;
        const float size = SkyStarSize();
        sizes[i] = ZefVec2f{size, size};
        const uint8_t grey = SkyStarGrey();
        colours[i] = ZefColor4ub{grey, grey, grey, 255};
        frames[i] = 0;
        if (at.y > height)
            height = at.y;
    }
    if (height < 0.0f)
        height = 100.0f;
    for (uint32_t i = placed; i < count; ++i) {
        // Separate statements fix the order of the four draws, which C++ leaves open among
        // function arguments.
        const float f1 = ZefGraphicsRandomFloat();
        const float f2 = ZefGraphicsRandomFloat();
        const float f3 = ZefGraphicsRandomFloat();
        const float f4 = ZefGraphicsRandomFloat();
        float t = 0.0f;
        positions[i] = RandomStarPosition(radius, height, f1, f2, f3, f4, &t);
        // Kept because Twinkle rewrites the whole colour and needs the star's own alpha again.
        m_StarAlpha[i] = t;
        const float size = SkyStarSize();
        sizes[i] = ZefVec2f{size, size};
        const uint8_t grey = SkyStarGrey();
        colours[i] = ZefColor4ub{grey, grey, grey, uint8_t(t * 255.0f)};
        frames[i] = 0;
    }
}

void SkyBoxEntity::Twinkle(uint32_t dtMs)
{
    XSpriteSetInstance* stars = SkyAsSprites(m_Stars.Get());
    ZefColor4ub* colours = stars != nullptr && m_StarCount > 0 ? stars->GetColors() : nullptr;
    if (colours == nullptr || stars->GetSpriteCount() < m_StarCount)
        return;
    for (TwinkleSlot& slot : m_Twinkles) {
        if (slot.Star == 0) {
            // Star 0 never twinkles: its pick leaves the slot free for this frame.
            slot.Star = ZefGraphicsRandom() % m_StarCount;
            if (slot.Star == 0)
                continue;
            // The fade starts from the grey the star has now, so taking it up causes no jump. Red
            // serves for all three channels, since they are equal.
            slot.StartGrey = float(colours[slot.Star].r);
            slot.TargetGrey = float(ZefGraphicsRandom() % 255u);
            slot.ElapsedMs = 0;
            continue;
        }
        // The sum is held at UINT32_MAX, because one that wrapped would start the fade over.
        slot.ElapsedMs = dtMs > UINT32_MAX - slot.ElapsedMs ? UINT32_MAX : slot.ElapsedMs + dtMs;
        const float c = float(slot.ElapsedMs) * kTwinkleRate;
        if (c <= 1.0f) {
            // From 200 towards 40, c = 0.25 gives 150 + 10 = 160.
            const uint8_t grey = uint8_t(slot.StartGrey * (1.0f - c) + slot.TargetGrey * c);
            colours[slot.Star] = ZefColor4ub{grey, grey, grey, uint8_t(m_StarAlpha[slot.Star] * 255.0f)};
        } else {
            // Past 1 nothing more is written: the star keeps its last grey, and the slot picks
            // again at the next update.
            slot.Star = 0;
        }
    }
}
