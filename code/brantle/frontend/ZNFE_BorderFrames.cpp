/*
 * Turns a border type number into a frame handle and stretches that frame to the size an item asks
 * for. The type indexes a table of resource names, and ranges of the same number pick the class,
 * so table and ranges have to change together. A shape frame takes its grid from
 * ZNFE_LayoutFrameGrid, walks from its resource instance down to the vertex array and overwrites
 * the positions in place. That walk relies on the node tree BorderResourceBuild makes, with the
 * same vertex count for the shape.
 */
#include "code/brantle/frontend/ZNFE_BorderFrames.h"

#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/frontend/ZNFE_SpeechBubble.h"
#include "code/brantle/hud/HudPanelBorder.h"
#include "engine/resources/instances/XCustomInstance.h"
#include "engine/runtime/math/XBoundSphere.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XShape.h"

#include <new>

namespace {

// By border type: the resource of each row of the frame table (1..46).
const char* const kBorderFrameResources[kZNFE_BorderTypeCount] = {
    nullptr,
    "ZNFE.Border.BlueList",
    "ZNFE.Border.BlueList",
    "ZNFE.Border.Armoury",
    "ZNFE.Border.BlueList",
    "ZNFE.Border.OrangeList",
    "ZNFE.Border.Text.Norm",
    "ZNFE.Border.Text.Dis",
    "ZNFE.Border.Text.Edit",
    "ZNFE.Border.Text.High",
    "ZNFE.Border.Text.Act",
    "ZNFE.Border.Text.Coal",
    "ZNFE.Border.ButS.Norm",
    "ZNFE.Border.ButS.Dis",
    "ZNFE.Border.ButS.High",
    "ZNFE.Border.ButB.Norm",
    "ZNFE.Border.ButB.Dis",
    "ZNFE.Border.ButB.High",
    "ZNFE.Border.Start.Norm",
    "ZNFE.Border.Start.Dis",
    "ZNFE.Border.Start.High",
    "ZNFE.Border.Tick.Norm",
    "ZNFE.Border.Tick.Dis",
    "ZNFE.Border.Tick.High",
    "ZNFE.Border.Back.Norm",
    "ZNFE.Border.Back.Dis",
    "ZNFE.Border.Back.High",
    "ZNFE.Border.Cross.Norm",
    "ZNFE.Border.Cross.Dis",
    "ZNFE.Border.Cross.High",
    "ZNFE.Bord.ArrowLeft.Norm",
    "ZNFE.Bord.ArrowLeft.High",
    "ZNFE.Bord.ArrowLeft.Dis",
    "ZNFE.Bord.ArrowRight.Norm",
    "ZNFE.Bord.ArrowRight.High",
    "ZNFE.Bord.ArrowRight.Dis",
    nullptr,
    nullptr,
    "ZNFE.Border.PaperNormal",
    "ZNFE.Border.NamePlate",
    "ZNFE.Border.ComPanel",
    "ZNFE.Border.PaperNormal",
    "ZNFE.Border.PaperShadow",
    "ZNFE.Border.Mem.Norm",
    "ZNFE.Border.Mem.High",
    "ZNFE.Border.Mem.Dis",
    "ZNFE.Border.ComPanel",
};

// The table is indexed without a check, so the caller must already have limited the type to 1..46.
// The result is a raw pointer the caller takes over, null when the allocation fails.
ZNFE_GfxHandle* BorderFramesMake(uint32_t type, SceneBinIndex bin)
{
    const char* name = kBorderFrameResources[type];
    if (type == 1 || type == 2 || type == 4 || type == 5)
        return new (std::nothrow) ZNFE_ListBorder(name, bin);
    // This class passes a resource name of its own to the base, as the charcoal, name plate and
    // communication panel classes do, so a name changed in the table must change there too.
    if (type == 3)
        return new (std::nothrow) ZNFE_ArmouryBorder(bin);
    if (type >= 6 && type <= 10)
        return new (std::nothrow) ZNFE_TextBorder(name, bin);
    if (type == 11)
        return new (std::nothrow) ZNFE_CharcoalBorder(bin);
    if ((type >= 12 && type <= 17) || (type >= 43 && type <= 45))
        return new (std::nothrow) ZNFE_ButtonBorder(name, bin);
    // Six groups of three states. The arrows from 30 on run normal, highlight, disabled, while the
    // groups before them run normal, disabled, highlight: 20 is a highlighted start, but 32 is a
    // disabled left arrow.
    if (type >= 18 && type <= 35)
        return new (std::nothrow) ZNFE_NavBorder(name, bin);
    if (type == 36 || type == 37)
        return new (std::nothrow) ZNFE_SpeechBubble(bin);
    if (type == 38 || type == 41 || type == 42)
        return new (std::nothrow) ZNFE_PaperBorder(name, bin);
    if (type == 39)
        return new (std::nothrow) ZNFE_NamePlateBorder(bin);
    return new (std::nothrow) ZNFE_ComPanelBorder(bin); // 40 and 46
}

} // namespace

