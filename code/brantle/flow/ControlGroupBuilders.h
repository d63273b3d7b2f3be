#pragma once
// The game's control groups: each group's fixed keys (the menus' keys, Escape's pause, the fuse,
// function and movie keys) and the controls of "InputMapping" that it sends, in a fixed order.
// Which key fires or moves is the player's: the builders name the control and the messages its
// bindings send in the group.
#include "code/brantle/flow/ControlGroupTable.h"

#include <cstdint>

class InputTranslationService;

// Builds the group at that place of the group table (ControllerRemoved and XboxSignIn stay empty).
void ZNBuildControlGroup(InputTranslationService* service, ControlGroup* group, uint32_t index);
