#include "engine/runtime/object/ZefClass.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefClassListeners.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefInstanceBatch.h"
#include "engine/runtime/object/ZefInstanceTracking.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// The three class lists, doubly linked through ZefClass::m_next and m_prev; a class names the list
// it is in, so leaving one is a constant step (the program's end unlinks thousands of classes).
// Their heads are constant initialised, so class objects of any translation unit may chain
// themselves during static initialisation.
struct ZefClassLists
{
    enum : uint8_t
    {
        kInNone = 0,
        kInPending,
        kInRegistered,
        kInInitialised
    };

    static std::recursive_mutex& Lock()
    {
        static std::recursive_mutex lock;
        return lock;
    }
    static inline ZefClass* sPendingHead = nullptr;
    static inline ZefClass* sPendingTail = nullptr;
    static inline ZefClass* sRegistered = nullptr;
    static inline ZefClass* sRegisteredTail = nullptr;
    static inline ZefClass* sInitialised = nullptr;
    static inline ZefClass* sInitialisedTail = nullptr;

    static ZefClass*& Head(uint8_t list)
    {
        return list == kInPending ? sPendingHead : list == kInRegistered ? sRegistered : sInitialised;
    }
    static ZefClass*& Tail(uint8_t list)
    {
        return list == kInPending ? sPendingTail : list == kInRegistered ? sRegisteredTail : sInitialisedTail;
    }
    // The caller holds the lock; the class is in no list.
    static void PushBack(uint8_t list, ZefClass* cls)
    {
        cls->m_list = list;
        cls->m_next = nullptr;
        cls->m_prev = Tail(list);
        if (cls->m_prev)
            cls->m_prev->m_next = cls;
        else
            Head(list) = cls;
        Tail(list) = cls;
    }
    // Puts the chain first..last (linked through m_next; one class: first == last) in front of the
    // list, in its order.
    static void SpliceFront(uint8_t list, ZefClass* first, ZefClass* last)
    {
        if (!first)
            return;
        ZefClass* previous = nullptr;
        for (ZefClass* c = first;; c = c->m_next) {
            c->m_list = list;
            c->m_prev = previous;
            previous = c;
            if (c == last)
                break;
        }
        last->m_next = Head(list);
        if (last->m_next)
            last->m_next->m_prev = last;
        else
            Tail(list) = last;
        Head(list) = first;
    }
    // Takes the class out of the given list; false when it is not in that one.
    static bool RemoveFrom(uint8_t list, ZefClass* cls)
    {
        if (list == kInNone || cls->m_list != list)
            return false;
        (cls->m_prev ? cls->m_prev->m_next : Head(list)) = cls->m_next;
        (cls->m_next ? cls->m_next->m_prev : Tail(list)) = cls->m_prev;
        cls->m_next = cls->m_prev = nullptr;
        cls->m_list = kInNone;
        return true;
    }
    static bool Remove(ZefClass* cls) { return RemoveFrom(cls->m_list, cls); }
    // Empties the pending list; the chain it held stays linked through m_next, its classes in no list.
    static ZefClass* TakePending()
    {
        ZefClass* chain = sPendingHead;
        sPendingHead = sPendingTail = nullptr;
        for (ZefClass* c = chain; c; c = c->m_next)
            c->m_list = kInNone;
        return chain;
    }
};

namespace {
uint16_t sSerialCounter = 0;
ZefObjectBase* sCoreHeldByRegistration = nullptr;

const ZefClassInfo sMetaClassInfo = {"ZefClass", sizeof(ZefClass), nullptr, nullptr, 0};
} // namespace

ZefClass ZefClass::sMetaClass(&sMetaClassInfo, nullptr, nullptr, kZefKindType, nullptr);

uint16_t ZefNextSerialNumber()
{
    return __atomic_add_fetch(&sSerialCounter, 1, __ATOMIC_RELAXED);
}

