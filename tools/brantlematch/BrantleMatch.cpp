// brantle_match: plays a whole match without a display from a recorded input stream and writes
// one line per turn end (the turn-end validation record); two runs of the same match on any two
// machines, at any optimisation level, write the same lines.
//
//   brantle_match [--root <folder holding Data>] [--input <file>] [--out <file>] [--seed <n>]
//                 [--set [<turn>:]<name>=<value>]... [--max-turns <n>] [--dump-turn <n> --dump <file>]
//                 [--level <name>] [--script <name>] [--level-record <name>]
//                 [--game-type Tutorial|Challenge|Story [--team <name>]] [--switch /<NAME>[:<value>]]...
//                 [--computer-report <file>]
//
// --switch adds one of the game's own switches ("/NET_LOG": the network debug log, which shows
// where two runs of a match part).
//
// --level-record plays a level as the menus start it, by its record (its script, its land: a
// statue-defence level's is assembled for the match), in place of --level and --script.
// --game-type makes it a single-player game of that kind: the record's land and script played by
// the save game's stored team of that name (made when missing), ending through the game's own end
// of game, which records a won tutorial, challenge or mission in the save game.
//
// --computer-report writes one line a turn on how the computer played it (the plans it chose, its
// shots, the payloads that sank, the actions that failed); the match is the same without it.
// tools/computer_figures.py counts them over many matches.
//
// --set changes a data value (a tweak) when a turn starts, the first unless a turn is given; the
// value "step+1" or "step-1" moves it by one unit.
//
// The last line names the outcome, the winner in the game's own words and whether the game got to
// its own end (the flow back to the front end) or the driver stopped it at a limit.
//
// Exit status: 0 when the match was played (decided or stopped at a limit), 1 when it could not
// start, 2 for a bad command line or input file.
#include "engine/platform/memory/PlatSystemHeap.h"
#include "engine/runtime/memory/ZefAddressSanitizer.h"
#include "tools/brantlematch/MatchDriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool ReadFile(const std::string& path, std::string* text)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) // no FIFO or device is waited on
        return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *text = bytes.str();
    return static_cast<bool>(in) || in.eof();
}

bool ParseCount(const char* text, int32_t* value)
{
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || number < 0 || number > 1000000)
        return false;
    *value = int32_t(number);
    return true;
}

int Usage(const char* why)
{
    std::fprintf(stderr, "brantle_match: %s\n", why);
    return 2;
}

