/*
 * Provides the shared behaviour of the targeting cursors, which derived kinds fill in through
 * CreateGraphics and the other virtual methods. Messages drive the clips, the gong and the
 * removal, while visibility is worked out afresh from the camera on every update. SetupGraphics
 * stores the mesh and clip names that PlayIntro and OnNotClearToFire later use, so it has to run
 * before them. Calls that need the mesh go through a null check, so state and the clip record are
 * kept even when nothing can be drawn.
 */
#include "code/brantle/hud/CursorGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/net/NetService.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(CursorGraphicEntity, Entity)

namespace {

// The clips a cursor keeps account of: a loop restarted by many refusals replaces older ones.
constexpr size_t kCursorPlayedClips = 16;

MessageNameHandle gCursorAirstrikeInfo("Airstrike.UpdateInfo", MessageNameHandle::kStatic);
MessageNameHandle gCursorNinjaInfo("NinjaRope.UpdateTargettingInfo", MessageNameHandle::kStatic);
MessageNameHandle gCursorTeleportInfo("Teleport.UpdateTargettingInfo", MessageNameHandle::kStatic);
MessageNameHandle gCursorHomingRequest("Weapon.CreateHomingCursor", MessageNameHandle::kStatic);

// The kind is checked before the downcast, so an instance of another kind is treated like a
// missing mesh.
XMeshInstance* CursorMesh(const ZefPtr<XGraphicalInstanceCore>& mesh)
{
    return mesh && mesh->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(mesh.Get()) : nullptr;
}

} // namespace

Color4ub CursorGraphicEntity::TargetColour(bool hasTarget, bool onWater)
{
    if (!hasTarget)
        return {215, 32, 0, 255};
    return onWater ? Color4ub{98, 168, 255, 255} : Color4ub{255, 255, 255, 255};
}

bool CursorGraphicEntity::BelongsTo(TaskId weapon) const
{
    // Refusing kNoTask on either side keeps an unset m_Weapon from matching an unset weapon id.
    if (weapon == kNoTask || GetTaskId() == kNoTask)
        return false;
    if (weapon == m_Weapon)
        return true;
    const TaskManager* tasks = ZefGetTaskManager();
    if (tasks == nullptr)
        return false;
    // Made under the weapon: one of its children (a walk of the table ends on 0).
    for (TaskId child = tasks->GetFirstChildTask(weapon); child != 0; child = tasks->GetNextSiblingTask(child))
        if (child == GetTaskId())
            return true;
    return false;
}

int32_t CursorGraphicEntity::CurrentCameraKind()
{
    ZNCameraDirector* director = ZNGetCameraDirector();
    // Without a director the kind is -1, which matches neither cursor camera, so the default
    // ShouldShow hides the cursor.
    return director != nullptr ? director->GetCurrentCameraKind() : -1;
}

