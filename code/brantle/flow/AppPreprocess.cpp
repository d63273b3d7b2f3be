#include "code/brantle/flow/AppPreprocess.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/flow/AppDataService.h"
#include "code/brantle/flow/FlowHelpers.h"
#include "engine/platform/fs/PlatPaths.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefUserFolders.h"

#include <set>
#include <string>

namespace {

constexpr const char* kBundleFolder = "Bundles/";
constexpr const char* kBundlePattern = "Bundl%.2d.zef";
// A section no bank uses ("ERROR" names it), where the default save is converted without
// touching the save game's own section.
constexpr uint8_t kScratchSection = 18;

bool IsConvertedBank(uint32_t bank)
{
    if (bank == kDB_SaveGame || (bank >= kDB_Language && bank <= kDB_LanguageLoading))
        return false; // the player's own save, and the languages' banks (one of each language is loaded)
    const char* name = ZNGetDataBankName(bank);
    return name != nullptr && std::string(name) != "ERROR";
}

bool ConvertBank(const char* name, uint8_t section)
{
    if (ZefFailed(ZNLoadBankEitherForm(name, section))) {
        ZefReportErrorF("AppInitPreprocessMode - the bank %s could not be read\n", name);
        return false;
    }
    const std::string binary = std::string("Data/Tweak/") + name + ".zef";
    if (ZefFailed(ZNSaveDataBank(binary.c_str(), section, kADR_BinaryFormat))) {
        ZefReportErrorF("AppInitPreprocessMode - %s could not be written\n", binary.c_str());
        return false;
    }
    FlowLogInformation("AppInitPreprocessMode: wrote " + binary + "\n");
    return true;
}

bool ConvertBanks()
{
    bool whole = true;
    for (uint32_t bank = 0; bank < kDB_Count; ++bank)
        if (IsConvertedBank(bank))
            whole &= ConvertBank(ZNGetDataBankName(bank), uint8_t(bank));
    whole &= ConvertBank("DefSave", kScratchSection);
    // The start loads the banks it needs next; the scratch copy and the particle tweaks (loaded
    // with the effects) go.
    (void)ZNClearDataBank(kScratchSection);
    (void)ZNClearDataBank(kDB_PartTwk);
    return whole;
}

bool BuildBundles(XGraphicalResourceManager* resources)
{
    // Written under the user's data folder, which the storages read before the program's: the
    // bundle folder's name then finds them there.
    std::string user;
    if (ZefFailed(ZefMakeUserFolder(ZefUserFolderKind::Data, &user)) ||
        !PlatMakeFolders((user + "/" + kBundleFolder).c_str())) {
        ZefReportError("AppInitPreprocessMode - no folder of the user's to write the bundles in\n");
        return false;
    }
    const std::string written = user + "/" + kBundleFolder;
    if (ZefFailed(resources->SetBundlePath(written.c_str(), kBundlePattern, true)))
        return false;
    // Only the sections the resource tables fill: an empty one makes no bundle.
    std::set<uint32_t> sections;
    uint32_t cursor = 0;
    XResourceDescriptor* resource = nullptr;
    while (resources->GetNextResource(&cursor, &resource))
        sections.insert(uint32_t(resource->GetSectionId()));
    bool whole = true;
    for (const uint32_t section : sections) {
        if (section == AppDataService::kSectionPermanent)
            continue; // the start loads it next, and writes its bundle then
        bool loaded = false;
        if (ZefSucceeded(resources->IsSectionLoaded(SectionId(section), &loaded)) && loaded) {
            whole &= ZefSucceeded(resources->SaveBundle(SectionId(section), nullptr));
            continue;
        }
        const ZefResult r = resources->LoadSection(SectionId(section));
        (void)resources->UnloadSection(SectionId(section)); // what loaded goes either way
        if (ZefFailed(r)) {
            ZefReportErrorF("AppInitPreprocessMode - graphical section %u could not be loaded whole\n",
                            unsigned(section));
            whole = false;
        }
    }
    return whole;
}

} // namespace

bool ZNPreprocessModeWanted()
{
    const AppData* data = ZNPeekAppData();
    return data != nullptr && (data->QuitAfterBuild || data->BuildSound);
}

bool ZNQuitAfterPreprocess()
{
    const AppData* data = ZNPeekAppData();
    return data != nullptr && data->QuitAfterBuild;
}

ZefResult AppInitPreprocessMode()
{
    FlowLogInformation("AppInitPreprocessMode\n");
    bool whole = ConvertBanks();
    if (XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager())
        whole &= BuildBundles(resources);
    else
        whole = false; // no resources to bundle: a run without a display cannot build them
    if (!whole) {
        ZefReportError("AppInitPreprocessMode failed!\n");
        return E_FAIL;
    }
    FlowLogInformation("AppInitPreprocessMode done\n");
    return S_OK;
}

void ZNEndPreprocessMode()
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr)
        return;
    const AppData* data = ZNPeekAppData();
    // Back to what the switches asked for: the bundles when "/BUNDLE" was given, else loose files.
    if (data != nullptr && data->Bundles)
        (void)resources->SetBundlePath(kBundleFolder, kBundlePattern, false);
    else
        (void)resources->SetBundlePath(nullptr, nullptr, false);
}
