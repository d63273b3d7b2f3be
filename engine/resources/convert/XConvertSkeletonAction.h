#pragma once
// XConvertSkeletonAction: the skeleton step of the mesh preparation chain. Its handler table has
// no rows of its own, so Apply walks the graph with the default traversal and changes nothing;
// PreApply starts its working state afresh for every graph.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <map>
#include <vector>

class XConvertSkeletonAction : public XAction
{
    ZEF_DECLARE_CLASS(XConvertSkeletonAction, XAction, "{E21B9A3A-AE0E-4703-BB90-DAA613999FEF}")
public:
    ~XConvertSkeletonAction() override;

    ZefResult PreApply(XContainer* container) override;

    virtual ZefResult SetUserObject(ZefObjectBase* object);
    virtual ZefObjectBase* GetUserObject() const { return m_UserObject.Get(); }

    // Depth of the frame stack (1 after PreApply).
    size_t GetFrameDepth() const { return m_frames.size(); }

private:
    // The bones met below one node of the walk.
    using Frame = std::vector<const XContainer*>;

    ZefPtr<ZefObjectBase> m_UserObject;
    bool m_inSkeleton = false;
    bool m_changed = false;
    std::vector<Frame> m_frames;
    std::map<const XContainer*, uint32_t> m_boneNumbers;
};
