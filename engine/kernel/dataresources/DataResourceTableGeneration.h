#pragma once
// A number that changes whenever a value joins or leaves the data resource table (an add, a
// delete, a rename, a bank cleared, the table reset, remade or freed, a manager made or gone). A
// reader that found a value once keeps its resource while the number stays (ZNDataHandle), and
// looks its name up again when it has moved. Main thread only, as the manager.
#include <cstdint>

// Never 0, so a holder can start at 0 for "not looked up yet".
uint32_t ZefDataResourceTableGeneration();
