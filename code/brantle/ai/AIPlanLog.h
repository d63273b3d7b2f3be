#pragma once
// The computer players' trace, "AIPlanLog.txt" in the user's state folder. Lines are written only
// at AI log level 2 (the switch "/AITEST"); each line opens the file for appending and closes it
// again, so the file is whole after a crash. The first line after start-up or a close empties
// the file. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

// 2 writes the trace; any other level writes nothing.
int32_t AIGetLogLevel();
bool AIPlanLogEnabled();
// Appends one line (the file's line ending is added here).
void AIPlanLog(const std::string& line);
// The next line starts a new file.
void AIClosePlanLog();
// Every line is also appended to the list while one is set, at any log level (null: none).
void AISetPlanLogCapture(std::vector<std::string>* capture);
