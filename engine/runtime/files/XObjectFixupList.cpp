/*
 * Drains the fix-up list in passes: each pass takes the whole list, orders it and calls its
 * functions, until a pass leaves nothing new behind.
 */
#include "engine/runtime/files/XObjectFixupList.h"

#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>

namespace {
constexpr int kMaxFixupPasses = 64;
}

void XObjectFixupList::Run(XObjectInputStream* reader, const char* readerName)
{
    for (int pass = 0; !m_list.empty(); ++pass) {
        if (pass == kMaxFixupPasses) {
            ZefReportErrorF("%s: fix-ups keep registering fix-ups; the rest are dropped\n", readerName);
            m_list.clear();
            break;
        }
        // A running fix-up may add to m_list, so the loop below walks a list that can no longer
        // grow.
        std::vector<Fixup> list;
        list.swap(m_list);
        std::stable_sort(list.begin(), list.end(),
                         [](const Fixup& a, const Fixup& b) { return a.Priority > b.Priority; });
        // A fix-up that fails reports its own trouble; the others still run.
        for (const Fixup& f : list)
            (void)f.Function(f.Context, reader);
    }
}
