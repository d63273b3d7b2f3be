#include "code/brantle/weapons/FloodLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(FloodLogicEntity, LogicEntity)

namespace {

MessageNameHandle gFloodCutCamera("Flood.CutCamera", MessageNameHandle::kStatic);
MessageNameHandle gFloodDeleteEffect("Particle.DelGraphicalEmitter", MessageNameHandle::kStatic);

// The storm gathers this high above the highest land, the camera looks at a point lower down
// and stands lower still, at least this far out from the centre.
constexpr float kFloodStormHeight = 800.0f;
constexpr float kFloodCameraTargetHeight = 450.0f;
constexpr float kFloodCameraHeight = 250.0f;
constexpr float kFloodCameraMinDistance = 3000.0f;

uint32_t FloodCreateEffect(const char* name, const XVector3& position, TaskId owner)
{
    ZNParticleEffects* effects = ZNGetParticleEffects();
    return effects != nullptr ? effects->CreateParticleEffect(position, name, owner) : 0u;
}

} // namespace

ZefResult FloodLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        CleanUp();
    else if (ZNIsInterestMessage(message, m_StartRainInterest))
        StartRain();
    else if (ZNIsInterestMessage(message, m_StopRainInterest))
        StopRain();
    else if (ZNIsInterestMessage(message, m_DoFloodInterest))
        DoFlood();
    else if (ZNIsInterestMessage(message, m_CutCameraInterest))
        CutCamera();
    return LogicEntity::HandleMessage(message);
}

void FloodLogicEntity::Initialise()
{
    // An unknown name is logged once; the flood then only answers direct calls.
    (void)ZNRegisterInterest(this, "Flood.StartRain", &m_StartRainInterest);
    (void)ZNRegisterInterest(this, "Flood.StopRain", &m_StopRainInterest);
    (void)ZNRegisterInterest(this, "Flood.DoFlood", &m_DoFloodInterest);
    (void)ZNRegisterInterest(this, "Flood.CutCamera", &m_CutCameraInterest);
    m_WaterRise = WeaponDataFloat("Flood.Delta", 0.0f);
    if (!std::isfinite(m_WaterRise)) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "FloodLogicEntity: \"Flood.Delta\" is no number; no rise\n";
        m_WaterRise = 0.0f;
    }
    WriteRetreatTime(0);
}

void FloodLogicEntity::CleanUp()
{
    StopRain();
    if (m_CameraCutRelay != 0) {
        CancelRelayedWeaponMessage(m_CameraCutRelay);
        m_CameraCutRelay = 0;
    }
    m_StartRainInterest.Reset();
    m_StopRainInterest.Reset();
    m_DoFloodInterest.Reset();
    m_CutCameraInterest.Reset();
}

void FloodLogicEntity::StartRain()
{
    XVector3 centre{0.0f, 0.0f, 0.0f};
    (void)ZNGetDataVector("Land.Center", &centre); // no land published: the origin
    const float top = WeaponDataFloat("Land.MaxHeight", 0.0f);
    const float radius = WeaponDataFloat("Land.Radius", 0.0f);
    const XVector3 storm{centre.x, top + kFloodStormHeight, centre.z};
    m_CameraTarget = XVector3{centre.x, top + kFloodCameraTargetHeight, centre.z};
    m_CameraPosition = XVector3{centre.x, top + kFloodCameraHeight,
                                centre.z + (radius > kFloodCameraMinDistance ? radius : kFloodCameraMinDistance)};
    StopRain(); // a second start replaces the rain rather than losing it
    m_RainEffect = FloodCreateEffect("ZNP_RainFall", storm, kNoTask);
    (void)FloodCreateEffect("ZNP_StormCloud", storm, kNoTask); // the cloud outlives the flood
    // A second start drops the cut still pending from the first, so that one handle is held.
    if (m_CameraCutRelay != 0)
        CancelRelayedWeaponMessage(m_CameraCutRelay);
    m_CameraCutRelay = RelayWeaponMessage(gFloodCutCamera, WeaponNow() + kCameraCutDelayMs);
}

void FloodLogicEntity::StopRain()
{
    // Removed once: the id may be handed to another effect afterwards.
    if (m_RainEffect != 0)
        PostWeaponInt(gFloodDeleteEffect, static_cast<int32_t>(m_RainEffect));
    m_RainEffect = 0;
}

void FloodLogicEntity::DoFlood()
{
    float level = 0.0f;
    if (ZefFailed(ZNGetDataFloat("Water.Level", &level)) ||
        ZefFailed(ZNSetDataFloat("Water.Level", level + m_WaterRise)))
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "FloodLogicEntity: no \"Water.Level\"; the water stays\n";
    GetWeaponWorld().StopEntityCamera();
}

void FloodLogicEntity::CutCamera()
{
    m_CameraCutRelay = 0;
    GetWeaponWorld().StartSimpleCamera("FloodCamera", GetTaskId());
}
