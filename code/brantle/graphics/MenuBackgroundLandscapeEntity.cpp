/*
 * On initialise it points the sky and water data values at front-end resources and adds a sky box
 * and a water plane as children; after that each Update places three cameras on a circle. The
 * values are written before the children are made, so they are in place when those start. The view
 * is computed from the time alone, so nothing accumulates between frames and the same time gives
 * the same view.
 */
#include "code/brantle/graphics/MenuBackgroundLandscapeEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/graphics/SkyBoxEntity.h"
#include "code/brantle/graphics/WaterPlaneGraphicEntity.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/scene/display/XCamera.h"

ZEF_IMPLEMENT_CLASS(MenuBackgroundLandscapeEntity, Entity)

namespace {

constexpr float kMenuOrbitTwoPi = 6.28318531f;
constexpr float kMenuOrbitRadius = 120.0f;
constexpr float kMenuOrbitHeight = 80.0f;
constexpr float kMenuTargetRadius = 240.0f;
constexpr float kMenuTargetHeight = 92.0f;

// Gives null for an empty holder and for an object of another class, so Update skips that camera
// and still moves the others.
XCamera* MenuBackgroundCamera(const ZefPtr<XUnknown>& held)
{
    auto* object = static_cast<ZefObjectBase*>(held.Get());
    return object != nullptr && object->GetClass()->IsDerivedFrom(&XCamera::sClass) ? static_cast<XCamera*>(object)
                                                                                    : nullptr;
}

// A failure is logged but not reported to the caller, so the menu runs on with whatever could be
// added.
void MenuBackgroundAddChild(BaseTask* parent, ZefClass& cls, const char* what)
{
    ZefPtr<BaseTask> child(static_cast<BaseTask*>(cls.CreateInstance()));
    if (!child || ZNAddChildEntity(parent, child.Get()) == kNoTask)
        *ZefGetLogStream(kZefLogGameSet, kZefLogWarning)
            << "MenuBackgroundLandscapeEntity: the " << what << " could not be added\n";
}

} // namespace

void MenuBackgroundLandscapeEntity::OrbitAt(uint32_t timeMs, float* angle, XVector3* position, XVector3* target)
{
    // The modulo runs on integers first and keeps the value under 300000, which a float holds
    // exactly; a large raw time would lose milliseconds. At 75000 ms the angle is 1.5708, the
    // camera stands at (0, 80, 120) and looks at (0, 92, 240), outward from the centre and
    // slightly up.
    const float a = float(timeMs % kOrbitMs) * kMenuOrbitTwoPi / float(kOrbitMs);
    float sine = 0.0f;
    float cosine = 1.0f;
    ZefDetSinCos(a, sine, cosine);
    *angle = a;
    *position = XVector3{kMenuOrbitRadius * cosine, kMenuOrbitHeight, kMenuOrbitRadius * sine};
    *target = XVector3{kMenuTargetRadius * cosine, kMenuTargetHeight, kMenuTargetRadius * sine};
}

ZefResult MenuBackgroundLandscapeEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        SetUp();
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

void MenuBackgroundLandscapeEntity::SetUp()
{
    // Banks without one of these values show the menu without that part of the scene.
    (void)ZNSetDataString("Land.SkyBoxResource", "FRONTEND.Sky");
    (void)ZNSetDataString("Water.TweakName", "FE.Water");
    (void)ZNSetDataFloat("Water.Level", -100.0f);
    (void)ZNSetDataString("Land.WaterResource", "FE.WaterResource");
    (void)ZNSetDataString("Land.WaterOffsetResource", "FE.WaterOffsetResource");
    MenuBackgroundAddChild(this, SkyBoxEntity::sClass, "sky");
    MenuBackgroundAddChild(this, WaterPlaneGraphicEntity::sClass, "water");
}

int32_t MenuBackgroundLandscapeEntity::Update(uint32_t timeMs)
{
    XVector3 position;
    XVector3 target;
    OrbitAt(timeMs, &m_Angle, &position, &target);
    (void)ZNSetDataFloat("Water.Level", 0.0f); // banks without the level: the water keeps its own
    if (AppData* data = ZNPeekAppData()) {
        // The overlay layers' camera (the second) stays where the menus put it.
        for (const ZefPtr<XUnknown>* held : {&data->WorldCamera, &data->BackdropCamera, &data->SkyCamera})
            if (XCamera* camera = MenuBackgroundCamera(*held)) {
                (void)camera->SetPosition(position); // vectors: no failure of their own
                (void)camera->SetTarget(target);
            }
    }
    // Sent after the cameras have moved, so listeners see this frame's view.
    static MessageNameHandle s_MenuCameraUpdated("Camera.HasUpdated", MessageNameHandle::kStatic);
    (void)ZNBroadcastMessage<TaskMessage>(s_MenuCameraUpdated); // nobody to tell without the registry
    return kTaskEveryFrame;
}
