#pragma once
// A whole match without a display: the game's own flow, started as "/NOFRONTEND /LEVEL:<level>
// /SCRIPT:<script> /NOSOUND", with the display-less render manager, run in fixed 20 ms frames
// and driven by a recorded input stream (MatchInput) through the replay store, exactly as the
// input translation hands a player's input to the game. The match is the default set-up: two
// sides of two Gribs.
//
// At every turn end ("GameLogic.Turn.Ended") the driver writes the turn-end validation record
// (GameStateValidationMsg::Initialise, as the machine of the player who played builds it) as one
// line: "turn <n> <record> land=<land checksum>". Two machines that compute the same match write the same lines;
// the first line that differs names the first turn that went wrong. The driver can also write
// the whole match state at the end of a chosen turn (MatchStateDump) to find out why.
//
// The match ends with a winner or a draw ("GameLogic.Win", "GameLogic.Draw"), or when it runs
// past the driver's limits (turns, match time), which is reported as such.
//
// Steps still to come with other work (each marked TODO in MatchDriver.cpp):
//   - firing: the input stream already carries "Input.FirePressed"/"Input.FireReleased" and the
//     weapon choice; the shots themselves fly once the payload road is in the game;
//   - the end of game: once the game has its end-of-game flow, the driver waits for it to finish
//     (the results, the return to the front end) instead of stopping at the decision.
#include "engine/runtime/base/ZefTypes.h"
#include "tools/brantlematch/MatchInput.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class BrantleApp;
class MatchTurnObserver;

struct MatchOptions
{
    std::string Level = "Greenhill";
    std::string Script = "stdvs";
    uint32_t LogicSeed = 1;
    // Gribs of each side (the default set-up's two sides).
    uint32_t GribsPerTeam = 2;
    MatchInput Input;
    // Data values (tweaks) set when a turn starts (the first unless said otherwise): the value is
    // read as the value's own kind (a whole number, a number, "true"/"false"), or "step+1" and
    // "step-1" move it by one unit: 1 for a whole number, to the next float for a number.
    struct Set
    {
        std::string Name;
        std::string Value;
        int32_t Turn = 1;
    };
    std::vector<Set> Sets;
    int32_t MaxTurns = 40;
    uint32_t MaxMatchMs = 60u * 60u * 1000u;
    // A game that starts no turn, or a turn that goes on, this long has stalled.
    uint32_t MaxTurnMs = 5u * 60u * 1000u;
    // The whole match state is written to DumpPath at the end of this turn (0: never).
    int32_t DumpTurn = 0;
    std::string DumpPath;
    // Called before every frame with the turn number (0 before the first) and the time into it.
    std::function<void(int32_t turn, uint32_t turnMs)> BeforeFrame;
};

struct MatchResult
{
    std::vector<std::string> Lines;
    int32_t Turns = 0;
    // "win <team>", "draw", "turn limit", "time limit", "stalled", "bad input", "script stopped",
    // "quit" or "" while running.
    std::string Outcome;
    uint32_t MatchMs = 0;
    uint32_t Frames = 0;
    // Lines the game put on its commentary's debug line (script failures).
    uint32_t Commentaries = 0;
};

class MatchDriver
{
public:
    static constexpr uint32_t kFrameMs = 20;

    MatchDriver();
    ~MatchDriver();

    // Starts the game and its match. The options' input names must be registered messages.
    ZefResult Start(MatchOptions options);
    // One 20 ms frame (the input due first); false once the match is over or the limits reached.
    bool Step();
    // Shuts the game down; the result stays.
    void Finish();
    // Start, Step until over, Finish.
    ZefResult Run(MatchOptions options);

    const MatchResult& GetResult() const { return m_Result; }
    int32_t GetTurn() const { return m_Turn; }

    // Called by the observer task at the logical time of the message.
    void OnGameSetUp();
    void OnTurnStarted();
    void OnTurnEnded();
    void OnGameDecided(const char* outcome);
    // No HUD shows the commentary's debug line here: it goes to the error log.
    void OnCommentary(const char* text);

private:
    void RecordDueInput();
    void ApplySets(int32_t turn);
    bool ResolveMessage(const MatchInputStep& step, uint16_t* id);

    MatchOptions m_Options;
    MatchResult m_Result;
    std::unique_ptr<BrantleApp> m_App;
    MatchTurnObserver* m_Observer = nullptr;
    std::map<std::string, int32_t> m_Ids; // message ids by name, -1 for a name the game lacks
    std::vector<const MatchInputStep*> m_TurnSteps;
    size_t m_NextStep = 0;
    int32_t m_Turn = 0;
    uint32_t m_TurnStart = 0;
    bool m_Started = false;
};
