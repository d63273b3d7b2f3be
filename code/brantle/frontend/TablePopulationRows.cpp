/*
 * Builds the records that the table-filling methods put into front-end lists, and looks up the
 * data they show. A table opens its list under a DataResourceEdit guard, makes rows and cells from
 * the presets, appends cells to rows and rows to the list, and then ends the guard itself. The
 * icon and colour helpers turn a stored number into an icon name or an enum value and bring
 * out-of-range input to the nearest valid one. Nothing is kept here between calls; lists and
 * records are found by name each time.
 */
#include "code/brantle/frontend/TablePopulationRows.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/FrontEndService.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>

namespace {

// A container value's record of the class, or null.
template <class Record> Record* TableRowsRecord(const char* name)
{
    // The class test is what makes the cast below valid: a value of the right name but another
    // class is reported and gives null, just as a missing one does. No edit is opened on the
    // record.
    XContainer* record = nullptr;
    if (ZNGetDataContainer(name, &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&Record::sClass)) {
        ZefReportErrorF("Failed to create data resource : %.*s\n", kZefReportEchoMax, name);
        return nullptr;
    }
    return static_cast<Record*>(record);
}

} // namespace

ZNFE_ListBoxContents* TableOpenList(const char* name, DataResourceEdit* guard)
{
    ZefPtr<XDataResource> value;
    if (ZNGetDataResource(name, &value) != S_OK || value == nullptr) {
        ZefReportErrorF("Failed to load data resource : %.*s\n", kZefReportEchoMax, name);
        return nullptr;
    }
    // On success the edit stays open in the caller's guard, and the caller has to end it once its
    // rows are in place.
    XContainer* record = value->BeginEdit(guard);
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&ZNFE_ListBoxContents::sClass)) {
        ZefReportErrorF("Failed to load data resource : %.*s\n", kZefReportEchoMax, name);
        // BeginEdit may have opened the value before its class turned out wrong, so the guard is
        // ended here. A caller that gets null can return at once without ending anything.
        guard->EndEdit();
        return nullptr;
    }
    return static_cast<ZNFE_ListBoxContents*>(record);
}

void TableClearRows(ZNFE_ListBoxContents* list)
{
    if (list->m_Rows.GetCount() > 0)
        (void)list->m_Rows.Remove(0, list->m_Rows.GetCount());
}

ZNFE_ListBoxContents* TableOpenEmptiedList(const char* name, DataResourceEdit* guard)
{
    ZNFE_ListBoxContents* list = TableOpenList(name, guard);
    if (list != nullptr)
        TableClearRows(list);
    return list;
}

void TableSetActions(MFieldArray<XString>& list, const std::vector<std::string>& actions)
{
    // Edit is asked for as many strings as there are actions, and the loop writes exactly that
    // many, in the order given.
    XString* at = list.Edit(uint32_t(actions.size()));
    for (const std::string& action : actions)
        *at++ = XString(action.c_str());
}

void TableAppend(ZNFE_ListBoxRows* row, ZNFE_Columns* column)
{
    (void)row->m_Columns.Append(column); // a fresh row always takes a cell
}

void TableAppendRow(ZNFE_ListBoxContents* list, ZNFE_ListBoxRows* row)
{
    (void)list->m_Rows.Append(row); // likewise
}

ZefPtr<ZNFE_ListBoxRows> TableNewPopUpRow()
{
    ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
    row->m_Border_Normal = kMT_NoBorder;
    row->m_Border_Highlight = kMT_TextCharcoalBorder;
    row->m_RowHeight = 25.0f;
    row->m_BorderFitContents = true;
    row->m_Anim_Highlight = kANIM_Wide_Highlight;
    return row;
}

ZefPtr<ZNFE_StringColumns> TableNewPopUpName(const char* text, float width)
{
    ZefPtr<ZNFE_StringColumns> name = TableNew<ZNFE_StringColumns>();
    // The text is shown as it stands, unlike in the string-table cell of TableNewCreateRow, whose
    // m_Text holds the name of a text value.
    name->m_Text = XString(text);
    name->m_Justification = kEdgeJustifyCentreLeft;
    name->m_KeepWhiteSpace = false;
    name->m_FontSize = 20.0f;
    name->m_Width = width;
    name->m_ColourFRONT_Normal = kGC_PopUp_Brown;
    name->m_ColourFRONT_Highlight = kGC_Solid_White;
    name->m_ColourBACK_Normal = kBC_White;
    name->m_ColourBACK_Highlight = kBC_Dark;
    return name;
}

ZefPtr<ZNFE_IconColumns> TableNewIcon(const std::string& name, float scaleX, float scaleY)
{
    ZefPtr<ZNFE_IconColumns> icon = TableNew<ZNFE_IconColumns>();
    icon->m_IconName = XString(name.c_str());
    icon->m_ScaleX = scaleX;
    icon->m_ScaleY = scaleY;
    icon->m_AutoScale = false;
    return icon;
}

void TableAppendFramed(ZNFE_ListBoxRows* row, ZNFE_Columns* cell, ZNFE_GapColumns* gap)
{
    // On a new row the gap lands at index 0 and 2 and the cell at index 1.
    TableAppend(row, gap);
    TableAppend(row, cell);
    TableAppend(row, gap);
}

