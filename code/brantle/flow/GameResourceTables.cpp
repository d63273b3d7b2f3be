#include "code/brantle/flow/GameResourceTables.h"

#include "code/brantle/flow/TransitionService.h"
#include "code/brantle/land/LandPieces.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

namespace {

// Section 0 is the loading screen's, 46 what stays for the whole run.
constexpr SectionId kSectionLoading = 0;
constexpr SectionId kSectionPermanent = 46;

const ZefMeshFileResourceRow kMeshes[] = {
    {"TransitionMesh", kSectionPermanent, 59, "Transitions.zef", 0, &TransitionService::OnMeshLoaded},
// The game's simple models (the Grib "KQ.Grib", weapons, payloads, world objects), one row per
// model of the manifest that makes them.
#include "GameModelRows.inc"
};

const ZefBitmapResourceRow kBitmaps[] = {
    {"Intro.Loading", kSectionLoading, 61, "Loading.tga", 1, 1, kBitmapFrameCounts},
    {"Intro.Loading3D", kSectionLoading, 61, "Loading3D.tga", 4, 1, kBitmapFrameCounts},
};

const ZefTextResourceRow kTexts[] = {
    {"FE.Font", kSectionLoading, 62, "ZN Font.zef", 0x204, 0.1f, -0.1f},
};

// The land's pieces by name: the graph set of a loaded piece row.
XGraphSet* FindLoadedPiece(const char* resource)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    auto* mesh =
        resources != nullptr ? static_cast<XBaseResourceDescriptor*>(resources->FindResource(resource)) : nullptr;
    if (mesh == nullptr || !mesh->GetClass()->IsDerivedFrom(&XMeshDescriptor::sClass))
        return nullptr;
    return static_cast<XMeshDescriptor*>(mesh)->GetGraphSet();
}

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
    // The land pieces that weapons and world objects place, with the land's load hook.
    uint32_t pieces = 0;
    const ZefMeshFileResourceRow* pieceRows = GetLandPieceRows(&pieces);
    const ZefResult r = manager->RegisterMeshFileResources(pieceRows, pieces);
    SetLandPieceLookup(&FindLoadedPiece);
    if (ZefFailed(r) && ZefSucceeded(result))
        result = r;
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
