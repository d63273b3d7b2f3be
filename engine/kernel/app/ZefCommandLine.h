#pragma once
// Command lines and configuration files: splitting a line into switches, cleaning a
// configuration file's text, building the engine's command line from the program's
// arguments, and the published argument list that the application reads its switches from.
#include <string>
#include <vector>

// Splits at white space; a token that starts with a double quote runs to the next double quote
// (the quotes are dropped; without a closing quote it runs to the end). Quotes further into a
// token group the value after them (/LEVEL:"Big Hill") and are dropped too. Empty tokens are
// dropped.
std::vector<std::string> ZefSplitSwitches(const std::string& line);

// Cleans a configuration file: tabs and line ends become one blank (none at the start or after
// a blank); "//" outside quotes drops the switch written after it (up to the next blank, tab or
// line end outside quotes); "//" inside quotes drops the rest of the quoted text.
std::string ZefNormaliseConfigText(const std::string& text);

// The configuration the program reads at start (optional: a missing one is no error).
constexpr const char* kZefDefaultConfigName = "Default.cfg";

// The engine's command line: the program's arguments joined by blanks (an argument with white
// space in it is quoted so it splits back whole; double quotes in an argument cannot be
// carried and are dropped), then "/CONFIG:" and the configuration file name.
std::string ZefBuildCommandLine(int argc, const char* const* argv, const char* configName);

// The argument list: published by the game's run function, read by the application's
// LoadConfig, cleared when the run ends.
void ZefPublishArguments(const std::vector<std::string>& arguments);
void ZefClearArguments();
// Null when no list is published.
const std::vector<std::string>* ZefGetArguments();
