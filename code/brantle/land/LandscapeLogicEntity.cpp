/*
 * Receives the landscape's messages and applies them to the module-wide LandscapeState, whose
 * frames, bound records and decoration lists the functions here share. Initialise has to run
 * first, because HandleMessage recognises a land message by its place in the id table filled
 * there. Frames enter the list through SpawnPiece or InitialiseEmptyLand; RemoveLandFrame switches
 * one off but keeps its slot, so the indices of the others hold, while ClearLand deletes the
 * handles themselves. Each change to the bound records here is followed by MarkLandBoundsChanged.
 * ClearCoded joins the two halves: it removes frames by key and announces the emptied space as a
 * few merged spheres.
 */
#include "code/brantle/land/LandscapeLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/land/LandBlobBlastEntity.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandFrameStore.h"
#include "code/brantle/land/LandGeometry.h"
#include "code/brantle/land/LandKeywords.h"
#include "code/brantle/land/LandMeshBuilder.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandPieces.h"
#include "code/brantle/land/LandPresentation.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/LandShadowTables.h"
#include "code/brantle/land/LandWorld.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "code/brantle/land/QuickShapeList.h"
#include "code/brantle/land/VoxelColumnGrid.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XGroup.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// The sixteen handled messages, in the order of their interest records (gLandHandledMessages).
enum HandledMessage
{
    kImport,
    kClear,
    kCheckVoxel,
    kClearVoxel,
    kGetNormal,
    kExplosion,
    kGetDetailInfo,
    kSpawnPiece,
    kGetLandRemaining,
    kClearCoded,
    kEnablePointLight,
    kDisablePointLight,
    kSetPointLightColor,
    kDetailPlayAnim,
    kSpawnVolumeReset,
    kSpawnVolumeRemap,
    // Stays last, so that its value is the number of messages; Initialise sizes the id table with
    // it.
    kHandledCount
};

// Compares only the counts. Two entries swapped in either list would still compile and send a
// message to the wrong case, so change both lists together.
static_assert(kHandledCount == kLandHandledMessageCount);

// Slots for the spheres ClearCoded merges; a sphere that finds no slot is announced by itself.
constexpr uint32_t kMergedSpheres = 10;
constexpr uint32_t kEditorSlice = 10;
// A ceiling on the flush loop of ReplaceLandFrame, so that it ends even if the builder keeps
// reporting work.
constexpr uint32_t kMaxEditorSlices = uint32_t(1) << 20;

// The key made of the first four characters of a message's text; false (with one log line) for
// a missing or shorter text.
bool MessageKey(TaskMessage* message, const char* what, uint32_t* key)
{
    // A null text leaves without a log line, while a text too short for a key is reported below.
    // Callers use the key only when the result is true.
    const char* text = ZefMessageTextEmptyIfNull(message);
    if (text == nullptr)
        return false; // another kind of record: refused
    if (ReadTextKey(text, 0, key))
        return true;
    ReportLandRefusal("%s needs a four-character key; '%s' is refused", what, text);
    return false;
}

// One slot of the merge table in ClearCoded. Used false marks the slot as free, whatever centre
// and radius it still holds.
struct MergedSphere
{
    XVector3 Centre;
    float Radius;
    bool Used;
};

float Distance(const XVector3& a, const XVector3& b)
{
    return std::sqrt(a.DistanceSquared(b));
}

// Strict, so spheres that only touch stay apart: radii 2 and 3 with centres 5 apart give 5 < 5,
// which is false.
bool Overlap(const MergedSphere& a, const MergedSphere& b)
{
    return Distance(a.Centre, b.Centre) < a.Radius + b.Radius;
}

// The smallest sphere around both (neither inside the other, so the centres differ).
void Enclose(MergedSphere& m, const MergedSphere& other)
{
    // The new diameter runs from the far side of one sphere to the far side of the other. Radii 2
    // and 3 with centres 7 apart give radius (7 + 2 + 3) / 2 = 6, and the centre moves (6 - 2) / 7
    // of the way, which is 4 units.
    const float d = Distance(m.Centre, other.Centre);
    const float radius = (d + m.Radius + other.Radius) * 0.5f;
    // The test keeps the division from a zero distance; with equal centres only the radius
    // changes.
    if (d > 0.0f)
        m.Centre += (other.Centre - m.Centre) * ((radius - m.Radius) / d);
    m.Radius = radius;
}

