#pragma once
// XGatherSceneAction: records every scene camera, light and proxy of a graph in an XScene,
// with the path of matrix cores from the root down to it. Shapes are not entered.
//
// The scene keys its entries by a 32-bit root value; the action hands out one value per root
// it has gathered (the first root 1, the next 2, ...), so that entries of different roots stay
// apart without squeezing addresses into 32 bits.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>
#include <map>
#include <vector>

class XMatrix;
class XScene;

class XGatherSceneAction : public XAction
{
    ZEF_DECLARE_CLASS(XGatherSceneAction, XAction, "{23da5aac-ea78-4444-aa77-a9f619623b0d}")
public:
    ~XGatherSceneAction() override;

    // Empties the path and takes the root value of this root.
    ZefResult PreApply(XContainer* root) override;
    // The scene that receives the entries (held).
    virtual ZefResult SetScene(XScene* scene);
    virtual XScene* GetScene() const { return m_scene.Get(); }

    // The value entries of this root carry in the scene (0 for a root never gathered).
    uint32_t GetRootValue(XContainer* root) const;

    static ZefResult GatherMatrix(XAction* action, XContainer* core);
    static ZefResult GatherCamera(XAction* action, XContainer* node);
    static ZefResult GatherLight(XAction* action, XContainer* node);
    static ZefResult GatherProxy(XAction* action, XContainer* node);
    static ZefResult SkipShape(XAction* action, XContainer* node);

private:
    ZefResult Record(int kind, XContainer* node);

    ZefPtr<XScene> m_scene;
    uint32_t m_rootValue = 0;
    std::vector<XMatrix*> m_path;
    std::map<const XContainer*, uint32_t> m_rootValues;
};
