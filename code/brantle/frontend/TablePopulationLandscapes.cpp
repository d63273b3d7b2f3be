// The landscape pop-up of a game type: its random themes and prebuilt levels under their headers,
// and in a match list (the host's or a match-maker's choice) a no-preference row.
#include "code/brantle/frontend/TablePopulationService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/frontend/TablePopulationRows.h"

#include <string>

namespace {

// Both the edited list's name and the only list this code fills; it is emptied first, so each call
// replaces the rows of the last one.
constexpr const char* kLandscapeList = "ZNFEP.SelectLandscapeList";

// Joins action, value name and text with carets. An empty text leaves nothing after the last one:
// "ZND.Level.Theme" with "" gives "ZNMsg.SetDataResource^ZND.Level.Theme^".
std::string LandscapeSet(const char* value, const std::string& text)
{
    return std::string("ZNMsg.SetDataResource^") + value + "^" + text;
}

// Four multiplayer types each have a last-played value of their own; every other type shares the
// default one. Network levels land there too, because the caller has already turned them into
// kLT_Multiplayer.
const char* LandscapeLastPlayed(ZNFE_LevelTypeEnum type)
{
    switch (type) {
    case kLT_MultiplayerDestruction:
        return "ZND.Level.LastPlayed.Dest";
    case kLT_MultiplayerDefend:
        return "ZND.Level.LastPlayed.Stat";
    case kLT_MultiplayerSurvivor:
        return "ZND.Level.LastPlayed.Surv";
    case kLT_MultiplayerFort:
        return "ZND.Level.LastPlayed.Fort";
    default:
        return "ZND.Level.LastPlayed";
    }
}

// A framed text of a text value in the pop-up's colours.
ZefPtr<ZNFE_StringTableColumns> LandscapeTextCell(const char* text, float fontSize)
{
    ZefPtr<ZNFE_StringTableColumns> cell = TableNew<ZNFE_StringTableColumns>();
    // Callers pass the name of a text value such as "FETXT.Themes", not the words themselves; the
    // level rows below differ, as they put looked-up text in a plain string cell.
    cell->m_Text = XString(text);
    cell->m_Justification = kEdgeJustifyCentreLeft;
    cell->m_KeepWhiteSpace = false;
    cell->m_FontSize = fontSize;
    cell->m_ColourBACK_Normal = kBC_White;
    return cell;
}

// The header is appended after the level rows, so its place above them rests on the sort key and
// not on the order of the calls.
ZefPtr<ZNFE_ListBoxRows> LandscapeHeader(const char* text, const char* sort)
{
    ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
    row->m_Border_Normal = kMT_NoBorder;
    row->m_Border_Highlight = kMT_NoBorder;
    // A header is no choice: it is decorative and gets no messages.
    row->m_Decorative = true;
    row->m_RowHeight = 25.0f;
    row->m_Sort = XString(sort);
    ZefPtr<ZNFE_StringTableColumns> cell = LandscapeTextCell(text, 25.0f);
    cell->m_ColourFRONT_Normal = kGC_Solid_Black;
    cell->m_TextAnim = kTA_MediumWobble;
    ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
    TableAppendFramed(row.Get(), cell.Get(), gap.Get());
    return row;
}

// Choosing this row writes an empty level and an empty name, then closes the pop-up; last-played,
// theme and seed keep their values. Its key "0" comes before the headers' "1" and "5" in ascending
// order.
ZefPtr<ZNFE_ListBoxRows> LandscapeNoPreference()
{
    ZefPtr<ZNFE_ListBoxRows> row = TableNewPopUpRow();
    row->m_Sort = XString("0");
    ZefPtr<ZNFE_StringTableColumns> cell = LandscapeTextCell("FETXT.DontCare", 20.0f);
    cell->m_ColourBACK_Highlight = kBC_Dark;
    cell->m_ColourFRONT_Normal = kGC_PopUp_Brown;
    cell->m_ColourFRONT_Highlight = kGC_Solid_White;
    ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
    TableAppendFramed(row.Get(), cell.Get(), gap.Get());
    TableSetActions(row->m_Messages_Selected, {LandscapeSet("ZND.Level.Current", ""),
                                               LandscapeSet("ZND.Level.PrettyName", ""), "ZNMsg.KillPopUp"});
    TableSetActions(row->m_Messages_Highlighted, {LandscapeSet("ZND.Level.Copy", "")});
    return row;
}

} // namespace

