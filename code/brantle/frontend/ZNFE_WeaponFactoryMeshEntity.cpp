/*
 * Shows the weapon being edited as parts and payloads on an animated machine, with a gauge that
 * follows its cost. Initialise makes the machine and sets a due time; after that Update advances
 * the clips, the gauge and m_State. Rebuild is the hub: from idle it compares the edited weapon
 * with m_LaunchType and m_Payload, and a difference first plays the old parts out. When those
 * clips end, UpdateState calls it again to swap the meshes and play the new ones in. Bits in
 * m_ClipFlags record what is still running or due, and a clip handle of -1 means no clip.
 */
#include "code/brantle/frontend/ZNFE_WeaponFactoryMeshEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/WeaponFactoryContainer.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_GribEntity.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"
#include "code/brantle/weapons/WeaponFactoryDesign.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The payloads that have a front-end mesh: kWP_8ball .. kWP_USfootball.
constexpr uint32_t kFactoryPreviewPayloads = kWP_Bullet;
// The gauge moves this much clip time a frame.
constexpr float kFactoryGaugeStep = 0.05f;
// The allowance sits at this percentage of the gauge's clip.
constexpr float kFactoryGaugeAllowance = 70.0f;

SceneBinIndex FactoryPreviewBin(int32_t depth)
{
    // Depth 5 gives bin 35; a depth below -30 ends in bin 0 and one above 224 in bin 254.
    return SceneBinIndex(std::clamp(depth + 30, 0, 254));
}

void FactoryPreviewLight(XGraphicalInstanceCore* instance, SceneBinIndex bin)
{
    FrontEndService* frontEnd = FrontEndService::GetInstance();
    if (instance == nullptr || frontEnd == nullptr || instance->GetKind() != kResourceKindMesh)
        return;
    if (XDirectionalLight* light = frontEnd->GetMeshLight(bin))
        (void)static_cast<XMeshInstance*>(instance)->AddLight(light); // refused: drawn unlit
}

XMeshInstance* FactoryPreviewMesh(XGraphicalInstanceCore* instance)
{
    // The kind is checked before the unchecked cast, so callers may pass an empty holder's null or
    // an instance of another kind and get null back.
    return instance != nullptr && instance->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(instance)
                                                                           : nullptr;
}

// The gauge's clip time for a cost: the allowance (1.0) at 70 percent of the clip.
float FactoryGaugeTime(float length, float cost)
{
    // With a clip length of 2.0, a cost of 1.0 gives 1.4 and a cost of 1.5 gives 2.1, past the
    // end; SetGaugeTarget caps that to the length.
    return length / 100.0f * (cost * kFactoryGaugeAllowance);
}

} // namespace

ZNFE_WeaponFactoryMeshEntity::ZNFE_WeaponFactoryMeshEntity() = default;

// The child items may be gone already: only the pictures are let go here.
ZNFE_WeaponFactoryMeshEntity::~ZNFE_WeaponFactoryMeshEntity()
{
    ReleasePictures();
}

void ZNFE_WeaponFactoryMeshEntity::ReleasePictures()
{
    // Shutdown and the destructor both come here, so each effect id is zeroed after its effect is
    // deleted and a second pass finds nothing left to delete.
    for (uint32_t i = 0; i < kProjectiles; ++i) {
        if (m_ProjectileEffect[i] != 0)
            DeleteParticleEffect(m_ProjectileEffect[i], true);
        m_ProjectileEffect[i] = 0;
        m_Projectile[i].Reset();
    }
    for (GraphicalInstanceHolder& part : m_Part)
        part.Reset();
    if (m_SteamEffect != 0)
        DeleteParticleEffect(m_SteamEffect, true);
    m_SteamEffect = 0;
    // The machine goes last, after the meshes attached to it and the effects created at its
    // locators.
    m_Machine.Reset();
}

bool ZNFE_WeaponFactoryMeshEntity::IsA(const char* className) const
{
    return (className != nullptr && std::strcmp(className, "ZNFE_WeaponFactoryMeshEntity") == 0) ||
           ZNFE_BaseItem::IsA(className);
}

bool ZNFE_WeaponFactoryMeshEntity::IsFinished() const
{
    // Holds the item unfinished while the machine rises. The clip of StartOutgoing sets no bit, so
    // it does not hold it.
    return (m_ClipFlags & kClipIntro) == 0 && ZNFE_BaseItem::IsFinished();
}

