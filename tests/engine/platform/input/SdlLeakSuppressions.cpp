// SDL's controller support connects to the session bus once per process and libdbus keeps
// that connection's buffer until exit. Only that library's allocations are let off.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
