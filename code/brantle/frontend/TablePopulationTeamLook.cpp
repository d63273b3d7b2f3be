// The team editor's look pop-ups: flags ("ZNFEP.SelectFlagList"), grave stones
// ("ZNFEP.SelectGraveList"), speech banks ("ZNFEP.SelectSoundbankList") and the outfit page
// ("ZNFE.TeamPage2aList"); and the rounds won shown before a round ("ZNFE.PreRoundList").
#include "code/brantle/frontend/TablePopulationService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/match/GraveStyles.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SoundBankData.h"
#include "code/brantle/data/world/FlagDataContainer.h"
#include "code/brantle/flow/MissionService.h"
#include "code/brantle/frontend/TablePopulationRows.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <string>

namespace {

// The text of a string value, or none.
bool TeamLookText(const char* name, std::string* text)
{
    // The kind is checked before the value is read, so a number or a record under this name counts
    // as having no text. The output is left untouched on failure, which lets callers put their own
    // fallback in it.
    DataResourceKind kind = kDRK_Undefined;
    const char* found = nullptr;
    if (name == nullptr || name[0] == '\0' || ZNGetDataType(name, &kind) != S_OK || kind != kDRK_String ||
        ZNGetDataString(name, &found) != S_OK || found == nullptr)
        return false;
    *text = found;
    return true;
}

// The framed text cell of the three pick lists.
template <class Cell> ZefPtr<Cell> TeamLookCell(const char* text)
{
    // The cell type decides what the text means. The flag list passes the words to show to a plain
    // string cell; the grave and speech lists pass the name of a text to a string table cell.
    ZefPtr<Cell> cell = TableNew<Cell>();
    cell->m_Text = XString(text);
    cell->m_FontSize = 20.0f;
    cell->m_KeepWhiteSpace = false;
    cell->m_ColourFRONT_Normal = kGC_PopUp_Brown;
    cell->m_ColourFRONT_Highlight = kGC_Solid_White;
    cell->m_ColourBACK_Normal = kBC_White;
    cell->m_ColourBACK_Highlight = kBC_Dark;
    return cell;
}

// Frames the cell between gaps and adds the finished row to the list. The three pick lists call it
// as the last step for each row, after the sort key and actions are set.
void TeamLookAppend(ZNFE_ListBoxContents* list, ZNFE_ListBoxRows* row, ZNFE_Columns* cell)
{
    ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
    TableAppendFramed(row, cell, gap.Get());
    TableAppendRow(list, row);
}

// The round title's text with the round number in place of its one integer (a %d, %i or %u);
// the text comes from data, so it is never handed to printf.
std::string TeamLookRoundTitle(const std::string& format, int64_t round)
{
    // Copies the text character by character. "Round %d" with 3 gives "Round 3", and "%%" gives a
    // single "%".
    std::string title;
    // Only the first integer mark is replaced. A second one is copied as plain text, so "%d of %d"
    // with 3 gives "3 of %d".
    bool placed = false;
    for (size_t i = 0; i < format.size(); ++i) {
        // A "%" at the very end has nothing after it to examine, so it is copied like an ordinary
        // character.
        if (format[i] != '%' || i + 1 == format.size()) {
            title += format[i];
        } else if (format[i + 1] == '%') {
            title += '%';
            ++i;
        } else if (!placed && (format[i + 1] == 'd' || format[i + 1] == 'i' || format[i + 1] == 'u')) {
            title += std::to_string(round);
            placed = true;
            ++i;
        } else {
            // Only the "%" is copied here; the character after it follows on the next pass. A mark
            // with a width or another letter, such as "%s" or "%2d", therefore comes out
            // unchanged.
            title += format[i];
        }
    }
    return title;
}

// Describes one row of the outfit page: the label's text name, the data value holding what is
// worn, the word for the step actions, the action that builds the pop-up's choices, and the name
// of the value that enables the row.
struct OutfitRow
{
    const char* Label;
    const char* Value;
    // Joined to "ZNMsg.PrepareTeam$" and a sign to make the step actions: "Hat" gives
    // "ZNMsg.PrepareTeam$Hat+" and "ZNMsg.PrepareTeam$Hat-".
    const char* SlotWord;
    const char* ListAction;
    const char* Enable;
};

// The order is relied on by index in PopulateTeamAttachments: 0 is the head, which decides what
// the eyes and face may wear, 1 the eyes, 2 the face and 3 the hands. Moving a row means changing
// those tests as well.
constexpr OutfitRow kOutfitRows[] = {
    {"FETXT.Head", "User.Hat", "Hat", "ZNMsg.CreateAttachmentsList$Hats", ""},
    {"FETXT.Eyes", "User.Glasses", "Glasses", "ZNMsg.CreateAttachmentsList$Glasses", "ZND.EyesOk"},
    {"FETXT.Face", "User.Tash", "Tash", "ZNMsg.CreateAttachmentsList$Tash", "ZND.TashOk"},
    {"FETXT.Hands", "User.Gloves", "", "ZNMsg.CreateAttachmentsList$Gloves", ""},
};

// Makes both the label and the value cell of an outfit row. They differ only in text,
// justification and normal colour, so the two halves stay alike when the row is highlighted or
// disabled.
ZefPtr<ZNFE_StringTableColumns> OutfitCell(const char* text, EdgeJustificationEnum justification,
                                           ZNFE_GradientColours colour)
{
    ZefPtr<ZNFE_StringTableColumns> cell = TableNew<ZNFE_StringTableColumns>();
    cell->m_Text = XString(text);
    cell->m_Width = 100.0f;
    cell->m_FontSize = 20.0f;
    cell->m_KeepWhiteSpace = false;
    cell->m_ScaleTextToFit = true;
    cell->m_Justification = justification;
    cell->m_ColourBACK_Normal = kBC_Black;
    cell->m_ColourBACK_Highlight = kBC_Black;
    cell->m_ColourBACK_Disabled = kBC_Black;
    cell->m_ColourFRONT_Normal = colour;
    cell->m_ColourFRONT_Disabled = kGC_Disabled_Grey;
    cell->m_ColourFRONT_Highlight = kGC_Solid_White;
    return cell;
}

// The arrow has a fixed size of 8 by 12 and takes no space while its row is not highlighted.
ZefPtr<ZNFE_HighlightIconColumns> OutfitArrow(const char* icon)
{
    ZefPtr<ZNFE_HighlightIconColumns> arrow = TableNew<ZNFE_HighlightIconColumns>();
    arrow->m_IconName = XString(icon);
    arrow->m_ScaleX = 8.0f;
    arrow->m_ScaleY = 12.0f;
    arrow->m_TakeUpSpaceWhenNotHighlight = false;
    arrow->m_AutoScale = false;
    return arrow;
}

} // namespace

