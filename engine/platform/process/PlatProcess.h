#pragma once
#include <cstdint>
#include <string>

// The running program as the system sees it.

uint32_t PlatProcessId();

// The login name of the user the program runs as; empty when the system has none.
std::string PlatUserName();

// The full name of the program's executable file; empty when the system does not say.
std::string PlatExecutablePath();

// Calls handler when the user or the system asks the program to end (an interrupt from the
// terminal, a termination request). The handler runs in signal context: it may only set flags.
void PlatSetTerminateHandler(void (*handler)());

// Ends the process at once with the exit code: no exit handlers, no static destructors.
[[noreturn]] void PlatExitNow(int exitCode);

// Runs a program (argv[0] is looked up on PATH; the list ends with null) with input on its
// standard input, and collects its standard output (at most maxOutput bytes). The program is
// killed when it runs longer than timeoutMs. True when it ran and exited with status 0.
bool PlatRunFilter(const char* const* argv, const std::string& input, std::string* output, int timeoutMs,
                   size_t maxOutput);
// True when a program of that name is on PATH.
bool PlatFindProgram(const char* name);
