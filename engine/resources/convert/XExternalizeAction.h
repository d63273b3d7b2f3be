#pragma once
// XExternalizeAction: prepares a graph for storing apart from the resources it uses.
//   bit 0 (value 1, the default): externalise textures;
//   bit 1 (value 2): references already present let go of their resolved targets.
//
// The Texture field of this engine's texture maps holds images only (its readers and the draw
// code take it as one), so an image texture cannot be swapped for a named XExternalReference
// in place: with bit 0 set, a texture map that samples an image keeps its image, one log line
// names the image, and Apply reports E_NOTIMPL once the walk is done (shapes visit their shaders
// without passing a shader's status on, so the refusal is remembered here). With bit 0 clear
// the action visits the maps' textures like any other walk.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>

class XExternalizeAction : public XAction
{
    ZEF_DECLARE_CLASS(XExternalizeAction, XAction, "{00B181F4-3D1F-468E-9631-10BA63ACB78A}")
public:
    static constexpr uint32_t kModeTextures = 0x1;
    static constexpr uint32_t kModeDropTargets = 0x2;

    ~XExternalizeAction() override;

    ZefResult Apply(XContainer* container) override;

    virtual ZefResult SetUserObject(ZefObjectBase* object);
    virtual ZefObjectBase* GetUserObject() const { return m_UserObject.Get(); }
    virtual ZefResult SetMode(uint32_t flags);
    uint32_t GetMode() const { return m_Mode; }

    static ZefResult VisitReference(XAction* action, XContainer* reference);
    static ZefResult VisitTextureMap(XAction* action, XContainer* map);

private:
    ZefPtr<ZefObjectBase> m_UserObject;
    uint32_t m_Mode = kModeTextures;
    ZefResult m_refusal = S_OK; // the first texture refused in this Apply
};
