#pragma once
// RandomLandGeneratorService: the base of the generators that build a random landscape from
// piece sets. A generator lays out templates (TemplatePlacement) with the placement engine here
// (fit test, growth at open connectors, pruning, single pieces with a hill beneath), raises hills
// on the heightmap, and when finalised turns its layout into a LandFrameStore tree under its
// generator root, which the landscape builds exactly as a level file's.
//
// Determinism: a generator draws only from its own linear congruential generator, seeded by its
// owner; one seed and one set of piece data give one landscape, bit for bit. Positions are in
// generator coordinates: world coordinates over the landscape scale (GetScale).
//
// Every generator is a service made by its class GUID (CreateLandGenerator); its owner may add it
// as a task (the landscape picker does) or drive it directly (a match does). At most one generator
// is current (CurrentLandscapeGenerator): the newest, until its clean-up or its end. Main thread only.
#include "code/brantle/data/shared/CheckedArray.h"
#include "code/brantle/land/LandFrameStore.h"
#include "code/brantle/land/generators/TemplatePlacement.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/math/XMatrix43.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class HeightmapLogicEntity;

// Open connectors waiting for a piece, with the placement carrying each (parallel lists).
struct OpenConnectorLists
{
    std::vector<ZNLumpConnector*> Connectors;
    std::vector<TemplatePlacement*> Owners;
    void Clear()
    {
        Connectors.clear();
        Owners.clear();
    }
};

class RandomLandGeneratorService : public Service
{
    ZEF_DECLARE_CLASS(RandomLandGeneratorService, Service, "{1C1946A4-F0D1-4BBB-97F8-524FC4C42982}")
public:
    static constexpr uint32_t kOpenConnector = 0x80000000u;
    // World units per layout unit the piece sets are drawn for, on land of the scale 1 (their
    // "scale" line); the landscape scale is this times the land scale ("Land.OverrideScale").
    static constexpr float kPieceSetWorldUnits = 10.0f;
    // The heightmap's box: base height and height range.
    static constexpr float kBaseHeight = -26.0f;
    static constexpr float kHeightRange = 96.0f;

    RandomLandGeneratorService();
    ~RandomLandGeneratorService() override;
    RandomLandGeneratorService(const RandomLandGeneratorService&) = delete;
    RandomLandGeneratorService& operator=(const RandomLandGeneratorService&) = delete;

    // As a task: kMsgInitialise starts the turning preview (a theme's: RandomLandPreviewGraphicEntity,
    // a child task) and loads the piece sets (a set that does not load fails the generation, not
    // the task); kMsgCleanUp gives up being current and drops the placements.
    ZefResult HandleMessage(TaskMessage* message) override;
    // Nothing to do between generations (the preview turns itself).
    int32_t Update(uint32_t timeMs) override;
    // The turning preview while the generator runs as a task, or null.
    BaseTask* GetPreview() const { return m_Preview.Get(); }
    // The picker is left: the preview's task goes (the generator stays as it is).
    void StopPreview();

    // Loads the piece sets; false (with a log line) when the data cannot make a landscape.
    virtual bool LoadPieceSets() { return true; }
    virtual void Generate() {}
    virtual void FinaliseLandscape() {}
    // Frees every placement and empties the box lists.
    virtual void ResetPlacements();
    virtual void ReleasePieceSets() {}
    // True for a generator that assembles its whole landscape when finalised (no preview): the
    // match builds its land from it rather than from a theme generator of its own.
    virtual bool BuildsWhenFinalised() const { return false; }

    // The generator's random numbers; each draw goes to the network debug log when it is on.
    void Seed(uint32_t seed) { m_State = seed; }
    uint32_t Random();
    // (Random() AND 0xFFFF) / 65536, in [0, 1).
    float Fraction();
    // Random() modulo n (0 when n is 0).
    uint32_t Pick(uint32_t n);

    // The placement engine.
    bool CanPlace(ZNTemplate* tmpl, const XVector3& position, const XVector3& orientation,
                  const TemplatePlacement* ignore);
    void AddOpenConnectors(TemplatePlacement* placement, OpenConnectorLists* lists, const ZNLumpConnector* skip);
    void ComputeAttachTransform(const ZNLumpConnector& open, const TemplatePlacement& owner, const ZNLumpConnector& own,
                                XVector3* position, XVector3* orientation) const;
    void GrowPieces(PlacementList* placements, OpenConnectorLists* lists, ZNTemplateSet* set, uint32_t rounds,
                    const XVector3& position, const XVector3& orientation, const char* name);
    void PruneUnattached(PlacementList* placements, OpenConnectorLists* lists, uint32_t kind);
    bool PlacePieceAt(PlacementList* placements, OpenConnectorLists* lists, ZNTemplate* tmpl, const XVector3& position,
                      const XVector3& orientation, float wobble0, float wobble1, float radius, float jitter,
                      float wobble);
    template <class T> void Shuffle(std::vector<T>* list)
    {
        const uint32_t n = uint32_t(list->size());
        for (uint32_t i = 0; i < n; ++i)
            std::swap((*list)[i], (*list)[Pick(n)]);
    }
    void ShufflePair(OpenConnectorLists* lists);

