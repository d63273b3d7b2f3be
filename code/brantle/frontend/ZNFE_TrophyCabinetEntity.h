#pragma once
// The trophy room's cabinet (a ZNFE_TrophyCabinetDesc): the mesh "ZN.Mesh.Cabinet", placed by the
// Scale and Position of the descriptor's Mesh description, with one node "locator1".."locator15"
// per award where the trophies (ZNFE_TrophyEntity) hang their models. While it lives it is the
// current cabinet the trophies find, so it comes before them in its menu. It plays "Intro" as it
// comes in and "Outro" as it goes, and counts as finished only once such a clip has ended.
//
// Without a display (or without the model) there is no mesh; the clips then end at once and the
// item keeps its state all the same. Main thread only.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"

#include <cstdint>
#include <string>

class ZNFE_TrophyCabinetDesc;

class ZNFE_TrophyCabinetEntity : public ZNFE_BaseNavItem
{
public:
    static constexpr const char* kCabinetMesh = "ZN.Mesh.Cabinet";
    static constexpr const char* kIntroClip = "Intro";
    static constexpr const char* kOutroClip = "Outro";

    // The cabinet of the trophy room on screen; null when there is none.
    static ZNFE_TrophyCabinetEntity* GetCurrent();

    ZNFE_TrophyCabinetEntity();
    ~ZNFE_TrophyCabinetEntity() override;

    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsA(const char* className) const override;
    // The cabinet takes no input: the trophies in it do.
    int32_t HandleInput(const TaskMessage*) override { return 1; }
    bool HitTest(float x, float y) const override;
    bool IsFinished() const override;
    // Plays "Outro" before the item goes.
    void SetActive(bool closeNow, bool alsoFollowingSiblings) override;
    void Update(uint32_t time) override;
    void OnRemoved() override { Shutdown(); }

    // Becomes the current cabinet, makes the mesh and plays "Intro".
    void Initialise();
    // Clears "ZNFE.TrophyName" and stops being the current cabinet.
    void Shutdown();

    XGraphicalInstanceCore* GetMesh() const { return m_Mesh.Get(); }
    // Where the cabinet stands (the item's place and its mesh description's position) and its scale.
    const XVector3& GetMeshPosition() const { return m_MeshPosition; }
    const XVector3& GetMeshScale() const { return m_MeshScale; }
    // The clip last played, and whether the item still waits for it to end.
    const std::string& GetClip() const { return m_Clip; }
    bool IsClipPlaying() const { return m_ClipPlaying != 0; }

protected:
    // Whether the clip last played still runs on the mesh.
    virtual bool IsClipActive() const;

private:
    void CreateCabinetMesh();
    void PlayCabinetClip(const char* clip);

    ZNFE_TrophyCabinetDesc* m_Desc = nullptr;
    GraphicalInstanceHolder m_Mesh;
    int32_t m_ClipHandle = -1;
    uint8_t m_ClipPlaying = 0;
    uint8_t m_ClipStarted = 0;
    uint8_t m_Initialised = 0;
    std::string m_Clip;
    XVector3 m_MeshPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_MeshScale{1.0f, 1.0f, 1.0f};
};
