/*
 * Holds the section table as one static array and hands out pointers into it, so callers read and
 * write shared entries.
 */
#include "engine/resources/descriptors/ZefGraphicalSections.h"

namespace {
ZefGraphicalSection s_Sections[kSectionCount];
}

ZefGraphicalSection* ZefGetGraphicalSection(uint32_t section)
{
    return section < kSectionCount ? &s_Sections[section] : nullptr;
}

void ZefResetGraphicalSections()
{
    for (ZefGraphicalSection& s : s_Sections) {
        s.AutoUnload = 0;
        s.Loaded = 0;
        s.InstanceCount = 0;
    }
}
