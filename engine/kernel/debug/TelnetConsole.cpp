/*
 * Lets telnet clients choose a screen from a menu, then carries text between each client and the
 * code that owns the screen. A connection is held by one Place at a time: ZefTelnetServeClients
 * accepts it into sConsole.Menu, a menu key moves it to a Slot, and Ctrl+C or unregistering moves
 * it back. Input reaches a slot's line editor only through ReceiveStep, run both by the service's
 * update and by the screen's own polling calls. ZefTelnetStart or ZefTelnetStartAt must succeed
 * first, since ValidSlot refuses every slot until then.
 */
#include "engine/kernel/debug/TelnetConsole.h"

#include "engine/kernel/debug/DebugEndpoint.h"
#include "engine/kernel/debug/TelnetLineEditor.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {
// Indexed by the colour arguments in this file; the last entry, 9, is kTelnetResetColour and must
// stay last, as ZefTelnetAppendText takes that constant as the upper bound.
const char* const kColours[] = {"\033[0;30m", "\033[1;31m", "\033[1;32m", "\033[1;33m", "\033[1;34m",
                                "\033[1;35m", "\033[1;36m", "\033[1;37m", "\033[0;37m", "\033[m"};
// The server offers to echo, so the typed text a client sees comes back from
// TelnetLineEditor::Receive. The array has no closing NUL, so its size must go along with it.
const char kWillEchoDoSga[] = {char(255), char(251), char(1), char(255), char(253), char(3)};
const char kKeepAlive[] = {char(255), char(253), char(3)};
const char* const kMenuHeader[] = {"\n", "***********************************************************************\n",
                                   "You are connected to the Vantrel telnet server V0.1\n",
                                   "Please select the service you require by pressing the corresponding key\n", "\n"};
const char* const kGoodbye[] = {"\n", "\nServer shutting down - goodbye!\n", "***********************************\n",
                                "\n"};
const char* const kOverflow[] = {"\n** ERROR ** The last command received was too big to fit in the receive buffer.",
                                 "\n** ERROR ** A spurious command may now be processed.",
                                 "\n            this is the part of the command that did not fit in the buffer.\n"};
constexpr const char* kAccessDenied = "** ERROR ** Access Denied\r\n";

struct Place
{
    ZefPtr<XTcpConnection> Connection;
    std::unique_ptr<TelnetLineEditor> Editor;
};

// An empty Name marks a slot no service has registered; NeedsRedraw is raised when a client
// attaches and lowered by the first ZefTelnetNeedsRedraw call after that.
struct Slot : Place
{
    std::string Name;
    bool Active = false;
    bool NeedsRedraw = false;
};

struct Console
{
    bool Started = false;
    ZefPtr<XTcpConnection> Listener;
    Slot Slots[kTelnetSlots];
    Place Menu[kTelnetMenuPlaces];
    bool MenuRedraw = false;
    int KeepAliveCounter = 100;
    int KeepAliveCursor = 0;
    std::string Command; // the text ZefTelnetGetCommand answered last
};

Console sConsole;

bool ValidSlot(int slot)
{
    return sConsole.Started && slot >= 0 && slot < kTelnetSlots;
}

bool Connected(const ZefPtr<XTcpConnection>& c)
{
    return c && c->GetState() == XTcpConnection::kConnected;
}

void Send(const ZefPtr<XTcpConnection>& c, const std::string& text)
{
    // A peer that cannot take the text is found gone at the next step and let go.
    if (c && !text.empty())
        (void)c->Write(text.data(), uint32_t(text.size()), nullptr);
}

void AppendGoodbye(std::string& out)
{
    ZefTelnetAppendClearScreen(out);
    ZefTelnetAppendHome(out);
    for (const char* line : kGoodbye)
        out += line;
}

