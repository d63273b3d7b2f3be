#pragma once
// What instances and descriptors ask of the graphical resource manager above them: update
// registration, instances of other resources by name, and the shared fog. The manager installs
// itself here while it lives.
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/runtime/base/ZefTypes.h"

class XFog;
class XGraphicalInstanceCore;

class ZefGraphicalInstanceServices
{
public:
    virtual ZefResult RegisterForUpdate(XGraphicalInstanceCore* instance) = 0;
    virtual ZefResult UnregisterForUpdate(XGraphicalInstanceCore* instance) = 0;
    virtual ZefResult CreateInstance(const char* name, XGraphicalInstanceCore** out, SceneBinIndex bin,
                                     bool realTime) = 0;
    // No reference added; null before the manager is initialised.
    virtual XFog* GetFog() = 0;

protected:
    ~ZefGraphicalInstanceServices() = default;
};

// services, or null to withdraw them.
void ZefSetGraphicalInstanceServices(ZefGraphicalInstanceServices* services);
// The installed services, or null without a manager.
ZefGraphicalInstanceServices* ZefGetGraphicalInstanceServices();
