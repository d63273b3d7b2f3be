#pragma once
// XActionClass: the class object of every action class. Besides the class it keeps the
// action index (a slot in the global action-class array), the class's dispatch table and a
// binding view for the debug pages (per container-class id: handler and how it got there).
//
//   // XFooAction.h
//   class XFooAction : public XAction
//   {
//       ZEF_DECLARE_CLASS(XFooAction, XAction, "{...}")
//   };
//   // XFooAction.cpp
//   ZEF_IMPLEMENT_CLASS(XFooAction, XAction)
//   ZEF_ACTION_METHODS(XFooAction, kFooRows)
#include "engine/runtime/object/ZefClass.h"
#include "engine/scene/actions/XActionMethodTable.h"

#include <cstdint>
#include <vector>

class XActionDispatchTable;

// Binding view values, as the debug page names them.
enum XActionBindingKind : uint8_t
{
    kActionBindingInherited = 0,
    kActionBindingExplicit = 1,
    kActionBindingImplicit = 2,
};
const char* ZefActionBindingName(uint8_t kind);

class XActionClass : public ZefClass
{
public:
    struct Binding
    {
        XActionHandler Handler;
        uint8_t Kind;
    };

    XActionClass(const ZefClassInfo* info, ZefClass* parent, ZefCreateFunc create, int kind,
                 ZefClassInitFunc initialise);
    ~XActionClass() override;

    // The initialise callback of every action class: takes an action index; once the action
    // system runs, rebuilds the class's subtree at once.
    static ZefResult InitialiseAction(ZefClass* cls);
    static constexpr int kDefaultKind = kZefKindAction;
    static constexpr ZefClassInitFunc kDefaultInitialise = &InitialiseAction;

    uint32_t GetActionIndex() const { return m_actionIndex; }
    // The parent action class, null for the root action class.
    XActionClass* GetParentAction() const;
    XActionDispatchTable* GetDispatchTable() const { return m_dispatchTable; }
    // The class table, created (and chained to the parent class's table) on first use.
    XActionDispatchTable* EnsureDispatchTable();
    // Recomputes this class's view and table, refreshes its live actions, then its subclasses.
    void Rebuild();
    const std::vector<Binding>& GetBindingView() const { return m_bindingView; }
    // Lets go of the table and the view (action system shut-down).
    void DropDispatchState();

private:
    // Rebuild with the initialised action classes already collected, in the class list's order.
    void RebuildAmong(const std::vector<XActionClass*>& actions);
    void ComputeBindingView();
    void PassBindingDown(uint32_t index, XActionHandler handler, const std::vector<std::vector<uint16_t>>& subclasses);

    uint32_t m_actionIndex = 0xFFFFFFFFu;
    XActionDispatchTable* m_dispatchTable = nullptr;
    std::vector<Binding> m_bindingView;
};

// The action system: started once during application start-up, after every class is known.
bool ZefIsActionSystemStarted();
// Initialises the container and action classes still waiting, marks every table not
// computed and rebuilds the root action class; from then on container classes that arrive
// update every table at once.
ZefResult ZefStartActionSystem();
// Lets go of every class table and binding view; the system counts as not started.
void ZefStopActionSystem();
// Marks every live dispatch table not computed and, once started, rebuilds the root class.
void XActionRebuildDispatchTables();
// The action class at an action index, or null.
XActionClass* ZefGetActionClass(uint32_t index);
uint32_t ZefGetActionClassCount();
