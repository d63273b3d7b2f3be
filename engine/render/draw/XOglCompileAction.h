#pragma once
// XOglCompileAction: records the geometry under shapes into OpenGL display lists, once per
// geometry, and ties each list to its geometry through the API resource manager; the draw action
// then calls the list instead of sending the arrays.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

class XOglApiResourceManager;
class XOglDrawAction;

class XOglCompileAction : public XAction
{
    ZEF_DECLARE_CLASS(XOglCompileAction, XAction, "{42E5EBB1-E492-4F07-B3B3-F530BC089711}")
public:
    XOglCompileAction();
    ~XOglCompileAction() override;

    ZefResult PreApply(XContainer* root) override;
    virtual ZefResult SetTarget(XUnknown* target);
    virtual XUnknown* GetTarget();
    virtual ZefResult SetCompileShapes(uint8_t on);
    virtual uint8_t GetCompileShapes();
    virtual ZefResult SetOption(uint8_t option);
    virtual uint8_t GetOption();
    // The draw action that draws into the lists (held).
    virtual ZefResult SetDrawAction(XOglDrawAction* drawAction);
    virtual XOglDrawAction* GetDrawAction();

    static ZefResult CompileShape(XAction* action, XContainer* shape);
    static ZefResult CompileGeometry(XAction* action, XContainer* geometry);

private:
    XOglApiResourceManager* m_apiResources = nullptr;
    ZefPtr<XOglDrawAction> m_drawAction;
    XUnknown* m_target = nullptr;
    uint8_t m_option = 0;
    uint8_t m_compileShapes = 1;
};
