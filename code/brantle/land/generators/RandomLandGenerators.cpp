/*
 * Answers the land's requests for a random landscape: it picks a generator, runs it and hands back
 * the finalised root. A theme word leads to a class GUID and so to a new generator, which is held
 * in gRandomLandGenerator, seeded, generated and finalised. The hold outlasts the call so that the
 * saved heights can still be read; FinishRandomLand ends it, so the heights have to be fetched
 * before then.
 */
#include "code/brantle/land/generators/RandomLandGenerators.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/land/generators/ArabianRandomLandGeneratorService.h"
#include "code/brantle/land/generators/CamelotRandomLandGeneratorService.h"
#include "code/brantle/land/generators/ConstructionRandomLandGeneratorService.h"
#include "code/brantle/land/generators/PrehistoricRandomLandGeneratorService.h"
#include "code/brantle/land/generators/StatueDefendLandscapeGeneratorService.h"
#include "code/brantle/land/generators/WildWestRandomLandGeneratorService.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cctype>
#include <string>

namespace {

// The generator a match made for its land, held (one reference) while the match makes its land. A
// plain pointer: nothing may be released after the engine has shut down.
RandomLandGeneratorService* gRandomLandGenerator = nullptr;

// Replaces the held generator; null only lets go of the old one. The callers pass a pointer from a
// temporary ZefPtr that dies with the statement, so the reference taken here is what keeps a new
// generator alive.
void HoldRandomLandGenerator(RandomLandGeneratorService* generator)
{
    ZefReplaceRef(gRandomLandGenerator, generator);
}

struct ThemeGenerator
{
    const char* Theme;
    ZefGuid ClassGuid;
};
// The words must be upper case, because the lookup raises the case of its input and not of this
// table.
constexpr ThemeGenerator kThemeGenerators[] = {
    {"CAMELOT", CamelotRandomLandGeneratorService::kClassGuid},
    {"PREHISTORIC", PrehistoricRandomLandGeneratorService::kClassGuid},
    {"ARABIAN", ArabianRandomLandGeneratorService::kClassGuid},
    {"WILDWEST", WildWestRandomLandGeneratorService::kClassGuid},
    {"BUILDING", ConstructionRandomLandGeneratorService::kClassGuid},
};

std::string RandomLandThemeWord(const char* text)
{
    std::string word = text != nullptr ? text : "";
    // The cast matters for bytes above 127: where char is signed they would reach toupper as
    // negative values, which is undefined.
    for (char& c : word)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

// True when the level being played ("ZND.Level.Current") is one of a statue-defence landscape.
bool CurrentLevelBuildsStatueLand()
{
    const char* level = nullptr;
    if (ZefFailed(ZNGetDataString("ZND.Level.Current", &level)) || level == nullptr || level[0] == '\0')
        return false;
    XContainer* record = nullptr;
    // The class is tested before the cast, since the level name could belong to a record of
    // another kind; such a record counts as no statue landscape.
    return ZefSucceeded(ZNGetDataContainer(level, &record)) && record != nullptr &&
           record->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass) &&
           static_cast<const ZNFE_LevelDetails*>(record)->BuildsStatueLand();
}

// The current generator finalised (once) and its root, with a reference for the caller.
LandFrameStore* FinaliseCurrentLand(RandomLandGeneratorService* generator)
{
    // This acts on the current generator, not on the argument, so the caller has to pass the one
    // that is current. A generator finalised earlier is left alone and its existing root is
    // returned.
    FinaliseCurrentLandscape();
    LandFrameStore* root = generator->GetGeneratorRoot();
    // The caller's own reference lets the root outlive the generator, which may go at
    // FinishRandomLand.
    if (root != nullptr)
        root->AddRef();
    return root;
}

class RandomLandGenerators final : public LandGenerators
{
public:
    LandFrameStore* GenerateRandomLand() override
    {
        // A statue-defence landscape was made current and seeded by the level's set-up: it is the
        // match's land, assembled now.
        RandomLandGeneratorService* current = GetCurrentLandscapeGenerator();
        // The test against the held generator keeps one made here for a match from being taken for
        // one the level's set-up made. This path draws nothing from ZefLogicRandom, while each of
        // the two below draws once.
        if (current != nullptr && current != gRandomLandGenerator && current->BuildsWhenFinalised())
            return FinaliseCurrentLand(current);
        // Started without the front end (a headless match, a replay): the level's record asks for
        // the statue landscape, which the match assembles itself from its own draw.
        if (CurrentLevelBuildsStatueLand())
            return GenerateStatueLand(ZefLogicRandom());
        const char* theme = "";
        (void)ZNGetDataString("Land.Theme", &theme); // none: no theme, no generator
        return GenerateThemeLand(theme, ZefLogicRandom());
    }
    LandFrameStore* GenerateRandomLevelLand(const char* theme) override
    {
        return GenerateThemeLand(theme, ZefLogicRandom());
    }
    bool GetGeneratedHeightmap(const float** heights, const uint8_t** blend) override
    {
        // The fallback serves a statue landscape made by the level's set-up, which is never held
        // here. On false the outputs are untouched; on true they point into the generator's own
        // arrays and last only as long as those do.
        const RandomLandGeneratorService* generator =
            gRandomLandGenerator ? gRandomLandGenerator : GetCurrentLandscapeGenerator();
        if (generator == nullptr || generator->HasFailed() || !generator->GetSavedHeights().HasStorage())
            return false;
        *heights = generator->GetSavedHeights().GetData();
        if (blend != nullptr)
            *blend = generator->GetSavedCells().GetData();
        return true;
    }
    void FinishGeneration() override { FinishRandomLand(); }
};

RandomLandGenerators gRandomLandGenerators;

} // namespace

