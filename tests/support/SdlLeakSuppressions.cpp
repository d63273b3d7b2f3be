// SDL connects to the desktop session bus once per process (controller support, the audio
// thread's priority request) and libdbus keeps that connection's buffer until exit. Every test
// program may start SDL, so every one lets off that library's allocations, and only those.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
