#pragma once
// The surroundings of a match for the rules tests: a task manager, a message registration
// service that knows every name the rules use, the data values the clocks and the registry hold,
// the records of a match, and a listener that writes down every broadcast it hears as text:
//
//   "Timer.TurnTimedOut"               a bare message
//   "Acting.Trigger 46 127"            acting event and actor
//   "Stats.Update 1 3 4"               value, Grib slot, kind
#include "tests/code/brantle/data/access/GameDataFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "tests/support/InfoLogCapture.h"

#include <string>
#include <vector>

// Hears the rules' broadcasts.
class HeardListener : public Service
{
    ZEF_DECLARE_CLASS(HeardListener, Service, "{3f0c5a72-1d9e-4b8a-a1c4-7e2d90b16c01}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;

    std::vector<std::string> m_Heard;
    std::vector<MessageInterestHolder> m_Interests;
};

// A camera manager whose current camera kind the test sets.
class FakeCameraDirector : public ZNCameraDirector
{
public:
    int32_t GetCurrentCameraKind() override { return m_Kind; }
    void NetLogCurrentCam() override { ++m_NetLogs; }
    bool GetCurrentCameraState(ZNLogicalCameraState*) override { return false; }
    void StopEntityCamera() override { m_Calls.push_back("stop"); }
    void SetCamera(const char* name) override { m_Calls.push_back(std::string("set ") + name); }
    void TrackFlyingGrib(int32_t slot) override { m_Calls.push_back("track " + std::to_string(slot)); }
    void RequestTrackCameraIfIdle(const char* record, TaskId task) override
    {
        m_Calls.push_back(std::string("idle track ") + record + " " + std::to_string(task));
    }
    int32_t m_Kind = -1;
    int m_NetLogs = 0;
    // The view changes asked for, in order.
    std::vector<std::string> m_Calls;
};

// A Grib manager whose active Grib the test sets.
class FakeGribManager : public ZNGribManagerView
{
public:
    int32_t GetActiveGribSlot() override { return m_Active; }
    int32_t m_Active = -1;
};

class RulesFixture : public GameDataFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One pass of the task manager at the time (milliseconds).
    void Pass(uint32_t timeMs);
    // Passes every stepMs after the last pass, up to and including the time.
    void RunUntil(uint32_t timeMs, uint32_t stepMs = TaskManager::kTickMs);
    // Broadcasts a bare record of the name.
    void Send(const char* name);
    int32_t Int(const char* name) const;
    void SetInt(const char* name, int32_t value);
    float Float(const char* name) const;
    void SetFloat(const char* name, float value);
    void SetText(const char* name, const char* text);
    std::string Text(const char* name) const;
    // A new record of the class under the name, as the data value stores it (its own copy).
    template <class Record> Record* AddStoredRecord(const char* name)
    {
        AddRecord<Record>(name);
        XContainer* stored = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &stored), S_OK) << name;
        return static_cast<Record*>(stored);
    }
    // New data values in the match section.
    void AddInt(const char* name, int32_t value);
    void AddUnsigned(const char* name, uint32_t value);
    void AddFloat(const char* name, float value);
    void AddString(const char* name, const char* text);
    // The broadcasts heard so far, and how often one was heard.
    const std::vector<std::string>& Heard() const { return m_Listener->m_Heard; }
    int Count(const std::string& heard) const;
    void ClearHeard() { m_Listener->m_Heard.clear(); }

    KernelFixtureBase m_Kernel;
    ZefPtr<MessageRegistrationService> m_Registry;
    ZefPtr<HeardListener> m_Listener;
    uint32_t m_Time = 0;
};
