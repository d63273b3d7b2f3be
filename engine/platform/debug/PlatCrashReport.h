#pragma once
#include <cstddef>

// The crash report: when the program dies of a fatal signal (bad memory access, bad
// instruction, arithmetic fault, abort), a handler writes the signal and a backtrace of the
// failing thread as text into a file named in advance, then lets the signal end the process.
// The handler allocates nothing and runs on a stack of its own, so a broken heap or an
// overflowed stack still gets its report: the installing thread gets that stack with the
// handlers, every other thread when it calls PlatCoverThreadForCrashReport. No memory image is
// written. The report is written beside its name and renamed into place once whole, so the name
// holds either the old report or the whole new one (a link or a pipe at the name is replaced,
// never written through); when it cannot be written in full, the old report stays and one line
// on the standard error output says so. When several threads fault at once, the first one's
// report is finished before the process ends.
//
// Report lines:
//   Zef crash report
//   signal 11 (SIGSEGV) at address 0x0000000000000010
//   #0 0x00005581c0a1b2c3 module(symbol+0x0000001F)
// Symbols are the linker's names (c++filt makes them readable), the program's own functions
// named from its full symbol table when it has one (PlatLoadProgramSymbols); an address with no
// symbol gives the module and the offset in it, one outside every module only the address.

// Installs the handlers; the report goes to path (copied; at most 1023 bytes). False when the
// path is too long or the handlers cannot be installed.
bool PlatInstallCrashReport(const char* path);
// Puts back the handlers that were there before.
void PlatRemoveCrashReport();
bool PlatCrashReportInstalled();

// Gives the calling thread a signal stack of its own until it ends, so an overflow of its stack
// still gets a report. Threads the engine starts call it first; false when the system refused.
bool PlatCoverThreadForCrashReport();

// Writes a report of the calling thread's stack to an open file descriptor (signal 0 and a null
// fault address when there is no signal). Allocation-free; the handler uses it. False when not
// every byte could be written.
bool PlatWriteCrashReport(int fd, int signal, const void* faultAddress);
// Writes a report of the calling thread's stack into a new file that replaces the old one once
// whole (readable by the user only); false, the old one kept, when it cannot be written in full.
bool PlatWriteCrashReportFile(const char* path);
