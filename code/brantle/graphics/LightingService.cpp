/*
 * Keeps a table of light records for world objects and turns measured sun and landscape-light
 * visibility into light colours. CreateLight hands out a slot and queues it; the next Update gives
 * queued records their first sun ray, and later Updates walk the table from a cursor. A visit may
 * sweep the land, smooths the result, then either moves the mesh to another shared sun level or
 * recolours the record's own lights. All state is in one process-wide table, so Update works only
 * for the service SFLB_Initialize made live, and CleanUp empties the table and raises the
 * generation.
 */
#include "code/brantle/graphics/LightingService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/graphics/LandscapeGraphicEntity.h"
#include "code/brantle/graphics/LightRecord.h"
#include "code/brantle/graphics/PayloadWorldGraphics.h"
#include "code/brantle/graphics/WorldObjectGraphics.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/base/ZefSceneClass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

ZEF_IMPLEMENT_CLASS(LightingService, Service)

namespace {

// The process-wide tables of the service.
struct LightingTables
{
    // Handles are indices into this vector, so slots are recycled and not erased. Growth may move
    // the elements: do not keep a LightRecord pointer across CreateLight.
    std::vector<LightRecord> Records;
    std::vector<uint16_t> FreeRecords;
    // Indices into PoolSun and PoolPoint; one index stands for a pair of lights lent together.
    std::vector<uint16_t> FreePool;
    // Records still waiting for their first sun ray. ReleaseLight takes its index out again, so a
    // recycled slot is not queued twice.
    std::vector<uint16_t> NewLights;
    std::array<std::array<ZefPtr<XDirectionalLight>, LightingService::kSunLevels>, LightingService::kSceneBins>
        SunLevels;
    std::array<ZefPtr<XDirectionalLight>, LightingService::kPoolLights> PoolSun;
    std::array<ZefPtr<XDirectionalLight>, LightingService::kPoolLights> PoolPoint;
    // The record visited last by the rotation; the next Update starts one past it.
    uint16_t Cursor = 0;
    uint32_t Generation = 1;
    // Points toward the sun, while Direction is its negation, the way the light travels. These
    // values and the two colours hold until the data banks supply usable ones.
    XVector3 SunVector = {0.0f, 0.3f, -0.95f};
    XVector3 Direction = {0.0f, -0.3f, 0.95f};
    XVector3 Diffuse = {0.8f, 0.8f, 0.75f};
    XVector3 Ambient = {0.35f, 0.35f, 0.4f};
    bool ReportedBadValue = false;
};
// Never destroyed: handles embedded in objects may be released after the statics are gone.
LightingTables& gLighting = *new LightingTables;
// The one service allowed to use the tables. Update and CleanUp compare themselves with it and do
// nothing for another instance.
LightingService* gLiveLighting = nullptr;
// Payloads, crates and ropes reach their lights and trails through it while the service lives.
PayloadWorldGraphics& gLightingWorld = *new PayloadWorldGraphics;
// Crates, oil drums and triggers reach the particle effects and the cameras through it.
WorldObjectGraphics& gLightingObjects = *new WorldObjectGraphics;
uint32_t gLightingServices = 0;

bool LightingFinite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A data vector just read (found says whether the banks hold it) into value, keeping the last
// good value when the banks hold none or a broken one.
void LightingKeepVector(const char* name, bool found, const XVector3& read, XVector3* value)
{
    if (!found)
        return;
    // The finite test is needed beside the range test: a comparison with NaN is false, so NaN
    // would pass the 1e6 limits.
    if (!LightingFinite(read) || std::fabs(read.x) > 1e6f || std::fabs(read.y) > 1e6f || std::fabs(read.z) > 1e6f) {
        if (!gLighting.ReportedBadValue)
            ZefReportErrorF("LightingService: %s is not a usable vector; the last good one stays\n", name);
        // One flag serves all three names, so a value broken in every frame is reported once and
        // does not flood the log.
        gLighting.ReportedBadValue = true;
        return;
    }
    *value = read;
}

void LightingReadGlobals()
{
    XVector3 read{}, sun = gLighting.SunVector;
    // The vector is passed by reference, so LightingKeepVector sees what the call wrote whichever
    // argument is evaluated first. Passing it by value would lose that guarantee.
    LightingKeepVector("Sun.LightVector", ZefSucceeded(ZNGetDataVector("Sun.LightVector", &read)), read, &sun);
    // The sweeps time their 1000 steps along it: a sun vector of no length sees no sun ray.
    if (sun.LengthSquared() > 0.0f)
        gLighting.SunVector = sun;
    gLighting.Direction = -gLighting.SunVector;
    LightingKeepVector("GlobalLight.Diffuse", ZefSucceeded(ZNGetDataVector("GlobalLight.Diffuse", &read)), read,
                       &gLighting.Diffuse);
    LightingKeepVector("GlobalLight.Ambient", ZefSucceeded(ZNGetDataVector("GlobalLight.Ambient", &read)), read,
                       &gLighting.Ambient);
}

XVector3 LightingTimes(const XVector3& a, const XVector3& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

void LightingRefreshRenderer()
{
    if (XOpenGLRenderManager* renderer = ZefGetRenderManager())
        (void)renderer->RebuildGatherScene(); // the lights are collected with the bins
}

// A new enabled directional light, added to the bin under the name when there are bins. The
// lights shine only where an object's light scope names them.
ZefPtr<XDirectionalLight> LightingMakeLight(uint32_t bin, const char* name)
{
    // The name is the key LightingRemoveLight later uses, so both sides must build it from the
    // same format, bin and index. Without a resource manager the light is still returned, but it
    // is in no bin.
    ZefPtr<XDirectionalLight> light(ZefNewSceneObject<XDirectionalLight>());
    if (!light)
        return light;
    light->m_Enable = true;
    light->m_Scoped = true;
    light->m_Name = name;
    if (XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager())
        (void)grm->AddLight(bin, name, light.Get()); // a bin that does not exist shows nothing
    return light;
}

void LightingRemoveLight(uint32_t bin, const char* name)
{
    if (XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager())
        (void)grm->RemoveLight(bin, name, false); // gone already: nothing to remove
}

std::string LightingName(const char* format, uint32_t a)
{
    char name[48];
    std::snprintf(name, sizeof name, format, unsigned(a));
    return name;
}

std::string LightingLevelName(uint32_t bin, uint32_t level)
{
    char name[48];
    std::snprintf(name, sizeof name, "SL.%u.%u", unsigned(bin), unsigned(level));
    return name;
}

void LightingSetLevelColours(uint32_t bin)
{
    // Level n carries n fifths of the diffuse colour: level 0 is ambient only, level 3 has 0.6 and
    // level 5 the full colour. Bins without shared records hold null lights and are passed over.
    for (uint32_t level = 0; level < LightingService::kSunLevels; ++level) {
        XDirectionalLight* light = gLighting.SunLevels[bin][level].Get();
        if (light == nullptr)
            continue;
        light->m_DiffuseColor = gLighting.Diffuse * (float(level) / 5.0f);
        light->m_AmbientColor = gLighting.Ambient;
        light->m_Direction = gLighting.Direction;
    }
}

void LightingMakeSunLevels(uint32_t bin)
{
    // Runs for every new shared record, so levels that exist already are kept and only the empty
    // places are filled.
    for (uint32_t level = 0; level < LightingService::kSunLevels; ++level)
        if (!gLighting.SunLevels[bin][level])
            gLighting.SunLevels[bin][level] = LightingMakeLight(bin, LightingLevelName(bin, level).c_str());
    LightingSetLevelColours(bin);
    LightingRefreshRenderer();
}

// The level a shared record's brightness and sun visibility give: 0 to 5.
uint32_t LightingLevelOf(const LightRecord& record)
{
    // The factor is 6, not 5, so that full brightness covers a range of visibilities: at
    // brightness 1, visibility 0.5 gives 3, 0.8 gives 4.8 and so level 4, and 0.9 gives 5.4, held
    // at 5.
    const float level = record.Brightness * record.SunVisibility * 6.0f;
    if (!(level >= 1.0f))
        return 0; // NaN too
    return level >= 5.0f ? 5u : uint32_t(level);
}

float LightingSmooth(float value, float target)
{
    // A negative value means not measured yet and jumps straight to the target, so a new object
    // does not fade in. Otherwise the step is at most 0.1: from 0.2 toward 1.0 the mean is 0.6,
    // but the result is 0.3.
    return value < 0.0f ? target : BlendTowards(value, target, 1.0f, 0.1f);
}

// The sun test and smoothing shared by both updates; true when a ray was cast.
bool LightingSunVisit(LightRecord& record, bool token, bool lightTest)
{
    bool test = false;
    // A requested test waits, flag still set, until a visit brings the token. The second branch
    // needs no token: when the voxel that blocked the sun is gone, the light should change at this
    // visit.
    if (record.NeedsSunTest != 0 && token) {
        record.NeedsSunTest = 0;
        test = true;
    } else if (record.SunBlocker != 0 && !IsVoxelPresent(record.SunBlocker)) {
        test = true;
    }
    if (test) {
        const XVector3& sun = gLighting.SunVector;
        LandCollisionQuery& query = GetLandCollisionQuery();
        // The query object is shared with other sweeps, so its filter is put back afterwards. Its
        // results must be read before another sweep overwrites them.
        const uint8_t saved = query.ShadowCastersOnly;
        query.ShadowCastersOnly = lightTest ? 1 : saved;
        TrajectorySweep(record.Position + sun * record.OcclusionDistance, sun, {0.0f, 0.0f, 0.0f},
                        LightingService::kSunSweepSteps, false, 0, 0);
        query.ShadowCastersOnly = saved;
        const bool hit = query.IsHit(LightingService::kSunSweepSteps);
        // Only a land voxel is remembered, since IsVoxelPresent can later tell that it went. After
        // a hit on an object the blocker is 0 and a new test needs NeedsSunTest.
        record.SunBlocker = hit && query.HitIsObject == 0 ? query.HitVoxel : VoxelId(0);
        // A near blocker darkens more than a far one: a hit at time 250 of 1000 gives 0.25, one at
        // 900 gives 0.9, and no hit gives 1.
        record.SunTarget = hit ? std::clamp(query.HitTime / float(LightingService::kSunSweepSteps), 0.0f, 1.0f) : 1.0f;
    }
    // Smoothing runs at visits without a ray too, so the value goes on approaching the last
    // target.
    record.SunVisibility = LightingSmooth(record.SunVisibility, record.SunTarget);
    return test;
}

void LightingShareLevel(LightRecord& record)
{
    XDirectionalLight* wanted = gLighting.SunLevels[record.SceneBin][LightingLevelOf(record)].Get();
    // The mesh is touched only when the level changes. A Node set while the level stays the same
    // is therefore not given its light here.
    if (wanted == record.SunLight.Get())
        return;
    record.SunLight = wanted;
    if (record.Node) {
        (void)record.Node->RemoveAllLights(); // an unlit mesh has no scope: it stays unlit
        (void)record.Node->AddLight(wanted);
    }
}

void LightingSetOwnSun(LightRecord& record)
{
    if (!record.SunLight)
        return;
    // Unlike the shared levels, the product is used unrounded, so an own light changes gradually.
    // The record's colour tints both the diffuse and the ambient part.
    const float level = record.Brightness * record.SunVisibility;
    record.SunLight->m_DiffuseColor = LightingTimes(gLighting.Diffuse * level, record.Colour);
    record.SunLight->m_AmbientColor = LightingTimes(gLighting.Ambient, record.Colour);
    record.SunLight->m_Direction = gLighting.Direction;
}

float LightingPointTarget(float distance, float radius)
{
    // Falls in a straight line from 2 at the light through 1 at half the radius to 0 at the edge;
    // with radius 400, distance 100 gives 1.5.
    return 2.0f * (1.0f - distance / radius);
}

// The landscape point light part of a rotating visit; true when a ray was cast.
bool LightingPointVisit(LightRecord& record, bool token)
{
    const LandscapeGraphicEntity* land = LandscapeGraphicEntity::GetLive();
    const LandPointLight* light = land != nullptr && record.LandscapeLight != LightingService::kNoLandscapeLight
                                      ? land->GetPointLight(record.LandscapeLight)
                                      : nullptr;
    if (record.NeedsPointTest != 0 && token) {
        // The chosen light is kept while the object stays within its radius, even if a light with
        // a lower index reaches it too. Squared lengths avoid a root.
        const bool outside = light == nullptr ||
                             light->Radius * light->Radius < (record.Position - light->GivenPosition).LengthSquared();
        if (outside) {
            record.LandscapeLight = LightingService::FindLandscapeLight(record.Position);
            light = land != nullptr && record.LandscapeLight != LightingService::kNoLandscapeLight
                        ? land->GetPointLight(record.LandscapeLight)
                        : nullptr;
        }
        // With no light in reach there is no ray to cast, so the request is settled here.
        if (light == nullptr)
            record.NeedsPointTest = 0;
    }
    if (!record.PointLight)
        return false;
    if (light == nullptr) {
        record.PointLight->m_DiffuseColor = {0.0f, 0.0f, 0.0f};
        return false;
    }
    bool cast = false;
    // A light switched off goes dark at once, without smoothing. NeedsPointTest stays set if it
    // was, so the test is made when the light is on again.
    if ((light->Flags & kLandPointLightOn) == 0) {
        record.PointTarget = 0.0f;
        record.PointFactor = 0.0f;
    } else {
        const XVector3 toObject = record.Position - light->GivenPosition;
        const float distance = toObject.Length();
        // An object exactly at the light has no direction to it; a fixed unit vector avoids
        // dividing by zero.
        const XVector3 unit = distance > 0.0f ? toObject * (1.0f / distance) : XVector3{0.0f, -1.0f, 0.0f};
        bool met = false;
        if (record.NeedsPointTest != 0 && token) {
            record.NeedsPointTest = 0;
            record.PointLight->m_Direction = unit;
            if (record.PointTarget != 0.0f)
                record.PointTarget = LightingPointTarget(distance, light->Radius);
            met = true;
        }
        // As with the sun, a vanished blocker casts again without the token.
        if (met || (record.PointBlocker != 0 && !IsVoxelPresent(record.PointBlocker))) {
            // The ray runs from the light to the object, with the distance cut to whole steps:
            // 240.7 gives 240. The cap keeps the conversion to an integer in range.
            cast = true;
            // Inside the light's reach, so no longer than its radius.
            const uint32_t steps = uint32_t(std::min(distance, 1e6f));
            LandCollisionQuery& query = GetLandCollisionQuery();
            const uint8_t saved = query.ShadowCastersOnly;
            query.ShadowCastersOnly = 1;
            TrajectorySweep(light->GivenPosition, unit, {0.0f, 0.0f, 0.0f}, steps, false, 0, 0);
            query.ShadowCastersOnly = saved;
            const bool hit = query.HitStep < steps;
            record.PointBlocker = query.IsHit(steps) && query.HitIsObject == 0 ? query.HitVoxel : VoxelId(0);
            // A blocked point light gets target 0, however far off the blocker is; the sun test
            // grades by distance instead.
            record.PointTarget = hit ? 0.0f : LightingPointTarget(distance, light->Radius);
        }
        record.PointFactor = LightingSmooth(record.PointFactor, record.PointTarget);
    }
    // The factor can be negative: before a first measurement, or when the object has moved beyond
    // the radius and no new light has been chosen. The floor of 0 keeps negative colour out.
    const float factor = std::max(record.PointFactor, 0.0f) * record.Brightness;
    // Red is the lowest byte, then green, then blue: 0xFF8040 gives 64/255, 128/255 and 1.
    const XVector3 rgb{float(light->Colour & 0xFFu) / 255.0f, float((light->Colour >> 8) & 0xFFu) / 255.0f,
                       float((light->Colour >> 16) & 0xFFu) / 255.0f};
    record.PointLight->m_DiffuseColor = LightingTimes(rgb * factor, record.Colour);
    return cast;
}

// One record's visit; the token is the frame's ray budget.
void LightingVisit(LightRecord& record, bool* token, bool rotating)
{
    // Shared records take part in sun lighting alone; the landscape point light needs a light of
    // the record's own.
    if (record.OwnLights == 0) {
        if (LightingSunVisit(record, *token, rotating))
            *token = false;
        LightingShareLevel(record);
        return;
    }
    // The token is not spent until the point visit has seen it too, so one record may cast both a
    // sun ray and a point ray in the same frame.
    const bool sunTested = LightingSunVisit(record, *token, rotating);
    // The immediate visit, used for new records and UpdateNow, leaves out the point light, which
    // waits for the rotation.
    if (!rotating) {
        if (sunTested)
            *token = false;
        LightingSetOwnSun(record);
        return;
    }
    LightingSetOwnSun(record);
    if (LightingPointVisit(record, *token) || sunTested)
        *token = false;
}

} // namespace

float BlendTowards(float value, float target, float weight, float largestStep)
{
    // With weight 1 the result is the mean: 0.9 toward 1.0 gives 0.95. The clamp then limits the
    // change in either direction.
    const float blended = value + (target - value) * (0.5f * weight);
    return std::clamp(blended, value - largestStep, value + largestStep);
}

LightingService::LightingService()
{
    // The tables are the first service's; later ones share them.
    if (gLightingServices++ == 0)
        gLighting.Cursor = 0;
}

LightingService::~LightingService()
{
    CleanUp();
    --gLightingServices;
}

LightingService* LightingService::Get()
{
    return gLiveLighting;
}

uint32_t LightingService::GetGeneration()
{
    return gLighting.Generation;
}

const XVector3& LightingService::GetSunVector()
{
    return gLighting.SunVector;
}
const XVector3& LightingService::GetLightDirection()
{
    return gLighting.Direction;
}
const XVector3& LightingService::GetDiffuse()
{
    return gLighting.Diffuse;
}
const XVector3& LightingService::GetAmbient()
{
    return gLighting.Ambient;
}

XDirectionalLight* LightingService::GetSunLevelLight(uint32_t sceneBin, uint32_t level)
{
    return sceneBin < kSceneBins && level < kSunLevels ? gLighting.SunLevels[sceneBin][level].Get() : nullptr;
}

uint32_t LightingService::GetRecordCount()
{
    return uint32_t(gLighting.Records.size());
}

uint32_t LightingService::GetFreePoolCount()
{
    return uint32_t(gLighting.FreePool.size());
}

uint32_t LightingService::GetNewLightCount()
{
    return uint32_t(gLighting.NewLights.size());
}

ZefResult LightingService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first, and if it fails nothing is set up here. On clean-up the order
        // is reversed: the tables go before the base class handles the message.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        SFLB_Initialize();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        CleanUp();
    return Service::HandleMessage(message);
}