void DrawMenu(Place& place)
{
    std::string out;
    ZefTelnetAppendClearScreen(out);
    ZefTelnetAppendHome(out);
    for (const char* line : kMenuHeader)
        ZefTelnetAppendText(out, line, 1);
    for (int i = 0; i < kTelnetSlots; ++i) {
        const Slot& slot = sConsole.Slots[i];
        // Names are cut to 127 bytes on registering, so the longest line takes 1 + 2 + 127 + 2
        // bytes and the NUL, 133 in all.
        char line[160];
        if (slot.Name.empty())
            std::snprintf(line, sizeof(line), "%x. <no service available>\r\n", i);
        else
            std::snprintf(line, sizeof(line), "%x. %s\r\n", i, slot.Name.c_str());
        const bool choosable = !slot.Name.empty() && !slot.Connection;
        ZefTelnetAppendText(out, line, choosable ? 7 : 8);
    }
    ZefTelnetAppendText(out, "Q. Disconnect", 7);
    out += kColours[kTelnetResetColour];
    Send(place.Connection, out);
}

// Moves the connection to a free menu place and draws the menu there; with none free it is
// told and dropped.
void ReturnToMenu(ZefPtr<XTcpConnection> connection)
{
    // The caller must have taken the connection out of its slot already, or two places would serve
    // one socket.
    for (Place& place : sConsole.Menu) {
        if (!place.Connection) {
            place.Connection = connection;
            place.Editor->Clear();
            DrawMenu(place);
            return;
        }
    }
    std::string out;
    ZefTelnetAppendText(out, kAccessDenied, 1);
    Send(connection, out);
    (void)connection->Disconnect(); // the peer is let go whatever the socket answers
}

// Frees the slot but keeps its name, so the service stays on the menu. A caller that sends the
// client to the menu must copy the pointer first, as this gives up the slot's reference.
void Detach(Slot& slot)
{
    if (slot.Editor)
        slot.Editor->Clear();
    slot.Connection.Reset();
    slot.Active = false;
    slot.NeedsRedraw = false;
    sConsole.MenuRedraw = true;
}

void ReceiveStep(int index)
{
    Slot& slot = sConsole.Slots[index];
    // Counts calls, not time: every 100th step probes the next index, one slot and one menu place,
    // beginning with index 1. With 16 indexes each gets a probe once in 1600 steps. The shared
    // cursor needs kTelnetMenuPlaces to be no smaller than kTelnetSlots.
    if (--sConsole.KeepAliveCounter <= 0) {
        sConsole.KeepAliveCounter = 100;
        sConsole.KeepAliveCursor = (sConsole.KeepAliveCursor + 1) % kTelnetSlots;
        const std::string probe(kKeepAlive, sizeof(kKeepAlive));
        Send(sConsole.Slots[sConsole.KeepAliveCursor].Connection, probe);
        Send(sConsole.Menu[sConsole.KeepAliveCursor].Connection, probe);
    }
    if (!slot.Connection)
        return;
    if (!Connected(slot.Connection)) {
        Detach(slot);
        return;
    }
    // Reads no more than the editor can store, so Receive never has to leave bytes out; with a
    // full buffer the rest waits in the socket.
    const uint32_t room = std::min(slot.Editor->GetFreeSpace(), TelnetLineEditor::kMaxStep);
    uint8_t bytes[TelnetLineEditor::kMaxStep];
    uint32_t got = 0;
    if (room > 0)
        (void)slot.Connection->Read(bytes, room, &got); // got stays 0 when nothing came
    std::string echo;
    slot.Editor->Receive(bytes, got, &echo);
    Send(slot.Connection, echo);
    // Runs even when nothing new came, because a step takes out one command at most and an earlier
    // read may have brought several.
    if (slot.Editor->TakeCommand()) {
        std::string out;
        for (const char* line : kOverflow)
            ZefTelnetAppendText(out, line, kTelnetResetColour);
        Send(slot.Connection, out);
    }
}

