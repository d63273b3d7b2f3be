#pragma once
// The recorded input of a match: what the players press, turn by turn, read from text. Each line
// (words separated by blanks, "#" starts a comment) is one input:
//
//   <turn> <ms> <message> [<value> [<value>]]
//   computer <team> [level <1 to 5>]
//
// <turn> is "*" for every turn, a turn number from 1, or "<first>/<every>" for every <every>th turn
// from <first> ("2/3": turns 2, 5, 8, ...); <ms> the time after the turn started
// (0 to kMaxTurnMs) at which the input is recorded; <message> a registered message name
// ("Input.MoveY"). The values give the message's kind: none is a plain message, one or two whole
// numbers an int or two-int message, one or two numbers with a point a float or two-float
// message, one text in double quotes (no blanks, no quote inside) a text message.
//
// The reader checks everything (line length, word counts, number forms and ranges, at most
// kMaxSteps inputs). Input it refuses gives false and one line saying where and why. What a
// message does when it arrives is the game's business: a name the game does not know is refused
// by the driver, not here. A computer team plays at its level when one is given (the skill a
// team has in the set-up), else at the set-up's own.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MatchInputStep
{
    enum Kind : uint8_t
    {
        kPlain,
        kInt,
        kTwoInt,
        kFloat,
        kTwoFloat,
        kText,
    };
    int32_t Turn = 0;  // 0: every turn
    int32_t Every = 0; // from Turn on, every so many turns (0: Turn alone)
    int32_t Ms = 0;
    std::string Message;
    Kind Type = kPlain;
    int32_t Ints[2] = {0, 0};
    float Floats[2] = {0.0f, 0.0f};
    std::string Text;
    uint32_t Line = 0;
};

class MatchInput
{
public:
    static constexpr int32_t kMaxTurnMs = 600000;
    static constexpr int32_t kMaxTurn = 100000;
    static constexpr size_t kMaxSteps = 10000;
    static constexpr size_t kMaxLineLength = 256;
    static constexpr int32_t kMaxTeams = 4;
    static constexpr int32_t kMaxComputerLevel = 5;

    // Reads the whole text; on failure the steps are empty and *error says where and why.
    bool Parse(const std::string& text, std::string* error);
    // The inputs of a turn (those of every turn and its own), by time, in text order at one time.
    std::vector<const MatchInputStep*> StepsOfTurn(int32_t turn) const;
    const std::vector<MatchInputStep>& GetSteps() const { return m_Steps; }
    // The teams a computer player plays, in the order named.
    const std::vector<int32_t>& GetComputerTeams() const { return m_ComputerTeams; }
    // The level the input gives a computer team (1 to 5), 0 when it gives none.
    int32_t GetComputerLevel(int32_t team) const
    {
        return team >= 0 && team < kMaxTeams ? m_ComputerLevels[size_t(team)] : 0;
    }

private:
    bool ParseLine(const std::string& line, uint32_t number, std::string* error);

    std::vector<MatchInputStep> m_Steps;
    std::vector<int32_t> m_ComputerTeams;
    std::array<int32_t, kMaxTeams> m_ComputerLevels = {};
};