// Walks all level records, keeps those of the asked type that pass the filters, then adds the
// headers. A network list drops the named random themes; a match list ignores locks and gains the
// no-preference row.
void TablePopulationService::PopulateLandscapes(ZNFE_LevelTypeEnum type, bool network, bool match)
{
    // Network levels are listed as the multiplayer ones.
    if (type == kLT_Network)
        type = kLT_Multiplayer;
    const bool showRandom = !network;
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList(kLandscapeList, &guard);
    if (list == nullptr)
        return;
    uint32_t iterator = 0;
    ZefPtr<XDataResource> value;
    // The iterator must start at zero and be left alone between calls; value holds the record's
    // resource, whose name identifies the level.
    while (const auto* level = ZNGetNextDataRecord<ZNFE_LevelDetails>(&iterator, &value)) {
        if (level->m_Level_Type != type)
            continue;
        const bool prebuilt = level->m_Theme_Type == kTT_PreSelectedTheme;
        const bool generated = level->m_Preview_Type == kPT_GeneratePreview;
        // A match is set up before anyone makes a landscape, and the match-maker may pick any level.
        if (match && !prebuilt && generated)
            continue;
        if (!match && TableIsLocked(level->m_Lock.c_str()))
            continue;
        const std::string name = value->GetName() != nullptr ? value->GetName() : "";
        const std::string textName = level->m_Frontend_Name.c_str();
        DataResourceKind kind = kDRK_Undefined;
        // The text value must exist and be a string before it is looked up; otherwise the row
        // falls back to a raw name in the error colour.
        const bool hasText = !textName.empty() && ZNGetDataType(textName.c_str(), &kind) == S_OK && kind == kDRK_String;
        std::string shown;
        std::string sort;
        ZNFE_GradientColours colour = kGC_ERROR_RED;
        ZNFE_GradientColours highlight = kGC_ERROR_RED;
        bool randomTheme = false;
        if (!hasText) {
            // A record "Foo" with no text name shows as ">Foo<". As '>' follows the digits in byte
            // order, such rows sort behind those keyed "4" and "7".
            shown = ">" + (textName.empty() ? name : textName) + "<";
            sort = shown;
        } else {
            shown = TableTextOf(textName.c_str());
            randomTheme = !prebuilt;
            colour = prebuilt ? kGC_PopUp_Brown : kGC_PopUp_LightBrown;
            highlight = kGC_Solid_White;
            // The leading digit groups the rows under their headers and the shown text orders them
            // within a group: themes "4" fall between "1" and "5", prebuilt levels "7" after "5".
            sort = (prebuilt ? "7" : "4") + shown;
        }
        // Rows without text pass this test, since randomTheme is only set once a text was found.
        if (randomTheme && !showRandom)
            continue;
        ZefPtr<ZNFE_ListBoxRows> row = TableNewPopUpRow();
        ZefPtr<ZNFE_StringColumns> cell = TableNew<ZNFE_StringColumns>();
        cell->m_Text = XString(shown.c_str());
        cell->m_Justification = kEdgeJustifyCentreLeft;
        cell->m_KeepWhiteSpace = false;
        cell->m_FontSize = 20.0f;
        cell->m_ColourFRONT_Normal = colour;
        cell->m_ColourFRONT_Highlight = highlight;
        cell->m_ColourBACK_Normal = kBC_White;
        cell->m_ColourBACK_Highlight = kBC_Dark;
        ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
        TableAppendFramed(row.Get(), cell.Get(), gap.Get());
        row->m_Index = XString(name.c_str());
        row->m_Sort = XString(sort.c_str());
        // A match list always takes this branch, because its generated themes were skipped above.
        // The choice is complete here, so the level is stored, the old theme emptied, the seed
        // copied and the pop-up closed last.
        if (prebuilt || !generated)
            TableSetActions(row->m_Messages_Selected,
                            {LandscapeSet("ZND.Level.Current", name), LandscapeSet(LandscapeLastPlayed(type), name),
                             LandscapeSet("ZND.Level.PrettyName", shown), LandscapeSet("ZND.Level.Theme", ""),
                             "ZNMsg.CopyUint^ZND.CopySeed^ZND.Level.Seed", "ZNMsg.KillPopUp"});
        else // the random landscape is made before it is chosen
            TableSetActions(row->m_Messages_Selected,
                            {LandscapeSet("ZND.Level.PrettyName", shown), LandscapeSet("ZND.MissionImage", name),
                             "ZNMsg.CreatePopUp$ZNFEP.NewRandomLevel"});
        // Highlighting only hands over the level's image name; the level itself is not set until
        // the row is selected.
        TableSetActions(row->m_Messages_Highlighted, {LandscapeSet("ZND.Level.Copy", level->m_Frontend_Image.c_str())});
        TableAppendRow(list, row.Get());
    }
    // These two types separate random from prebuilt under two headers; other types get a single
    // one keyed "1", which still precedes both "4" and "7". Headers are added even when no level
    // was listed.
    if (type == kLT_Multiplayer || type == kLT_MultiplayerSurvivor) {
        if (!match && showRandom) {
            ZefPtr<ZNFE_ListBoxRows> header = LandscapeHeader("FETXT.Random2", "1");
            TableAppendRow(list, header.Get());
        }
        ZefPtr<ZNFE_ListBoxRows> header = LandscapeHeader("FETXT.Prebuilt", "5");
        TableAppendRow(list, header.Get());
    } else {
        ZefPtr<ZNFE_ListBoxRows> header = LandscapeHeader("FETXT.Themes", "1");
        TableAppendRow(list, header.Get());
    }
    if (match) {
        ZefPtr<ZNFE_ListBoxRows> none = LandscapeNoPreference();
        TableAppendRow(list, none.Get());
    }
    (void)guard.EndEdit();
}