// Tells listeners that a spherical region of land has changed. The centre is sent with LandOffset
// taken off, and nothing is sent while the message has no id.
void BroadcastNewShape(const XVector3& centre, float radius)
{
    uint16_t id;
    if (!GetLandMessageId(gMsgLandNewShape, &id))
        return;
    LandNewShapeMessage message(id, centre - GetLandscapeState().LandOffset, radius);
    (void)MessageRegistrationService::SendMessage(&message);
}

// The solid voxels still standing in a frame's grid.
uint32_t CountStandingVoxels(const PC_LandFrame& frame)
{
    // Each column comes back as a word of bits, one per voxel, so the set bits are the count: a
    // column of binary 1011 adds 3.
    const VoxelColumnGrid grid(frame.m_BitArray);
    uint32_t count = 0;
    for (uint32_t z = 0; z < grid.GetDepth(); ++z)
        for (uint32_t x = 0; x < grid.GetWidth(); ++x)
            count += uint32_t(std::popcount(grid.GetColumn(x, z)));
    return count;
}

} // namespace

ZEF_IMPLEMENT_CLASS(LandscapeLogicEntity, LogicEntity)

LandscapeLogicEntity::LandscapeLogicEntity()
{
    m_FrameGroup = ZefPtr<XGroup>(static_cast<XGroup*>(XGroup::sClass.CreateInstance()));
    // A new landscape starts from nothing; what the graphics and the loading screen set stays.
    LandscapeState& land = GetLandscapeState();
    const uint32_t materials = land.MaterialCount;
    void (*progress)(int, int) = land.Progress;
    // The list holds plain pointers, so the handles must be deleted before the assignment below
    // replaces the list and loses them.
    for (LandFramePseudoEntity* frame : land.Frames)
        delete frame;
    land = LandscapeState();
    MarkLandBoundsChanged();
    land.MaterialCount = materials;
    land.Progress = progress;
    // From here the destructor of an earlier landscape finds that it is not the live one and
    // leaves the new land alone.
    land.Live = this;
}

LandscapeLogicEntity::~LandscapeLogicEntity()
{
    // Only the live landscape may clear the shared state. After CleanUp, Live no longer names this
    // entity and nothing is left to do here.
    if (GetLandscapeState().Live == this) {
        ClearLand();
        GetLandscapeState().Live = nullptr;
    }
}

LandscapeLogicEntity* GetLandscape()
{
    return GetLandscapeState().Live;
}

