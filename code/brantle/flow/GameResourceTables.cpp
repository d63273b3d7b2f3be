#include "code/brantle/flow/GameResourceTables.h"

#include "code/brantle/flow/TransitionService.h"
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

namespace {

// Section 0 is the loading screen's, 46 what stays for the whole run, 47 the match's objects.
constexpr SectionId kSectionLoading = 0;
constexpr SectionId kSectionPermanent = 46;
constexpr SectionId kSectionObjects = 47;
constexpr uint16_t kLit = XMeshResource::kFlagLit;

// The Grib, its shadow and what it holds and wears; a match loads them with or without a display,
// so that the clip lengths the logic times by are the same everywhere.
const ZefMeshFileResourceRow kMeshes[] = {
    {"TransitionMesh", kSectionPermanent, 59, "Transitions.zef", 0, &TransitionService::OnMeshLoaded},
    {"KQ.Grib", kSectionObjects, 8, "kqgrib.zef", kLit, nullptr},
    {"Test.Shadow", kSectionObjects, 8, "shadow.zef", kLit, nullptr},
    {"RedBullWings", kSectionObjects, 8, "redbullwings.zef", kLit, nullptr},
    {"Grenade.Weapon", kSectionObjects, 8, "grenade_weapon.zef", kLit, nullptr},
    {"ClusterGrenade.Weapon", kSectionObjects, 8, "clustergrenade_weapon.zef", kLit, nullptr},
    {"RidoViriVavoziv.Weapon", kSectionObjects, 8, "ridovirivavoziv_weapon.zef", kLit, nullptr},
    {"BananaBomb.Weapon", kSectionObjects, 8, "bananabomb_weapon.zef", kLit, nullptr},
    {"GasCanister.Weapon", kSectionObjects, 8, "gascanister_weapon.zef", kLit, nullptr},
};

const ZefBitmapResourceRow kBitmaps[] = {
    {"Intro.Loading", kSectionLoading, 61, "Loading.tga", 1, 1, kBitmapFrameCounts},
    {"Intro.Loading3D", kSectionLoading, 61, "Loading3D.tga", 4, 1, kBitmapFrameCounts},
};

const ZefTextResourceRow kTexts[] = {
    {"FE.Font", kSectionLoading, 62, "ZN Font.zef", 0x204, 0.1f, -0.1f},
};

template <class Row, size_t N>
void Register(ZefResult& result, XGraphicalResourceManager* manager,
              ZefResult (XGraphicalResourceManager::*registerRows)(const Row*, uint32_t), const Row (&rows)[N])
{
    const ZefResult r = (manager->*registerRows)(rows, uint32_t(N));
    if (ZefFailed(r) && ZefSucceeded(result))
        result = r;
}

} // namespace

ZefResult ZNRegisterGameResourceTables(XGraphicalResourceManager* manager)
{
    if (manager == nullptr)
        return E_POINTER;
    ZefResult result = S_OK;
    Register(result, manager, &XGraphicalResourceManager::RegisterMeshFileResources, kMeshes);
    Register(result, manager, &XGraphicalResourceManager::RegisterBitmapResources, kBitmaps);
    Register(result, manager, &XGraphicalResourceManager::RegisterTextResources, kTexts);
    const uint32_t sections =
        manager->GetSectionCount() < kGameSectionCount ? manager->GetSectionCount() : kGameSectionCount;
    for (uint32_t section = 0; section < sections; ++section) {
        // Cannot fail: the section is below the manager's count.
        (void)manager->SetSectionAutoUnload(SectionId(section), false);
        (void)manager->SetSectionExplicit(SectionId(section), true);
    }
    return result;
}
