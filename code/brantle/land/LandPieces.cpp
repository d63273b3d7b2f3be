/*
 * Checks the stored land pieces when their mesh resources load and turns them into live land
 * frames on request. The row table names the pieces and gives each the same load hook, which finds
 * the piece's single frame and refuses a faulty one. CreateLandPieceFromTable accepts only names
 * from that table, fetches the resource through the installed lookup and builds the frame with a
 * temporary loader. The lookup must therefore be installed before the first piece is requested.
 */
#include "code/brantle/land/LandPieces.h"

#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandFrameStore.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandFrame.h"
#include "engine/scene/data/refs/XGraphSet.h"

#include <cstring>

#include <iterator>

namespace {

constexpr SceneBinIndex kLandPieceBin = 8;

// The names serve twice: as mesh-table rows and as the list CreateLandPieceFromTable compares
// requests with, so a row added here also becomes placeable.
const ZefMeshFileResourceRow kPieceRows[] = {
    {"Girder.TemplateSmall", kLandPieceSection, kLandPieceBin, "piece_girder_small.zef", 0, &RebuildPieceCornerCache},
    {"Girder.TemplateLarge", kLandPieceSection, kLandPieceBin, "piece_girder_large.zef", 0, &RebuildPieceCornerCache},
    {"MineFacCollisionSmall", kLandPieceSection, kLandPieceBin, "piece_minefac_small.zef", 0, &RebuildPieceCornerCache},
    {"MineFacCollisionBig", kLandPieceSection, kLandPieceBin, "piece_minefac_big.zef", 0, &RebuildPieceCornerCache},
    {"TelepadCollision", kLandPieceSection, kLandPieceBin, "piece_telepad.zef", 0, &RebuildPieceCornerCache},
};

// Installing a lookup replaces the previous one, and installing null turns piece creation off.
LandPieceLookup gLookup = nullptr;

// The class test guards the downcast: null or an object of another class gives null.
LandFrameStore* AsStore(ZefObjectBase* object)
{
    auto* container = static_cast<XContainer*>(object);
    return object != nullptr && object->GetClass()->IsDerivedFrom(&LandFrameStore::sClass)
               ? static_cast<LandFrameStore*>(container)
               : nullptr;
}

} // namespace

LandFrameStore* FindLandPieceFrame(XGraphSet* graphSet)
{
    if (graphSet == nullptr)
        return nullptr;
    // The frame returned below carries no reference of its own, so the caller must keep the
    // resource loaded while using it.
    ZefPtr<ZefObjectBase> geometry;
    if (ZefFailed(graphSet->FindByType(XMeshDescriptor::kGeometryGraphType, 0, geometry.Put())))
        return nullptr;
    // A piece is a landscape root (never built itself) holding the piece's one frame.
    LandFrameStore* root = AsStore(geometry.Get());
    if (root == nullptr || root->GetChildCount() != 1)
        return nullptr;
    return AsStore(root->GetChild(0));
}

ZefResult RebuildPieceCornerCache(XGraphSet* graphSet)
{
    LandFrameStore* frame = FindLandPieceFrame(graphSet);
    if (frame == nullptr) {
        ReportLandRefusal("a land piece resource does not hold exactly one land frame; it cannot be placed");
        return E_FAIL;
    }
    // A null answer means no fault; otherwise the text is the phrase that completes the log line.
    if (const char* fault = FindLandFrameStoreFault(*frame)) {
        ReportLandRefusal("the land piece '%s' has %s; it cannot be placed", frame->m_Name.c_str(), fault);
        return E_FAIL;
    }
    return S_OK;
}

const ZefMeshFileResourceRow* GetLandPieceRows(uint32_t* count)
{
    if (count != nullptr)
        *count = uint32_t(std::size(kPieceRows));
    return kPieceRows;
}

void SetLandPieceLookup(LandPieceLookup lookup)
{
    gLookup = lookup;
}

PC_LandFrame* CreateLandPieceFromTable(const char* resource)
{
    if (gLookup == nullptr || resource == nullptr)
        return nullptr;
    // Only the pieces' own rows: another mesh of the same name is no land.
    uint32_t count = 0;
    const ZefMeshFileResourceRow* rows = GetLandPieceRows(&count);
    bool known = false;
    for (uint32_t i = 0; i < count && !known; ++i)
        known = std::strcmp(rows[i].Name, resource) == 0;
    if (!known)
        return nullptr;
    // A null from the lookup needs no test here, because FindLandPieceFrame answers null for it.
    LandFrameStore* store = FindLandPieceFrame(gLookup(resource));
    if (store == nullptr)
        return nullptr;
    // The frame is built as the placing will number it, so the ids it marks present are the ones
    // the placing marks; the land it adds is not the level's and does not count as remaining.
    LandscapeState& land = GetLandscapeState();
    // Saved before the load and put back straight after it, ahead of the failure check, so both
    // outcomes leave the count as it was: 500 before is 500 after.
    const uint16_t remaining = land.LandRemaining[0];
    LandFramePseudoEntity loader;
    loader.CreateFrame();
    const uint32_t used = loader.LoadFromStore(*store, XMatrix43::Identity, land.NextBaseVoxelId);
    land.LandRemaining[0] = remaining;
    if (used == 0)
        return nullptr;
    PC_LandFrame* frame = loader.GetFrame();
    // The loader goes out of scope at the return, so the caller's reference is taken first. The
    // caller has to release it.
    frame->AddRef();
    return frame;
}
