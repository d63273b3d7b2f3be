#pragma once
// A spline through named points of the level that a camera flies along: the knots are the land
// frames' named points, found by name when the path is built, and a cardinal spline of the
// path's tension runs through them, one segment per pair of knots. Each step moves along the
// current segment by one "steps" part (the steps come from a data value read at every step);
// passing a knot sets "Camera.Path.Knot" to its name and sends "Camera.Path.Reached.Knot". A
// looped path joins its last knot to its first and never ends. Main thread only.
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <vector>

struct CameraPathKnot
{
    XString Name;
    XVector3 Position{0.0f, 0.0f, 0.0f};
    // Indices into the path's knots; -1 for none.
    int32_t Previous = -1;
    int32_t Next = -1;
};

class CameraPath
{
public:
    // The most steps a segment takes, whatever the steps value says (ten minutes of camera
    // steps): a segment of more would never let its path end.
    static constexpr int32_t kMaxStepsPerSegment = 60000;

    // Knot names separated by spaces or commas; the steps value is named, not given, because it
    // is read at every step.
    CameraPath(const char* knotList, const char* stepsName, bool loop, float tension);

    // The point on the path now, then one step on; true (with the last knot's point) once the
    // current knot has no next one, and for a path without knots (the point is then left alone).
    bool Step(XVector3* point);

    uint32_t GetKnotCount() const { return uint32_t(m_Knots.size()); }
    const CameraPathKnot& GetKnot(uint32_t index) const { return m_Knots[index]; }
    int32_t GetCurrentKnot() const { return m_Current; }
    float GetT() const { return m_T; }

private:
    std::vector<CameraPathKnot> m_Knots;
    int32_t m_Current = -1;
    float m_T = 0.0f;
    float m_Tension = 0.0f;
    XString m_StepsName;
};

// The position of the first named point of the land frames with exactly that name (frames in
// their order, each frame's points in theirs); false when no frame carries one.
bool FindLandscapeKnot(const char* name, XVector3* position);
