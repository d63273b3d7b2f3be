#pragma once
// Switches the engine heap's second heap on for a stretch of bulk work (the per-game services
// being made, a resource section being loaded) and back to what it was when the stretch ends, so
// a stretch inside another leaves the outer one's switch on.
//
//   {
//       ZefSecondHeapScope bulk;
//       ... large blocks come from the second heap first ...
//   }
#include "engine/runtime/memory/ZefSecondHeap.h"

class ZefSecondHeapScope
{
public:
    ZefSecondHeapScope() : m_previous(ZefUseSecondHeap.exchange(1)) {}
    ~ZefSecondHeapScope() { ZefUseSecondHeap.store(m_previous); }
    ZefSecondHeapScope(const ZefSecondHeapScope&) = delete;
    ZefSecondHeapScope& operator=(const ZefSecondHeapScope&) = delete;

private:
    uint8_t m_previous;
};
