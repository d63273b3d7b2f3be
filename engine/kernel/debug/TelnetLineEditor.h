#pragma once
// What the telnet console does with the bytes of one client: keeps them in a receive buffer,
// echoes them, cuts command lines at carriage returns (cleaned of backspaces and telnet
// negotiation) and hands out single keys. Kept apart from the sockets so it can be driven with
// any bytes at all.
#include "engine/kernel/net/XCircularBuffer.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <deque>
#include <string>

class TelnetLineEditor
{
public:
    static constexpr uint32_t kBufferBytes = 8192;
    static constexpr uint32_t kMaxCommand = 255;
    static constexpr uint32_t kMaxStep = 256;
    static constexpr size_t kMaxQueuedCommands = 64;

    TelnetLineEditor();

    // Room left in the receive buffer.
    uint32_t GetFreeSpace() const;
    // Stores up to the free space of the bytes (answers how many) and appends their echo: each
    // carriage return is followed by a line feed.
    uint32_t Receive(const uint8_t* bytes, uint32_t length, std::string* echo);
    // One receive step's end: line feeds and NULs left from the last line end are dropped; when
    // a carriage return is buffered, the bytes before it (at most 255) become a cleaned command on the queue; when none
    // is and the buffer is full, everything buffered is dropped. True when a command was too long (the client is told).
    bool TakeCommand();

    bool HasCommand() const { return !m_Commands.empty(); }
    // The oldest queued command ("" when none).
    std::string PopCommand();
    bool HasInput() const { return m_Buffer->GetStoredCount() > 0; }
    // One key: whole telnet commands (IAC ...) are skipped; 0 when nothing (or only part of a
    // telnet command) is buffered.
    int GetKey();
    // Whether a Ctrl+C (byte 3) is buffered.
    bool HasInterrupt() const;
    void Clear();

    // Removes backspaces with the character before each, telnet sub-negotiations (IAC SB ...
    // SE, to the end when unterminated), option commands (IAC WILL/WONT/DO/DONT x) and other
    // two-byte commands; IAC IAC is one 255 byte; line feeds and NUL bytes (the second byte of
    // a client's line end) are left out.
    static std::string CleanCommand(const std::string& raw);

private:
    ZefPtr<XCircularBuffer> m_Buffer;
    std::deque<std::string> m_Commands;
};
