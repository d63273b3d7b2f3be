/*
 * Gives each action class an index, a dispatch table and a binding view, which holds one handler
 * per container class id. Starting the system initialises the waiting classes and then rebuilds
 * from the root action downwards, parents first, because a subclass starts from a copy of its
 * parent's view. Later changes among the container classes come in through listeners and repeat
 * that rebuild. Stopping drops the tables and views but keeps the indexes, so the system can be
 * started again.
 */
#include "engine/scene/actions/XActionClass.h"

#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/described/XContainerClassListeners.h"
#include "engine/runtime/object/ZefEngineUnits.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/actions/XActionDispatchTable.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/animation/ZefAnimNodeSearch.h"

#include <mutex>

namespace {
// While this is false, class changes only mark the tables as not computed; the rebuild waits for
// the next start.
bool g_started = false;

std::vector<XActionClass*>& ActionClasses()
{
    // Never destroyed: class objects are static and leave their slot in their destructors.
    static auto* classes = new std::vector<XActionClass*>();
    return *classes;
}

void OnContainerClassesChanged(void*, uint32_t)
{
    XActionRebuildDispatchTables();
}

constexpr uintptr_t kListenerKey = 0x58416374; // "XAct"

void AddContainerListeners()
{
    // The container unit's clean-up may have emptied the lists since the last start.
    XContainerClassListenerLists& lists = ZefGetContainerClassListeners();
    // Removing by key first keeps a restart from adding a second entry, which would run each
    // rebuild twice.
    lists.Renumbered.RemoveByKey(kListenerKey);
    lists.Initialised.RemoveByKey(kListenerKey);
    lists.Renumbered.Add({kListenerKey, &OnContainerClassesChanged, nullptr});
    lists.Initialised.Add({kListenerKey, &OnContainerClassesChanged, nullptr});
    ZefSetActionDispatchRebuild(&XActionRebuildDispatchTables);
}

void CollectWaiting(ZefClass* cls, void* user)
{
    auto* waiting = static_cast<std::vector<ZefClass*>*>(user);
    if (cls->IsInitialised())
        return;
    if (cls->GetKind() == kZefKindAction ||
        (cls->GetKind() == kZefKindContainer && cls->IsDerivedFrom(&XContainer::sClass)))
        waiting->push_back(cls);
}
// The user pointer must be a vector of XActionClass pointers. The kind test comes first because it
// is what makes the downcast valid.
void CollectInitialisedAction(ZefClass* cls, void* user)
{
    if (cls->GetKind() == kZefKindAction && cls->IsInitialised())
        static_cast<std::vector<XActionClass*>*>(user)->push_back(static_cast<XActionClass*>(cls));
}
} // namespace

const char* ZefActionBindingName(uint8_t kind)
{
    switch (kind) {
    case kActionBindingInherited:
        return "Inherited";
    case kActionBindingExplicit:
        return "Explicit";
    case kActionBindingImplicit:
        return "Implicit";
    default:
        return "?";
    }
}

XActionClass::XActionClass(const ZefClassInfo* info, ZefClass* parent, ZefCreateFunc create, int kind,
                           ZefClassInitFunc initialise)
    : ZefClass(info, parent, create, kind, initialise)
{
}

XActionClass::~XActionClass()
{
    DropDispatchState();
    std::vector<XActionClass*>& classes = ActionClasses();
    // The slot is emptied, not erased, so the indexes of the other classes stay valid. The
    // comparison keeps a class from clearing a slot that is not its own.
    if (m_actionIndex < classes.size() && classes[m_actionIndex] == this)
        classes[m_actionIndex] = nullptr;
}

void XActionClass::DropDispatchState()
{
    if (m_dispatchTable != nullptr) {
        XActionDispatchTable* table = m_dispatchTable;
        // The member is cleared before the release, so code run by the release finds no table here
        // instead of one that is going away.
        m_dispatchTable = nullptr;
        table->Release();
    }
    m_bindingView.clear();
    m_bindingView.shrink_to_fit();
}

