#pragma once
// The game's run, handed to the engine's program entry.

// Publishes the switches of the command line, then builds, starts, runs and shuts down the
// game's application object; 0 when it ran, 1 when it could not start.
int ZefRunApp(const char* commandLine);
