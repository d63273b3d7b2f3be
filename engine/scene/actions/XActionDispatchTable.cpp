/*
 * Works out which handler an action runs for each container class and keeps the result as an array
 * indexed by container-class id. Asking for the handlers resolves the table: one marked not
 * computed first resolves its parent, copies that array and lays its own method rows or run-time
 * entries over it. An object's table without entries hands out its parent's array instead.
 * Changing the entries or the parent just clears the computed bit, so the work waits for the next
 * request. During a rebuild pass the subclass lists and GUID lookups are kept per thread and
 * shared by the tables computed in it.
 */
#include "engine/scene/actions/XActionDispatchTable.h"

#include "engine/runtime/described/XContainerClass.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/actions/XActionClass.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

ZEF_IMPLEMENT_CLASS(XActionDispatchTable, ZefNoParent)

ZefResult XActionDefaultHandler(XAction*, XContainer*)
{
    return S_OK;
}

namespace {
// Mode of a method-table row as a class table applies it: an exact row still serves the
// subclasses there (only strong exact rows do not).
uint32_t MapRowMode(uint32_t mode)
{
    static const uint32_t kMap[4] = {0, 0, 2, 3};
    return kMap[mode & 3];
}

// Goes by the first class with the GUID alone: if that one is not set up, or its id leads to
// another class, the answer is null even when a later class has the same GUID.
XContainerClass* FindInitialisedClass(const ZefGuid& guid)
{
    XContainerClass* c = ZefFirstContainerClassWithGuid(guid);
    if (c != nullptr && c->IsInitialised() && XContainerClass::GetClassById(c->GetContainerId()) == c)
        return c;
    return nullptr;
}

struct GuidHash
{
    size_t operator()(const ZefGuid& guid) const
    {
        uint64_t halves[2];
        std::memcpy(halves, &guid, sizeof halves);
        return size_t(halves[0] * 0x9E3779B97F4A7C15ull ^ halves[1]);
    }
};

// What a rebuild pass has worked out; valid from the first question to the next pass begun.
struct PassState
{
    int Depth = 0;
    bool HaveGuids = false;
    // Shared with the callers still using them, should a pass inside begin.
    std::shared_ptr<const std::vector<std::vector<uint16_t>>> Subclasses;
    std::unordered_map<ZefGuid, XContainerClass*, GuidHash> FirstByGuid;

    void Forget()
    {
        HaveGuids = false;
        Subclasses.reset();
        FirstByGuid.clear();
    }
};

// Each thread's own: a table computed on another thread meanwhile asks the classes itself.
PassState& Pass()
{
    thread_local PassState pass;
    return pass;
}
} // namespace

XActionRebuildPass::XActionRebuildPass()
{
    PassState& pass = Pass();
    ++pass.Depth;
    pass.Forget();
}

XActionRebuildPass::~XActionRebuildPass()
{
    PassState& pass = Pass();
    // With passes nested, only the outermost end clears the cache; what the inner pass collected
    // stays in use for the rest of the outer one.
    if (--pass.Depth == 0)
        pass.Forget();
}

std::shared_ptr<const std::vector<std::vector<uint16_t>>> ZefContainerSubclassesNow()
{
    PassState& pass = Pass();
    if (pass.Depth > 0 && pass.Subclasses != nullptr)
        return pass.Subclasses;
    auto subclasses = std::make_shared<std::vector<std::vector<uint16_t>>>();
    ZefCollectContainerSubclasses(subclasses.get());
    if (pass.Depth > 0)
        pass.Subclasses = subclasses;
    return subclasses;
}

XContainerClass* ZefFirstContainerClassWithGuid(const ZefGuid& guid)
{
    PassState& pass = Pass();
    if (pass.Depth == 0) {
        for (XContainerClass* c = XContainerClass::GetFirstContainerClass(); c != nullptr;
             c = c->GetNextContainerClass())
            if (c->GetGuid() != nullptr && *c->GetGuid() == guid)
                return c;
        return nullptr;
    }
    if (!pass.HaveGuids) {
        for (XContainerClass* c = XContainerClass::GetFirstContainerClass(); c != nullptr;
             c = c->GetNextContainerClass())
            if (c->GetGuid() != nullptr)
                pass.FirstByGuid.emplace(*c->GetGuid(), c); // the first one stays
        pass.HaveGuids = true;
    }
    auto it = pass.FirstByGuid.find(guid);
    return it != pass.FirstByGuid.end() ? it->second : nullptr;
}

void ZefCollectContainerSubclasses(std::vector<std::vector<uint16_t>>* subclasses)
{
    const uint32_t size = XContainerClass::GetClassTableSize();
    subclasses->assign(size, {});
    for (uint32_t id = 0; id < size; ++id) {
        XContainerClass* cls = XContainerClass::GetClassById(id);
        if (cls == nullptr || !cls->IsInitialised())
            continue;
        ZefClass* parent = cls->GetParent();
        // Roots, and children of a class not set up, get no link, so no handler is passed down to
        // them.
        if (parent == nullptr || parent == cls || !parent->IsInitialised())
            continue;
        uint32_t parentId = parent->GetContainerId();
        if (parentId < size && XContainerClass::GetClassById(parentId) == parent)
            (*subclasses)[parentId].push_back(uint16_t(id));
    }
}

