/*
 * Shows the graphical resources on a telnet screen as a paged, filtered list, with a details view
 * for one resource. Each key goes to the handler of the current screen state, which changes the
 * page, the filters or the selection and redraws. The list is a snapshot taken by BuildList; rows
 * and the selection are indices into it, so it must be built before rows are drawn and must not be
 * rebuilt while details are shown. Instance counts are read from the resources at each use.
 */
#include "code/brantle/devtools/GrmTelnetService.h"

#include "code/brantle/devtools/TelnetScreenText.h"
#include "engine/kernel/debug/TelnetConsole.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XResourceDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <cstdio>
#include <cstring>
#include <iterator>

ZEF_IMPLEMENT_CLASS(GrmTelnetService, Service)

namespace {
const char* const kGrmIntroduction[] = {
    "*******************************************************************************",
    "*               Graphical Resource Management Telnet Service                  *",
    "*******************************************************************************",
    "",
    "This screen lists the graphical resources of the graphical resource manager    ",
    "with the number of instances of each, and shows the details of every instance. ",
    "",
    "Most operations are single key presses, shown in angled brackets (<R>), and    ",
    "help is available under <?>.                                                   ",
    "To return back to the main menu screen at any time press <Ctrl>+<C>.           ",
    "",
    "Press any key to continue...                                                   ",
};
// The options line: keys in bright white between the rest in normal white.
const char* const kGrmOptions[] = {"Options: ", "N", "ext, ",          "P", "revious, <", "?", ">Help, ", "R",
                                   "efresh, ",  "T", "oggle in use, ", "S", "ection, T",  "y", "pe"};
// The header, separator and empty row have their bars at columns 4, 35, 50, 60 and 70. DrawRows
// writes its values at 6, 37, 52, 62 and 72, so moving a bar means changing those numbers too.
constexpr const char* kGrmHeader = "Key | Name                         | Type         | #       | Section | Loaded ";
constexpr const char* kGrmSeparator = "----|------------------------------|--------------|---------|---------|--------";
constexpr const char* kGrmEmptyRow = "    |                              |              |         |         |        ";
const char* const kGrmDetailLabels[] = {
    "Name             :", "Type             :", "Num Instances    :", "Current Instance :", "Stack Details    :"};
constexpr const char* kGrmDetailOptions =
    "Options: <N>ext resource, <P>revious resource, <R>eturn to main menu           ";
constexpr const char* kGrmNotImplemented = "Not implemented yet - press any key...";
constexpr int kGrmFirstRow = 2;
constexpr int kGrmOptionsRow = 24;

// Changes only a to z and passes other codes through. Row keys are looked up after this, so a
// lower-case letter in kRowKeys could never be matched.
int GrmUpper(int key)
{
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}
} // namespace

GrmTelnetService::~GrmTelnetService()
{
    ReleaseInstance();
    m_Resources.clear();
}

// On the introduction and help screens any key leads to the list, and the key itself is not acted
// on.
void GrmTelnetService::HandleKey(int key)
{
    switch (m_ScreenState) {
    case kIntroduction:
    case kHelp:
        ShowListFromScratch();
        break;
    case kList:
        HandleListKey(key);
        break;
    case kDetails:
        HandleDetailsKey(key);
        break;
    }
}

void GrmTelnetService::ShowIntroduction()
{
    m_ScreenState = kIntroduction;
    ZNTelnetSendLines(m_ScreenSlot, kGrmIntroduction, std::size(kGrmIntroduction), kTelnetReset);
}

// Sends the empty table first because DrawRows fills in rows only, not the header. The page goes
// back to the first, but the type, section and in-use filters stay as they were.
void GrmTelnetService::ShowListFromScratch()
{
    ZNTelnetSendListFrame(m_ScreenSlot, kGrmHeader, kGrmSeparator, kGrmEmptyRow, kRowsPerPage);
    BuildList();
    m_Page = 0;
    m_ScreenState = kList;
    DrawRows();
    DrawOptions();
}