// The turn-end lines and the last line, to the file or the standard output; 0, or 2 when they
// cannot be written.
int WriteResult(const MatchResult& result, const std::string& outPath, const std::string& reportPath)
{
    if (!reportPath.empty()) {
        FILE* report = std::fopen(reportPath.c_str(), "wb");
        if (report == nullptr)
            return Usage(("cannot write " + reportPath).c_str());
        for (const std::string& line : result.ComputerLines)
            std::fprintf(report, "%s\n", line.c_str());
        if (std::fclose(report) != 0)
            return Usage(("cannot write " + reportPath).c_str());
    }
    FILE* out = stdout;
    if (!outPath.empty() && (out = std::fopen(outPath.c_str(), "wb")) == nullptr)
        return Usage(("cannot write " + outPath).c_str());
    for (const std::string& line : result.Lines)
        std::fprintf(out, "%s\n", line.c_str());
    // The winner's name is the game's own text: quotes and line breaks in it would break the line.
    std::string winner = result.Winner;
    for (char& c : winner)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            c = '?';
    std::fprintf(out, "end turns=%d outcome=%s winner=\"%s\" ended=%s t=%u\n", result.Turns,
                 result.Outcome.empty() ? "none" : result.Outcome.c_str(), winner.c_str(),
                 result.GameEnded ? "frontend" : "driver", result.MatchMs);
    if (out != stdout && std::fclose(out) != 0)
        return Usage(("cannot write " + outPath).c_str());
    // What the process's end would flush: it ends without flushing.
    if (std::fflush(nullptr) != 0)
        return Usage("cannot write the standard output");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    PlatTuneSystemHeap();
    // The log comes in pieces of a line: one write a line, not one a piece.
    std::setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);
    MatchOptions options;
    std::string root, inputPath, outPath, reportPath;
    int32_t seed = int32_t(options.LogicSeed);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        if (arg == "--root") {
            root = value;
        } else if (arg == "--input") {
            inputPath = value;
        } else if (arg == "--out") {
            outPath = value;
        } else if (arg == "--computer-report") {
            reportPath = value;
            options.ComputerReport = true;
        } else if (arg == "--level") {
            options.Level = value;
        } else if (arg == "--script") {
            options.Script = value;
        } else if (arg == "--game-type") {
            options.GameType = value;
            if (options.GameType != "Tutorial" && options.GameType != "Challenge" && options.GameType != "Story")
                return Usage("--game-type takes Tutorial, Challenge or Story");
        } else if (arg == "--level-record") {
            if (*value == '\0')
                return Usage("--level-record takes the name of a level record");
            options.LevelRecord = value;
        } else if (arg == "--team") {
            options.TeamName = value;
        } else if (arg == "--switch") {
            if (value[0] != '/' || value[1] == '\0')
                return Usage("--switch takes a switch of the game, /<NAME>[:<value>]");
            options.Switches.emplace_back(value);
        } else if (arg == "--dump") {
            options.DumpPath = value;
        } else if (arg == "--seed") {
            if (!ParseCount(value, &seed) || seed == 0)
                return Usage("the seed is a number from 1");
        } else if (arg == "--max-turns") {
            if (!ParseCount(value, &options.MaxTurns))
                return Usage("--max-turns takes a count");
        } else if (arg == "--dump-turn") {
            if (!ParseCount(value, &options.DumpTurn))
                return Usage("--dump-turn takes a turn number");
        } else if (arg == "--set") {
            MatchOptions::Set set;
            const char* colon = std::strchr(value, ':');
            if (colon != nullptr) {
                if (!ParseCount(std::string(value, colon).c_str(), &set.Turn) || set.Turn < 1)
                    return Usage("--set takes [<turn>:]<name>=<value>, the turn from 1");
                value = colon + 1;
            }
            const char* equals = std::strchr(value, '=');
            if (equals == nullptr || equals == value)
                return Usage("--set takes [<turn>:]<name>=<value>");
            set.Name.assign(value, equals);
            set.Value = equals + 1;
            options.Sets.push_back(std::move(set));
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }
    if (!options.GameType.empty() && options.LevelRecord.empty())
        return Usage("--game-type needs --level-record");
    if (!options.GameType.empty() && (options.TeamName.empty() || options.TeamName.size() > 64))
        return Usage("--team takes a name of 1 to 64 bytes");
    options.LogicSeed = uint32_t(seed);
    if (!inputPath.empty()) {
        std::string text, error;
        if (!ReadFile(inputPath, &text))
            return Usage(("cannot read " + inputPath).c_str());
        if (!options.Input.Parse(text, &error))
            return Usage(error.c_str());
    }
    if (!root.empty()) {
        std::error_code ec;
        std::filesystem::current_path(root, ec);
        if (ec)
            return Usage(("cannot enter " + root).c_str());
    }

    // Once the match is over the program ends: the world is left to the process's end, except in a
    // build that checks for leaks, which takes everything down as a longer-lived user would.
    constexpr bool kTakeDownTheWorld = ZEF_ADDRESS_SANITIZER != 0;
    MatchDriver driver;
    const bool started = ZefSucceeded(driver.Play(std::move(options)));
    if (kTakeDownTheWorld)
        driver.Finish();
    else
        driver.FinishBeforeExit();
    int status = WriteResult(driver.GetResult(), outPath, reportPath);
    if (status == 0 && !started)
        status = 1;
    if (!kTakeDownTheWorld)
        std::_Exit(status); // the driver's destructor does not run either
    return status;
}
