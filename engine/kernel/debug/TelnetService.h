#pragma once
// TelnetService: runs the telnet console inside the task system. It starts the console when it
// is initialised (and opens the script debugger's screen "Script commands" on it), accepts
// clients and serves the menu every 100 ms, and stops the console when its last reference goes.
// One per process.
#include "engine/kernel/debug/TelnetScriptScreen.h"
#include "engine/kernel/tasks/Service.h"

#include <string>

class TelnetService : public Service
{
    ZEF_DECLARE_CLASS(TelnetService, Service, "{261ea768-e91b-4f35-a990-c8d4fe1b99f9}")
public:
    static constexpr int32_t kUpdateDelay = 100;

    TelnetService();
    ~TelnetService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The switch value naming the port, read when the service is initialised.
    void SetPortValue(const char* value) { m_PortValue = value ? value : ""; }
    static TelnetService* Get();

    // The script debugger's screen, open while the console runs.
    TelnetScriptScreen& GetScriptScreen() { return m_ScriptScreen; }

private:
    std::string m_PortValue;
    TelnetScriptScreen m_ScriptScreen;
};
