#pragma once
// A copy of the task tree for the debug pages, taken on the main thread (which alone changes
// the task table) and read by the HTTP server's threads.
#include <cstdint>
#include <string>
#include <vector>

class TaskManager;

struct ZefTaskTreeEntry
{
    uint32_t Id;
    uint32_t Parent; // the root's pseudo id for top-level tasks
    std::string ClassName;
};

// Copies the manager's tree depth-first (a parent before its children). Main thread only.
void ZefTakeTaskTreeSnapshot(TaskManager* manager);
std::vector<ZefTaskTreeEntry> ZefGetTaskTreeSnapshot();
