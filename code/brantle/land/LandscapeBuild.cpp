// Building the land: importing a level landscape, the shading cache, the frame tree with its
// bound hierarchy, and the frame export of developer builds.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandFrameStore.h"
#include "code/brantle/land/LandGenerators.h"
#include "code/brantle/land/LandKeywords.h"
#include "code/brantle/land/LandLevelFile.h"
#include "code/brantle/land/LandMeshBuilder.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandPresentation.h"
#include "code/brantle/land/LandShadingCache.h"
#include "code/brantle/land/LandShadowTables.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

// A build visits at most this many stored frames (a file whose frames share children could
// otherwise ask for exponentially many visits; every frame takes at least one of the 65,535
// VoxelIds, so no sound level needs more) and descends at most this deep (a cycle of children
// would never end).
constexpr uint32_t kMaxTreeVisits = uint32_t(1) << 16;
// The root is at depth 0, so BuildFrameTree reads the children of nodes at depths 0 to 63.
constexpr uint32_t kMaxTreeDepth = 64;
// Group records beyond this are not made, so record counts stay within 16 bits.
constexpr uint32_t kMaxGroupRecords = 60000;
// Mesh-build slices of 2000 work units; a builder that never ends is stopped.
constexpr uint32_t kMeshBuildSlice = 2000;
// Together with the slice size this allows about 2.1 billion work units.
constexpr uint32_t kMaxMeshBuildSlices = uint32_t(1) << 20;
// The entry type of a graph in an object file's graph set.
constexpr ZefGuid kGeometryGraphType = ZefMakeGuid("{E4DBE66A-86FA-456B-A73F-F9130E12DFEB}");

bool gFrameExportEnabled = false;
// Export files this run made: an export never replaces a file it did not make.
[[maybe_unused]] std::set<std::string>& ExportedFiles()
{
    // Lives until the program ends, so a path exported once may be written again by a later build
    // of the same run.
    static std::set<std::string> files;
    return files;
}

void WidenBox(XVector3& minimum, XVector3& maximum, const XVector3& low, const XVector3& high)
{
    // The box may start inverted, minimum 1e6 and maximum -1e6: the first box widened in then
    // replaces both corners, with no special case for "empty".
    minimum = {std::min(minimum.x, low.x), std::min(minimum.y, low.y), std::min(minimum.z, low.z)};
    maximum = {std::max(maximum.x, high.x), std::max(maximum.y, high.y), std::max(maximum.z, high.z)};
}

float HalfDiagonal(const XVector3& minimum, const XVector3& maximum)
{
    const XVector3 d = maximum - minimum;
    // An inverted box that nothing was added to has radius 0. A box of 2 x 3 x 6 has the diagonal
    // 7 and so the radius 3.5.
    return d.x < 0.0f ? 0.0f : std::sqrt(d.LengthSquared()) * 0.5f;
}

