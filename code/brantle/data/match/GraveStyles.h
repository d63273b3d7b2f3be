#pragma once
// The sixteen grave stone styles a team can choose: the graphical resource of each (a model) and
// the name of its display text. The grave stones, the team pages and the front end read them.
#include <cstdint>

constexpr uint32_t kGraveStyleCount = 16;

// The resource name of a style ("Grave.Cross"), null from 16 on.
const char* GraveStyleName(uint32_t style);
// The display text name of a style ("FETXT.Grave.Cross"), null from 16 on.
const char* GraveStyleTextName(uint32_t style);
