#pragma once
// BomberGraphicEntity: the airstrike's helicopter ("BomberHelicopter"), drawn by the graphical
// spawning service as the bomber run's child when the run announces itself, and handed the run's
// start point and flight direction before it is added. Facing along the flight, it plays the run's
// begin clip and then, queued behind it, the end clip ("Bomber.Begin.AnimIndex",
// "Bomber.End.AnimIndex"): the clips carry the flight. Empty ("NULL") models ride its "rear_rotor",
// "top_rotor" and "Chopper" nodes; its light hangs on the "Chopper" one, two "Bomber" rotor sounds
// follow the rotors, and the trail effect named by "Bomber.EffectName" streams from "trail1" and
// "trail2". The run is framed as a cut-scene ("EFMV.Start" to "EFMV.End"). It writes its task id to
// "Bomber.Mesh" (0 without a model), by which the run looks through the helicopter's camera, and
// removes itself when the end clip is over. It never writes logic state; without a display it has
// no model and lasts as long as the run.
#include "code/brantle/weapons/graphics/WeaponSceneCamera.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class BomberGraphicEntity : public Entity, public WeaponSceneCameraSource
{
    ZEF_DECLARE_CLASS(BomberGraphicEntity, Entity, "{1517EC87-8270-4B16-9287-5963A3D8C92A}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Given by the creator before the entity is added.
    void SetUp(const XVector3& start, const XVector3& direction);
    bool IsSetUp() const { return m_SetUp; }

    static constexpr int kNodeCount = 3;
    static const char* NodeName(int index);

    XGraphicalInstanceCore* GetModel() const { return m_Mesh.Get(); }
    XGraphicalInstanceCore* GetSceneCameraModel() override { return m_Mesh.Get(); }
    XGraphicalInstanceCore* GetNodeModel(int index) const;
    const XVector3& GetStartPoint() const { return m_Start; }
    const XVector3& GetDirection() const { return m_Direction; }
    float GetHeading() const { return m_Heading; }
    // The clips started (begin, end; "" when none) and the handle of the last.
    const char* GetClip(int index) const { return index >= 0 && index < 2 ? m_Clips[index] : ""; }
    int32_t GetClipHandle() const { return m_ClipHandle; }
    // The trail effects (0 when none started), the rotor sounds (0 without) and the light (0 without).
    int32_t GetTrail(int index) const { return index >= 0 && index < 2 ? m_Trails[index] : 0; }
    uint32_t GetSound(int index) const { return index >= 0 && index < 2 ? m_Sounds[index] : 0; }
    uint32_t GetLight() const { return m_Light; }

private:
    void Initialize();
    void Cleanup();
    void PlaceSounds();
    // The world position of a node of the model; false without the model or the node.
    bool NodePosition(const char* node, XVector3* position) const;

    ZefPtr<XGraphicalInstanceCore> m_Mesh;
    ZefPtr<XGraphicalInstanceCore> m_Nodes[kNodeCount];
    int32_t m_ClipHandle = -1;
    const char* m_Clips[2] = {"", ""};
    XVector3 m_Direction{0.0f, 0.0f, 1.0f};
    XVector3 m_Start{0.0f, 0.0f, 0.0f};
    float m_Heading = 0.0f;
    bool m_SetUp = false;
    int32_t m_Trails[2] = {0, 0};
    uint32_t m_Sounds[2] = {0, 0};
    uint32_t m_Light = 0;
};
