#pragma once
// The developers' own start-up services, chosen by "/STARTUP:<name>" and made by the flow control
// under the test start-up parent when the game starts its services:
// - DROMM: a collision stress, two random segment sweeps through the land every 10 ms while a
//   land stands (the answers are thrown away: it is there to be profiled and fuzzed by hand);
// - PIROT and FLAXE: rest, asking for no updates; QUIB and NARL: update every frame and do
//   nothing (a place to hang a breakpoint).
// VELK, the shading-cache builder, is named by the flow control but not part of this program:
// the game writes a land's shading cache itself the first time it lights that land.
#include "engine/kernel/tasks/Service.h"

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
