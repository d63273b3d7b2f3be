#pragma once
// One award in the trophy room (a ZNFE_TrophyDesc, AwardIndex 0 to 14): a cup of one of three
// models ("ZN.Mesh.Trophy1".."3") when the award has been won ("Awards"), a question mark
// ("ZN.Mesh.NoTrophy") when not, hung on the current cabinet's node "locator<AwardIndex + 1>".
// Highlighted, its model plays its highlight clip, it writes the award's name into
// "ZNFE.TrophyName" and adds an item to the menu "ZNFE.TrophyCabinet": "ZNFE.TrophySummary" with
// the summary in "ZNFE.TrophyStats" for a won award, "ZNFE.TrophyRequirements" with the three
// requirements written into the list "ZNFE.TrophyCabinetList" for one not won (its first two rows
// stay; the third is the template of the requirement rows). Unhighlighted, it takes the item away.
//
// The won state is read once, at initialisation. An AwardIndex past the last award is reported and
// shows the question mark, on no node. Without a display there is no model; the item keeps its
// state all the same. Main thread only.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"

#include <cstdint>
#include <string>

class ZNFE_TrophyDesc;

class ZNFE_TrophyEntity : public ZNFE_BaseNavItem
{
public:
    static constexpr uint32_t kAwardCount = 15;
    static constexpr const char* kNoTrophyMesh = "ZN.Mesh.NoTrophy";
    static constexpr float kModelScale = 7.5f;
    // The list's rows before the requirements: they stay.
    static constexpr uint32_t kFixedRequirementRows = 2;
    static constexpr uint32_t kRequirementCount = 3;

    // The cup model of an award (1 to 3); 0 for an index past the last award.
    static uint32_t CupModelOf(uint32_t award);
    // The model an award shows, won or not.
    static std::string ModelFor(uint32_t award, bool won);

    ZNFE_TrophyEntity();
    ~ZNFE_TrophyEntity() override;

    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsA(const char* className) const override;
    // A trophy only shows: the menu moves between them and its keys go on.
    int32_t HandleInput(const TaskMessage*) override { return 1; }
    bool HitTest(float x, float y) const override;
    bool SetHighlighted(bool on) override;
    void OnRemoved() override { Shutdown(); }

    // Reads the won state and makes the model.
    void Initialise();
    void Shutdown();

    uint32_t GetAwardIndex() const;
    bool IsWon() const { return m_Won != 0; }
    // The model's name and the cabinet node it hangs on ("" when it hangs on none).
    const std::string& GetModel() const { return m_Model; }
    const std::string& GetLocator() const { return m_Locator; }
    XGraphicalInstanceCore* GetMesh() const { return m_Mesh.Get(); }
    // The clip last asked of the model, and whether it loops.
    const std::string& GetClip() const { return m_Clip; }
    bool IsClipLooped() const { return m_ClipLooped != 0; }

private:
    ZefResult CreateTrophyMesh();
    // Rebuilds the requirement rows of "ZNFE.TrophyCabinetList" for this award.
    void FillRequirementsList();
    void PlayTrophyClip(const char* clip, bool loop);
    bool IsValidAward() const { return GetAwardIndex() < kAwardCount; }

    ZNFE_TrophyDesc* m_Desc = nullptr;
    GraphicalInstanceHolder m_Mesh;
    uint8_t m_Won = 0;
    uint8_t m_Initialised = 0;
    uint8_t m_ClipLooped = 0;
    std::string m_Model;
    std::string m_Locator;
    std::string m_Clip;
};
