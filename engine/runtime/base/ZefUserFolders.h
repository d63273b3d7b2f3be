#pragma once
// Where the program writes: never into the install or source tree, nor the folder it was started
// from, but into the user's folders.
//
//   state (the log, crash reports):           $XDG_STATE_HOME/brantle, else ~/.local/state/brantle
//   data  (saves, user banks, screenshots):   $XDG_DATA_HOME/brantle,  else ~/.local/share/brantle
//   cache (files the program can rebuild):    $XDG_CACHE_HOME/brantle, else ~/.cache/brantle
//   config (the user's settings file):        $XDG_CONFIG_HOME/brantle, else ~/.config/brantle
//
// $ZEF_USER_DIR, when set, points both at one folder of its own (tests use a temporary one);
// ZefSetUserFolderOverride does the same for a command-line switch.
#include "engine/runtime/base/ZefTypes.h"

#include <string>

enum class ZefUserFolderKind
{
    State,
    Data,
    Cache,
    Config,
};

// The folder for the kind, without a trailing separator; empty when none can be named (no home
// folder and nothing set).
std::string ZefUserFolder(ZefUserFolderKind kind);
// The same folder, made (with its parents, private to the user) when missing. E_FAIL when it
// cannot be named or made.
ZefResult ZefMakeUserFolder(ZefUserFolderKind kind, std::string* folder);
// A folder below the user folder of the kind ("export" in the data folder), made (private to the
// user) when missing. The name is one plain folder name (no separators, not "." or ".."); E_FAIL
// otherwise or when it cannot be made.
ZefResult ZefMakeUserSubfolder(ZefUserFolderKind kind, const char* name, std::string* folder);
// An override for both kinds (a command-line switch); empty lets go of it.
void ZefSetUserFolderOverride(const std::string& folder);

// The rule itself, for given variable values (null when unset).
std::string ZefComputeUserFolder(ZefUserFolderKind kind, const char* userDir, const char* xdgHome, const char* home);
