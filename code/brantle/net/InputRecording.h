#pragma once
// Input written to a file and played back. Every message the replay store dispatches becomes one
// line with the phase entry it went out in and its logical time; a run fed that file hands each
// line back to its store when the same phase entry comes, so it dispatches the same messages at
// the same logical times without any device (a recorded session, a bug report, a test under X).
//
// One line per message, fields separated by one blank:
//   <phase entry> <time> <kind 0-5> <message name> <int 1> <int 2> <float 1 bits> <float 2 bits> <text>
// Floats are their bits as 8 hex digits (exact), the text is hex bytes ("-" when empty).
#include "engine/runtime/base/ZefTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RecordedInput
{
    uint32_t Section = 0;
    uint32_t Time = 0;
    uint8_t Kind = 0;
    std::string Name;
    int32_t Int1 = 0;
    int32_t Int2 = 0;
    float Float1 = 0.0f;
    float Float2 = 0.0f;
    std::string Text;
};

class InputRecording
{
public:
    // Bounds on what is kept and read: a runaway session stops recording rather than eat memory.
    static constexpr size_t kMaxEntries = 1000000;
    static constexpr size_t kMaxFileBytes = 64u << 20;
    static constexpr size_t kMaxNameLength = 63;
    static constexpr size_t kMaxTextLength = 1024;
    static constexpr uint8_t kKindCount = 6;

    // Appends one line; false (once logged) when the recording is full or the entry cannot be
    // written (an unusable name).
    bool Add(const RecordedInput& entry);
    const std::string& GetText() const { return m_Text; }
    size_t GetCount() const { return m_Count; }
    // Replaces the file at a path the user gave with the lines so far.
    ZefResult Save(const char* path) const;

    // The lines of a recording, in file order. E_INVALIDARG with one log line naming the first
    // bad line; out is then empty.
    static ZefResult Parse(const char* text, size_t size, std::vector<RecordedInput>& out);
    // Reads a recording from a path the user gave.
    static ZefResult Load(const char* path, std::vector<RecordedInput>& out);

private:
    std::string m_Text;
    size_t m_Count = 0;
    bool m_FullLogged = false;
};
