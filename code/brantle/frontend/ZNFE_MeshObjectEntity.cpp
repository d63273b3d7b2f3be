/*
 * Runs a menu's 3-D mesh from its entrance to its exit. Initialise registers the data hooks,
 * builds the mesh under m_Root and starts the in-clip and sound; Update then places the root,
 * retires finished clips and sounds, falls back to the looping ones and steps the swap countdown.
 * Hooks and menu steps go through the same SetMesh, PlayMeshAnim and PlayMeshSound, so one clip
 * and one sound are held at a time. The clip is started before its sound, because the sound reads
 * the delay the clip left in m_ClipDelay.
 */
#include "code/brantle/frontend/ZNFE_MeshObjectEntity.h"

#include "code/brantle/audio/AudioService.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_MenuGraphic.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/scene/graph/XDirectionalLight.h"
#include "engine/sound/XSoundInstance.h"

#include <algorithm>
#include <cstring>

namespace {

SceneBinIndex MeshObjectBin(int32_t depth)
{
    // Depth 5 gives bin 35; depths below -30 end at 0 and those above 224 at 254.
    return SceneBinIndex(std::clamp(depth + 30, 0, 254));
}

bool MeshObjectValueIsText(const char* name)
{
    // Tells a value's name from plain text: an existing string value counts, anything else does
    // not, so Initialise can take a mesh name either way.
    DataResourceKind kind = kDRK_Undefined;
    return name != nullptr && name[0] != '\0' && ZNGetDataType(name, &kind) == S_OK && kind == kDRK_String;
}

} // namespace

ZNFE_MeshObjectEntity::ZNFE_MeshObjectEntity() = default;

ZNFE_MeshObjectEntity::~ZNFE_MeshObjectEntity()
{
    Shutdown();
}

void ZNFE_MeshObjectEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    // The class is checked before the cast, so m_Desc is a mesh object's descriptor or null. With
    // null, Initialise, SetMesh and the hooks do nothing, while the base still receives the
    // descriptor.
    m_Desc = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_MeshObjectDesc::sClass)
                 ? static_cast<ZNFE_MeshObjectDesc*>(descriptor)
                 : nullptr;
    ZNFE_BaseItem::SetDescription(descriptor);
}

bool ZNFE_MeshObjectEntity::IsA(const char* className) const
{
    return (className != nullptr && std::strcmp(className, "ZNFE_MeshObjectEntity") == 0) ||
           ZNFE_BaseItem::IsA(className);
}

bool ZNFE_MeshObjectEntity::HitTest(float x, float y) const
{
    if (m_Desc == nullptr)
        return false;
    const XVector3 at = ZNFE_PlaceItem(this).At;
    // The descriptor's scale serves as half width and half height, with kLeastHitExtent as the
    // floor. Placed at (100, 50), a scale of 5 by 30 covers x from 80 to 120 and y from 20 to 80.
    const float w = std::max(m_Desc->m_Scale.x, kLeastHitExtent);
    const float h = std::max(m_Desc->m_Scale.y, kLeastHitExtent);
    const float corners[4][2] = {
        {at.x - w, at.y + h}, {at.x + w, at.y + h}, {at.x + w, at.y - h}, {at.x - w, at.y - h}};
    return ZNFE_HitTestCorners(corners, x, y);
}

// Looping clips and sounds would hold this false for good, which is why going out stops them and
// Update starts no more while closing.
bool ZNFE_MeshObjectEntity::IsFinished() const
{
    return m_SoundHeld == 0 && m_ClipPlaying == 0 && ZNFE_BaseItem::IsFinished();
}

void ZNFE_MeshObjectEntity::SetActive(bool closeNow, bool alsoFollowingSiblings)
{
    if (closeNow) {
        const bool wasClosing = IsClosing();
        ZNFE_BaseItem::SetActive(closeNow, alsoFollowingSiblings);
        if (!wasClosing && IsClosing()) {
            StopMeshAnim();
            StopMeshSound();
        }
        return;
    }
    // IsClosing is read before the base call below, which may change it, so the first request
    // starts the out-clip and a repeat leaves it running.
    if (!IsClosing() && m_Desc != nullptr) {
        StopMeshAnim();
        StopMeshSound();
        if (m_Mesh) {
            PlayMeshAnim(m_Desc->m_Anim_Out_Mesh.c_str(), false, m_Desc->m_Delay_Out_Mesh);
            PlayMeshSound(m_Desc->m_Audio_Out_Mesh.c_str());
        }
    }
    ZNFE_BaseItem::SetActive(closeNow, alsoFollowingSiblings);
}

