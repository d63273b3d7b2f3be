#include "code/brantle/hud/HudPanelPriority.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/hud/ZNWeaponHelpPanelLogicEntity.h"
#include "code/brantle/net/ChatService.h"
#include "code/brantle/rules/TimerLogicEntity.h"
#include "code/brantle/weapons/SuperBomberLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/XMatrix4.h"

#include <cmath>
#include <string>

namespace {

constexpr int32_t kHudPanelDefaultPriority[kHPC_Count] = {3, 2, 3, 3, 2, 3, 3, 3, 3};

XMeshInstance* HolderMesh(const ZefPtr<XGraphicalInstanceCore>& holder)
{
    return holder && holder->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(holder.Get()) : nullptr;
}

} // namespace

HudPanelPriority::HudPanelPriority()
{
    ResetPriorities();
}

void HudPanelPriority::Attach(const char* panel, const char* resource)
{
    m_Level = kHPL_HideNow;
    m_Progress = 1.0f;
    m_Out = m_From = 1.0f;
    AttachClips(panel, resource);
    PoseHidden();
}

void HudPanelPriority::AttachClips(const char* panel, const char* resource)
{
    m_Holder.Reset();
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (panel == nullptr || panel[0] == '\0' || resources == nullptr)
        return;
    ZefPtr<XGraphicalInstanceCore> holder;
    if (ZefFailed(resources->CreateInstance(resource != nullptr ? resource : "HUD.Anims", holder.Put(),
                                            kDefaultSceneBin, false)))
        return; // data without the holder: the fixed slide
    XMeshInstance* mesh = HolderMesh(holder);
    if (mesh == nullptr || ZefFailed(mesh->FindAnim(("In_" + std::string(panel)).c_str(), &m_InClip)) ||
        ZefFailed(mesh->FindAnim(("Out_" + std::string(panel)).c_str(), &m_OutClip)))
        return; // a panel the data has no clips for slides as the others did
    (void)mesh->SetPosition(0.0f, 0.0f, 0.0f, false);
    (void)mesh->SetRotation(0.0f, 0.0f, 0.0f, false);
    (void)mesh->SetScale(1.0f, 1.0f, 1.0f, false);
    m_Holder = holder;
}

void HudPanelPriority::PoseClip(uint32_t clip, float seconds)
{
    XMeshInstance* mesh = HolderMesh(m_Holder);
    if (mesh == nullptr)
        return;
    // One clip poses the holder at a time: the other lets go.
    (void)mesh->SetAnimWeightByIndex(clip == m_InClip ? m_OutClip : m_InClip, 0.0f);
    (void)mesh->SetAnimTimeAndWeightByIndex(clip, seconds, 1.0f);
    (void)mesh->ApplyAnimation();
}

void HudPanelPriority::PoseHidden()
{
    XMeshInstance* mesh = HolderMesh(m_Holder);
    if (mesh == nullptr)
        return;
    // The end pose of Out, applied now, then the clip let go: the panel stands all the way out.
    const float length = mesh->GetAnimLengthByIndex(m_OutClip);
    PoseClip(m_OutClip, length);
    (void)mesh->SetAnimTimeAndWeightByIndex(m_OutClip, length, 0.0f);
}

float HudPanelPriority::ClipOut() const
{
    XMeshInstance* mesh = HolderMesh(m_Holder);
    XMatrix43 locator;
    if (mesh == nullptr || ZefFailed(mesh->GetNodeMatrix("locator1", &locator)) || !std::isfinite(locator.T.x))
        return m_Out;
    return std::fmax(0.0f, std::fmin(1.0f, locator.T.x));
}

void HudPanelPriority::SetSlide(float dx, float dy)
{
    // Hostile tuning: a slide stays within a screen and a half.
    m_SlideX = std::isfinite(dx) ? std::fmax(-960.0f, std::fmin(960.0f, dx)) : 0.0f;
    m_SlideY = std::isfinite(dy) ? std::fmax(-720.0f, std::fmin(720.0f, dy)) : 0.0f;
}

void HudPanelPriority::SetSlideFromPlace(float x)
{
    // Far enough that a panel a third of the screen wide is gone past the edge.
    SetSlide(std::isfinite(x) && x > 0.0f ? 480.0f : -480.0f, 0.0f);
}

void HudPanelPriority::SetPriority(int32_t slot, int32_t value)
{
    if (slot >= 0 && slot < kHPC_Count)
        m_Priority[slot] = value;
}

void HudPanelPriority::ResetPriorities()
{
    for (int32_t slot = 0; slot < kHPC_Count; ++slot)
        m_Priority[slot] = kHudPanelDefaultPriority[slot];
}

int32_t HudPanelPriority::GetPriority(int32_t slot) const
{
    return slot >= 0 && slot < kHPC_Count ? m_Priority[slot] : 0;
}

uint32_t HudPanelPriority::ReadConditions()
{
    uint32_t held = 0;
    if (const TimerLogicEntity* timer = TimerLogicEntity::Get(); timer != nullptr && timer->IsHotSeatRunning())
        held |= 1u << kHPC_HotSeatTimer;
    if (ZNDataIntOr("EFMV.BordersActive", 0) != 0)
        held |= 1u << kHPC_EfmvBorders;
    if (ZNDataIntOr("WeaponPanel.Open", 0) != 0)
        held |= 1u << kHPC_WeaponPanelOpen;
    // Without the flow (a panel on its own) the game-over value it keeps is read directly.
    const FlowControlService* flow = FlowControlService::GetInstance();
    if (flow != nullptr ? flow->IsGameOver() : ZNDataIntOr("FCS.GameOver", 0) != 0)
        held |= 1u << kHPC_GameOver;
    if (ZNIsChatConsoleOpen())
        held |= 1u << kHPC_ChatOpen;
    if (InputTranslationService::IsPauseMenuShown())
        held |= 1u << kHPC_PauseMenu;
    if (SuperBomberLogicEntity::IsRunInProgress())
        held |= 1u << kHPC_SuperBomber;
    if (const ZNWeaponHelpPanelLogicEntity* help = ZNWeaponHelpPanelLogicEntity::Get();
        help != nullptr && help->IsOpen())
        held |= 1u << kHPC_WeaponHelpOpen;
    return held;
}