// Ctrl+C in a screen: back to the menu. What has arrived is taken in first (echoed and cut
// into commands as usual), so a Ctrl+C is seen even while the screen's service reads nothing.
void CheckInterrupt(int index)
{
    Slot& slot = sConsole.Slots[index];
    if (!slot.Connection)
        return;
    ReceiveStep(index);
    if (!slot.Connection || !slot.Editor->HasInterrupt())
        return;
    // Detach drops the slot's reference, so this copy keeps the connection alive for the menu.
    ZefPtr<XTcpConnection> connection = slot.Connection;
    Detach(slot);
    ReturnToMenu(connection);
}

void ServeMenuPlace(Place& place)
{
    if (!Connected(place.Connection)) {
        place.Connection.Reset();
        place.Editor->Clear();
        return;
    }
    static const char kLower[] = "0123456789abcdefq";
    static const char kUpper[] = "0123456789ABCDEFQ";
    uint8_t bytes[TelnetLineEditor::kMaxStep];
    uint32_t got = 0;
    (void)place.Connection->Read(bytes, sizeof(bytes), &got); // got stays 0 when nothing came
    for (uint32_t i = 0; i < got && place.Connection; ++i) {
        const char c = char(bytes[i]);
        // A zero byte is kept from strchr, which would match it with the string's closing NUL and
        // answer index 17.
        const char* at = c ? std::strchr(kLower, c) : nullptr;
        if (!at)
            at = c ? std::strchr(kUpper, c) : nullptr;
        if (!at)
            continue;
        // The position is the choice: '3' gives 3, 'b' and 'B' both give 11, and 'q' or 'Q' gives
        // 16, which disconnects.
        const int choice = int(at - (std::strchr(kLower, c) ? kLower : kUpper));
        if (choice == 16) {
            std::string out;
            AppendGoodbye(out);
            Send(place.Connection, out);
            (void)place.Connection->Disconnect(); // let go whatever the socket answers
            place.Connection.Reset();
            return;
        }
        Slot& slot = sConsole.Slots[choice];
        if (slot.Name.empty() || slot.Connection) {
            DrawMenu(place);
            continue;
        }
        slot.Connection = place.Connection;
        place.Connection.Reset();
        slot.Editor->Clear();
        slot.Active = true;
        slot.NeedsRedraw = true;
        std::string out;
        ZefTelnetAppendClearScreen(out);
        ZefTelnetAppendHome(out);
        ZefTelnetAppendText(out, "\nYou have connected to the service : ", 1);
        ZefTelnetAppendText(out, (slot.Name + "\r\n").c_str(), 1);
        ZefTelnetAppendText(out, "Press Ctrl+C to return to the menu\n\n", kTelnetResetColour);
        Send(slot.Connection, out);
        sConsole.MenuRedraw = true;
        return;
    }
}
} // namespace

bool ZefTelnetStart(const char* switchValue)
{
    uint32_t address = 0;
    uint16_t port = 0;
    if (!ZefDebugServerEndpoint("ZEF.Telnet", switchValue, &address, &port))
        return false;
    return ZefTelnetStartAt(address, port);
}

bool ZefTelnetStartAt(uint32_t address, uint16_t port)
{
    if (sConsole.Started)
        return false;
    for (Slot& slot : sConsole.Slots) {
        slot.Editor = std::make_unique<TelnetLineEditor>();
        slot.Name.clear();
        slot.Active = slot.NeedsRedraw = false;
    }
    for (Place& place : sConsole.Menu)
        place.Editor = std::make_unique<TelnetLineEditor>();
    sConsole.Listener = XTcpConnection::Create();
    ZefPtr<XIp4Address> local;
    local = XIp4Address::Create();
    local->Set(address, port);
    // A port that cannot be listened on (taken, refused) leaves no console: Listen said why.
    if (ZefFailed(sConsole.Listener->Listen(local.Get()))) {
        sConsole.Listener.Reset();
        return false;
    }
    sConsole.MenuRedraw = false;
    sConsole.KeepAliveCounter = 100;
    sConsole.KeepAliveCursor = 0;
    // Raised last: ValidSlot lets callers in from here on, when each slot has its editor and the
    // listener works. After a failed Listen it stays false and a later start can try again.
    sConsole.Started = true;
    return true;
}

