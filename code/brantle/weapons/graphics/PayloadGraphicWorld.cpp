/*
 * Holds one replaceable pointer to the world graphics, falling back on a do-nothing object when
 * null.
 */
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"

namespace {
PayloadGraphicWorld gNothing;
PayloadGraphicWorld* gWorld = nullptr;
} // namespace

PayloadGraphicWorld& GetPayloadGraphicWorld()
{
    return gWorld != nullptr ? *gWorld : gNothing;
}

void SetPayloadGraphicWorld(PayloadGraphicWorld* world)
{
    gWorld = world;
}
