#include "code/brantle/devtools/TelnetKeyScreenService.h"

#include "engine/kernel/debug/TelnetConsole.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZefResult TelnetKeyScreenService::HandleMessage(TaskMessage* message)
{
    if (message && message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        RegisterScreen();
        return S_OK;
    }
    if (message && message->GetId() == kMsgCleanUp && m_ScreenSlot >= 0) {
        ZefTelnetUnregisterScreen(m_ScreenSlot);
        m_ScreenSlot = -1;
    }
    return Service::HandleMessage(message);
}

void TelnetKeyScreenService::RegisterScreen()
{
    if (m_ScreenSlot < 0)
        m_ScreenSlot = ZefTelnetRegisterScreen(m_ScreenName);
}

int32_t TelnetKeyScreenService::Update(uint32_t)
{
    // The console may have started after this service: take a slot once it can give one.
    if (m_ScreenSlot < 0 && ZefTelnetIsStarted())
        RegisterScreen();
    if (m_ScreenSlot < 0)
        return kUpdateMs;
    if (ZefTelnetNeedsRedraw(m_ScreenSlot)) {
        ZefTelnetSetActive(m_ScreenSlot, false);
        ShowIntroduction();
    }
    if (m_CommandMode) {
        if (ZefTelnetHasCommand(m_ScreenSlot))
            (void)ZefTelnetGetCommand(m_ScreenSlot);
    } else if (ZefTelnetHasCommand(m_ScreenSlot)) {
        // The console cuts what came before a carriage return into a line: its keys in order,
        // then Enter (the line feed, which the console drops from the keys).
        const char* line = ZefTelnetGetCommand(m_ScreenSlot);
        for (const char* key = line; key != nullptr && *key != 0; ++key)
            HandleKey(static_cast<unsigned char>(*key));
        HandleKey(kEnterKey);
    } else if (ZefTelnetHasInput(m_ScreenSlot)) {
        const int key = ZefTelnetGetKey(m_ScreenSlot);
        if (key != 0)
            HandleKey(key);
    }
    return kUpdateMs;
}
