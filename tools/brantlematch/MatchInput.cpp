/*
 * Turns the text of a recorded match into a list of checked steps and answers which of them fall
 * in a given turn. Parse cuts the text into lines and hands each to ParseLine, which splits it
 * into words and either notes a computer team or appends one step. The first refused line empties
 * all three members, so a caller sees a whole recording or none of it. StepsOfTurn then works on
 * the stored steps without changing them.
 */
#include "tools/brantlematch/MatchInput.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Trailing blanks bring the scan to the end of the line with nothing collected, so no
        // empty word is stored.
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool ParseInt(const std::string& word, int32_t* value)
{
    const char* end = word.data() + word.size();
    // from_chars skips no blanks and takes no plus sign. The end check refuses leftovers: "12x"
    // stops at the x. A number too large for 32 bits comes back as an error.
    const auto [ptr, ec] = std::from_chars(word.data(), end, *value);
    return ec == std::errc() && ptr == end;
}

bool ParseFloat(const std::string& word, float* value)
{
    const char* end = word.data() + word.size();
    // The fixed format leaves an exponent unread, so "1.0e5" stops at the e and fails the end
    // check.
    const auto [ptr, ec] = std::from_chars(word.data(), end, *value, std::chars_format::fixed);
    return ec == std::errc() && ptr == end && std::isfinite(*value);
}

bool IsMessageName(const std::string& word)
{
    if (word.size() > 64)
        return false;
    for (const char c : word)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'))
            return false;
    return !word.empty();
}

} // namespace

bool MatchInput::Parse(const std::string& text, std::string* error)
{
    m_Steps.clear();
    m_ComputerTeams.clear();
    m_ComputerLevels = {};
    uint32_t number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // For a last line without a newline this moves start past the size and ends the loop; a
        // newline at the very end adds no further line.
        start = end + 1;
        ++number;
        // Must come before ParseLine, which would refuse the carriage return of a CRLF file as a
        // control character.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!ParseLine(line, number, error)) {
            m_Steps.clear();
            m_ComputerTeams.clear();
            m_ComputerLevels = {};
            return false;
        }
    }
    return true;
}

bool MatchInput::ParseLine(const std::string& line, uint32_t number, std::string* error)
{
    // Needs a non-null error; returning false lets each check refuse the line in one statement.
    const auto fail = [&](const char* why) {
        *error = "match input line " + std::to_string(number) + ": " + why;
        return false;
    };
    if (line.size() > kMaxLineLength)
        return fail("line too long");
    // Comments are checked too, as they are still part of the line here. The cast keeps bytes from
    // 0x80 up from counting as negative and being refused.
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return fail("control character");
    // The cut comes before the split and knows nothing of quotes, so a text value cannot contain
    // "#".
    const std::vector<std::string> words = SplitWords(line.substr(0, line.find('#')));
    if (words.empty())
        return true;
    if (words[0] == "computer") {
        int32_t team = -1;
        const bool leveled = words.size() == 4 && words[2] == "level";
        // The word count is tested first, so words[1] is read only when it exists.
        if ((words.size() != 2 && !leveled) || !ParseInt(words[1], &team) || team < 0 || team >= kMaxTeams)
            return fail("expected computer <team 0 to 3>");
        int32_t level = 0;
        if (leveled && (!ParseInt(words[3], &level) || level < 1 || level > kMaxComputerLevel))
            return fail("expected computer <team> level <1 to 5>");
        // A team named twice keeps its first place. After "computer 2 level 3", a plain "computer
        // 2" leaves level 3 standing, while another level replaces it.
        if (std::find(m_ComputerTeams.begin(), m_ComputerTeams.end(), team) == m_ComputerTeams.end())
            m_ComputerTeams.push_back(team);
        if (leveled)
            m_ComputerLevels[size_t(team)] = level;
        return true;
    }
    if (words.size() < 3 || words.size() > 5)
        return fail("expected <turn> <ms> <message> [values]");
    if (m_Steps.size() >= kMaxSteps)
        return fail("too many inputs");
    MatchInputStep step;
    step.Line = number;
    // For "*" both Turn and Every stay 0, which StepsOfTurn takes as every turn.
    if (words[0] != "*") {
        // "2/3" gives Turn 2 and Every 3. Without a slash the whole word is the turn; "2/" fails
        // because an empty word is no number.
        const size_t slash = words[0].find('/');
        if (!ParseInt(words[0].substr(0, slash), &step.Turn) || step.Turn < 1 || step.Turn > kMaxTurn)
            return fail("turn is not *, a number from 1 or <first>/<every>");
        if (slash != std::string::npos &&
            (!ParseInt(words[0].substr(slash + 1), &step.Every) || step.Every < 1 || step.Every > kMaxTurn))
            return fail("turn is not *, a number from 1 or <first>/<every>");
    }
    if (!ParseInt(words[1], &step.Ms) || step.Ms < 0 || step.Ms > kMaxTurnMs)
        return fail("time is not a number of milliseconds in range");
    if (!IsMessageName(words[2]))
        return fail("not a message name");
    step.Message = words[2];
    const size_t values = words.size() - 3;
    // The size test keeps a lone quote from serving as both opening and closing one; two quotes
    // with nothing between give an empty text.
    if (values == 1 && words[3].size() >= 2 && words[3].front() == '"' && words[3].back() == '"') {
        step.Type = MatchInputStep::kText;
        step.Text = words[3].substr(1, words[3].size() - 2);
        if (step.Text.find('"') != std::string::npos)
            return fail("quote inside a text");
    } else if (values > 0) {
        // The first value sets the kind and the others must agree, so "1 2.0" is refused. The
        // limit of five words leaves at most two values, which is what Ints and Floats hold.
        const bool floats = words[3].find('.') != std::string::npos;
        for (size_t i = 0; i < values; ++i)
            if (floats != (words[3 + i].find('.') != std::string::npos))
                return fail("values of one input mix whole numbers and numbers with a point");
        for (size_t i = 0; i < values; ++i)
            if (floats ? !ParseFloat(words[3 + i], &step.Floats[i]) : !ParseInt(words[3 + i], &step.Ints[i]))
                return fail(floats ? "value is not a finite number" : "value is not a whole number");
        if (floats)
            step.Type = values == 1 ? MatchInputStep::kFloat : MatchInputStep::kTwoFloat;
        else
            step.Type = values == 1 ? MatchInputStep::kInt : MatchInputStep::kTwoInt;
    }
    m_Steps.push_back(std::move(step));
    return true;
}

// The pointers lead into m_Steps and hold only until the next Parse. With Turn 2 and Every 3, turn
// 8 matches because 8 - 2 = 6 divides by 3.
std::vector<const MatchInputStep*> MatchInput::StepsOfTurn(int32_t turn) const
{
    std::vector<const MatchInputStep*> steps;
    for (const MatchInputStep& step : m_Steps)
        if (step.Turn == 0 || step.Turn == turn ||
            (step.Every > 0 && turn > step.Turn && (turn - step.Turn) % step.Every == 0))
            steps.push_back(&step);
    // The sort must be stable: inputs with the same time keep their order in the text.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const MatchInputStep* a, const MatchInputStep* b) { return a->Ms < b->Ms; });
    return steps;
}