ZefResult LandscapeLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    // The base class goes first; if it fails, no interest is registered and no scene is made.
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        return Initialise();
    }
    // The reverse order of initialising: the land is taken down before the base class handles the
    // same message.
    if (id == kMsgCleanUp) {
        CleanUp();
        return LogicEntity::HandleMessage(message);
    }
    // Messages that got no id keep a 0 in the table, so an id of 0 could match one of them. The
    // registered-bit test turns that match away and passes the message to the base class.
    const auto found = std::find(m_MessageIds.begin(), m_MessageIds.end(), id);
    if (found == m_MessageIds.end() || (id & kMsgRegisteredBit) == 0)
        return LogicEntity::HandleMessage(message);
    LandscapeState& land = GetLandscapeState();
    uint32_t key = 0;
    // The position in the id table is the HandledMessage value, since Initialise fills the table
    // in that order.
    switch (found - m_MessageIds.begin()) {
    case kImport:
        if (const char* path = ZefMessageText(message))
            HandleImport(path);
        break;
    case kClear:
        ClearLand();
        break;
    case kCheckVoxel: {
        LandCheckVoxelBlock& block = GetLandCheckVoxelBlock();
        // The heightmap's index answers 1 without a lookup. Otherwise the number is held against
        // the limit before it is converted to VoxelId, so one beyond the limit answers 0.
        block.Result = block.FrameIndex == kHeightmapFrameIndex
                           ? 1
                           : uint8_t(block.Voxel < kVoxelIdLimit && IsVoxelPresent(VoxelId(block.Voxel)));
        break;
    }
    case kClearVoxel: {
        const LandClearVoxelBlock& block = GetLandClearVoxelBlock();
        // The heightmap's own index passes this test and is turned down without a log line in
        // ClearLandVoxel.
        if (block.Voxel >= kVoxelIdLimit || block.FrameIndex > kHeightmapFrameIndex)
            ReportLandRefusal("Land.ClearVoxel names voxel %u of frame %u; refused", block.Voxel, block.FrameIndex);
        else
            (void)ClearLandVoxel(VoxelId(block.Voxel), LandFrameIndex(block.FrameIndex));
        break;
    }
    case kGetNormal:
        ComputeLandContactNormal();
        break;
    case kExplosion:
        HandleExplosion(message);
        break;
    case kGetDetailInfo:
        // The game's own search record, or a script's plain text (which keeps the match count).
        if (const char* name = ZefMessageIs<DetailObjectSearch>(message)
                                   ? ZefMessageAs<DetailObjectSearch>(message)->GetName()
                                   : ZefMessageText(message))
            for (LandFramePseudoEntity* frame : land.Frames)
                if (frame->IsActive())
                    for (const auto& detail : frame->GetDetails())
                        detail->MatchSearch(name);
        break;
    case kSpawnPiece:
        SpawnPiece();
        break;
    case kGetLandRemaining:
        if (MessageKey(message, "Land.GetLandRemaining", &key)) {
            // Several codes can carry the same key, so their counts are added: 300 and 200 voxels
            // left publish 500. The loop includes CodeCount itself, so a count of 2 looks at codes
            // 0, 1 and 2. The sum is kept to sixteen bits.
            uint16_t sum = 0;
            for (uint32_t code = 0; code <= land.CodeCount; ++code)
                if (land.CodeKeys[code] == key)
                    sum = uint16_t(sum + land.LandRemaining[code]);
            (void)ZNSetDataInt("Land.LandRemaining", sum);
        }
        break;
    case kClearCoded:
        if (MessageKey(message, "Land.ClearCoded", &key))
            ClearCoded(key);
        break;
    case kEnablePointLight:
    case kDisablePointLight:
    case kSetPointLightColor:
    case kDetailPlayAnim:
        if (MessageKey(message, "A keyed decoration message", &key)) {
            int32_t red = 0, green = 0, blue = 0;
            (void)ZNGetDataInt("Point.Red", &red);
            (void)ZNGetDataInt("Point.Green", &green);
            (void)ZNGetDataInt("Point.Blue", &blue);
            // Red goes into the lowest byte, then green, then blue: 255, 128, 0 becomes 0x0080FF.
            // Each part keeps only its low eight bits, so 256 counts as 0.
            const uint32_t colour =
                uint32_t(uint8_t(red)) | uint32_t(uint8_t(green)) << 8 | uint32_t(uint8_t(blue)) << 16;
            const char* clip = "";
            (void)ZNGetDataString("Detail.AnimName", &clip);
            const auto which = found - m_MessageIds.begin();
            // A detail may leave the list while it is told (its light goes): walk a copy.
            const std::vector<LandDetail*> details = land.KeyedDetails;
            // The keys are copied along with the details, so that index i still names a matching
            // pair while the live lists shrink.
            const std::vector<uint32_t> keys = land.DetailKeys;
            for (size_t i = 0; i < details.size(); ++i) {
                if (keys[i] != key)
                    continue;
                if (which == kEnablePointLight || which == kDisablePointLight)
                    details[i]->SwitchPointLight(which == kEnablePointLight);
                else if (which == kSetPointLightColor)
                    details[i]->SetPointLightColour(colour);
                else
                    details[i]->PlayAnimation(clip);
            }
        }
        break;
    case kSpawnVolumeReset:
    case kSpawnVolumeRemap: {
        // A message of this id that is not an IntMessage carries no volume number and changes
        // nothing.
        const auto* record = ZefMessageAs<IntMessage>(message);
        if (record == nullptr)
            break;
        const int32_t volume = record->GetValue();
        // Stays 0 for a reset, which lets the shared range test below pass on the volume alone.
        int32_t from = 0;
        if (found - m_MessageIds.begin() == kSpawnVolumeRemap)
            (void)ZNGetDataInt("SpawnVolume.CopyFrom", &from);
        // Both numbers index SpawnVolumes, so both are tested before either is used.
        if (volume < 0 || volume >= int32_t(kSpawnVolumeCount) || from < 0 || from >= int32_t(kSpawnVolumeCount)) {
            ReportLandRefusal("spawn volume %d (from %d) is not one of 0 to 9; refused", int(volume), int(from));
            break;
        }
        if (found - m_MessageIds.begin() == kSpawnVolumeReset)
            land.SpawnVolumes[volume] = {{0, 0, 0}, {20000.0f, 20000.0f, 20000.0f}};
        else
            land.SpawnVolumes[volume] = land.SpawnVolumes[from];
        break;
    }
    default:
        break;
    }
    // Handled land messages go on to the base class too, and its result is what the sender gets; a
    // refusal above shows only in the log.
    return LogicEntity::HandleMessage(message);
}