void ZNFE_MeshObjectEntity::Initialise(uint32_t now)
{
    if (m_Desc == nullptr || m_Initialised != 0)
        return;
    m_Initialised = 1;
    m_LastStep = now;
    if (ZefGetExistingGraphicalResourceManager() != nullptr &&
        ZefSucceeded(ZNSetGraphicalInstance("NULL", &m_Root, MeshObjectBin(GetDepth()))))
        PlaceRoot();
    // The hooks keep this raw address, so the item must not move or go away while they are
    // registered; Shutdown drops them first.
    const uintptr_t self = reinterpret_cast<uintptr_t>(this);
    // A value that does not exist leaves its feature off.
    if (MeshObjectValueIsText(m_Desc->m_Anim_Spot_Mesh.c_str()))
        (void)ZNRegisterDataUpdateHook(m_Desc->m_Anim_Spot_Mesh.c_str(), &ZNFE_MeshObjectEntity::OnSpotClip, self,
                                       &m_ClipHook);
    if (MeshObjectValueIsText(m_Desc->m_Audio_Spot_Mesh.c_str()))
        (void)ZNRegisterDataUpdateHook(m_Desc->m_Audio_Spot_Mesh.c_str(), &ZNFE_MeshObjectEntity::OnSpotSound, self,
                                       &m_SoundHook);
    const char* meshName = m_Desc->m_MeshName.c_str();
    if (meshName[0] != '\0') {
        // A value's name hooks the value and shows its present text; other text is the mesh's own
        // name. In that case m_MeshHook stays null, which tells StepSwap there is no value to look
        // up.
        if (MeshObjectValueIsText(meshName)) {
            (void)ZNRegisterDataUpdateHook(meshName, &ZNFE_MeshObjectEntity::OnMeshName, self, &m_MeshHook);
            SetMesh(ValueText(meshName).c_str());
        } else {
            SetMesh(meshName);
        }
    }
    m_LoopingClip = m_Desc->m_Anim_Looping_Mesh.c_str();
    m_LoopingSound = m_Desc->m_Audio_Looping_Mesh.c_str();
    if (m_Mesh) {
        // The clip goes before the sound because PlayMeshSound looks at the m_ClipDelay that
        // PlayMeshAnim sets. Reversed, a delayed in-clip would not hold its sound back.
        PlayMeshAnim(m_Desc->m_Anim_In_Mesh.c_str(), false, m_Desc->m_Delay_In_Mesh);
        PlayMeshSound(m_Desc->m_Audio_In_Mesh.c_str());
    }
}

// Hooks go first, so that a changed value does not bring the mesh back during the clean-up, and
// the mesh goes before m_Root because ReleaseMesh detaches it from there. A second call, as from
// this destructor after a derived clean-up, finds everything empty.
void ZNFE_MeshObjectEntity::Shutdown()
{
    m_MeshHook = nullptr;
    m_ClipHook = nullptr;
    m_SoundHook = nullptr;
    m_SwapCountdown = 0;
    m_Waiting.Reset();
    ReleaseMesh();
    StopMeshSound();
    m_Root.Reset();
    m_Initialised = 0;
}

void ZNFE_MeshObjectEntity::PlaceRoot()
{
    if (!m_Root)
        return;
    const ZNFE_ItemPlacement placed = ZNFE_PlaceItem(this);
    (void)m_Root->SetPosition(placed.At.x, placed.At.y, placed.At.z, false); // looks only
    (void)m_Root->SetScale(placed.ScaleX, placed.ScaleY, 1.0f, false);       // as above
}

XMeshInstance* ZNFE_MeshObjectEntity::GetMesh() const
{
    return m_Mesh && m_Mesh->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(m_Mesh.Get()) : nullptr;
}