// Makes one row for each flag record that has both an image and a text name. Moving over a row
// changes only the previewed flag; the team's own flag is written on selection.
void TablePopulationService::PopulateFlags()
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNFEP.SelectFlagList", &guard);
    if (list == nullptr)
        return;
    // The iterator carries the position from one call to the next and must start at 0. The second
    // value holds the resource the record came from, which is needed for its name.
    uint32_t iterator = 0;
    ZefPtr<XDataResource> value;
    while (const auto* flag = ZNGetNextDataRecord<FlagDataContainer>(&iterator, &value)) {
        if (flag->m_TargaName.IsEmpty() || flag->m_TextResource.IsEmpty())
            continue;
        // The flag is known by the name of its resource, not by anything in the record. A null
        // name is replaced because joining a null pointer to a std::string is undefined.
        const char* flagName = value->GetName() != nullptr ? value->GetName() : "";
        std::string shown;
        // A flag whose text cannot be found stays in the list and can be selected, but shows its
        // text name between ">" and "<", in red both normally and when highlighted.
        const bool named = TeamLookText(flag->m_TextResource.GetText(), &shown);
        if (!named)
            shown = std::string(">") + flag->m_TextResource.GetText() + "<";
        ZefPtr<ZNFE_StringColumns> cell = TeamLookCell<ZNFE_StringColumns>(shown.c_str());
        cell->m_Justification = kEdgeJustifyCentreLeft;
        if (!named) {
            cell->m_ColourFRONT_Normal = kGC_ERROR_RED;
            cell->m_ColourFRONT_Highlight = kGC_ERROR_RED;
        }
        ZefPtr<ZNFE_ListBoxRows> row = TableNewPopUpRow();
        // Rows sort by the words shown, while the index holds the resource name, which does not
        // change with the text.
        row->m_Sort = XString(shown.c_str());
        row->m_Index = XString(flagName);
        // Both the flag's resource name and its shown text are stored, so a flag without a text
        // also stores the bracketed form as its name.
        TableSetActions(row->m_Messages_Selected,
                        {"ZNMsg.KillPopUp", std::string("ZNMsg.SetDataResource^User.Flag^") + flagName,
                         "FE.DoneSomething", "ZNMsg.SetDataResource^User.FlagName^" + shown});
        TableSetActions(row->m_Messages_Highlighted,
                        {std::string("ZNMsg.SetDataResource^ZND.CurrentFlag^") + flagName});
        TeamLookAppend(list, row.Get(), cell.Get());
    }
    (void)guard.EndEdit();
}

