#pragma once
// The program entry: one copy at a time, the runtime started around the game's run, and an
// immediate end once the run is over.
//
// The game's main calls ZefProgramMain with its run function (ZefRunApp). The classes of the
// engine's units and the game's queue themselves for registration before main runs (programs
// link the libraries whole), and the runtime registers them as it starts.

// Runs the game with the engine's command line; 0 when it ran, else the failure.
using ZefRunAppFunc = int (*)(const char* commandLine);

// The name of the single-instance lock and of the application.
constexpr const char* kZefInstanceName = "Vorple!";
// A second copy tries this often more, a second apart, before it gives up.
constexpr int kZefInstanceRetries = 5;
// The exit code of a copy that did not run because it could not take the lock.
constexpr int kZefExitAlreadyRunning = 2;

// Takes the single-instance lock (or, when another copy keeps it or the lock cannot be made,
// says why on the standard error output and in its log and ends with kZefExitAlreadyRunning),
// starts the runtime, runs the game with the arguments and "/CONFIG:Default.cfg", shuts the
// runtime down and ends the process at once. Never returns.
[[noreturn]] void ZefProgramMain(int argc, char** argv, ZefRunAppFunc runApp);
