#pragma once
// XRodUvozoAction: writes a scene graph as a Graphviz graph (DOT): a box or ellipse per node,
// edges from parents to children, each group's core beside it, reference arrays as small
// junction circles named after their field, and on every node a link to its debug page.
//
//   ZefPtr<XRodUvozoAction> draw(...);
//   draw->SetTarget(stream);
//   draw->Apply(root); // "strict digraph G {" ... "}"
//
// Node ids are "_" and the address. Every text taken from data (names, resource names) is
// written as a DOT string with quotes and backslashes escaped and control characters and
// non-ASCII bytes replaced, so the output is always accepted by `dot`. A node reached a second
// time (a shared subgraph, or a loop in damaged data) gets its edge but is not written again.
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

class XRodUvozoAction : public XAction
{
    ZEF_DECLARE_CLASS(XRodUvozoAction, XAction, "{d97d3a7c-fb1a-44f6-bd0a-065e551fcdfa}")
public:
    // Longest node label; longer ones keep their first kLabelKeep characters and "...".
    static constexpr size_t kMaxLabel = 61;
    static constexpr size_t kLabelKeep = 58;

    virtual ZefResult SetTarget(XStream* output);
    virtual XStream* GetTarget() const { return m_target.Get(); }

    ZefResult PreApply(XContainer* container) override;
    ZefResult PostApply(XContainer* container) override;

    // Handlers.
    static ZefResult DrawLeafNode(XAction* action, XContainer* container);
    static ZefResult DrawShape(XAction* action, XContainer* container);
    static ZefResult DrawInteriorNode(XAction* action, XContainer* container);
    static ZefResult DrawGroup(XAction* action, XContainer* container);
    static ZefResult DrawCore(XAction* action, XContainer* container);
    static ZefResult DrawMultiTexCoordSet(XAction* action, XContainer* container);
    static ZefResult DrawContainer(XAction* action, XContainer* container);

    // text as a DOT string, quotes included (for tests and the pages).
    static std::string DotString(const char* text);

private:
    void Line(const std::string& text);
    std::string EdgePrefix() const;
    // The first visit writes the edge and returns true; a later one writes only the edge.
    bool FirstVisit(XContainer* container, const std::string& id);
    ZefResult Visit(XContainer* container);
    ZefResult VisitChildren(XContainer* container, const std::string& id);
    ZefResult FollowField(XContainer* container, const std::string& id, uint32_t fieldIndex);

    ZefPtr<XStream> m_target;
    std::vector<std::string> m_parentStack;
    std::unordered_set<const void*> m_written;
};