ZefResult LandscapeLogicEntity::Initialise()
{
    // Must come before the loop below, which asks for the ids of these messages.
    RegisterLandMessages();
    MessageRegistrationService* service = MessageRegistrationService::Get();
    m_Interests.clear();
    // Sized in full and zeroed, so a message without an id leaves a gap instead of shifting the
    // positions that HandleMessage switches on.
    m_MessageIds.assign(kHandledCount, 0);
    for (int i = 0; i < kHandledCount; ++i) {
        uint16_t id = 0;
        if (service == nullptr || !GetLandMessageId(*gLandHandledMessages[i], &id))
            continue;
        m_MessageIds[size_t(i)] = id;
        // The holder is added first because RegisterInterest writes into it, and is taken off
        // again on failure. The holders can therefore be fewer than the ids and do not line up
        // with them.
        m_Interests.emplace_back();
        if (ZefFailed(service->RegisterInterest(this, &id, &m_Interests.back())))
            m_Interests.pop_back();
    }
    // The constructor has already set this; setting it again makes an entity live that is
    // initialised after a CleanUp.
    GetLandscapeState().Live = this;
    GetLandPresentation()->ShowLandScene(CreateLandScene());
    ZefPtr<BaseTask> blobs(static_cast<BaseTask*>(LandBlobBlastEntity::sClass.CreateInstance()));
    // The pointer is kept only if the entity really became a child, so a set m_Blobs means a
    // running child task.
    if (blobs && ZNAddChildEntity(this, blobs.Get()) != kNoTask)
        m_Blobs = blobs;
    return S_OK;
}

void LandscapeLogicEntity::CleanUp()
{
    ClearLand();
    m_Interests.clear();
    if (GetLandscapeState().Live == this)
        GetLandscapeState().Live = nullptr;
    m_Heightmap.Reset();
    m_Blobs.Reset();
    // With the root gone, a later CreateLandScene builds a new scene instead of returning the old
    // one.
    m_SceneRoot.Reset();
    for (ZefPtr<XInteriorNode>& list : m_QuickShapes)
        list.Reset();
}

void LandscapeLogicEntity::NetworkLog(int line, const char* text)
{
    LandWorld* world = GetLandWorld();
    if (world->IsNetworkLogOn())
        world->NetworkLog("LandscapeLogicEntity", line, text);
}

void LandscapeLogicEntity::CreateHeightmap()
{
    // Keeps a second call from adding another heightmap.
    if (m_Heightmap)
        return;
    // The class is looked up by name, so this code needs no header for it; where the class is not
    // registered, the land goes without a heightmap.
    ZefClass* cls = ZefFindClassByName("HeightmapLogicEntity");
    // The derivation test is what makes the unchecked cast below valid.
    if (cls == nullptr || !cls->IsDerivedFrom(&LogicEntity::sClass))
        return;
    ZefPtr<BaseTask> heightmap(static_cast<BaseTask*>(cls->CreateInstance()));
    if (heightmap && ZNAddChildEntity(this, heightmap.Get()) != kNoTask)
        m_Heightmap = heightmap;
}

XInteriorNode* LandscapeLogicEntity::CreateLandScene()
{
    // The scene is made once; later calls return the same root until CleanUp releases it.
    if (m_SceneRoot)
        return m_SceneRoot.Get();
    m_SceneRoot = ZefPtr<XInteriorNode>(static_cast<XInteriorNode*>(XInteriorNode::sClass.CreateInstance()));
    for (ZefPtr<XInteriorNode>& list : m_QuickShapes)
        list = ZefPtr<XInteriorNode>(static_cast<XInteriorNode*>(QuickShapeList::sClass.CreateInstance()));
    (void)m_SceneRoot->AddChild(m_QuickShapes[0].Get());
    // Each row is an opaque and a transparent bin. List 0 hangs directly under the root, list 1
    // draws through bins 10 and 11, and list 2 through 34 and 35.
    const uint8_t bins[2][2] = {{10, 11}, {34, 35}};
    for (int i = 0; i < 2; ++i) {
        ZefPtr<XBinSelector> selector(static_cast<XBinSelector*>(XBinSelector::sClass.CreateInstance()));
        selector->m_OpaqueBin = bins[i][0];
        selector->m_TransparentBin = bins[i][1];
        (void)selector->AddChild(m_QuickShapes[i + 1].Get());
        (void)m_SceneRoot->AddChild(selector.Get());
    }
    return m_SceneRoot.Get();
}

XInteriorNode* LandscapeLogicEntity::GetQuickShapeList(int which) const
{
    // Also null for a valid number before CreateLandScene has run or after CleanUp.
    return which >= 0 && which < 3 ? m_QuickShapes[which].Get() : nullptr;
}

