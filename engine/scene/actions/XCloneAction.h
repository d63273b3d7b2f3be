#pragma once
// XCloneAction: copies a graph. The mode, a list of always-shared classes and an optional
// filter decide which containers are copied and which the copy shares with the source; every
// source container is copied at most once, so sub-graphs shared in the source stay shared in
// the copy, and a graph that loops back onto itself is copied as a loop.
//
//   clone->SetCloneMode(XCloneAction::kCloneNodes);
//   clone->AddSharedClass(&XImage::sClass);
//   clone->Apply(root);
//   XContainer* copy = clone->GetResult();   // held by the action until the next Apply
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>
#include <map>
#include <vector>

class XField;

// Decides a container's fate: wouldCopy is what the mode and the shared classes say; true copies.
using XCloneFilter = bool (*)(XContainer* container, bool wouldCopy, uint32_t userValue);

class XCloneAction : public XAction
{
    ZEF_DECLARE_CLASS(XCloneAction, XAction, "{c18cba5d-3b17-4595-8b9a-e48191c5aae5}")
public:
    static constexpr uint32_t kCloneRoot = 0;  // only the root container
    static constexpr uint32_t kCloneNodes = 1; // interior nodes and cores; everything else shared
    static constexpr uint32_t kCloneAll = 2;   // everything (and any higher value)

    ~XCloneAction() override;

    virtual ZefResult SetTarget(ZefObjectBase* target);
    virtual ZefObjectBase* GetTarget() const { return m_target; }
    virtual ZefResult SetCloneMode(uint32_t mode);
    virtual uint32_t GetCloneMode() const { return m_mode; }
    // The copy of the last container handled (after Apply, of the root), or the container itself
    // when it was shared. Not AddRef'ed.
    virtual XContainer* GetResult() const { return m_result.Get(); }
    virtual ZefResult AddSharedClass(ZefClass* cls);
    virtual ZefResult SetCloneFilter(XCloneFilter filter, uint32_t userValue);
    virtual ZefResult ClearSharedClasses();
    // A copy that cannot be made whole (a graph nested too deep, memory) fails with no result
    // rather than handing out a copy that shares part of the source.
    ZefResult Apply(XContainer* root) override;
    ZefResult PreApply(XContainer* root) override;
    ZefResult PostApply(XContainer* root) override;

    // The handler of every container class.
    static ZefResult CloneContainer(XAction* action, XContainer* container);

private:
    bool ShouldCopy(XContainer* container);
    // The value the copy's reference to element takes: its copy, or element itself.
    XContainer* Substitute(XContainer* element);
    void CloneReferences(XContainer* copy);
    void CloneArrayField(XContainer* copy, const XField* field);
    void CloneSingleField(XContainer* copy, const XField* field);

    ZefObjectBase* m_target = nullptr;
    uint32_t m_mode = kCloneRoot;
    ZefPtr<XContainer> m_result;
    XCloneFilter m_filter = nullptr;
    uint32_t m_filterValue = 0;
    std::vector<ZefClass*> m_sharedClasses;
    bool m_atRoot = false;
    // The first failure of a visit below the root, which the root's visit answers.
    ZefResult m_failure = S_OK;
    // Source to copy, both held while the walk runs.
    std::map<XContainer*, ZefPtr<XContainer>> m_copies;
};