// Stored frames below a node, stopping once there are two (all the group test needs).
uint32_t CountDescendantStores(XNode& node, uint32_t enough, uint32_t depth)
{
    // The depth limit also ends the count when stored frames form a cycle.
    if (depth > kMaxTreeDepth || !node.GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        return 0;
    XInteriorNode& interior = static_cast<XInteriorNode&>(node);
    uint32_t found = 0;
    for (uint32_t i = 0; i < interior.GetChildCount() && found < enough; ++i) {
        XNode* child = interior.GetChild(i);
        if (child == nullptr || !child->GetClass()->IsDerivedFrom(&LandFrameStore::sClass))
            continue;
        ++found;
        // Only the shortfall is asked of the sub-tree. With enough = 2, the first child leaves 1
        // to find, so a lone child with a child of its own already gives 2.
        if (found < enough)
            found += CountDescendantStores(*child, enough - found, depth + 1);
    }
    return found;
}

void PublishLoadFailed(bool failed)
{
    // The value is added only when setting it failed, so later loads change the one that exists.
    if (ZefFailed(ZNSetDataInt("Land.LoadFailed", failed ? 1 : 0)))
        (void)ZNAddDataInt("Land.LoadFailed", failed ? 1 : 0, 0, 0);
}

// Kept beside the published value so that LandLoadFailed can answer without a lookup; HandleImport
// resets it at the start of each load.
bool gLoadFailed = false;

// The file name an "EXPORT" frame names, kept to letters, digits, '_' and '-' (at most 64).
[[maybe_unused]] std::string ExportFileName(const char* name)
{
    const int at = FindText(name, "EXPORT");
    std::string file;
    // Seven characters are skipped: the six of "EXPORT" and one separator. A name that ends there
    // yields no file name.
    if (at < 0 || std::strlen(name) <= size_t(at) + 7)
        return file;
    // Reading stops at the first space or control character, and other characters outside the set
    // are dropped: "EXPORT my.tower SLIPPY" gives "mytower". The casts matter because isalnum is
    // undefined for negative char values.
    for (const char* p = name + at + 7; *p != 0 && static_cast<unsigned char>(*p) > 32 && file.size() < 64; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-')
            file += *p;
    return file;
}

} // namespace

void LandscapeLogicEntity::SetFrameExportEnabled(bool enabled)
{
    gFrameExportEnabled = enabled;
}

bool LandLoadFailed()
{
    return gLoadFailed;
}

// Runs one whole load: a level file or a named random level through Import, or a freely generated
// land when no path is given. The result is published before the completion broadcast, so
// listeners that look up Land.LoadFailed see this load's value.
void LandscapeLogicEntity::HandleImport(const char* text)
{
    NetworkLog(__LINE__, "Import landscape");
    gLoadFailed = false;
    const std::string path = text != nullptr ? text : "";
    if (!path.empty()) {
        // Only the last three characters are compared, in upper case, so "xan" and "XAN" both
        // pass; a shorter path is taken whole.
        std::string tail = path.size() >= 3 ? path.substr(path.size() - 3) : path;
        for (char& c : tail)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (tail == "XAN")
            gLoadFailed = ZefFailed(Import(path.c_str()));
        else
            ZefReportErrorF("Land: '%s' names no level landscape (.xan); no land is built\n", path.c_str());
    } else {
        // The heightmap has to exist before the land is built and before the import message is
        // sent to the children.
        CreateHeightmap();
        NetworkLog(__LINE__, "Import random landscape");
        ZefPtr<LandFrameStore> root;
        root.Attach(GetLandGenerators()->GenerateRandomLand());
        (void)BuildLand(root.Get(), true, nullptr, 0);
        NetworkLog(__LINE__, "Import heightmap");
        uint16_t id;
        if (GetLandMessageId(gMsgHeightmapImport, &id)) {
            PointerMessage message(id, reinterpret_cast<uintptr_t>(""));
            (void)SendMessageToChildren(&message);
        }
        // Comes after the message, since the heightmap takes the heights the generator saved.
        GetLandGenerators()->FinishGeneration();
    }
    PublishLoadFailed(gLoadFailed);
    BroadcastLandMessage(gMsgLandLoadCompleted);
    NetworkLog(__LINE__, "Land Load Complete");
    // The heightmap relights every changed sample at once.
    if (m_Heightmap)
        for (int i = 0; i < 1000; ++i)
            (void)m_Heightmap->Update(0);
}

// Chooses between a generated theme and a level file. The random route answers S_OK whatever was
// generated; the file route can fail, and HandleImport turns that into the load-failed flag.
ZefResult LandscapeLogicEntity::Import(const char* path)
{
    CreateHeightmap();
    const std::string text = path != nullptr ? path : "";
    // The random levels: "RANDOMCAMELOT" and one for each other theme.
    static const char* const kRandomLevels[][2] = {{"RANDOMCAMELOT", "CAMELOT"},
                                                   {"RANDOMPREHISTORIC", "PREHISTORIC"},
                                                   {"RANDOMARABIAN", "ARABIAN"},
                                                   {"RANDOMWILDWEST", "WILDWEST"},
                                                   {"RANDOMBUILDING", "BUILDING"}};
    const char* randomTheme = nullptr;
    // The random name may stand anywhere in the path, and the first match in table order is kept.
    for (const auto& level : kRandomLevels)
        if (randomTheme == nullptr && FindText(text.c_str(), level[0]) >= 0)
            randomTheme = level[1];
    if (randomTheme != nullptr) {
        ZefPtr<LandFrameStore> root;
        root.Attach(GetLandGenerators()->GenerateRandomLevelLand(randomTheme));
        (void)BuildLand(root.Get(), true, nullptr, 0);
        // The heightmap takes the generator's saved heights, as on a level without a file.
        uint16_t id;
        if (GetLandMessageId(gMsgHeightmapImport, &id)) {
            PointerMessage message(id, reinterpret_cast<uintptr_t>(""));
            (void)SendMessageToChildren(&message);
        }
        GetLandGenerators()->FinishGeneration();
        return S_OK;
    }
    // "Maps/<level>.xan": the level is a bare name under the data folder's Maps.
    std::string level;
    // The 9 is "Maps/" plus the four characters of ".xan". "Maps/Fort.xan" has 13 characters, so 4
    // are taken from position 5: "Fort". The size test makes sure at least one character is left,
    // and the "Maps/" prefix must match in case.
    if (text.size() > 9 && text.compare(0, 5, "Maps/") == 0)
        level = text.substr(5, text.size() - 9);
    if (!IsBareLandName(level)) {
        ZefReportErrorF("***Error: Land: '%s' is no level landscape name (Maps/ and letters, digits or '_')\n",
                        text.c_str());
        return E_FAIL;
    }
    return ImportLevel(level);
}

// Loads the file, builds the land with a stored shading cache if there is one, writes a new cache
// if none was used, and then tells the heightmap. When the file does not load, it returns before
// BuildLand, so the frames already there stay.
ZefResult LandscapeLogicEntity::ImportLevel(const std::string& level)
{
    const std::string file = "Maps/" + level + ".xan";
    GetLandPresentation()->ClearMaterialsUsed();
    ZefPtr<LandFrameStore> root;
    if (ZefFailed(LoadLandscapeFile(file.c_str(), &root))) {
        ZefReportErrorF("***Error: Land: the level landscape '%s' did not load\n", file.c_str());
        return E_FAIL;
    }

    // The shading cache of this level and time of day, from the user's cache folder.
    const char* timeOfDay = "";
    (void)ZNGetDataString("Land.TimeOfDay", &timeOfDay);
    // Stays empty when the time of day is no plain name, which turns off both reading and writing
    // the cache.
    std::string cachePath;
    if (timeOfDay[0] == 0 || IsBareLandName(timeOfDay))
        cachePath = ShadingCachePath(level, timeOfDay);
    else
        ZefReportErrorF("Land: the time of day '%s' is no plain name; the shading cache is not used\n", timeOfDay);
    std::vector<uint32_t> words;
    const bool haveCache = !cachePath.empty() && ZefSucceeded(ReadShadingCacheFile(cachePath, &words));
    // Taken before the build, so that the cache written below starts at the first frame this level
    // adds.
    const uint32_t firstFrame = GetLandFrameCount();
    bool cacheUsed = false;
    // An empty file is a cache too (of a land without chunks): it must reach the check.
    static const uint32_t kNoWords[1] = {0};
    const uint32_t* cache = haveCache ? (words.empty() ? kNoWords : words.data()) : nullptr;
    (void)BuildLand(root.Get(), !haveCache, cache, uint32_t(words.size()), &cacheUsed);
    // cacheUsed is false both when no cache was read and when BuildLand found that it did not fit,
    // so a stale file is replaced. Encoding must wait until the build is finished.
    if (!cacheUsed && !cachePath.empty() && ZefFailed(WriteShadingCacheFile(cachePath, EncodeShadingCache(firstFrame))))
        ZefReportErrorF("Land: the shading cache '%s' could not be written\n", cachePath.c_str());

    uint16_t id;
    if (GetLandMessageId(gMsgHeightmapImport, &id)) {
        // The message carries a raw pointer into the local string, which is gone when this method
        // returns; a receiver that needs the path later must copy it.
        PointerMessage message(id, reinterpret_cast<uintptr_t>(file.c_str()));
        (void)SendMessageToChildren(&message);
    }
    return S_OK;
}

// Resets the build state, creates the frames, centres the land, and then prepares lighting and
// meshes in that order. Refused parts are counted and reported but do not fail the build: the
// answer is S_OK.
ZefResult LandscapeLogicEntity::BuildLand(XNode* root, bool computeLighting, const uint32_t* cache, uint32_t words,
                                          bool* cacheUsed)
{
    LandscapeState& land = GetLandscapeState();
    if (cacheUsed != nullptr)
        *cacheUsed = false;
    // Opens the count of refused parts; EndLandRefusals closes it before the total is reported.
    BeginLandRefusals();
    land.CodeCount = 0;
    land.CodeKeys[0] = 0;
    land.LandRemaining[0] = 0;
    land.CodeActive = false;
    land.ActiveCode = 0;
    ClearVoxelPresenceTable();
    land.NextBaseVoxelId = kFirstVoxelId;
    // Starts inverted so that the first visible frame sets both corners. If no visible frame
    // stays, the two corners cancel out and the centre below is (0, 0, 0).
    land.BuildMinimum = {1e6f, 1e6f, 1e6f};
    land.BuildMaximum = {-1e6f, -1e6f, -1e6f};
    // Frames load with no offset; the real one is known only when all their boxes have been
    // gathered.
    land.LandOffset = {0, 0, 0};
    const char* rootName = root != nullptr && root->GetClass()->IsDerivedFrom(&LandFrameStore::sClass)
                               ? static_cast<LandFrameStore*>(root)->m_Name.c_str()
                               : "";
    land.Slippy = HasText(rootName, "SLIPPY");
    land.Permanent = false;
    // Marks each volume as unset, so that those the frames leave alone can be given the whole
    // land's box afterwards.
    for (SpawnVolume& volume : land.SpawnVolumes)
        volume.Centre = {kSpawnVolumeUnset, kSpawnVolumeUnset, kSpawnVolumeUnset};
    land.TeamBase = kNoTeamBase;
    land.HeightmapPermanent = HasText(rootName, "PERM");

    const uint32_t firstFrame = uint32_t(land.Frames.size());
    // The counter is a member because it runs across the whole recursion; it must start at zero
    // for each build.
    m_TreeVisits = 0;
    if (root != nullptr)
        BuildFrameTree(*root, XMatrix43::Identity, -1, 0);

    land.BuiltFrameCount = uint32_t(land.Frames.size());
    MarkLandBoundsChanged();
    const XVector3 centre = (land.BuildMinimum + land.BuildMaximum) * 0.5f;
    for (SpawnVolume& volume : land.SpawnVolumes)
        if (volume.Centre.x == kSpawnVolumeUnset) {
            volume.Centre = centre;
            volume.HalfExtents = land.BuildMaximum - centre;
        }
    GetLandPresentation()->PlaceLandScene(centre);
    // Must be set before the bounds are shifted and before the shadow lists are built, as both
    // work with it.
    land.LandOffset = -centre;

    GroupSiblingFrames();
    // Only the frames of this build are handled; shifting an earlier frame again would move its
    // bound twice.
    for (uint32_t f = firstFrame; f < land.Frames.size(); ++f) {
        land.Frames[f]->ShiftBoundByLandOffset();
        land.Frames[f]->ComputeChunkSpheres();
        land.Frames[f]->QueueAllChunks();
    }
    if (cache != nullptr) {
        // A cache that does not fit switches lighting back on, even though the caller asked for
        // none because a cache file was found.
        const bool fits = ApplyShadingCache(cache, words, firstFrame);
        if (!fits) {
            ZefReportError("Land: the shading cache does not fit this landscape; the lighting is computed again\n");
            computeLighting = true;
        }
        if (cacheUsed != nullptr)
            *cacheUsed = fits;
    }
    // The lights must be assigned before BuildLandShadowLists, which copies each chunk's point
    // light index to find the chunks that share a light.
    GetLandPresentation()->AssignPointLightsToChunks();
    BuildLandShadowLists();

    LandMeshBuilder* builder = GetLandMeshBuilder();
    const bool lit = computeLighting && !land.EditorLightingOff;
    // Works in slices so that Progress can be called between them. The loop ends when
    // FlushRebuilds answers false or the slice limit is reached.
    for (uint32_t slice = 0; slice < kMaxMeshBuildSlices && builder->FlushRebuilds(lit, kMeshBuildSlice); ++slice)
        if (land.Progress != nullptr)
            land.Progress(0, 1);
    builder->FinishWork();

    // Keeps the height as it is right after the build under a second name; nothing is stored when
    // there is no such value.
    float maxHeight = 0.0f;
    if (ZefSucceeded(ZNGetDataFloat("Land.MaxHeight", &maxHeight)))
        (void)ZNSetDataFloat("Land.InitialMaxHeight", maxHeight);
    EndLandRefusals();
    if (GetLandRefusalCount() > 0)
        ZefReportErrorF("Land: %u parts of this landscape were refused\n", GetLandRefusalCount());
    return S_OK;
}

// Visits the stored frames depth first. Each one is loaded, kept or dropped, and entered in
// land.Bounds ahead of its children, so a sub-tree is one unbroken run of records. `group` is the
// index of the nearest enclosing group record, or -1 for none.
void LandscapeLogicEntity::BuildFrameTree(XNode& node, const XMatrix43& parentTransform, int32_t group, uint32_t depth)
{
    LandscapeState& land = GetLandscapeState();
    if (!node.GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        return;
    if (depth >= kMaxTreeDepth) {
        ReportLandRefusal("stored frames nest deeper than %u; the deeper ones are not built", kMaxTreeDepth);
        return;
    }
    XInteriorNode& interior = static_cast<XInteriorNode&>(node);
    for (uint32_t i = 0; i < interior.GetChildCount(); ++i) {
        XNode* child = interior.GetChild(i);
        if (child == nullptr || !child->GetClass()->IsDerivedFrom(&LandFrameStore::sClass))
            continue;
        // NextBaseVoxelId never goes down during a build, so once this holds, the callers further
        // up stop at the same test.
        if (land.NextBaseVoxelId >= kVoxelIdLimit) {
            ReportLandRefusal("every VoxelId is taken; the rest of the landscape is not built");
            return;
        }
        // Counted before the frame is loaded, so dropped frames use up visits as well.
        if (++m_TreeVisits > kMaxTreeVisits) {
            ReportLandRefusal("the landscape has more than %u stored frames; the rest are not built", kMaxTreeVisits);
            return;
        }
        LandFrameStore& store = static_cast<LandFrameStore&>(*child);
        const char* name = store.m_Name.c_str();
        if (land.Frames.size() >= kMaxLandFrames) {
            ReportLandRefusal("land frame '%s' would pass %u frames; it and its children are not built", name,
                              kMaxLandFrames);
            continue;
        }

        // 1-2: inherited state, keywords.
        const bool savedSlippy = land.Slippy, savedPermanent = land.Permanent, savedCodeActive = land.CodeActive;
        // The inherited state is saved here and put back after the children, so a keyword reaches
        // the frame and its sub-tree but not its siblings. A keyword only switches on: a child
        // cannot undo its parent's SLIPPY or PERM.
        const uint8_t savedTeamBase = land.TeamBase;
        const uint32_t savedCode = land.ActiveCode;
        auto* handle = new LandFramePseudoEntity();
        handle->CreateFrame();
        if (HasText(name, "SLIPPY"))
            land.Slippy = true;
        if (HasText(name, "PERM"))
            land.Permanent = true;
        if (HasText(name, "TEAMBASE")) {
            // The digit is the name's ninth character ("TEAMBASE2 ...").
            const char digit = std::strlen(name) > 8 ? name[8] : 0;
            // "TEAMBASE4" is the statue-defence hub that every group shares: no team's base.
            if (digit >= '0' && digit <= '3')
                land.TeamBase = uint8_t(digit - '0');
            else if (digit != '4')
                ReportLandRefusal("land frame '%s' names no team base 0 to 3", name);
        }

        // 3: load; the ids stay used even when the frame is dropped.
        const uint32_t used = handle->LoadFromStore(store, parentTransform, land.NextBaseVoxelId);
        land.NextBaseVoxelId += used;

        // 4: export (developer builds).
        if (HasText(name, "EXPORT") && handle->IsActive())
            ExportFrame(*handle, name);

        // 5: frames with decorations or solid voxels stay.
        const bool stays =
            handle->IsActive() && (!handle->GetDetails().empty() || handle->GetFrame()->m_SolidVoxelCount > 0);
        // The index is the list's size before the push, which keeps a frame's index equal to its
        // place in land.Frames. A frame that does not stay is deleted further down.
        if (stays) {
            (void)m_FrameGroup->AddChild(handle->GetFrame());
            handle->SetIndex(LandFrameIndex(land.Frames.size()));
            land.Frames.push_back(handle);
        }

        // 6-7: boxes and bound records.
        XVector3 boxMin, boxMax;
        handle->GetWorldBounds(&boxMin, &boxMax);
        // Hidden frames do not count towards the land's box and so do not move its centre, but
        // they do widen their group's box below.
        if (stays && handle->GetFrame()->m_Visible)
            WidenBox(land.BuildMinimum, land.BuildMaximum, boxMin, boxMax);
        if (stays && group >= 0)
            WidenBox(land.Bounds[size_t(group)].Minimum, land.Bounds[size_t(group)].Maximum, boxMin, boxMax);
        int32_t ownGroup = -1;
        uint32_t framesBefore = 0;
        // A group record is worth making only with two or more stored frames below this one;
        // otherwise the children go under the enclosing group.
        if (land.Bounds.size() < kMaxGroupRecords && CountDescendantStores(store, 2, depth + 1) >= 2) {
            ownGroup = int32_t(land.Bounds.size());
            // Taken after this frame was pushed, which is why the counts below add 1 when it
            // stays.
            framesBefore = uint32_t(land.Frames.size());
            land.Bounds.push_back({boxMin, boxMax, 0.0f, 1, 0});
        }
        if (stays)
            land.Bounds.push_back({boxMin, boxMax, HalfDiagonal(boxMin, boxMax), 1, 1});

        // 8-9: the children, in this frame's space.
        const XMatrix43 accumulated = handle->GetFrame()->m_AccumulatedMatrixNoScale;
        // The matrix was copied above because the handle may go here. The children of a dropped
        // frame are still built, in that frame's space.
        if (!stays)
            delete handle;
        BuildFrameTree(store, accumulated, ownGroup >= 0 ? ownGroup : group, depth + 1);
        // Voxel ids and the visit count are left out on purpose: they run on through the whole
        // tree.
        land.Slippy = savedSlippy;
        land.Permanent = savedPermanent;
        land.CodeActive = savedCodeActive;
        land.ActiveCode = savedCode;
        land.TeamBase = savedTeamBase;
        if (ownGroup >= 0 && uint32_t(land.Frames.size()) - framesBefore + (stays ? 1 : 0) == 0) {
            // A group none of whose frames stayed would read as a frame record to the collision
            // broad phases: it goes (it is the last record, its sub-tree having left none).
            land.Bounds.resize(size_t(ownGroup));
        } else if (ownGroup >= 0) {
            LandBoundRecord& record = land.Bounds[size_t(ownGroup)];
            // Can be worked out only now, when the children have widened the box.
            record.Radius = HalfDiagonal(record.Minimum, record.Maximum);
            record.FrameCount = uint16_t(uint32_t(land.Frames.size()) - framesBefore + (stays ? 1 : 0));
            // The group's index plus this count is the first record after its sub-tree. A staying
            // frame with two staying leaf children has the group, itself and two more: 4 records
            // and 3 frames. With at most 60,000 group records and 1,024 frames the number fits 16
            // bits.
            record.RecordCount = uint16_t(land.Bounds.size() - size_t(ownGroup));
            // Frames widen only their nearest group, so a finished group passes its whole box up
            // to the one around it.
            if (group >= 0)
                WidenBox(land.Bounds[size_t(group)].Minimum, land.Bounds[size_t(group)].Maximum, record.Minimum,
                         record.Maximum);
        }
    }
}

// Writes one frame to the user's export folder. Builds with NDEBUG compile it to nothing, and
// other builds need SetFrameExportEnabled first. Problems are logged and never stop the land
// build.
void LandscapeLogicEntity::ExportFrame(const LandFramePseudoEntity& frame, const char* name)
{
#ifdef NDEBUG
    (void)frame;
    (void)name;
#else
    if (!gFrameExportEnabled)
        return;
    const std::string file = ExportFileName(name);
    std::string folder;
    if (file.empty()) {
        ZefReportErrorF("Land: the frame '%s' names no export file\n", name);
        return;
    }
    if (ZefFailed(ZefMakeUserSubfolder(ZefUserFolderKind::Data, "export", &folder))) {
        ZefReportError("Land: there is no export folder for the user\n");
        return;
    }
    const std::string path = folder + "/" + file + ".zef";
    // Paths already written in this run skip the test, so a repeated export replaces its own
    // earlier file.
    if (ExportedFiles().count(path) == 0) {
        ZefPtr<XStream> existing;
        // A file that is not there is the normal case and should not be logged. The call with -1
        // has to follow before any return, or later open failures would stay silent.
        ZefSuppressOpenFailureReports(1);
        const bool exists = ZefSucceeded(ZefOpenGivenPath(path.c_str(), 0x1, existing.Put()));
        ZefSuppressOpenFailureReports(-1);
        if (exists) {
            ZefReportErrorF("Land: '%s' exists and was not made by this run; the frame is not exported\n",
                            path.c_str());
            return;
        }
    }
    ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(XGraphSet::sClass.CreateInstance()));
    (void)set->Add(kGeometryGraphType, frame.GetFrame(), XString("Exported Landscape Graph"));
    // The path is remembered only after a successful save.
    if (ZefSucceeded(ZefSaveObject(path.c_str(), set.Get())))
        ExportedFiles().insert(path);
    else
        ZefReportErrorF("Land: the frame export '%s' could not be written\n", path.c_str());
#endif
}

// Copies the shapes of both quick shape lists into a new group and saves it as one graph. Unlike
// ExportFrame it ignores the export switch, works in every build and does not look for an existing
// file; the save's result is the answer.
ZefResult LandscapeLogicEntity::ExportLandscape(const char* path)
{
    if (path == nullptr || *path == 0)
        return E_INVALIDARG;
    ZefPtr<XGroup> group(static_cast<XGroup*>(XGroup::sClass.CreateInstance()));
    for (int list = 0; list < 2; ++list) {
        XInteriorNode* shapes = GetQuickShapeList(list);
        // The null test in the loop condition lets a missing list count as an empty one.
        for (uint32_t i = 0; shapes != nullptr && i < shapes->GetChildCount(); ++i) {
            XNode* node = shapes->GetChild(i);
            if (node == nullptr || !node->GetClass()->IsDerivedFrom(&XShape::sClass))
                continue;
            const XShape* source = static_cast<XShape*>(node);
            // A new shape is given the source's geometry and shader, so the source node itself is
            // not added to the export group and the land's own lists stay as they are.
            ZefPtr<XShape> shape(static_cast<XShape*>(XShape::sClass.CreateInstance()));
            shape->SetGeometry(source->m_Geometry);
            shape->SetShader(source->m_Shader);
            (void)group->AddChild(shape.Get());
        }
    }
    ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(XGraphSet::sClass.CreateInstance()));
    (void)set->Add(kGeometryGraphType, group.Get(), XString("ZNLandscape"));
    return ZefSaveObject(path, set.Get());
}