void ZefTelnetStop()
{
    if (!sConsole.Started)
        return;
    std::string goodbye;
    AppendGoodbye(goodbye);
    for (Slot& slot : sConsole.Slots) {
        if (Connected(slot.Connection))
            Send(slot.Connection, goodbye);
        slot.Connection.Reset();
        slot.Editor.reset();
        slot.Name.clear();
        slot.Active = slot.NeedsRedraw = false;
    }
    for (Place& place : sConsole.Menu) {
        if (Connected(place.Connection))
            Send(place.Connection, goodbye);
        place.Connection.Reset();
        place.Editor.reset();
    }
    sConsole.Listener.Reset();
    sConsole.Started = false;
}

bool ZefTelnetIsStarted()
{
    return sConsole.Started;
}

uint16_t ZefTelnetGetPort()
{
    return sConsole.Started && sConsole.Listener ? sConsole.Listener->GetLocalPort() : 0;
}

int ZefTelnetRegisterScreen(const char* name)
{
    if (!sConsole.Started || !name || !*name)
        return -1;
    // Takes the lowest free slot, so the number a service gets back is also its key on the menu,
    // written in hex: slot 10 is 'a'.
    for (int i = 0; i < kTelnetSlots; ++i) {
        Slot& slot = sConsole.Slots[i];
        if (slot.Name.empty()) {
            slot.Name.assign(name, strnlen(name, 127));
            sConsole.MenuRedraw = true;
            return i;
        }
    }
    return -1;
}

void ZefTelnetUnregisterScreen(int slot)
{
    if (!ValidSlot(slot))
        return;
    Slot& s = sConsole.Slots[slot];
    if (s.Connection) {
        ZefPtr<XTcpConnection> connection = s.Connection;
        Detach(s);
        // Draws the menu while the name is still there; the flag set below has it drawn again
        // without the name.
        ReturnToMenu(connection);
    }
    s.Name.clear();
    sConsole.MenuRedraw = true;
}

// Polls the socket on each call, so a service that asks in a loop also moves its client's input
// on; ZefTelnetGetCommand only takes from the queue.
bool ZefTelnetHasCommand(int slot)
{
    if (!ValidSlot(slot))
        return false;
    ReceiveStep(slot);
    return sConsole.Slots[slot].Editor->HasCommand();
}

const char* ZefTelnetGetCommand(int slot)
{
    if (!ValidSlot(slot) || !sConsole.Slots[slot].Editor->HasCommand())
        return nullptr;
    // One string serves all slots, so a command fetched for another slot also replaces the text
    // returned before.
    sConsole.Command = sConsole.Slots[slot].Editor->PopCommand();
    return sConsole.Command.c_str();
}

bool ZefTelnetHasInput(int slot)
{
    if (!ValidSlot(slot))
        return false;
    ReceiveStep(slot);
    return sConsole.Slots[slot].Editor->HasInput();
}

int ZefTelnetGetKey(int slot)
{
    if (!ValidSlot(slot))
        return 0;
    // Should this send the client back to the menu, Detach has emptied the editor and the answer
    // below is 0.
    CheckInterrupt(slot);
    return sConsole.Slots[slot].Editor->GetKey();
}

void ZefTelnetPrint(int slot, const char* text, int colour)
{
    if (!ValidSlot(slot) || !text)
        return;
    std::string out;
    ZefTelnetAppendText(out, text, colour);
    Send(sConsole.Slots[slot].Connection, out);
}

void ZefTelnetPrintLine(int slot, const char* text, int colour)
{
    if (!ValidSlot(slot) || !text)
        return;
    std::string out;
    ZefTelnetAppendLine(out, text, colour);
    Send(sConsole.Slots[slot].Connection, out);
}

