#pragma once
// Cameras open and close the player's input control groups as they become current: one
// "Input.EnableGroup" or "Input.DisableGroup" message per group, carrying the group's name.
// Main thread only.

// Broadcasts the open (or close) of the named group; nothing happens without the registry.
void SetCameraInputGroup(const char* group, bool open);
// Whether the weapon manager has moved fire input to the utility-fire group.
bool IsCameraUtilityFireMode();
