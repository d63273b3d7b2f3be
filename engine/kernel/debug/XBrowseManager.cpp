/*
 * Keeps two lists under one recursive lock: publishers, looked up by path prefix, and named
 * objects. Each entry owns one reference, taken on adding and dropped on removal or in the
 * destructor. Page functions may be registered before the manager exists: ZefAddDebugPage stores
 * them in a pending list, and Get adds the whole list when it makes the manager. Get must
 * therefore have run before such pages can be found.
 */
#include "engine/kernel/debug/XBrowseManager.h"

#include "engine/kernel/debug/XCallbackPublisher.h"
#include "engine/runtime/object/ZefCore.h"

#include <cstring>
#include <utility>

ZEF_IMPLEMENT_CLASS(XBrowseManager, ZefNoParent, .Kind = kZefKindSingleton)

namespace {

// Path is kept as a bare pointer, so the caller's text must outlive the list; string literals do.
struct PendingPage
{
    const char* Path;
    ZefPageCallback Callback;
};

// The lock and the list are function statics, built on first use, so a static registration in
// another unit can call ZefAddDebugPage before this unit's own statics are set up.
std::mutex& PendingLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<PendingPage>& PendingPages()
{
    static std::vector<PendingPage> pages;
    return pages;
}

// The manager takes its own reference in AddPublisher. The pair here holds the new publisher
// during the call and destroys it afterwards if the manager did not keep it.
void AddPage(XBrowseManager* manager, const PendingPage& page)
{
    XCallbackPublisher* publisher = XCallbackPublisher::Create(page.Callback);
    if (publisher == nullptr)
        return;
    publisher->AddRef();
    (void)manager->AddPublisher(publisher, page.Path, page.Path); // a page already there keeps its publisher
    publisher->Release();
}

// Testing only a for its end is enough: when b ends first the characters differ and the loop
// stops.
size_t SharedPrefix(const char* a, const char* b)
{
    size_t n = 0;
    while (a[n] != '\0' && a[n] == b[n])
        ++n;
    return n;
}

} // namespace

XBrowseManager::~XBrowseManager()
{
    for (PublisherRecord& record : m_publishers)
        record.Publisher->Release();
    ClearObjects();
}

XBrowseManager* XBrowseManager::Get()
{
    ZefCore* core = ZefPeekCore();
    if (core == nullptr)
        return nullptr;
    // Two threads asking at once must not make two managers, so the check and the creation share
    // this lock.
    static std::mutex makeLock;
    std::lock_guard<std::mutex> lock(makeLock);
    if (auto* existing = dynamic_cast<XBrowseManager*>(core->GetBrowseManager()))
        return existing;
    auto* manager = static_cast<XBrowseManager*>(sClass.CreateInstance());
    if (manager == nullptr)
        return nullptr;
    core->SetBrowseManager(static_cast<ZefObjectBase*>(manager));
    std::vector<PendingPage> pages;
    {
        // The list is copied so that AddPage runs without the pending lock. Entries stay in the
        // list, ready for a manager made later.
        std::lock_guard<std::mutex> pending(PendingLock());
        pages = PendingPages();
    }
    for (const PendingPage& page : pages)
        AddPage(manager, page);
    return manager;
}

ZefResult XBrowseManager::AddPublisher(XPublisher* publisher, const char* title, const char* path)
{
    if (publisher == nullptr || path == nullptr)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    publisher->AddRef();
    m_publishers.push_back(PublisherRecord{publisher, XString(path), XString(title != nullptr ? title : path)});
    return S_OK;
}

ZefResult XBrowseManager::RemovePublisher(XPublisher* publisher)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (auto it = m_publishers.begin(); it != m_publishers.end(); ++it) {
        if (it->Publisher == publisher) {
            // The pointer is saved first because erase invalidates the iterator.
            XPublisher* held = it->Publisher;
            m_publishers.erase(it);
            held->Release();
            return S_OK;
        }
    }
    return E_FAIL;
}

