#pragma once
// The camera classes the camera manager makes by camera name: each concrete camera registers
// its maker under the names it serves (one class may serve several, as the chase camera serves
// both the named "Chase" and the entity chase camera). A named camera without a maker gets a
// stand-in of the name and kind that frames the whole land each time it is reset; entity and
// spectator cameras without a maker are not made. Main thread only.
#include <cstdint>

class LogicalCamera;

using LogicalCameraMaker = LogicalCamera* (*)(const char* name, int32_t kind);

// Registers (or, with null, removes) the maker of the camera name; names compare exactly.
void RegisterLogicalCameraMaker(const char* name, LogicalCameraMaker maker);
bool HasLogicalCameraMaker(const char* name);
// The maker registered for the name, or null.
LogicalCameraMaker FindLogicalCameraMaker(const char* name);
// A new camera of the name: the registered maker's, else the stand-in. Never null.
LogicalCamera* MakeLogicalCamera(const char* name, int32_t kind);
// Only the registered maker's camera, or null when the name has none.
LogicalCamera* MakeRegisteredLogicalCamera(const char* name, int32_t kind);
