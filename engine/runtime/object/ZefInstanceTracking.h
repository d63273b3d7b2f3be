#pragma once
// Optional instance tracking for the debug pages: a creation stack trace and/or a unique
// instance id for every object, kept in the object's run-time "InstanceTag" field. Off unless a
// setting switches it on and the tag field exists (the dynamic field manager provides it).
// Also the text form of object references used by the debug pages and scripts.
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/text/XString.h"

class ZefClass;

// The run-time field in which an object's tracking record is kept.
class ZefInstanceTagField
{
public:
    virtual void* GetTag(ZefObjectBase* object) = 0;
    virtual void SetTag(ZefObjectBase* object, void* tag) = 0;
    // Tracking has stopped: let go of whatever the field holds.
    virtual void Close() {}

protected:
    ~ZefInstanceTagField() = default;
};

// The tracking record of one object. It sits in an Interface field, so it answers the identity
// interface, but it is never counted: the tracking makes it when the object is linked into its
// class and frees it when the object is unlinked.
struct ZefInstanceRecord final : XUnknown
{
    static constexpr ZefGuid kIid = ZefMakeGuid("{7A0C3E15-92D4-4B8E-A6F1-3C5D8E2B9047}");

    ZefResult QueryInterface(const ZefGuid& iid, void** out) override;
    int AddRef() override { return 1; }
    int Release() override { return 1; }

    const void* Operations = nullptr; // the object's operations table when it was made
    ZefGuid InstanceId{};
    bool HasId = false;
    int TraceDepth = 0;
    void* Trace[8] = {}; // 64 bytes of creation stack
};

// Where the class unit's set-up finds the tag field: the provider hands out an open field, or
// null when it has none. The dynamic field manager installs its "InstanceTag" field as the
// provider before main runs.
using ZefInstanceTagFieldProvider = ZefInstanceTagField* (*)();
void ZefSetInstanceTagFieldProvider(ZefInstanceTagFieldProvider provider);

// The class unit's initialiser: reads "ZEF.ZefClass.StacktraceTag" and "ZEF.ZefClass.InstanceIdTag"
// and, when either is on, starts tracking.
ZefResult ZefSetUpInstanceTracking();
// Switches tracking on with the tag field from the provider (by default the dynamic field
// manager's Interface field "InstanceTag", made when missing; the manager and field are held).
// Both switches off: tracking stays off. E_FAIL when no tag field can be had.
ZefResult ZefStartInstanceTracking(bool stackTraces, bool instanceIds);
// Frees the records of the objects still alive, the instance-id map, and lets go of the tag field.
ZefResult ZefCleanUpInstanceTracking();
// Switches tracking directly (a null field switches it off).
void ZefSetInstanceTracking(bool stackTraces, bool instanceIds, ZefInstanceTagField* field);
bool ZefInstanceIdsOn();

// Called by ZefClass when instances are linked and unlinked.
void ZefTrackInstance(ZefObjectBase* object);
void ZefUntrackInstance(ZefObjectBase* object);
// Copies the creation trace of a tracked object (at most capacity frames); false when the
// object has none. The caller keeps the object alive (the debug pages hold its class's lock).
bool ZefGetInstanceTrace(ZefObjectBase* object, void** frames, uint32_t capacity, uint32_t* count);
// Writes the creation traces of a class's live instances (with stack traces on).
void ZefReportInstanceTraces(const ZefClass* cls);

// "0x" and the address, or "{...}" with the instance id when ids are on; empty for null and
// for pointers that are not engine objects.
XString ZefObjectToText(XUnknown* object);
// The live object that a text from ZefObjectToText names (not AddRef'd). Addresses are only
// accepted when they name a live instance; E_FAIL otherwise.
ZefResult ZefTextToObject(const char* text, ZefObjectBase** out);