std::string ZNFE_MeshObjectEntity::ValueText(const char* name) const
{
    const char* text = nullptr;
    return ZNGetDataString(name, &text) == S_OK && text != nullptr ? std::string(text) : std::string();
}

std::string ZNFE_MeshObjectEntity::TakeRequest(const char* name)
{
    // Emptying the value can call the hook again from inside ZNSetDataString. m_Writing makes that
    // inner call return empty, so the outer call alone plays the request. The clip and the sound
    // value share the flag.
    if (m_Writing != 0)
        return std::string();
    std::string request = ValueText(name);
    if (request.empty())
        return request;
    m_Writing = 1;
    (void)ZNSetDataString(name, ""); // taken once: the same name may be asked again
    m_Writing = 0;
    return request;
}

int32_t ZNFE_MeshObjectEntity::OnMeshName(XDataResource*, uintptr_t self)
{
    auto* item = reinterpret_cast<ZNFE_MeshObjectEntity*>(self);
    if (item->m_Desc == nullptr)
        return 0;
    // The countdown is set before SetMesh, which decides by it whether to swap now or wait. With a
    // WaitTime of 0, or with no mesh standing, the new mesh is built at once.
    item->m_SwapCountdown = item->m_Desc->m_WaitTime;
    item->SetMesh(item->ValueText(item->m_Desc->m_MeshName.c_str()).c_str());
    return 0;
}

int32_t ZNFE_MeshObjectEntity::OnSpotClip(XDataResource*, uintptr_t self)
{
    auto* item = reinterpret_cast<ZNFE_MeshObjectEntity*>(self);
    if (item->m_Desc == nullptr)
        return 0;
    const std::string clip = item->TakeRequest(item->m_Desc->m_Anim_Spot_Mesh.c_str());
    if (!clip.empty())
        item->PlayMeshAnim(clip.c_str(), false, 0);
    return 0;
}

int32_t ZNFE_MeshObjectEntity::OnSpotSound(XDataResource*, uintptr_t self)
{
    auto* item = reinterpret_cast<ZNFE_MeshObjectEntity*>(self);
    if (item->m_Desc == nullptr)
        return 0;
    const std::string sound = item->TakeRequest(item->m_Desc->m_Audio_Spot_Mesh.c_str());
    if (!sound.empty())
        item->PlayMeshSound(sound.c_str());
    return 0;
}

void ZNFE_MeshObjectEntity::ReleaseMesh()
{
    StopMeshAnim();
    StopMeshSound();
    if (m_Mesh && m_Root)
        (void)m_Root->DetachChild(m_Mesh.Get()); // a mesh never attached has nothing to leave
    m_Mesh.Reset();
    m_MeshName.clear();
}

void ZNFE_MeshObjectEntity::SetMesh(const char* name)
{
    if (m_Desc == nullptr)
        return;
    if (name == nullptr || name[0] == '\0') {
        ReleaseMesh();
        return;
    }
    // While a swap is pending the new name is not used here: StepSwap reads the value again when
    // the countdown ends and calls back with it.
    if (m_SwapCountdown != 0 && m_Mesh) {
        // The old mesh stays until the countdown ends unless a waiting picture can take its place.
        const char* waiting = m_Desc->m_WaitingGfxResource.c_str();
        // The old mesh is released only after the picture was made, so a picture that fails leaves
        // the mesh standing. Testing m_Waiting keeps a second one from being made.
        if (!m_Waiting && waiting[0] != '\0' &&
            ZefSucceeded(ZNSetGraphicalInstance(waiting, &m_Waiting, MeshObjectBin(GetDepth())))) {
            const XVector3& scale = m_Desc->m_WaitingScale;
            const XVector3& at = m_Desc->m_WaitingPosition;
            (void)m_Waiting->SetScale(scale.x, scale.y, scale.z, false); // looks only
            (void)m_Waiting->SetPosition(at.x, at.y, at.z, false);       // as above
            if (m_Root)
                (void)m_Root->AttachChild(m_Waiting.Get(), nullptr); // refused: it stands alone
            ReleaseMesh();
        }
        return;
    }
    if (m_Waiting && m_Root)
        (void)m_Root->DetachChild(m_Waiting.Get()); // as above
    m_Waiting.Reset();
    // This clears m_MeshName, so name must not point into it, as the text from GetMeshName would.
    ReleaseMesh();
    MakeMesh(name);
}

