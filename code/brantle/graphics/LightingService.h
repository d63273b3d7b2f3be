#pragma once
// LightingService: lights the moving and placed objects of the world. It keeps the global sun
// lighting ("Sun.LightVector", "GlobalLight.Diffuse", "GlobalLight.Ambient", read every frame)
// and one LightRecord per PointLightHandle. A record without lights of its own shares one of six
// sun-brightness levels of its scene bin; one with lights of its own has a sun light whose
// brightness follows it and a light carrying the nearest landscape point light. Sun visibility
// is found by land sweeps toward the sun, spread over frames: apart from new records, one record
// casts rays per frame. The tables are process-wide (a second service shares them and says so).
// One of the per-game services; presentation only, nothing of it reaches the match. Main thread.
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class XDirectionalLight;
class XMeshInstance;
struct LightRecord;

class LightingService : public Service
{
    ZEF_DECLARE_CLASS(LightingService, Service, "{3f077223-9d51-49f0-ad95-4ccb22de1064}")
public:
    static constexpr uint32_t kSceneBins = 70;
    static constexpr uint32_t kSunLevels = 6;
    static constexpr uint32_t kPoolLights = 50;
    // The bin whose own-light records use the pool.
    static constexpr uint32_t kPoolSceneBin = 8;
    static constexpr uint32_t kSunSweepSteps = 1000;
    static constexpr uint32_t kRotatingVisits = 30;
    // Handles are 16 bits: at most this many records live at once.
    static constexpr uint32_t kMaxRecords = 0xFFFF;
    static constexpr uint8_t kNoLandscapeLight = 255;

    LightingService();
    ~LightingService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The live service, or null.
    static LightingService* Get();
    // Initialisation: the global lighting, the pool lights, the renderer's light list.
    void SFLB_Initialize();

    // A new record; false (index untouched) when the table is full.
    bool CreateLight(uint8_t sceneBin, bool ownLights, uint16_t* index);
    void ReleaseLight(uint16_t index);
    // The record of a live handle, or null.
    LightRecord* GetRecord(uint16_t index);
    // Counts changing with every clean-up, so a handle of an earlier table does nothing.
    static uint32_t GetGeneration();

    // The sun visibility update of one record at once, with a fresh sweep token.
    void UpdateNow(uint16_t index);
    // The first landscape light in use whose reach holds the point, or kNoLandscapeLight.
    static uint8_t FindLandscapeLight(const XVector3& position);

    // The global lighting as last read.
    static const XVector3& GetSunVector();
    static const XVector3& GetLightDirection();
    static const XVector3& GetDiffuse();
    static const XVector3& GetAmbient();
    // A bin's sun-level light (null until a shared record names the bin).
    static XDirectionalLight* GetSunLevelLight(uint32_t sceneBin, uint32_t level);
    static uint32_t GetRecordCount();
    static uint32_t GetFreePoolCount();
    static uint32_t GetNewLightCount();

private:
    void CleanUp();
};

// The smoothing of visibilities: the mean of the old value and the target, the change at most
// largestStep (weight 1.0 gives the plain mean).
float BlendTowards(float value, float target, float weight, float largestStep);
