/*
 * Gives each kind of target cursor its mesh, clips and hung pictures on top of the shared
 * CursorGraphicEntity. The air strike and targeting crosshairs ask SendUpdateInfo each frame
 * whether there is a target, colour their parts by the answer and then run the base Update. The
 * targeting crosshair learns from messages whether it serves the ninja rope or the teleport, which
 * changes the question it asks and the cameras it shows in. The lock-on square does the same
 * colouring until a target is selected, then stops asking and follows the projected point.
 */
#include "code/brantle/hud/TargetCursorKinds.h"

#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/hud/HudGribArrow.h"
#include "code/brantle/net/NetService.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XBitmapInstance.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(BomberCursorGraphicEntity, CursorGraphicEntity)
ZEF_IMPLEMENT_CLASS(TargetingCursorGraphicEntity, CursorGraphicEntity)
ZEF_IMPLEMENT_CLASS(HomingCursorGraphicEntity, CursorGraphicEntity)
ZEF_IMPLEMENT_CLASS(HomingLockOnGraphicEntity, CursorGraphicEntity)
ZEF_IMPLEMENT_CLASS(SniperCursorGraphicEntity, CursorGraphicEntity)

// ---------------------------------------------------------------------------------------------
// The air strike's crosshair

void BomberCursorGraphicEntity::CreateGraphics()
{
    SetupGraphics("Airstrike.Cursor.Mesh", "Airstrike.Cursor.Bitmap", "Aimer_Null", "Airstrike_Intro", "Cursor_Loop",
                  "Cursor_Error");
    // One node name for each entry of m_Dots. The loop below is bounded by that array, so a longer
    // array needs more names here.
    static const char* const kDotNodes[5] = {"Dot_Null_01", "Dot_Null_02", "Dot_Null_03", "Dot_Null_04", "Dot_Null_05"};
    for (size_t i = 0; i < m_Dots.size(); ++i)
        m_Dots[i] = HangPicture("Airstrike.Cursor.Dot", kDotNodes[i]);
}

void BomberCursorGraphicEntity::Show()
{
    CursorGraphicEntity::Show();
    for (ZefPtr<XGraphicalInstanceCore>& dot : m_Dots)
        if (dot)
            (void)dot->SetVisible(true);
}

void BomberCursorGraphicEntity::Hide()
{
    CursorGraphicEntity::Hide();
    for (ZefPtr<XGraphicalInstanceCore>& dot : m_Dots)
        if (dot)
            (void)dot->SetVisible(false);
}

void BomberCursorGraphicEntity::PlayIntro()
{
    (void)PlayClip("Dots_Loop", m_IntroLength, true); // the dots circle once the cursor is in
    CursorGraphicEntity::PlayIntro();
}

int32_t BomberCursorGraphicEntity::Update(uint32_t timeMs)
{
    // One answer colours the crosshair and its dots alike, before the base Update runs.
    const bool hasTarget = SendUpdateInfo(false, false);
    ApplyTargetColour(m_Part.Get(), hasTarget);
    for (ZefPtr<XGraphicalInstanceCore>& dot : m_Dots)
        ApplyTargetColour(dot.Get(), hasTarget);
    return CursorGraphicEntity::Update(timeMs);
}

// ---------------------------------------------------------------------------------------------
// The targeting crosshair (also the ninja rope's and the teleport's)

void TargetingCursorGraphicEntity::CreateGraphics()
{
    SetupGraphics("Targeting.Cursor.Mesh", "Targeting.Cursor.Bitmap", "Target", "Target_Intro", "Target_Loop",
                  "Target_Error");
    m_Shadow = HangPicture("Targeting.Cursor.Shadow", "Target_Shadow");
    if (m_Shadow && m_Shadow->GetKind() == kResourceKindBitmap)
        (void)static_cast<XBitmapInstance*>(m_Shadow.Get())->SetColor({2, 43, 94, 100});
    // Both flags are cleared here, so the message that names the kind must arrive after this call
    // or its flag would be wiped.
    m_Ninja = false;
    m_Teleport = false;
}

void TargetingCursorGraphicEntity::Show()
{
    CursorGraphicEntity::Show();
    if (m_Shadow)
        (void)m_Shadow->SetVisible(true);
}

void TargetingCursorGraphicEntity::Hide()
{
    CursorGraphicEntity::Hide();
    if (m_Shadow)
        (void)m_Shadow->SetVisible(false);
}

// Kind 1 counts for every targeting cursor, kind 3 only when this one is not the ninja rope's.
// ShouldShow in the header applies the same test to a kind it is given, so the two must change
// together.
bool TargetingCursorGraphicEntity::IsCursorCameraSelected() const
{
    const int32_t kind = CurrentCameraKind();
    return kind == 1 || (kind == 3 && !m_Ninja);
}

