/*
 * Draws the front end's pictures through the graphical resource manager and plays the clips of the
 * divide mesh. One object is both the FrontEndScene that FrontEndService calls and the ClipPlayer
 * that FrontEndDivide drives, so the player must be dropped before the scene is destroyed. Lights
 * are made on first request and kept by bin key; BuildDivide gets its own light the same way. A
 * picture that cannot be made leaves an empty holder, which later methods test before use.
 */
#include "code/brantle/flow/FrontEndGraphic.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <vector>

namespace {

constexpr const char* kFrontEndGraphicLightName = "FrontendMeshLight";

// An instance of the named resource, whatever its kind; empty when there is none.
GraphicalInstanceHolder FrontEndGraphicInstance(const char* name, SceneBinIndex bin)
{
    // The name is looked up first, so a resource the data lacks gives an empty holder without an
    // attempt to create it.
    GraphicalInstanceHolder made;
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    if (manager == nullptr || manager->FindResource(name) == nullptr)
        return made;
    if (ZefFailed(manager->CreateInstance(name, made.Put(), bin, false)))
        made.Reset();
    return made;
}

class FrontEndGraphicScene final : public FrontEndScene, public FrontEndDivide::ClipPlayer
{
public:
    // The clip is stopped and the lights are taken out of the manager in the body, because the
    // members it needs for that are let go right after it.
    ~FrontEndGraphicScene() override
    {
        if (m_Divide && m_Clip >= 0)
            (void)ZNInstanceAs<XMeshInstance>(m_Divide)->StopAnim(m_Clip); // a finished clip is gone already
        XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
        for (const MeshLight& light : m_Lights)
            if (manager != nullptr && light.Registered)
                (void)manager->RemoveLight(light.Key, kFrontEndGraphicLightName, false); // gone with its bin
    }

    void ShowBackdrop(uint32_t menuSceneBin) override
    {
        // The bin is relative to the menu's: FrontEndService passes 3 outside a match, giving 30,
        // and 0 during one, giving 27.
        m_Backdrop = FrontEndGraphicInstance("FE.Menu.Backdrop", SceneBinIndex(menuSceneBin + 27));
        if (m_Backdrop)
            (void)m_Backdrop->SetScale(320.0f, 240.0f, 0.0f, false); // refused: drawn at its own size
    }

    void SetLightDirection(const XVector3& direction) override { m_Direction = direction; }

    // One light serves a bin key: a second request finds the entry and returns the same pointer.
    // The direction is read when a light is made, so SetLightDirection does not turn lights that
    // exist already.
    XDirectionalLight* GetMeshLight(uint32_t key) override
    {
        for (const MeshLight& light : m_Lights)
            if (light.Key == key)
                return light.Light.Get();
        m_Direction.Normalise();
        // A zero or broken direction from the banks keeps the light pointing into the screen.
        const float length = m_Direction.Length();
        // Written as a negated range so that a length that is not a number, for which both
        // comparisons are false, also ends in the default direction.
        if (!(length > 0.5f && length < 1.5f))
            m_Direction = XVector3{0.0f, 0.0f, -1.0f};
        MeshLight entry;
        entry.Key = key;
        entry.Light =
            ZefPtr<XDirectionalLight>(static_cast<XDirectionalLight*>(XDirectionalLight::sClass.CreateInstance()));
        if (!entry.Light)
            return nullptr;
        XDirectionalLight* light = entry.Light.Get();
        light->m_Enable = true;
        (void)ZNGetDataVector("ZNFE.AmbientColour", &light->m_AmbientColor); // missing: the light's own
        (void)ZNGetDataVector("ZNFE.DiffuseColour", &light->m_DiffuseColor); // as above
        light->m_Direction = m_Direction;
        // Registered stays false without a manager or when AddLight gives null; the light is still
        // kept and returned, and the destructor skips its removal.
        if (XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager())
            entry.Registered = manager->AddLight(key, kFrontEndGraphicLightName, light) != nullptr;
        m_Lights.push_back(entry);
        return light;
    }

    FrontEndDivide::ClipPlayer* BuildDivide() override
    {
        // The quads take bins 30 and 32, on either side of the mesh in bin 31, which is also the
        // key of the mesh's light.
        static const SceneBinIndex kQuadBins[2] = {30, 32};
        for (int i = 0; i < 2; ++i) {
            m_Quads[i] = FrontEndGraphicInstance("ZNFE.ZBuffer", kQuadBins[i]);
            if (!m_Quads[i])
                continue;
            (void)m_Quads[i]->SetPosition(0.0f, 0.0f, -1200.0f, false); // refused: the quad stays put
            (void)m_Quads[i]->SetScale(900.0f, 900.0f, 1.0f, false);    // as above
            // All but see-through: it clears the depth under the divide, not the picture.
            if (m_Quads[i]->GetKind() == kResourceKindBitmap)
                (void)ZNInstanceAs<XBitmapInstance>(m_Quads[i])->SetColor(ZefColor4ub{0, 0, 0, 1}); // as above
        }
        if (ZefFailed(ZNSetGraphicalInstance("ZN.Mesh.BlueDivide", &m_Divide, 31, kResourceKindMesh))) {
            // Data without the divide mesh is a plainer front end, not a fault.
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Failed to create Mesh : ZN.Mesh,BlueDivide\n";
            return nullptr;
        }
        auto* mesh = ZNInstanceAs<XMeshInstance>(m_Divide);
        (void)mesh->SetScale(1.0f, 1.0f, 1.0f, false); // refused: its own size
        if (XDirectionalLight* light = GetMeshLight(31))
            (void)mesh->AddLight(light);                     // refused: drawn unlit
        (void)mesh->SetPosition(-5.0f, 0.0f, -10.0f, false); // refused: at the origin
        return this;
    }

    bool Play(const char* clip) override
    {
        if (!m_Divide)
            return false;
        int32_t handle = -1;
        if (ZefFailed(ZNInstanceAs<XMeshInstance>(m_Divide)->PlayAnim(clip, &handle, 1.0f, 0.0f, 0.0f, false, false)))
            return false;
        // The handle is stored after a successful start, so a refused clip leaves the previous
        // handle in m_Clip.
        m_Clip = handle;
        return true;
    }
    void Stop() override
    {
        if (m_Divide && m_Clip >= 0)
            (void)ZNInstanceAs<XMeshInstance>(m_Divide)->StopAnim(m_Clip); // a finished clip is gone already
        m_Clip = -1;
    }
    bool Finished() override
    {
        // No mesh or no started clip counts as finished, so a caller does not wait for a clip that
        // is not there.
        return !m_Divide || m_Clip < 0 || ZNInstanceAs<XMeshInstance>(m_Divide)->IsAnimFinished(m_Clip);
    }

private:
    struct MeshLight
    {
        uint32_t Key = 0;
        ZefPtr<XDirectionalLight> Light;
        bool Registered = false;
    };

    GraphicalInstanceHolder m_Backdrop;
    GraphicalInstanceHolder m_Quads[2];
    GraphicalInstanceHolder m_Divide;
    int32_t m_Clip = -1;
    XVector3 m_Direction{0.0f, 0.0f, -1.0f};
    std::vector<MeshLight> m_Lights;
};

} // namespace

std::unique_ptr<FrontEndScene> ZNMakeFrontEndGraphic()
{
    return std::make_unique<FrontEndGraphicScene>();
}