void ZNFE_WeaponFactoryMeshEntity::SetActive(bool closeNow, bool alsoFollowingSiblings)
{
    // The rise is cut short before the base class starts closing. Update returns early on a
    // closing item, so the bit would otherwise stay set and IsFinished would stay false.
    if (!IsClosing() && (m_ClipFlags & kClipIntro) != 0) {
        StopClip(m_Machine.Get(), &m_IntroClip);
        m_ClipFlags &= ~uint32_t(kClipIntro);
    }
    ZNFE_BaseItem::SetActive(closeNow, alsoFollowingSiblings);
}

std::string ZNFE_WeaponFactoryMeshEntity::PartResource(const char* part)
{
    return std::string("ZNFE.") + (part != nullptr ? part : "");
}

std::string ZNFE_WeaponFactoryMeshEntity::PayloadResource(uint32_t payload)
{
    // A payload outside the previewed range gives an empty name, which MakeMesh takes as nothing
    // to show.
    return payload < kFactoryPreviewPayloads ? FactoryProjectileResourceName(payload) : std::string();
}

const char* ZNFE_WeaponFactoryMeshEntity::GunProjectileResource(const char* barrel)
{
    // Matches by prefix, so any barrel name that starts with one of these strings gets the same
    // projectile. A null, empty or other name falls through to the tank projectile.
    const auto begins = [barrel](const char* prefix) {
        return barrel != nullptr && std::strncmp(barrel, prefix, std::strlen(prefix)) == 0;
    };
    if (begins("Factory.Ray"))
        return "ZNFE.Factory.PlasmaLoc";
    if (begins("Factory.Revolver"))
        return "ZNFE.Factory.Proj.Revolver";
    if (begins("Factory.Blaster"))
        return "ZNFE.Factory.Proj.Blaster";
    return "ZNFE.Factory.Proj.Tank";
}

const StoreWeaponFactory* ZNFE_WeaponFactoryMeshEntity::Weapon() const
{
    // The record is looked up on each call, so a caller works with the weapon as it is now. A
    // non-null result has the right class and a non-null m_Weapon, which is why callers
    // dereference m_Weapon without a check.
    XContainer* record = m_EditWeapon ? m_EditWeapon->GetContainer() : nullptr;
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&StoreWeaponFactory::sClass))
        return nullptr;
    const auto* store = static_cast<const StoreWeaponFactory*>(record);
    return store->m_Weapon.Get() != nullptr ? store : nullptr;
}

float ZNFE_WeaponFactoryMeshEntity::Cost() const
{
    const float cost = m_Cost ? m_Cost->GetFloat() : 0.0f;
    // A NaN or infinite cost counts as 0, which keeps it out of the gauge arithmetic and the mood
    // test.
    return std::isfinite(cost) ? cost : 0.0f;
}

XMeshInstance* ZNFE_WeaponFactoryMeshEntity::Machine() const
{
    return FactoryPreviewMesh(m_Machine.Get());
}

bool ZNFE_WeaponFactoryMeshEntity::IsWobbling() const
{
    XMeshInstance* machine = Machine();
    return machine != nullptr && m_WobbleClip != -1 && machine->IsAnimActive(m_WobbleClip);
}

// Starts a clip in the slot behind handle, first stopping whatever clip that slot held. On
// E_INVALIDARG the slot is left as it was; on E_FAIL it is -1, which ClipFinished reports as
// finished. Callers set their m_ClipFlags bit only on success, so a clip the machine lacks is not
// waited for.
ZefResult ZNFE_WeaponFactoryMeshEntity::PlayClip(XGraphicalInstanceCore* mesh, const char* clip, int32_t* handle,
                                                 bool loop)
{
    XMeshInstance* instance = FactoryPreviewMesh(mesh);
    if (instance == nullptr || clip == nullptr || clip[0] == '\0')
        return E_INVALIDARG;
    if (*handle != -1) {
        (void)instance->SetAnimLooping(*handle, false);
        (void)instance->StopAnim(*handle);
        *handle = -1;
        // Replacing a clip in any slot drops the intro bit, so a caller that wants it must set it
        // after this call, as StartIncoming does.
        m_ClipFlags &= ~uint32_t(kClipIntro);
    }
    FrontEndService* frontEnd = FrontEndService::GetInstance();
    const float speed = frontEnd != nullptr ? frontEnd->GetAnimSpeed() : 1.0f;
    // A front-end speed of 2.0 passes 0.5 to PlayAnim; a zero, negative or non-finite speed passes
    // 1.0 and avoids the division.
    const float factor = speed > 0.0f && std::isfinite(speed) ? 1.0f / speed : 1.0f;
    if (ZefFailed(instance->PlayAnim(clip, handle, factor, 0.0f, 0.0f, loop, false))) {
        *handle = -1;
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "ERROR: Could not find anim '" << clip << "'\n";
        return E_FAIL;
    }
    return S_OK;
}