void LightingService::SFLB_Initialize()
{
    if (gLiveLighting != nullptr && gLiveLighting != this) {
        ZefReportError("Multiple Lighting Services Instantiated!\n");
        return; // the live one keeps the tables
    }
    LightingReadGlobals();
    gLiveLighting = this;
    gLightingWorld.Install();
    gLightingObjects.Install();
    gLighting.FreePool.clear();
    // Every pool index gets a sun light and a point light up front, named 0 to 49. CreateLight
    // takes from the back, so 49 is lent first.
    for (uint32_t i = 0; i < kPoolLights; ++i) {
        gLighting.FreePool.push_back(uint16_t(i));
        gLighting.PoolSun[i] = LightingMakeLight(kPoolSceneBin, LightingName("Light.%u", i).c_str());
        gLighting.PoolPoint[i] = LightingMakeLight(kPoolSceneBin, LightingName("PointLight.%u", i).c_str());
    }
    LightingRefreshRenderer();
}

void LightingService::CleanUp()
{
    // The destructor and the clean-up message both come here. The second call finds no live
    // service and returns, as does the call of a service that was refused.
    if (gLiveLighting != this)
        return;
    // The world's handles go while their records still do.
    gLightingWorld.Uninstall();
    gLightingObjects.Uninstall();
    gLiveLighting = nullptr;
    for (uint32_t i = 0; i < kPoolLights; ++i) {
        LightingRemoveLight(kPoolSceneBin, LightingName("Light.%u", i).c_str());
        LightingRemoveLight(kPoolSceneBin, LightingName("PointLight.%u", i).c_str());
        gLighting.PoolSun[i].Reset();
        gLighting.PoolPoint[i].Reset();
    }
    for (LightRecord& record : gLighting.Records) {
        if (record.InUse == 0)
            continue;
        if (record.Node)
            (void)record.Node->RemoveAllLights(); // an unlit mesh has nothing to empty
        // Pool lights were removed above, so only lights made for a single record are left to
        // remove by name.
        if (record.OwnLights != 0 && record.PoolIndex >= kPoolLights) {
            LightingRemoveLight(record.SceneBin, LightingName("Light.%u", record.PoolIndex).c_str());
            LightingRemoveLight(record.SceneBin, LightingName("PointLight.%u", record.PoolIndex).c_str());
        }
    }
    for (uint32_t bin = 0; bin < kSceneBins; ++bin)
        for (uint32_t level = 0; level < kSunLevels; ++level)
            if (gLighting.SunLevels[bin][level]) {
                LightingRemoveLight(bin, LightingLevelName(bin, level).c_str());
                gLighting.SunLevels[bin][level].Reset();
            }
    gLighting.Records.clear();
    gLighting.FreeRecords.clear();
    gLighting.FreePool.clear();
    gLighting.NewLights.clear();
    // Must be reset with the records, because Update relies on the cursor lying inside the table
    // once it has entries.
    gLighting.Cursor = 0;
    // Handles of this table now do nothing.
    ++gLighting.Generation;
    LightingRefreshRenderer();
}

