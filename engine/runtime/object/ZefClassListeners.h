#pragma once
// Who hears about classes: listener lists (circular, with lock and unlock operations) of plain
// listeners told through Notify, and the array of class-listener objects told when a class is
// initialised or removed.
#include "engine/runtime/base/XUnknown.h"

class ZefClass;

class ZefListener
{
public:
    virtual void Notify(ZefClass* cls) = 0;

protected:
    ~ZefListener() = default;

private:
    friend class ZefListenerList;
    ZefListener* m_next = nullptr;
    ZefListener* m_prev = nullptr;
};

class ZefListenerList
{
public:
    ZefListenerList() { Construct(); }
    ZefListenerList(const ZefListenerList&) = delete;
    ZefListenerList& operator=(const ZefListenerList&) = delete;
    virtual ~ZefListenerList() { Clear(); }

    void Construct();
    void Add(ZefListener* listener);
    void Remove(ZefListener* listener);
    // Unlinks every listener.
    void Clear();
    // Tells every listener, in the order they were added.
    void NotifyAll(ZefClass* cls);

protected:
    // The global class listener list does not lock; lists shared between threads override these.
    virtual void Lock() {}
    virtual void Unlock() {}

private:
    // The circular list's anchor.
    struct Anchor final : ZefListener
    {
        void Notify(ZefClass*) override {}
    } m_anchor;
};

// An object told about classes; held (AddRef'd) by the class-listener array.
class XClassListener : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{6E1D0F2A-4B7C-4C35-9A51-2D8E3B7F1C04}");
    virtual void ClassInitialised(ZefClass* cls) = 0;
    virtual void ClassRemoved(ZefClass* cls) = 0;

protected:
    ~XClassListener() = default;
};

ZefListenerList& ZefGetClassListenerList();
void ZefClearClassListenerList();

ZefResult ZefAddClassListener(XClassListener* listener);
// Releases the listener and closes the gap; E_FAIL when it was not there.
ZefResult ZefRemoveClassListener(XClassListener* listener);
// Empties the class-listener array (the class unit's clean-up).
void ZefClearClassListeners();

// Told by ZefClass.
void ZefNotifyClassInitialised(ZefClass* cls);
void ZefNotifyClassRemoved(ZefClass* cls);