void ZNFE_WeaponFactoryMeshEntity::StopClip(XGraphicalInstanceCore* mesh, int32_t* handle)
{
    // The handle is cleared even when the mesh has gone, so a stale index is not used on a later
    // machine.
    if (XMeshInstance* instance = FactoryPreviewMesh(mesh); instance != nullptr && *handle != -1) {
        (void)instance->SetAnimLooping(*handle, false);
        (void)instance->StopAnim(*handle);
    }
    *handle = -1;
}

// A clip that could not play counts as finished, so a machine without it never holds the preview.
bool ZNFE_WeaponFactoryMeshEntity::ClipFinished(XGraphicalInstanceCore* mesh, int32_t handle) const
{
    XMeshInstance* instance = FactoryPreviewMesh(mesh);
    return instance == nullptr || handle == -1 || instance->IsAnimFinished(handle);
}

void ZNFE_WeaponFactoryMeshEntity::Initialise(uint32_t now)
{
    // m_State moves on from kStateCreated only at the end, so a call that failed to make the
    // machine can be repeated, while one that succeeded makes further calls do nothing.
    if (GetDescription() == nullptr || m_State != kStateCreated || m_Machine)
        return;
    if (ZefFailed(ZNGetDataResource("ZND.EditWeapon", &m_EditWeapon)) || Weapon() == nullptr) {
        m_EditWeapon = nullptr;
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Failed to load data resource : ZND.EditWeapon\n";
    }
    (void)ZNGetDataResource("ZND.GribMood", &m_Mood); // without them the Grib keeps its mood
    (void)ZNGetDataResource("ZND.GribAnim", &m_Anim);
    (void)ZNGetDataResource("ZNFE.WFCost", &m_Cost); // without it the weapon costs nothing
    m_State = kStateCreated;
    if (const StoreWeaponFactory* store = Weapon()) {
        m_LaunchType = store->m_Weapon.Get()->GetProjectileLaunchType();
        m_Payload = store->m_Weapon.Get()->GetPayloadResourceId();
    }
    if (ZefGetExistingGraphicalResourceManager() == nullptr)
        return; // no display: nothing to show
    const SceneBinIndex bin = FactoryPreviewBin(GetDepth());
    const ZefResult made = ZNSetGraphicalInstance(kMachine, &m_Machine, bin, kResourceKindMesh);
    // A call that succeeds but yields something other than a mesh also counts as failure, because
    // the code below drives the machine as a mesh.
    if (ZefFailed(made) || Machine() == nullptr) {
        m_Machine.Reset();
        char status[16];
        std::snprintf(status, sizeof(status), "0x%08X", uint32_t(made));
        *ZefGetLogStream(kZefLogGameSet, kZefLogError)
            << "Failed to create base weapon factory mesh '" << kMachine << "' (" << status << ")\r\n";
        return;
    }
    // Items have no nodes of their own: the machine stands where its parent items put it.
    XVector3 at{0.0f, 0.0f, 0.0f};
    // Adds up the item's own position and those of its parents: an item at (1, 0, 0) under a
    // parent at (0, 2, 0) stands at (1, 2, 0). Items whose descriptor has no position add nothing.
    // Scale and rotation, set below, come from this item's descriptor alone.
    for (const ZNFE_BaseItem* i = this; i != nullptr; i = i->GetParent()) {
        ZNFE_BaseItemDesc* d = i->GetDescription();
        if (d != nullptr && d->GetClass()->IsDerivedFrom(&ZNFE_BaseGfxItemDesc::sClass))
            at = at + static_cast<ZNFE_BaseGfxItemDesc*>(d)->m_Position;
    }
    XMeshInstance* machine = Machine();
    if (GetDescription()->GetClass()->IsDerivedFrom(&ZNFE_BaseGfxItemDesc::sClass)) {
        const auto* gfx = static_cast<ZNFE_BaseGfxItemDesc*>(GetDescription());
        (void)machine->SetScale(gfx->m_Scale.x, gfx->m_Scale.y, gfx->m_Scale.z, false); // looks only
        (void)machine->SetRotation(gfx->m_Orientation.x, gfx->m_Orientation.y, gfx->m_Orientation.z, false);
    }
    (void)machine->SetPosition(at.x, at.y, at.z, false);     // as above
    (void)machine->SetAnimTimeAndWeight("Base", 0.0f, 1.0f); // a machine without it keeps its bind pose
    FactoryPreviewLight(machine, bin);
    if (ZefSucceeded(PlayClip(machine, "In_All", &m_IntroClip, false)))
        m_ClipFlags |= kClipIntro;
    // The result is kept because a machine without this clip still works: the gauge code then
    // skips the needle, the wobble and the steam.
    m_HasGaugeClip = ZefSucceeded(machine->FindAnim("Gauge_Pressure", &m_GaugeClip)) ? 1 : 0;
    if (m_HasGaugeClip != 0)
        (void)machine->SetAnimTimeAndWeightByIndex(m_GaugeClip, 0.0f, 1.0f);
    (void)machine->ApplyAnimation();
    // Parts come in a little before the machine has fully risen.
    const float intro = machine->GetAnimLength("In_All") * 1000.0f * 21.0f / 33.0f;
    // A clip length of 3.3 puts the due time about 2100 after now. The cap of 600000 keeps the
    // conversion to uint32_t in range and the signed comparison in UpdateState valid; a zero,
    // negative or non-finite length makes the parts due at once.
    m_DueTime = now + (std::isfinite(intro) && intro > 0.0f ? uint32_t(std::min(intro, 600000.0f)) : 0u);
    m_ClipFlags |= kClipDue;
    m_State = kStateIntro;
}

