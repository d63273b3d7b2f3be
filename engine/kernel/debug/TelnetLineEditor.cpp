/*
 * Buffers one client's raw bytes in a ring and turns them into command lines or single keys.
 * Receive only stores and echoes; TakeCommand then moves at most one line a call from the ring to
 * the command queue, cleaned by CleanCommand, while GetKey takes bytes straight from the same
 * ring. Whichever runs first gets a byte, so the caller's order decides what a keystroke becomes.
 */
#include "engine/kernel/debug/TelnetLineEditor.h"

#include <algorithm>
#include <vector>

namespace {
constexpr uint8_t kIac = 255;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kWill = 251;
constexpr uint8_t kDont = 254;
} // namespace

TelnetLineEditor::TelnetLineEditor()
{
    m_Buffer = XCircularBuffer::Create();
    m_Buffer->Reset(kBufferBytes + 1);
}

uint32_t TelnetLineEditor::GetFreeSpace() const
{
    return m_Buffer->GetFreeSpace();
}

uint32_t TelnetLineEditor::Receive(const uint8_t* bytes, uint32_t length, std::string* echo)
{
    const uint32_t n = std::min(length, GetFreeSpace());
    if (echo) {
        for (uint32_t i = 0; i < n; ++i) {
            *echo += char(bytes[i]);
            if (bytes[i] == '\r')
                *echo += '\n';
        }
    }
    (void)m_Buffer->Write(bytes, n, nullptr); // never more than the free space
    return n;
}

bool TelnetLineEditor::TakeCommand()
{
    // The line feed (or NUL) a client sends after each carriage return belongs to the line
    // before, not to the next command's 255 characters.
    for (uint8_t first = 0; m_Buffer->GetStoredCount() > 0;) {
        m_Buffer->Read(&first, 1, nullptr, false);
        if (first != '\n' && first != 0)
            break;
        m_Buffer->Consume(1);
    }
    const uint32_t stored = m_Buffer->GetStoredCount();
    std::vector<uint8_t> bytes(stored);
    m_Buffer->Read(bytes.data(), stored, nullptr, false);
    const auto cr = std::find(bytes.begin(), bytes.end(), uint8_t('\r'));
    if (cr == bytes.end()) {
        // A full buffer has no room for the carriage return it waits for, so its content is given
        // up.
        if (GetFreeSpace() == 0) {
            m_Buffer->Consume(stored);
            return true;
        }
        return false;
    }
    const size_t length = size_t(cr - bytes.begin());
    const bool tooLong = length > kMaxCommand;
    // The limit applies before cleaning: of 300 bytes ahead of the carriage return 255 are kept,
    // all 301 are consumed, and the answer is true.
    std::string raw(bytes.begin(), bytes.begin() + std::min<size_t>(length, kMaxCommand));
    m_Buffer->Consume(uint32_t(length + 1));
    // A client that never reads its lines cannot grow the queue without bound.
    if (m_Commands.size() >= kMaxQueuedCommands)
        m_Commands.pop_front();
    m_Commands.push_back(CleanCommand(raw));
    return tooLong;
}

std::string TelnetLineEditor::PopCommand()
{
    if (m_Commands.empty())
        return std::string();
    std::string line = std::move(m_Commands.front());
    m_Commands.pop_front();
    return line;
}

int TelnetLineEditor::GetKey()
{
    for (;;) {
        const uint32_t stored = m_Buffer->GetStoredCount();
        if (stored == 0)
            return 0;
        uint8_t head[3] = {0, 0, 0};
        const uint32_t n = std::min<uint32_t>(stored, 3);
        // Three bytes are enough to judge an option command: 255 253 3 is skipped whole, while 255
        // 253 alone answers 0 and stays until its third byte comes.
        m_Buffer->Read(head, n, nullptr, false);
        if (head[0] != kIac) {
            m_Buffer->Consume(1);
            return head[0];
        }
        if (n < 2)
            return 0; // the rest of the command has not arrived
        if (head[1] == kIac) {
            m_Buffer->Consume(2);
            return kIac;
        }
        if (head[1] == kSb) {
            std::vector<uint8_t> bytes(stored);
            m_Buffer->Read(bytes.data(), stored, nullptr, false);
            // The search skips the two opening bytes: in 255 250 24 0 255 240 the end is found at
            // index 5 and 6 bytes go.
            const auto se = std::find(bytes.begin() + 2, bytes.end(), kSe);
            if (se == bytes.end())
                return 0;
            m_Buffer->Consume(uint32_t(se - bytes.begin()) + 1);
            continue;
        }
        if (head[1] >= kWill && head[1] <= kDont) {
            if (n < 3)
                return 0;
            m_Buffer->Consume(3);
            continue;
        }
        m_Buffer->Consume(2);
    }
}

bool TelnetLineEditor::HasInterrupt() const
{
    const uint8_t *p1, *p2;
    uint32_t n1, n2;
    // The stored bytes may lie in two pieces where the ring wraps, so both are searched; none is
    // consumed.
    m_Buffer->GetReadView(&p1, &n1, &p2, &n2);
    return std::find(p1, p1 + n1, uint8_t(3)) != p1 + n1 || std::find(p2, p2 + n2, uint8_t(3)) != p2 + n2;
}

void TelnetLineEditor::Clear()
{
    m_Buffer->Consume(m_Buffer->GetStoredCount());
    m_Commands.clear();
}

// Gets a complete line, so a telnet command cut short at its end is dropped, where GetKey would
// wait for more.
std::string TelnetLineEditor::CleanCommand(const std::string& raw)
{
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const uint8_t c = uint8_t(raw[i]);
        if (c == kIac) {
            const uint8_t next = i + 1 < raw.size() ? uint8_t(raw[i + 1]) : 0;
            if (i + 1 >= raw.size())
                break;
            if (next == kIac) {
                out += char(kIac);
                ++i;
            } else if (next == kSb) {
                const size_t se = raw.find(char(kSe), i + 2);
                if (se == std::string::npos)
                    break;
                i = se;
            } else if (next >= kWill && next <= kDont) {
                i += 2;
            } else {
                ++i;
            }
        } else if (c == 8 || c == 127) {
            // The erased byte is the last one kept, so "lss", a backspace and " -a" become "ls
            // -a"; at the start of a line there is nothing to remove.
            if (!out.empty())
                out.pop_back();
        } else if (c != '\n' && c != 0) {
            out += char(c);
        }
    }
    return out;
}