void ZNFE_MeshObjectEntity::MakeMesh(const char* name)
{
    m_SwapCountdown = 0;
    if (ZefGetExistingGraphicalResourceManager() == nullptr)
        return; // no display: nothing to show
    const SceneBinIndex bin = MeshObjectBin(GetDepth());
    if (ZefFailed(ZNSetGraphicalInstance(name, &m_Mesh, bin, kResourceKindMesh))) {
        m_Mesh.Reset();
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Failed to create Mesh : " << name << "\n";
        return;
    }
    m_MeshName = name;
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "Mesh object " << GetItemName() << " shows " << name << "\n";
    XMeshInstance* mesh = GetMesh();
    const XVector3& scale = m_Desc->m_Scale;
    XVector3 value{};
    // A named scale value multiplies the descriptor's scale axis by axis: (2, 2, 1) on (10, 10,
    // 10) gives (20, 20, 10). Position and orientation are set from named values only.
    const char* scaleName = m_Desc->m_ScaleResourceID.c_str();
    if (scaleName[0] == '\0')
        (void)mesh->SetScale(scale.x, scale.y, scale.z, false); // looks only
    else if (ZNGetDataVector(scaleName, &value) == S_OK)
        (void)mesh->SetScale(value.x * scale.x, value.y * scale.y, value.z * scale.z, false); // as above
    const char* positionName = m_Desc->m_PositionResourceID.c_str();
    if (positionName[0] != '\0' && ZNGetDataVector(positionName, &value) == S_OK)
        (void)mesh->SetPosition(value.x, value.y, value.z, false); // as above
    const char* turnName = m_Desc->m_OrientationResourceID.c_str();
    if (turnName[0] != '\0' && ZNGetDataVector(turnName, &value) == S_OK)
        (void)mesh->SetRotation(value.x, value.y, value.z, false); // as above
    if (m_Desc->m_Lighting)
        if (FrontEndService* frontEnd = FrontEndService::GetInstance())
            if (XDirectionalLight* light = frontEnd->GetMeshLight(bin))
                (void)mesh->AddLight(light); // refused: drawn unlit
    if (m_Root)
        (void)m_Root->AttachChild(mesh, nullptr); // as above
}

void ZNFE_MeshObjectEntity::PlayMeshAnim(const char* name, bool looping, uint32_t delayMs)
{
    StopMeshAnim();
    XMeshInstance* mesh = GetMesh();
    if (name == nullptr || name[0] == '\0' || mesh == nullptr)
        return;
    uint32_t index = 0;
    if (ZefFailed(mesh->FindAnim(name, &index))) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "ERROR: Could not find anim '" << name << "'\n";
        return;
    }
    // Milliseconds become seconds: 1500 gives 1.5. The delay stays until StopMeshAnim, so that
    // PlayMeshSound can tell whether its sound has to wait.
    m_ClipDelay = float(delayMs) / 1000.0f;
    const FrontEndService* frontEnd = FrontEndService::GetInstance();
    const float speed = frontEnd != nullptr ? frontEnd->GetAnimSpeed() : 1.0f;
    int32_t handle = -1;
    if (ZefFailed(mesh->PlayAnim(name, &handle, speed, m_ClipDelay, 0.0f, false, false)))
        return;
    m_ClipHandle = handle;
    m_ClipName = name;
    ++m_ClipsStarted;
    m_ClipPlaying = 1;
    if (looping)
        (void)mesh->SetAnimLooping(handle, true); // a clip that ends at once has nothing to loop
}

void ZNFE_MeshObjectEntity::StopMeshAnim()
{
    XMeshInstance* mesh = GetMesh();
    if (mesh != nullptr && m_ClipPlaying != 0) {
        (void)mesh->SetAnimLooping(m_ClipHandle, false); // a finished clip has no looping to end
        (void)mesh->StopAnim(m_ClipHandle);              // nor anything to stop
    }
    m_ClipPlaying = 0;
    m_ClipHandle = -1;
    m_ClipDelay = 0.0f;
}

