#pragma once
// Active objects: whatever must come to rest before a turn's activity can end (a payload in
// flight, a Grib blown through the air, a falling crate, a bomber on its run, a gun between its
// shots) holds a registration while it moves. The registry of the match rules counts the live
// registrations in "ObjectCount.Active" and broadcasts "GameLogic.NoActivity" when the last one
// ends; the level script waits for that message to end a turn. The registry installs itself
// here, so every layer registers through these functions:
//
//   ActiveObjectHandle m_Activity;                                   // a member of the object
//   ZNRegisterActiveObject("Payload launched", __FILE__, __LINE__, &m_Activity);
//   ...
//   m_Activity.Reset();                                              // at rest, deleted or cleaned up
//
// Registering again through the same holder replaces the registration; the new one is made
// before the old one ends, so the count never passes through 0 on the way. A registration ends
// when the last reference to its handle goes. Main thread only.
#include "engine/runtime/base/XUnknown.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

// The handle of one registration. Its texts name the registering site for the leftover report
// (never freed by the registry, so they must outlive the registration: literals and __FILE__).
class ActiveObjectRegistration : public XUnknown
{
public:
    // A registration answers no interface.
    ZefResult QueryInterface(const ZefGuid& iid, void** out) override;
    // Both return the new count; the Release that reaches 0 ends the registration.
    int AddRef() override;
    int Release() override;

    const char* GetDescription() const { return m_pDescription; }
    const char* GetSourceFile() const { return m_pSourceFile; }
    int32_t GetSourceLine() const { return m_SourceLine; }

protected:
    // Made with one reference, for the holder that receives it.
    ActiveObjectRegistration(const char* description, const char* sourceFile, int32_t sourceLine);
    virtual ~ActiveObjectRegistration() = default;
    // Unregisters, then frees the handle.
    virtual void Destroy() = 0;

private:
    uint32_t m_RefCount = 1;
    const char* m_pDescription;
    const char* m_pSourceFile;
    int32_t m_SourceLine;
};

using ActiveObjectHandle = ZefPtr<ActiveObjectRegistration>;

// The registry of the match rules.
class ZNActiveObjectRegistry
{
public:
    virtual ZefResult Register(const char* description, const char* sourceFile, int32_t sourceLine,
                               ActiveObjectHandle* holder) = 0;
    virtual uint32_t GetActiveCount() const = 0;

protected:
    ~ZNActiveObjectRegistry() = default;
};

void ZNSetActiveObjectRegistry(ZNActiveObjectRegistry* registry);

// Registers an active object into the holder, replacing what it held. E_POINTER for a null
// holder; E_FAIL, with the holder emptied, in a program without the match rules.
ZefResult ZNRegisterActiveObject(const char* description, const char* sourceFile, int32_t sourceLine,
                                 ActiveObjectHandle* holder);
// The number of live registrations (0 without the match rules).
uint32_t ZNGetActiveObjectCount();
