// The scheme editor's settings list ("ZNFE.SchemeList"): six pages of rows, two of match rules
// and four of weapon settings, each row an arrow pair that sends the editor's command.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/schemes/SchemeControlService.h"
#include "code/brantle/flow/schemes/SchemeValues.h"

#include <algorithm>

namespace {

// Decides how a rule row shows its value and what its arrows send. Value and Toggle show a text,
// Chance a power column. Value and Chance send a different message for each direction, Toggle the
// same one for both.
enum class SchemePageRowKind
{
    Value,
    Chance,
    Toggle
};

struct SchemePageRule
{
    const char* Label;
    // Name of the value the row displays, not the value itself; the column is bound to it by name.
    const char* Value;
    // The middle part of the message the arrows send; see SchemePageRuleRow.
    const char* Command;
    SchemePageRowKind Kind;
    // Goes unchanged into the row's enable condition; empty for a row without one.
    const char* Enable;
};

// The first index is the page, 0 or 1. ShowSchemePage walks all eleven entries without testing for
// blanks, so each page must be filled completely: a left-out entry would have null texts, and a
// null Command can't be joined into a message.
const SchemePageRule kSchemePageRules[2][11] = {
    {
        {"FETXT.NumberOfRounds", "Q.Wins", "Wins", SchemePageRowKind::Value, ""},
        {"FETXT.TurnTime", "QQ.TTime", "Turn", SchemePageRowKind::Value, ""},
        {"FETXT.RoundTime", "QQ.RTime", "Round", SchemePageRowKind::Value, ""},
        {"FETXT.GribHealth", "Q.WHealth", "GribHealth", SchemePageRowKind::Value, ""},
        {"FETXT.GribSelect", "QQ.WSel", "GribSelect", SchemePageRowKind::Toggle, ""},
        {"FETXT.SuddenDeath", "QQ.SDeath", "Death", SchemePageRowKind::Value, ""},
        {"FETXT.WaterRiseSpeed", "QQ.Water", "Water", SchemePageRowKind::Value, "!Q.EnableWater"},
        {"FETXT.Wind", "QQ.Wind", "Wind", SchemePageRowKind::Value, ""},
        {"FETXT.Telepads", "QQ.Telepad", "TelPad", SchemePageRowKind::Toggle, ""},
        {"FETXT.MineFactory", "QQ.MFactory", "MFactory", SchemePageRowKind::Toggle, ""},
        {"FETXT.MineFuse", "QQ.MFuse", "MFuse", SchemePageRowKind::Value, ""},
    },
    {
        {"FETXT.ChanceOfCrate", "QQ.RCChance", "RCChance", SchemePageRowKind::Value, ""},
        {"FETXT.WeaponCrateChance", "Q.WChance", "WChance", SchemePageRowKind::Chance, "Q.RCChance"},
        {"FETXT.UtilityCrateChance", "Q.UChance", "UChance", SchemePageRowKind::Chance, "Q.RCChance"},
        {"FETXT.MysteryCrateChance", "Q.MChance", "MChance", SchemePageRowKind::Chance, "Q.RCChance"},
        {"FETXT.HealthCrateChance", "Q.HChance", "HChance", SchemePageRowKind::Chance, "Q.RCChance"},
        {"FETXT.HealthCrateAmount", "Q.HCrate", "HHealth", SchemePageRowKind::Value, "Q.RCChance"},
        {"FETXT.LandObjects", "QQ.Obj", "Objects", SchemePageRowKind::Value, ""},
        {"FETXT.Stockpilling", "QQ.Stock", "Stock", SchemePageRowKind::Value, ""},
        {"FETXT.ArtilleryMode", "QQ.ArtMode", "Art", SchemePageRowKind::Toggle, ""},
        {"FETXT.RetreatTime", "QQ.LRet", "LandR", SchemePageRowKind::Value, "!Q.ArtMode"},
        {"FETXT.FallDamage", "QQ.Fall", "Fall", SchemePageRowKind::Toggle, ""},
    },
};

// One weapon row. Value does double duty, as the value shown and as the last part of the message.
// Lock names the unlockable that keeps the weapon hidden; null means the row has no lock.
struct SchemePageWeapon
{
    const char* Label;
    const char* Value;
    const char* Lock;
};

// Holds pages 2 to 5, so the index is the page less 2. The last page has only seven weapons and is
// filled up with a blank entry, which ShowSchemePage recognises by its null Label.
const SchemePageWeapon kSchemePageWeapons[4][8] = {
    {{"FETXT.Bazooka", "Q.Baz", nullptr},
     {"FETXT.HomingMissile", "Q.HMiss", nullptr},
     {"FETXT.Shotgun", "Q.Shot", nullptr},
     {"FETXT.PoisonArrow", "Q.PoisonArrow", nullptr},
     {"FETXT.Grenade", "Q.Gren", nullptr},
     {"FETXT.ClusterBomb", "Q.CGren", nullptr},
     {"FETXT.GasGrenade", "Q.Gas", nullptr},
     {"FETXT.BananaBomb", "Q.Bana", nullptr}},
    {{"FETXT.Firepunch", "Q.Punch", nullptr},
     {"FETXT.Prod", "Q.Prod", nullptr},
     {"FETXT.BaseballBat", "Q.Bball", nullptr},
     {"FETXT.AirStrike", "Q.AirS", nullptr},
     {"FETXT.Landmine", "Q.Mine", nullptr},
     {"FETXT.Dynamite", "Q.TNT", nullptr},
     {"FETXT.Sheep", "Q.Sheep", nullptr},
     {"FETXT.OldWoman", "Q.OldW", nullptr}},
    {{"FETXT.SuperSheep", "Q.SSheep", nullptr},
     {"FETXT.TailNail", "Q.NoMoreNails", nullptr},
     {"FETXT.Flood", "Q.Flood", nullptr},
     {"FETXT.WeaponFactory", "Q.WeaponFactoryWeapon", nullptr},
     {"FETXT.Starburst", "Q.Star", nullptr},
     {"FETXT.SniperRifle", "Q.SniperRifle", "Lock.Weapon.SniperRifle"},
     {"FETXT.RidoViriVavoziv", "Q.HGren", "Lock.Weapon.RidoViriVavoziv"},
     {"FETXT.InflatableScouser", "Q.Scouser", "Lock.Weapon.InflatableScouser"}},
    {{"FETXT.Parachute", "Q.Para", nullptr},
     {"FETXT.NinjaRope", "Q.Rope", nullptr},
     {"FETXT.JetPack", "Q.Jet", nullptr},
     {"FETXT.Girder", "Q.Girder", nullptr},
     {"FETXT.GribSelect", "Q.Sel", nullptr},
     {"FETXT.BubbleTrubble", "Q.BubbleTrouble", "Lock.Weapon.BubbleTrouble"},
     {"FETXT.IcarusPotion", "Q.RBull", "Lock.Weapon.IcarusPotion"},
     {nullptr, nullptr, nullptr}},
};

// The instance is made from T's own class object, which is why the cast to T needs no class check.
template <class T> ZefPtr<T> SchemePageNew()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// Grows the list by one and writes the text into the new last slot: with 2 messages it asks for 3
// and fills index 2. If the list can't grow, the message is dropped.
void SchemePageMessage(MFieldArray<XString>& list, const std::string& text)
{
    const uint32_t count = list.GetCount();
    if (XString* texts = list.Edit(count + 1))
        texts[count] = text.c_str();
}

template <class T> void SchemePageAppend(ZNFE_ListBoxRows* row, const ZefPtr<T>& column)
{
    (void)row->m_Columns.Append(column.Get()); // a fresh row takes every column
}

// The frame shared by the rule, weapon, title and spacer rows. readOnly makes the row decorative,
// so the title and the spacer pass true even when the scheme can be edited.
ZefPtr<ZNFE_ListBoxRows> SchemePageRow(float height, bool readOnly)
{
    ZefPtr<ZNFE_ListBoxRows> row = SchemePageNew<ZNFE_ListBoxRows>();
    row->m_BorderFitContents = true;
    // The cells fill the list's width, so a widened frame would stick out past the list's sides.
    row->m_BorderWidthAdjust = 0.0f;
    row->m_Anim_Highlight = kANIM_None;
    row->m_Anim_Clicked = kANIM_None;
    row->m_RowHeight = height;
    row->m_Decorative = readOnly;
    return row;
}

// The colour passed in counts only for an editable row; a read-only one takes its own front and
// back colours instead.
ZefPtr<ZNFE_StringTableColumns> SchemePageText(const char* text, float width, uint32_t justification, bool readOnly,
                                               uint32_t colour)
{
    ZefPtr<ZNFE_StringTableColumns> column = SchemePageNew<ZNFE_StringTableColumns>();
    column->m_Text = text;
    column->m_FontSize = 20.0f;
    column->m_Width = width;
    column->m_Justification = EdgeJustificationEnum(justification);
    column->m_ColourFRONT_Normal = ZNFE_GradientColours(readOnly ? 26 : colour);
    if (readOnly)
        column->m_ColourBACK_Normal = ZNFE_BackgroundColours(3);
    return column;
}

// Side 0 is the arrow in front of the value, side 1 the one behind it. Only the second keeps its
// space while the row is not highlighted.
ZefPtr<ZNFE_HighlightIconColumns> SchemePageArrow(uint32_t side)
{
    ZefPtr<ZNFE_HighlightIconColumns> arrow = SchemePageNew<ZNFE_HighlightIconColumns>();
    arrow->m_IconName = side == 0 ? "ZNFE.ListLRArrows:0" : "ZNFE.ListLRArrows:1";
    arrow->m_ScaleX = 8.0f;
    arrow->m_ScaleY = 12.0f;
    arrow->m_TakeUpSpaceWhenNotHighlight = side != 0;
    return arrow;
}

ZefPtr<ZNFE_GapColumns> SchemePageGap()
{
    ZefPtr<ZNFE_GapColumns> gap = SchemePageNew<ZNFE_GapColumns>();
    gap->m_GapType = GapTypeEnum(2);
    return gap;
}

// Each direction can be reached in two ways: left and right click send the down message, right and
// select the up message. Both pairs must stay alike, or mouse and direction keys would do
// different things.
void SchemePageMessages(ZNFE_ListBoxRows* row, const std::string& down, const std::string& up)
{
    SchemePageMessage(row->m_Messages_Left, down);
    SchemePageMessage(row->m_Messages_RightClick, down);
    SchemePageMessage(row->m_Messages_Right, up);
    SchemePageMessage(row->m_Messages_Selected, up);
}

// Columns are added in the order label, gap, left arrow, value, right arrow. A read-only row stops
// after the value, so it has neither arrows nor messages and can't change the scheme.
ZefPtr<ZNFE_ListBoxRows> SchemePageRuleRow(const SchemePageRule& rule, bool readOnly)
{
    ZefPtr<ZNFE_ListBoxRows> row = SchemePageRow(19.0f, readOnly);
    row->m_Enable = rule.Enable;
    SchemePageAppend(row.Get(), SchemePageText(rule.Label, 70.0f, 3, readOnly, 11));
    SchemePageAppend(row.Get(), SchemePageGap());
    if (!readOnly)
        SchemePageAppend(row.Get(), SchemePageArrow(0));
    // A chance is drawn by a power column that reads the value by name; the other kinds print it
    // as text.
    if (rule.Kind == SchemePageRowKind::Chance) {
        ZefPtr<ZNFE_PowerColumns> power = SchemePageNew<ZNFE_PowerColumns>();
        power->m_PowerResource = rule.Value;
        power->m_Style = PowerColumnStyleEnum(2);
        SchemePageAppend(row.Get(), power);
    } else {
        ZefPtr<ZNFE_StringTableColumns> value = SchemePageText(rule.Value, 70.0f, 5, readOnly, 12);
        value->m_CallBack = true;
        // Laid out once the arrows have their room: kept at its full share it took the rest of
        // the row and left none for the right arrow. It sits centred between the two.
        value->m_KeepWhiteSpace = false;
        SchemePageAppend(row.Get(), value);
    }
    if (readOnly)
        return row;
    SchemePageAppend(row.Get(), SchemePageArrow(1));
    // The wind row sends "ZNMsg.Scheme^Wind^-" for down and "ZNMsg.Scheme^Wind^+" for up. A toggle
    // such as GribSelect has no direction, so both ways send "ZNMsg.Scheme^GribSelect^".
    const std::string base = std::string("ZNMsg.Scheme^") + rule.Command + "^";
    if (rule.Kind == SchemePageRowKind::Toggle)
        SchemePageMessages(row.Get(), base, base);
    else
        SchemePageMessages(row.Get(), base + "-", base + "+");
    return row;
}

// Whether the story still keeps the item locked: only an unlockable the mission service lists,
// and is not yet available, is.
bool SchemePageIsLocked(const char* lock)
{
    // The order of the tests matters: the lookup runs only once lock and directory are known not
    // to be null. An item that is not found, or whose record is of another class, counts as not
    // locked, so its weapon is shown.
    ZNUnlockableDirectory* directory = ZNGetUnlockableDirectory();
    ZefPtr<XDataResource> value;
    if (lock == nullptr || directory == nullptr || ZefFailed(directory->FindUnlockable(lock, &value)) || !value)
        return false;
    XContainer* record = value->GetContainer();
    return record != nullptr && record->GetClass() != nullptr &&
           record->GetClass()->IsDerivedFrom(&ZNFE_UnlockableItem::sClass) &&
           !static_cast<ZNFE_UnlockableItem*>(record)->IsAvailable();
}

// Shows one setting of a weapon, picked by field, which the caller has limited to 0 to 2. The
// columns follow the order of the rule rows.
ZefPtr<ZNFE_ListBoxRows> SchemePageWeaponRow(const SchemePageWeapon& weapon, int32_t field, bool readOnly)
{
    const bool locked = SchemePageIsLocked(weapon.Lock);
    ZefPtr<ZNFE_ListBoxRows> row = SchemePageRow(23.0f, readOnly);
    SchemePageAppend(row.Get(), SchemePageText(weapon.Label, 66.0f, 3, readOnly, 11));
    SchemePageAppend(row.Get(), SchemePageGap());
    // A locked weapon keeps its label but shows question marks for its value. Returning here
    // leaves out the arrows and the messages, so the row can't send a change for a weapon the
    // player has yet to unlock.
    if (locked) {
        row->m_Enable = "false";
        ZefPtr<ZNFE_StringColumns> hidden = SchemePageNew<ZNFE_StringColumns>();
        hidden->m_Text = "???  ";
        SchemePageAppend(row.Get(), hidden);
        return row;
    }
    if (!readOnly)
        SchemePageAppend(row.Get(), SchemePageArrow(0));
    // Field 1 is drawn as a power column. Fields 0 and 2 are tallies, and the tally is told by
    // number which of the weapon's settings to show.
    if (field == 1) {
        ZefPtr<ZNFE_PowerColumns> power = SchemePageNew<ZNFE_PowerColumns>();
        power->m_PowerResource = weapon.Value;
        power->m_ScaleX = 3.88f;
        power->m_ScaleY = 6.0f;
        power->m_Style = PowerColumnStyleEnum(2);
        SchemePageAppend(row.Get(), power);
    } else {
        ZefPtr<ZNFE_TallyColumns> tally = SchemePageNew<ZNFE_TallyColumns>();
        tally->m_TallyResource = weapon.Value;
        tally->m_TallyNumber = field;
        // The width is fixed per field, so the values and the arrows behind them line up from row
        // to row.
        tally->m_ForceWidth = field == 0 ? 48.0f : 60.0f;
        SchemePageAppend(row.Get(), tally);
    }
    if (readOnly)
        return row;
    SchemePageAppend(row.Get(), SchemePageArrow(1));
    // Here the sign stands before the word, unlike in the rule rows: the Bazooka row sends
    // "ZNMsg.Scheme^-Weapon^Q.Baz" and "ZNMsg.Scheme^+Weapon^Q.Baz". The message does not say
    // which field is meant.
    SchemePageMessages(row.Get(), std::string("ZNMsg.Scheme^-Weapon^") + weapon.Value,
                       std::string("ZNMsg.Scheme^+Weapon^") + weapon.Value);
    return row;
}

// Builds the heading as gap, divider, title, divider, gap. The row is decorative in either mode;
// readOnly only changes the colours of the title.
ZefPtr<ZNFE_ListBoxRows> SchemePageTitleRow(int32_t page, bool readOnly)
{
    ZefPtr<ZNFE_ListBoxRows> row = SchemePageRow(30.0f, true);
    // Pages 0 and 1 are game settings, 2 to 4 weapons, and what remains, page 5, utilities.
    const char* title = page <= 1   ? "FETXTSH.GameSettings"
                        : page <= 4 ? "FETXTSH.WeaponSettings"
                                    : "FETXTSH.UtilitySettings";
    // Asks for the editable look even in a read-only list, because the title has a read-only front
    // colour of its own, set just below.
    ZefPtr<ZNFE_StringTableColumns> text = SchemePageText(title, 80.0f, 4, false, 0);
    text->m_ColourFRONT_Normal = ZNFE_GradientColours(readOnly ? 24 : 0);
    if (readOnly)
        text->m_ColourBACK_Normal = ZNFE_BackgroundColours(3);
    text->m_TextAnim = ZNFE_TextAnimationEnum(4);
    text->m_TextAnimSeed = 5;
    SchemePageAppend(row.Get(), SchemePageNew<ZNFE_GapColumns>());
    for (uint32_t side = 0; side < 2; ++side) {
        ZefPtr<ZNFE_IconColumns> divide = SchemePageNew<ZNFE_IconColumns>();
        divide->m_IconName = side == 0 ? "ZNFE.ListSubDivide:0" : "ZNFE.ListSubDivide:1";
        divide->m_ScaleX = 20.0f;
        divide->m_ScaleY = 5.0f;
        divide->m_AutoScale = false;
        SchemePageAppend(row.Get(), divide);
        // The title goes in after the first divider and before the second, which is what puts it
        // between them.
        if (side == 0)
            SchemePageAppend(row.Get(), text);
    }
    SchemePageAppend(row.Get(), SchemePageNew<ZNFE_GapColumns>());
    return row;
}

} // namespace

