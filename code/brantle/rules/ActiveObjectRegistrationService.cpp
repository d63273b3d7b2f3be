/*
 * Keeps the list of live registrations at file scope and routes all changes to it through static
 * methods. Register creates an object, lists it, publishes the new count and hands it to the
 * holder. When its last reference goes, Destroy takes it off the list through Unregister and then
 * deletes it. The service instance adds the data value that shows the count, so registering works
 * without it and the count is then simply not published.
 */
#include "code/brantle/rules/ActiveObjectRegistrationService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <vector>

ZEF_IMPLEMENT_CLASS(ActiveObjectRegistrationService, Service)

namespace {

class Registration final : public ActiveObjectRegistration
{
public:
    Registration(const char* description, const char* sourceFile, int32_t sourceLine)
        : ActiveObjectRegistration(description, sourceFile, sourceLine)
    {
    }

private:
    // The entry must leave the list before the delete, since Unregister still reads the
    // description for the log.
    void Destroy() override
    {
        (void)ActiveObjectRegistrationService::Unregister(this); // one already gone: nothing to do
        delete this;
    }
};

// The live registrations, oldest first (not owned: each belongs to its holders).
std::vector<ActiveObjectRegistration*> gLive;
ActiveObjectRegistrationService* gService = nullptr;

MessageNameHandle sNoActivity("GameLogic.NoActivity", MessageNameHandle::kStatic);

void NetLog(const char* text, const char* description)
{
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->LogString(__FILE__, __LINE__, text, description, true);
}

// How every layer reaches the registry; installed for the whole run.
class Registry final : public ZNActiveObjectRegistry
{
public:
    Registry() { ZNSetActiveObjectRegistry(this); }
    ~Registry() { ZNSetActiveObjectRegistry(nullptr); }
    ZefResult Register(const char* description, const char* sourceFile, int32_t sourceLine,
                       ActiveObjectHandle* holder) override
    {
        return ActiveObjectRegistrationService::Register(description, sourceFile, sourceLine, holder);
    }
    uint32_t GetActiveCount() const override { return ActiveObjectRegistrationService::GetActiveCount(); }
};

// Declared after gLive, so it is built after the list and destroyed before it: the global registry
// pointer is withdrawn while the list still exists.
Registry gRegistry;

} // namespace

ActiveObjectRegistrationService::ActiveObjectRegistrationService()
{
    gService = this;
}

ActiveObjectRegistrationService::~ActiveObjectRegistrationService()
{
    // Reports without clearing, so a handle released after the service has gone still finds its
    // entry.
    ReportLeftovers("ActiveObjectRegistrationService: Some active registrations have not been released:\n");
    if (gService == this)
        gService = nullptr;
}

ActiveObjectRegistrationService* ActiveObjectRegistrationService::Get()
{
    return gService;
}

int32_t ActiveObjectRegistrationService::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

ZefResult ActiveObjectRegistrationService::HandleMessage(TaskMessage* message)
{
    if (message->GetId() != kMsgInitialise)
        return Service::HandleMessage(message);
    const ZefResult result = Service::HandleMessage(message);
    if (ZefFailed(result))
        return result;
    // A missing data value does not fail the start: the pointer stays null and PublishCount
    // returns early.
    ZefPtr<XDataResource> count;
    if (ZefSucceeded(ZNGetDataResource("ObjectCount.Active", &count)))
        m_ActiveCount = count;
    // Registrations made before the service started are already listed, so the value catches up
    // here.
    PublishCount();
    return result;
}

ZefResult ActiveObjectRegistrationService::Register(const char* description, const char* sourceFile, int32_t sourceLine,
                                                    ActiveObjectHandle* holder)
{
    if (holder == nullptr)
        return E_POINTER;
    // The new registration counts before the holder's old one ends, so replacing one never
    // passes through 0 and never ends the turn's activity on the way.
    auto* fresh = new Registration(description, sourceFile, sourceLine);
    gLive.push_back(fresh);
    PublishCount();
    NetLog("ActiveObjectRegistrationService::Register", fresh->GetDescription());
    // The holder already has the new registration when the old one is released, because that
    // release can run Unregister and its broadcast. Replacing the sole registration publishes 2
    // and then 1.
    ActiveObjectRegistration* old = holder->Detach();
    holder->Attach(fresh);
    if (old != nullptr)
        old->Release();
    return S_OK;
}

ZefResult ActiveObjectRegistrationService::Unregister(ActiveObjectRegistration* registration)
{
    // The search compares pointers and reads nothing through them, so an unlisted registration
    // changes nothing.
    auto found = std::find(gLive.begin(), gLive.end(), registration);
    if (found == gLive.end())
        return E_FAIL;
    gLive.erase(found);
    PublishCount();
    // The list is already shortened and the count published, so a listener to this broadcast reads
    // 0. It may register again from inside the call; nothing below depends on the list.
    if (gLive.empty())
        ZNBroadcastMessage<TaskMessage>(sNoActivity);
    NetLog("ActiveObjectRegistrationService::Unregister", registration->GetDescription());
    return S_OK;
}

uint32_t ActiveObjectRegistrationService::GetActiveCount()
{
    return uint32_t(gLive.size());
}

void ActiveObjectRegistrationService::BeginMatch()
{
    ReportLeftovers("ActiveObjectRegistrationService: Registrations left from the last match are cleared:\n");
    // Clearing sends no "GameLogic.NoActivity". The objects stay with their holders, and their
    // later Unregister fails without touching the new match's count.
    gLive.clear();
    PublishCount();
}

void ActiveObjectRegistrationService::PublishCount()
{
    if (gService == nullptr || !gService->m_ActiveCount)
        return;
    const int32_t count = int32_t(gLive.size());
    (void)gService->m_ActiveCount->SetInt(&count); // an int value takes any int
}

void ActiveObjectRegistrationService::ReportLeftovers(const char* heading)
{
    if (gLive.empty())
        return;
    XTextStream& log = *ZefGetLogStream(kZefLogGameSet, kZefLogInformation);
    log << heading;
    int32_t number = 0;
    for (const ActiveObjectRegistration* r : gLive)
        log << "    " << ++number << " " << r->GetDescription() << " Line:" << r->GetSourceLine()
            << " File:" << r->GetSourceFile() << "\n";
}
