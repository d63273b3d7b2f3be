/*
 * Keeps units in a linked list ordered by priority and then by a fixed name table, and each unit's
 * initialisers in a list of their own ordered by priority. Both are sorted at insertion, so
 * start-up simply walks them forwards and clean-up walks them backwards. The Ran flag ties the two
 * together: InitialiseAll sets it on a record, and Cleanup acts only on records that carry it. One
 * lock guards insertions and removals.
 */
#include "engine/runtime/object/ZefUnit.h"

#include "engine/runtime/base/ZefReportError.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {
std::atomic<ZefUnitHookFactory> sHookFactory{nullptr};

// The fixed start order of the game's and the engine's units.
const char* const kUnitOrder[] = {"ZN",    "ZNContainers", "ZNFE",   "ZNNet", "ZNGS",  "XOnline", "XBase",   "XApp",
                                  "XMath", "Xrm",          "XS",     "XCtr",  "XSOgl", "XRender", "XUtil",   "XSound",
                                  "XXml",  "XSAux",        "XSAnim", "XNet",  "XLua",  "XInput",  "ZefHelp", "XZip"};

// A unit's position in the table: XBase gives 6, while a null name or one not listed gives 24,
// which places it behind the listed units of its priority.
int Rank(const ZefUnit* unit)
{
    for (size_t i = 0; i < sizeof kUnitOrder / sizeof kUnitOrder[0]; ++i)
        if (unit->Name && std::strcmp(unit->Name, kUnitOrder[i]) == 0)
            return int(i);
    return int(sizeof kUnitOrder / sizeof kUnitOrder[0]);
}

bool GoesBefore(const ZefUnit* placed, const ZefUnit* unit)
{
    if (placed->Priority != unit->Priority)
        return placed->Priority > unit->Priority;
    // Equality counts as before, which keeps registration order between units of equal rank, such
    // as two that are not in the table.
    return Rank(placed) <= Rank(unit);
}

// Takes node out of the singly linked list that starts at *head, if it is there.
template <class Node> void Unlink(Node** head, Node* node)
{
    // link points at the pointer that leads to the node, be it the head or a Next, so removing the
    // first node needs no special case.
    for (Node** link = head; *link; link = &(*link)->Next) {
        if (*link == node) {
            *link = node->Next;
            break;
        }
    }
    node->Next = nullptr;
}

std::recursive_mutex& UnitLock()
{
    static std::recursive_mutex lock;
    return lock;
}
} // namespace

ZefUnitList& ZefGetUnitList()
{
    // A function-local static is built on first use, so units that register from other files'
    // static initialisers find the list whichever file runs first.
    static ZefUnitList list;
    return list;
}

ZefUnit::ZefUnit(const char* name, const ZefGuid& guid, int8_t priority, bool engineUnit)
    : Name(name), Guid(guid), Priority(priority), EngineUnit(engineUnit ? 1 : 0)
{
}

ZefUnitInitializer::ZefUnitInitializer(ZefUnit& unit, const char* name, int32_t priority, ZefUnitFunc init,
                                       ZefUnitFunc cleanup)
{
    ZefUnit::AddInitializer(this, &unit, name, priority, init, cleanup);
}

void ZefUnit::Register(ZefUnit* unit, ZefUnitList* list)
{
    if (!unit)
        return;
    if (!list)
        list = &ZefGetUnitList();
    std::lock_guard<std::recursive_mutex> lock(UnitLock());
    if (unit->List)
        return; // already in a list
    unit->Initialised = 0;
    // With XBase (6) and XZip (23) placed, XMath (8) of the same priority steps past XBase, stops
    // at XZip and lands between them.
    ZefUnit** link = &list->First;
    while (*link && GoesBefore(*link, unit))
        link = &(*link)->Next;
    unit->Next = *link;
    *link = unit;
    unit->List = list;
}

void ZefUnit::Unregister(ZefUnit* unit)
{
    if (!unit || !unit->List)
        return;
    std::lock_guard<std::recursive_mutex> lock(UnitLock());
    Unlink(&unit->List->First, unit);
    unit->List = nullptr;
}