void ZNFE_WeaponFactoryMeshEntity::Shutdown()
{
    // ClearParts comes first because it also shuts down and closes the Grib child, which
    // ReleasePictures does not touch.
    ClearParts(kBoth);
    ReleasePictures();
    m_ClipFlags = 0;
    // The machine is already released, so the handles are just forgotten; there is no mesh left to
    // stop clips on.
    m_IntroClip = m_PartClip = m_WobbleClip = -1;
    m_PayloadClip[0] = m_PayloadClip[1] = -1;
    m_EditWeapon = nullptr;
    m_Mood = nullptr;
    m_Anim = nullptr;
    m_Cost = nullptr;
}

// A request made from a pop-up over the factory (the payload choice) is carried out once the
// factory is on top again: the rebuild reads the weapon as it is then.
void ZNFE_WeaponFactoryMeshEntity::OnBuildFactoryMesh()
{
    // Several requests made while one is pending merge into the one flag, which UpdateState serves
    // on its next idle update on the top layer.
    if (IsClosing())
        return;
    if (m_State == kStateIdle && IsOnTopLayer())
        Rebuild();
    else
        m_PendingRebuild = 1;
}

void ZNFE_WeaponFactoryMeshEntity::StartIncoming()
{
    // Only the machine's rise is replayed; m_State and the parts stay as they are. A selector of
    // -1 plays nothing.
    if (Machine() != nullptr && FrontEndService::GetIncomingAnimSelector() != -1 &&
        ZefSucceeded(PlayClip(m_Machine.Get(), "In_All", &m_IntroClip, false)))
        m_ClipFlags |= kClipIntro;
}

void ZNFE_WeaponFactoryMeshEntity::StartOutgoing()
{
    if (IsClosing())
        return;
    // Out_All reuses the intro's handle with the bit cleared, so neither Update nor SetActive cuts
    // it off and IsFinished does not wait for it.
    StopClip(m_Machine.Get(), &m_IntroClip);
    m_ClipFlags &= ~uint32_t(kClipIntro);
    (void)PlayClip(m_Machine.Get(), "Out_All", &m_IntroClip, false); // the machine sinks; nothing waits for it
}

void ZNFE_WeaponFactoryMeshEntity::Update(uint32_t time)
{
    ZNFE_BaseItem::Update(time);
    if (IsClosing())
        return;
    if ((m_ClipFlags & kClipIntro) != 0 && ClipFinished(m_Machine.Get(), m_IntroClip)) {
        StopClip(m_Machine.Get(), &m_IntroClip);
        m_ClipFlags &= ~uint32_t(kClipIntro);
    }
    // The gauge steps before the state update, so a target set by a Rebuild in this call starts to
    // move on the next one.
    if ((m_ClipFlags & kClipGauge) != 0)
        StepGauge();
    UpdateState(time);
    // A cost of exactly 1.0, the full allowance, is still "Happy". m_MoodShown remembers the last
    // mood written, so the data string is set only on a change or after BuildParts clears it for a
    // new Grib.
    const char* mood = Cost() > 1.0f ? "Scared" : "Happy";
    if (m_Mood && m_MoodShown != mood) {
        m_MoodShown = mood;
        (void)m_Mood->SetString(mood);
    }
}

