#pragma once
// DataTelnetService: the telnet console's screen "Game Data". It lists the named data values of
// the data resource manager, sorted by name, twenty to a page, and saves or loads the data
// banks. Driven by single key presses of the attached client:
//
//   list:  N/P pages, R rebuilds, S the save page, L the load page, ? help, F filter
//   save:  a bank key (1-9, A-U) saves that bank as "Data/<bank>.zef" and "Data/<bank>.xml",
//          space saves every bank but the local and language ones, Escape goes back
//   load:  a bank key loads that bank, space loads them all, Enter switches between the binary
//          and the XML form, Escape goes back
//
// The scene set-up creates it with "/TELNET". Main thread only.
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "code/brantle/devtools/TelnetKeyScreenService.h"
#include "engine/runtime/object/ZefPtr.h"

#include <string>
#include <vector>

class XDataResource;

class DataTelnetService : public TelnetKeyScreenService, public ZNSingleInstance<DataTelnetService>
{
    ZEF_DECLARE_CLASS(DataTelnetService, Service, "{0CC12C48-838B-43B9-BB62-2A269784B475}")
public:
    static constexpr const char* kScreenName = "Game Data";
    static constexpr int32_t kRowsPerPage = 20;
    // Bank keys: "1" is bank 0 and "U" bank 29; a lower-case letter is taken as its capital.
    static constexpr const char* kBankKeys = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr uint32_t kBankKeyCount = 30;
    static constexpr uint8_t kBinaryFormat = 32;
    static constexpr uint8_t kXmlFormat = 64;

    enum ScreenState : int32_t
    {
        kIntroduction = 0,
        kList = 1,
        kHelp = 2,
        kFilter = 3,
        kLoad = 4,
        kSave = 5,
    };

    DataTelnetService() : TelnetKeyScreenService(kScreenName) {}
    ~DataTelnetService() override;

    void HandleKey(int key) override;

    // The row text of a value: name, flags, type and value columns (79 characters).
    static std::string FormatRow(const XDataResource& resource);
    // The bank a key names (0 to 29), or -1.
    static int32_t BankOfKey(int key);

    ScreenState GetScreenState() const { return m_ScreenState; }
    int32_t GetPage() const { return m_Page; }
    size_t GetListedCount() const { return m_DataResources.size(); }
    uint8_t GetLoadFormat() const { return m_LoadFormat; }
    // For the tests of the load page's recovery from a format it does not know.
    void SetLoadFormat(uint8_t format) { m_LoadFormat = format; }

private:
    void ShowIntroduction() override;
    void ShowListFromScratch();
    void BuildList();
    void DrawRows();
    void DrawOptions();
    void ShowNotImplemented(ScreenState state);
    void ShowSavePage();
    void ShowLoadPage();
    void HandleListKey(int key);
    void HandleSaveKey(int key);
    void HandleLoadKey(int key);
    static void SaveBank(uint32_t bank);

    ScreenState m_ScreenState = kIntroduction;
    int32_t m_Page = 0;
    std::vector<ZefPtr<XDataResource>> m_DataResources;
    uint8_t m_LoadFormat = kXmlFormat;
};