ZefResult XActionClass::InitialiseAction(ZefClass* c)
{
    auto* cls = static_cast<XActionClass*>(c);
    std::vector<XActionClass*>& classes = ActionClasses();
    // A class that already holds its slot keeps it when initialised again. Otherwise the first
    // empty slot is reused: with slots A, null, C the new class gets index 1.
    if (cls->m_actionIndex >= classes.size() || classes[cls->m_actionIndex] != cls) {
        size_t slot = 0;
        while (slot < classes.size() && classes[slot] != nullptr)
            ++slot;
        if (slot == classes.size())
            classes.push_back(cls);
        else
            classes[slot] = cls;
        cls->m_actionIndex = uint32_t(slot & 0x3FF);
    }
    // Before the start only the slot is given out, since the start rebuilds every initialised
    // action class below the root anyway.
    if (g_started) {
        XActionRebuildPass pass;
        cls->Rebuild();
    }
    return S_OK;
}

XActionClass* XActionClass::GetParentAction() const
{
    ZefClass* parent = GetParent();
    // A class that is its own parent counts as having none; otherwise EnsureDispatchTable would
    // recurse without end.
    if (parent == nullptr || parent == this || parent->GetKind() != kZefKindAction)
        return nullptr;
    return static_cast<XActionClass*>(parent);
}

// Makes the table on first use, after those of its ancestors, and keeps one reference until
// DropDispatchState. When creation fails nothing is stored, so the next call tries again.
XActionDispatchTable* XActionClass::EnsureDispatchTable()
{
    if (m_dispatchTable != nullptr)
        return m_dispatchTable;
    XActionClass* parent = GetParentAction();
    XActionDispatchTable* parentTable = parent != nullptr ? parent->EnsureDispatchTable() : nullptr;
    auto* table = static_cast<XActionDispatchTable*>(XActionDispatchTable::sClass.CreateInstance());
    if (table == nullptr)
        return nullptr;
    table->AddRef();
    table->SetOwnerClass(this);
    // A table always takes its class's table as parent.
    (void)table->SetParent(parentTable);
    m_dispatchTable = table;
    return table;
}

void XActionClass::Rebuild()
{
    // The class list is walked once for the whole subtree: the action classes are few beside
    // all the classes, so each level picks its subclasses out of them.
    std::vector<XActionClass*> actions;
    ZefForEachInitialisedClass(&CollectInitialisedAction, &actions);
    RebuildAmong(actions);
}

void XActionClass::RebuildAmong(const std::vector<XActionClass*>& actions)
{
    // The table must exist before the instances are refreshed, because RefreshHandlers asks their
    // class for it. Without one the whole subtree is left as it is.
    if (EnsureDispatchTable() == nullptr)
        return;
    // This has to come before the recursion below, as each subclass copies this view.
    ComputeBindingView();
    {
        // The lock keeps the instance list steady while it is walked.
        std::lock_guard<ZefLock> lock(InstanceLock());
        for (ZefObjectBase* o = FirstInstance(); o != nullptr; o = o->NextInstance())
            static_cast<XAction*>(o)->RefreshHandlers();
    }
    // In the class list's order, as the subclass walk gives them.
    std::vector<XActionClass*> subclasses;
    for (XActionClass* sub : actions)
        if (sub->GetParent() == this && sub != this)
            subclasses.push_back(sub);
    for (XActionClass* sub : subclasses)
        sub->RebuildAmong(actions);
    m_dispatchTable->GetHandlers(nullptr);
}

// Hands a handler down to the subclasses whose entry is still inherited, leaving their kind
// unchanged. An entry of another kind stops the descent with everything below it: if 5 derives
// from 3 and 8 from 5, and 5 is explicit, a handler for 3 reaches neither 5 nor 8.
void XActionClass::PassBindingDown(uint32_t index, XActionHandler handler,
                                   const std::vector<std::vector<uint16_t>>& subclasses)
{
    if (index >= subclasses.size())
        return;
    for (uint16_t sub : subclasses[index]) {
        if (sub >= m_bindingView.size() || m_bindingView[sub].Kind != kActionBindingInherited)
            continue;
        m_bindingView[sub].Handler = handler;
        PassBindingDown(sub, handler, subclasses);
    }
}