void ZNFE_WeaponFactoryMeshEntity::StepGauge()
{
    m_Gauge += m_GaugeStep;
    // The test depends on the direction of travel and then snaps to the target: from 0 towards
    // 0.12 the needle goes 0.05, 0.10, 0.12. Without the snap it would overshoot.
    if ((m_GaugeStep >= 0.0f && m_Gauge >= m_GaugeTarget) || (m_GaugeStep < 0.0f && m_Gauge <= m_GaugeTarget)) {
        m_Gauge = m_GaugeTarget;
        // Clearing the bit ends the stepping, but this call still goes on to draw the final
        // position and settle the wobble.
        m_ClipFlags &= ~uint32_t(kClipGauge);
    }
    XMeshInstance* machine = Machine();
    if (machine == nullptr || m_HasGaugeClip == 0)
        return;
    (void)machine->SetAnimTimeAndWeightByIndex(m_GaugeClip, m_Gauge, 1.0f);
    (void)machine->ApplyAnimation();
    // This is the gauge time for a cost of 1.0, so the wobble and steam start as the needle itself
    // passes the allowance, not when the cost changes.
    const float limit = FactoryGaugeTime(machine->GetAnimLengthByIndex(m_GaugeClip), 1.0f);
    // IsWobbling keeps the looping clip from being restarted on every step above the limit.
    if (m_Gauge > limit && !IsWobbling()) {
        (void)PlayClip(machine, "Gauge_Wobble", &m_WobbleClip, true);
        if (m_SteamEffect == 0)
            m_SteamEffect = CreateParticleEffectAtLocator(machine, "Steam", "ZNP_FE_GuageSteam", kNoTask, 0, 0);
    } else if (m_Gauge <= limit && IsWobbling()) {
        StopClip(machine, &m_WobbleClip);
        if (m_SteamEffect != 0)
            DeleteParticleEffect(m_SteamEffect, false);
        m_SteamEffect = 0;
    }
}

// Retires the finished payload clips among the bits in flags, which select either the arriving or
// the leaving ones. Stopping a clip and clearing its bit happen together, so callers can test
// m_ClipFlags afterwards instead of using the result.
bool ZNFE_WeaponFactoryMeshEntity::PayloadClipsPlaying(uint32_t flags)
{
    // Index i pairs a slot of m_PayloadClip with both of its bits; the in and out clips of a
    // payload share one handle.
    const uint32_t first[2] = {kClipPayload1In | kClipPayload1Out, kClipPayload2In | kClipPayload2Out};
    bool playing = false;
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t mine = m_ClipFlags & first[i] & flags;
        if (mine == 0)
            continue;
        if (ClipFinished(m_Machine.Get(), m_PayloadClip[i])) {
            StopClip(m_Machine.Get(), &m_PayloadClip[i]);
            m_ClipFlags &= ~mine;
        } else {
            playing = true;
        }
    }
    return playing;
}

void ZNFE_WeaponFactoryMeshEntity::UpdateState(uint32_t time)
{
    constexpr uint32_t kPayloadIn = kClipPayload1In | kClipPayload2In;
    constexpr uint32_t kPayloadOut = kClipPayload1Out | kClipPayload2Out;
    switch (m_State) {
    case kStateIdle:
        if (m_PendingRebuild != 0 && IsOnTopLayer()) {
            m_PendingRebuild = 0;
            Rebuild();
        }
        break;
    // With a due time of 10 just past the wrap and a clock of 0xFFFFFFF0, the difference is -26,
    // so the parts are not yet due. Clearing the bit makes this fire once.
    case kStateIntro:
        // The clock is the task manager's: compare by difference so a wrap keeps the order.
        if ((m_ClipFlags & kClipDue) != 0 && int32_t(time - m_DueTime) >= 0) {
            m_ClipFlags &= ~uint32_t(kClipDue);
            Rebuild();
        }
        break;
    case kStateBuilding: {
        if ((m_ClipFlags & kClipPartIn) != 0 && ClipFinished(m_Machine.Get(), m_PartClip)) {
            StopClip(m_Machine.Get(), &m_PartClip);
            // The looping clip takes over the handle of the entry clip. The loop bit is set for
            // thrown and dropped weapons too, although they start no loop; PlayOutro then has an
            // empty handle to stop.
            m_ClipFlags = (m_ClipFlags & ~uint32_t(kClipPartIn)) | kClipLoop;
            if (m_LaunchType == kWL_Bomber)
                (void)PlayClip(m_Machine.Get(), "Loop_Strike", &m_PartClip, true);
            else if (m_LaunchType == kWL_Launched)
                (void)PlayClip(m_Machine.Get(), "Loop_Gun", &m_PartClip, true);
        }
        (void)PayloadClipsPlaying(kPayloadIn);
        // Idle is reached once the part and the payloads have all arrived; until then new requests
        // stay pending.
        if ((m_ClipFlags & (kClipPartIn | kPayloadIn)) == 0)
            m_State = kStateIdle;
        break;
    }
    case kStateLaunchChanging:
    case kStatePayloadChanging:
        // A launch change waits for the old part and its payloads, a payload change for the
        // payloads alone. Rebuild then runs with m_State still at the changing state, which is how
        // it knows to bring parts in.
        if (m_State == kStateLaunchChanging && (m_ClipFlags & kClipPartOut) != 0 &&
            ClipFinished(m_Machine.Get(), m_PartClip)) {
            StopClip(m_Machine.Get(), &m_PartClip);
            m_ClipFlags &= ~uint32_t(kClipPartOut);
        }
        (void)PayloadClipsPlaying(kPayloadOut);
        if ((m_ClipFlags & (kPayloadOut | (m_State == kStateLaunchChanging ? uint32_t(kClipPartOut) : 0u))) == 0)
            Rebuild();
        break;
    case kStatePayloadArriving:
        (void)PayloadClipsPlaying(kPayloadIn);
        if ((m_ClipFlags & kPayloadIn) == 0)
            m_State = kStateIdle;
        break;
    default:
        break;
    }
}

