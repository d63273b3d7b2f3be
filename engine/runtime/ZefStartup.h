#pragma once
// Runtime start-up and shut-down. ZefStartup brings the runtime up (crash-dump filter,
// logging, class registration, user name, browse manager, static registrations, the units'
// initialisers); ZefShutdown takes it down in the reverse order and reports the classes that
// still have live instances.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class ZefCore;

ZefResult ZefStartup();
// 0, or S_FALSE when the runtime is not running.
ZefResult ZefShutdown();
bool ZefIsRunning();
// True once ZefShutdown has completed (until the next start-up).
bool ZefIsShutDown();

// Steps of start-up and shut-down that later layers provide; any may be null.
struct ZefStartupHooks
{
    void (*InstallCrashDumpFilter)();               // when no debugger is attached
    ZefResult (*SetUpBrowseManager)(ZefCore* core); // when the core has no browse manager yet
    void (*TearDownBrowseManager)();                // at shut-down, before left-over objects are reported
};
void ZefSetStartupHooks(const ZefStartupHooks& hooks);

// Processor feature flags set by the "CPU_id" initialiser.
enum : uint32_t
{
    kZefCpuSse = 0x1,   // function 1, EDX bit 25
    kZefCpuSse2 = 0x2,  // EDX bit 26
    kZefCpuFlag4 = 0x4, // EDX bit 31
    kZefCpuFlag8 = 0x8, // EDX bit 30
};
uint32_t ZefGetProcessorFeatures();
// Flags from a processor identification EDX word.
uint32_t ZefProcessorFeaturesFromEdx(uint32_t edx);
