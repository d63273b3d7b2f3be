#pragma once
// The developers' own start-up services, chosen by "/STARTUP:<name>" and made by the flow control
// under the test start-up parent when the game starts its services:
// - DROMM: a collision stress, two random segment sweeps through the land every 10 ms while a
//   land stands (the answers are thrown away: it is there to be profiled and fuzzed by hand);
// - PIROT and FLAXE: rest, asking for no updates; QUIB and NARL: update every frame and do
//   nothing (a place to hang a breakpoint);
// - VELK: the shading-cache builder (below).
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <string>
#include <vector>

// Builds the shading caches of every level landscape in the data's "Maps" folder ahead of play:
// the levels in name order, each by DAY, EVENING and NIGHT. A level and time of day whose cache
// is not in the user's cache folder yet is imported once (the landscape writes the cache as it
// lights the land); the next update then rests, unless a key is typed. The world camera circles
// the origin meanwhile, so that whoever watches sees it work. Every 100 ms.
class VelkStartupService : public Service
{
    ZEF_DECLARE_CLASS(VelkStartupService, Service, "{24B3B3E0-4529-4FC6-B3DC-F0AAB1E33A10}")
public:
    static constexpr int32_t kUpdateMs = 100;
    // The folder searched for "*.xan" (relative to the working folder, where the game mounts its
    // data); the levels found are imported from the data's "Maps" as the game loads them.
    static constexpr const char* kMapsFolder = "Data/Maps";
    static constexpr size_t kMaxLevels = 4096;
    // Another folder to search (a developer's few levels); empty: kMapsFolder.
    static void SetSearchFolder(const std::string& folder);

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    // The levels found at start, in name order (without ".xan").
    const std::vector<std::string>& GetLevels() const { return m_Levels; }
    // The caches built so far, in order, each "<level> <time of day>".
    const std::vector<std::string>& GetBuilt() const { return m_Built; }
    bool IsFinished() const { return m_Finished; }

private:
    void FindLevels();
    void BuildCache(const std::string& level);

    MessageInterestHolder m_KeyTyped;
    std::vector<std::string> m_Levels;
    std::vector<std::string> m_Built;
    size_t m_Level = 0;
    uint32_t m_TimeStep = 0; // 0 DAY, 1 EVENING, 2 NIGHT
    bool m_Skip = false;
    bool m_Finished = false;
    float m_CameraAngle = 0.0f;
};

class DrommStartupService : public Service
{
    ZEF_DECLARE_CLASS(DrommStartupService, Service, "{39827803-3727-4A69-9A20-20CD19949ADA}")
public:
    static constexpr int32_t kUpdateMs = 10;
    int32_t Update(uint32_t timeMs) override;
    // The sweeps made so far (both of each update count).
    uint32_t GetSweepCount() const { return m_Sweeps; }

private:
    uint32_t m_Sweeps = 0;
};

class PirotStartupService : public Service
{
    ZEF_DECLARE_CLASS(PirotStartupService, Service, "{6707C47D-8115-4B5C-BC41-0CEA7E86296B}")
public:
    int32_t Update(uint32_t timeMs) override;
};

class FlaxeStartupService : public Service
{
    ZEF_DECLARE_CLASS(FlaxeStartupService, Service, "{450ED816-4B03-45AC-A76C-9D18775B3D54}")
public:
    int32_t Update(uint32_t timeMs) override;
};

class QuibStartupService : public Service
{
    ZEF_DECLARE_CLASS(QuibStartupService, Service, "{760F59A3-7189-49C0-AA8F-8ED93A70EE10}")
public:
    int32_t Update(uint32_t timeMs) override;
};

class NarlStartupService : public Service
{
    ZEF_DECLARE_CLASS(NarlStartupService, Service, "{A5063877-67D6-4CC0-A21F-BE74233C027B}")
public:
    int32_t Update(uint32_t timeMs) override;
};
