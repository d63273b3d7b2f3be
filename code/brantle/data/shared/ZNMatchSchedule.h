#pragma once
// The schedule the turn-end record compares is the match's: the timed tasks of the presentation
// and the lobby (the HUD's panels, pop-ups, the game browser) run only in a program that has them,
// so their classes leave themselves out of it, each once at start-up (ZN_LEAVE_OUT_OF_MATCH_SCHEDULE
// beside the class). Main thread only after start-up.
#include <string>

// Files the class name (static initialisation or later); the same name twice is one entry.
bool ZNLeaveOutOfMatchSchedule(const char* className);
bool ZNIsLeftOutOfMatchSchedule(const std::string& className);
// The task manager's schedule text (GetScheduleText: band headers, then a line "\t<due>\t<class>"
// per timed task) without the lines of the classes left out.
std::string ZNMatchScheduleText(const std::string& schedule);

#define ZN_LEAVE_OUT_OF_MATCH_SCHEDULE(Class)                                                                          \
    namespace {                                                                                                        \
    const bool k##Class##LeftOutOfMatchSchedule = ZNLeaveOutOfMatchSchedule(#Class);                                   \
    }
