/*
 * Walks the task table depth-first into a flat list that other threads can copy without touching
 * the tasks. The mutex guards only the finished list, never the walk.
 */
#include "engine/kernel/debug/ZefTaskTreeSnapshot.h"

#include "engine/kernel/tasks/BaseTask.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <mutex>

namespace {
std::mutex sLock;
std::vector<ZefTaskTreeEntry> sEntries;

void CopySubtree(TaskManager* manager, TaskId parent, std::vector<ZefTaskTreeEntry>& out, int depth)
{
    // The table holds at most 4096 tasks; a deeper chain would be a broken table.
    if (depth > 4096)
        return;
    for (TaskId child = manager->GetFirstChildTask(parent); child != kNoTask && child != 0;
         child = manager->GetNextSiblingTask(child)) {
        BaseTask* task = manager->GetTask(child);
        ZefClass* cls = task != nullptr ? task->GetClass() : nullptr;
        out.push_back(ZefTaskTreeEntry{uint32_t(child), uint32_t(parent), cls != nullptr ? cls->GetName() : "?"});
        CopySubtree(manager, child, out, depth + 1);
        // Ends the walk at every level once the list passes 4096 entries, so even a sibling chain
        // that loops comes to an end.
        if (out.size() > 4096)
            return;
    }
}
} // namespace

void ZefTakeTaskTreeSnapshot(TaskManager* manager)
{
    std::vector<ZefTaskTreeEntry> entries;
    if (manager != nullptr)
        CopySubtree(manager, kRootTaskId, entries, 0);
    std::lock_guard<std::mutex> lock(sLock);
    // The old entries leave with the local vector, which is destroyed after the lock is released.
    // A null manager publishes an empty list.
    sEntries.swap(entries);
}

std::vector<ZefTaskTreeEntry> ZefGetTaskTreeSnapshot()
{
    std::lock_guard<std::mutex> lock(sLock);
    return sEntries;
}
