#pragma once
// The small actions the mesh descriptor runs over every mesh it prepares:
//  - XMeshLightingAction gives every simple and multi-texture shader without a lighting
//    attribute the shared one it holds;
//  - XMeshFogAction adds its fog to every simple shader that has no fog yet;
//  - XMeshCleanupAction marks geometry sets whose colours vary and drops what the mesh flags
//    say the renderer will not use: the colours of lit meshes (unless kept) and the normals of
//    unlit ones (unless kept or needed by an environment map).
#include "engine/resources/instances/XMeshResource.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

class XAttribute;
class XFog;

class XMeshLightingAction : public XAction
{
    ZEF_DECLARE_CLASS(XMeshLightingAction, XAction, "{ccd71602-338e-4bf5-a08e-3649afd4208f}")
public:
    ~XMeshLightingAction() override;

    // The lighting attribute to add (held).
    virtual ZefResult SetLighting(XAttribute* lighting);

    static ZefResult LightShader(XAction* action, XContainer* shader);

private:
    ZefPtr<XAttribute> m_lighting;
};

class XMeshFogAction : public XAction
{
    ZEF_DECLARE_CLASS(XMeshFogAction, XAction, "{10358aa5-a222-436b-b8dc-97cc3827aaff}")
public:
    ~XMeshFogAction() override;

    // The fog to add (held).
    virtual ZefResult SetFog(XFog* fog);

    static ZefResult FogShader(XAction* action, XContainer* shader);

private:
    ZefPtr<XFog> m_fog;
};

class XMeshCleanupAction : public XAction
{
    ZEF_DECLARE_CLASS(XMeshCleanupAction, XAction, "{0e0bf185-c27e-43ff-9f87-db4037c88884}")
public:
    // Marks a geometry set whose colour set is not constant (bit 0 of its internal flags).
    static constexpr uint8_t kVaryingColoursMark = XMeshResource::kVaryingColoursMark;

    ~XMeshCleanupAction() override;

    virtual ZefResult SetMeshFlags(uint16_t flags);

    static ZefResult VisitShape(XAction* action, XContainer* shape);
    static ZefResult VisitLighting(XAction* action, XContainer* lighting);
    static ZefResult VisitEnvironmentMap(XAction* action, XContainer* container);
    static ZefResult VisitGeoSet(XAction* action, XContainer* set);

private:
    uint16_t m_meshFlags = 0;
    bool m_lightingOffSeen = false;
    bool m_environmentMapSeen = false;
};