// Rebuilds the settings list for one page from scratch: title, then either the rule rows or a
// header, a spacer and the weapon rows. Lock states, artillery mode and the read-only setting are
// read while building, so a change to any of them shows only after another call.
void SchemeControlService::ShowSchemePage(int32_t page)
{
    // The page is used as an index into the tables above, which cover 0 to 5, so a new kLastPage
    // needs a table page to match.
    if (page < 0 || page > kLastPage)
        return;
    const bool readOnly = SchemeValues::Number("ZNFE.IsSchemeListRO") == 1;
    ZefPtr<XDataResource> value;
    XContainer* record = nullptr;
    DataResourceEdit edit;
    // The record stays null if the lookup or the start of the edit fails, and both cases end in
    // the check below. From here on each way out has to end the edit.
    if (ZefSucceeded(ZNGetDataResource("ZNFE.SchemeList", &value)) && value)
        record = value->BeginEdit(&edit);
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&ZNFE_ListBoxContents::sClass)) {
        (void)edit.EndEdit(); // nothing was changed
        SchemeValues::LogLine("Failed to load data resource : ZNFE.SchemeList\n");
        return;
    }
    auto* list = static_cast<ZNFE_ListBoxContents*>(record);
    // The rows of the former page go first; otherwise the new page would be added below them.
    // Removing is skipped for an empty list.
    if (list->m_Rows.GetCount() > 0)
        (void)list->m_Rows.Remove(0, list->m_Rows.GetCount());           // removing every row cannot fail
    (void)list->m_Rows.Append(SchemePageTitleRow(page, readOnly).Get()); // a fresh list takes its rows
    if (page <= 1) {
        for (const SchemePageRule& rule : kSchemePageRules[page])
            (void)list->m_Rows.Append(SchemePageRuleRow(rule, readOnly).Get());
    } else {
        // Built by hand instead of through SchemePageRow, which would switch off the highlight
        // animations. It is not marked decorative and has a message of its own for when it is
        // selected, in a read-only list too.
        ZefPtr<ZNFE_ListBoxRows> header = SchemePageNew<ZNFE_ListBoxRows>();
        header->m_RowHeight = 30.0f;
        header->m_BorderWidthAdjust = 0.0f; // the frame spans the whole row, as wide as the list
        header->m_Border_Normal = ZNFE_BorderTypeEnum(6);
        header->m_Border_Highlight = ZNFE_BorderTypeEnum(9);
        header->m_Border_Disabled = ZNFE_BorderTypeEnum(7);
        SchemePageMessage(header->m_Messages_Selected, "ZNMsg.Scheme^Weapon^");
        SchemePageAppend(header.Get(), SchemePageNew<ZNFE_GapColumns>());
        ZefPtr<ZNFE_StringTableColumns> name = SchemePageNew<ZNFE_StringTableColumns>();
        // The text is bound to Q.PageName, and its width is a fixed 200 instead of a share of the
        // row.
        name->m_Text = "Q.PageName";
        name->m_Width = 200.0f;
        name->m_WidthIsInPercent = false;
        name->m_FontSize = 18.0f;
        name->m_Justification = EdgeJustificationEnum(4);
        SchemePageAppend(header.Get(), name);
        SchemePageAppend(header.Get(), SchemePageNew<ZNFE_GapColumns>());
        (void)list->m_Rows.Append(header.Get());
        ZefPtr<ZNFE_ListBoxRows> spacer = SchemePageRow(8.0f, true);
        (void)list->m_Rows.Append(spacer.Get());
        // Read once, so every row of the page shows the same field. A value out of range is pulled
        // to the nearest end: -1 becomes 0 and 7 becomes 2.
        const int32_t field = std::clamp(SchemeValues::Number("Q.Page"), 0, 2);
        const bool artillery = SchemeValues::Number("Q.ArtMode") != 0;
        for (const SchemePageWeapon& weapon : kSchemePageWeapons[page - 2]) {
            // Passes over the blank entry that fills up the last page; its Value is null as well
            // and must not reach the comparison below.
            if (weapon.Label == nullptr)
                continue;
            // Matches UpdateScheme, which sets this weapon's ammo, crate and delay to 0 in
            // artillery mode, so a row for it would offer changes that don't last.
            if (artillery && std::string(weapon.Value) == "Q.RBull")
                continue; // no flight drink while every Grib stands still
            (void)list->m_Rows.Append(SchemePageWeaponRow(weapon, field, readOnly).Get());
        }
    }
    (void)edit.EndEdit(); // the list's hooks change nothing here
}
