#pragma once
// Units: the program is built from library units (the engine's and the game's), each a named
// group of initialisers with priorities. Units and their initialisers register themselves
// during static initialisation; start-up runs the initialisers unit by unit, shut-down runs
// their clean-ups in the reverse order.
//
//   // in a header of the unit:        ZEF_DECLARE_UNIT(XMath)
//   // in one source file of the unit: ZEF_DEFINE_UNIT(XMath, "XMath", "{...}", 1)
//   // anywhere, one line per initialiser (init and clean-up may be null):
//   ZEF_UNIT_INITIALIZER(XMath, Tables, "Tables", 0, &MathTablesInit, &MathTablesCleanup)
//
// Within a unit, higher priorities run first; equal priorities run in the order they were
// added. Units of equal priority start in the engine's fixed unit order, then any others in
// the order they registered.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

struct ZefUnit;

// Told when a unit starts and stops (the log columns use it).
class ZefUnitHook
{
public:
    virtual void UnitStarted(ZefUnit* unit) = 0;
    virtual void UnitStopped(ZefUnit* unit) = 0;

protected:
    ~ZefUnitHook() = default;
};

using ZefUnitFunc = ZefResult (*)();

struct ZefUnitInitializer
{
    ZefUnitInitializer() = default;
    // Fills the record and adds it to the unit.
    ZefUnitInitializer(ZefUnit& unit, const char* name, int32_t priority, ZefUnitFunc init, ZefUnitFunc cleanup);

    ZefUnitInitializer* Next = nullptr;
    const char* Name = nullptr;
    ZefUnitFunc Init = nullptr;
    ZefUnitFunc Cleanup = nullptr;
    int32_t Priority = 0;
    ZefUnit* Unit = nullptr;
    bool Ran = false; // its init has run (or it has none) and its clean-up is due
};

struct ZefUnitList
{
    ZefUnit* First = nullptr;
};
// The program's unit list.
ZefUnitList& ZefGetUnitList();

struct ZefUnit
{
    ZefUnit(const char* name, const ZefGuid& guid, int8_t priority, bool engineUnit);

    const char* Name;
    ZefUnitInitializer* Initializers = nullptr;
    ZefUnit* Next = nullptr;
    ZefGuid Guid;
    int8_t Priority;
    ZefUnitHook* Hook = nullptr;
    bool DefaultHook = false; // gets its hook from the unit hook factory when it starts
    uint8_t Initialised = 0;
    uint8_t EngineUnit;
    ZefUnitList* List = nullptr;

    // Inserts the unit after every unit of greater or equal priority (see the order above).
    static void Register(ZefUnit* unit, ZefUnitList* list = nullptr);
    static void Unregister(ZefUnit* unit);
    static void AddInitializer(ZefUnitInitializer* record, ZefUnit* unit, const char* name, int32_t priority,
                               ZefUnitFunc init, ZefUnitFunc cleanup);
    static void RemoveInitializer(ZefUnitInitializer* record);
    // Starts every unit not yet started; the first failure is reported and ends the run.
    static ZefResult InitialiseAll(ZefUnitList* list = nullptr);
    // Cleans up the units from `from` (null: the first unit) to the end of its list, the last first.
    static ZefResult CleanupAll(ZefUnit* from = nullptr, ZefUnitList* list = nullptr);
    // Runs the clean-ups of the initialisers that ran, in reverse order; failures are reported.
    // The hook is always told that the unit stops, also when nothing of it started.
    static ZefResult Cleanup(ZefUnit* unit);
};

// Every unit defined with ZEF_DEFINE_UNIT gets its hook from this factory as it starts. The log
// sits above the units and installs a factory that gives each unit log columns named after it
// (XLogColumnWriter); they live for the whole run.
using ZefUnitHookFactory = ZefUnitHook* (*)();
void ZefSetUnitHookFactory(ZefUnitHookFactory factory);

#define ZEF_DECLARE_UNIT(Id) ZefUnit& ZefUnit_##Id();

#define ZEF_DEFINE_UNIT(Id, name, guidText, engineUnit)                                                                \
    ZefUnit& ZefUnit_##Id()                                                                                            \
    {                                                                                                                  \
        static ZefUnit unit(name, ZefMakeGuid(guidText), 0, engineUnit);                                               \
        static const bool registered = (unit.DefaultHook = true, ZefUnit::Register(&unit), true);                      \
        (void)registered;                                                                                              \
        return unit;                                                                                                   \
    }                                                                                                                  \
    [[maybe_unused]] static ZefUnit& zefUnitRegistration_##Id = ZefUnit_##Id();

#define ZEF_UNIT_INITIALIZER(UnitId, Tag, name, priority, init, cleanup)                                               \
    static ZefUnitInitializer zefUnitInitializer_##UnitId##_##Tag(ZefUnit_##UnitId(), name, priority, init, cleanup);
