#pragma once
// GribModelLights: the 32 scoped directional lights of the Grib and weapon models, "GribLight.%d"
// and "WeaponLight.%d" for the sixteen Grib slots, in scene bin 8, coloured by the level's global
// light ("GlobalLight.Ambient", "GlobalLight.Diffuse") and shining away from "Sun.LightVector".
// Made when the Grib manager starts and removed at its clean-up. Main thread only.
#include <cstdint>

inline constexpr uint32_t kGribModelLightSceneBin = 8;

// Adds the lights to the bin (nothing without a graphical resource manager) and has the renderer
// gather them.
void CreateGribModelLights();
// Removes every one of them still there.
void RemoveGribModelLights();