    // Piece sets: "Maps/Sets/<name>.xts", templates numbered from the template counter.
    bool LoadPieceSet(const char* name, ZefPtr<ZNTemplateSet>* slot);
    bool AppendPieceSet(const char* name, ZNTemplateSet* target);
    // A theme lays out with the light versions of its sets, "<name>STRIP" (the same templates in
    // the same order, with their preview models and no land), numbered from 0 in load order; the
    // full sets are loaded only when the landscape is finalised.
    bool LoadStripPieceSet(const char* name, ZefPtr<ZNTemplateSet>* slot);
    bool AppendStripPieceSet(const char* name, ZNTemplateSet* target);
    // The full sets of the names, in that order, as one set numbered from 0 as their STRIP sets
    // were: null (the generation failed, with a log line) when one does not load or they hold
    // another number of templates than the STRIP sets laid out with.
    ZefPtr<ZNTemplateSet> LoadFullPieceSets(std::initializer_list<const char*> names);
    // A stored frame for the placement under the generator root, holding the Outline of the
    // template of its number in the full set (of its own template without one).
    void AddLandFrameStore(const TemplatePlacement& placement, const ZNTemplateSet* full = nullptr);
    // What a theme's FinaliseLandscape does: a new generator root with a frame for every placement
    // of the lists, their land from the full sets of the names when the layout was made from STRIP
    // sets of the data (from the placements' own templates when sets were given), then
    // ResetPlacements.
    void FinaliseFromFullSets(std::initializer_list<const char*> names,
                              std::initializer_list<const PlacementList*> lists);
    // Preview models of the placements whose template names one, hung under the turning preview's
    // root (nothing without a preview: a headless match has none).
    void CreatePreviewInstances(PlacementList* placements);
    void ReleasePreviewInstances(PlacementList* placements);
    // Starts a new generator root.
    void NewGeneratorRoot();
    // Copies the heightmap's heights into the saved heights.
    void SaveHeights();

    // The generator height of a fraction of the height range.
    float HeightFractionHeight(float fraction) const { return (fraction * kHeightRange + kBaseHeight) / m_Scale; }
    // A hill under a generator point.
    void RaiseHill(const XVector3& point, float radius, float material, float wobble0, float wobble1, float jitter,
                   float wobble);
    void RebuildHeightmapGraphics();
    // Shifts the points so the middle of their smallest and largest x (and z) is 0.
    static void CentreScatter(std::vector<XVector3>* points);
    // A turn of up to 2.5 degrees about x and z and a free yaw; draws fb, the yaw, then fa.
    XVector3 DrawTilt();

    LandFrameStore* GetGeneratorRoot() const { return m_Root.Get(); }
    const CheckedArray<float>& GetSavedHeights() const { return m_SavedHeights; }
    const CheckedArray<uint8_t>& GetSavedCells() const { return m_SavedCells; }
    const PlacementBoxLists& GetBoxLists() const { return m_BoxLists; }
    float GetScale() const { return m_Scale; }
    bool HasFailed() const { return m_Failed; }
    // Marks the generation failed (broken data): the landscape is then empty.
    void Fail(const char* what);
    void SetAbort(bool abort) { m_Abort = abort ? 1 : 0; }
    bool IsBusy() const { return m_Busy != 0; }
    bool IsFinalised() const { return m_Finalised != 0; }

    friend void GenerateCurrentLandscape();
    friend void FinaliseCurrentLandscape();

protected:
    // Frees every placement of the list and empties it.
    void ClearPlacements(PlacementList* placements);
    HeightmapLogicEntity* Heightmap() const;

    ZefPtr<LandFrameStore> m_Root;
    PlacementBoxLists m_BoxLists;
    float m_Scale = 10.0f;
    uint32_t m_State = 0;
    CheckedArray<float> m_SavedHeights;
    CheckedArray<uint8_t> m_SavedCells;
    uint16_t m_TemplateCounter = 0;
    // Templates the STRIP sets held (the full sets must hold as many); 0: the sets were given.
    uint32_t m_StripTemplates = 0;
    uint8_t m_Finalised = 0;
    uint8_t m_Abort = 0;
    uint8_t m_Busy = 0;
    bool m_Failed = false;
    // Box pairs tested so far (a bound on the work hostile piece sets can ask for).
    uint64_t m_PlacementWork = 0;
    ZefPtr<BaseTask> m_Preview;

private:
    bool CheckAbort();
    void StartPreview();
    // No longer the current generator (its clean-up, its end).
    void Retire();
};

// A new generator of the class of that GUID, made through the class registry: null (with a log
// line) when no class has the GUID or the class is no landscape generator. It becomes current.
ZefPtr<RandomLandGeneratorService> CreateLandGenerator(const ZefGuid& classGuid);

// The live generator, or null.
RandomLandGeneratorService* GetCurrentLandscapeGenerator();
// Resets the heightmap and runs the current generator's Generate (nothing without one).
void GenerateCurrentLandscape();
// Finalises the current generator once (nothing without one or when already finalised).
void FinaliseCurrentLandscape();
