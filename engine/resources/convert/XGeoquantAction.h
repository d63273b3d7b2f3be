#pragma once
// XGeoquantAction: replaces the float coordinates (and, in mode 4, normals) of a graph's geometry
// sets by 16-bit fixed-point sets that carry their decoding parameters:
//   mode 3: XCoord3sSet_4fScale, s / 32768 x the axis' extent (plus 1/8192);
//   mode 4: XCoord3sSet_1uScale, s / 2^FractionalBits, the largest power-of-two range that holds
//           the coordinates; normals XNormal3sSet_1uScale, s / 128;
//   mode 5: XCoord3psSet / XCoord4psSet, Origin + s x Scale per component.
// Any other mode changes nothing; skinned shapes are never quantised. Every conversion truncates
// toward zero and keeps the low 16 bits.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

class XCoordSet;
class XNormalSet;

class XGeoquantAction : public XAction
{
    ZEF_DECLARE_CLASS(XGeoquantAction, XAction, "{6B47B527-AC45-4CAC-8F5E-34F88B18DC88}")
public:
    static constexpr int32_t kModeScaled = 3;
    static constexpr int32_t kModeShifted = 4;
    static constexpr int32_t kModeOriginScale = 5;

    ~XGeoquantAction() override;

    ZefResult PreApply(XContainer* container) override;

    virtual ZefResult SetUserObject(ZefObjectBase* object);
    virtual ZefObjectBase* GetUserObject() const { return m_UserObject.Get(); }
    virtual ZefResult SetMode(int32_t mode);
    virtual int32_t GetMode() const { return m_Mode; }

    static ZefResult SkipSkinShape(XAction* action, XContainer* shape);
    static ZefResult VisitShape(XAction* action, XContainer* shape);
    static ZefResult QuantiseGeoSet(XAction* action, XContainer* geoSet);
    static ZefResult QuantiseCoord3f(XAction* action, XContainer* set);
    static ZefResult QuantiseCoord4f(XAction* action, XContainer* set);
    static ZefResult QuantiseNormal3f(XAction* action, XContainer* set);

private:
    ZefPtr<ZefObjectBase> m_UserObject;
    int32_t m_Mode = 0;
    ZefPtr<XCoordSet> m_NewCoordSet;
    ZefPtr<XNormalSet> m_NewNormalSet;
};