void LandscapeLogicEntity::ClearLand()
{
    LandscapeState& land = GetLandscapeState();
    LandMeshBuilder* builder = GetLandMeshBuilder();
    for (LandFramePseudoEntity* frame : land.Frames) {
        // The builder must let go of the frame before the handle is deleted, or it could be left
        // with a dangling pointer.
        builder->ForgetFrame(frame);
        delete frame;
    }
    land.Frames.clear();
    land.BuiltFrameCount = 0;
    // No frame, no land left under any code.
    std::fill(std::begin(land.LandRemaining), std::end(land.LandRemaining), uint16_t(0));
    land.Bounds.clear();
    MarkLandBoundsChanged();
    // These lists point at decorations without owning them, so no entry may outlive the frames
    // deleted above.
    land.KeyedDetails.clear();
    land.DetailKeys.clear();
    land.MortalDetails.clear();
    ClearLandShadowLists();
    if (m_FrameGroup && m_FrameGroup->GetChildCount() > 0)
        (void)m_FrameGroup->m_Children.Remove(0, m_FrameGroup->GetChildCount());
}

// Empties one frame but leaves its handle in the list, inactive, so the other frames keep their
// indices and ReplaceLandFrame can fill the slot again.
void LandscapeLogicEntity::RemoveLandFrame(LandFrameIndex index)
{
    LandscapeState& land = GetLandscapeState();
    LandFramePseudoEntity* frame = GetLandFrame(index);
    if (frame == nullptr || frame->GetFrame() == nullptr) {
        ReportLandRefusal("there is no land frame %u to remove", unsigned(index));
        return;
    }
    LandMeshBuilder* builder = GetLandMeshBuilder();
    PC_LandFrame& f = *frame->GetFrame();
    // The builder works on a current frame: it is set before the chunk meshes are built and put
    // back to null once they are done.
    builder->SetCurrentFrame(frame);
    f.SetTintedLighting(nullptr);
    for (uint32_t c = 0; c < f.GetChildCount(); ++c)
        if (PC_LandChunk* chunk = frame->GetChunk(c)) {
            ZNSetLandRegionDirty(chunk->m_HeightmapShadowCoverage);
            builder->BuildChunkMesh(chunk, 0);
        }
    // Comes after the mesh loop, so that nothing the builder noted about the frame there stays
    // behind.
    builder->ForgetFrame(frame);
    builder->SetCurrentFrame(nullptr);
    frame->DeleteDetails();
    // The frame's standing voxels are land no more: a coded clear takes a keep as surely as
    // blowing it up voxel by voxel does.
    if (frame->IsActive())
        CountVoxelsRemoved(frame->GetCodeIndex(), CountStandingVoxels(f));
    // Follows the count above, which runs only for an active frame; removing the same frame twice
    // therefore subtracts its voxels once.
    frame->SetActive(false);
    // On the editor's empty land the presence table and the relighting are left out.
    if (land.EditorEmptyLand)
        return;
    // The frame's voxel ids form one unbroken run from its base: base 1000 with 250 voxels clears
    // 1000 to 1249.
    ClearVoxelPresenceRange(frame->GetBaseVoxelId(), f.GetVoxelCount());
    for (uint32_t c = 0; c < f.GetChildCount(); ++c)
        frame->QueueRelightFromShadowList(c);
}

