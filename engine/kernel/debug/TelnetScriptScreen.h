#pragma once
// The script line debugger's console on the telnet screen "Script commands": registered when
// the telnet console starts, installed as the process's script debug console, removed again
// when the console stops.
#include "engine/kernel/script/ScriptDebugConsole.h"

class TelnetScriptScreen : public ScriptDebugConsole
{
public:
    static constexpr const char* kScreenName = "Script commands";

    // Registers the screen and installs it; false when the console has no free slot.
    bool Open();
    void Close();
    int GetSlot() const { return m_Slot; }

    bool NeedsRedraw() override;
    bool HasCommand() override;
    std::string GetCommand() override;
    void Print(const char* text, int colour) override;
    void PrintLine(const char* text, int colour) override;
    bool IsConnected() override;
    void ServeWhileStopped() override;

private:
    int m_Slot = -1;
};