void XActionClass::ComputeBindingView()
{
    const uint32_t size = XContainerClass::GetClassTableSize();
    XActionClass* parent = GetParentAction();
    if (parent != nullptr) {
        // The parent's explicit entries become inherited here, so this class's own rows can
        // replace them; implicit ones keep their kind.
        m_bindingView = parent->m_bindingView;
        for (Binding& b : m_bindingView)
            if (b.Kind != kActionBindingImplicit)
                b.Kind = kActionBindingInherited;
    } else {
        m_bindingView.clear();
    }
    // Ids newer than the parent's view get the default handler: with 40 entries copied and 42
    // classes now, 40 and 41 are filled in.
    m_bindingView.resize(size, Binding{&XActionDefaultHandler, kActionBindingInherited});

    if (GetGuid() == nullptr)
        return;
    ZefRegistryIterator it;
    if (ZefFailed(ZefRegistryFindFirst(*GetGuid(), kActionMethodList, &it)))
        return;
    const auto shared = ZefContainerSubclassesNow();
    const std::vector<std::vector<uint16_t>>& subclasses = *shared;
    const uint32_t features = ZefActionProcessorFeatures();
    for (ZefStaticRegistration* record = it.Get(); record != nullptr; record = it.Next()) {
        const auto* table = static_cast<const XActionMethodTable*>(record->Data1);
        if (table == nullptr || table->Rows == nullptr)
            continue;
        for (const XActionMethodRow* row = table->Rows; row->ClassGuid != nullptr; ++row) {
            // A row is used only if the processor has every feature it asks for. Asking for 6 with
            // 2 present leaves 4, so the row is skipped; a row asking for 0 passes.
            if ((row->Features & ~features) != 0)
                continue;
            uint32_t id = 0;
            bool found = false;
            if (XContainerClass* c = ZefFirstContainerClassWithGuid(*row->ClassGuid)) {
                // The id counts only if the class table leads back to the same class. Rows for
                // classes not yet initialised are passed over, and a later rebuild reads them
                // again.
                found = c->IsInitialised() && XContainerClass::GetClassById(c->GetContainerId()) == c;
                id = c->GetContainerId();
            }
            if (!found || id >= m_bindingView.size())
                continue;
            Binding& b = m_bindingView[id];
            const uint32_t mode = row->Mode & 3;
            // An explicit entry can only come from this class's own rows at this point, so the
            // first one for a container class wins. An implicit entry gives way only to a row with
            // a non-zero mode.
            if (b.Kind == kActionBindingExplicit || (b.Kind == kActionBindingImplicit && mode == 0))
                continue;
            b.Handler = row->Handler;
            b.Kind = uint8_t(mode);
            PassBindingDown(id, row->Handler, subclasses);
        }
    }
}

bool ZefIsActionSystemStarted()
{
    return g_started;
}

ZefResult ZefStartActionSystem()
{
    AddContainerListeners();
    // The default traversal belongs to every program that runs actions.
    if (XActionDefaultMethods().Rows == nullptr)
        return E_FAIL;
    std::vector<ZefClass*> waiting;
    // The classes are gathered first, so that Initialise does not run inside the walk over the
    // class list.
    ZefForEachClass(&CollectWaiting, &waiting);
    // Parents initialise before their subclasses inside Initialise.
    // A class whose set-up fails stays uninitialised and reports it when used.
    for (ZefClass* cls : waiting)
        (void)cls->Initialise();
    // Set only after the loop, so initialising the waiting classes does not set off a rebuild for
    // each; the single one below covers them all.
    g_started = true;
    XActionDispatchTable::MarkAllNotComputed();
    XActionRebuildPass pass;
    XAction::sClass.Rebuild();
    // Animation instances find their nodes with the search action while actions can run.
    ZefSetAnimNodeSearch(&XSearchAction::FindNode);
    return S_OK;
}

void ZefStopActionSystem()
{
    ZefSetAnimNodeSearch(nullptr);
    // Cleared before the tables go, so a class change reported from here on does not build them
    // again.
    g_started = false;
    for (XActionClass* cls : ActionClasses())
        if (cls != nullptr)
            cls->DropDispatchState();
}

void XActionRebuildDispatchTables()
{
    XActionDispatchTable::MarkAllNotComputed();
    if (g_started) {
        XActionRebuildPass pass;
        XAction::sClass.Rebuild();
    }
}

// A slot left by a destroyed class answers null, just as an index out of range does.
XActionClass* ZefGetActionClass(uint32_t index)
{
    return index < ActionClasses().size() ? ActionClasses()[index] : nullptr;
}

// Emptied slots are counted too, so this is the bound for indexes, not the number of live classes.
uint32_t ZefGetActionClassCount()
{
    return uint32_t(ActionClasses().size());
}

namespace {
ZefResult ActionUnitCleanup()
{
    ZefStopActionSystem();
    return S_OK;
}
} // namespace

// The action part of the container unit: nothing to set up (the application starts the action
// system once every class is known); its clean-up lets go of the tables and binding views.
ZEF_UNIT_INITIALIZER(XCtr, Action, "XAction", 10, nullptr, &ActionUnitCleanup)
