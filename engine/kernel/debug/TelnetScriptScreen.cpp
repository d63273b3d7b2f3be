/*
 * Forwards the script debugger's console calls to one telnet screen, found by the slot in m_Slot.
 * Open has to succeed first, because the other calls pass that slot on unchecked. Close may be
 * repeated, since it puts the slot back to -1.
 */
#include "engine/kernel/debug/TelnetScriptScreen.h"

#include "engine/kernel/debug/TelnetConsole.h"

bool TelnetScriptScreen::Open()
{
    if (m_Slot < 0)
        m_Slot = ZefTelnetRegisterScreen(kScreenName);
    if (m_Slot < 0)
        return false;
    ZefSetScriptDebugConsole(this);
    return true;
}

void TelnetScriptScreen::Close()
{
    // Another console may have been installed since Open; that one stays.
    if (ZefGetScriptDebugConsole() == this)
        ZefSetScriptDebugConsole(nullptr);
    if (m_Slot >= 0)
        ZefTelnetUnregisterScreen(m_Slot);
    m_Slot = -1;
}

bool TelnetScriptScreen::NeedsRedraw()
{
    return ZefTelnetNeedsRedraw(m_Slot);
}

bool TelnetScriptScreen::HasCommand()
{
    return ZefTelnetHasCommand(m_Slot);
}

std::string TelnetScriptScreen::GetCommand()
{
    // A std::string must not be built from a null pointer, so no line becomes "".
    const char* line = ZefTelnetGetCommand(m_Slot);
    return line ? line : "";
}

void TelnetScriptScreen::Print(const char* text, int colour)
{
    ZefTelnetPrint(m_Slot, text, colour);
}

void TelnetScriptScreen::PrintLine(const char* text, int colour)
{
    ZefTelnetPrintLine(m_Slot, text, colour);
}

bool TelnetScriptScreen::IsConnected()
{
    return ZefTelnetIsConnected(m_Slot);
}

void TelnetScriptScreen::ServeWhileStopped()
{
    ZefTelnetServeClients();
}