bool LightingService::CreateLight(uint8_t sceneBin, bool ownLights, uint16_t* index)
{
    uint32_t bin = sceneBin;
    // A bin outside the table is replaced before it is used as an index or stored, so the record's
    // SceneBin can index SunLevels without a check.
    if (bin >= kSceneBins) {
        // Said once: a model made in the default bin asks again with every payload.
        static bool s_Reported = false;
        if (!s_Reported)
            ZefReportErrorF("LightingService: scene bin %u has no lights; bin %u lights such objects\n", unsigned(bin),
                            unsigned(kPoolSceneBin));
        s_Reported = true;
        bin = kPoolSceneBin;
    }
    uint16_t at = 0;
    if (!gLighting.FreeRecords.empty()) {
        at = gLighting.FreeRecords.back();
        gLighting.FreeRecords.pop_back();
    } else if (gLighting.Records.size() < kMaxRecords) {
        at = uint16_t(gLighting.Records.size());
        gLighting.Records.emplace_back();
    } else {
        ZefReportErrorF("LightingService: %u lights live already; the object stays unlit\n", unsigned(kMaxRecords));
        return false;
    }
    LightRecord& record = gLighting.Records[at];
    // A recycled slot still holds its former owner's values; this clears blockers, smoothed values
    // and flags.
    record = LightRecord();
    if (ownLights) {
        record.OwnLights = 1;
        // The pool lights belong to one bin. Another bin, or an empty pool, gets a new pair
        // numbered from the record index: record 7 uses Light.57 and PointLight.57.
        if (bin == kPoolSceneBin && !gLighting.FreePool.empty()) {
            record.PoolIndex = gLighting.FreePool.back();
            gLighting.FreePool.pop_back();
            record.SunLight = gLighting.PoolSun[record.PoolIndex];
            record.PointLight = gLighting.PoolPoint[record.PoolIndex];
        } else {
            record.PoolIndex = uint16_t(at + kPoolLights); // wraps only past the table's own limit
            record.SunLight = LightingMakeLight(bin, LightingName("Light.%u", record.PoolIndex).c_str());
            record.PointLight = LightingMakeLight(bin, LightingName("PointLight.%u", record.PoolIndex).c_str());
            LightingRefreshRenderer();
        }
        record.NeedsPointTest = 1;
        record.PointFactor = -1.0f;
        record.PointTarget = 0.0f;
        record.LandscapeLight = kNoLandscapeLight;
    } else {
        LightingMakeSunLevels(bin);
    }
    record.SceneBin = bin;
    record.InUse = 2;
    record.NeedsSunTest = 1;
    gLighting.NewLights.push_back(at);
    *index = at;
    return true;
}

