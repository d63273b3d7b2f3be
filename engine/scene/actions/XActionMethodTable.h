#pragma once
// Method tables: the static rows from which an action class's dispatch table is computed. Each
// action class files one table (named after it with "_Methods") under its class GUID in list 5
// of the static registrations; more tables under the same GUID add rows in filing order.
//
//   // XFooAction.cpp
//   const XActionMethodRow kFooRows[] = {
//       {&XInteriorNode::kClassGuid, &XFooAction::VisitInterior, kActionModeExact, 0},
//       {nullptr, nullptr, 0, 0},
//   };
//   ZEF_ACTION_METHODS(XFooAction, kFooRows)
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/object/ZefStaticRegistration.h"

#include <cstdint>

class XAction;
class XContainer;

// A handler: called with the running action and the container reached. S_OK goes on; a
// negative status (ZEF_E_STOPTRAVERSAL included) ends the traversal with that status.
using XActionHandler = ZefResult (*)(XAction* action, XContainer* container);

// Entry modes. Bit 0: the entry serves exactly its class, not the subclasses. Bit 1: a strong
// entry, replaced only by another strong one.
enum XActionMode : uint32_t
{
    kActionModeInherit = 0,
    kActionModeExact = 1,
    kActionModeStrong = 2,
    kActionModeStrongExact = 3,
};

// Processor features a row may require.
constexpr uint32_t kActionFeatureSse = 0x1;
constexpr uint32_t kActionFeatureExtended = 0x2;

// The list of the static registrations that method tables are filed in.
constexpr int kActionMethodList = 5;

struct XActionMethodRow
{
    const ZefGuid* ClassGuid; // null ends the table
    XActionHandler Handler;
    uint32_t Mode;
    uint32_t Features;
};

struct XActionMethodTable
{
    XActionMethodTable(const ZefGuid* actionGuid, const char* actionName, const char* name,
                       const XActionMethodRow* rows);
    XActionMethodTable(const XActionMethodTable&) = delete;
    XActionMethodTable& operator=(const XActionMethodTable&) = delete;

    const ZefGuid* ActionGuid;
    const char* ActionName;
    const char* Name;
    const XActionMethodRow* Rows;
    ZefStaticRegistration Record; // Data1 is this table
};

// The processor features this machine offers to method-table rows.
uint32_t ZefActionProcessorFeatures();

#define ZEF_ACTION_METHODS(ActionClass, rows)                                                                          \
    XActionMethodTable ActionClass##_Methods(&ActionClass::kClassGuid, #ActionClass, #ActionClass "_Methods", rows);

// More rows for an action class from another unit (filed after the class's own table when that
// unit's records are queued later); the variable is local to the file.
#define ZEF_ACTION_MORE_METHODS(ActionClass, variable, rows)                                                           \
    static XActionMethodTable variable(&ActionClass::kClassGuid, #ActionClass, #ActionClass "_Methods", rows);
