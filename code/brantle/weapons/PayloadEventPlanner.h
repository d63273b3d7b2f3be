#pragma once
// The planning step of a payload that predicts its path: of everything that can happen to it on
// its current arc (the fuse, reaching its terminal speed, the water surface, the plane where it
// disarms while sinking, the plane where it is removed, the land) it finds the first, so that the
// payload needs one event and one land sweep per arc instead of tests in every tick.
//
// Candidates are examined in a fixed order and a later one only wins when it is strictly earlier:
// on equal times the fuse beats the terminal speed, which beats the water, disarm and removal
// planes (in that order), which beat the land. Times are whole milliseconds from the arc's origin.
#include "code/brantle/weapons/PayloadArc.h"

#include <cstdint>

enum class PayloadEventKind : uint8_t
{
    None,
    Expire,
    TerminalVelocity,
    CollideWithWater,
    CollideWithDisarmPlane,
    CollideWithExpiryPlane,
    CollideWithLand,
    Detonate,
};

// The message name a payload event travels under ("Payload.Expire", ...); "" for None.
const char* PayloadEventName(PayloadEventKind kind);

// Where the arc first meets the land within a time limit.
struct PayloadLandContact
{
    uint32_t Time = 0;
    XVector3 Point{0.0f, 0.0f, 0.0f};
    XVector3 Normal{0.0f, 1.0f, 0.0f};
    uint32_t RestVoxel = 0;
    uint32_t RestFrame = 0;
};

// The land as the planner sees it; the game's sweeps the land's collision queries, tests give
// their own.
class PayloadLandProbe
{
public:
    virtual ~PayloadLandProbe() = default;
    // True with the contact when the arc meets the land at or before limit milliseconds.
    virtual bool SweepArc(const PayloadArc& arc, uint32_t limit, PayloadLandContact* contact) = 0;
};

// The land's own collision queries (a ballistic sweep of the point, land frames and heightmap only).
class LandscapePayloadProbe : public PayloadLandProbe
{
public:
    bool SweepArc(const PayloadArc& arc, uint32_t limit, PayloadLandContact* contact) override;
};

struct PayloadPlanInput
{
    PayloadArc Arc;
    // Absolute expiry time, or a value <= 0 for none.
    int32_t TimeOfExpiration = -1;
    float TerminalVelocity = 0.0f;
    float WaterLevel = 0.0f;
    float WaterExpiryDepth = 0.0f;
    float Radius = 0.0f;
    float SinkDepth = 0.0f;
};

struct PayloadPlannedEvent
{
    PayloadEventKind Kind = PayloadEventKind::None;
    // Milliseconds from the arc's origin; -1 with Kind None.
    int32_t Time = -1;
    XVector3 Position{0.0f, 0.0f, 0.0f};
    XVector3 Velocity{0.0f, 0.0f, 0.0f};
    XVector3 Normal{0.0f, 0.0f, 0.0f};
    // The fuse had run out before the origin and was moved onto it.
    bool ExpiryMovedToOrigin = false;
    // Land candidate details (valid with Kind CollideWithLand).
    PayloadLandContact Land;
    // What the camera is told to expect (the fuse, the water or the land, whichever was last
    // taken); CameraTime -1 when none.
    int32_t CameraTime = -1;
    XVector3 CameraPosition{0.0f, 0.0f, 0.0f};
    XVector3 CameraVelocity{0.0f, 0.0f, 0.0f};
};

// The first event of the arc. The land is only swept when an earlier event bounds the sweep (an
// arc that meets nothing else has no limit to sweep to, and its payload is removed).
PayloadPlannedEvent FindFirstPayloadEvent(const PayloadPlanInput& input, PayloadLandProbe& land);