// A resource must pass all three filters to be listed. Clearing first means that without a
// resource manager the list is empty and DrawRows shows blank rows. The page is left alone, so
// after a narrower filter it may lie past the end and show blank rows until P steps back.
void GrmTelnetService::BuildList()
{
    m_Resources.clear();
    XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager();
    if (grm == nullptr)
        return;
    uint32_t cursor = 0;
    XResourceDescriptor* resource = nullptr;
    while (grm->GetNextResource(&cursor, &resource)) {
        if (resource == nullptr)
            continue;
        if (m_TypeFilter != kAllKinds && resource->GetKind() != uint32_t(m_TypeFilter))
            continue;
        if (m_InUseOnly && resource->GetInstanceCount() == 0)
            continue;
        if (m_SectionFilter != kAllSections && resource->GetSectionId() != m_SectionFilter)
            continue;
        m_Resources.emplace_back(resource);
    }
}

void GrmTelnetService::DrawRows()
{
    ZNTelnetPage page;
    for (int32_t row = 0; row < kRowsPerPage; ++row) {
        // The same sum as in HandleListKey, so the key shown in a row selects the resource drawn
        // there.
        const size_t index = size_t(m_Page) * kRowsPerPage + size_t(row);
        page.At(0, kGrmFirstRow + row);
        if (index >= m_Resources.size()) {
            page.Text(kGrmEmptyRow, kTelnetBrightGreen);
            continue;
        }
        XResourceDescriptor* resource = m_Resources[index].Get();
        const uint32_t instances = resource->GetInstanceCount();
        const int colour = instances > 0 ? kTelnetBrightWhite : kTelnetReset;
        // The empty row goes down first to wipe what the row showed before and restore the bars;
        // the values are then written over it.
        page.Text(kGrmEmptyRow, kTelnetBrightGreen);
        const char key[2] = {kRowKeys[row], 0};
        page.At(0, kGrmFirstRow + row);
        page.Text(key, colour);
        page.At(6, kGrmFirstRow + row);
        // 28 characters from column 6 end at 33, which keeps a blank before the bar at 35.
        page.Text(ZNTelnetFitColumn(resource->GetName(), 28), colour);
        page.At(37, kGrmFirstRow + row);
        page.Text(ZNTelnetFitColumn(resource->GetKindName(), 12), colour);
        char number[32];
        std::snprintf(number, sizeof(number), "%d    ", int(instances));
        page.At(52, kGrmFirstRow + row);
        page.Text(number, colour);
        std::snprintf(number, sizeof(number), "%d    ", int(resource->GetSectionId()));
        page.At(62, kGrmFirstRow + row);
        page.Text(number, colour);
        page.At(72, kGrmFirstRow + row);
        page.Text(resource->IsLoaded() ? "Y" : "N", colour);
    }
    page.Send(m_ScreenSlot);
}

void GrmTelnetService::DrawOptions()
{
    ZNTelnetPage page;
    page.At(0, kGrmOptionsRow);
    // Odd entries are the keys and drawn bright, so a new option must keep the alternation of
    // plain text and key.
    for (size_t i = 0; i < sizeof(kGrmOptions) / sizeof(kGrmOptions[0]); ++i)
        page.Text(kGrmOptions[i], i % 2 == 1 ? kTelnetBrightWhite : kTelnetNormalWhite);
    page.Send(m_ScreenSlot);
}

