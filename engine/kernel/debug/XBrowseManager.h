#pragma once
// XBrowseManager: the registry of the debug pages. It keeps the publishers (with the path they
// serve and their menu title) and the published objects (the "Objects" menu; the image view
// finds its images here by name). Registered classes are publishers too: a path whose first
// piece names a class in the live class table goes to that class's pages, so classes
// registered at any time have pages without being listed.
//
// Everything is guarded by one lock: the HTTP server asks from its client threads.
#include "engine/kernel/debug/XPublisher.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/text/XString.h"

#include <mutex>
#include <vector>

class ZefCore;

class XBrowseManager : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XBrowseManager, ZefNoParent, "{16A6BC96-1E3A-4673-94C0-A42D89B36AC3}")
public:
    ~XBrowseManager() override;

    // The process's browse manager (made on first use and held by the core), or null once the
    // runtime has shut down.
    static XBrowseManager* Get();

    virtual ZefResult AddPublisher(XPublisher* publisher, const char* title, const char* path);
    // E_FAIL when absent.
    virtual ZefResult RemovePublisher(XPublisher* publisher);
    // The publisher with the longest path prefix of path (without its leading "/"), AddRef'd;
    // rest gets the path after the prefix. Null when none matches.
    virtual XPublisher* FindPublisher(const char* path, const char** rest);
    virtual int GetPublisherCount();
    // AddRef'd; null past the end.
    virtual XPublisher* GetPublisher(int index, XString* path, XString* title);
    virtual ZefResult AddObject(ZefObjectBase* object, const char* name);
    virtual ZefResult RemoveObject(ZefObjectBase* object);
    // AddRef'd; E_FAIL when no object has the name.
    virtual ZefResult FindObject(const char* name, ZefObjectBase** object);
    virtual int GetObjectCount();
    // Not AddRef'd: use under ObjectLock().
    virtual ZefObjectBase* GetObject(int index, XString* name);
    virtual void ClearObjects();

    // Held while a page reads a published object it was lent.
    std::recursive_mutex& ObjectLock() { return m_lock; }
    // The published object of a name, lent (no reference) for use under ObjectLock().
    ZefObjectBase* PeekObject(const char* name);

private:
    struct PublisherRecord
    {
        XPublisher* Publisher; // one reference
        XString Path;
        XString Title;
    };
    std::recursive_mutex m_lock;
    std::vector<PublisherRecord> m_publishers;
    std::vector<ZefObjectBase*> m_objects; // one reference each
    std::vector<XString> m_objectNames;
};

// Adds a page function under a path and menu title, now or (when the browse manager does not
// exist yet) as soon as it is made. Units and static registrations of higher layers call it.
void ZefAddDebugPage(const char* path, ZefPageCallback callback);
