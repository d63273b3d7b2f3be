#pragma once
// XToTriangleSetAction: replaces the triangle strips and fans of a graph's shapes by independent
// triangles (XTriangleSet) with expanded vertex arrays. Odd strip triangles keep the strip's
// vertex order. A set whose vertex arrays are of a kind the action cannot copy, or too short for
// its primitives, is left as it is (one log line).
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <vector>

class XGeoSet;

class XToTriangleSetAction : public XAction
{
    ZEF_DECLARE_CLASS(XToTriangleSetAction, XAction, "{98F2E7DD-2611-4A4B-91EA-C5F228EF154F}")
public:
    ~XToTriangleSetAction() override;

    virtual ZefResult SetUserObject(ZefObjectBase* object);
    virtual ZefObjectBase* GetUserObject() const { return m_UserObject.Get(); }

    static ZefResult VisitShape(XAction* action, XContainer* shape);
    static ZefResult ConvertStrips(XAction* action, XContainer* strips);
    static ZefResult ConvertFans(XAction* action, XContainer* fans);

private:
    // The triangle set of a source whose vertex list is given; null when it cannot be built.
    ZefResult BuildTriangles(XGeoSet* source, const std::vector<uint32_t>& vertices);

    ZefPtr<ZefObjectBase> m_UserObject;
    ZefPtr<XGeoSet> m_NewGeometry;
};
