/*
 * Registers the fields shared by the scene nodes: bounds, bound mode and name. The defaults agree
 * with what the constructor and member initialisers set up.
 */
#include "engine/scene/graph/XNode.h"

#include "engine/runtime/described/XValueType.h"

namespace {
// Names stand in the order of the UpdateMode values, so kUpdateModeIgnore (2) is entry 2; a new
// mode needs its name at the matching place, before the closing null.
const char* const kUpdateModeNames[] = {"kUpdateModeStatic", "kUpdateModeDynamic", "kUpdateModeIgnore", nullptr};
const XFieldMetadata kBoundsMetadata[] = {{"Description", "Bounding volume for this node (including children)"},
                                          {nullptr, nullptr}};
const XFieldMetadata kBoundModeMetadata[] = {{"Description", "Bounding volume update mode"}, {nullptr, nullptr}};
} // namespace

const XEnumInfo XNode::kUpdateModeEnum = {"UpdateMode", 0, kUpdateModeNames};

ZEF_IMPLEMENT_CLASS(XNode, XContainer, .Schema = true)

ZefResult XNode::Schema(XContainerClass* cls)
{
    // The default is the empty sphere, not a zero-radius one at the origin, which would count as a
    // point.
    XBoundSphere empty;
    empty.SetEmpty();
    if (XField* f = cls->Add(ZEF_FIELD_EX(XNode, m_Bounds, "Bounds", XVT_BoundSphere, 0, nullptr, kBoundsMetadata)))
        f->SetDefault(&empty);
    cls->Add(ZEF_FIELD_EX(XNode, m_BoundMode, "BoundMode", XVT_Enum, 0, &kUpdateModeEnum, kBoundModeMetadata),
             kUpdateModeDynamic);
    cls->Add(ZEF_FIELD(XNode, m_Name, "Name", XVT_String));
    return cls->FinishSchema();
}
