#pragma once
// The surroundings of a turn for the weapons tests: a task manager with the message registration
// service (every name the game has), the relay service for delayed messages, the data values the
// weapons read and write, the records of a match with Grib 0 active and standing, a provider of
// the Grib manager's answers that the test sets, and a listener that writes down what the
// weapons broadcast:
//
//   "Weapon.Delete"                 a bare message
//   "Input.EnableGroup UtilityFire" a control group
//   "Grib.Poison 3"                 an int message
#include "tests/code/brantle/data/access/GameDataFixture.h"

#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "tests/support/ErrorReportCapture.h"

#include <memory>

#include <map>
#include <string>
#include <vector>

class ExplosionMessage;

// Hears the weapons' broadcasts.
class WeaponHeardListener : public Service
{
    ZEF_DECLARE_CLASS(WeaponHeardListener, Service, "{6b1e0c93-4f2a-4d7b-9a15-2c8e3f70d4a6}")
public:
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    ZefResult HandleMessage(TaskMessage* message) override;

    std::vector<std::string> m_Heard;
    std::vector<MessageInterestHolder> m_Interests;
    // The explosions heard, in order: Grib damage, land radius.
    std::vector<std::pair<float, float>> m_Explosions;
};

// A task that records the blows delivered to it.
class BlowRecorder : public Service
{
    ZEF_DECLARE_CLASS(BlowRecorder, Service, "{d4c2a8f1-7e35-4b09-8c61-5a0f9e2b3d78}")
public:
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    ZefResult HandleMessage(TaskMessage* message) override;

    std::vector<int32_t> m_Damage;
    std::vector<float> m_Magnitude;
};

// The Grib manager's and the world's answers as the test sets them.
class FakeWeaponWorld : public WeaponWorld
{
public:
    TaskId GetActiveGribEntityId() override { return m_ActiveGrib; }
    int32_t GetGribSlotOfTask(TaskId task) override
    {
        const auto found = m_GribSlots.find(task);
        return found != m_GribSlots.end() ? found->second : -1;
    }
    ZefResult SendMessageToActiveGrib(TaskMessage* message) override;
    bool CollectCrateByWeapon(TaskId task) override
    {
        m_Collected.push_back(task);
        return m_CratesCollect;
    }
    float GetActiveCameraScale() override { return m_CameraScale; }
    int32_t GetCurrentCameraKind() override { return m_CameraKind; }
    XVector3 GetSunPosition() override { return m_Sun; }
    void SetActiveGribOrientationX(float angle) override { m_OrientationX.push_back(angle); }
    void SetActiveGribOrientationZ(float angle) override { m_OrientationZ.push_back(angle); }
    void SetActiveGribActorFlag(uint8_t bit, bool set) override
    {
        m_ActorFlags = set ? m_ActorFlags | bit : m_ActorFlags & ~bit;
    }
    void DeactivateActiveGrib() override { ++m_Deactivations; }
    void CreateEffect(const char* name, const XVector3& place, float) override
    {
        m_Effects.push_back(name);
        m_EffectPlaces.push_back(place);
    }
    void StopEntityCamera() override { m_Cameras.push_back("stop"); }
    void RequestTrackCamera(const char* name, TaskId task) override
    {
        m_Cameras.push_back(std::string("track ") + name + " " + std::to_string(task));
    }
    void StartChaseCamera(const char* name, TaskId task) override
    {
        m_Cameras.push_back(std::string("chase ") + name + " " + std::to_string(task));
    }
    void StartSimpleCamera(const char* name, TaskId task) override
    {
        m_Cameras.push_back(std::string("simple ") + name + " " + std::to_string(task));
    }
    void SetCamera(const char* name) override { m_Cameras.push_back(std::string("set ") + name); }
    bool IsOnWorldScreen(const XVector3&) override { return m_OnScreen; }
    void PlaySoundAt(const char* name, const XVector3&) override { m_Sounds.push_back(name); }
    uint32_t StartLoopSound(const char* name, const XVector3&) override
    {
        m_Sounds.push_back(name);
        return m_LoopSound = 7;
    }
    void StopLoopSound(uint32_t sound, uint32_t fadeMs) override
    {
        if (sound == m_LoopSound) {
            m_LoopSound = 0;
            m_LoopFadeMs = fadeMs;
        }
    }

