#pragma once
// The surroundings of the utility tests that fly or swing a real Grib over real land: the Grib
// fixture's land, Grib and messages, a weapon world that hands the utility's messages to the test's
// Grib and writes down its physics overrides and camera changes, a listener for the utility's
// broadcasts, and data values set or added by name.
#include "tests/code/brantle/grib/GribTestSupport.h"

#include "code/brantle/weapons/WeaponWorld.h"

#include <initializer_list>
#include <string>
#include <vector>

class OneGribWorld : public WeaponWorld
{
public:
    ZefResult SendMessageToActiveGrib(TaskMessage* message) override;
    void SetCamera(const char* name) override { m_Cameras.push_back(name); }

    ZNGribLogicEntity* m_Grib = nullptr;
    std::vector<int32_t> m_Overrides;
    std::vector<std::string> m_Cameras;
};

class UtilityFixture : public GribFixture
{
protected:
    // Listens to the named broadcasts ("Name" or "Name value" for an int message).
    explicit UtilityFixture(std::initializer_list<const char*> heard);
    ~UtilityFixture() override;

    // Sets the data value, adding it first when the bank lacks it.
    void SetValue(const char* name, float value);
    void SetValue(const char* name, int32_t value);
    void SetValue(const char* name, const char* text);
    int Heard(const std::string& text) const;
    void Press();

    OneGribWorld m_World;
    ZefPtr<LogicAlpha> m_Listener;
    std::vector<MessageInterestHolder> m_ListenerInterests;
    std::vector<std::string> m_UtilityHeard;
};
