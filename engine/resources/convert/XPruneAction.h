#pragma once
// XPruneAction: removes shapes without geometry from a graph, then the interior nodes that are
// left without children. One keep flag carries each handler's verdict back to the node above;
// a node or core with the precious mark is kept even when empty. The root itself is never
// removed: after Apply, GetKeep tells whether it would have been.
//
//   action->Apply(root);    // S_OK for a complete pass, the first failure otherwise
//   if (!action->GetKeep()) // nothing drawable is left under root
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

class XInteriorNode;

class XPruneAction : public XAction
{
    ZEF_DECLARE_CLASS(XPruneAction, XAction, "{1EEA48A8-FF7D-45C8-9532-0400602A2C77}")
public:
    ~XPruneAction() override;

    ZefResult Apply(XContainer* container) override;
    ZefResult PreApply(XContainer* container) override;

    virtual ZefResult SetUserObject(ZefObjectBase* object);
    virtual ZefObjectBase* GetUserObject() const { return m_UserObject.Get(); }
    virtual ZefResult SetKeep(bool keep);
    virtual bool GetKeep() const { return m_Keep; }
    // Reserved for pruning options; none exist (E_NOTIMPL).
    virtual ZefResult SetOptions(uint32_t option, uint32_t value, void* data);

    static ZefResult VisitInterior(XAction* action, XContainer* node);
    static ZefResult VisitGroup(XAction* action, XContainer* group);
    static ZefResult VisitCore(XAction* action, XContainer* core);
    static ZefResult VisitShape(XAction* action, XContainer* shape);
    static ZefResult VisitOther(XAction* action, XContainer* container);

private:
    // Visits the node's children, removes those judged not worth keeping and sets the keep flag
    // for the node itself.
    ZefResult PruneChildren(XInteriorNode* node);

    ZefPtr<ZefObjectBase> m_UserObject;
    bool m_Keep = false;
};
