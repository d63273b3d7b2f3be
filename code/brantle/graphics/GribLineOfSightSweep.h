#pragma once
// GribLineOfSightSweep: fills the Gribs' line-of-sight table of the acting scenes one pair of
// Gribs at a time. Each step takes the answer of the pending ray cast (clear land all the way from
// Grib A to Grib B: the two see each other) and queues the next present pair, cycling through the
// pairs a < b. The ray casts are answered at most one a frame, so the table fills over many steps.
// The table serves only the drawing; nothing of it reaches the match. Main thread only.
#include "code/brantle/graphics/DistributedRaycastRequest.h"
#include "engine/runtime/math/XVector3.h"

#include <array>
#include <cstdint>

class GribLineOfSightSweep
{
public:
    static constexpr int kSlots = 16;
    // The sweep from A to B runs 1000 ms at (B - A) / 1000 per ms: a land contact before its end
    // stands between them.
    static constexpr uint32_t kSweepTime = 1000;

    struct Gribs
    {
        std::array<bool, kSlots> Present{};
        std::array<XVector3, kSlots> Position{};
    };

    // One step with the Gribs as they stand now.
    void Step(const Gribs& gribs);
    // The present Gribs read from the Grib manager and their data.
    static Gribs CurrentGribs();

    int GetPairA() const { return m_A; }
    int GetPairB() const { return m_B; }
    DistributedRaycastRequest& GetRequest() { return m_Request; }

private:
    // Moves to the next pair of present Gribs; false when there is none.
    bool AdvancePair(const Gribs& gribs);

    DistributedRaycastRequest m_Request;
    int m_A = 0;
    int m_B = 0;
};

// The sweep of the running Grib manager, nullptr while none runs.
GribLineOfSightSweep* GetGribLineOfSightSweep();
