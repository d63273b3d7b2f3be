#pragma once
// The preprocessing start-up, for whoever ships or mods the data: every graphical section but the
// permanent one is loaded, written as its bundle ("Bundles/Bundl%.2d.zef", which "/BUNDLE" loads
// from) and unloaded again, and "DefSave" and every data bank but the save game are written in
// their binary form as "Data/Tweak/<bank>.zef". Both land in the user's data folder, the
// program's writable storage. "/QUITAFTERBUILD" runs it and ends the program; "/BUILDPS2SOUND"
// runs it and plays on (this platform's sound banks are made when the game is built, so there is
// no sound to convert here).
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

// Whether the switches ask for the preprocessing start-up, and whether the program ends after it.
bool ZNPreprocessModeWanted();
bool ZNQuitAfterPreprocess();

// Runs the preprocessing; on any failure "AppInitPreprocessMode failed!\n" goes to the error log
// (after a line for each part that failed) and the answer is E_FAIL. The bundles are written
// while the permanent section loads too: ZNEndPreprocessMode, after it, goes back to reading
// sections as the switches say.
ZefResult AppInitPreprocessMode();
void ZNEndPreprocessMode();
