#include "code/brantle/flow/schemes/SchemeStoreCheck.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/flow/schemes/SchemeControlService.h"
#include "code/brantle/flow/schemes/SchemeValues.h"

#include <set>
#include <vector>

bool CheckStoredSchemes()
{
    XContainer* record = nullptr;
    ZefPtr<XDataResource> resource;
    if (ZefFailed(ZNGetDataResource("DATA.Schemes", &resource)) || !resource) {
        // A save game from before the player kept schemes has no list: an empty one is made in
        // the save's section, so the first scheme the player makes is kept.
        ZefPtr<SchemeColective> made(static_cast<SchemeColective*>(SchemeColective::sClass.CreateInstance()));
        if (ZefFailed(ZNAddDataContainer("DATA.Schemes", made.Get(), kDB_SaveGame, 0))) {
            SchemeValues::LogLine("Failed to create data resource : DATA.Schemes\n");
            return false;
        }
        SchemeValues::LogLine("The save game had no list of own schemes; an empty one was made\n");
        return true;
    }
    if (ZefFailed(ZNGetDataContainer("DATA.Schemes", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&SchemeColective::sClass))
        return false; // a value of that name that is no list: creating a scheme tells the player
    SchemeColective* list = static_cast<SchemeColective*>(record);
    bool changed = false;
    for (uint32_t i = list->m_Schemes.GetCount(); i-- > 0;) {
        SchemeData* scheme = list->m_Schemes[i];
        const bool isScheme = scheme != nullptr && scheme->GetClass() != nullptr &&
                              scheme->GetClass()->IsDerivedFrom(&SchemeData::sClass);
        if (!isScheme || i >= SchemeControlService::kMaxUserSchemes) {
            (void)list->m_Schemes.Remove(i); // an index inside the list is always removed
            changed = true;
        }
    }
    std::set<std::string> taken;
    std::vector<SchemeData*> unnamed;
    for (uint32_t i = 0; i < list->m_Schemes.GetCount(); ++i) {
        SchemeData* scheme = list->m_Schemes[i];
        const std::string name = scheme->m_Name.c_str();
        if (SchemeValues::IsRefusedSchemeName(name) || !taken.insert(name).second)
            unnamed.push_back(scheme);
        if (scheme->m_Permanent) {
            scheme->m_Permanent = false; // only stock schemes are kept from deletion
            changed = true;
        }
        if (WeaponSettingsData* rope = scheme->m_NinjaRope.Get(); rope != nullptr && rope->m_Ammo == 10)
            rope->m_Ammo = -1;
        changed |= SchemeValues::ClampScheme(scheme);
    }
    for (SchemeData* scheme : unnamed) {
        const std::string name = SchemeValues::FreeSchemeName(taken);
        taken.insert(name);
        SchemeValues::LogLine("The saved scheme '" + std::string(scheme->m_Name.c_str()).substr(0, 64) +
                              "' was renamed to '" + name + "'\n");
        scheme->m_Name = name.c_str();
        changed = true;
    }
    return changed;
}
