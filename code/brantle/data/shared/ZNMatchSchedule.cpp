/*
 * Keeps a process-wide set of class names and filters schedule text against it. Names are filed
 * through ZNLeaveOutOfMatchSchedule; ZNMatchScheduleText later copies its input line by line and
 * drops each task line whose class is in the set. Other lines pass through unchanged and in order.
 */
#include "code/brantle/data/shared/ZNMatchSchedule.h"

#include <set>

namespace {

std::set<std::string>& LeftOutClasses()
{
    // Being local to the function, the set is built on first use, so static initialisers in other
    // source files can file names in whatever order they run.
    static std::set<std::string> classes; // filled during static initialisation, read later
    return classes;
}

} // namespace

bool ZNLeaveOutOfMatchSchedule(const char* className)
{
    if (className != nullptr && *className != '\0')
        LeftOutClasses().insert(className);
    return true;
}

bool ZNIsLeftOutOfMatchSchedule(const std::string& className)
{
    return LeftOutClasses().count(className) != 0;
}

std::string ZNMatchScheduleText(const std::string& schedule)
{
    std::string kept;
    kept.reserve(schedule.size());
    size_t start = 0;
    while (start < schedule.size()) {
        size_t end = schedule.find('\n', start);
        end = end == std::string::npos ? schedule.size() : end + 1;
        const std::string line = schedule.substr(start, end - start);
        // Moved on before the filter, since the continue below would otherwise meet the same line
        // again.
        start = end;
        // "\t<due>\t<class>\n": the class is after the second tab.
        const size_t tab = line.size() > 1 && line[0] == '\t' ? line.find('\t', 1) : std::string::npos;
        if (tab != std::string::npos) {
            // For "\t120\tHud\n" the second tab is at 4, so this takes "Hud\n" and the newline is
            // then cut. A last line without a newline works too.
            std::string name = line.substr(tab + 1);
            if (!name.empty() && name.back() == '\n')
                name.pop_back();
            if (ZNIsLeftOutOfMatchSchedule(name))
                continue;
        }
        kept += line;
    }
    return kept;
}
