#pragma once
// Runs a function when a thread ends, with a value that thread armed the hook with. It runs
// after the thread's C++ thread_local objects are destroyed, so what they free on the way out
// is still seen by it. It does not run for the main thread, whose end is the end of the process.
//
// Make one hook per purpose, once (the system has a small number of them), and never destroy it.
class PlatThreadExitHook
{
public:
    explicit PlatThreadExitHook(void (*onExit)(void* value));
    PlatThreadExitHook(const PlatThreadExitHook&) = delete;
    PlatThreadExitHook& operator=(const PlatThreadExitHook&) = delete;

    // The calling thread's value; a null value disarms the hook for the thread. False when the
    // hook could not be made.
    bool Arm(void* value);

private:
    unsigned m_key = 0;
    bool m_valid = false;
};