ZefResult TargetingCursorGraphicEntity::HandleMessage(TaskMessage* message)
{
    // The spawning service hands the request on to the cursor it made: it says which kind of
    // target this cursor looks for.
    MessageNameHandle ninja("Weapon.CreateNinjaCursor"), teleport("Weapon.CreateTeleportCursor"),
        modeChanged("Camera.LogicalModeChanged");
    if (ZefIsMessage(message->GetId(), ninja)) {
        m_Ninja = true;
        return S_OK;
    }
    if (ZefIsMessage(message->GetId(), teleport)) {
        m_Teleport = true;
        return S_OK;
    }
    // The ninja rope aims from the head only: whatever the new mode, entering the head camera
    // restarts its clips.
    if (m_Ninja && ZefIsMessage(message->GetId(), modeChanged)) {
        // For the ninja rope the mode message ends here, whatever the camera; other targeting
        // cursors pass it on to the base class. The old clips are stopped first so that the intro
        // starts afresh.
        if (CurrentCameraKind() == 1) {
            StopClips();
            PlayIntro();
        }
        return S_OK;
    }
    return CursorGraphicEntity::HandleMessage(message);
}

int32_t TargetingCursorGraphicEntity::Update(uint32_t timeMs)
{
    ApplyTargetColour(m_Part.Get(), SendUpdateInfo(m_Ninja, m_Teleport));
    return CursorGraphicEntity::Update(timeMs);
}

// ---------------------------------------------------------------------------------------------
// The homing crosshair and its lock-on square

void HomingCursorGraphicEntity::CreateGraphics()
{
    // This class adds no Update, so unlike the crosshairs above it sends no target question and
    // sets no colour of its own.
    SetupGraphics("Homing.Cursor.Mesh", nullptr, nullptr, "Intro_Inner", "Loop_Inner", "");
}

void HomingLockOnGraphicEntity::CreateGraphics()
{
    SetupGraphics("Homing.Cursor.SquareMesh", nullptr, nullptr, "Intro_Outer", "Loop_Outer", "Error_Outer");
    static const char* const kCorners[4][2] = {{"HUD.Homing.Cursor.TL", "locator1"},
                                               {"HUD.Homing.Cursor.TR", "locator2"},
                                               {"HUD.Homing.Cursor.BL", "locator3"},
                                               {"HUD.Homing.Cursor.BR", "locator4"}};
    for (size_t i = 0; i < m_Corners.size(); ++i)
        m_Corners[i] = HangPicture(kCorners[i][0], kCorners[i][1]);
    m_Locked = false;
}

void HomingLockOnGraphicEntity::PlayIntro()
{
    if (!m_Locked) // a locked square stays on its target
        CursorGraphicEntity::PlayIntro();
}

void HomingLockOnGraphicEntity::OnTargetSelected(const XVector3& point)
{
    (void)PlayClip("Lock_Outer", 0.0f, false);
    // The point is stored once and projected anew each frame by Update, so the square keeps to it
    // as the camera moves. Only CreateGraphics clears the lock.
    m_Target = point;
    m_Locked = true;
}

// Divides by depth and scales to half the HUD's size: a projected (1, 0.5, 2) lands at (160, 60),
// while (10, 0, 2) would give x 1600 and is held at 640.
XVector3 HomingLockOnGraphicEntity::ProjectTarget(const XVector3& point)
{
    XVector3 q;
    if (!HudGribArrowProject(point, 0.0f, &q))
        return {0.0f, 0.0f, 0.0f};
    // Dividing by a negative depth would mirror the point to the other side of the screen, and a
    // zero depth has no quotient to use, so both leave here.
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || q.z <= 0.0f)
        return {0.0f, -480.0f, 0.0f}; // behind the camera: below the screen
    // 320 and 240 HUD units reach the screen's sides; well off the screen is far enough.
    return {std::fmax(-640.0f, std::fmin(640.0f, 320.0f * q.x / q.z)),
            std::fmax(-480.0f, std::fmin(480.0f, 240.0f * q.y / q.z)), 0.0f};
}

void HomingLockOnGraphicEntity::ShowCorners(bool shown)
{
    m_CornersShown = shown;
    for (ZefPtr<XGraphicalInstanceCore>& corner : m_Corners)
        if (corner)
            (void)corner->SetVisible(shown);
}

int32_t HomingLockOnGraphicEntity::Update(uint32_t)
{
    // Once locked, neither the camera kind nor a pause hides the corners, and they keep their last
    // colour. Only the mesh is moved; the corners were hung from its locators.
    if (m_Locked) {
        m_Place = ProjectTarget(m_Target);
        if (m_Mesh)
            (void)m_Mesh->SetPosition(m_Place.x, m_Place.y, m_Place.z, false);
        ShowCorners(true);
        return 0;
    }
    const bool hasTarget = SendUpdateInfo(false, false);
    for (ZefPtr<XGraphicalInstanceCore>& corner : m_Corners)
        ApplyTargetColour(corner.Get(), hasTarget);
    // Hidden while paused, as the crosshair it surrounds is.
    const TaskManager* tasks = ZefGetTaskManager();
    // A pause during a network stall does not count, so the corners stay up through it.
    const bool paused = tasks != nullptr && tasks->IsPaused() && !ZNIsNetworkStalled();
    ShowCorners(ShouldShow(CurrentCameraKind()) && !paused);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The sniper's sight

void SniperCursorGraphicEntity::CreateGraphics()
{
    // The limit to the head camera is not set up here but in ShouldShow in the header.
    SetupGraphics("Sniper.Cursor.Mesh", nullptr, nullptr, "In_Sniper", "", "");
}
