#pragma once
// What the data model asks of the game services above it. Those services (the mission service,
// the scheme control service, the landscape's heightmap) live in higher libraries, so each
// installs its provider here while it runs and removes it (null) when it stops; an absent
// provider means the service is not running. Main thread only.
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class BaseTask;
class XDataResource;
class XString;

// The mission service's list of unlockable items.
class ZNUnlockableDirectory
{
public:
    // S_OK and the data resource of the unlockable item of that name (exact text); E_FAIL and
    // an empty holder when the list has none.
    virtual ZefResult FindUnlockable(const char* name, ZefPtr<XDataResource>* resource) = 0;

protected:
    ~ZNUnlockableDirectory() = default;
};

// The scheme control service's encoding of the current scheme ("GM.SchemeData").
class ZNSchemeCoder
{
public:
    virtual ZefResult GetSchemeCode(XString* text) = 0;

protected:
    ~ZNSchemeCoder() = default;
};

// The heightmap entity of a heightmap level.
class ZNHeightmapCells
{
public:
    // Sets the changed bit of every cell of the region, bounds included.
    virtual void MarkCellsChanged(uint8_t firstColumn, uint8_t firstRow, uint8_t lastColumn, uint8_t lastRow) = 0;

protected:
    ~ZNHeightmapCells() = default;
};

void ZNSetUnlockableDirectory(ZNUnlockableDirectory* directory);
ZNUnlockableDirectory* ZNGetUnlockableDirectory();
void ZNSetSchemeCoder(ZNSchemeCoder* coder);
void ZNSetHeightmapCells(ZNHeightmapCells* cells);

// Adds the new task under the given one in the task manager; its id, or kNoTask when either
// task or the manager is missing or the manager refuses it.
TaskId ZNAddChildEntity(BaseTask* self, BaseTask* task);

// The current scheme as the scheme control service encodes it; an empty text when that service
// is not running.
void ZNGetCurrentSchemeCode(XString* text);

// The heightmap's extent: corners (-1500, -26, -1500) and (1500, 70, 1500), 100 x 100 cells.
void GetHeightmapExtent(XVector3* minimum, XVector3* maximum, uint32_t* cellsX, uint32_t* cellsZ);
// Marks the cells of the region (bytes first column, first row, last column, last row from the
// lowest byte up) as changed when a heightmap is present; nothing otherwise.
void ZNSetLandRegionDirty(uint32_t region);
