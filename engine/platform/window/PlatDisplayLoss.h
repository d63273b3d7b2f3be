#pragma once
// The answer to losing the X server under a running program. Xlib's own answer calls exit(),
// and static destructors then run while other threads and the engine still use what they
// destroy. The guard writes one line to the standard error output instead,
//   X display connection lost: the program ends at once
// and ends the process with kPlatDisplayLostExitCode, running no exit handlers and no static
// destructors.

// The exit code of a program whose X server went away.
constexpr int kPlatDisplayLostExitCode = 74;

// Installs the guard for the video layer's X connection; nothing when the video layer uses no X
// server (the off-screen driver) or is not started. Call it once the video layer is started
// (it replaces whatever answer was in place then); calling it again is harmless.
void PlatGuardDisplayConnection();