void LandscapeLogicEntity::ReplaceLandFrame(const LandFrameStore& store, const XMatrix43& transform,
                                            LandFrameIndex index, uint32_t base)
{
    LandscapeState& land = GetLandscapeState();
    LandFramePseudoEntity* frame = GetLandFrame(index);
    if (frame == nullptr) {
        ReportLandRefusal("there is no land frame %u to replace", unsigned(index));
        return;
    }
    // The old contents are taken out first, while their meshes, details and voxel ids can still be
    // reached through the handle, which is then loaded anew.
    RemoveLandFrame(index);
    XMatrix43 parent;
    parent.R = transform.R;
    // Only the translation is scaled: (1, 0, 2) is placed at (20, 0, 40), and the rotation is used
    // as it is.
    parent.T = transform.T * 20.0f;
    // A result of 0 means that no voxels were loaded, so bounds, lights and meshes are not worked
    // out.
    if (frame->LoadFromStore(store, parent, base) == 0)
        return;
    frame->SetIndex(index);
    frame->ShiftBoundByLandOffset();
    frame->ComputeChunkSpheres();
    if (index < land.Bounds.size()) {
        LandBoundRecord& record = land.Bounds[index];
        frame->GetWorldBounds(&record.Minimum, &record.Maximum);
        const XVector3 d = record.Maximum - record.Minimum;
        // Half the box diagonal, which is the radius of the sphere through its corners: a box of 6
        // by 8 by 0 has diagonal 10 and radius 5.
        record.Radius = std::sqrt(d.LengthSquared()) * 0.5f;
        record.FrameCount = 1;
        MarkLandBoundsChanged();
    }
    // Lights are assigned before the chunks are queued, so that the rebuild works with the new
    // assignment.
    GetLandPresentation()->AssignPointLightsToChunks();
    const XVector3 light = GetSunLightDirection();
    LandMeshBuilder* builder = GetLandMeshBuilder();
    for (uint32_t c = 0; c < frame->GetFrame()->GetChildCount(); ++c)
        if (PC_LandChunk* chunk = frame->GetChunk(c)) {
            chunk->m_Flags |= kChunkChanged;
            // Has to precede the dirty call below, which passes on the coverage computed here for
            // the chunk's new shape.
            ComputeHeightmapShadowCoverage(*chunk, light);
            builder->QueueChunkRebuild(frame, chunk);
            ZNSetLandRegionDirty(chunk->m_HeightmapShadowCoverage);
        }
    // The work is done in the condition: each pass flushes one slice until the builder reports
    // nothing more or the ceiling is reached. The queued meshes are thus built before the caller
    // goes on.
    for (uint32_t slice = 0; slice < kMaxEditorSlices && builder->FlushRebuilds(false, kEditorSlice); ++slice) {
    }
}

void LandscapeLogicEntity::InitialiseEmptyLand()
{
    LandscapeState& land = GetLandscapeState();
    ClearLand();
    land.EditorEmptyLand = true;
    land.EditorLightingOff = false;
    // Minimum and maximum start inside out, so the first box merged in replaces them: min(1e6, 5)
    // and max(-1e6, 5) both give 5.
    land.BuildMinimum = {1e6f, 1e6f, 1e6f};
    land.BuildMaximum = {-1e6f, -1e6f, -1e6f};
    land.LandOffset = {0, 0, 0};
    // Fills the list to its limit, so each slot index has a handle for ReplaceLandFrame. It also
    // means that SpawnPiece finds no room on such land.
    for (uint32_t i = 0; i < kMaxLandFrames; ++i) {
        auto* handle = new LandFramePseudoEntity();
        handle->CreateFrame();
        handle->SetIndex(LandFrameIndex(i));
        land.Frames.push_back(handle);
        (void)m_FrameGroup->AddChild(handle->GetFrame());
    }
    land.Bounds.assign(kMaxLandFrames, {{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}, 0.0f, 1, 0});
    MarkLandBoundsChanged();
}

void LandscapeLogicEntity::SetDetailsVisible(bool visible)
{
    GetLandscapeState().DetailsVisible = visible;
    for (LandFramePseudoEntity* frame : GetLandscapeState().Frames)
        for (const auto& detail : frame->GetDetails())
            detail->SetVisible(visible);
}

void LandscapeLogicEntity::UpdateLandExtent(const XVector3& minimum, const XVector3& maximum)
{
    LandscapeState& land = GetLandscapeState();
    // The extent only grows: with x from 0 to 100, a box from 80 to 130 gives 0 to 130 and a
    // centre of 65. The published values are worked out again from the whole extent on each call.
    land.ExtentMinimum = {std::min(land.ExtentMinimum.x, minimum.x), std::min(land.ExtentMinimum.y, minimum.y),
                          std::min(land.ExtentMinimum.z, minimum.z)};
    land.ExtentMaximum = {std::max(land.ExtentMaximum.x, maximum.x), std::max(land.ExtentMaximum.y, maximum.y),
                          std::max(land.ExtentMaximum.z, maximum.z)};
    const XVector3 centre = (land.ExtentMinimum + land.ExtentMaximum) * 0.5f;
    const XVector3 diagonal = land.ExtentMaximum - land.ExtentMinimum;
    (void)ZNSetDataVector("Land.Center", centre);
    (void)ZNSetDataFloat("Land.Radius", std::sqrt(diagonal.LengthSquared()) * 0.5f);
    (void)ZNSetDataFloat("Land.MaxHeight", land.ExtentMaximum.y);
}

// A detail and its key share one position in two lists, so both lists must be changed together.
void LandscapeLogicEntity::AddKeyedDetail(LandDetail* detail, uint32_t key)
{
    LandscapeState& land = GetLandscapeState();
    land.KeyedDetails.push_back(detail);
    land.DetailKeys.push_back(key);
}