void ZefUnit::AddInitializer(ZefUnitInitializer* record, ZefUnit* unit, const char* name, int32_t priority,
                             ZefUnitFunc init, ZefUnitFunc cleanup)
{
    if (!record || !unit)
        return;
    std::lock_guard<std::recursive_mutex> lock(UnitLock());
    record->Name = name;
    record->Priority = priority;
    record->Init = init;
    record->Cleanup = cleanup;
    record->Unit = unit;
    record->Ran = false;
    // A record goes behind its equals: adding priority 5 to a list of 9, 5, 0 puts it between the
    // 5 and the 0.
    ZefUnitInitializer** link = &unit->Initializers;
    while (*link && (*link)->Priority >= priority)
        link = &(*link)->Next;
    record->Next = *link;
    *link = record;
}

void ZefUnit::RemoveInitializer(ZefUnitInitializer* record)
{
    if (!record || !record->Unit)
        return;
    std::lock_guard<std::recursive_mutex> lock(UnitLock());
    Unlink(&record->Unit->Initializers, record);
    record->Unit = nullptr;
}

void ZefSetUnitHookFactory(ZefUnitHookFactory factory)
{
    sHookFactory.store(factory);
}

// After a failure the unit stays unmarked while its earlier records keep Ran, so another call
// resumes at the initialiser that failed.
ZefResult ZefUnit::InitialiseAll(ZefUnitList* list)
{
    if (!list)
        list = &ZefGetUnitList();
    for (ZefUnit* unit = list->First; unit; unit = unit->Next) {
        if (unit->Initialised)
            continue;
        if (!unit->Hook && unit->DefaultHook) {
            if (ZefUnitHookFactory factory = sHookFactory.load())
                unit->Hook = factory();
        }
        if (unit->Hook)
            unit->Hook->UnitStarted(unit);
        for (ZefUnitInitializer* i = unit->Initializers; i; i = i->Next) {
            if (i->Ran)
                continue;
            if (i->Init) {
                ZefResult r = i->Init();
                if (ZefFailed(r)) {
                    ZefReportErrorF("Init failed! Error %d\r\n", int(r));
                    return r;
                }
            }
            // Also set when Init is null, so that a record with only a clean-up still gets it run.
            i->Ran = true;
        }
        unit->Initialised = 1;
    }
    return S_OK;
}

ZefResult ZefUnit::Cleanup(ZefUnit* unit)
{
    if (!unit)
        return E_POINTER;
    // Reverse list order: collect first (the list is singly linked).
    std::vector<ZefUnitInitializer*> order;
    for (ZefUnitInitializer* i = unit->Initializers; i; i = i->Next)
        order.push_back(i);
    int n = int(order.size());
    ZefResult first = S_OK;
    for (int k = n - 1; k >= 0; --k) {
        ZefUnitInitializer* i = order[k];
        if (!i->Ran)
            continue; // never set up: nothing to take down
        // Cleared before the call, so a clean-up that fails is not run a second time.
        i->Ran = false;
        ZefResult r = i->Cleanup ? i->Cleanup() : S_OK;
        if (ZefFailed(r))
            ZefReportErrorF("Cleanup failed! Error %d\r\n", int(r));
        if (k == 0)
            first = r;
    }
    // A unit whose first initialiser failed was announced as started: its hook must hear the stop.
    if (unit->Hook)
        unit->Hook->UnitStopped(unit);
    unit->Initialised = 0;
    return first;
}

ZefResult ZefUnit::CleanupAll(ZefUnit* from, ZefUnitList* list)
{
    if (!list)
        list = from && from->List ? from->List : &ZefGetUnitList();
    std::vector<ZefUnit*> units;
    // A null from collects the whole list. In a list of XBase, XMath, XZip, starting from XMath
    // collects the last two, and XZip is cleaned up first.
    bool collecting = from == nullptr;
    for (ZefUnit* u = list->First; u; u = u->Next) {
        collecting |= u == from;
        if (collecting)
            units.push_back(u);
    }
    // Every unit is cleaned up, whatever the others answer.
    for (size_t k = units.size(); k-- > 0;)
        (void)Cleanup(units[k]);
    return S_OK;
}