// Cases that break out of the switch have changed a filter or asked for a refresh and get the list
// rebuilt below. Cases that return work on the list as it stands.
void GrmTelnetService::HandleListKey(int key)
{
    const int upper = GrmUpper(key);
    switch (upper) {
    case '/':
    case '?': {
        ZNTelnetSendText(m_ScreenSlot, kGrmNotImplemented);
        // Being in the help state makes the next key redraw the whole list, which also removes the
        // notice.
        m_ScreenState = kHelp;
        return;
    }
    case 'N':
        // A next page must hold at least one resource: a list that exactly fills two pages stops
        // at page index 1.
        if ((size_t(m_Page) + 1) * kRowsPerPage < m_Resources.size()) {
            ++m_Page;
            DrawRows();
        }
        DrawOptions();
        return;
    case 'P':
        if (m_Page > 0) {
            --m_Page;
            DrawRows();
        }
        DrawOptions();
        return;
    case 'R':
        break;
    case 'S':
        // Steps from all sections to 0, then upwards, and back to all at the limit. With a limit
        // of 3 the order is all, 0, 1, 2, all.
        if (m_SectionFilter == kAllSections)
            m_SectionFilter = 0;
        else if (++m_SectionFilter >= m_SectionLimit)
            m_SectionFilter = kAllSections;
        break;
    case 'T':
        m_InUseOnly = !m_InUseOnly;
        break;
    case 'Y':
        // Counting up from the last kind lands on kAllKinds, which switches the type filter off;
        // the next press starts again at 0.
        m_TypeFilter = m_TypeFilter >= kAllKinds ? 0 : m_TypeFilter + 1;
        break;
    default: {
        // Zero has to be kept out because strchr would find the string's terminator and give an
        // index past the last row key. The letters handled above never get here, so they cannot
        // serve as row keys.
        if (upper <= 0 || upper > 127)
            return;
        const char* at = std::strchr(kRowKeys, upper);
        if (at == nullptr)
            return;
        const size_t index = size_t(m_Page) * kRowsPerPage + size_t(at - kRowKeys);
        // Blank rows and resources without instances cannot be opened, so details start with an
        // instance 0 to show.
        if (index >= m_Resources.size() || m_Resources[index]->GetInstanceCount() == 0)
            return;
        m_SelectedResource = int32_t(index);
        m_SelectedInstance = 0;
        m_ScreenState = kDetails;
        ShowDetails();
        return;
    }
    }
    // R, S, T and Y: the list again under the filters, on the same page.
    BuildList();
    DrawRows();
    DrawOptions();
}

// Null when the index no longer fits the list; the details code must check for it.
XResourceDescriptor* GrmTelnetService::Selected() const
{
    return m_SelectedResource >= 0 && size_t(m_SelectedResource) < m_Resources.size()
               ? m_Resources[size_t(m_SelectedResource)].Get()
               : nullptr;
}

void GrmTelnetService::HandleDetailsKey(int key)
{
    XResourceDescriptor* resource = Selected();
    // Counted afresh at each key, as instances can come and go while the screen is open. With 3
    // instances N stops at index 2; with none left it does nothing.
    const int32_t count = resource != nullptr ? int32_t(resource->GetInstanceCount()) : 0;
    switch (GrmUpper(key)) {
    case 'N':
        if (m_SelectedInstance + 1 < count) {
            ++m_SelectedInstance;
            ShowDetails();
        }
        break;
    case 'P':
        if (m_SelectedInstance > 0) {
            --m_SelectedInstance;
            ShowDetails();
        }
        break;
    case 'R':
        ShowListFromScratch();
        break;
    default:
        break;
    }
}

// Redraws the whole screen for each step between instances. Without a selected resource it returns
// before anything is sent, leaving the old screen in place.
void GrmTelnetService::ShowDetails()
{
    XResourceDescriptor* resource = Selected();
    if (resource == nullptr)
        return;
    ZNTelnetPage page;
    page.Clear();
    for (int row = 0; row < 5; ++row) {
        page.At(0, row);
        page.Text(ZNTelnetFitColumn(kGrmDetailLabels[row], 80), kTelnetReset);
    }
    char number[32];
    // The labels are 18 characters long, so values start at column 19 after one blank; 60
    // characters from there end at column 78.
    page.At(19, 0);
    page.Text(ZNTelnetFitColumn(resource->GetName(), 60), kTelnetBrightWhite);
    page.At(19, 1);
    page.Text(ZNTelnetFitColumn(resource->GetKindName(), 60), kTelnetBrightWhite);
    std::snprintf(number, sizeof(number), "%d", int(resource->GetInstanceCount()));
    page.At(19, 2);
    page.Text(number, kTelnetBrightWhite);
    // The instance number counts from 0, so the last of 3 instances is shown as 2.
    std::snprintf(number, sizeof(number), "%d", int(m_SelectedInstance));
    page.At(19, 3);
    page.Text(number, kTelnetBrightWhite);
    // Rows 5 on would hold what the instance writes of itself; the graphical instances write
    // nothing, so the area stays empty.
    page.At(0, kGrmOptionsRow);
    page.Text(kGrmDetailOptions, kTelnetReset);
    page.Send(m_ScreenSlot);
}