LightRecord* LightingService::GetRecord(uint16_t index)
{
    // Checks the slot, not who owns it: after a release and a new CreateLight the same index gives
    // the new record.
    if (index >= gLighting.Records.size() || gLighting.Records[index].InUse == 0)
        return nullptr;
    return &gLighting.Records[index];
}

void LightingService::ReleaseLight(uint16_t index)
{
    LightRecord* record = GetRecord(index);
    if (record == nullptr)
        return; // released twice: the slot is not pushed again
    // Cleared first, so that GetRecord refuses this index from here on and a second release stops
    // above.
    record->InUse = 0;
    if (record->Node)
        (void)record->Node->RemoveAllLights(); // an unlit mesh has nothing to empty
    record->Node.Reset();
    // Drops the record's references only. The pool and the sun-level table hold their own, so
    // those lights live on.
    record->SunLight.Reset();
    record->PointLight.Reset();
    gLighting.FreeRecords.push_back(index);
    if (record->OwnLights != 0) {
        if (record->PoolIndex < kPoolLights) {
            gLighting.FreePool.push_back(record->PoolIndex);
        } else {
            LightingRemoveLight(record->SceneBin, LightingName("Light.%u", record->PoolIndex).c_str());
            LightingRemoveLight(record->SceneBin, LightingName("PointLight.%u", record->PoolIndex).c_str());
        }
    }
    auto& queue = gLighting.NewLights;
    queue.erase(std::remove(queue.begin(), queue.end(), index), queue.end());
}

