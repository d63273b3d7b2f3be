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
// The players choose their weapons on the weapon panel, whose choice is recorded like any input
// ("Weapon.DelayedPanelChanged" with the weapon's inventory id), aim and fire with the keys; the
// shots fly, explode, carve the land and hurt Gribs, which the turn-end lines show.
//
// The match is decided with a winner or a draw ("GameLogic.Win", "GameLogic.Draw") and ends through
// the game's own end of game: the game-over scene plays and the flow heads back to the front end,
// where the driver stops. A level script stopped by a fault is ended the way a player would, by
// quitting the game. Running past the driver's limits (turns, match time) is reported as such.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/log/ZefRepeatedLineCauses.h"
#include "tools/brantlematch/MatchInput.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class BrantleApp;
class MatchTurnObserver;
class PlatInputSource;

struct MatchOptions
{
    std::string Level = "Greenhill";
    std::string Script = "stdvs";
    // The level record ("Stat.CastleIsles"...) played instead of Level and Script, as the menus start it.
    std::string LevelRecord;
    // With a level record, a single-player game instead of the default set-up: its game type
    // ("Tutorial", "Challenge" or "Story"), played by the save game's stored team of that name,
    // which is made when the save has none. The game ends through its own end of game, which
    // records a won game in the save.
    std::string GameType;
    std::string TeamName = "Trainee";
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
    // The end of game (the game-over scene, the way back to the front end) that takes longer has stalled.
    uint32_t MaxEndMs = 60u * 1000u;
    // The whole match state is written to DumpPath at the end of this turn (0: never).
    int32_t DumpTurn = 0;
    std::string DumpPath;
    // Program switches added to the match's own ("/NET_LOG" writes the network debug log, which
    // shows where two runs part).
    std::vector<std::string> Switches;
    // A line a turn on how the computer played it (MatchResult::ComputerLines). The match is the same
    // with or without it: the report only reads the planner's trace and the payloads that sank.
    bool ComputerReport = false;
    // Called before every frame with the turn number (0 before the first) and the time into it.
    std::function<void(int32_t turn, uint32_t turnMs)> BeforeFrame;
    // The keyboard and mouse the match reads, as a player's machine has them (a test presses their
    // keys); none: a keyboard and a mouse that are never touched. Not owned.
    PlatInputSource* Devices = nullptr;
};

struct MatchResult
{
    std::vector<std::string> Lines;
    int32_t Turns = 0;
    // "win <team>", "draw", "tutorial won", "tutorial lost" (and the same of a "challenge" and a
    // "mission"), "turn limit", "time limit", "stalled", "bad input", "script stopped",
    // "quit" or "" while running.
    std::string Outcome;
    // The game's own words for the end of a decided match ("FE.WinString": the winning side's name).
    std::string Winner;
    // The front-end page the game's end chose to show next ("FE.NextMenu": a results page, or the
    // page a tutorial, challenge or story mission was played from).
    std::string NextMenu;
    // Whether the game got to its end (the flow heading back to the front end) after the decision.
    bool GameEnded = false;
    uint32_t MatchMs = 0;
    uint32_t Frames = 0;
    // Lines the game put on its commentary's debug line (script failures).
    uint32_t Commentaries = 0;
    // With MatchOptions::ComputerReport, one line a turn: "turn <n> team <t> level=<skill>
    // computer=<0|1> fired=<shots> water=<0|1> sunk=<payloads> failed=<actions> plans=<count>
    // plan="<chosen>"", water 1 when a payload sank before anything exploded (the shot went into
    // the water), the chosen plans in the order the planner chose them, joined by "|".
    std::vector<std::string> ComputerLines;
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
    // Ends the match of a program that exits right after: the app shuts down (what it saves is
    // saved), and the world, its services and the storages are left for the process's end to take
    // back whole, which is quicker than undoing them one by one. Nothing may use the engine after.
    void FinishBeforeExit();
    // Start, then Step until over; the game stays up for Finish or FinishBeforeExit.
    ZefResult Play(MatchOptions options);
    // Play, then Finish.
    ZefResult Run(MatchOptions options);

    const MatchResult& GetResult() const { return m_Result; }
    int32_t GetTurn() const { return m_Turn; }
    // Whether the match has been decided (the game may still be on its way to its end).
    bool IsDecided() const { return !m_Decision.empty(); }

    // Called by the observer task at the logical time of the message.
    void OnGameSetUp();
    void OnTurnStarted();
    // The teams the input names as a computer player's are played by the computer.
    void MarkComputerTeams();
    void OnTurnEnded();
    void OnGameDecided(const char* outcome);
    // No HUD shows the commentary's debug line here: it goes to the error log.
    void OnCommentary(const char* text);
    // A weapon chosen on the weapon panel, at its logical time.
    void OnWeaponPanelChoice(int32_t weapon);
    // A payload that sank in the water and an explosion, for the computer report: a turn whose first
    // payload sank before anything exploded threw its shot into the water (the fragments of a
    // cluster that burst over land sink after its explosion).
    void OnPayloadSunk()
    {
        if (m_SunkThisTurn++ == 0 && m_ExplosionsThisTurn == 0)
            m_ShotSank = true;
    }
    void OnExplosion() { ++m_ExplosionsThisTurn; }
    bool WantsComputerReport() const { return m_Options.ComputerReport; }

private:
    // Stops the observer and shuts the app down; false when no match was started.
    bool ShutDownApp();
    // The level record's land and script become the game's; false (one error line) without one.
    bool PlayLevelRecord();
    // The single-player game's type, level and team, as its menus set them up.
    void SetUpSinglePlayerGame();
    void RecordDueInput();
    // After the decision: true while the game is still on its way to the front end.
    bool FollowEndOfGame();
    void ApplySets(int32_t turn);
    bool ResolveMessage(const MatchInputStep& step, uint16_t* id);
    // The computer report's line of the turn that ended, from the planner's trace of the turn.
    void ReportComputerTurn();

    MatchOptions m_Options;
    MatchResult m_Result;
    std::unique_ptr<BrantleApp> m_App;
    MatchTurnObserver* m_Observer = nullptr;
    std::map<std::string, int32_t> m_Ids; // message ids by name, -1 for a name the game lacks
    std::vector<const MatchInputStep*> m_TurnSteps;
    size_t m_NextStep = 0;
    int32_t m_Turn = 0;
    uint32_t m_TurnStart = 0;
    // The decision of the match, kept until the game has ended; the frame it came in.
    std::string m_Decision;
    uint32_t m_DecidedAt = 0;
    bool m_QuitRequested = false;
    // The commentary lines logged, counted per text (as logged: its first kCommentaryCut bytes).
    static constexpr size_t kCommentaryCut = 300;
    ZefRepeatedLineCauses m_CommentaryLines;
    bool m_Started = false;
    // The planner's trace since the last turn end and the payloads sunk in it (computer report).
    std::vector<std::string> m_PlannerTrace;
    uint32_t m_SunkThisTurn = 0;
    uint32_t m_ExplosionsThisTurn = 0;
    bool m_ShotSank = false;
    int32_t m_TurnGrib = -1; // the last Grib seen active in the turn
};
