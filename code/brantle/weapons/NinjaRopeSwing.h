#pragma once
// NinjaRopeSwing: the pendulum of the ninja rope. The rope is a chain of fixed points from the
// hook to the bend nearest the body; the body swings below the last point at the swing angle
// (0 straight below it), driven by gravity and the player's swing input, and moves along the
// rope when it is lengthened or shortened. When land comes between the body and the last point
// the rope bends round it (a new last point); when the body swings back past the side it came
// from the bend is undone. Every change of the swinging length keeps the angular momentum:
// angular velocity x last length stays the same.
//
// The land and the collision objects are asked through NinjaRopeSurroundings, so the rope runs
// the same on the real land and in tests. Plain data, main thread only, deterministic maths only.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <vector>

// One fixed point of the rope: the hook or a bend.
struct RopePoint
{
    XVector3 Position;
    // The segment from this point to the next point, or (last point) to the body.
    float Length;
    // On the point before a bend: the old body position minus the new one when the bend was
    // made, the side the rope came from; zero elsewhere.
    XVector3 Side;
};

// The tuning of one tick, read from the data values at each use.
struct NinjaRopeTuning
{
    // "Gravity" x ("Low.Gravity.Multiplier" x "Ninja.GravityMultiplier").
    float Gravity = -0.0005f;
    float MaxLength = 400.0f;
    float MinLength = 20.0f;
    float MinBendDistFromGrib = 10.0f;
    int32_t NumRaycastRefinements = 6;
    float RotationDamping = 0.995f;
    float LengthenShortenRate = 0.1f;
    float SwingAmount = 0.0002f;
    float GribMass = 1.0f;
    float DetachVelocityMulti = 1.0f;
};

// The two questions the rope asks of the world.
class NinjaRopeSurroundings
{
public:
    // True when land lies on the straight line from a to b; the first land point in *hit.
    virtual bool LandBetween(const XVector3& a, const XVector3& b, XVector3* hit) = 0;
    // True when the body may not be at the position (collision objects; with the hull test also
    // the body's own outline crossing land).
    virtual bool Blocked(const XVector3& position, bool hullTest) = 0;

protected:
    ~NinjaRopeSurroundings() = default;
};

class NinjaRopeSwing
{
public:
    // A rope bent round more corners than this bends no further (the swing reverses instead).
    static constexpr uint32_t kMaxPoints = 64;
    // The refinement halvings are bounded whatever the data says.
    static constexpr int32_t kMaxRefinements = 24;

    // A new rope: one point, nothing swinging.
    void Start(const XVector3& hook, float length, float swingAngle, float angularVelocity);
    void Clear();

    // One tick of rope physics for the body: the length change, the swing step, the bend and the
    // unbend; position, velocity and orientation are in and out.
    void ConstrainBody(XVector3& position, XVector3& velocity, XVector3& orientation, float swingInput,
                       const NinjaRopeTuning& tuning, NinjaRopeSurroundings& world);
    // The swing step alone (also used on letting go): advances the angle and the angular velocity
    // and gives the body's next position; the orientation becomes the body's along the rope.
    XVector3 SwingStep(const XVector3& position, XVector3& orientation, float swingInput,
                       const NinjaRopeTuning& tuning);

    // The angular velocity scaled so that angular velocity x length is kept across a change of the
    // swinging length from oldLength to newLength (unchanged when the new length is 0 or not finite).
    static float KeepMomentum(float angularVelocity, float oldLength, float newLength, float mass);

    float TotalLength() const;
    const std::vector<RopePoint>& GetPoints() const { return m_Points; }
    std::vector<RopePoint>& EditPoints() { return m_Points; }
    float GetAngularVelocity() const { return m_AngularVelocity; }
    void SetAngularVelocity(float omega) { m_AngularVelocity = omega; }
    float GetSwingAngle() const { return m_SwingAngle; }
    void SetSwingAngle(float theta) { m_SwingAngle = theta; }

    bool m_bLengthen = false;
    bool m_bShorten = false;

private:
    void ChangeLength(XVector3& position, const NinjaRopeTuning& tuning, NinjaRopeSurroundings& world);
    // The bend and unbend tests of the new position against the old; false when the swing was
    // refused (the body stays where it was).
    bool Bend(const XVector3& next, const XVector3& before, const NinjaRopeTuning& tuning,
              NinjaRopeSurroundings& world);
    void Unbend(const XVector3& next, const NinjaRopeTuning& tuning, NinjaRopeSurroundings& world);

    std::vector<RopePoint> m_Points;
    float m_AngularVelocity = 0.0f;
    float m_SwingAngle = 0.0f;
};