void HudPanelPriority::Update(uint32_t now)
{
    Apply(ReadConditions(), now);
}

void HudPanelPriority::Apply(uint32_t conditions)
{
    const TaskManager* tasks = ZefGetTaskManager();
    Apply(conditions, tasks != nullptr ? tasks->GetCurrentTime() : m_SlideStart);
}

void HudPanelPriority::Apply(uint32_t conditions, uint32_t now)
{
    if (m_Level == kHPL_NotAttached)
        return;
    Advance(now);
    if (!m_Wanted)
        conditions |= 1u << kHPC_NotWanted;
    int32_t level = kHPL_Show;
    for (int32_t slot = 0; slot < kHPC_Count; ++slot)
        if ((conditions & (1u << slot)) != 0 && m_Priority[slot] > level)
            level = m_Priority[slot];
    if (level == m_Level)
        return;
    if (level == kHPL_Show) {
        m_Level = level;
        StartSlide(now, true);
        Log("slides in");
    } else if (level == kHPL_HideNow) {
        m_Level = level;
        m_Progress = 1.0f;
        m_Out = m_From = 1.0f;
        PoseHidden();
        Log("hides at once");
    } else if (level == kHPL_AnimateOut && m_Level != kHPL_HideNow) {
        m_Level = level; // a panel already hidden at once does not slide out again
        StartSlide(now, false);
        Log("slides out");
    }
    // A slot set above 3 changes nothing.
}

void HudPanelPriority::StartSlide(uint32_t now, bool in)
{
    // The new slide takes over from where the panel stands, so a change of mind never jumps.
    m_SlideStart = now;
    m_From = m_Out;
    m_Progress = in ? (m_From <= 0.0f ? 1.0f : 0.0f) : (m_From >= 1.0f ? 1.0f : 0.0f);
    m_ClipStart = 0.0f;
    XMeshInstance* mesh = HolderMesh(m_Holder);
    if (mesh == nullptr || m_Progress >= 1.0f)
        return;
    // The clip takes over at its pose nearest to where the panel stands (of a few along it).
    const uint32_t clip = in ? m_InClip : m_OutClip;
    const float length = mesh->GetAnimLengthByIndex(clip);
    constexpr int kLooks = 16;
    float nearest = 2.0f;
    for (int look = 0; look < kLooks && length > 0.0f; ++look) {
        const float at = length * float(look) / float(kLooks);
        PoseClip(clip, at);
        const float off = std::fabs(ClipOut() - m_Out);
        if (off < nearest) {
            nearest = off;
            m_ClipStart = at;
        }
    }
}

void HudPanelPriority::Advance(uint32_t now)
{
    if (m_Level != kHPL_Show && m_Level != kHPL_AnimateOut)
        return;
    const bool in = m_Level == kHPL_Show;
    if (XMeshInstance* mesh = HolderMesh(m_Holder)) {
        // The clip moves the panel, posed at the time the panel's own clock has run since it began
        // (the match's frames need not be drawn for a panel to come and go); once it has ended the
        // panel stands where it ends.
        const uint32_t clip = in ? m_InClip : m_OutClip;
        const float length = mesh->GetAnimLengthByIndex(clip);
        const uint32_t elapsed = now >= m_SlideStart ? now - m_SlideStart : 0u;
        const float seconds = m_ClipStart + float(elapsed) / 1000.0f;
        const bool running = m_Progress < 1.0f;
        const bool finished = !(seconds < length);
        PoseClip(clip, finished ? length : seconds);
        m_Progress = finished ? 1.0f : std::fmin(0.99f, seconds / length);
        m_Out = finished ? (in ? 0.0f : 1.0f) : ClipOut();
        if (running && finished)
            Log(in ? "is in" : "is out");
        return;
    }
    // The part of a whole slide still to go, run at the whole slide's pace.
    const float distance = in ? m_From : 1.0f - m_From;
    const float length = float(in ? kInMs : kOutMs) * distance;
    const uint32_t elapsed = now >= m_SlideStart ? now - m_SlideStart : 0u; // a clock set back: no step
    const bool running = m_Progress < 1.0f;
    m_Progress = length <= 0.0f ? 1.0f : std::fmin(1.0f, float(elapsed) / length);
    m_Out = in ? m_From * (1.0f - m_Progress) : m_From + (1.0f - m_From) * m_Progress;
    if (running && m_Progress >= 1.0f)
        Log(in ? "is in" : "is out");
}

void HudPanelPriority::Log(const char* what) const
{
    if (m_Name != nullptr)
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "HUD panel " << m_Name << " " << what << "\n";
}

HudPanelStatus HudPanelPriority::GetStatus() const
{
    switch (m_Level) {
    case kHPL_Show:
        return m_Progress >= 1.0f ? kHPS_Shown : kHPS_ComingIn;
    case kHPL_AnimateOut:
        return m_Progress >= 1.0f ? kHPS_Hidden : kHPS_GoingOut;
    case kHPL_HideNow:
        return kHPS_Hidden;
    default:
        return kHPS_NotAttached;
    }
}
