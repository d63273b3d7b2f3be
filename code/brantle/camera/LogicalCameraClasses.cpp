#include "code/brantle/camera/LogicalCameraClasses.h"

#include "code/brantle/camera/LogicalCamera.h"
#include "code/brantle/data/access/ZNDataValues.h"

#include <cmath>
#include <map>
#include <string>

namespace {

// A named camera whose class this program does not have: it looks at the whole land from above
// its +z side whenever it is reset (each activation), so a match can be seen before every
// camera of its own is built in. It takes no controls.
class StandInCamera : public LogicalCamera
{
public:
    using LogicalCamera::LogicalCamera;
    void Reset() override
    {
        XVector3 centre{0.0f, 0.0f, 0.0f};
        float radius = 0.0f;
        // Before the land is built there is nothing to frame: the pose stays.
        if (ZefFailed(ZNGetDataVector("Land.Center", &centre)) || ZefFailed(ZNGetDataFloat("Land.Radius", &radius)) ||
            !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z) ||
            !std::isfinite(radius) || !(radius > 0.0f))
            return;
        Target = centre;
        Position = centre + XVector3{0.0f, 0.6f * radius, 1.3f * radius};
        Up = XVector3{0.0f, 1.0f, 0.0f};
        Cut = true;
    }
};

std::map<std::string, LogicalCameraMaker>& LogicalCameraMakers()
{
    static std::map<std::string, LogicalCameraMaker> makers;
    return makers;
}

} // namespace

void RegisterLogicalCameraMaker(const char* name, LogicalCameraMaker maker)
{
    if (name == nullptr)
        return;
    if (maker == nullptr)
        LogicalCameraMakers().erase(name);
    else
        LogicalCameraMakers()[name] = maker;
}

bool HasLogicalCameraMaker(const char* name)
{
    return name != nullptr && LogicalCameraMakers().count(name) != 0;
}

LogicalCameraMaker FindLogicalCameraMaker(const char* name)
{
    if (name == nullptr)
        return nullptr;
    auto found = LogicalCameraMakers().find(name);
    return found != LogicalCameraMakers().end() ? found->second : nullptr;
}

LogicalCamera* MakeRegisteredLogicalCamera(const char* name, int32_t kind)
{
    if (name == nullptr)
        return nullptr;
    auto found = LogicalCameraMakers().find(name);
    return found != LogicalCameraMakers().end() ? found->second(name, kind) : nullptr;
}

LogicalCamera* MakeLogicalCamera(const char* name, int32_t kind)
{
    if (LogicalCamera* camera = MakeRegisteredLogicalCamera(name, kind))
        return camera;
    return new StandInCamera(name, kind);
}
