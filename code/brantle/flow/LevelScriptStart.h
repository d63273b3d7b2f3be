#pragma once
// How the game starts a level's script: its libraries, start function, the messages it hears and
// its timers, and what an untrusted script may not send, set or redefine (a trusted one, a file of
// the program's own data, is not checked).
struct ScriptStartInfo;

void ZNFillLevelScriptStartInfo(ScriptStartInfo* info, bool trusted, const char* script);