const char* ZefClassKindName(int kind)
{
    static const char* const names[kZefClassKindCount] = {
        "Generic",   "Action",        "Container", "RenderAttribute", "Type",        "ActionMethods",   "HttpCallback",
        "Singleton", "TypeConverter", "Entity",    "Service",         "LogicEntity", "ContainerBinding"};
    return kind >= 0 && kind < kZefClassKindCount ? names[kind] : "?";
}

ZefClass::ZefClass(const ZefClassInfo* info, ZefClass* parent, ZefCreateFunc create, int kind,
                   ZefClassInitFunc initialise)
    : m_serial(ZefNextSerialNumber()), m_info(info), m_parent(parent ? parent : this), m_create(create),
      m_initialise(initialise), m_kind(uint8_t(kind & 0x0F))
{
    std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
    ZefClassLists::PushBack(ZefClassLists::kInPending, this);
}

ZefClass::~ZefClass()
{
    if (GetLiveCount() > 0) {
        // Late in the program's life: straight to the debugger output, not through the log.
        fprintf(stderr, "xxx Warning: %d instances of '%s' active on program termination\n", GetLiveCount(), GetName());
    }
    // The program is ending: listeners are not told any more.
    UnlinkFromLists(false);
}

ZefResult ZefClass::QueryInterface(const ZefGuid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == XUnknown::kIid) {
        *out = static_cast<XUnknown*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

ZefClass* ZefClass::GetClass()
{
    return &sMetaClass;
}

ZefObjectBase* ZefClass::CreateInstance()
{
    // The callback's failure is not looked at: the create function decides.
    (void)Initialise();
    return m_create ? m_create() : nullptr;
}

void ZefClass::PrintInstances(XString& out)
{
    // A debug listing: a line the text cannot take is left out.
    (void)out.Append("Complete list of instances:\n");
    std::lock_guard<ZefLock> lock(m_instanceLock);
    for (ZefObjectBase* o = m_instances; o; o = o->NextInstance()) {
        XString line = ZefObjectToText(o);
        (void)out.Append(line);
        (void)out.AppendChar('\n');
    }
}

ZefResult ZefClass::Initialise()
{
    if (IsInitialised() || (m_state & kInitialising))
        return S_OK;
    // A class used before start-up registered it is registered first, so it still reaches the core.
    // Without a core the class stays unregistered; Initialise goes on as before start-up.
    if (!IsRegistered())
        (void)ZefRegisterPendingClasses();
    if (m_parent && m_parent != this) {
        ZefResult r = m_parent->Initialise();
        if (ZefFailed(r))
            return r;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
        if (IsInitialised())
            return S_OK;
        ZefClassLists::Remove(this);
        ZefClassLists::SpliceFront(ZefClassLists::kInInitialised, this, this);
    }
    if (m_initialise) {
        m_state |= kInitialising;
        ZefResult r = m_initialise(this);
        m_state &= uint8_t(~kInitialising);
        if (ZefFailed(r)) {
            // Back to the registered list, so a later attempt starts from a consistent state.
            std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
            ZefClassLists::RemoveFrom(ZefClassLists::kInInitialised, this);
            ZefClassLists::SpliceFront(ZefClassLists::kInRegistered, this, this);
            return r;
        }
    }
    m_state |= kInitialised;
    ZefNotifyClassInitialised(this);
    return S_OK;
}

void ZefClass::AddInstance(ZefObjectBase* object)
{
    if (!object)
        return;
    if (ZefInstanceBatch* batch = ZefInstanceBatch::Find(this)) [[unlikely]] {
        batch->Add(object);
        ZefTrackInstance(object);
        return;
    }
    {
        std::lock_guard<ZefLock> lock(m_instanceLock);
        object->m_prevInstance = nullptr;
        object->m_nextInstance = m_instances;
        if (m_instances)
            m_instances->m_prevInstance = object;
        m_instances = object;
        __atomic_fetch_add(&m_liveCount, 1, __ATOMIC_RELAXED);
    }
    ZefTrackInstance(object);
}

void ZefClass::RemoveInstance(ZefObjectBase* object)
{
    if (!object)
        return;
    ZefUntrackInstance(object);
    // An instance still in a batch's chain is unlinked from the list once the chain is in it.
    if (ZefInstanceBatch* batch = ZefInstanceBatch::Find(this)) [[unlikely]]
        batch->Join();
    std::lock_guard<ZefLock> lock(m_instanceLock);
    if (!object->m_prevInstance && m_instances != object)
        return; // never linked (an embedded or hand-made object)
    if (object->m_prevInstance)
        object->m_prevInstance->m_nextInstance = object->m_nextInstance;
    else
        m_instances = object->m_nextInstance;
    if (object->m_nextInstance)
        object->m_nextInstance->m_prevInstance = object->m_prevInstance;
    object->m_nextInstance = nullptr;
    object->m_prevInstance = nullptr;
    __atomic_fetch_sub(&m_liveCount, 1, __ATOMIC_RELAXED);
}

bool ZefClass::IsDerivedFrom(const ZefClass* other) const
{
    for (const ZefClass* c = this; c; c = c->m_parent) {
        if (c == other)
            return true;
        if (c->m_parent == c)
            break;
    }
    return false;
}

void ZefClass::Unlink()
{
    UnlinkFromLists(true);
}

void ZefClass::UnlinkFromLists(bool notify)
{
    if (GetGuid()) {
        // Only unlinks: a class the core no longer holds is no failure here.
        if (ZefCore* core = ZefPeekCore(); core && core->FindAddedClass(*GetGuid()) == this)
            (void)core->RemoveClass(this);
    }
    bool removed;
    {
        std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
        removed = ZefClassLists::Remove(this);
        m_state &= uint8_t(~kRegistered);
    }
    if (notify && removed && IsInitialised())
        ZefNotifyClassRemoved(this);
}

bool ZefClass::ReportLiveInstances() const
{
    int live = GetLiveCount();
    if (live <= 0)
        return false;
    ZefReportErrorF("xxx Warning: %d instances of '%s' active on program termination\n", live, GetName());
    ZefReportInstanceTraces(this);
    return true;
}

ZefResult ZefRegisterPendingClasses()
{
    ZefCore* core = ZefGetCore();
    if (!core)
        return E_OUTOFMEMORY;
    if (!sCoreHeldByRegistration) {
        sCoreHeldByRegistration = core;
        core->AddRef();
    }
    ZefClass* chain;
    {
        std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
        chain = ZefClassLists::TakePending();
    }
    if (!chain)
        return S_OK;
    // A class initialised before an earlier shut-down stays initialised: it goes back to the
    // initialised list, the others to the registered one, each in the pending order.
    ZefClass* registered = nullptr;
    ZefClass* registeredLast = nullptr;
    ZefClass* initialised = nullptr;
    ZefClass* initialisedLast = nullptr;
    for (ZefClass* c = chain; c;) {
        ZefClass* next = c->m_next;
        // Cannot fail for a class with a GUID.
        if (c->GetGuid())
            (void)core->AddClass(c);
        c->m_state |= ZefClass::kRegistered;
        c->m_next = nullptr;
        ZefClass*& first = c->IsInitialised() ? initialised : registered;
        ZefClass*& last = c->IsInitialised() ? initialisedLast : registeredLast;
        (last ? last->m_next : first) = c;
        last = c;
        c = next;
    }
    std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
    ZefClassLists::SpliceFront(ZefClassLists::kInRegistered, registered, registeredLast);
    ZefClassLists::SpliceFront(ZefClassLists::kInInitialised, initialised, initialisedLast);
    return S_OK;
}

int ZefReportLiveInstances()
{
    int reported = 0;
    std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
    for (ZefClass* head : {ZefClassLists::sInitialised, ZefClassLists::sRegistered, ZefClassLists::sPendingHead})
        for (ZefClass* c = head; c; c = c->GetNext())
            if (c->ReportLiveInstances())
                ++reported;
    return reported;
}

void ZefForEachClass(void (*visit)(ZefClass* cls, void* user), void* user)
{
    std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
    for (ZefClass* head : {ZefClassLists::sInitialised, ZefClassLists::sRegistered, ZefClassLists::sPendingHead})
        for (ZefClass* c = head; c; c = c->GetNext())
            visit(c, user);
}

void ZefForEachInitialisedClass(void (*visit)(ZefClass* cls, void* user), void* user)
{
    std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
    for (ZefClass* c = ZefClassLists::sInitialised; c; c = c->GetNext())
        visit(c, user);
}

void ZefUnlinkAllClasses()
{
    std::vector<ZefClass*> unlinked;
    for (ZefClass** head : {&ZefClassLists::sInitialised, &ZefClassLists::sRegistered}) {
        for (;;) {
            ZefClass* c;
            {
                std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
                c = *head;
            }
            if (!c)
                break;
            c->Unlink();
            unlinked.push_back(c);
        }
    }
    // The classes wait for the next start-up as they waited for the first: pending, in the
    // order they were made, so a start-up after a shut-down registers every one of them again.
    // A class keeps its schema: objects made before the shut-down may still use it.
    std::sort(unlinked.begin(), unlinked.end(),
              [](const ZefClass* a, const ZefClass* b) { return a->GetSerial() < b->GetSerial(); });
    {
        std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
        ZefClass* waiting = ZefClassLists::TakePending();
        for (ZefClass* c : unlinked)
            ZefClassLists::PushBack(ZefClassLists::kInPending, c);
        // Classes made since the first start-up and never registered come after them.
        for (ZefClass* c = waiting; c != nullptr;) {
            ZefClass* next = c->GetNext();
            ZefClassLists::PushBack(ZefClassLists::kInPending, c);
            c = next;
        }
    }
    ZefClearClassListenerList();
    if (ZefObjectBase* core = sCoreHeldByRegistration) {
        sCoreHeldByRegistration = nullptr;
        core->Release();
    }
}

ZefClass* ZefSubclassIterator::Scan(ZefClass* from)
{
    for (;;) {
        for (ZefClass* c = from; c; c = c->m_next)
            if (c->m_parent == m_parent && c != m_parent)
                return c;
        if (!m_includeRegistered || m_inRegistered)
            return nullptr;
        m_inRegistered = true;
        from = ZefClassLists::sRegistered;
    }
}

ZefClass* ZefSubclassIterator::First(const ZefClass* parent, bool includeRegistered)
{
    std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
    m_parent = parent;
    m_includeRegistered = includeRegistered;
    m_inRegistered = false;
    m_current = Scan(ZefClassLists::sInitialised);
    return m_current;
}

ZefClass* ZefSubclassIterator::Next()
{
    std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
    if (!m_current)
        return nullptr;
    m_current = Scan(m_current->m_next);
    return m_current;
}

ZefTaskBand ZefGetTaskBand(ZefObjectBase* object)
{
    ZefClass* cls = object ? object->GetClass() : nullptr;
    int kind = cls ? cls->GetKind() : -1;
    return kind == kZefKindService       ? ZefTaskBand::Service
           : kind == kZefKindLogicEntity ? ZefTaskBand::LogicEntity
                                         : ZefTaskBand::Other;
}

ZefClass* ZefFindClassByName(const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(ZefClassLists::Lock());
    for (ZefClass* head : {ZefClassLists::sInitialised, ZefClassLists::sRegistered})
        for (ZefClass* c = head; c; c = c->GetNext())
            if (std::strcmp(c->GetName(), name) == 0)
                return c;
    return nullptr;
}
