#pragma once
// XCollisionData: collision spheres (centre and radius each) and collision geometries.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/game/XCollisionGeometry.h"

class XCollisionData : public XContainer
{
    ZEF_DECLARE_CLASS(XCollisionData, XContainer, "{a5b702b6-4871-4065-8252-01117916fc0c}")
public:
    // Reference arrays read from a file hold only objects of their classes.
    ZefResult Read(XObjectInputStream* stream) override;

    MFieldArray<XVector3> m_SphereCentres;
    MFieldArray<float> m_SphereRadii;
    MFieldRefArray<XCollisionGeometry> m_Geom;
};
