// The HUD graphic a cut-scene shows: one graphical instance of a resource, placed, animated and
// let go as the cut-scene's events ask. Installed for the whole program; without a graphical
// resource manager (a run without a display) nothing is made.
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"

namespace {

class CutSceneHudGraphic : public ZNCutSceneHud
{
public:
    ~CutSceneHudGraphic() { ZNSetCutSceneHud(nullptr); }

    void Show(const char* graphic, float x, float y) override
    {
        if (ZefSucceeded(ZNSetGraphicalInstance(graphic, &m_Graphic, kDefaultSceneBin, kResourceKindMesh)))
            (void)m_Graphic->SetPosition(x, y, 0.0f, true); // a placement refused leaves it where it was made
    }
    void Animate(const char* clip, bool loop, bool queue) override
    {
        XMeshInstance* mesh = ZNInstanceAs<XMeshInstance>(m_Graphic);
        if (mesh == nullptr)
            return;
        if (!queue)
            (void)mesh->StopAnim(-1); // every running clip
        int32_t handle = -1;
        (void)mesh->PlayAnim(clip, &handle, 1.0f, 0.0f, 0.0f, loop, false); // an unknown clip plays nothing
    }
    void Hide() override { m_Graphic = nullptr; }

private:
    GraphicalInstanceHolder m_Graphic;
};

CutSceneHudGraphic gCutSceneHudGraphic;

struct CutSceneHudGraphicInstaller
{
    CutSceneHudGraphicInstaller() { ZNSetCutSceneHud(&gCutSceneHudGraphic); }
} gCutSceneHudGraphicInstaller;

} // namespace