// Makes one row for each grave style, numbered from 0. The previewed mesh is cleared once the list
// is closed, so it stays unset until a row is highlighted.
void TablePopulationService::PopulateGraves()
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNFEP.SelectGraveList", &guard);
    if (list == nullptr)
        return;
    for (uint32_t i = 0; i < kGraveStyleCount; ++i) {
        const std::string style = GraveStyleName(i);
        const char* textName = GraveStyleTextName(i);
        std::string shown;
        const bool named = TeamLookText(textName, &shown);
        if (!named)
            shown = textName;
        ZefPtr<ZNFE_ListBoxRows> row = TableNewPopUpRow();
        row->m_Sort = XString(named ? shown.c_str() : "");
        row->m_Index = XString(style.c_str());
        // The team keeps the style as its number, while the "ZND" values take the style's name and
        // its text. Changing the order of the styles would therefore change which grave a stored
        // number means.
        TableSetActions(row->m_Messages_Selected,
                        {"ZNMsg.SetDataResource^User.Grave^" + std::to_string(i),
                         "ZNMsg.SetDataResource^ZND.CurrentGrave^" + style,
                         "ZNMsg.SetDataResource^ZND.CurrentGraveName^" + shown,
                         "ZNMsg.SetDataResource^ZND.GraveSpotAnim^Go", "FE.DoneSomething", "ZNMsg.KillPopUp"});
        TableSetActions(row->m_Messages_Highlighted, {"ZNMsg.SetDataResource^ZND.CurrentMesh^" + style});
        // The cell gets the text's name, not the words found above, as a string table cell takes a
        // name. The words found serve the sort key and the selection's action.
        TeamLookAppend(list, row.Get(), TeamLookCell<ZNFE_StringTableColumns>(textName).Get());
    }
    (void)guard.EndEdit();
    (void)ZNSetDataString("ZND.CurrentMesh", "");
}

// Makes one row for each speech bank that is not locked. If the bank store is missing or of
// another class, this is logged and the list is left empty.
void TablePopulationService::PopulateSoundBanks()
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNFEP.SelectSoundbankList", &guard);
    if (list == nullptr)
        return;
    // As the store is found by name, its class is checked before the cast further down.
    XContainer* record = nullptr;
    if (ZNGetDataContainer("FE.SoundBankStore", &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&SoundBankColective::sClass)) {
        ZefReportErrorF("Failed to create data resource : %s\n", "FE.SoundBankStore");
        (void)guard.EndEdit();
        return;
    }
    const auto* store = static_cast<const SoundBankColective*>(record);
    // The mission service may be absent. In that case no lock can be asked about and all the banks
    // are listed.
    MissionService* missions = MissionService::GetInstance();
    for (uint32_t i = 0; i < store->m_SoundBanks.GetCount(); ++i) {
        const SoundBankData* bank = store->m_SoundBanks[i];
        if (bank == nullptr || (missions != nullptr && missions->IsLocked(bank->m_Lock.c_str())))
            continue;
        const char* nameId = bank->m_NameID.c_str();
        // The words are looked up only for the sort key here. The cell below is given the text's
        // name and the selection copies the text by that name.
        std::string shown;
        if (!TeamLookText(nameId, &shown))
            shown = std::string(">") + nameId + "<";
        ZefPtr<ZNFE_StringTableColumns> cell = TeamLookCell<ZNFE_StringTableColumns>(nameId);
        if (bank->m_LanguageBank)
            cell->m_ColourFRONT_Normal = kGC_PopUp_LightBrown;
        ZefPtr<ZNFE_ListBoxRows> row = TableNewPopUpRow();
        // The leading digit groups the banks before their names are compared: as text, "0Zebra"
        // comes before "1Apple", so language banks follow the others whatever they are called.
        row->m_Sort = XString(((bank->m_LanguageBank ? "1" : "0") + shown).c_str());
        row->m_Index = XString(bank->m_RealName.c_str());
        TableSetActions(row->m_Messages_Selected,
                        {std::string("ZNMsg.SetDataResource^User.Speech^") + bank->m_RealName.c_str(),
                         std::string("ZNMsg.CopyString^") + nameId + "^ZND.CurrentSpeechName", "FE.DoneSomething",
                         "ZNMsg.KillPopUp"});
        TeamLookAppend(list, row.Get(), cell.Get());
    }
    (void)guard.EndEdit();
}

