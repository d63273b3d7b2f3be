#pragma once
// The small actions a mesh instance runs over the graph it shows:
//  - XSelectorGroupsAction lists the groups whose core is a child selector (names beginning
//    with "$" are left out);
//  - XSetColourSetAction gives every geometry set one colour set and clears its mark of
//    varying colours;
//  - XSetFirstTextureAction makes one texture the first stage of every simple shader.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <vector>

class XColorSet;
class XGroup;
class XTextureStage;

class XSelectorGroupsAction : public XAction
{
    ZEF_DECLARE_CLASS(XSelectorGroupsAction, XAction, "{46ee8516-c716-4d56-b9d7-6306250b0e0a}")
public:
    ~XSelectorGroupsAction() override;

    // Starts a new list.
    ZefResult PreApply(XContainer* root) override;
    const std::vector<ZefPtr<XGroup>>& GetGroups() const { return m_groups; }
    void TakeGroups(std::vector<ZefPtr<XGroup>>* out) { out->swap(m_groups); }

    static ZefResult VisitGroup(XAction* action, XContainer* group);

private:
    std::vector<ZefPtr<XGroup>> m_groups;
};

class XSetColourSetAction : public XAction
{
    ZEF_DECLARE_CLASS(XSetColourSetAction, XAction, "{789b0c2a-6818-4734-8c60-9c55e1b02ae9}")
public:
    ~XSetColourSetAction() override;

    // The colour set to give (held).
    virtual ZefResult SetColourSet(XColorSet* colours);

    static ZefResult VisitGeoSet(XAction* action, XContainer* set);

private:
    ZefPtr<XColorSet> m_colours;
};

class XSetFirstTextureAction : public XAction
{
    ZEF_DECLARE_CLASS(XSetFirstTextureAction, XAction, "{eb2e0e69-628f-4131-9790-64a24f778252}")
public:
    ~XSetFirstTextureAction() override;

    // The texture to put first (held).
    virtual ZefResult SetTexture(XTextureStage* texture);

    static ZefResult VisitShader(XAction* action, XContainer* shader);

private:
    ZefPtr<XTextureStage> m_texture;
};
