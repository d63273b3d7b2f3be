/*
 * Drives two hint panels by telling each one whether it is wanted and then updating it. The blimp
 * hint waits for the camera to stay on a blimp view for the delay, and goes as soon as the view
 * changes. The weapon hint has no delay: it is wanted while a second weapon is selected outside
 * the blimp view. Key lists are only looked up by name here, and both panels are set up even if
 * theirs is missing.
 */
#include "code/brantle/hud/HudHintPanels.h"

#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

ZEF_IMPLEMENT_CLASS(BlimpHelpEntity, Entity)
ZEF_IMPLEMENT_CLASS(SecondaryWeaponHelpEntity, Entity)

namespace {

// The blimp overview and the kind that stands in for it.
bool HintPanelsBlimpKind(int32_t kind)
{
    return kind == 3 || kind == 19;
}

int32_t HintPanelsCameraKind()
{
    const CameraManagerService* cameras = CameraManagerService::Get();
    // Without the camera service the answer is -1, which is no blimp kind: the blimp hint stays
    // away and the weapon hint is not held back.
    return cameras != nullptr ? cameras->GetCameraKind() : -1;
}

// The front-end descriptor of a hint's key list; the list itself is the front end's to draw.
bool HintPanelsHaveDescriptor(const char* name)
{
    XContainer* record = nullptr;
    // Success alone is not enough; a null record also counts as missing.
    return ZefSucceeded(ZNGetDataContainer(name, &record)) && record != nullptr;
}

} // namespace

ZefResult BlimpHelpEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        if (!HintPanelsHaveDescriptor("ZNFE.HelpBlimpPC"))
            *ZefGetLog() << "ERROR: Could not find resource 'ZNFE.HelpBlimpPC'\n";
        m_Panel.Attach("HelpBlimp");
        m_Panel.ResetPriorities();
        // Starts unwanted, with m_Shown matching. Step changes the two together, since it calls
        // SetWanted only when m_Shown flips.
        m_Panel.SetWanted(false);
        m_Shown = false;
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

int32_t BlimpHelpEntity::Update(uint32_t timeMs)
{
    Step(timeMs, HintPanelsCameraKind());
    return 0;
}

// Update passes in the live camera kind; taking it as a parameter lets the timing run without the
// camera service.
void BlimpHelpEntity::Step(uint32_t timeMs, int32_t cameraKind)
{
    if (!HintPanelsBlimpKind(cameraKind)) {
        // Leaving the view drops a wait in progress, so a short glance does not count towards the
        // next one.
        m_ShowAt = 0;
        if (m_Shown) {
            m_Panel.SetWanted(false);
            m_Shown = false;
        }
    } else if (!m_Shown) {
        // 0 means no wait is running. Entering at 1000 ms sets 1800, and the hint comes with the
        // first frame later than 1800, not at 1800 itself.
        if (m_ShowAt == 0)
            m_ShowAt = timeMs + kShowDelayMs;
        else if (m_ShowAt < timeMs) {
            m_Panel.SetWanted(true);
            m_Shown = true;
            m_ShowAt = 0;
        }
    }
    // Runs in every case, after the wish is settled, so the panel also gets its frames while it is
    // going away.
    m_Panel.Update(timeMs);
}

ZefResult SecondaryWeaponHelpEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        (void)HintPanelsHaveDescriptor("ZNFE.HelpDropPC"); // without it the hint has no list to show
        m_Panel.Attach("HelpDrop");
        m_Panel.ResetPriorities();
        // It goes at once when the weapon panel opens or the weapon is dropped.
        m_Panel.SetPriority(kHPC_WeaponPanelOpen, 3);
        m_Panel.SetPriority(kHPC_NotWanted, 3);
        m_Panel.SetWanted(false);
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

int32_t SecondaryWeaponHelpEntity::Update(uint32_t timeMs)
{
    const LogicalWeaponManagerService* weapons = LogicalWeaponManagerService::Get();
    // Returns before the panel is touched, so it keeps its last state while there is no weapon
    // manager.
    if (weapons == nullptr)
        return 0;
    // Both start undefined, so the hint needs a second weapon actually reported by the manager.
    int32_t current = kWeaponUndefined, second = kWeaponUndefined;
    weapons->GetSelectedWeapons(&current, &second);
    // Worked out anew each frame. The blimp test keeps this hint from being wanted in the view
    // that has its own.
    m_Panel.SetWanted(!HintPanelsBlimpKind(HintPanelsCameraKind()) && second != kWeaponUndefined);
    m_Panel.Update(timeMs);
    return 0;
}
