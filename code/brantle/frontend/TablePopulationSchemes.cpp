// The scheme pop-ups: choosing the scheme of a local game ("Schemes") or of a network game
// ("ZNNET.List.Scheme" and its host and options names), the scheme to copy ("CopySchemes"), and
// the player's own schemes to delete or edit ("DeleteSchemes", "EditSchemes").
#include "code/brantle/frontend/TablePopulationService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/frontend/TablePopulationRows.h"
#include "engine/runtime/base/ZefReportError.h"

#include <functional>

namespace {

// Own schemes beyond this many offer no new one.
constexpr uint32_t kSchemeMostOwn = 16;
// Both names must lead to a SchemeColective record. Only the schemes in this first bank count
// towards kSchemeMostOwn.
constexpr const char* kSchemeOwnBank = "DATA.Schemes";
constexpr const char* kSchemeStockBank = "DATA.LockedSchemes";

// Gives a bank for reading only. Null stands for a missing value as well as one of another class,
// and the callers then carry on without that bank.
const SchemeColective* SchemeBank(const char* name)
{
    XContainer* record = nullptr;
    if (ZNGetDataContainer(name, &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&SchemeColective::sClass)) {
        ZefReportErrorF("Failed to create data resource : %.*s\n", kZefReportEchoMax, name);
        return nullptr;
    }
    return static_cast<const SchemeColective*>(record);
}

// One scheme: a framed name, green and in the "2" group, or brown in the "3" group.
ZefPtr<ZNFE_ListBoxRows> SchemeRow(const std::string& text, bool permanent, const std::vector<std::string>& actions)
{
    ZefPtr<ZNFE_ListBoxRows> row = TableNewPopUpRow();
    ZefPtr<ZNFE_StringColumns> cell = TableNew<ZNFE_StringColumns>();
    cell->m_Text = XString(text.c_str());
    cell->m_Justification = kEdgeJustifyCentreLeft;
    cell->m_KeepWhiteSpace = false;
    cell->m_FontSize = 20.0f;
    // The flag alone decides colour and sort group, whichever bank the scheme comes from.
    cell->m_ColourFRONT_Normal = permanent ? kGC_PopUp_Brown : kGC_PopUp_Green;
    cell->m_ColourFRONT_Highlight = kGC_Solid_White;
    cell->m_ColourBACK_Normal = kBC_White;
    cell->m_ColourBACK_Highlight = kBC_Dark;
    ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
    TableAppendFramed(row.Get(), cell.Get(), gap.Get());
    // In text order the digit separates the groups and the name orders each of them: "2Duel" comes
    // before "3Arena".
    row->m_Sort = XString(((permanent ? "3" : "2") + text).c_str());
    TableSetActions(row->m_Messages_Selected, actions);
    return row;
}

using SchemeActions = std::function<std::vector<std::string>(const std::string& name, const std::string& shown)>;

// The unlocked schemes of both banks, own ones first; the number of own schemes, locked or not.
uint32_t SchemeListBoth(ZNFE_ListBoxContents* list, const SchemeActions& actions)
{
    // Stays 0 when the own bank is missing, so the callers that test it still offer a new scheme.
    uint32_t own = 0;
    for (const bool stock : {false, true}) {
        const SchemeColective* bank = SchemeBank(stock ? kSchemeStockBank : kSchemeOwnBank);
        if (bank == nullptr)
            continue;
        // Taken before the null and lock tests below. With 16 own schemes of which 2 are locked,
        // 14 are listed but 16 is returned, and no create row follows.
        if (!stock)
            own = bank->m_Schemes.GetCount();
        for (uint32_t i = 0; i < bank->m_Schemes.GetCount(); ++i) {
            const SchemeData* scheme = bank->m_Schemes[i];
            // A scheme with an empty lock name passes, since TableIsLocked gives false for it.
            if (scheme == nullptr || TableIsLocked(scheme->m_Lock.c_str()))
                continue;
            const std::string name = scheme->m_Name.c_str();
            // A stock scheme's name is that of its text.
            const std::string shown = stock ? TableTextOf(name.c_str()) : name;
            // The actions get the stored name as well as the shown text, because messages that
            // load or copy a scheme carry the stored name, while the row and its sort key use the
            // text.
            ZefPtr<ZNFE_ListBoxRows> row = SchemeRow(shown, scheme->m_Permanent, actions(name, shown));
            TableAppendRow(list, row.Get());
        }
    }
    return own;
}

// Every own scheme, without the lock test, for the delete and edit pop-ups.
void SchemeListOwn(const char* listName, const std::function<std::vector<std::string>(const std::string&)>& actions)
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList(listName, &guard);
    if (list == nullptr)
        return;
    // Without the bank the list still ends up emptied and properly closed, so no rows of an
    // earlier call remain.
    if (const SchemeColective* bank = SchemeBank(kSchemeOwnBank))
        for (uint32_t i = 0; i < bank->m_Schemes.GetCount(); ++i) {
            const SchemeData* scheme = bank->m_Schemes[i];
            if (scheme == nullptr)
                continue;
            const std::string name = scheme->m_Name.c_str();
            // Passing false makes each row green, even for a scheme marked permanent.
            ZefPtr<ZNFE_ListBoxRows> row = SchemeRow(name, false, actions(name));
            // Replaces the "2" key that SchemeRow has set. Every row here gets the same digit, so
            // the name alone decides the order.
            row->m_Sort = XString(("3" + name).c_str());
            TableAppendRow(list, row.Get());
        }
    (void)guard.EndEdit();
}

} // namespace