void ZNFE_WeaponFactoryMeshEntity::SetGaugeTarget()
{
    XMeshInstance* machine = Machine();
    const float length = machine != nullptr && m_HasGaugeClip != 0 ? machine->GetAnimLengthByIndex(m_GaugeClip) : 0.0f;
    // For a length of 2.0, a cost of 0.5 gives 0.7 and a cost of 1.5 is held at 2.0. Without a
    // gauge clip the length, and so the target, is 0.
    m_GaugeTarget = std::min(FactoryGaugeTime(length, Cost()), length);
    if (!(m_GaugeTarget >= 0.0f)) // a negative cost leaves the needle at rest
        m_GaugeTarget = 0.0f;
    if (m_GaugeTarget != m_Gauge) {
        m_GaugeStep = m_GaugeTarget > m_Gauge ? kFactoryGaugeStep : -kFactoryGaugeStep;
        m_ClipFlags |= kClipGauge;
    }
}

// What this does depends on m_State. From idle, a changed type or payload starts an outro and
// returns, leaving m_LaunchType, m_Payload and the gauge at the old weapon. Otherwise it records
// the new weapon, swaps the parts, plays them in and sets the next state. Without a weapon or a
// machine it does nothing.
void ZNFE_WeaponFactoryMeshEntity::Rebuild()
{
    const StoreWeaponFactory* store = Weapon();
    if (store == nullptr || Machine() == nullptr)
        return;
    const uint32_t type = store->m_Weapon.Get()->GetProjectileLaunchType();
    const uint32_t payload = store->m_Weapon.Get()->GetPayloadResourceId();
    // A request from idle first sends the old weapon off; the rebuild after the outro (states 4
    // and 6) brings the new one in, and must not send it off again.
    if (m_State == kStateIdle) {
        if (type == m_LaunchType && payload != m_Payload) {
            // The old type is passed, because it decides which clips send the current payload off.
            PlayOutro(m_LaunchType, false);
            m_State = kStatePayloadChanging;
            return;
        }
        if (type != m_LaunchType) {
            PlayOutro(m_LaunchType, true);
            m_State = kStateLaunchChanging;
            return;
        }
    }
    // When just the payload of a bomber, thrown or dropped weapon changes, its plane or Grib stays
    // and the projectile alone is replaced.
    const uint32_t parts = m_State == kStatePayloadChanging && type != kWL_Launched ? uint32_t(kProjectile) : kBoth;
    const bool arriving = m_State == kStateIntro || m_State == kStateBuilding || m_State == kStateLaunchChanging;
    m_LaunchType = type;
    m_Payload = payload;
    XGraphicalInstanceCore* machine = m_Machine.Get();
    switch (type) {
    case kWL_Launched:
        // Type and payload are unchanged here, but the gun's own parts may differ, so the launcher
        // is swapped in place without clips and m_State stays idle.
        if (m_State == kStateIdle) {
            ClearParts(kLauncher);
            BuildParts(kLauncher);
        } else if (arriving || m_State == kStatePayloadChanging) {
            ClearParts(kBoth);
            BuildParts(kBoth);
            if (arriving && ZefSucceeded(PlayClip(machine, "In_Gun", &m_PartClip, false)))
                m_ClipFlags |= kClipPartIn;
            if (ZefSucceeded(PlayClip(machine, "In_Payload01", &m_PayloadClip[0], false)))
                m_ClipFlags |= kClipPayload1In;
            if (ZefSucceeded(PlayClip(machine, "In_Payload02", &m_PayloadClip[1], false)))
                m_ClipFlags |= kClipPayload2In;
            // kStateBuilding also waits for the part clip; kStatePayloadArriving waits for the
            // payload clips alone.
            m_State = arriving ? kStateBuilding : kStatePayloadArriving;
        }
        break;
    case kWL_Bomber:
    case kWL_Thrown:
    case kWL_Dropped:
        if (arriving || m_State == kStatePayloadChanging) {
            ClearParts(parts);
            BuildParts(parts);
            if (arriving) {
                int32_t loop = -1; // the plane's own clip, never stopped by the preview
                (void)PlayClip(m_Part[0].Get(), type == kWL_Bomber ? "Airstrike_Loop" : "Normal", &loop, true);
                if (ZefSucceeded(PlayClip(machine, type == kWL_Bomber ? "In_Strike" : "In_Grib", &m_PartClip, false)))
                    m_ClipFlags |= kClipPartIn;
            }
            // These types carry a single payload, which uses slot 0 and its bits.
            if (ZefSucceeded(PlayClip(machine, "In_Payload03", &m_PayloadClip[0], false)))
                m_ClipFlags |= kClipPayload1In;
            m_State = arriving ? kStateBuilding : kStatePayloadArriving;
        }
        break;
    default:
        break;
    }
    // Reached from idle as well, so a change that affects only the cost still moves the needle.
    SetGaugeTarget();
}

