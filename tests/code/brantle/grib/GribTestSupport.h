#pragma once
// The surroundings of the Grib tests: the land fixture's task manager, registration service and
// landscape, every message name of the game, the records of a match, the movement tuning of the
// shipped banks, and a listener that writes down the broadcasts the Gribs and their manager send.
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/GravestoneMessage.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include <string>
#include <vector>

class GribFixture : public LandFixture
{
protected:
    GribFixture();
    ~GribFixture() override;

    // Flat ground, its top at y = 0, 300 units square around the origin; an optional block of the
    // given height whose near face stands at x = blockX (0 height: none).
    void BuildGround(float blockHeight = 0.0f, float blockX = 30.0f);
    // Ground tilted about the x axis so that its normal has this y.
    void BuildSlope(float normalY);
    // A Grib entity in the slot at the position, spawned (team given), optionally made active.
    ZNGribLogicEntity* AddGrib(int32_t slot, const XVector3& position, int32_t team = 0, bool active = true);
    // The manager service, started.
    ZNGribManagerService* AddManager();
    // Tasks run every 20 ms up to the time.
    void RunTicks(int ticks);
    void Send(const char* name);
    void SendInt(const char* name, int32_t value);
    void SendFloat(const char* name, float value);
    // Handed straight to the Grib (as its manager does).
    void SendToGrib(ZNGribLogicEntity* grib, const char* name);
    void SendIntToGrib(ZNGribLogicEntity* grib, const char* name, int32_t value);
    uint16_t Id(const char* name);
    const GribDataContainer* Grib(int32_t slot) { return ZNGetGribData(slot); }
    GribDataContainer* EditGrib(int32_t slot);
    int32_t Pool(int32_t slot, int kind);
    int32_t Int(const char* name);
    int Count(const std::string& heard) const;
    bool HasEvent(const ZNGribLogicEntity* grib, int32_t code) const;

    GameDataWriteHandle m_Edit;
    ZefPtr<ZNGribManagerService> m_GribManager;
    std::vector<ZefPtr<ZNGribLogicEntity>> m_Gribs;
    std::vector<std::string> m_Heard;
    // The grave stones asked for, as sent.
    std::vector<GravestoneMessage> m_Graves;
    ZefPtr<LogicAlpha> m_Hearer;
    std::vector<MessageInterestHolder> m_HearerInterests;
    uint32_t m_Time = 0;
};