void LandscapeLogicEntity::RemoveKeyedDetail(LandDetail* detail)
{
    LandscapeState& land = GetLandscapeState();
    const auto found = std::find(land.KeyedDetails.begin(), land.KeyedDetails.end(), detail);
    if (found == land.KeyedDetails.end())
        return;
    // The key goes first, because its position is computed from the iterator that the erase below
    // makes invalid.
    land.DetailKeys.erase(land.DetailKeys.begin() + (found - land.KeyedDetails.begin()));
    land.KeyedDetails.erase(found);
}

void LandscapeLogicEntity::AddMortalDetail(LandDetail* detail)
{
    GetLandscapeState().MortalDetails.push_back(detail);
}

void LandscapeLogicEntity::RemoveMortalDetail(LandDetail* detail)
{
    std::vector<LandDetail*>& mortal = GetLandscapeState().MortalDetails;
    // Drops each entry for this detail and does nothing if there is none, so a repeated call does
    // no harm.
    mortal.erase(std::remove(mortal.begin(), mortal.end(), detail), mortal.end());
}

void LandscapeLogicEntity::SpawnPiece()
{
    LandscapeState& land = GetLandscapeState();
    const LandSpawnPieceBlock& block = GetLandSpawnPieceBlock();
    // Checked before anything is created, so a refusal leaves the land as it was.
    if (land.Frames.size() >= kMaxLandFrames) {
        ReportLandRefusal("the piece '%s' would pass %u frames; it is not placed", block.ResourceName.c_str(),
                          kMaxLandFrames);
        return;
    }
    ZefPtr<PC_LandFrame> piece;
    // The world is asked for the piece first, and the built-in table only when it has none of that
    // name.
    piece.Attach(GetLandWorld()->CreateLandPiece(block.ResourceName.c_str()));
    if (!piece)
        piece.Attach(CreateLandPieceFromTable(block.ResourceName.c_str()));
    if (!piece) {
        ReportLandRefusal("there is no land piece '%s'", block.ResourceName.c_str());
        return;
    }
    // The two flags are module-wide, so they are set for the time of the Attach call and put back
    // before its result is looked at. The failure path restores them as well.
    const bool savedSlippy = land.Slippy, savedPermanent = land.Permanent;
    land.Slippy = block.Slippy != 0;
    land.Permanent = block.Permanent != 0;
    XMatrix43 placement;
    placement.R = RotationFromOrientation(block.Orientation);
    placement.T = block.Position;
    auto* handle = new LandFramePseudoEntity();
    // The piece's voxels are numbered from the next free id. If that is 1000 and 250 ids are used,
    // the piece has 1000 to 1249 and the next one starts at 1250.
    const uint32_t used = handle->Attach(piece.Get(), placement, land.NextBaseVoxelId);
    land.Slippy = savedSlippy;
    land.Permanent = savedPermanent;
    // Nothing was attached: the handle is in no list yet, so deleting it is enough and the id
    // counter stays put.
    if (used == 0) {
        delete handle;
        return;
    }
    land.NextBaseVoxelId += used;
    // Taken before the push, so the index equals the position the handle is about to get.
    handle->SetIndex(LandFrameIndex(land.Frames.size()));
    land.Frames.push_back(handle);
    (void)m_FrameGroup->AddChild(handle->GetFrame());
    XVector3 minimum, maximum;
    handle->GetWorldBounds(&minimum, &maximum);
    const XVector3 d = maximum - minimum;
    land.Bounds.push_back({minimum, maximum, std::sqrt(d.LengthSquared()) * 0.5f, 1, 1});
    MarkLandBoundsChanged();
    handle->ShiftBoundByLandOffset();
    handle->ComputeChunkSpheres();
}

