#pragma once
// XDisplayList: the cull-sort's output, the containers to draw in order (shapes, matrix
// entries and the like). The entries are plain pointers: the list lives only for one frame,
// while the graph it was made from holds the containers.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneClass.h"

struct XDisplayListEntry
{
    XContainer* Container;
};
static_assert(sizeof(XDisplayListEntry) == sizeof(void*));

class XDisplayList : public XContainer
{
    ZEF_DECLARE_CLASS(XDisplayList, XContainer, "{79cfc642-e57f-469b-8c47-8a7ea890a8ee}")
public:
    MFieldArray<XDisplayListEntry> m_Children;

    uint32_t GetCount() const { return m_Children.GetCount(); }
    XContainer* GetEntry(uint32_t index) const
    {
        return index < m_Children.GetCount() ? m_Children[index].Container : nullptr;
    }
    ZefResult Append(XContainer* container);
};
