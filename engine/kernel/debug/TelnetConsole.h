#pragma once
// The telnet console: a developer connects with a plain telnet client, picks one of up to 16
// screens from a menu, and from then on that screen's service reads the client's keys or
// command lines and writes coloured text (ANSI escapes). Process-wide functions, main thread
// only, every socket look with a zero time-out; TelnetService runs the menu and accepts clients.
//
// Off unless started: the program starts it for the switch "/TELNET". It listens on the
// address of the setting "ZEF.Telnet.Address" (127.0.0.1) and the port of "ZEF.Telnet.Port";
// at most 16 clients wait at the menu, a 17th is told "Access Denied" and dropped.
//
// Every function does nothing (or answers false, null or -1) while the console is not started
// or when the slot is outside 0 to 15.
#include <cstdint>
#include <string>

constexpr int kTelnetSlots = 16;
constexpr int kTelnetMenuPlaces = 16;
constexpr int kTelnetResetColour = 9;

// Starts listening on the configured address and port (switchValue, when given, names the port;
// "0" takes a free one). False when the console was already started; a listening failure leaves
// it started without clients (the connection logs why).
bool ZefTelnetStart(const char* switchValue = nullptr);
bool ZefTelnetStartAt(uint32_t address, uint16_t port);
// Says goodbye to every client and drops everything.
void ZefTelnetStop();
bool ZefTelnetIsStarted();
// The port listened on (0 when none).
uint16_t ZefTelnetGetPort();

int ZefTelnetRegisterScreen(const char* name);
void ZefTelnetUnregisterScreen(int slot);
bool ZefTelnetHasCommand(int slot);
// The oldest queued line, or null (the text lives until the next call).
const char* ZefTelnetGetCommand(int slot);
bool ZefTelnetHasInput(int slot);
int ZefTelnetGetKey(int slot);
void ZefTelnetPrint(int slot, const char* text, int colour);
void ZefTelnetPrintLine(int slot, const char* text, int colour);
void ZefTelnetHome(int slot);
void ZefTelnetClearScreen(int slot);
// True once after a client attached to the slot.
bool ZefTelnetNeedsRedraw(int slot);
bool ZefTelnetIsConnected(int slot);
void ZefTelnetSetActive(int slot, bool active);

// Building text to send: colour, the text with lone line feeds made "\r\n", reset.
void ZefTelnetAppendText(std::string& out, const char* text, int colour);
void ZefTelnetAppendLine(std::string& out, const char* text, int colour);
void ZefTelnetAppendHome(std::string& out);
void ZefTelnetAppendClearScreen(std::string& out);
void ZefTelnetAppendCursorPos(std::string& out, int column, int row);

// The console's part of TelnetService's update: accept one client, read menu keys, Ctrl+C
// checks, menu redraws.
void ZefTelnetServeClients();
// Clients waiting at the menu (for the service's statistics and tests).
int ZefTelnetMenuClientCount();
