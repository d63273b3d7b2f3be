/*
 * Runs the life of the cabinet model: Initialise publishes the item as the current cabinet, builds
 * the mesh and starts the intro, SetActive starts the outro, and Shutdown undoes the set-up. Clip
 * state is kept apart from the mesh, so the item goes through the same steps when no mesh could be
 * made. Trophies reach the mesh through GetCurrent, which makes the order of initialisation
 * matter.
 */
#include "code/brantle/frontend/ZNFE_TrophyCabinetEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_MenuGraphic.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Not an owning pointer: Initialise sets it, and Shutdown or the destructor clears it.
ZNFE_TrophyCabinetEntity* s_CurrentCabinet = nullptr;

} // namespace

ZNFE_TrophyCabinetEntity* ZNFE_TrophyCabinetEntity::GetCurrent()
{
    return s_CurrentCabinet;
}

ZNFE_TrophyCabinetEntity::ZNFE_TrophyCabinetEntity() = default;

ZNFE_TrophyCabinetEntity::~ZNFE_TrophyCabinetEntity()
{
    Shutdown();
    if (s_CurrentCabinet == this)
        s_CurrentCabinet = nullptr;
}

void ZNFE_TrophyCabinetEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    // Held as a raw pointer, so the descriptor has to stay alive while HitTest and
    // CreateCabinetMesh can use it.
    m_Desc = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_TrophyCabinetDesc::sClass)
                 ? static_cast<ZNFE_TrophyCabinetDesc*>(descriptor)
                 : nullptr;
    ZNFE_BaseNavItem::SetDescription(descriptor);
}

bool ZNFE_TrophyCabinetEntity::IsA(const char* className) const
{
    return (className != nullptr && std::strcmp(className, "ZNFE_TrophyCabinetEntity") == 0) ||
           ZNFE_BaseNavItem::IsA(className);
}

bool ZNFE_TrophyCabinetEntity::HitTest(float x, float y) const
{
    if (m_Desc == nullptr)
        return false;
    const XVector3 at = ZNFE_PlaceItem(this).At;
    // Scale holds half extents, so a scale of 100 by 50 covers 200 by 100. The absolute values
    // keep the corner order the same for a mirrored item.
    const float w = std::fabs(m_Desc->m_Scale.x);
    const float h = std::fabs(m_Desc->m_Scale.y);
    const float corners[4][2] = {
        {at.x - w, at.y + h}, {at.x + w, at.y + h}, {at.x + w, at.y - h}, {at.x - w, at.y - h}};
    return ZNFE_HitTestCorners(corners, x, y);
}

void ZNFE_TrophyCabinetEntity::Initialise()
{
    if (m_Initialised != 0)
        return;
    // Set until Shutdown, so a repeated call neither rebuilds the mesh nor restarts the intro.
    m_Initialised = 1;
    s_CurrentCabinet = this;
    CreateCabinetMesh();
    PlayCabinetClip(kIntroClip);
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "FE trophy cabinet " << GetItemName() << " opens\n";
}

void ZNFE_TrophyCabinetEntity::CreateCabinetMesh()
{
    m_Mesh.Reset();
    // Place and scale are worked out before the early returns below, so their getters are right
    // even when no mesh is made.
    m_MeshPosition = ZNFE_PlaceItem(this).At;
    m_MeshScale = XVector3{1.0f, 1.0f, 1.0f};
    // Only the mesh description's place and size are read; the cabinet is always the same model.
    if (const ZNFE_MeshObjectDesc* mesh = m_Desc != nullptr ? m_Desc->m_Mesh.Get() : nullptr) {
        m_MeshPosition = m_MeshPosition + mesh->m_Position;
        m_MeshScale = mesh->m_Scale;
    }
    if (ZefGetExistingGraphicalResourceManager() == nullptr)
        return;
    // In the item's layer, where the menu's camera draws its meshes (and lights them).
    const SceneBinIndex bin = SceneBinIndex(std::clamp(GetDepth() + 30, 0, 254));
    // The bin is the depth plus 30, held within 0 to 254: depth 10 gives 40, depth 240 gives 254.
    if (ZefFailed(ZNSetGraphicalInstance(kCabinetMesh, &m_Mesh, bin, kResourceKindMesh))) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Failed to create trophy cabinet : " << kCabinetMesh << "\n";
        m_Mesh.Reset();
        return;
    }
    (void)m_Mesh->SetScale(m_MeshScale.x, m_MeshScale.y, m_MeshScale.z, false);             // looks only
    (void)m_Mesh->SetPosition(m_MeshPosition.x, m_MeshPosition.y, m_MeshPosition.z, false); // as above
    // The light is asked for by the same bin the mesh was put in.
    FrontEndService* frontEnd = FrontEndService::GetInstance();
    if (frontEnd != nullptr)
        if (XDirectionalLight* light = frontEnd->GetMeshLight(bin))
            (void)ZNInstanceAs<XMeshInstance>(m_Mesh)->AddLight(light); // refused: drawn unlit
}

void ZNFE_TrophyCabinetEntity::PlayCabinetClip(const char* clip)
{
    m_Clip = clip;
    m_ClipPlaying = 1;
    m_ClipStarted = 1;
    // Stays -1 when there is no mesh, which IsClipActive reads as a clip that has already ended.
    m_ClipHandle = -1;
    if (XMeshInstance* mesh = ZNInstanceAs<XMeshInstance>(m_Mesh))
        if (ZefFailed(mesh->PlayAnim(clip, &m_ClipHandle, 1.0f, 0.0f, 0.0f, false, false)))
            m_ClipHandle = -1; // a model without the clip has played it at once
}

bool ZNFE_TrophyCabinetEntity::IsClipActive() const
{
    XMeshInstance* mesh = ZNInstanceAs<XMeshInstance>(m_Mesh);
    return mesh != nullptr && m_ClipHandle >= 0 && mesh->IsAnimActive(m_ClipHandle);
}

void ZNFE_TrophyCabinetEntity::Update(uint32_t time)
{
    ZNFE_BaseNavItem::Update(time);
    // Only the waiting flag is cleared; m_ClipStarted stays set because IsFinished needs to know
    // that a clip ever ran.
    if (m_ClipPlaying != 0 && !IsClipActive())
        m_ClipPlaying = 0;
}

bool ZNFE_TrophyCabinetEntity::IsFinished() const
{
    // Once a clip was started and has ended, whether or not an update has seen it end since.
    return ZNFE_BaseNavItem::IsFinished() && m_ClipStarted != 0 && !IsClipActive();
}

void ZNFE_TrophyCabinetEntity::SetActive(bool closeNow, bool alsoFollowingSiblings)
{
    // A request that arrives while the item is already closing does not restart the outro.
    // Starting it makes IsFinished false again until the clip ends, provided the mesh can play it.
    if (m_Initialised != 0 && !IsClosing())
        PlayCabinetClip(kOutroClip);
    ZNFE_BaseNavItem::SetActive(closeNow, alsoFollowingSiblings);
}

void ZNFE_TrophyCabinetEntity::Shutdown()
{
    // OnRemoved and the destructor can both lead here; the second call does nothing, so it cannot
    // wipe a trophy name set in the meantime.
    if (m_Initialised == 0)
        return;
    m_Initialised = 0;
    (void)ZNSetDataString("ZNFE.TrophyName", "");
    // Another cabinet may have become current since, and its entry must survive.
    if (s_CurrentCabinet == this)
        s_CurrentCabinet = nullptr;
    m_Mesh.Reset();
}
