/*
 * Owns the path graph and puts it in three global places: the search service, the planner's graph
 * view and the land's world seam. Land blocks arrive through the seam while land loads, Populate
 * adds the frames' boxes, and only then is the grid built.
 */
#include "code/brantle/ai/AIPathGraphHost.h"

#include "code/brantle/ai/PathSearchGlobals.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandscapeState.h"

#include <cmath>

namespace {

// A frame box that is no box (a frame without corners reports 1e6 / -1e6) adds nothing.
bool HostUsableBox(const XVector3& minimum, const XVector3& maximum)
{
    // Height is not tested; a side of zero length or a corner at 100000 or beyond refuses the box.
    return std::isfinite(minimum.x) && std::isfinite(minimum.z) && std::isfinite(maximum.x) &&
           std::isfinite(maximum.z) && minimum.x < maximum.x && minimum.z < maximum.z && maximum.x < 1.0e5f &&
           minimum.x > -1.0e5f && maximum.z < 1.0e5f && minimum.z > -1.0e5f;
}

} // namespace

void AIPathGraphHost::LandBlocks::AddLandBlock(const XVector3& minimum, const XVector3& maximum)
{
    m_Graph->AddLandBlock(minimum, maximum);
    m_Next->AddLandBlock(minimum, maximum);
}

AIPathGraphHost::AIPathGraphHost() : m_LandBlocks(&m_Graph, GetLandWorld())
{
    // The member initialiser has already read the previous land world, which must happen before
    // SetLandWorld replaces it.
    GetPathSearchGlobals().Service = &m_Graph;
    AISetPathGraph(this);
    SetLandWorld(&m_LandBlocks);
}

AIPathGraphHost::~AIPathGraphHost()
{
    // Each place is given back only if it still holds this host's object, so a later owner stays
    // installed.
    if (GetPathSearchGlobals().Service == &m_Graph)
        GetPathSearchGlobals().Service = nullptr;
    if (AIGetPathGraph() == this)
        AISetPathGraph(nullptr);
    if (GetLandWorld() == &m_LandBlocks)
        SetLandWorld(m_LandBlocks.GetNext());
}

void AIPathGraphHost::RefreshForGrib(int32_t grib)
{
    (void)grib;
    m_Graph.OnBlockagesChanged(false);
}

bool AIPathGraphHost::GetCellFloor(const XVector3& point, bool* water, float* floor)
{
    // Outside the land blocks both outputs are left untouched.
    const PathingNode node = m_Graph.WorldToNode(point);
    if (!m_Graph.IsInLandBlock(node.X, node.Z))
        return false;
    *water = m_Graph.GetCellState(node.X, node.Z, node.Layer) == kCellWater;
    *floor = m_Graph.GetFloorMin(node.X, node.Z, node.Layer);
    return true;
}

void AIPathGraphHost::Populate()
{
    // The heightmap has reported its block as it loaded; frame land is taken from the frames' boxes.
    const uint32_t count = GetLandFrameCount();
    for (uint32_t i = 0; i < count; ++i) {
        const LandFramePseudoEntity* frame = GetLandFrame(i);
        if (frame == nullptr)
            continue;
        XVector3 minimum, maximum;
        frame->GetWorldBounds(&minimum, &maximum);
        if (HostUsableBox(minimum, maximum))
            m_Graph.AddLandBlock(minimum, maximum);
    }
    m_Graph.PopulatePathingNodes();
}
