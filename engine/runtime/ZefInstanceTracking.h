#pragma once
// Optional instance tracking for the debug pages: a creation stack trace and/or a unique
// instance id for every object, kept in the object's run-time "InstanceTag" field. Off unless a
// setting switches it on and the tag field exists (the dynamic field manager provides it).
// Also the text form of object references used by the debug pages and scripts.
#include "engine/runtime/XString.h"
#include "engine/runtime/ZefObjectBase.h"

class ZefClass;

// The run-time field in which an object's tracking record is kept.
class ZefInstanceTagField
{
public:
    virtual void* GetTag(ZefObjectBase* object) = 0;
    virtual void SetTag(ZefObjectBase* object, void* tag) = 0;

protected:
    ~ZefInstanceTagField() = default;
};

struct ZefInstanceRecord
{
    const void* Operations; // the object's operations table when it was made
    ZefGuid InstanceId;
    bool HasId;
    int TraceDepth;
    void* Trace[8]; // 64 bytes of creation stack
};

// Where the class unit's set-up finds the tag field (installed by the dynamic field manager).
using ZefInstanceTagFieldProvider = ZefInstanceTagField* (*)();
void ZefSetInstanceTagFieldProvider(ZefInstanceTagFieldProvider provider);

// The class unit's initialiser: reads "ZEF.ZefClass.StacktraceTag" and "ZEF.ZefClass.InstanceIdTag"
// and, when either is on, takes the tag field from the provider.
ZefResult ZefSetUpInstanceTracking();
// Frees the instance-id map and lets go of the tag field.
ZefResult ZefCleanUpInstanceTracking();
// Switches tracking directly (a null field switches it off).
void ZefSetInstanceTracking(bool stackTraces, bool instanceIds, ZefInstanceTagField* field);
bool ZefInstanceIdsOn();

// Called by ZefClass when instances are linked and unlinked.
void ZefTrackInstance(ZefObjectBase* object);
void ZefUntrackInstance(ZefObjectBase* object);
// Writes the creation traces of a class's live instances (with stack traces on).
void ZefReportInstanceTraces(const ZefClass* cls);

// "0x" and the address, or "{...}" with the instance id when ids are on; empty for null and
// for pointers that are not engine objects.
XString ZefObjectToText(XUnknown* object);
// The live object that a text from ZefObjectToText names (not AddRef'd). Addresses are only
// accepted when they name a live instance; E_FAIL otherwise.
ZefResult ZefTextToObject(const char* text, ZefObjectBase** out);