// Starts the clips that send the old weapon off; the meshes stay until the Rebuild that follows.
// With full false, the launcher and its loop are left running and just the payload leaves.
void ZNFE_WeaponFactoryMeshEntity::PlayOutro(uint32_t type, bool full)
{
    XGraphicalInstanceCore* machine = m_Machine.Get();
    if (full) {
        if ((m_ClipFlags & kClipLoop) != 0)
            StopClip(machine, &m_PartClip);
        // The entry and loop bits must go before the outro takes over m_PartClip, or they would
        // describe a clip that is no longer in that slot.
        m_ClipFlags &= ~uint32_t(kClipPartIn | kClipLoop);
        const char* out = type == kWL_Thrown || type == kWL_Dropped ? "Out_Grib" : "Out_GunStrike";
        if (ZefSucceeded(PlayClip(machine, out, &m_PartClip, false)))
            m_ClipFlags |= kClipPartOut;
    }
    if (type == kWL_Launched) {
        if (ZefSucceeded(PlayClip(machine, "Out_Payload01", &m_PayloadClip[0], false)))
            m_ClipFlags |= kClipPayload1Out;
        if (ZefSucceeded(PlayClip(machine, "Out_Payload02", &m_PayloadClip[1], false)))
            m_ClipFlags |= kClipPayload2Out;
    } else if (ZefSucceeded(PlayClip(machine, "Out_Payload03", &m_PayloadClip[0], false))) {
        m_ClipFlags |= kClipPayload1Out;
    }
}

bool ZNFE_WeaponFactoryMeshEntity::MakeMesh(const std::string& name, GraphicalInstanceHolder* holder,
                                            XGraphicalInstanceCore* parent, const char* locator)
{
    // The holder is emptied first, so after any failure it holds nothing rather than the previous
    // weapon's mesh. An empty name or a null parent is not logged.
    holder->Reset();
    if (name.empty() || parent == nullptr)
        return false;
    const SceneBinIndex bin = FactoryPreviewBin(GetDepth());
    if (ZefFailed(ZNSetGraphicalInstance(name.c_str(), holder, bin, kResourceKindMesh))) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Failed to create Mesh : " << name.c_str() << "\n";
        return false;
    }
    (void)(*holder)->SetScale(1.0f, 1.0f, 1.0f, false); // looks only
    FactoryPreviewLight(holder->Get(), bin);
    (void)parent->AttachChild(holder->Get(), locator); // a parent without the locator holds it at its root
    return true;
}