XActionDispatchTable::XActionDispatchTable() = default;

XActionDispatchTable::~XActionDispatchTable() = default;

void XActionDispatchTable::SetOwnerClass(XActionClass* owner)
{
    m_ownerClass = owner;
    m_ownerAction = nullptr;
    m_state = uint8_t(m_state | kStateClassTable);
}

void XActionDispatchTable::SetOwnerAction(XAction* owner)
{
    m_ownerAction = owner;
    m_ownerClass = nullptr;
    m_state = uint8_t(m_state & ~kStateClassTable);
}

ZefResult XActionDispatchTable::AddHandler(XContainerClass* cls, XActionHandler handler, uint32_t mode)
{
    if (cls == nullptr || handler == nullptr)
        return E_POINTER;
    // A class whose set-up fails stays uninitialised; its row still counts.
    (void)cls->Initialise();
    m_entries.push_back({cls, handler, uint16_t(mode)});
    // Both bits go together: with kStateNoEntries still set, Resolve would go on handing out the
    // parent's array. State 0x05 becomes 0x00.
    m_state = uint8_t(m_state & ~(kStateComputed | kStateNoEntries));
    return S_OK;
}

ZefResult XActionDispatchTable::RemoveHandler(XContainerClass* cls, XActionHandler handler)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->Class == cls && it->Handler == handler) {
            m_entries.erase(it);
            if (m_entries.empty())
                m_state = uint8_t(m_state | kStateNoEntries);
            // The removed handler must not linger in the array until some other change.
            MarkNotComputed();
            return S_OK;
        }
    }
    return E_FAIL;
}

ZefResult XActionDispatchTable::SetParent(XActionDispatchTable* parent)
{
    // A table that is its own parent would make Resolve call itself without end.
    if (parent == this)
        return E_INVALIDARG;
    m_parent = parent;
    MarkNotComputed();
    return S_OK;
}

XActionDispatchTable* XActionDispatchTable::GetParent()
{
    return m_parent.Get();
}

const XActionHandler* XActionDispatchTable::GetHandlers(uint32_t* count)
{
    XActionDispatchTable* table = Resolve();
    if (count != nullptr)
        *count = uint32_t(table->m_handlers.size());
    return table->m_handlers.data();
}

// Computes nothing first. 0 is also the byte of an own mode-0 entry, so the result alone does not
// show that the index was past the end.
uint8_t XActionDispatchTable::GetBinding(uint32_t index)
{
    return index < m_bindings.size() ? m_bindings[index] : 0;
}

XActionDispatchTable* XActionDispatchTable::Resolve()
{
    // Compute has to come first because it may attach the class's table as parent, which the test
    // below depends on.
    if (!IsComputed())
        Compute();
    if (IsClassTable() || HasEntries() || m_parent == nullptr)
        return this;
    return m_parent->Resolve();
}

void XActionDispatchTable::Compute()
{
    // The array never moves once reserved: actions keep a plain pointer to it between rebuilds.
    if (m_handlers.capacity() < XContainerClass::kMaxContainerClasses) {
        // Later assign and resize calls stay within this capacity and so rewrite the elements in
        // place, as long as the class table has at most kMaxContainerClasses slots.
        m_handlers.reserve(XContainerClass::kMaxContainerClasses);
        m_bindings.reserve(XContainerClass::kMaxContainerClasses);
    }
    if (m_parent == nullptr && !IsClassTable() && m_ownerAction != nullptr) {
        ZefClass* cls = m_ownerAction->GetClass();
        // A table always takes its class's table as parent.
        if (cls != nullptr && cls->GetKind() == kZefKindAction)
            (void)SetParent(static_cast<XActionClass*>(cls)->EnsureDispatchTable());
    }

    if (m_parent != nullptr) {
        XActionDispatchTable* parent = m_parent->Resolve();
        if (!IsClassTable() && !HasEntries()) {
            m_state = uint8_t(m_state | kStateComputed);
            return;
        }
        m_handlers.assign(parent->m_handlers.begin(), parent->m_handlers.end());
        m_bindings.resize(parent->m_bindings.size());
        // The mode is kept, so a strong entry still holds in the child table: 0x02 becomes 0x42
        // and resists weak rows, while 0x80 becomes 0x40 and can be replaced.
        for (size_t i = 0; i < m_bindings.size(); ++i)
            m_bindings[i] = uint8_t((parent->m_bindings[i] & 3) | kBindingFromParent);
    } else {
        const uint32_t size = XContainerClass::GetClassTableSize();
        m_handlers.assign(size, &XActionDefaultHandler);
        m_bindings.assign(size, kBindingPassedDown);
    }

    // A parent computed before the newest container classes arrived is shorter: the new slots
    // start as default handlers.
    const uint32_t size = XContainerClass::GetClassTableSize();
    if (m_handlers.size() < size) {
        m_bindings.resize(size, kBindingPassedDown);
        m_handlers.resize(size, &XActionDefaultHandler);
    }

    if (IsClassTable()) {
        ApplyMethodRows();
    } else {
        // Run-time modes are used unmapped: an entry with mode 1 stays off the subclasses here,
        // while a class row with mode 1 is applied as 0 and reaches them.
        std::vector<std::vector<uint16_t>> subclasses;
        ZefCollectContainerSubclasses(&subclasses);
        for (const Entry& e : m_entries) {
            uint32_t id = e.Class->GetContainerId();
            // An entry whose class is not set up is skipped but stays in m_entries, so a later
            // computation can still apply it.
            if (e.Class->IsInitialised() && XContainerClass::GetClassById(id) == e.Class)
                Set(id, e.Handler, e.Mode, subclasses);
        }
    }
    m_state = uint8_t(m_state | kStateComputed);
}

