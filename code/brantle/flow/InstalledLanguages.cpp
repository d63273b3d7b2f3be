/*
 * Finds out whether a language's texts are present by trial-opening its bank, the XML form only if
 * the binary one fails; nothing is read or cached, so each call probes the storage again.
 */
#include "code/brantle/flow/InstalledLanguages.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataBanks.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/ZefStorage.h"

#include <string>

namespace {

bool DataFileOpens(const std::string& path)
{
    XStorage* storage = ZefGetDefaultStorage();
    if (storage == nullptr)
        return false;
    XStream* opened = nullptr;
    // A missing form is no error here: the other may be there.
    ZefSuppressOpenFailureReports(1);
    const ZefResult r = storage->OpenStream(path.c_str(), kZefOpenRead, &opened);
    // Balances the 1 above on success and failure alike, so no return may come between the two
    // calls.
    ZefSuppressOpenFailureReports(-1);
    if (opened != nullptr)
        opened->Release();
    return ZefSucceeded(r) && opened != nullptr;
}

} // namespace

bool ZNLanguageHasTexts(uint32_t language)
{
    const char* name = ZNGetLanguageBankName(language, kLB_Full);
    if (name == nullptr)
        return false;
    return DataFileOpens(std::string(name) + ".zef") || DataFileOpens(std::string(name) + ".xml");
}

uint32_t ZNOfferedLanguagesWithTexts()
{
    uint32_t count = 0;
    // With only English as .zef and French as .xml, the count is 2.
    for (uint32_t language : {kLanguageEnglish, kLanguageFrench, kLanguageGerman, kLanguageItalian, kLanguageSpanish})
        count += ZNLanguageHasTexts(language) ? 1u : 0u;
    return count;
}
