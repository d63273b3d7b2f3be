/*
 * Checks a watch that is stepped with facts about the scene and returns true once, on the second
 * in-view step in a row. A complete set of facts serves as the baseline, and the parameterised
 * cases each spoil one part of it.
 */
#include "code/brantle/graphics/PlayInViewWatch.h"

#include <gtest/gtest.h>

namespace {

// LandQueued and ScreenCovered keep their defaults, which must count as in view or the baseline
// fails.
PlayInViewFacts InView()
{
    PlayInViewFacts facts;
    facts.LandChunksBuilt = 12;
    facts.GribsShown = 2;
    return facts;
}

struct MissingCase
{
    const char* name;
    PlayInViewFacts facts;
};

// Takes a plain function pointer, so the lambdas passed in cannot capture.
PlayInViewFacts With(void (*change)(PlayInViewFacts&))
{
    PlayInViewFacts facts = InView();
    change(facts);
    return facts;
}

class PlayInViewMissing : public testing::TestWithParam<MissingCase>
{
};

} // namespace

TEST(PlayInViewWatch, TellsOnTheUpdateAfterTheFirstFrameThatShowsItAllAndNeverAgain)
{
    PlayInViewWatch watch;
    EXPECT_FALSE(watch.Step(InView())); // seen now, drawn by the next frame
    EXPECT_TRUE(watch.Step(InView()));
    EXPECT_TRUE(watch.HasTold());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(watch.Step(InView()));
}

TEST_P(PlayInViewMissing, NeverTellsWhileAnyPartIsMissing)
{
    PlayInViewWatch watch;
    // Four steps, since two already suffice when nothing is missing.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(watch.Step(GetParam().facts));
    EXPECT_FALSE(watch.HasTold());
}

TEST_P(PlayInViewMissing, AGapStartsTheCountAgain)
{
    PlayInViewWatch watch;
    EXPECT_FALSE(watch.Step(InView()));
    EXPECT_FALSE(watch.Step(GetParam().facts));
    // Would return true here if the step before the gap still counted.
    EXPECT_FALSE(watch.Step(InView()));
    EXPECT_TRUE(watch.Step(InView()));
}

// GoogleTest needs unique case names of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Parts, PlayInViewMissing,
    testing::Values(MissingCase{"NoChunkBuilt", With([](PlayInViewFacts& f) { f.LandChunksBuilt = 0; })},
                    MissingCase{"ChunksQueued", With([](PlayInViewFacts& f) { f.LandQueued = true; })},
                    MissingCase{"NoGribShown", With([](PlayInViewFacts& f) { f.GribsShown = 0; })},
                    MissingCase{"ScreenCovered", With([](PlayInViewFacts& f) { f.ScreenCovered = true; })}),
    [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });
