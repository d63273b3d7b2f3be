#include "code/brantle/camera/CameraPath.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/rules/WorldLand.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

bool FindLandscapeKnot(const char* name, XVector3* position)
{
    if (GetWorldLand().FindSpawnPoint(name, position))
        return true;
    // A knot list separates names by blanks, so a script writes a name of several words with
    // '_' where the level's name has blanks (the level tool turns each '_' into a blank).
    if (name == nullptr || std::strchr(name, '_') == nullptr)
        return false;
    std::string spaced = name;
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    return GetWorldLand().FindSpawnPoint(spaced.c_str(), position);
}

CameraPath::CameraPath(const char* knotList, const char* stepsName, bool loop, float tension)
    : m_StepsName(stepsName != nullptr ? stepsName : "")
{
    const std::string list = knotList != nullptr ? knotList : "";
    size_t start = 0;
    while (start < list.size()) {
        const size_t end = list.find_first_of(" ,", start);
        const size_t stop = end == std::string::npos ? list.size() : end;
        if (stop > start) {
            CameraPathKnot knot;
            const std::string name = list.substr(start, stop - start);
            knot.Name = name.c_str();
            // A knot the land does not carry stays on the path, at the origin.
            if (!FindLandscapeKnot(name.c_str(), &knot.Position)) {
                knot.Position = XVector3{0.0f, 0.0f, 0.0f};
                if (XTextStream* log = ZefGetLogStream(kZefLogGameSet, kZefLogInformation))
                    *log << "Unable to find a knot in the landscape called: " << name.c_str() << "\n";
            }
            m_Knots.push_back(knot);
        }
        start = stop + 1;
    }
    const int32_t count = int32_t(m_Knots.size());
    for (int32_t i = 0; i < count; ++i) {
        m_Knots[size_t(i)].Previous = i - 1;
        m_Knots[size_t(i)].Next = i + 1 < count ? i + 1 : -1;
    }
    if (loop && count > 0) {
        m_Knots.front().Previous = count - 1;
        m_Knots.back().Next = 0;
    }
    m_Current = count > 0 ? 0 : -1;
    // A tension that is not a number gives the plain Catmull-Rom curve.
    m_Tension = std::isfinite(tension) ? tension : 0.0f;
}

bool CameraPath::Step(XVector3* point)
{
    if (m_Current < 0)
        return true;
    const CameraPathKnot& k = m_Knots[size_t(m_Current)];
    if (k.Next < 0) {
        *point = k.Position;
        return true;
    }
    const CameraPathKnot& next = m_Knots[size_t(k.Next)];
    const XVector3& p0 = k.Previous >= 0 ? m_Knots[size_t(k.Previous)].Position : k.Position;
    const XVector3& p1 = k.Position;
    const XVector3& p2 = next.Position;
    const XVector3& p3 = next.Next >= 0 ? m_Knots[size_t(next.Next)].Position : next.Position;
    const float s = (1.0f - m_Tension) * 0.5f;
    const float t = m_T, t2 = t * t, t3 = t2 * t;
    const float c0 = s * (-t3 + 2.0f * t2 - t);
    const float c1 = (2.0f - s) * t3 + (s - 3.0f) * t2 + 1.0f;
    const float c2 = (s - 2.0f) * t3 + (3.0f - 2.0f * s) * t2 + s * t;
    const float c3 = s * (t3 - t2);
    *point = p0 * c0 + p1 * c1 + p2 * c2 + p3 * c3;

    // Fewer than one step (0 in a cut's data) moves on a knot each step; a negative count would
    // walk backwards and a vast one would stall the sum, so neither can keep a path from ending.
    const int32_t steps = ZNDataIntOr(m_StepsName.c_str(), 0);
    if (steps >= 1)
        m_T += 1.0f / float(steps < kMaxStepsPerSegment ? steps : kMaxStepsPerSegment);
    else
        m_T = 2.0f;
    if (m_T > 1.0f) {
        m_T = 0.0f;
        m_Current = k.Next;
        static MessageNameHandle s_Reached("Camera.Path.Reached.Knot", MessageNameHandle::kStatic);
        (void)ZNSetDataString("Camera.Path.Knot", m_Knots[size_t(m_Current)].Name.c_str()); // data without: none
        (void)ZNBroadcastMessage<TaskMessage>(s_Reached); // nobody to tell without the registry
    }
    return false;
}
