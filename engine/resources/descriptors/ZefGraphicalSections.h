#pragma once
// The section table of the graphical resources, one entry per SectionId: whether a section must
// be loaded explicitly, whether it unloads itself once unused, whether it is loaded, and how
// many instances of its resources live. One table per program.
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"

struct ZefGraphicalSection
{
    uint8_t Explicit = 0;
    uint8_t AutoUnload = 0;
    uint8_t Loaded = 0;
    uint32_t InstanceCount = 0;
};

// The entry of a section; null past the last section.
ZefGraphicalSection* ZefGetGraphicalSection(uint32_t section);
// Clears every section's auto-unload flag, loaded flag and instance count (explicit flags stay).
void ZefResetGraphicalSections();
