/*
 * Holds the window handle in an atomic, readable from any thread.
 */
#include "engine/runtime/system/ZefMainWindow.h"

#include <atomic>

static std::atomic<void*> g_MainWindow{nullptr};

void* ZefGetMainWindow()
{
    return g_MainWindow.load();
}
void ZefSetMainWindow(void* window)
{
    g_MainWindow.store(window);
}
