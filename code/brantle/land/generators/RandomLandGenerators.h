#pragma once
// The land's random landscapes (the LandGenerators seam): a level without a landscape file, or
// a random level ("RANDOMCAMELOT", "RANDOMPREHISTORIC"...), asks for one while the land is built. The theme's generator
// ("Land.Theme") is created, seeded with one draw of the match's logic generator (so every
// machine of a match builds the same land), generated and finalised; its saved heights become
// the heightmap's, and it goes when the land is built. Main thread only.
#include "code/brantle/land/LandGenerators.h"
#include "code/brantle/land/generators/RandomLandGeneratorService.h"

#include <cstdint>

// The class GUID of a theme's generator ("CAMELOT"..., any case), or null for a theme without one.
const ZefGuid* ThemeLandGeneratorGuid(const char* theme);
// A new generator of a theme, made by its class GUID, or null for a theme without one.
ZefPtr<RandomLandGeneratorService> CreateThemeLandGenerator(const char* theme);
// A new statue-defence landscape builder, made by its class GUID.
ZefPtr<RandomLandGeneratorService> CreateStatueLandGenerator();

// Generates the theme's landscape from the seed: its land root with one reference for the caller,
// or null (an unknown theme or broken piece data: the land is then empty). The generator stays
// current (for its heights) until FinishRandomLand.
LandFrameStore* GenerateThemeLand(const char* theme, uint32_t seed);
// The statue-defence landscape of the match's allied groups ("GM.GameInitData") in the theme
// "Land.Theme", assembled from the seed; its root as above.
LandFrameStore* GenerateStatueLand(uint32_t seed);
void FinishRandomLand();

// Installs the random landscapes as the land's generators (the application does at start-up).
void InstallRandomLandGenerators();