void ZNFE_WeaponFactoryMeshEntity::BuildParts(uint32_t which)
{
    const StoreWeaponFactory* store = Weapon();
    XGraphicalInstanceCore* machine = m_Machine.Get();
    if (store == nullptr || machine == nullptr)
        return;
    const WeaponFactoryContainer& weapon = *store->m_Weapon.Get();
    const std::string payload = PayloadResource(weapon.GetPayloadResourceId());
    // An index past the end of the list gives "", so lists shorter than kParts can be read without
    // a bounds check at each use.
    const auto entry = [](const MFieldArray<XString>& list, uint32_t i) {
        return i < list.GetCount() ? list[i].c_str() : "";
    };
    switch (weapon.GetProjectileLaunchType()) {
    case kWL_Bomber:
        if ((which & kLauncher) != 0)
            (void)MakeMesh("ZNFE.Factory.Airstrike", &m_Part[0], machine, "locator1");
        if ((which & kProjectile) != 0)
            (void)MakeMesh(payload, &m_Projectile[0], machine, "Payload_03");
        break;
    case kWL_Launched:
        if ((which & kLauncher) != 0) {
            const MFieldArray<XString>& parts = weapon.m_GraphicalResourceID;
            (void)MakeMesh(PartResource(entry(parts, 0)), &m_Part[0], machine, "locator1");
            // These parts hang on part 0, so it is made first; if it could not be made, its null
            // pointer makes MakeMesh leave the others empty.
            for (uint32_t i = 1; i < kParts; ++i)
                (void)MakeMesh(PartResource(entry(parts, i)), &m_Part[i], m_Part[0].Get(),
                               entry(weapon.m_GraphicalLocatorID, i));
        }
        if ((which & kProjectile) != 0) {
            // The second graphical resource picks the projectile, and both payload positions show
            // the same one.
            const char* projectile = GunProjectileResource(entry(weapon.m_GraphicalResourceID, 1));
            const bool plasma = std::strcmp(projectile, "ZNFE.Factory.PlasmaLoc") == 0;
            static const char* const kLocators[kProjectiles] = {"Payload_01", "Payload_02"};
            for (uint32_t i = 0; i < kProjectiles; ++i) {
                if (!MakeMesh(projectile, &m_Projectile[i], machine, kLocators[i]) || !plasma)
                    continue;
                // For plasma the mesh is hidden and the effect is shown at the same locator. The
                // id is kept so that ClearParts or ReleasePictures can delete the effect.
                m_ProjectileEffect[i] =
                    CreateParticleEffectAtLocator(machine, kLocators[i], "ZNP_PlasmaBomb", kNoTask, 0x20, 0);
                (void)m_Projectile[i]->SetVisible(false);
            }
        }
        break;
    case kWL_Thrown:
    case kWL_Dropped:
        if ((which & kLauncher) != 0) {
            // Neither type has a launcher mesh: a thrown weapon gets a Grib child item instead,
            // and a dropped one shows its payload alone.
            m_Part[0].Reset();
            // The thrower is a front-end Grib of its own (the menu builds it after this frame).
            if (weapon.GetProjectileLaunchType() == kWL_Thrown && m_Factory != nullptr) {
                (void)CreateChildren(*m_Factory, "ZNFE.WFGrib");
                m_MoodShown = nullptr; // the new Grib starts happy: tell it again
            }
        }
        if ((which & kProjectile) != 0)
            (void)MakeMesh(payload, &m_Projectile[0], machine, "Payload_03");
        break;
    default:
        break;
    }
}

// Removes the launcher, the projectiles or both, as the bits in which say. It can be repeated:
// emptied holders, zeroed ids and children already closing are passed over.
void ZNFE_WeaponFactoryMeshEntity::ClearParts(uint32_t which)
{
    if ((which & kLauncher) != 0) {
        for (GraphicalInstanceHolder& part : m_Part)
            part.Reset();
        for (ZNFE_BaseItem* child = GetFirstChild(); child != nullptr;) {
            // The next sibling is read before the child is closed, so the walk does not depend on
            // the child afterwards.
            ZNFE_BaseItem* next = child->GetNextSibling();
            if (!child->IsClosing() && std::strcmp(child->GetItemName(), kGribItem) == 0) {
                if (auto* grib = dynamic_cast<ZNFE_GribEntity*>(child))
                    grib->Shutdown(); // its model goes now, not with the menu
                // The second argument is false so that the items after the Grib stay open.
                child->SetActive(true, false);
            }
            child = next;
        }
    }
    if ((which & kProjectile) != 0)
        for (uint32_t i = 0; i < kProjectiles; ++i) {
            if (m_ProjectileEffect[i] != 0)
                DeleteParticleEffect(m_ProjectileEffect[i], true);
            m_ProjectileEffect[i] = 0;
            m_Projectile[i].Reset();
        }
}
