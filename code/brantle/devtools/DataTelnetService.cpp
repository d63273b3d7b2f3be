/*
 * Runs a telnet screen that lists the named data values page by page and saves or loads data
 * banks. HandleKey passes each key to the handler for m_ScreenState, and the Show methods set that
 * state as they draw, so the screen and the meaning of the next key change together. Every other
 * screen returns through ShowListFromScratch, which rebuilds m_DataResources and goes back to the
 * first page. Rows are drawn from that kept list, so names added later appear only after a
 * rebuild.
 */
#include "code/brantle/devtools/DataTelnetService.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/devtools/TelnetScreenText.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/debug/TelnetConsole.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/text/XString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

ZEF_IMPLEMENT_CLASS(DataTelnetService, Service)

namespace {
const char* const kDataIntroduction[] = {
    "*******************************************************************************",
    "*                  Data Resource Management Telnet Service                    *",
    "*******************************************************************************",
    "",
    "This screen lists the named data values of the data resource manager with     ",
    "their types and values, and saves or loads the data banks. Containers are      ",
    "shown by the address at which they are stored; the pages of the debug web      ",
    "server show their contents.                                                    ",
    "",
    "Most operations are single key presses, shown in angled brackets (<R>), and    ",
    "help is available under <?>.                                                   ",
    "To return back to the main menu screen at any time press <Ctrl>+<C>.           ",
    "",
    "Press any key to continue...                                                   ",
};
// The options line: keys in bright white between the rest in the reset colour.
const char* const kDataOptions[] = {"Options: ", "N", "ext page, ", "P", "revious page, ", "?", "Help, Add ", "F",
                                    "ilter, ",   "R", "efresh, ",   "S", "ave, ",          "L", "oad"};
// The bars stand at columns 21, 29 and 44 in all three strings, and DrawRows writes between them
// at 0, 23, 31 and 46. A change of column width must be made in the strings, FormatRow and
// DrawRows together.
constexpr const char* kDataHeader = "Name                 | Flags | Type         | Value                            ";
constexpr const char* kDataSeparator =
    "---------------------|-------|--------------|----------------------------------";
constexpr const char* kDataEmptyRow = "                     |       |              |                                  ";
constexpr const char* kDataNotImplemented = "Not implemented yet - press any key...";
constexpr int kDataFirstRow = 2;
constexpr int kDataOptionsRow = 24;
constexpr int kDataEscape = 27;

// Folds only ASCII letters: 'f' (102) becomes 102 - 97 + 65 = 70, which is 'F'. Escape, space and
// other codes pass through unchanged.
int DataUpper(int key)
{
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

// Banks 12 and 18 name no bank: there is nothing to save or load under them.
bool DataBankHasFile(uint32_t bank)
{
    // A bank without a name may give null or the text "ERROR"; null is tested first because strcmp
    // must not receive it.
    const char* name = ZNGetDataBankName(bank);
    return name != nullptr && std::strcmp(name, "ERROR") != 0;
}
// The thirty banks with their keys in two columns from row 2, so that the page keeps to the
// 25 rows of the console with its prompts at the foot.
void DataBankList(ZNTelnetPage& page)
{
    // With thirty banks half is 15: banks 0 to 14 take rows 2 to 16 at column 0, and bank 15
    // starts again at row 2, column 40.
    constexpr uint32_t half = DataTelnetService::kBankKeyCount / 2;
    for (uint32_t bank = 0; bank < DataTelnetService::kBankKeyCount; ++bank) {
        char line[96];
        const char* name = ZNGetDataBankName(bank);
        std::snprintf(line, sizeof(line), "%c. %s", DataTelnetService::kBankKeys[bank], name ? name : "");
        page.At(bank < half ? 0 : 40, 2 + int(bank % half));
        // A text of 39 characters from column 0 ends at column 38, clear of the right column.
        page.Text(ZNTelnetFitColumn(line, 39), kTelnetReset);
    }
}
} // namespace

DataTelnetService::~DataTelnetService()
{
    ReleaseInstance();
    m_DataResources.clear();
}

// The bank number is the key's position in kBankKeys, with lower case accepted; -1 means that the
// key names no bank.
int32_t DataTelnetService::BankOfKey(int key)
{
    const int upper = DataUpper(key);
    // Zero has to be refused before strchr, which would otherwise match the terminator of the key
    // string.
    if (upper <= 0 || upper > 127)
        return -1;
    const char* at = std::strchr(kBankKeys, upper);
    if (at == nullptr || uint32_t(at - kBankKeys) >= kBankKeyCount)
        return -1;
    return int32_t(at - kBankKeys);
}

void DataTelnetService::HandleKey(int key)
{
    switch (m_ScreenState) {
    // These screens take no input of their own, so whichever key arrives leads to the list.
    case kIntroduction:
    case kHelp:
    case kFilter:
        ShowListFromScratch();
        break;
    case kList:
        HandleListKey(key);
        break;
    case kLoad:
        HandleLoadKey(key);
        break;
    case kSave:
        HandleSaveKey(key);
        break;
    }
}

void DataTelnetService::ShowIntroduction()
{
    m_ScreenState = kIntroduction;
    ZNTelnetSendLines(m_ScreenSlot, kDataIntroduction, std::size(kDataIntroduction), kTelnetReset);
}

void DataTelnetService::ShowListFromScratch()
{
    // The frame goes out first because DrawRows writes only the text between the bars on an
    // occupied row.
    ZNTelnetSendListFrame(m_ScreenSlot, kDataHeader, kDataSeparator, kDataEmptyRow, kRowsPerPage);
    BuildList();
    m_Page = 0;
    m_ScreenState = kList;
    DrawRows();
    DrawOptions();
}

void DataTelnetService::BuildList()
{
    m_DataResources.clear();
    m_DataResources.reserve(ZNGetDataResourceCount());
    uint32_t cursor = 0;
    ZefPtr<XDataResource> resource;
    while (ZNGetNextDataResource(&cursor, &resource))
        m_DataResources.push_back(resource);
    // Compares bytes, so upper case sorts before lower case ("Zoo" before "apple"). A null name
    // counts as empty and comes first; entries with equal names may land in either order.
    std::sort(m_DataResources.begin(), m_DataResources.end(),
              [](const ZefPtr<XDataResource>& a, const ZefPtr<XDataResource>& b) {
                  const char* left = a->GetName();
                  const char* right = b->GetName();
                  return std::strcmp(left ? left : "", right ? right : "") < 0;
              });
}

// Builds a line of 79 characters: name 20, flags 5, type 12 and value 33, with three spaces
// between columns. The starts are therefore 20 + 3 = 23, 23 + 5 + 3 = 31 and 31 + 12 + 3 = 46, the
// offsets at which DrawRows cuts it. The flags column is left blank.
std::string DataTelnetService::FormatRow(const XDataResource& resource)
{
    // Starts empty so that an unhandled kind, or a vector or string with a null pointer, shows a
    // blank value.
    char value[256] = "";
    const char* type = resource.GetKindName();
    switch (resource.GetKind()) {
    case kDRK_Int32:
        // The precision pads with zeros to eight digits: 42 shows as 00000042 and -42 as
        // -00000042.
        std::snprintf(value, sizeof(value), "%.8d", int(resource.GetInt()));
        break;
    case kDRK_Uint32:
        // The cast keeps the 32 bits but reads them as unsigned, so -1 from GetInt shows as
        // 4294967295.
        std::snprintf(value, sizeof(value), "%.8u", unsigned(uint32_t(resource.GetInt())));
        break;
    case kDRK_Float32:
        std::snprintf(value, sizeof(value), "%f", double(resource.GetFloat()));
        break;
    case kDRK_Vector:
        if (const auto* v = static_cast<const float*>(resource.GetValuePtr()))
            std::snprintf(value, sizeof(value), "(%f,%f,%f)", double(v[0]), double(v[1]), double(v[2]));
        break;
    case kDRK_String:
        if (const auto* text = static_cast<const XString*>(resource.GetValuePtr()))
            std::snprintf(value, sizeof(value), "%s", text->c_str());
        break;
    case kDRK_Container:
    case kDRK_StringTable:
        // Where the record is stored: its contents are on the debug web server's pages.
        std::snprintf(value, sizeof(value), "0x%.8x", unsigned(reinterpret_cast<uintptr_t>(resource.GetContainer())));
        break;
    default:
        type = "Unknown";
        break;
    }
    return ZNTelnetFitColumn(resource.GetName(), 20) + "   " + std::string(5, ' ') + "   " +
           ZNTelnetFitColumn(type, 12) + "   " + ZNTelnetFitColumn(value, 33);
}

void DataTelnetService::DrawRows()
{
    ZNTelnetPage page;
    for (int32_t row = 0; row < kRowsPerPage; ++row) {
        const size_t index = size_t(m_Page) * kRowsPerPage + size_t(row);
        page.At(0, kDataFirstRow + row);
        if (index >= m_DataResources.size()) {
            // Writing the whole empty row wipes what a fuller page left there.
            page.Text(kDataEmptyRow, kTelnetBrightGreen);
            continue;
        }
        // The cuts below need every column padded to full width, because substr throws when its
        // start lies past the end of the string.
        const std::string text = FormatRow(*m_DataResources[index]);
        // The columns between the green bars of the empty row.
        page.Text(text.substr(0, 20), kTelnetReset);
        page.At(23, kDataFirstRow + row);
        page.Text(text.substr(23, 5), kTelnetReset);
        page.At(31, kDataFirstRow + row);
        page.Text(text.substr(31, 12), kTelnetReset);
        page.At(46, kDataFirstRow + row);
        page.Text(text.substr(46), kTelnetReset);
    }
    page.Send(m_ScreenSlot);
}

void DataTelnetService::DrawOptions()
{
    ZNTelnetPage page;
    page.At(0, kDataOptionsRow);
    // Odd entries are the keys, so the strings must keep alternating; one extra string would swap
    // the colours of all that follow.
    for (size_t i = 0; i < sizeof(kDataOptions) / sizeof(kDataOptions[0]); ++i)
        page.Text(kDataOptions[i], i % 2 == 1 ? kTelnetBrightWhite : kTelnetReset);
    page.Send(m_ScreenSlot);
}

void DataTelnetService::ShowNotImplemented(ScreenState state)
{
    ZNTelnetSendText(m_ScreenSlot, kDataNotImplemented);
    m_ScreenState = state;
}

void DataTelnetService::HandleListKey(int key)
{
    switch (DataUpper(key)) {
    case '/':
    case '?':
        ShowNotImplemented(kHelp);
        return;
    case 'F':
        ShowNotImplemented(kFilter);
        return;
    case 'L':
        ShowLoadPage();
        return;
    case 'S':
        ShowSavePage();
        return;
    case 'N':
        // Moves on only if the next page holds at least one entry. With exactly kRowsPerPage
        // entries on page 0, (0 + 1) * kRowsPerPage is not below the count, so the page stays.
        if ((size_t(m_Page) + 1) * kRowsPerPage < m_DataResources.size()) {
            ++m_Page;
            DrawRows();
        }
        break;
    case 'P':
        if (m_Page > 0) {
            --m_Page;
            DrawRows();
        }
        break;
    case 'R':
        // Refreshing keeps m_Page, unlike ShowListFromScratch.
        BuildList();
        DrawRows();
        break;
    default:
        break;
    }
    // Keys that leave the list on screen end here, unknown ones included, so the options line is
    // drawn last.
    DrawOptions();
}

void DataTelnetService::ShowSavePage()
{
    ZNTelnetPage page;
    page.Clear();
    page.Line("Save Data Table : Please select the data bank you wish to save...", kTelnetBrightWhite);
    DataBankList(page);
    page.At(0, 24);
    page.Text("Press escape to cancel, or space to save everything.", kTelnetReset);
    page.Send(m_ScreenSlot);
    m_ScreenState = kSave;
}

void DataTelnetService::ShowLoadPage()
{
    ZNTelnetPage page;
    page.Clear();
    page.Line("Load Data Table : Please select the data bank you wish to Load...", kTelnetBrightRed);
    DataBankList(page);
    page.At(0, 23);
    page.Text("Press escape to cancel, space to load everything, enter to switch load format.", kTelnetBrightRed);
    page.At(0, 24);
    if (m_LoadFormat == kBinaryFormat) {
        page.Text("Current loading format : Binary", kTelnetReset);
    } else if (m_LoadFormat == kXmlFormat) {
        page.Text("Current loading format : XML", kTelnetReset);
    } else {
        page.Text("Current loading format : Unknown - setting to XML", kTelnetReset);
        // Stores the announced format, so that the next load uses it.
        m_LoadFormat = kXmlFormat;
    }
    page.Send(m_ScreenSlot);
    m_ScreenState = kLoad;
}

// Writes the bank twice, as .zef in binary and as .xml, whatever m_LoadFormat says.
void DataTelnetService::SaveBank(uint32_t bank)
{
    // Also keeps a null name out of the string concatenation below.
    if (!DataBankHasFile(bank))
        return;
    const std::string name = std::string("Data/") + ZNGetDataBankName(bank);
    // A bank that cannot be written says why on the error log; the others are still saved.
    (void)ZNSaveDataBank((name + ".zef").c_str(), uint8_t(bank), kBinaryFormat);
    (void)ZNSaveDataBank((name + ".xml").c_str(), uint8_t(bank), kXmlFormat);
}

void DataTelnetService::HandleSaveKey(int key)
{
    if (key == kDataEscape) {
        ShowListFromScratch();
        return;
    }
    if (key == ' ') {
        // Saving everything leaves out kDB_Local and kDB_Language, though their own keys still
        // save them. Bank 18 is not excluded here but is turned away by DataBankHasFile.
        for (uint32_t bank = 0; bank < kBankKeyCount; ++bank)
            if (bank != kDB_Local && bank != kDB_Language && bank != 12)
                SaveBank(bank);
        ShowListFromScratch();
        return;
    }
    // A key that names no bank is ignored and the page stays up, waiting for another.
    const int32_t bank = BankOfKey(key);
    if (bank < 0)
        return;
    SaveBank(uint32_t(bank));
    ShowListFromScratch();
}

void DataTelnetService::HandleLoadKey(int key)
{
    if (key == kEnterKey) {
        // Anything other than binary switches to binary, so repeated presses alternate between the
        // two formats; the page is then redrawn to show the choice.
        m_LoadFormat = m_LoadFormat == kBinaryFormat ? kXmlFormat : kBinaryFormat;
        ShowLoadPage();
        return;
    }
    if (key == kDataEscape) {
        ShowListFromScratch();
        return;
    }
    if (key == ' ') {
        // A bank that is not there says so on the error log; the others still load.
        for (uint32_t bank = 0; bank < kBankKeyCount; ++bank)
            (void)ZNLoadDataBankByIndex(bank, m_LoadFormat);
        ShowListFromScratch();
        return;
    }
    const int32_t bank = BankOfKey(key);
    if (bank < 0)
        return;
    (void)ZNLoadDataBankByIndex(uint32_t(bank), m_LoadFormat);
    // Rebuilding the list after the load picks up any names the bank added.
    ShowListFromScratch();
}