// Builds the four outfit rows from what the team wears. The values are all read before the list is
// opened, so when one is missing the old rows stay as they are.
void TablePopulationService::PopulateTeamAttachments()
{
    // The current outfit, read in this order; a missing one stops the table with its own line.
    static const char* const kReadOrder[] = {"User.Gloves", "User.Hat", "User.Glasses", "User.Tash"};
    std::string current[4];
    for (const char* name : kReadOrder) {
        const char* text = nullptr;
        if (ZNGetDataString(name, &text) != S_OK || text == nullptr) {
            ZefReportErrorF("ERROR: Could not find '%s'\n", name);
            return;
        }
        // The reading order differs from the row order, so each value is filed under the row that
        // names it: "User.Gloves" is read first but lands at index 3.
        for (size_t r = 0; r < std::size(kOutfitRows); ++r)
            if (std::string(kOutfitRows[r].Value) == name)
                current[r] = text;
    }
    // Only the name before the first ':' of the glasses is the attachment.
    current[1] = current[1].substr(0, current[1].find(':'));

    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNFE.TeamPage2aList", &guard);
    if (list == nullptr)
        return;
    // Both start as allowed, so a bare head puts no limit on the eyes or the face.
    bool eyesOk = true;
    bool tashOk = true;
    for (size_t r = 0; r < std::size(kOutfitRows); ++r) {
        const OutfitRow& part = kOutfitRows[r];
        // This text and a count of 0 stand for a part with nothing worn, which skips the record
        // lookup below.
        std::string valueText = "FETXT.None";
        uint32_t choices = 0;
        if (!current[r].empty()) {
            XContainer* record = nullptr;
            if (ZNGetDataContainer(current[r].c_str(), &record) != S_OK || record == nullptr ||
                !record->GetClass()->IsDerivedFrom(&ZNFE_GribAttachments::sClass)) {
                // An outfit naming nothing: the rows made so far stay, the allowances are left.
                (void)guard.EndEdit();
                return;
            }
            const auto* attachment = static_cast<const ZNFE_GribAttachments*>(record);
            valueText = attachment->m_MeshTextNameID.c_str();
            // The number of offsets in the record is the number of choices the arrows can step
            // through.
            choices = attachment->m_Offsets.GetCount();
            // The hat's record says whether glasses and a tash may be worn with it. The head row
            // must come first, since the later rows read these two results.
            if (r == 0) {
                eyesOk = attachment->m_Glasses;
                tashOk = attachment->m_Tash;
            }
        }
        // A count of 0 takes away the arrows and step actions but keeps the row. If a hat rules
        // out glasses, glasses with three offsets show no arrows; the hands row has none in any
        // case.
        if ((r == 1 && !eyesOk) || (r == 2 && !tashOk) || r == 3)
            choices = 0;
        ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
        row->m_Anim_Highlight = kANIM_None;
        row->m_Anim_Clicked = kANIM_Click;
        row->m_BorderFitContents = false;
        row->m_Border_Normal = kMT_NoBorder;
        row->m_Border_Disabled = kMT_NoBorder;
        row->m_Border_Highlight = kMT_TextCharcoalBorder;
        row->m_BorderWidthAdjust = 0.0f; // the rows span the list: a widened highlight would leave its frame
        row->m_RowHeight = 25.0f;
        // For the eyes and face this names the values written after the loop, so the hat's
        // allowances also decide whether those rows are enabled.
        row->m_Enable = XString(part.Enable);
        TableAppend(row.Get(), OutfitCell(part.Label, kEdgeJustifyCentreLeft, kGC_List_Lable_Blue).Get());
        ZefPtr<ZNFE_GapColumns> line = TableNew<ZNFE_GapColumns>();
        line->m_GapType = kGAP_Line;
        TableAppend(row.Get(), line.Get());
        if (choices > 1)
            TableAppend(row.Get(), OutfitArrow("ZNFE.ListLRArrows:0").Get());
        TableAppend(row.Get(), OutfitCell(valueText.c_str(), kEdgeJustifyCentreRight, kGC_List_Data_Orange).Get());
        if (choices > 1) {
            TableAppend(row.Get(), OutfitArrow("ZNFE.ListLRArrows:1").Get());
            // The same stem serves both directions: "-" is added for left, "+" for right.
            const std::string step = std::string("ZNMsg.PrepareTeam$") + part.SlotWord;
            TableSetActions(row->m_Messages_Left,
                            {step + "-", "ZNMsg.GribControl$AttachmentsReady", "FE.DoneSomething"});
            TableSetActions(row->m_Messages_Right,
                            {step + "+", "ZNMsg.GribControl$AttachmentsReady", "FE.DoneSomething"});
            // A right click steps on here, the same as right, whereas in the team settings pop-up
            // it steps back.
            TableSetActions(row->m_Messages_RightClick,
                            {step + "+", "ZNMsg.GribControl$AttachmentsReady", "FE.DoneSomething"});
        }
        // Selection works for every row, with or without arrows. The worn part's text name is
        // stored and the list of choices built before the pop-up that uses them is created.
        TableSetActions(
            row->m_Messages_Selected,
            {"ZNMsg.SetDataResource^ZND.CurrentAttachmentIndex^" + (current[r].empty() ? std::string() : valueText),
             part.ListAction, "ZNMsg.SetDataResource^ZND.CurrentAttachment^", "ZNMsg.CreatePopUp$ZNFEP.Outfit"});
        TableAppendRow(list, row.Get());
    }
    (void)ZNSetDataInt("ZND.EyesOk", eyesOk ? 1 : 0);
    (void)ZNSetDataInt("ZND.TashOk", tashOk ? 1 : 0);
    (void)guard.EndEdit();
}

