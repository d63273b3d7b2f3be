#pragma once
// XFlattenAction: simplifies a freshly loaded graph. Mode bit 1 bakes the matrix cores into the
// geometry (coordinates through the accumulated matrix, normals through its normal transform)
// and drops the baked cores from their groups; mode bit 0 dissolves nested interior nodes so
// that their children hang directly under the nearest group or bin selector. With both bits the
// baking runs first, as a walk of its own.
//
// A node below the root is never changed in place when one of its children or parts is
// replaced: it is copied first and the copy takes its place in the parent, so sub-graphs shared
// with other graphs stay as they were. The root itself is changed in place.
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/actions/XCloneAction.h"

#include <cstdint>
#include <vector>

class XInteriorNode;
class XNode;

class XFlattenAction : public XAction
{
    ZEF_DECLARE_CLASS(XFlattenAction, XAction, "{d78a0348-014d-41e7-b239-7b90d814ea01}")
public:
    static constexpr uint32_t kDissolveNodes = 0x1;
    static constexpr uint32_t kBakeMatrices = 0x2;

    ~XFlattenAction() override;

    // Baking first, then dissolving, when both mode bits are set.
    ZefResult Apply(XContainer* root) override;
    ZefResult PreApply(XContainer* root) override;
    ZefResult PostApply(XContainer* root) override;
    virtual ZefResult SetTarget(ZefObjectBase* target);
    virtual ZefObjectBase* GetTarget() const { return m_target; }
    virtual ZefResult SetFlattenMode(uint32_t bits);
    virtual uint32_t GetFlattenMode() const { return m_mode; }

    // Handlers.
    static ZefResult FlattenNothing(XAction* action, XContainer* container);
    static ZefResult FlattenInterior(XAction* action, XContainer* node);
    static ZefResult FlattenBinGroup(XAction* action, XContainer* node);
    static ZefResult FlattenGroup(XAction* action, XContainer* node);
    static ZefResult FlattenCore(XAction* action, XContainer* core);
    static ZefResult FlattenMatrix(XAction* action, XContainer* core);
    static ZefResult FlattenShape(XAction* action, XContainer* shape);
    static ZefResult FlattenGeoSet(XAction* action, XContainer* set);
    static ZefResult FlattenCoords(XAction* action, XContainer* set);
    static ZefResult FlattenNormals(XAction* action, XContainer* set);
    static ZefResult RefuseVertexSet(XAction* action, XContainer* set);

private:
    struct Collection
    {
        std::vector<ZefPtr<XNode>> Nodes;
        XInteriorNode* Owner;
    };

    ZefResult ProcessChildren(XInteriorNode* node, bool collect);
    void OpenCollection(XInteriorNode* owner);
    // Appends the collected nodes to the owner's Children, or to its copy when one was made.
    void CloseCollection(bool keep);
    // Visits one part and hands back what must take its place (null: the part stays).
    ZefResult VisitPart(XContainer* part, ZefPtr<XContainer>* replacement);
    // A copy of a single node, its references shared with the original.
    ZefPtr<XContainer> CopyOf(XContainer* container);
    bool MatrixIsIdentity() const;
    void SetCurrentMatrix(const XMatrix43& matrix);
    ZefResult RunOnce(XContainer* root);

    ZefObjectBase* m_target = nullptr;
    uint32_t m_mode = 0;
    XMatrix43 m_matrix = XMatrix43::Identity;
    XMatrix43 m_normalMatrix = XMatrix43::Identity;
    bool m_dissolved = false;
    bool m_matrixBaked = false;
    bool m_atRoot = false;
    ZefPtr<XContainer> m_replacement;
    std::vector<Collection> m_collections;
    ZefPtr<XCloneAction> m_clone;
};