    TaskId m_ActiveGrib = kNoTask;
    std::map<TaskId, int32_t> m_GribSlots;
    std::vector<int32_t> m_OverridePhysics;
    std::vector<TaskId> m_Collected;
    bool m_CratesCollect = true;
    float m_CameraScale = 1.0f;
    int32_t m_CameraKind = -1;
    XVector3 m_Sun{0.0f, 2000.0f, -6000.0f};
    std::vector<float> m_OrientationX, m_OrientationZ;
    uint8_t m_ActorFlags = 0;
    int m_Deactivations = 0;
    std::vector<std::string> m_Effects, m_Sounds;
    std::vector<XVector3> m_EffectPlaces;
    // The camera requests, in order: "track <name> <task>", "chase ...", "simple ...", "set <name>", "stop".
    std::vector<std::string> m_Cameras;
    bool m_OnScreen = false;
    uint32_t m_LoopSound = 0;  // the playing loop, 0 when none
    uint32_t m_LoopFadeMs = 0; // the fade of the last stop of it
};

class WeaponsFixture : public GameDataFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One pass of the task manager at the time (milliseconds).
    void Pass(uint32_t timeMs);
    // Passes every stepMs after the last pass, up to and including the time.
    void RunUntil(uint32_t timeMs, uint32_t stepMs = 10);
    // Broadcasts a bare record / an int record / a two-int record of the name.
    void Send(const char* name);
    void SendInt(const char* name, int32_t value);
    void SendTwoInt(const char* name, int32_t value1, int32_t value2);
    void SendPointer(const char* name, const char* text);
    int32_t Int(const char* name) const;
    float Float(const char* name) const;
    void SetInt(const char* name, int32_t value);
    void SetFloat(const char* name, float value);
    // The broadcasts heard so far, and how often one was heard.
    const std::vector<std::string>& Heard() const { return m_Listener->m_Heard; }
    int Count(const std::string& heard) const;
    int CountStartingWith(const std::string& prefix) const;
    void ClearHeard() { m_Listener->m_Heard.clear(); }
    // Adds a property record of the class under the weapon's name; the stored record (the data
    // manager keeps a copy of the one given).
    template <class Record> Record* AddWeapon(const char* name)
    {
        (void)AddRecord<Record>(name);
        return static_cast<Record*>(StoredRecord(name));
    }
    static XContainer* StoredRecord(const char* name);
    // The record of Grib slot 0 (the active Grib), for writing.
    GribDataContainer* Grib(int32_t slot = 0);
    // Adds a task under the root (a weapon entity made by the test).
    TaskId AddTask(BaseTask* task);
    // The tasks under the root that are of the class, oldest first (the task manager keeps a
    // parent's children newest first).
    template <class T> std::vector<T*> TasksOf() const
    {
        std::vector<T*> found;
        const TaskManager* tasks = m_Kernel.m_Manager.Get();
        // The list ends with id 0; bounded all the same.
        int left = 4096;
        for (TaskId id = tasks->GetFirstChildTask(kRootTaskId); id != 0 && id != kNoTask && left-- > 0;
             id = tasks->GetNextSiblingTask(id))
            if (T* task = dynamic_cast<T*>(tasks->GetTask(id)))
                found.insert(found.begin(), task);
        return found;
    }

    // Every error report of the test; a query begun inside another fails the test at its end.
    std::unique_ptr<ErrorReportCapture> m_Errors;
    KernelFixtureBase m_Kernel;
    ZefPtr<MessageRegistrationService> m_Registry;
    ZefPtr<XMessageRelayService> m_Relay;
    ZefPtr<WeaponHeardListener> m_Listener;
    FakeWeaponWorld m_World;
    uint32_t m_Time = 0;
};
