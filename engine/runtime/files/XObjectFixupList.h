#pragma once
// The fix-ups an object reader collects while it reads and runs once the whole graph is in.
#include "engine/runtime/described/XObjectInputStream.h"

#include <cstdint>
#include <vector>

class XObjectFixupList
{
public:
    void Add(void* context, XObjectFixupFunction function, int32_t priority)
    {
        m_list.push_back({context, function, priority});
    }
    void Clear() { m_list.clear(); }
    bool Empty() const { return m_list.empty(); }

    // Runs the fix-ups highest priority first, in registration order among equal priorities.
    // Fix-ups registered by a running fix-up run in a later pass; after 64 passes the rest are
    // dropped with a report naming the reader, so a fix-up that keeps registering cannot hang it.
    void Run(XObjectInputStream* reader, const char* readerName);

private:
    struct Fixup
    {
        void* Context;
        XObjectFixupFunction Function;
        int32_t Priority;
    };
    std::vector<Fixup> m_list;
};
