/*
 * Turns a template and a pose into a placed piece with oriented boxes in generator coordinates.
 * The constructor builds the boxes and lends plain pointers to them to the generator's parallel
 * lists, while the placement keeps ownership. Entries must therefore leave those lists, through
 * RemoveBoxesFrom or by clearing, before the boxes are rebuilt or the placement is destroyed if
 * the lists are to be used again.
 */
#include "code/brantle/land/generators/TemplatePlacement.h"

#include "code/brantle/land/LandGeometry.h"

#include <algorithm>

namespace {

// A bound box's stored size is a fraction of its half extent.
constexpr float kPlacementBoxExtent = 2.3809526f;

// Multiplies a row vector by the matrix, so in a product of rotations the left one acts first.
XVector3 PlacementRowTimes(const XVector3& v, const XMatrix3& m)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

} // namespace

TemplatePlacement::TemplatePlacement(ZNTemplate* tmpl, const XVector3& position, const XVector3& orientation,
                                     const char* name, PlacementBoxLists* lists)
    : m_Template(tmpl), m_Position(position), m_Orientation(orientation), m_Name(name != nullptr ? name : "")
{
    // Without a template the placement stays valid but empty: number 0, no boxes and nothing added
    // to the lists.
    if (tmpl == nullptr)
        return;
    m_TemplateNumber = tmpl->m_Complexity;
    BuildBoundBoxes();
    if (lists != nullptr)
        for (const std::unique_ptr<OrientedBox>& box : m_Boxes) {
            lists->Boxes.push_back(box.get());
            lists->Owners.push_back(this);
        }
}

TemplatePlacement::~TemplatePlacement()
{
    // Setting null takes the model out of its parent, so a destroyed placement leaves no model in
    // the preview.
    SetPreviewInstance(nullptr);
}

void TemplatePlacement::SetPreviewInstance(XGraphicalInstanceCore* instance)
{
    // The old model leaves the preview it hangs under; the preview keeps no pointer to it.
    if (m_PreviewInstance && m_PreviewInstance.Get() != instance)
        if (XGraphicalInstanceCore* parent = m_PreviewInstance->GetParent())
            (void)parent->DetachChild(m_PreviewInstance.Get()); // found as its child: cannot fail
    m_PreviewInstance = ZefPtr<XGraphicalInstanceCore>(instance);
}

XMatrix3 TemplatePlacement::GetRotation() const
{
    return RotationFromOrientation(m_Orientation);
}

uint32_t TemplatePlacement::BuildBoundBoxes()
{
    m_Boxes.clear();
    if (!m_Template)
        return 0;
    const XMatrix3 r = GetRotation();
    const auto& bounds = m_Template->m_Bounds;
    for (uint32_t i = 0; i < bounds.GetCount(); ++i) {
        const ZNLumpBoundBox* b = bounds[i];
        // Null entries are skipped, so a box's index can differ from the index of its bound.
        if (b == nullptr)
            continue;
        XMatrix3 axes;
        // The bound's own rotation comes first and the piece's second; swapped, a tilted box would
        // point the wrong way.
        axes.Multiply(RotationFromOrientation(b->m_Orientation), r);
        auto box = std::make_unique<OrientedBox>();
        for (int k = 0; k < 3; ++k)
            box->Axis[k] = {axes.m[k][0], axes.m[k][1], axes.m[k][2]};
        box->Centre = PlacementRowTimes(b->m_Position, r) + m_Position;
        // A stored size of 0.42 gives a half extent of about 1.
        box->Half[0] = b->m_Size.x * kPlacementBoxExtent;
        box->Half[1] = b->m_Size.y * kPlacementBoxExtent;
        box->Half[2] = b->m_Size.z * kPlacementBoxExtent;
        m_Boxes.push_back(std::move(box));
    }
    return uint32_t(m_Boxes.size());
}

void TemplatePlacement::RemoveBoxesFrom(PlacementBoxLists* lists) const
{
    // Walking from the back keeps the indices still to be visited valid after an erase, and both
    // lists lose the same index to stay parallel.
    for (size_t i = lists->Owners.size(); i-- > 0;)
        if (lists->Owners[i] == this) {
            lists->Owners.erase(lists->Owners.begin() + std::ptrdiff_t(i));
            lists->Boxes.erase(lists->Boxes.begin() + std::ptrdiff_t(i));
        }
}
