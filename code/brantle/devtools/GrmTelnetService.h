#pragma once
// GrmTelnetService: the telnet console's screen "Graphical Resource Manager". It lists the
// graphical resources page by page with their kinds, instance counts, sections and whether they
// are loaded, filtered by kind, by section and to those in use, and opens the instances of a
// resource one by one. Driven by single key presses of the attached client:
//
//   list:    N/P pages, R rebuilds, T in use only, S next section, Y next kind, ? help,
//            0-9 and A-Z open the resource on that row (keys past the 19th reach the next pages)
//   details: N/P next and previous instance, R back to the list
//
// The scene set-up creates it with "/TELNET" and sets the section limit. Main thread only.
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "code/brantle/devtools/TelnetKeyScreenService.h"
#include "engine/runtime/object/ZefPtr.h"

#include <vector>

class XResourceDescriptor;

class GrmTelnetService : public TelnetKeyScreenService, public ZNSingleInstance<GrmTelnetService>
{
    ZEF_DECLARE_CLASS(GrmTelnetService, Service, "{A1528A9C-1610-4D5C-961D-0638EB6D3776}")
public:
    static constexpr const char* kScreenName = "Graphical Resource Manager";
    static constexpr int32_t kRowsPerPage = 19;
    static constexpr int32_t kAllKinds = 7;
    static constexpr int32_t kAllSections = -1;
    // The row keys; a lower-case letter is taken as its capital.
    static constexpr const char* kRowKeys = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

    enum ScreenState : int32_t
    {
        kIntroduction = 0,
        kList = 1,
        kHelp = 2,
        kDetails = 3,
    };

    GrmTelnetService() : TelnetKeyScreenService(kScreenName) {}
    ~GrmTelnetService() override;

    // The number of sections the section filter runs through (0 until the set-up gives it).
    void SetSectionLimit(int32_t limit) { m_SectionLimit = limit > 0 ? limit : 0; }
    void HandleKey(int key) override;

    ScreenState GetScreenState() const { return m_ScreenState; }
    int32_t GetPage() const { return m_Page; }
    int32_t GetTypeFilter() const { return m_TypeFilter; }
    int32_t GetSectionFilter() const { return m_SectionFilter; }
    bool IsInUseOnly() const { return m_InUseOnly; }
    size_t GetListedCount() const { return m_Resources.size(); }
    int32_t GetSelectedInstance() const { return m_SelectedInstance; }

private:
    void ShowIntroduction() override;
    // Clear, header, empty rows, rebuild, first page, rows and options.
    void ShowListFromScratch();
    void BuildList();
    void DrawRows();
    void DrawOptions();
    void ShowDetails();
    void HandleListKey(int key);
    void HandleDetailsKey(int key);
    XResourceDescriptor* Selected() const;

    int32_t m_SectionLimit = 0;
    int32_t m_Page = 0;
    ScreenState m_ScreenState = kIntroduction;
    int32_t m_SelectedResource = 0;
    int32_t m_SelectedInstance = 0;
    bool m_InUseOnly = false;
    int32_t m_SectionFilter = kAllSections;
    std::vector<ZefPtr<XResourceDescriptor>> m_Resources;
    int32_t m_TypeFilter = kAllKinds;
};