void ZNFE_MeshObjectEntity::PlayMeshSound(const char* name)
{
    StopMeshSound();
    if (name == nullptr || name[0] == '\0' || AudioService::GetAudioManager() == nullptr)
        return;
    ZefPtr<XSoundInstance> sound;
    if (AudioService::CreateSound(name, sound) != S_OK || !sound) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Counld not sound sound resource :" << name << "\n";
        return;
    }
    m_Sound = sound;
    m_SoundName = name;
    m_SoundHeld = 1;
    // With a delayed clip the sound is only held, and Update starts it once the clip is active.
    // The delay is kept as long as the clip, so a sound asked for later in that clip also waits
    // for an Update.
    if (m_ClipDelay == 0.0f)
        (void)m_Sound->Play(); // a sound that cannot play ends at the next update
    else
        m_SoundWaits = 1;
}

void ZNFE_MeshObjectEntity::StopMeshSound()
{
    if (m_Sound)
        (void)m_Sound->Stop(); // a sound that ended has nothing to stop
    m_Sound.Reset();
    m_SoundName.clear();
    m_SoundHeld = 0;
    m_SoundWaits = 0;
}

void ZNFE_MeshObjectEntity::Update(uint32_t time)
{
    ZNFE_BaseItem::Update(time);
    if (m_Initialised == 0)
        return;
    PlaceRoot();
    XMeshInstance* mesh = GetMesh();
    if (m_ClipPlaying != 0 && mesh != nullptr && mesh->IsAnimFinished(m_ClipHandle))
        StopMeshAnim();
    if (m_SoundHeld != 0) {
        if (m_SoundWaits != 0) {
            // Having no clip also lets the sound go, so a clip that failed to start or was retired
            // above does not hold it back.
            if (m_ClipPlaying == 0 || (mesh != nullptr && mesh->IsAnimActive(m_ClipHandle))) {
                m_SoundWaits = 0;
                (void)m_Sound->Play(); // as above
            }
        } else if (!m_Sound->IsPlaying() && !m_Sound->IsStarting()) {
            // IsStarting spares a sound that was told to play but is not heard yet; without it the
            // sound would be dropped before it began.
            StopMeshSound();
        }
    }
    if (IsClosing())
        return;
    if (m_Mesh) {
        if (m_ClipPlaying == 0 && !m_LoopingClip.empty())
            PlayMeshAnim(m_LoopingClip.c_str(), true, 0);
        if (m_SoundHeld == 0 && !m_LoopingSound.empty())
            PlayMeshSound(m_LoopingSound.c_str());
    }
    StepSwap(time);
}

void ZNFE_MeshObjectEntity::StepSwap(uint32_t now)
{
    // Unsigned subtraction survives a wrap of the clock. Under 20 ms m_LastStep is left alone, so
    // short frames add up: two of 16 ms make 32, which is one step with 12 carried over.
    uint32_t elapsed = now - m_LastStep;
    if (elapsed < kSwapStepMs)
        return;
    // Taken before the cap, or the part step would be lost. A frame of 250 ms carries 10, runs
    // five steps and drops 140.
    const uint32_t rest = elapsed % kSwapStepMs;
    // The rest of a long frame is dropped.
    elapsed = std::min(elapsed, kMostMsPerFrame);
    for (uint32_t step = 0; step + kSwapStepMs <= elapsed; step += kSwapStepMs) {
        if (m_SwapCountdown == 0)
            continue;
        if (m_SwapCountdown > kSwapStepMs) {
            m_SwapCountdown -= kSwapStepMs;
            continue;
        }
        // Cleared before SetMesh, which would otherwise see a pending swap and return. A WaitTime
        // of 50 goes to 30, then 10, and swaps in the third step, to whatever the value names by
        // then.
        m_SwapCountdown = 0;
        if (m_MeshHook != nullptr)
            SetMesh(ValueText(m_Desc->m_MeshName.c_str()).c_str());
    }
    m_LastStep = now - rest;
}
