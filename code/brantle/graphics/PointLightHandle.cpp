/*
 * Gives an object access to one record in the lighting service's table, held as an index and the
 * generation it was made in. Operations resolve that pair afresh through HandleRecord, so no
 * record pointer is kept between calls. The setters only write to the record, while UpdateNow has
 * the service work on it at once.
 */
#include "code/brantle/graphics/PointLightHandle.h"

#include "code/brantle/graphics/LightRecord.h"
#include "code/brantle/graphics/LightingService.h"

#include <cmath>

namespace {

// A record counts only while the service exists and its generation is the stored one. Index 3 of
// generation 1 finds nothing once the service is at generation 2, even if slot 3 is in use again.
LightRecord* HandleRecord(uint16_t index, uint32_t generation)
{
    LightingService* service = LightingService::Get();
    if (service == nullptr || generation == 0 || generation != LightingService::GetGeneration())
        return nullptr;
    return service->GetRecord(index);
}

} // namespace

PointLightHandle::PointLightHandle(uint8_t sceneBin, bool ownLights)
{
    Create(sceneBin, ownLights);
}

PointLightHandle::~PointLightHandle()
{
    Release();
}

void PointLightHandle::Create(uint8_t sceneBin, bool ownLights)
{
    // Letting go of the old record first keeps it from being lost, and leaves index and generation
    // at 0 if no new light is given.
    Release();
    LightingService* service = LightingService::Get();
    uint16_t index = 0;
    if (service != nullptr && service->CreateLight(sceneBin, ownLights, &index)) {
        m_Index = index;
        m_Generation = LightingService::GetGeneration();
    }
}

bool PointLightHandle::IsLive() const
{
    return HandleRecord(m_Index, m_Generation) != nullptr;
}

void PointLightHandle::Release()
{
    if (HandleRecord(m_Index, m_Generation) != nullptr)
        LightingService::Get()->ReleaseLight(m_Index);
    m_Index = 0;
    m_Generation = 0;
}

void PointLightHandle::SetPosition(const XVector3& position)
{
    LightRecord* record = HandleRecord(m_Index, m_Generation);
    if (record == nullptr ||
        (record->Position.x == position.x && record->Position.y == position.y && record->Position.z == position.z))
        return;
    record->Position = position;
    // Both tests are asked for only after a real move, so setting the same position every frame
    // asks for none.
    record->NeedsSunTest = 1;
    record->NeedsPointTest = 1;
}

void PointLightHandle::SetOcclusionDistance(float distance)
{
    if (LightRecord* record = HandleRecord(m_Index, m_Generation))
        record->OcclusionDistance = std::isfinite(distance) ? distance : 0.0f;
}

void PointLightHandle::SetColor(float red, float green, float blue)
{
    if (LightRecord* record = HandleRecord(m_Index, m_Generation))
        record->Colour = {red, green, blue};
}

void PointLightHandle::SetBrightness(float brightness)
{
    if (LightRecord* record = HandleRecord(m_Index, m_Generation))
        record->Brightness = brightness;
}

XDirectionalLight* PointLightHandle::GetSceneLight() const
{
    LightRecord* record = HandleRecord(m_Index, m_Generation);
    return record != nullptr ? record->SunLight.Get() : nullptr;
}

void PointLightHandle::AttachToNode(XMeshInstance* node)
{
    LightRecord* record = HandleRecord(m_Index, m_Generation);
    if (record == nullptr)
        return;
    record->Node = node;
    if (node == nullptr)
        return;
    // Own lights are added beside those the mesh has, whereas a shared sun light replaces them
    // all.
    if (record->OwnLights != 0) {
        // An unlit mesh has no light scope and takes no lights.
        (void)node->AddLight(record->SunLight.Get());
        (void)node->AddLight(record->PointLight.Get());
    } else if (record->SunLight) {
        (void)node->RemoveAllLights();
        (void)node->AddLight(record->SunLight.Get());
    }
}

void PointLightHandle::CopyVisibility(const PointLightHandle& other)
{
    LightRecord* record = HandleRecord(m_Index, m_Generation);
    const LightRecord* from = HandleRecord(other.m_Index, other.m_Generation);
    if (record == nullptr || from == nullptr)
        return;
    // Current values, targets and blockers are copied together, so this light goes on from the
    // same state as the other. Position, colour and brightness stay its own.
    record->SunVisibility = from->SunVisibility;
    record->SunTarget = from->SunTarget;
    record->PointFactor = from->PointFactor;
    record->PointTarget = from->PointTarget;
    record->LandscapeLight = from->LandscapeLight;
    record->SunBlocker = from->SunBlocker;
    record->PointBlocker = from->PointBlocker;
}

void PointLightHandle::UpdateNow()
{
    if (HandleRecord(m_Index, m_Generation) != nullptr)
        LightingService::Get()->UpdateNow(m_Index);
}
