#pragma once
// The whole match state as text, for finding out why two runs of a match went apart: the land
// checksum, the logic random generator's state, the task manager's schedule text, every Grib's
// record (as an XML archive of the record, every field by name) and the inventories of every
// Grib, team and allied group. Written at the end of a turn by the process that diverged.
#include <string>

std::string MatchStateText();
// Writes the text to the path (through a temporary file, so a failed write leaves no half file);
// false with one log line on failure.
bool WriteMatchState(const std::string& path, const std::string& heading);