ZefPtr<ZNFE_ListBoxRows> TableNewCreateRow(const char* text, const std::vector<std::string>& actions)
{
    ZefPtr<ZNFE_ListBoxRows> row = TableNewPopUpRow();
    // The leading digit sets the group: scheme rows begin with "2" or "3", so "9Create" follows
    // them in text order.
    row->m_Sort = XString("9Create");
    ZefPtr<ZNFE_StringTableColumns> cell = TableNew<ZNFE_StringTableColumns>();
    cell->m_Text = XString(text);
    cell->m_Justification = kEdgeJustifyCentreCentre;
    cell->m_FontSize = 20.0f;
    cell->m_KeepWhiteSpace = false;
    cell->m_ColourFRONT_Normal = kGC_PopUp_Blue;
    cell->m_ColourFRONT_Highlight = kGC_Solid_White;
    cell->m_ColourBACK_Normal = kBC_White;
    cell->m_ColourBACK_Highlight = kBC_Dark;
    ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
    TableAppendFramed(row.Get(), cell.Get(), gap.Get());
    TableSetActions(row->m_Messages_Selected, actions);
    return row;
}

std::string TableSkillIcon(int32_t skill)
{
    static const char* const kSkillIcons[] = {"ZNFE.TeamInfo03:3", "ZNFE.TeamInfo02:2", "ZNFE.TeamInfo02:3",
                                              "ZNFE.TeamInfo03:0", "ZNFE.TeamInfo03:1", "ZNFE.TeamInfo03:2"};
    // Clamping keeps the index inside the six entries: -1 takes entry 0 and 9 takes entry 5.
    return kSkillIcons[std::clamp(skill, 0, 5)];
}

std::string TableGribCountIcon(uint32_t gribs)
{
    static const char* const kGribIcons[] = {"ZNFE.TeamInfo01:0", "ZNFE.TeamInfo01:1", "ZNFE.TeamInfo01:2",
                                             "ZNFE.TeamInfo01:3", "ZNFE.TeamInfo02:0", "ZNFE.TeamInfo02:1"};
    // The clamp has to come before the subtraction, because an unsigned 0 less 1 would wrap to a
    // huge index. So 0 shows as 1, 5 takes index 4, and 8 shows as 6.
    return kGribIcons[std::clamp(gribs, 1u, 6u) - 1];
}

std::string TableHandicapIcon(int32_t handicap)
{
    // Only the sign counts, so 1 and 3 give the same icon. The results use numbers 0 to 2;
    // TableAlliedGroupIcon goes on from 3 under the same name.
    return handicap > 0 ? "ZNFE.HandicapAllies:0" : (handicap < 0 ? "ZNFE.HandicapAllies:1" : "ZNFE.HandicapAllies:2");
}

std::string TableAlliedGroupIcon(uint32_t group)
{
    // Groups 0 to 3 give numbers 3 to 6; group 7 is cut to 3 and gives 6.
    return "ZNFE.HandicapAllies:" + std::to_string(3 + std::min(group, 3u));
}

ZNFE_GradientColours TableTeamColour(uint32_t group)
{
    // This counts upward from kGC_Team_Red, so the four team colours must stay consecutive in the
    // enum and in group order.
    return ZNFE_GradientColours(uint32_t(kGC_Team_Red) + std::min(group, 3u));
}

std::string TableTextOf(const char* name)
{
    DataResourceKind kind = kDRK_Undefined;
    const char* text = nullptr;
    // The kind is asked first so that only a string value is read as text. Anything else falls
    // through to the marked name: a missing FETXT.Restart gives ">FETXT.Restart<". The name must
    // not be null, since it is joined into that string.
    if (ZNGetDataType(name, &kind) == S_OK && kind == kDRK_String && ZNGetDataString(name, &text) == S_OK &&
        text != nullptr)
        return text;
    return std::string(">") + name + "<";
}

bool TableIsLocked(const char* lock)
{
    ZNUnlockableDirectory* directory = ZNGetUnlockableDirectory();
    ZefPtr<XDataResource> value;
    // The tests run left to right, so the directory is used only once it is known to exist. Any
    // miss counts as not locked.
    if (lock == nullptr || *lock == '\0' || directory == nullptr ||
        ZefFailed(directory->FindUnlockable(lock, &value)) || !value)
        return false;
    XContainer* record = value->GetContainer();
    return record != nullptr && record->GetClass()->IsDerivedFrom(&ZNFE_UnlockableItem::sClass) &&
           !static_cast<ZNFE_UnlockableItem*>(record)->IsAvailable();
}

bool TableAllows(const char* feature)
{
    return FrontEndService::GetInstance() == nullptr || GameTypeAllows(feature);
}

GameInitData* TableGameInitData()
{
    return TableRowsRecord<GameInitData>("GM.GameInitData");
}

TeamDataColective* TableBarracks()
{
    return TableRowsRecord<TeamDataColective>("DATA.TeamBarracks");
}

int32_t TableSlotSkill(const GameInitData& init, uint32_t slot)
{
    // Slots count from 0 and the fields from 1, so slot 2 reads m_T3_Skill. The 0 for a slot past
    // 3 cannot be told from a stored skill of 0.
    switch (slot) {
    case 0:
        return init.m_T1_Skill;
    case 1:
        return init.m_T2_Skill;
    case 2:
        return init.m_T3_Skill;
    case 3:
        return init.m_T4_Skill;
    default:
        return 0;
    }
}
