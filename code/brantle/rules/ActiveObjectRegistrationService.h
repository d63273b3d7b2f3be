#pragma once
// The registry of active objects (see ActiveObjectRegistration.h in the data library, through
// which every layer registers): it keeps the live registrations in registration order, publishes
// their number in "ObjectCount.Active" after every change and broadcasts "GameLogic.NoActivity"
// when the number falls to 0, synchronously, from inside the Release that ended the last one.
//
// The registry is the program's, not the service's: it works before the service starts and
// outlives every match. The service, created once at application start, holds the data value,
// and reports the registrations a match leaves behind: BeginMatch at the start of each match
// (which also forgets them, so a leak of one match never holds up the next) and its own
// destruction at shutdown. Main thread only.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/Service.h"

class ActiveObjectRegistrationService : public Service
{
    ZEF_DECLARE_CLASS(ActiveObjectRegistrationService, Service, "{b5e44716-05dd-4d7f-8b94-4a319dbce516}")
public:
    ActiveObjectRegistrationService();
    ~ActiveObjectRegistrationService() override;

    // Never updated.
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Registers into the holder (see ZNRegisterActiveObject). S_OK; E_POINTER for a null holder.
    static ZefResult Register(const char* description, const char* sourceFile, int32_t sourceLine,
                              ActiveObjectHandle* holder);
    // The end of a registration, from its handle's last Release. E_FAIL, changing nothing, when
    // the registry no longer lists it (forgotten at a match start).
    static ZefResult Unregister(ActiveObjectRegistration* registration);
    static uint32_t GetActiveCount();
    // The start of a match: lists every registration still live in the information log, then
    // forgets them (their handles end quietly when released) and publishes 0.
    static void BeginMatch();

    static ActiveObjectRegistrationService* Get();

private:
    static void PublishCount();
    static void ReportLeftovers(const char* heading);

    ZefPtr<XDataResource> m_ActiveCount; // "ObjectCount.Active"
};
