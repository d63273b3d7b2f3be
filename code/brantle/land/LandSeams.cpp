// The land's seams to the subsystems around it: each holds the installed implementation, or a
// stand-in that does nothing.
#include "code/brantle/land/LandDebris.h"
#include "code/brantle/land/LandGenerators.h"
#include "code/brantle/land/LandPresentation.h"
#include "code/brantle/land/LandWorld.h"

namespace {

// Overrides nothing, so every call on it runs the base class's own body; a pure virtual added to
// that base would stop the object below from compiling.
class NoPresentation final : public LandPresentation
{
};
class NoWorld final : public LandWorld
{
};
class NoGenerators final : public LandGenerators
{
};

NoPresentation gNoPresentation;
NoWorld gNoWorld;
NoGenerators gNoGenerators;
// Null means nothing is installed. These pointers are only stored, never deleted here, so an
// installed object must outlive its use or be uninstalled first.
LandPresentation* gLandSeamsPresentation = nullptr;
LandWorld* gWorld = nullptr;
LandGenerators* gGenerators = nullptr;
LandDebrisSink* gDebris = nullptr;

} // namespace

LandPresentation* GetLandPresentation()
{
    // Never null, so callers may use the result without a check.
    return gLandSeamsPresentation != nullptr ? gLandSeamsPresentation : &gNoPresentation;
}

void SetLandPresentation(LandPresentation* presentation)
{
    gLandSeamsPresentation = presentation;
}

LandWorld* GetLandWorld()
{
    return gWorld != nullptr ? gWorld : &gNoWorld;
}

void SetLandWorld(LandWorld* world)
{
    gWorld = world;
}

LandGenerators* GetLandGenerators()
{
    return gGenerators != nullptr ? gGenerators : &gNoGenerators;
}

void SetLandGenerators(LandGenerators* generators)
{
    gGenerators = generators;
}

void SetLandDebrisSink(LandDebrisSink* sink)
{
    gDebris = sink;
}

LandDebrisSink* GetLandDebrisSink()
{
    return gDebris;
}

void SpawnLandDebris(const XVector3& position, const XVector3& velocity, uint32_t texture, bool smooth)
{
    // With no sink installed the request is dropped.
    if (gDebris != nullptr)
        gDebris->SpawnDebris(position, velocity, texture, smooth);
}
