#pragma once
// CursorGraphicEntity: the cursor mesh shown in the HUD's camera space while a targeted weapon is
// aimed from the head camera or the blimp. It plays its intro clip and then loops; its picture is
// red while the aimed point is no target, white on a target and blue on water; it plays its
// error clip with a gong when the weapon refuses to fire, and leaves when the weapon deletes it.
// The kinds (TargetCursorKinds.h) choose the mesh, the pictures hung on it, their cameras and
// whether they ask the camera manager about the target. The graphical spawning service makes
// them under the weapon. Without a display the cursor keeps what it would show and play.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <string>
#include <vector>

class CursorGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(CursorGraphicEntity, Entity, "{0b7e3d95-c214-4f6a-8d57-e29a1c40b8f3}")
public:
    // A clip the cursor started: its name, where in time it starts, and whether it loops.
    struct PlayedClip
    {
        std::string name;
        float start = 0.0f;
        bool looping = false;
    };

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The colour of a target state: none red, a target white, a target on water blue.
    static Color4ub TargetColour(bool hasTarget, bool onWater);
    // Whether the cursor shows in a camera of that kind: the head camera (1) or the blimp (3).
    virtual bool ShouldShow(int32_t cameraKind) const { return cameraKind == 1 || cameraKind == 3; }

    bool IsShown() const { return m_Shown; }
    // The colour last given to the cursor's pictures.
    const Color4ub& GetColour() const { return m_Colour; }
    const std::string& GetMeshName() const { return m_MeshName; }
    // The clips started since the last stop, oldest first.
    const std::vector<PlayedClip>& GetPlayedClips() const { return m_Played; }
    bool HasMesh() const { return static_cast<bool>(m_Mesh); }
    // Whether the cursor is the weapon's: made under it, or told so by the request that made it.
    bool BelongsTo(TaskId weapon) const;

protected:
    // Each kind makes its mesh and pictures here.
    virtual void CreateGraphics() {}
    virtual void Show();
    virtual void Hide();
    virtual void PlayIntro();
    void StopClips();
    // Whether the current camera is one the cursor plays its clips in (head or blimp).
    virtual bool IsCursorCameraSelected() const;
    virtual void OnTargetSelected(const XVector3& point) { (void)point; }
    virtual void OnNotClearToFire();

    // The mesh in its default bin at the middle of the HUD, with a picture hung on one of its
    // nodes when a part is named; the clip names may be empty.
    void SetupGraphics(const char* mesh, const char* part, const char* node, const char* intro, const char* loop,
                       const char* deny);
    // A picture hung on the mesh's node, or none without the mesh, the picture or the node.
    ZefPtr<XGraphicalInstanceCore> HangPicture(const char* picture, const char* node);
    // Colours the picture by the target state ("Airstrike.WaterTarget" makes a target blue).
    void ApplyTargetColour(XGraphicalInstanceCore* picture, bool hasTarget);
    // Asks the camera manager to refresh the target values; answers whether there is a target.
    bool SendUpdateInfo(bool ninja, bool teleport);
    // The clip's length in the mesh, 0 without the mesh or the clip.
    float GetClipLength(const char* clip) const;
    // Starts a clip on the mesh and remembers it; the mesh's handle, -1 without a mesh.
    int32_t PlayClip(const std::string& clip, float start, bool looping);
    static int32_t CurrentCameraKind();

    ZefPtr<XGraphicalInstanceCore> m_Mesh, m_Part;
    std::string m_MeshName, m_IntroClip, m_LoopClip, m_DenyClip;
    float m_IntroLength = 0.0f;
    bool m_Shown = false;

private:
    void Initialise();

    MessageInterestHolder m_NotClear, m_ModeChanged, m_Delete, m_Selected;
    Color4ub m_Colour{255, 255, 255, 255};
    std::vector<PlayedClip> m_Played;
    int32_t m_LoopHandle = -1;
    uint32_t m_Gong = 0;       // the last gong's sound, 0 for none
    TaskId m_Weapon = kNoTask; // the weapon of a cursor not made under it (the lock-on square)
};