ZefResult CursorGraphicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // The interests are dropped before the gong and the base clean-up, so the holders no
        // longer match any message from here on.
        for (MessageInterestHolder* holder : {&m_NotClear, &m_ModeChanged, &m_Delete, &m_Selected})
            holder->Reset();
        if (ZNGameSounds* sounds = ZNGetGameSounds(); sounds != nullptr && m_Gong != 0)
            sounds->ReleaseSound(m_Gong);
        m_Gong = 0;
        return Entity::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_NotClear)) {
        OnNotClearToFire();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_ModeChanged)) {
        const auto* mode = ZefMessageAs<IntMessage>(message); // a record without a value: no mode
        // Only mode 1 in a cursor camera restarts the clips. The old ones are stopped first, or
        // the previous loop would run on beneath the new intro.
        if (mode != nullptr && mode->GetValue() == 1 && IsCursorCameraSelected()) {
            StopClips();
            PlayIntro();
        }
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_Delete)) {
        // The sender names the weapon whose cursor goes; a record without one (of any other kind,
        // not read) takes every cursor.
        const auto* weapon = ZefMessageIs<IntMessage>(message) ? ZefMessageAs<IntMessage>(message) : nullptr;
        if (weapon == nullptr || BelongsTo(static_cast<TaskId>(weapon->GetValue())))
            (void)RemoveTask();
        return S_OK;
    }
    if (ZefIsMessage(id, gCursorHomingRequest)) {
        // The spawning service hands on the request that made a cursor outside the weapon.
        if (const auto* weapon = ZefMessageAs<IntMessage>(message))
            m_Weapon = static_cast<TaskId>(weapon->GetValue());
        return S_OK;
    }
    // The message itself carries no point that is read here: the target comes from the data value,
    // which has to be written before the message is handled.
    if (ZNIsInterestMessage(message, m_Selected)) {
        XVector3 target{0.0f, 0.0f, 0.0f};
        (void)ZNGetDataVector("Payload.Target", &target); // missing: the origin
        OnTargetSelected(target);
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

void CursorGraphicEntity::Initialise()
{
    for (auto [name, holder] :
         {std::pair{"Weapon.NotClearToFire", &m_NotClear}, std::pair{"Camera.LogicalModeChanged", &m_ModeChanged},
          std::pair{"Weapon.DeleteCursor", &m_Delete}, std::pair{"HUD.Target.Selected", &m_Selected}})
        if (ZefFailed(ZNRegisterInterest(this, name, holder)))
            *holder = MessageInterestHolder(); // the cursor then misses that moment
    // Graphics come first because PlayIntro needs the clip names and the intro length they set.
    CreateGraphics();
    if (IsCursorCameraSelected())
        PlayIntro();
}

// Only part may be null, and node is used only along with it. The mesh and clip names are copied
// into strings, so they must be real pointers, with "" standing for no clip.
void CursorGraphicEntity::SetupGraphics(const char* mesh, const char* part, const char* node, const char* intro,
                                        const char* loop, const char* deny)
{
    // Both are let go first, so a failed creation cannot leave the previous mesh or picture in
    // place.
    m_Mesh.Reset();
    m_Part.Reset();
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ZefPtr<XGraphicalInstanceCore> made;
    if (resources != nullptr && ZefSucceeded(resources->CreateInstance(mesh, made.Put(), kDefaultSceneBin, false)) &&
        made && made->GetKind() == kResourceKindMesh)
        m_Mesh = made; // without a display or the mesh the cursor keeps its state only
    if (m_Mesh) {
        (void)m_Mesh->SetPosition(0.0f, 0.0f, 0.0f, false);
        if (part != nullptr)
            m_Part = HangPicture(part, node);
    }
    m_MeshName = mesh;
    m_IntroClip = intro;
    m_LoopClip = loop;
    m_DenyClip = deny;
    // The length is asked of m_Mesh, so this has to follow its creation; without a mesh it is 0.
    m_IntroLength = GetClipLength(intro);
}

ZefPtr<XGraphicalInstanceCore> CursorGraphicEntity::HangPicture(const char* picture, const char* node)
{
    ZefPtr<XGraphicalInstanceCore> made;
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (!m_Mesh || resources == nullptr ||
        ZefFailed(resources->CreateInstance(picture, made.Put(), kDefaultSceneBin, false)) || !made)
        return {};
    if (ZefFailed(m_Mesh->AttachChild(made.Get(), node)))
        return {}; // a mesh without the node shows without that picture
    return made;
}

void CursorGraphicEntity::Show()
{
    m_Shown = true;
    for (XGraphicalInstanceCore* piece : {m_Mesh.Get(), m_Part.Get()})
        if (piece != nullptr)
            (void)piece->SetVisible(true);
}

void CursorGraphicEntity::Hide()
{
    m_Shown = false;
    for (XGraphicalInstanceCore* piece : {m_Part.Get(), m_Mesh.Get()})
        if (piece != nullptr)
            (void)piece->SetVisible(false);
}

int32_t CursorGraphicEntity::PlayClip(const std::string& clip, float start, bool looping)
{
    // The record holds at most 16 clips: a seventeenth pushes out the oldest.
    if (m_Played.size() >= kCursorPlayedClips)
        m_Played.erase(m_Played.begin());
    // The clip is recorded before the mesh is looked up, so the record shows what was asked for
    // even when nothing can play.
    m_Played.push_back({clip, start, looping});
    XMeshInstance* mesh = CursorMesh(m_Mesh);
    int32_t handle = -1;
    if (mesh == nullptr || ZefFailed(mesh->PlayAnim(clip.c_str(), &handle, 1.0f, start, 0.0f, looping, false)))
        return -1; // a missing clip plays nothing
    if (looping)
        (void)mesh->SetAnimLooping(handle, true);
    return handle;
}

void CursorGraphicEntity::PlayIntro()
{
    (void)PlayClip(m_IntroClip, 0.0f, false);
    // The loop is started now but with the intro's length as its start time: an intro of length
    // 1.5 puts the loop at 1.5, and one of length 0 starts it at once.
    if (!m_LoopClip.empty())
        m_LoopHandle = PlayClip(m_LoopClip, m_IntroLength, true); // once the intro is over
}

void CursorGraphicEntity::StopClips()
{
    m_Played.clear();
    // Forgetting the handle keeps a later refusal from stopping a clip that is already gone.
    m_LoopHandle = -1;
    if (XMeshInstance* mesh = CursorMesh(m_Mesh))
        (void)mesh->StopAnim(-1);
}

bool CursorGraphicEntity::IsCursorCameraSelected() const
{
    const int32_t kind = CurrentCameraKind();
    return kind == 1 || kind == 3;
}

void CursorGraphicEntity::OnNotClearToFire()
{
    // The gong sounds in any camera, while the clip below needs a cursor camera. The previous
    // sound is released first, so repeated refusals hold one handle at a time.
    if (ZNGameSounds* sounds = ZNGetGameSounds()) { // none with sound off
        if (m_Gong != 0)
            sounds->ReleaseSound(m_Gong);
        m_Gong = ZNPlaySoundAtListener(sounds, "Gong");
    }
    if (!IsCursorCameraSelected() || m_DenyClip.empty())
        return;
    // The running loop is stopped so that it does not play over the error clip.
    if (XMeshInstance* mesh = CursorMesh(m_Mesh); mesh != nullptr && m_LoopHandle >= 0)
        (void)mesh->StopAnim(m_LoopHandle);
    (void)PlayClip(m_DenyClip, 0.0f, false);
    // The loop comes back when the error clip ends: a clip of length 0.8 gives a start of 0.8. The
    // new handle is kept so that the next refusal can stop this loop.
    m_LoopHandle = PlayClip(m_LoopClip, GetClipLength(m_DenyClip.c_str()), true);
}

void CursorGraphicEntity::ApplyTargetColour(XGraphicalInstanceCore* picture, bool hasTarget)
{
    // The colour is remembered even when there is no bitmap to give it to, so GetColour still
    // reports the target state.
    m_Colour = TargetColour(hasTarget, ZNDataIntOr("Airstrike.WaterTarget", 0) != 0);
    if (picture != nullptr && picture->GetKind() == kResourceKindBitmap)
        (void)static_cast<XBitmapInstance*>(picture)->SetColor({m_Colour.r, m_Colour.g, m_Colour.b, m_Colour.a});
}

bool CursorGraphicEntity::SendUpdateInfo(bool ninja, bool teleport)
{
    // If both flags are set, ninja wins; with neither, the airstrike request is sent.
    MessageNameHandle& ask = ninja ? gCursorNinjaInfo : teleport ? gCursorTeleportInfo : gCursorAirstrikeInfo;
    (void)ZNBroadcastMessage<TaskMessage>(ask); // no camera manager: the values stay as they are
    uint32_t hasTarget = 0;
    (void)ZNGetDataBool("Airstrike.HasTarget", &hasTarget); // no value: no target
    // The value is read straight after the broadcast, so the answer is current only if the
    // receiver has written it by the time the broadcast returns.
    return hasTarget != 0;
}

float CursorGraphicEntity::GetClipLength(const char* clip) const
{
    XMeshInstance* mesh = CursorMesh(m_Mesh);
    if (mesh == nullptr || clip == nullptr || *clip == '\0')
        return 0.0f;
    const float length = mesh->GetAnimLength(clip);
    // A NaN, infinite or negative length becomes 0, so loop start times built from it stay finite
    // and the loop simply begins at once.
    return std::isfinite(length) && length > 0.0f ? length : 0.0f;
}

int32_t CursorGraphicEntity::Update(uint32_t)
{
    const TaskManager* tasks = ZefGetTaskManager();
    bool shown = ShouldShow(CurrentCameraKind());
    // A pause hides the cursor, except when the network is stalled; then the camera alone decides.
    if (tasks != nullptr && tasks->IsPaused() && !ZNIsNetworkStalled())
        shown = false;
    // Show or Hide runs on every update, not only on a change, so overrides must bear being called
    // repeatedly.
    if (shown)
        Show();
    else
        Hide();
    return 0;
}