void ZefTelnetHome(int slot)
{
    if (!ValidSlot(slot))
        return;
    std::string out;
    ZefTelnetAppendHome(out);
    Send(sConsole.Slots[slot].Connection, out);
}

void ZefTelnetClearScreen(int slot)
{
    if (!ValidSlot(slot))
        return;
    std::string out;
    ZefTelnetAppendClearScreen(out);
    Send(sConsole.Slots[slot].Connection, out);
}

bool ZefTelnetNeedsRedraw(int slot)
{
    if (!ValidSlot(slot) || !sConsole.Slots[slot].NeedsRedraw)
        return false;
    sConsole.Slots[slot].NeedsRedraw = false;
    return true;
}

bool ZefTelnetIsConnected(int slot)
{
    return ValidSlot(slot) && sConsole.Slots[slot].Connection;
}

void ZefTelnetSetActive(int slot, bool active)
{
    if (ValidSlot(slot))
        sConsole.Slots[slot].Active = active;
}

void ZefTelnetAppendText(std::string& out, const char* text, int colour)
{
    if (colour >= 0 && colour <= kTelnetResetColour)
        out += kColours[colour];
    char previous = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        // Looks one byte back within this call: "a\nb\r\n" becomes "a\r\nb\r\n", and a pair that
        // is already whole gains nothing.
        if (*p == '\n' && previous != '\r')
            out += '\r';
        out += *p;
        previous = *p;
    }
    out += kColours[kTelnetResetColour];
}

void ZefTelnetAppendLine(std::string& out, const char* text, int colour)
{
    ZefTelnetAppendText(out, text, colour);
    out += "\r\n";
}

void ZefTelnetAppendHome(std::string& out)
{
    out += "\033[0;0H";
}

void ZefTelnetAppendClearScreen(std::string& out)
{
    ZefTelnetAppendHome(out);
    const std::string blank(80, ' ');
    out += kColours[kTelnetResetColour];
    // Blanks 25 rows of 80 columns, 2000 spaces that rely on the terminal wrapping its lines. The
    // cursor ends up behind them, so DrawMenu and AppendGoodbye send Home again before they write.
    for (int i = 0; i < 25; ++i)
        out += blank;
}

void ZefTelnetAppendCursorPos(std::string& out, int column, int row)
{
    char text[32];
    // Takes positions from 0, while the escape counts from 1 and names the row first: column 4,
    // row 2 gives "\033[3;5H".
    std::snprintf(text, sizeof(text), "\033[%d;%dH", row + 1, column + 1);
    out += text;
}

void ZefTelnetServeClients()
{
    if (!sConsole.Started)
        return;
    XTcpConnection* accepted = nullptr;
    if (sConsole.Listener && ZefSucceeded(sConsole.Listener->Accept(&accepted)) && accepted) {
        ZefPtr<XTcpConnection> connection = accepted;
        // The smart pointer has taken its own reference, so the one Accept handed over is given
        // back here.
        accepted->Release();
        Send(connection, std::string(kWillEchoDoSga, sizeof(kWillEchoDoSga)));
        ReturnToMenu(connection);
    }
    for (Place& place : sConsole.Menu)
        if (place.Connection)
            ServeMenuPlace(place);
    // Runs for each slot even if its service never polls, which is how a lost peer is found and
    // its slot freed.
    for (int i = 0; i < kTelnetSlots; ++i)
        CheckInterrupt(i);
    // Changes made since the last call, several perhaps, share one redraw; drawing comes last so
    // that slots freed by the checks above are shown as free.
    if (sConsole.MenuRedraw) {
        for (Place& place : sConsole.Menu)
            if (place.Connection)
                DrawMenu(place);
        sConsole.MenuRedraw = false;
    }
}

int ZefTelnetMenuClientCount()
{
    int n = 0;
    for (const Place& place : sConsole.Menu)
        n += place.Connection ? 1 : 0;
    return n;
}
