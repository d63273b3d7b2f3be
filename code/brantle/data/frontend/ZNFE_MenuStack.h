#pragma once
// The history of menu names the player has moved through, oldest first. The flow control owns it
// and the front end and the end of a game push every menu that is shown, read the top to know the
// current menu and pop it to go back; a remembered depth (the mark) returns to a known point, for
// example after a game. A name stands in the history at most once: going to a menu already in it
// goes back to it. Names are cut to kMaxNameLength characters. Main thread only.
#include "engine/runtime/base/ZefTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ZNFE_MenuStack
{
public:
    static constexpr size_t kMaxNameLength = 82;

    // Appends the name, or, when it is already in the history, drops every entry above it.
    ZefResult Push(const char* name);
    // The newest name; E_FAIL, leaving the text alone, when the history is empty.
    ZefResult Top(std::string* name) const;
    // As Top, and drops it.
    ZefResult Pop(std::string* name);
    // Removes the oldest entry of that name: S_OK, or S_FALSE when there is none.
    ZefResult Remove(const char* name);
    uint32_t Count() const { return uint32_t(m_Entries.size()); }
    // Remembers the count as the mark and answers it.
    uint32_t MarkDepth();
    // Drops newer entries down to the mark; nothing when the history is shorter.
    void RestoreDepth();
    // Empties the history and sets the mark to 0.
    void Clear();
    uint32_t GetMark() const { return m_Mark; }

private:
    using Entry = std::array<char, kMaxNameLength + 1>;
    static Entry MakeEntry(const char* name);

    std::vector<Entry> m_Entries;
    uint32_t m_Mark = 0;
};
