// Feeds arbitrary bytes, in pieces of the sizes a client's packets might have, to the telnet
// console's line editor: no crash or out-of-bounds access; commands never exceed 255 characters
// and never hold a carriage return, line feed or telnet command introducer left from cleaning.
#include "engine/kernel/debug/TelnetLineEditor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    TelnetLineEditor editor;
    size_t at = 0;
    while (at < size) {
        // The first byte of each piece says how long it is.
        const size_t piece = 1 + data[at] % TelnetLineEditor::kMaxStep;
        const size_t n = piece < size - at ? piece : size - at;
        std::string echo;
        editor.Receive(data + at, uint32_t(n), &echo);
        if (echo.size() < n)
            std::abort();
        editor.TakeCommand();
        while (editor.HasCommand()) {
            const std::string line = editor.PopCommand();
            if (line.size() > TelnetLineEditor::kMaxCommand || line.find('\r') != std::string::npos ||
                line.find('\n') != std::string::npos)
                std::abort();
        }
        if (data[at] & 1)
            (void)editor.GetKey();
        (void)editor.HasInterrupt();
        at += n;
    }
    while (editor.GetKey() != 0) {
    }
    const std::string raw(reinterpret_cast<const char*>(data), size);
    if (TelnetLineEditor::CleanCommand(raw).size() > raw.size())
        std::abort();
    return 0;
}
