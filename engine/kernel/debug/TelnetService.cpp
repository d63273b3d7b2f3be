/*
 * Ties the telnet console's life to a service: the initialise message starts it, each Update
 * serves its clients, and the destructor stops it.
 */
#include "engine/kernel/debug/TelnetService.h"

#include "engine/kernel/debug/TelnetConsole.h"
#include "engine/kernel/tasks/TaskMessage.h"

namespace {
TelnetService* sService = nullptr;
} // namespace

ZEF_IMPLEMENT_CLASS(TelnetService, Service)

TelnetService::TelnetService()
{
    sService = this;
}

TelnetService::~TelnetService()
{
    // The screen gives back its slot while the console still runs, so this comes before the stop.
    m_ScriptScreen.Close();
    ZefTelnetStop();
    if (sService == this)
        sService = nullptr;
}

TelnetService* TelnetService::Get()
{
    return sService;
}

ZefResult TelnetService::HandleMessage(TaskMessage* message)
{
    const ZefResult r = Service::HandleMessage(message);
    // An empty port value is passed as null; the screen opens only after a successful start.
    if (message && message->GetId() == kMsgInitialise &&
        ZefTelnetStart(m_PortValue.empty() ? nullptr : m_PortValue.c_str()))
        m_ScriptScreen.Open();
    return r;
}

int32_t TelnetService::Update(uint32_t)
{
    ZefTelnetServeClients();
    return kUpdateDelay;
}