// Removes the active frames under each code that has this key. Their bounding spheres are merged
// as they go, so listeners get a few large shapes instead of one message for each frame.
void LandscapeLogicEntity::ClearCoded(uint32_t key)
{
    LandscapeState& land = GetLandscapeState();
    MergedSphere merged[kMergedSpheres] = {};
    for (uint32_t code = 0; code <= land.CodeCount; ++code) {
        if (land.CodeKeys[code] != key)
            continue;
        for (uint32_t index = 0; index < land.Frames.size(); ++index) {
            LandFramePseudoEntity* frame = land.Frames[index];
            if (frame->GetCodeIndex() != code || !frame->IsActive())
                continue;
            const XBoundSphere& bounds = frame->GetFrame()->m_Bounds;
            // Copied before RemoveLandFrame changes the frame, and not yet marked as taking a slot
            // of the table.
            const MergedSphere f = {bounds.Centre, bounds.Radius, true};
            // The last empty slot seen, or one released by a sphere that the new one swallows; -1
            // when the table is full.
            int free = -1;
            bool handled = false;
            for (uint32_t slot = 0; slot < kMergedSpheres && !handled; ++slot) {
                MergedSphere& m = merged[slot];
                if (!m.Used) {
                    free = int(slot);
                    continue;
                }
                if (!Overlap(m, f))
                    continue;
                const float d = Distance(m.Centre, f.Centre);
                // The new sphere lies wholly inside: radius 3 at distance 5 within radius 10 gives
                // 8 <= 10.
                if (d + f.Radius <= m.Radius) {
                    handled = true; // covered
                } else if (d + m.Radius <= f.Radius) {
                    // The new sphere contains the old one, so the slot is released. The search
                    // goes on, as the new sphere may also meet later slots.
                    m.Used = false;
                    free = int(slot);
                } else {
                    Enclose(m, f);
                    handled = true;
                    // Grow until no other sphere overlaps the grown one.
                    for (uint32_t o = 0; o < kMergedSpheres && m.Used;) {
                        MergedSphere& other = merged[o];
                        if (o == slot || !other.Used || !Overlap(m, other)) {
                            ++o;
                            continue;
                        }
                        const float between = Distance(m.Centre, other.Centre);
                        // The grown sphere has ended up inside another one, which now stands for
                        // both.
                        if (between + m.Radius <= other.Radius) {
                            m.Used = false;
                            break;
                        }
                        // A sphere already inside the grown one needs no further growth and is
                        // only dropped.
                        if (!(between + other.Radius <= m.Radius))
                            Enclose(m, other);
                        other.Used = false;
                        // The larger sphere may now reach slots already passed, so the scan starts
                        // again. Each restart has released a slot, so the loop must end.
                        o = 0;
                    }
                }
            }
            if (!handled) {
                if (free >= 0)
                    merged[free] = f;
                else
                    BroadcastNewShape(f.Centre, f.Radius);
            }
            // The list keeps its length when a frame is removed, so the index loop around this
            // stays valid.
            RemoveLandFrame(LandFrameIndex(index));
        }
    }
    // Sent last, once the spheres have stopped growing and the frames are gone.
    for (const MergedSphere& m : merged)
        if (m.Used)
            BroadcastNewShape(m.Centre, m.Radius);
}

bool ClearLandVoxel(VoxelId voxel, LandFrameIndex index)
{
    int32_t indestructible = 0;
    (void)ZNGetDataInt("Land.Indestructable", &indestructible);
    // The heightmap's voxels are not held in a land frame, so its index never gets as far as the
    // lookup.
    if (indestructible != 0 || index == kHeightmapFrameIndex)
        return false;
    LandFramePseudoEntity* frame = GetLandFrame(index);
    if (frame == nullptr) {
        ReportLandRefusal("there is no land frame %u to clear voxel %u of", unsigned(index), unsigned(voxel));
        return false;
    }
    // The global presence table and the details are touched only if the frame really lost the
    // voxel, which keeps the table in step with the grid.
    if (!frame->IsActive() || !frame->ClearVoxel(voxel))
        return false;
    ClearVoxelPresent(voxel);
    frame->RemoveLostDetails();
    return true;
}

bool IsLandFrameSlippy(LandFrameIndex index)
{
    const LandFramePseudoEntity* frame = GetLandFrame(index);
    // An index without a frame counts as not slippery.
    return frame != nullptr && (frame->GetFlags() & kLandFrameSlippy) != 0;
}

const char* GetVoxelMaterialTexture(LandFrameIndex index, VoxelId voxel, int which)
{
    const LandFramePseudoEntity* frame = GetLandFrame(index);
    if (frame == nullptr)
        return nullptr;
    // The mask keeps the low six bits of the stored value as the material number: 0x45 gives 5.
    return GetLandPresentation()->GetMaterialTextureName(frame->GetVoxelMaterial(voxel) & 0x3F, which);
}

XColorSet* FindFrameTintedLighting(const PC_LandFrame* frame)
{
    if (frame == nullptr)
        return nullptr;
    for (const LandFramePseudoEntity* other : GetLandscapeState().Frames) {
        const PC_LandFrame* f = other->GetFrame();
        // The tints are compared as raw bytes, so all four components must match. The frame itself
        // is skipped, since it would always match.
        if (f != nullptr && f != frame && std::memcmp(&f->m_Tint, &frame->m_Tint, sizeof(Color4ub)) == 0)
            return f->m_TintedLighting;
    }
    return nullptr;
}
