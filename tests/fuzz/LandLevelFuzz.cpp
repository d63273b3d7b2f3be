// libFuzzer target: arbitrary bytes as a level landscape (".xan": a binary object file when the
// input starts with "MOIK", an XML archive otherwise), read and, when its root is a stored land
// frame, built into a land through the frame loader, which the collision queries then cross
// (their search over the frame bounds takes whatever bounds the level made). Whatever the input,
// the level builds or is refused cleanly; the sanitizers catch anything else.
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandFrameStore.h"
#include "code/brantle/land/LandLevelFile.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    ZefPtr<XMemoryStream> memory = FuzzInputStream(data, size);
    ZefPtr<LandFrameStore> root;
    if (ZefFailed(ReadLandscapeStream(memory.Get(), "fuzz", &root)))
        return 0;
    ZefPtr<LandscapeLogicEntity> land(
        static_cast<LandscapeLogicEntity*>(LandscapeLogicEntity::sClass.CreateInstance()));
    if (ZefSucceeded(land->BuildLand(root.Get(), true, nullptr, 0))) {
        const LandscapeState& state = GetLandscapeState();
        const XVector3 low = state.BuildMinimum, high = state.BuildMaximum;
        const XVector3 middle = (low + high) * 0.5f;
        TrajectorySweep({middle.x, high.y + 1.0f, middle.z}, {0.01f, -1.0f, 0.02f}, {0, -0.01f, 0}, 200, true, 0, 0);
        (void)SweepSegment(low, high - low, 0, 0);
        (void)SweepSegmentCoarse(high, low - high, 0, 0);
        (void)LandscapeLogicEntity::SphereHitsLand(middle, 2.0f);
    }
    land->ClearLand();
    // Stored frames may reference each other in a cycle: break it so the graph is freed.
    if (root->GetChildCount() > 0)
        (void)root->m_Children.Remove(0, root->GetChildCount());
    return 0;
}
