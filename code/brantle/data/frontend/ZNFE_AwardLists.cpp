/*
 * Empties the two award lists through one helper that looks up a data value, checks its class and
 * removes its rows.
 */
#include "code/brantle/data/frontend/ZNFE_AwardLists.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/runtime/log/ZefLog.h"

namespace {

ZefResult ClearList(const char* valueName)
{
    ZefPtr<XDataResource> value;
    if (ZefSucceeded(ZNGetDataResource(valueName, &value)) && value) {
        DataResourceEdit edit;
        XContainer* record = value->BeginEdit(&edit);
        if (record != nullptr && record->GetClass() != nullptr &&
            record->GetClass()->IsDerivedFrom(&ZNFE_ListBoxContents::sClass)) {
            auto* list = static_cast<ZNFE_ListBoxContents*>(record);
            // An already empty list succeeds without a Remove call. A failing Remove returns its
            // own code and skips the log line below.
            return list->m_Rows.GetCount() == 0 ? S_OK : list->m_Rows.Remove(0, list->m_Rows.GetCount());
        }
    }
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "The award list " << valueName << " is missing; it was not emptied\n";
    return E_FAIL;
}

} // namespace

ZefResult ZNFE_ClearAwardLists()
{
    // Both calls run before either result is tested, so a failure in the first cannot leave the
    // second list full. If both fail, the names' result is returned.
    const ZefResult names = ClearList("ZNFE.List.AwardNames");
    const ZefResult summaries = ClearList("ZNFE.List.AwardSummaries");
    return ZefFailed(names) ? names : summaries;
}