const ZefGuid* ThemeLandGeneratorGuid(const char* theme)
{
    const std::string word = RandomLandThemeWord(theme);
    // The match is on the whole word: "Camelot" becomes "CAMELOT" and finds its row, while
    // "CAMELOTS" finds none. The result points into the constant table, so it stays valid.
    for (const ThemeGenerator& row : kThemeGenerators)
        if (word == row.Theme)
            return &row.ClassGuid;
    return nullptr;
}

ZefPtr<RandomLandGeneratorService> CreateThemeLandGenerator(const char* theme)
{
    const ZefGuid* guid = ThemeLandGeneratorGuid(theme);
    return guid != nullptr ? CreateLandGenerator(*guid) : ZefPtr<RandomLandGeneratorService>();
}

ZefPtr<RandomLandGeneratorService> CreateStatueLandGenerator()
{
    return CreateLandGenerator(StatueDefendLandscapeGeneratorService::kClassGuid);
}

LandFrameStore* GenerateThemeLand(const char* theme, uint32_t seed)
{
    // The previous generator's hold is dropped before the new one is made, so the two are never
    // held together.
    HoldRandomLandGenerator(nullptr);
    HoldRandomLandGenerator(CreateThemeLandGenerator(theme).Get());
    RandomLandGeneratorService* generator = gRandomLandGenerator;
    if (generator == nullptr) {
        ZefReportErrorF("***Error: Random landscape: no generator for the theme '%.*s'; the landscape is empty\n",
                        kZefReportEchoMax, RandomLandThemeWord(theme).c_str());
        return nullptr;
    }
    generator->Seed(seed);
    // A failed load does not return early: the generator is marked failed and still goes through
    // the same steps, and GetGeneratedHeightmap then refuses its heights.
    if (!generator->LoadPieceSets())
        generator->Fail("a piece set did not load");
    GenerateCurrentLandscape();
    generator->ReleasePieceSets();
    return FinaliseCurrentLand(generator);
}

LandFrameStore* GenerateStatueLand(uint32_t seed)
{
    HoldRandomLandGenerator(nullptr);
    HoldRandomLandGenerator(CreateStatueLandGenerator().Get());
    RandomLandGeneratorService* generator = gRandomLandGenerator;
    if (generator == nullptr)
        return nullptr;
    generator->Seed(seed);
    // There is no LoadPieceSets call here, unlike in GenerateThemeLand; the landscape is assembled
    // at the finalising step.
    GenerateCurrentLandscape();
    generator->ReleasePieceSets();
    return FinaliseCurrentLand(generator);
}

void FinishRandomLand()
{
    HoldRandomLandGenerator(nullptr);
}

void InstallRandomLandGenerators()
{
    SetLandGenerators(&gRandomLandGenerators);
}