// For "XImage_View/a", a record "XImage" shares 6 characters but the next one is "_", so it is
// passed over; "XImage_View" shares 11 and matches, leaving "/a" in rest. When nothing matches,
// rest is the whole path.
XPublisher* XBrowseManager::FindPublisher(const char* path, const char** rest)
{
    if (rest != nullptr)
        *rest = path;
    if (path == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    XPublisher* best = nullptr;
    size_t bestLength = 0;
    for (const PublisherRecord& record : m_publishers) {
        const char* own = record.Path.GetText();
        const size_t shared = SharedPrefix(own, path);
        // Only a whole path counts: a partial piece ("XIm" of "XImage") would send any path to
        // some publisher.
        const bool whole = own[shared] == '\0' && (path[shared] == '/' || path[shared] == '\0');
        // Skipping equal lengths means that of two publishers with the same path the one added
        // first answers. An empty record path shares 0 characters and never matches.
        if (shared == 0 || !whole || shared <= bestLength)
            continue;
        best = record.Publisher;
        bestLength = shared;
    }
    if (best == nullptr)
        return nullptr;
    // The reference is taken under the lock, before another thread could remove the record and
    // drop the last one.
    best->AddRef();
    if (rest != nullptr)
        *rest = path + bestLength;
    return best;
}

int XBrowseManager::GetPublisherCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return int(m_publishers.size());
}

XPublisher* XBrowseManager::GetPublisher(int index, XString* path, XString* title)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_publishers.size())
        return nullptr;
    const PublisherRecord& record = m_publishers[size_t(index)];
    if (path != nullptr)
        *path = record.Path;
    if (title != nullptr)
        *title = record.Title;
    record.Publisher->AddRef();
    return record.Publisher;
}

ZefResult XBrowseManager::AddObject(ZefObjectBase* object, const char* name)
{
    if (object == nullptr || name == nullptr)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    object->AddRef();
    m_objects.push_back(object);
    m_objectNames.emplace_back(name);
    return S_OK;
}

// The reference is dropped after the lock is released, so an object's destructor does not run
// while the registry is locked.
ZefResult XBrowseManager::RemoveObject(ZefObjectBase* object)
{
    ZefObjectBase* held = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (size_t i = 0; i < m_objects.size(); ++i) {
            if (m_objects[i] == object) {
                held = m_objects[i];
                // Both vectors are erased at the same index: a name belongs to the object at its
                // own position.
                m_objects.erase(m_objects.begin() + long(i));
                m_objectNames.erase(m_objectNames.begin() + long(i));
                break;
            }
        }
    }
    if (held == nullptr)
        return E_FAIL;
    held->Release();
    return S_OK;
}

ZefObjectBase* XBrowseManager::PeekObject(const char* name)
{
    if (name == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (std::strcmp(m_objectNames[i].GetText(), name) == 0)
            return m_objects[i];
    return nullptr;
}

ZefResult XBrowseManager::FindObject(const char* name, ZefObjectBase** object)
{
    if (object == nullptr)
        return E_POINTER;
    // PeekObject locks again on the same thread, which the recursive mutex allows. The outer lock
    // keeps the object listed until it has its new reference.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *object = PeekObject(name);
    if (*object == nullptr)
        return E_FAIL;
    (*object)->AddRef();
    return S_OK;
}

int XBrowseManager::GetObjectCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return int(m_objects.size());
}

ZefObjectBase* XBrowseManager::GetObject(int index, XString* name)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_objects.size())
        return nullptr;
    if (name != nullptr)
        *name = m_objectNames[size_t(index)];
    return m_objects[size_t(index)];
}

void XBrowseManager::ClearObjects()
{
    std::vector<ZefObjectBase*> held;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The swap empties the registry in one step, so the releases below work on a private list
        // outside the lock.
        held.swap(m_objects);
        m_objectNames.clear();
    }
    for (ZefObjectBase* object : held)
        object->Release();
}

void ZefAddDebugPage(const char* path, ZefPageCallback callback)
{
    if (path == nullptr || callback == nullptr)
        return;
    {
        // The page is stored even when a manager exists, so a manager made later gets it too.
        std::lock_guard<std::mutex> lock(PendingLock());
        PendingPages().push_back(PendingPage{path, callback});
    }
    ZefCore* core = ZefPeekCore();
    if (auto* manager = core != nullptr ? dynamic_cast<XBrowseManager*>(core->GetBrowseManager()) : nullptr)
        AddPage(manager, PendingPage{path, callback});
}
