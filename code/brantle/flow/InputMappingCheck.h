#pragma once
// The saved key bindings are outside input: a save game edited by hand or written by another
// version may name controls the game does not have, hold codes no device sends, or give one key
// to two controls of a group. Such bindings are reported and the defaults are used instead.
#include "code/brantle/data/player/InputMappingDetails.h"

#include <string>

// True when the mapping has the defaults' controls in their order, each with as many bindings,
// every binding in its kind's range, the options kept as options and no binding shared by two
// labelled controls of one group (unless the control allows it); else false with the reason.
bool ZNCheckInputMapping(const InputMappingDetails& mapping, const InputMappingDetails& defaults, std::string* why);

// Checks "InputMapping" against "DefInputMapping"; one that fails is reported and replaced by a
// copy of the defaults. False when it was replaced (or there were no defaults to check against).
bool ZNKeepValidInputMapping();