void XActionDispatchTable::ApplyMethodRows()
{
    if (m_ownerClass == nullptr || m_ownerClass->GetGuid() == nullptr)
        return;
    ZefRegistryIterator it;
    if (ZefFailed(ZefRegistryFindFirst(*m_ownerClass->GetGuid(), kActionMethodList, &it)))
        return;
    const auto shared = ZefContainerSubclassesNow();
    const std::vector<std::vector<uint16_t>>& subclasses = *shared;
    const uint32_t features = ZefActionProcessorFeatures();
    for (ZefStaticRegistration* record = it.Get(); record != nullptr; record = it.Next()) {
        const auto* table = static_cast<const XActionMethodTable*>(record->Data1);
        if (table == nullptr || table->Rows == nullptr)
            continue;
        for (const XActionMethodRow* row = table->Rows; row->ClassGuid != nullptr; ++row) {
            // A row that needs 0x3 where the processor offers 0x1 leaves 0x2 over and is skipped;
            // a row that needs 0 passes on every machine.
            if ((row->Features & ~features) != 0 || row->Handler == nullptr)
                continue;
            // Classes not yet set up are skipped (their set-up rebuilds the tables): looking a
            // class up must not initialise it in the middle of a computation.
            XContainerClass* cls = FindInitialisedClass(*row->ClassGuid);
            if (cls == nullptr)
                continue;
            Set(cls->GetContainerId(), row->Handler, MapRowMode(row->Mode), subclasses);
        }
    }
}

// Gives a slot its handler if the binding byte there allows it, then goes down the subclasses. Say
// a base class and its subclass both start at 0x80. A mode-0 entry for the base writes 0x00 there
// and 0x80 at the subclass; a mode-0 entry for the subclass then replaces that with 0x00. In the
// opposite order the subclass already holds 0x00 and the descent stops there, so both orders end
// with the same handlers.
void XActionDispatchTable::Set(uint32_t index, XActionHandler handler, uint32_t mode,
                               const std::vector<std::vector<uint16_t>>& subclasses)
{
    if (index >= m_handlers.size())
        return;
    const uint32_t c = mode & 3;
    const uint8_t binding = m_bindings[index];
    const uint32_t cur = binding & 3;
    const bool inherited = (binding & (kBindingFromParent | kBindingPassedDown)) != 0;
    bool write;
    if (cur == 0) {
        // A class's own entry shields it and its subclasses from later weak entries.
        if (!inherited)
            return;
        write = true;
    } else if (cur == 1) {
        write = inherited;
    } else {
        write = c >= 2;
    }
    if (write) {
        m_handlers[index] = handler;
        // Storing the mode drops the 0x40 and 0x80 marks, which makes the slot this table's own; a
        // passed-down write brings 0x80 along in the mode and stays replaceable.
        m_bindings[index] = uint8_t(mode);
    }
    // Subclasses are visited even when this slot kept its old handler, since each is judged by its
    // own byte. kBindingPassedDown has 0 in bits 0-1, so the descent carries on to deeper levels.
    if ((c == 0 || c == 2) && index < subclasses.size())
        for (uint16_t sub : subclasses[index])
            Set(sub, handler, kBindingPassedDown, subclasses);
}

// Recomputes nothing: each table does that when it is next resolved, and its array keeps the old
// handlers until then.
void XActionDispatchTable::MarkAllNotComputed()
{
    std::lock_guard<ZefLock> lock(sClass.InstanceLock());
    for (ZefObjectBase* o = sClass.FirstInstance(); o != nullptr; o = o->NextInstance())
        static_cast<XActionDispatchTable*>(o)->MarkNotComputed();
}
