#pragma once
// XBoundAction: computes bounding volumes bottom-up. Shapes take theirs from their geometry,
// geometry from its coordinates, groups and interior nodes from their children; a group with a
// matrix core carries its children's sphere into the parent's space. A node's BoundMode says
// whether its stored bound is trusted (static) or recomputed; the mode bits say which kinds of
// node turn static after one computation. Callers read the root's bound after Apply:
//
//   bound->Apply(root);
//   const XBoundSphere* sphere = bound->GetSphere();
#include "engine/runtime/math/XBoundBox.h"
#include "engine/runtime/math/XBoundSphere.h"
#include "engine/scene/actions/XAction.h"

struct XMatrix43;

class XBoundAction : public XAction
{
    ZEF_DECLARE_CLASS(XBoundAction, XAction, "{b496bae2-eb5a-4860-a297-17f785f42f54}")
public:
    // Mode bits: which nodes turn static once their bound is computed.
    static constexpr uint32_t kStaticGeometry = 0x1;
    static constexpr uint32_t kStaticShapes = 0x2;
    static constexpr uint32_t kStaticGroups = 0x8;

    XBoundAction();
    ~XBoundAction() override;

    ZefResult PreApply(XContainer* root) override;
    virtual ZefResult SetTarget(XContainer* target);
    virtual XContainer* GetTarget();
    virtual ZefResult SetMode(uint32_t flags);
    virtual uint32_t GetMode();
    virtual const XBoundSphere* GetSphere();
    // The sphere, and the box around it.
    virtual ZefResult SetSphere(const XBoundSphere& sphere);
    virtual const XBoundBox* GetBox();
    // The box, and the sphere around it.
    virtual ZefResult SetBox(const XBoundBox& box);
    // The sphere carried through a matrix; the box stays.
    virtual ZefResult SetTransformedSphere(const XBoundSphere& sphere, const XMatrix43& matrix);
    virtual ZefResult SetForce(bool on);

    bool IsForced() const { return m_force != 0; }
    void SetForcedNow(bool on) { m_force = on ? 1 : 0; }

    // Handlers (the class's method table).
    static ZefResult BoundInterior(XAction* action, XContainer* node);
    static ZefResult BoundGroup(XAction* action, XContainer* node);
    static ZefResult BoundCore(XAction* action, XContainer* core);
    static ZefResult BoundMatrixCore(XAction* action, XContainer* core);
    static ZefResult BoundShape(XAction* action, XContainer* node);
    static ZefResult BoundGeoSet(XAction* action, XContainer* geometry);
    static ZefResult BoundCoord3f(XAction* action, XContainer* set);
    static ZefResult BoundCoord4f(XAction* action, XContainer* set);
    static ZefResult BoundCoord3sScaled(XAction* action, XContainer* set);
    static ZefResult BoundCoord3sShifted(XAction* action, XContainer* set);
    static ZefResult BoundSkin(XAction* action, XContainer* node);

private:
    // The children's union, starting from the empty sphere (or the current one under force).
    ZefResult UnionOfChildren(class XInteriorNode* node, XBoundSphere* out);

    XContainer* m_target = nullptr;
    XBoundSphere m_sphere;
    XBoundBox m_box = XBoundBox::Empty;
    uint8_t m_forceSetting = 0;
    uint8_t m_force = 0;
    uint32_t m_mode = 0;
};
