#pragma once
// The fixed order in which the game's class registration list hands the classes of the match
// set-up, the schemes, the stored teams, the weapon factory, the small records and the
// front-end descriptors to the object model: the set-up records first, then the front end's.
#include "engine/runtime/described/XContainerClass.h"

#include <span>

std::span<XContainerClass* const> ZNSetupAndFrontEndRecordClasses();
