#pragma once
// What the tables of TablePopulationService share: opening a list for a rebuild, new row and
// column records, the row and column presets, the icon of a skill, Grib count, handicap or allied
// group, the team colours, the text of a text value and the set-up's permissions. Main thread only.
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>
#include <vector>

class GameInitData;
class TeamDataColective;

// Opens a list for a rebuild (its rows left as they are); null, with the report line, when the
// list does not exist or holds no list record.
ZNFE_ListBoxContents* TableOpenList(const char* name, DataResourceEdit* guard);
// The same, with its rows removed: the start of every table that is built anew.
ZNFE_ListBoxContents* TableOpenEmptiedList(const char* name, DataResourceEdit* guard);
void TableClearRows(ZNFE_ListBoxContents* list);
void TableSetActions(MFieldArray<XString>& list, const std::vector<std::string>& actions);

template <class Record> ZefPtr<Record> TableNew()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

// Appends the row's cells and the row: fresh records always take them.
void TableAppend(ZNFE_ListBoxRows* row, ZNFE_Columns* column);
void TableAppendRow(ZNFE_ListBoxContents* list, ZNFE_ListBoxRows* row);

// The pop-up row style, and the pop-up name column of the width given.
ZefPtr<ZNFE_ListBoxRows> TableNewPopUpRow();
ZefPtr<ZNFE_StringColumns> TableNewPopUpName(const char* text, float width);
ZefPtr<ZNFE_IconColumns> TableNewIcon(const std::string& name, float scaleX, float scaleY);
// The cell between two of the one gap record.
void TableAppendFramed(ZNFE_ListBoxRows* row, ZNFE_Columns* cell, ZNFE_GapColumns* gap);
// The create row: sorted last, framed text of the text value named, the actions given.
ZefPtr<ZNFE_ListBoxRows> TableNewCreateRow(const char* text, const std::vector<std::string>& actions);

// Icon names of the set-up values; out-of-range values show the nearest one.
std::string TableSkillIcon(int32_t skill);
std::string TableGribCountIcon(uint32_t gribs);
std::string TableHandicapIcon(int32_t handicap);
std::string TableAlliedGroupIcon(uint32_t group);
// The front colour of a team of the allied group (0 to 3; others as 3).
ZNFE_GradientColours TableTeamColour(uint32_t group);
// The colour of a player's name: the team colour of the first set-up slot the nick plays, else
// the header orange (also without a set-up).
ZNFE_GradientColours TablePlayerNameColour(const char* nick);

// The text of a text value, or its name between '>' and '<'.
std::string TableTextOf(const char* name);
// Whether the story still keeps the content lock closed: false for an empty name, one that names
// no unlockable, or while no mission service lists them.
bool TableIsLocked(const char* lock);
// A feature of the current game type; every feature while no front end runs.
bool TableAllows(const char* feature);

// The sources, each with its report line when missing.
GameInitData* TableGameInitData();
TeamDataColective* TableBarracks();

// A team slot's skill (0 human, 1 to 5 computer levels); 0 for a slot out of range.
int32_t TableSlotSkill(const GameInitData& init, uint32_t slot);