ZNFE_ShapeFrame::ZNFE_ShapeFrame(const char* resourceName, SceneBinIndex bin, ZNFE_FrameShape shape)
    : ZNFE_GfxHandle(resourceName, bin), m_Shape(shape)
{
}

void ZNFE_ShapeFrame::Layout(float w, float h, float margin, bool exact)
{
    const ZNFE_FrameGrid grid = ZNFE_LayoutFrameGrid(m_Shape, w, h, margin, exact);
    // Stored before the checks below, so the half size is right even when no vertices can be
    // moved. The layout must then be repeated once an instance exists, as new vertices all lie at
    // the origin.
    m_HalfSize = {grid.HalfWidth, grid.HalfHeight, 0.0f};
    if (!m_Instance || m_Instance->GetKind() != kResourceKindCustom)
        return;
    XNode* node = static_cast<XCustomInstance*>(m_Instance.Get())->GetNode();
    if (node == nullptr || !node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        return;
    // BorderResourceBuild adds the shape to an empty root, which makes it child 0. Each class
    // check on the way down guards the static cast after it.
    XNode* first = static_cast<XInteriorNode*>(node)->GetChild(0);
    if (first == nullptr || !first->GetClass()->IsDerivedFrom(&XShape::sClass))
        return;
    auto* shape = static_cast<XShape*>(first);
    XContainer* geometry = shape->m_Geometry;
    if (geometry == nullptr || !geometry->GetClass()->IsDerivedFrom(&XGeoSet::sClass))
        return;
    auto* set = static_cast<XGeoSet*>(geometry);
    if (set->m_CoordSet == nullptr || !set->m_CoordSet->GetClass()->IsDerivedFrom(&XCoord3fSet::sClass))
        return;
    auto* coords = static_cast<XCoord3fSet*>(set->m_CoordSet);
    const uint32_t count = ZNFE_FrameVertexCount(m_Shape);
    // A shape of another frame kind (a resource under the wrong name) is left as it is.
    if (coords->m_Coord.GetCount() != count)
        return;
    XVector3* at = coords->m_Coord.Edit(count);
    for (uint32_t v = 0; v < count; ++v) {
        uint32_t column = 0;
        uint32_t row = 0;
        ZNFE_FrameVertexPoint(m_Shape, v, &column, &row);
        // Neighbouring cells hold their own copies of a shared grid point; the copies get the same
        // position, so no gap opens between cells.
        at[v] = {grid.X[column], grid.Y[row], 0.0f};
    }
    ZefMarkModified(coords);
    const XBoundBox box{{-grid.HalfWidth, -grid.HalfHeight, 0.0f}, {grid.HalfWidth, grid.HalfHeight, 0.0f}};
    set->m_BoundBox = box;
    shape->m_Bounds.FromBox(box);
    shape->m_BoundMode = kUpdateModeStatic;
    shape->SetFlags(shape->GetFlags() & ~0x01000000u);
    ZefMarkModified(set);
    ZefMarkModified(shape);
}

void ZNFE_ComPanelBorder::Layout(float w, float h, float, bool exact)
{
    // The HUD supplies both this grid and the builder of the mesh (HudComPanelBorderBuild in the
    // resource rows), so the two have to agree on the cells.
    const HudComPanelGrid grid = HudComPanelBorderGrid(w, h, exact);
    m_HalfSize = {grid.halfWidth, grid.halfHeight, 0.0f};
    HudBorderMeshPlace(m_Instance.Get(), grid.x.data(), uint32_t(grid.x.size()), grid.y.data(),
                       uint32_t(grid.y.size()));
}

const char* ZNFE_BorderResourceName(uint32_t type)
{
    return type < kZNFE_BorderTypeCount ? kBorderFrameResources[type] : nullptr;
}

std::unique_ptr<ZNFE_GfxHandle> ZNFE_CreateBorder(uint32_t type, SceneBinIndex bin)
{
    if (type == 0 || type >= kZNFE_BorderTypeCount)
        return nullptr;
    std::unique_ptr<ZNFE_GfxHandle> frame(BorderFramesMake(type, bin));
    // Type 46 shares its class with 40 and differs by this tint. It is chosen once, at creation: a
    // frame made before the game starts is not retinted here later. Without a flow service the
    // game counts as not running.
    if (frame && type == 46) {
        const FlowControlService* flow = FlowControlService::GetInstance();
        const bool inGame = flow != nullptr && flow->GetState() == kFlowInGame;
        frame->SetColour(255, 255, 255, inGame ? 128 : 240);
    }
    return frame;
}
