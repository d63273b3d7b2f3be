#pragma once
// XAction: the base of every behaviour over a scene graph. An action walks a graph: for each
// container it reaches it calls the handler its dispatch table holds for the container's
// class id. Handlers recurse through Dispatch, not Apply; the first negative status ends the
// walk and comes back out of Apply (ZEF_E_STOPTRAVERSAL is the early stop a search uses).
//
// Each action object has a dispatch table of its own, chained to its class's table, so
// handlers can be swapped on one object at run time:
//
//   table->RemoveHandler(&XGroup::sClass, &Old);
//   table->AddHandler(&XGroup::sClass, &New, kActionModeInherit);
#include "engine/runtime/described/XContainer.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/actions/XActionDispatchTable.h"
#include "engine/scene/actions/XActionMethodTable.h"

#include <cstdint>

class XGroup;

class XAction : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XAction, ZefNoParent, "{4a354452-d127-4196-bd0c-38904c382ae8}", XActionClass)
public:
    // Actions are made with their class initialised (its action index and table); null when
    // the class cannot be set up.
    template <class T, class C> static ZefObjectBase* NewRegistered(C& cls)
    {
        if (ZefFailed(cls.Initialise()))
            return nullptr;
        return ZefCreateObject<T>(cls);
    }
    XAction();
    ~XAction() override;

    // The one entry point of a traversal: PreApply, the root's handler, PostApply.
    virtual ZefResult Apply(XContainer* container);
    // Hooks around the root handler; a negative PreApply aborts Apply, PostApply's result is dropped.
    virtual ZefResult PreApply(XContainer* container);
    virtual ZefResult PostApply(XContainer* container);
    // Sets or clears one bit (0-31) of the traversal mask.
    virtual ZefResult SetFlag(uint32_t bit, bool on);
    virtual bool GetFlag(uint32_t bit);
    // The action's own table (no reference added).
    virtual XActionDispatchTable* GetDispatchTable();

    // Visits a container: its class's handler in this action. Null is skipped.
    ZefResult Dispatch(XContainer* container)
    {
        if (container == nullptr)
            return S_OK;
        return HandlerFor(container->GetClassNumber())(this, container);
    }
    // Runs the handler this action holds for another class (the class's id) on a container.
    ZefResult DispatchAs(const XContainerClass& cls, XContainer* container)
    {
        if (container == nullptr)
            return S_OK;
        return HandlerFor(cls.GetContainerId())(this, container);
    }
    XActionHandler HandlerFor(uint32_t classId) const
    {
        return classId < m_handlerCount ? m_handlers[classId] : &XActionDefaultHandler;
    }
    // Visits a container the way the root action class does (the default traversal of its
    // class), whatever this action's own handler for the class is. Null is skipped.
    ZefResult VisitAsRoot(XContainer* container);

    // The group whose core is being visited.
    XGroup* GetCurrentGroup() const { return m_currentGroup; }
    void SetCurrentGroup(XGroup* group) { m_currentGroup = group; }
    uint32_t GetFlags() const { return m_flags; }
    // Takes the handler array in force from the dispatch table.
    void RefreshHandlers();

    // The default traversal, shared by every action unless its class replaces a handler.
    static ZefResult TraverseChildren(XAction* action, XContainer* node);     // interior nodes
    static ZefResult ApplyToGroup(XAction* action, XContainer* node);         // groups
    static ZefResult TraverseCurrentGroup(XAction* action, XContainer* core); // cores, switches
    static ZefResult ApplyToShape(XAction* action, XContainer* node);         // shapes
    static ZefResult ApplyToDetail(XAction* action, XContainer* core);
    static ZefResult ApplyToTraversalMask(XAction* action, XContainer* core);
    static ZefResult ApplyToSkin(XAction* action, XContainer* node);
    static ZefResult ApplyToDisplayList(XAction* action, XContainer* list);
    static ZefResult ApplyToBinGroup(XAction* action, XContainer* node); // bin selectors and modifiers
    static ZefResult ApplyToPlatformSelector(XAction* action, XContainer* node);
    static ZefResult ApplyToTransform(XAction* action, XContainer* core);
    static ZefResult ApplyToPivotTransform(XAction* action, XContainer* core);
    static ZefResult ApplyToJointTransform(XAction* action, XContainer* core);

    // Visits child index of the current group (nothing when out of range).
    ZefResult VisitCurrentGroupChild(uint32_t index);

    // Nesting of the walk. A graph from a damaged file may loop back on itself; handlers that
    // descend enter a level first, and a walk deeper than kMaxNesting is stopped (E_FAIL,
    // reported once per Apply) instead of running out of stack.
    static constexpr uint32_t kMaxNesting = 1024;
    bool EnterLevel();
    void LeaveLevel() { --m_nesting; }

protected:
    ZefClass* m_class = nullptr;
    XGroup* m_currentGroup = nullptr;
    const XActionHandler* m_handlers = nullptr;
    uint32_t m_handlerCount = 0;
    XActionDispatchTable* m_dispatchTable = nullptr;
    uint32_t m_flags = 1;
    uint32_t m_nesting = 0;
    bool m_nestingReported = false;
};

// The root action's method table: the default traversal.
const XActionMethodTable& XActionDefaultMethods();

// A handler body that ends the whole traversal early.
ZefResult XActionStopTraversal(XAction* action, XContainer* container);
