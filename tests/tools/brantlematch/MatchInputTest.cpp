// The recorded input of a match as text: every kind of input, the inputs of a turn in time order,
// and broken lines refused with where and why.
#include "tools/brantlematch/MatchInput.h"

#include <gtest/gtest.h>

namespace {

// The text passed in has eight lines. Two of them, a comment and an empty one, give no step, so
// six steps are left, kept in the order of the text.
TEST(MatchInput, ReadsEveryKindOfInputAndGivesATurnItsInputsByTime)
{
    MatchInput input;
    std::string error;
    // Besides the kinds of value, the text tries a comment after an input, an empty line and lines
    // ended by \r\n, none of which may cause an error or end up in a value.
    ASSERT_TRUE(input.Parse("# a comment\n"
                            "* 600 Input.MoveY 1.0   # walk\n"
                            "\r\n"
                            "2 100 Input.AimMouse -30 4\n"
                            "* 100 Input.AimUpPressed\n"
                            "3 5 Input.Wheel 7\n"
                            "* 100 Input.Drift 0.5 -0.25\n"
                            "2 0 Input.SomeInputFrom \"GribMoving\"\r\n",
                            &error))
        << error;
    // Stops the test here if the count is off, since the checks below index the steps up to 5.
    ASSERT_EQ(input.GetSteps().size(), 6u);
    const MatchInputStep& walk = input.GetSteps()[0];
    // A step given with * is stored as turn 0, which no line can name itself, as written turns
    // start at 1.
    EXPECT_EQ(walk.Turn, 0);
    EXPECT_EQ(walk.Ms, 600);
    EXPECT_EQ(walk.Message, "Input.MoveY");
    // The decimal point decides the type: 1.0 is a float, while the 7 of Input.Wheel is an int.
    EXPECT_EQ(walk.Type, MatchInputStep::kFloat);
    EXPECT_EQ(walk.Floats[0], 1.0f);
    EXPECT_EQ(walk.Line, 2u);
    const MatchInputStep& aim = input.GetSteps()[1];
    EXPECT_EQ(aim.Type, MatchInputStep::kTwoInt);
    EXPECT_EQ(aim.Ints[0], -30);
    EXPECT_EQ(aim.Ints[1], 4);
    EXPECT_EQ(input.GetSteps()[2].Type, MatchInputStep::kPlain);
    EXPECT_EQ(input.GetSteps()[3].Type, MatchInputStep::kInt);
    EXPECT_EQ(input.GetSteps()[4].Type, MatchInputStep::kTwoFloat);
    EXPECT_EQ(input.GetSteps()[4].Floats[1], -0.25f);
    EXPECT_EQ(input.GetSteps()[5].Type, MatchInputStep::kText);
    // The text is kept without its quotes and without the \r that ends the line.
    EXPECT_EQ(input.GetSteps()[5].Text, "GribMoving");

    // Turn 2: its own and every turn's inputs, by time, in text order at one time.
    std::vector<std::string> order;
    for (const MatchInputStep* step : input.StepsOfTurn(2))
        order.push_back(std::to_string(step->Ms) + " " + step->Message);
    // Input.MoveY is written first but comes last, at 600. The three inputs at 100 ms keep their
    // order in the text, so sorting by time must not swap equal times. Input.Wheel belongs to turn
    // 3 and is left out.
    EXPECT_EQ(order, (std::vector<std::string>{"0 Input.SomeInputFrom", "100 Input.AimMouse", "100 Input.AimUpPressed",
                                               "100 Input.Drift", "600 Input.MoveY"}));
    // No line names turn 4, so it gets just the three * inputs: MoveY, AimUpPressed and Drift.
    EXPECT_EQ(input.StepsOfTurn(4).size(), 3u);
}

TEST(MatchInput, AnInputOfEveryFewTurnsComesInThoseTurnsFromItsFirst)
{
    MatchInput input;
    std::string error;
    // 2/3 means first in turn 2 and then every third turn: 2, 5, 8, 11. 1/1 means each turn from
    // the first.
    ASSERT_TRUE(input.Parse("2/3 10 Input.Fire\n1/1 20 Input.Walk\n", &error)) << error;
    EXPECT_EQ(input.GetSteps()[0].Turn, 2);
    EXPECT_EQ(input.GetSteps()[0].Every, 3);
    const auto fires = [&](int32_t turn) {
        size_t n = 0;
        for (const MatchInputStep* step : input.StepsOfTurn(turn))
            n += step->Message == "Input.Fire";
        return n;
    };
    // Turn 1 shows that nothing comes before the first turn, and the rest cover several rounds of
    // three.
    for (int32_t turn = 1; turn <= 12; ++turn) {
        EXPECT_EQ(fires(turn), (turn == 2 || turn == 5 || turn == 8 || turn == 11) ? 1u : 0u) << turn;
        // What remains without the fires is the one Input.Walk: 2 - 1 in turn 2, 1 - 0 in turn 3.
        EXPECT_EQ(input.StepsOfTurn(turn).size() - fires(turn), 1u) << "every turn from the first: " << turn;
    }
}

struct BrokenLine
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* Name;
    // A std::string, as some cases build their line by repeating a character.
    std::string Text;
    // The message expected after the prefix that gives the line number.
    const char* Why;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenLine. Without it a failure would print the raw bytes of the struct.
void PrintTo(const BrokenLine& line, std::ostream* out)
{
    *out << line.Name;
}

class MatchInputRefuses : public ::testing::TestWithParam<BrokenLine>
{
};

TEST_P(MatchInputRefuses, ALineThatIsNoInputWithWhereAndWhy)
{
    MatchInput input;
    std::string error;
    // Fills the input first, so that the refused parse below has an older step to drop.
    ASSERT_TRUE(input.Parse("* 1 Input.Good\n", &error));
    EXPECT_FALSE(input.Parse("* 1 Input.Good\n" + GetParam().Text + "\n", &error));
    EXPECT_TRUE(input.GetSteps().empty()) << "nothing of a refused input is kept";
    EXPECT_TRUE(input.GetComputerTeams().empty());
    EXPECT_EQ(error, std::string("match input line 2: ") + GetParam().Why);
}

// Many cases sit just past a limit, such as turn 100001, time 600001, a name of 65 letters or team
// 4. In TooLong the words alone would make a valid input, so only the length of the line can
// refuse it.
INSTANTIATE_TEST_SUITE_P(
    Lines, MatchInputRefuses,
    ::testing::Values(
        BrokenLine{"TooFewWords", "* 100", "expected <turn> <ms> <message> [values]"},
        BrokenLine{"TooManyWords", "* 1 Input.A 1 2 3", "expected <turn> <ms> <message> [values]"},
        BrokenLine{"TurnZero", "0 1 Input.A", "turn is not *, a number from 1 or <first>/<every>"},
        BrokenLine{"TurnHuge", "100001 1 Input.A", "turn is not *, a number from 1 or <first>/<every>"},
        BrokenLine{"TurnWord", "first 1 Input.A", "turn is not *, a number from 1 or <first>/<every>"},
        BrokenLine{"EveryZero", "2/0 1 Input.A", "turn is not *, a number from 1 or <first>/<every>"},
        BrokenLine{"EveryMissing", "2/ 1 Input.A", "turn is not *, a number from 1 or <first>/<every>"},
        BrokenLine{"EveryHuge", "2/100001 1 Input.A", "turn is not *, a number from 1 or <first>/<every>"},
        BrokenLine{"EveryTwice", "2/3/4 1 Input.A", "turn is not *, a number from 1 or <first>/<every>"},
        BrokenLine{"EveryWithoutFirst", "/3 1 Input.A", "turn is not *, a number from 1 or <first>/<every>"},
        BrokenLine{"NegativeTime", "* -1 Input.A", "time is not a number of milliseconds in range"},
        BrokenLine{"TimeTooLate", "* 600001 Input.A", "time is not a number of milliseconds in range"},
        BrokenLine{"TimeOverflows", "* 99999999999999 Input.A", "time is not a number of milliseconds in range"},
        BrokenLine{"NameWithSlash", "* 1 Input/A", "not a message name"},
        BrokenLine{"NameTooLong", "* 1 " + std::string(65, 'A'), "not a message name"},
        BrokenLine{"NotANumber", "* 1 Input.A x", "value is not a whole number"},
        BrokenLine{"InfiniteFloat", "* 1 Input.A 1e99.0", "value is not a finite number"},
        BrokenLine{"MixedValues", "* 1 Input.A 1.0 2",
                   "values of one input mix whole numbers and numbers with a point"},
        BrokenLine{"MixedValuesOtherWay", "* 1 Input.A 1 2.0",
                   "values of one input mix whole numbers and numbers with a point"},
        BrokenLine{"QuoteInText", "* 1 Input.A \"a\"b\"", "quote inside a text"},
        BrokenLine{"ControlCharacter", "* 1 Input.A\x01", "control character"},
        BrokenLine{"TooLong", "* 1 Input.A " + std::string(300, ' ') + "1", "line too long"},
        BrokenLine{"ComputerWithoutTeam", "computer", "expected computer <team 0 to 3>"},
        BrokenLine{"ComputerTeamTooHigh", "computer 4", "expected computer <team 0 to 3>"},
        BrokenLine{"ComputerTeamNegative", "computer -1", "expected computer <team 0 to 3>"},
        BrokenLine{"ComputerTwoTeams", "computer 1 2", "expected computer <team 0 to 3>"},
        BrokenLine{"ComputerLevelWithoutNumber", "computer 1 level", "expected computer <team 0 to 3>"},
        BrokenLine{"ComputerLevelZero", "computer 1 level 0", "expected computer <team> level <1 to 5>"},
        BrokenLine{"ComputerLevelTooHigh", "computer 1 level 6", "expected computer <team> level <1 to 5>"},
        BrokenLine{"ComputerLevelWord", "computer 1 level top", "expected computer <team> level <1 to 5>"}),
    [](const ::testing::TestParamInfo<BrokenLine>& info) { return std::string(info.param.Name); });

TEST(MatchInput, NamesTheTeamsAComputerPlays)
{
    MatchInput input;
    std::string error;
    // Team 1 is named twice but listed once, and computer lines add no steps.
    ASSERT_TRUE(input.Parse("computer 1\n* 1 Input.A\ncomputer 3\ncomputer 1\n", &error)) << error;
    EXPECT_EQ(input.GetComputerTeams(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(input.GetSteps().size(), 1u);
    // The first line is good, so team 2 must be dropped along with teams 1 and 3 from the parse
    // before.
    EXPECT_FALSE(input.Parse("computer 2\ncomputer x\n", &error));
    EXPECT_TRUE(input.GetComputerTeams().empty()) << "nothing of a refused input is kept";
}

TEST(MatchInput, GivesAComputerTeamItsLevel)
{
    MatchInput input;
    std::string error;
    ASSERT_TRUE(input.Parse("computer 0 level 4\ncomputer 2\ncomputer 3 level 1\n", &error)) << error;
    EXPECT_EQ(input.GetComputerTeams(), (std::vector<int32_t>{0, 2, 3}));
    // Level 0 is never a written level, as those run from 1 to 5, so it can stand for no level
    // given.
    EXPECT_EQ(input.GetComputerLevel(0), 4);
    EXPECT_EQ(input.GetComputerLevel(1), 0) << "a person's team";
    EXPECT_EQ(input.GetComputerLevel(2), 0) << "a computer team at the set-up's level";
    EXPECT_EQ(input.GetComputerLevel(3), 1);
    EXPECT_EQ(input.GetComputerLevel(4), 0) << "no such team";
    // Both this text's first line and the earlier parse give team 0 level 4, so the 0 below shows
    // that neither survives.
    EXPECT_FALSE(input.Parse("computer 0 level 4\ncomputer 1 level 9\n", &error));
    EXPECT_EQ(input.GetComputerLevel(0), 0) << "nothing of a refused input is kept";
}

TEST(MatchInput, RefusesMoreInputsThanItsLimit)
{
    std::string text;
    // The <= makes one line more than the limit. Each line is one step, so the line refused is
    // number kMaxSteps + 1.
    for (size_t i = 0; i <= MatchInput::kMaxSteps; ++i)
        text += "* 1 Input.A\n";
    MatchInput input;
    std::string error;
    EXPECT_FALSE(input.Parse(text, &error));
    EXPECT_EQ(error, "match input line " + std::to_string(MatchInput::kMaxSteps + 1) + ": too many inputs");
}

} // namespace