// Sets the title and then lists each team with its rounds won. The title is written before the
// list is opened, so it is updated even if the list is missing. With two rounds played it shows
// round 3.
void TablePopulationService::PopulatePreRound()
{
    std::string format;
    if (!TeamLookText("FETXT.Round", &format))
        format = ">FETXT.Round<";
    // Rounds played so far; a negative count reads as none.
    const int64_t played = std::max<int64_t>(ZNDataIntOr("GameOver.RoundNumber", 0), 0);
    (void)ZNSetDataString("ZNFE.PreRoundTitle", TeamLookRoundTitle(format, played + 1).c_str());
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNFE.PreRoundList", &guard);
    if (list == nullptr)
        return;
    // Without game data the list is closed with no rows, but the title above still holds.
    if (const GameInitData* init = TableGameInitData()) {
        const uint32_t count = std::min<uint32_t>(init->m_NumberOfTeams, 4);
        for (uint32_t slot = 0; slot < count; ++slot) {
            // The colour follows the team's allied group and is used for all three states, so a
            // name looks the same highlighted or disabled.
            const ZNFE_GradientColours colour = TableTeamColour(init->GetTeamAlliedGroup(slot));
            ZefPtr<ZNFE_StringColumns> name = TableNew<ZNFE_StringColumns>();
            name->m_Text = init->GetTeamName(slot);
            name->m_FontSize = 42.0f;
            name->m_Width = 90.0f;
            name->m_ColourBACK_Normal = kBC_Black;
            name->m_ColourBACK_Highlight = kBC_Black;
            name->m_ColourBACK_Disabled = kBC_Black;
            name->m_ColourFRONT_Normal = colour;
            name->m_ColourFRONT_Highlight = colour;
            name->m_ColourFRONT_Disabled = colour;
            // The gap takes up the free width between the two texts, which pushes the rounds won
            // to the far side of the row.
            ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
            gap->m_ExpandToFitAvailableSpace = true;
            // A team with no stored match data yet is shown with 0 rounds won.
            const TeamPersistDataContainer* persist = ZNGetTeamPersistData(int32_t(slot));
            ZefPtr<ZNFE_StringColumns> won = TableNew<ZNFE_StringColumns>();
            won->m_Text = XString(std::to_string(persist != nullptr ? persist->m_RoundsWon : 0u).c_str());
            won->m_FontSize = 42.0f;
            won->m_Width = 10.0f;
            won->m_ColourFRONT_Normal = kGC_Solid_White;
            won->m_ColourFRONT_Highlight = kGC_Solid_White;
            won->m_ColourFRONT_Disabled = kGC_Solid_White;
            ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
            TableAppend(row.Get(), name.Get());
            TableAppend(row.Get(), gap.Get());
            TableAppend(row.Get(), won.Get());
            TableAppendRow(list, row.Get());
        }
    }
    (void)guard.EndEdit();
}