void LightingService::UpdateNow(uint16_t index)
{
    if (LightRecord* record = GetRecord(index)) {
        bool token = true;
        LightingVisit(*record, &token, false);
    }
}

uint8_t LightingService::FindLandscapeLight(const XVector3& position)
{
    const LandscapeGraphicEntity* land = LandscapeGraphicEntity::GetLive();
    if (land == nullptr)
        return kNoLandscapeLight;
    // The lowest index in reach wins, not the nearest light. Colour 0 marks an entry to skip, but
    // the on flag is not looked at, so a light that is switched off can be chosen.
    for (uint32_t i = 0; i < kLandPointLights; ++i) {
        const LandPointLight* light = land->GetPointLight(uint8_t(i));
        if (light == nullptr || light->Colour == 0)
            continue;
        if (light->Radius * light->Radius > (position - light->GivenPosition).LengthSquared())
            return uint8_t(i);
    }
    return kNoLandscapeLight;
}

int32_t LightingService::Update(uint32_t)
{
    if (gLiveLighting != this)
        return kTaskEveryFrame;
    gLightingWorld.FollowModels();
    // The level lights take the values of the previous read; the visits below use those read next.
    for (uint32_t bin = 0; bin < kSceneBins; ++bin)
        LightingSetLevelColours(bin);
    LightingReadGlobals();
    auto& records = gLighting.Records;
    if (!gLighting.NewLights.empty()) {
        // Every new record gets its first ray now; the rotation waits a frame.
        std::vector<uint16_t> fresh;
        // The swap empties the queue before the visits. Every new record has a token of its own,
        // so a burst of new objects casts all its first rays in this frame.
        fresh.swap(gLighting.NewLights);
        for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
            bool token = true;
            if (*it < records.size() && records[*it].InUse != 0)
                LightingVisit(records[*it], &token, false);
        }
        return kTaskEveryFrame;
    }
    if (records.empty())
        return kTaskEveryFrame;
    // One token for the whole round: the first visit that casts spends it, and the rest go on
    // smoothing.
    bool token = true;
    const uint16_t start = gLighting.Cursor;
    for (uint32_t step = 0; step < kRotatingVisits; ++step) {
        // Steps before visiting and wraps to 0. With 3 records and the cursor at 0 the visits are
        // 1, 2, 0, and the loop ends at the start; with 100 records a full round takes four
        // Updates.
        gLighting.Cursor = uint16_t(size_t(gLighting.Cursor) + 1 < records.size() ? gLighting.Cursor + 1 : 0);
        if (records[gLighting.Cursor].InUse != 0)
            LightingVisit(records[gLighting.Cursor], &token, true);
        if (gLighting.Cursor == start)
            break;
    }
    return kTaskEveryFrame;
}