void TablePopulationService::PopulateSchemes()
{
    // The part after '$' has to be a name that Populate knows, because this message comes back to
    // the service and rebuilds the table that shows the chosen scheme.
    const char* refresh = IsLocalGame() ? "FE.PopulateTable$ZNCreateAGame" : "FE.PopulateTable$TeamsNetwork";
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNFEP.SelectSchemeList", &guard);
    if (list == nullptr)
        return;
    // The actions are stored in this order: load the scheme by its stored name, refresh the table,
    // close the pop-up.
    const uint32_t own = SchemeListBoth(list, [refresh](const std::string& name, const std::string&) {
        return std::vector<std::string>{"FE.LoadScheme$" + name, refresh, "ZNMsg.KillPopUp"};
    });
    // With 15 own schemes the create row is still added; with 16 it is left out.
    if (own < kSchemeMostOwn) {
        ZefPtr<ZNFE_ListBoxRows> create = TableNewCreateRow(
            "FETXT.CreateScheme", {"ZNMsg.KillPopUpNamed$ZNFEP.SelectScheme", "ZNMsg.Scheme^CreateNew^"});
        TableAppendRow(list, create.Get());
    }
    (void)guard.EndEdit();
}

void TablePopulationService::PopulateCopySchemes()
{
    DataResourceEdit guard;
    // This is the same list that PopulateSchemes fills. Each of the two removes the other's rows,
    // so the matching table must be populated before its pop-up is shown.
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNFEP.SelectSchemeList", &guard);
    if (list == nullptr)
        return;
    (void)SchemeListBoth(list, [](const std::string& name, const std::string&) {
        return std::vector<std::string>{"ZNMsg.KillPopUpNamed$ZNFEP.NewSchemeCopy", "ZNMsg.Scheme^CreateNew^" + name};
    });
    // A clean scheme, sorted before every other.
    ZefPtr<ZNFE_ListBoxRows> blank = TableNewPopUpRow();
    blank->m_Sort = XString("0Blank");
    // Built by hand because TableNewCreateRow would set the "9Create" key and blue text, where
    // this row has its own key and brown text.
    ZefPtr<ZNFE_StringTableColumns> cell = TableNew<ZNFE_StringTableColumns>();
    cell->m_Text = XString("FETXT.ACleanScheme");
    cell->m_Justification = kEdgeJustifyCentreCentre;
    cell->m_FontSize = 20.0f;
    cell->m_KeepWhiteSpace = false;
    cell->m_ColourFRONT_Normal = kGC_PopUp_Brown;
    cell->m_ColourFRONT_Highlight = kGC_Solid_White;
    cell->m_ColourBACK_Normal = kBC_White;
    cell->m_ColourBACK_Highlight = kBC_Dark;
    ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
    TableAppendFramed(blank.Get(), cell.Get(), gap.Get());
    // The message has the same form as for a copied scheme, with ZND.DefaultSchemeData where the
    // scheme's name would stand.
    TableSetActions(blank->m_Messages_Selected,
                    {"ZNMsg.KillPopUpNamed$ZNFEP.NewSchemeCopy", "ZNMsg.Scheme^CreateNew^ZND.DefaultSchemeData"});
    TableAppendRow(list, blank.Get());
    (void)guard.EndEdit();
}

void TablePopulationService::PopulateDeleteSchemes()
{
    // The bank is not changed here; the rows only carry messages. The scheme's name travels with
    // the Delete message, and the one that opens the confirming pop-up has none.
    SchemeListOwn("ZNFEP.DeleteSchemeList", [](const std::string& name) {
        return std::vector<std::string>{"ZNMsg.Scheme^Delete^" + name, "ZNMsg.CreatePopUp$ZNFEP.ConfirmDeleteSettings"};
    });
}

void TablePopulationService::PopulateEditSchemes()
{
    // Editing starts by loading the scheme, then closes the pop-up and changes to the scheme
    // builder's menu.
    SchemeListOwn("ZNFEP.EditSchemeList", [](const std::string& name) {
        return std::vector<std::string>{"FE.LoadScheme$" + name, "ZNMsg.KillPopUpNamed$ZNFEP.EditScheme",
                                        "FE.ChangeMenu$ZNFE.SchemeBuilderBase"};
    });
}

void TablePopulationService::PopulateNetworkSchemes()
{
    DataResourceEdit guard;
    // All three network table names in kTablePopulationRows lead to this method, and each call
    // fills this one list.
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNNET.List.Scheme", &guard);
    if (list == nullptr)
        return;
    // The Display value gets the shown text and the Value one the stored name. They are equal for
    // an own scheme and can differ for a stock scheme, whose stored name is that of a text value.
    const uint32_t own = SchemeListBoth(list, [](const std::string& name, const std::string& shown) {
        return std::vector<std::string>{"FE.LoadScheme$" + name, "FE.PopulateTable$ZNCreateAGame",
                                        "ZNMsg.SetDataResource^ZNNET.Display.Scheme^" + shown,
                                        "ZNMsg.SetDataResource^ZNNET.Value.Scheme^" + name, "ZNMsg.KillPopUp"};
    });
    if (own < kSchemeMostOwn) {
        // This row names three pop-ups to close, where the one in PopulateSchemes names a single
        // one, as this list serves the plain, host and options tables alike.
        ZefPtr<ZNFE_ListBoxRows> create =
            TableNewCreateRow("FETXT.CreateScheme",
                              {"ZNMsg.KillPopUpNamed$ZNNETB.SelectScheme", "ZNMsg.KillPopUpNamed$ZNNETB.Host.Scheme",
                               "ZNMsg.KillPopUpNamed$ZNNETB.Opti.Scheme", "ZNMsg.Scheme^CreateNew^"});
        TableAppendRow(list, create.Get());
    }
    (void)guard.EndEdit();
}
