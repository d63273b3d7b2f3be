/*
 * Turns a stored land decoration into its live counterpart and takes it down again. InitFromStore
 * places the detail in the world through its frame's transform, then reads keywords in its name to
 * decide what it becomes: a spawn volume, an exclusion, a scene actor, a statue, a model instance,
 * an emitter, a point light or a keyed detail. The handles obtained this way are kept in the
 * object; RemoveFromWorld gives back most of them after an explosion, and the destructor the rest.
 * The landscape state is shared by all details, and so are two search counters, which
 * BeginDetailSearch must reset before the details are asked to match a name.
 */
#include "code/brantle/land/LandDetail.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/land/DetailEntityStore.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandGeometry.h"
#include "code/brantle/land/LandKeywords.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandPresentation.h"
#include "code/brantle/land/LandWorld.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Matches seen since BeginDetailSearch, counted past the wanted one too, so that the total can be
// read afterwards.
uint32_t gSearchMatches = 0;
uint32_t gSearchWanted = 0;

// The name's first characters upper-cased, for the prefix keywords.
bool StartsWithIgnoringCase(const char* name, const char* prefix)
{
    // Only the name is upper-cased, so the prefix must be given in upper case. A name shorter than
    // the prefix fails at its terminator and is not read further.
    for (; *prefix != 0; ++name, ++prefix)
        if (*name == 0 || std::toupper(static_cast<unsigned char>(*name)) != *prefix)
            return false;
    return true;
}

// A float truncated toward zero into an int, with NaN and huge values kept in range.
int32_t TruncateToInt(float value)
{
    // Written as a negated comparison so that NaN lands here too; it comes out as -1000000, and
    // the cast below never sees a value outside int range.
    if (!(value > -1e6f))
        return value > 0.0f ? 1000000 : -1000000;
    return value < 1e6f ? int32_t(value) : 1000000;
}

// Clamps before the cast: 300 gives 255, 12.9 gives 12, and negative values and NaN give 0.
uint8_t TruncateToByte(double value)
{
    return value >= 255.0 ? 255 : (value > 0.0 ? uint8_t(value) : 0);
}

} // namespace

LandDetail::LandDetail() = default;

// RemoveFromWorld leaves the mortal entry, the scene actor and the statue alone, so a detail
// destroyed by an explosion holds on to them until this point.
LandDetail::~LandDetail()
{
    RemoveFromWorld();
    if (LandscapeLogicEntity* landscape = GetLandscapeState().Live)
        landscape->RemoveMortalDetail(this);
    if (m_ActorSlot != kNoSceneActor)
        GetLandWorld()->RemoveSceneActor(m_ActorSlot);
    if (m_StatueSlot >= 0 && m_StatueSlot < kGribSlotCount) {
        GameDataWriteHandle handle;
        if (GribDataContainer* grib = ZNGetGribDataForWrite(m_StatueSlot, &handle))
            grib->SetActive(false);
        handle.EndEdit();
        BroadcastLandIntMessage(gMsgGribManagerUnspawnGrib, m_StatueSlot);
    }
}

// The order of the keyword tests matters, because some of them rewrite m_Name and the later tests
// see the new name.
void LandDetail::InitFromStore(const DetailEntityStore& store, LandFramePseudoEntity& frame)
{
    LandscapeState& land = GetLandscapeState();
    const LandFrame& live = *frame.GetFrame();
    m_Name = store.m_Name;
    m_ResourceName = store.m_ResourceName;
    m_Position.TransformPoint(store.m_Position, live.m_Transform);
    // Scaled by the frame but neither rotated nor moved, unlike m_Position, which is in world
    // space.
    m_ScaledLocalPosition = {store.m_Position.x * live.m_Scale.x, store.m_Position.y * live.m_Scale.y,
                             store.m_Position.z * live.m_Scale.z};
    XMatrix3 axes;
    axes.Multiply(RotationFromOrientation(store.m_Orientation), live.m_Transform.R);
    m_Orientation = OrientationFromAxes(axes);
    m_Scale = store.m_Scale;
    // Voxels are numbered with y running fastest, then x, then z. With a YSize of 8 and an XSize
    // of 16, voxel x 3, y 2, z 1 gives 2 + 8 * (3 + 16 * 1) = 154, which is added to the frame's
    // base id.
    const int32_t local = TruncateToInt(store.m_VoxelPos.y) +
                          int32_t(live.m_YSize) * (TruncateToInt(store.m_VoxelPos.x) +
                                                   int32_t(live.m_XSize) * TruncateToInt(store.m_VoxelPos.z));
    m_VoxelId = VoxelId(uint32_t(frame.GetBaseVoxelId()) + uint32_t(local));
    m_StatueSlot = -1;

    const char* name = m_Name.c_str();
    // TeamBase indexes SpawnVolumes and becomes a single digit in the statue name, so values of 4
    // and above skip both.
    if (land.TeamBase < 4) {
        if (HasText(name, "RAND SPAWN VOLUME")) {
            float scale = 1.0f;
            (void)ZNGetDataFloat("Land.OverrideScale", &scale);
            SpawnVolume& volume = land.SpawnVolumes[land.TeamBase];
            volume.Centre = m_Position;
            volume.HalfExtents = m_Scale * (scale * 0.04f);
        } else if (HasText(name, "STATUE SPAWN")) {
            // For TeamBase 2, "STATUE SPAWN" becomes "STATUE SPAWN_2". The name pointer is fetched
            // again because assigning m_Name may free the old text.
            const char suffix[3] = {'_', char('0' + land.TeamBase), 0};
            m_Name = XString((std::string(name) + suffix).c_str());
            name = m_Name.c_str();
        }
    }
    // Tested before the EXCLUDE branch replaces the name, so a detail carrying both words is still
    // registered as mortal.
    if (HasText(name, "MORTAL") && land.Live != nullptr)
        land.Live->AddMortalDetail(this);
    // Renaming to "VISIBLE" makes the detail take the model branch below and keeps the PROP,
    // EMITTER, PNTLGHT and CODE tests from matching whatever else the name held.
    if (FindTextIgnoringCase(name, "EXCLUDE") >= 0) {
        m_Exclusion.CreateAt(m_Position, m_Scale.x, kCollisionLandPiece, 0);
        m_Name = XString("VISIBLE");
        name = m_Name.c_str();
    }
    m_ActorSlot = kNoSceneActor;
    if (StartsWithIgnoringCase(name, "PROP")) {
        // Skips "PROP" and one separator. The length test keeps the pointer inside the text when
        // nothing follows.
        const char* actor = std::strlen(name) > 5 ? name + 5 : "";
        // The first word found wins: a name with both THREAT and GOODIES gets kind 2. A name with
        // none of them gets 5.
        const int kind = FindTextIgnoringCase(actor, "THREAT") >= 0     ? 2
                         : FindTextIgnoringCase(actor, "GOODIES") >= 0  ? 3
                         : FindTextIgnoringCase(actor, "DISTRACT") >= 0 ? 4
                                                                        : 5;
        m_ActorSlot = GetLandWorld()->AddSceneActor(actor, kind, m_Position);
    }

    if (StartsWithIgnoringCase(name, "STANDIN") && land.EditorEmptyLand) {
        PlaceStandIn();
    } else if (StartsWithIgnoringCase(name, "VISIBLE") || land.EditorEmptyLand) {
        // With EditorEmptyLand set, details without the VISIBLE prefix get a model as well; the
        // flag marks them so that SetVisible can show and hide them, while VISIBLE ones ignore it.
        if (!StartsWithIgnoringCase(name, "VISIBLE"))
            m_Flags |= kEditorOnly;
        // Must come before the instance is created, since it may rewrite the resource name used
        // there.
        ApplyTheme();
        m_Instance = GetLandPresentation()->CreateDetailInstance(m_ResourceName.c_str(), m_Position, m_Orientation,
                                                                 m_Scale, !HasText(name, "NOANIM"));
        if ((m_Flags & kEditorOnly) && !land.DetailsVisible)
            GetLandPresentation()->SetDetailVisible(m_Instance, false);
    }
    if (StartsWithIgnoringCase(name, "EMITTER"))
        m_Emitter = GetLandPresentation()->CreateEmitter(m_Position, std::strlen(name) > 8 ? name + 8 : "");
    if (StartsWithIgnoringCase(name, "PNTLGHT")) {
        ParsePointLight(std::strlen(name) > 8 ? name + 8 : "");
    } else if (const int code = FindText(name, "CODE"); code >= 0) {
        uint32_t key = 0;
        // The key text starts after "CODE" and one separator, hence the offset of 5 from where the
        // word was found.
        if (ReadTextKey(name, uint32_t(code) + 5, &key)) {
            m_Key = key;
            if (land.Live != nullptr)
                land.Live->AddKeyedDetail(this, key);
        } else {
            ZefReportErrorF("Land decoration '%s' names no four-character code; it gets no key\n", name);
        }
    }
}

// Reads up to five tokens: red-first colour bytes, radius, key. "255 128 0 12.5" packs to 255 +
// 128 * 256 = 33023 with radius 12.5 and key 0. Missing tokens count as 0, and the light is
// registered even when its key is 0.
void LandDetail::ParsePointLight(const char* parameters)
{
    // Tokens at blanks, each at most 20 characters; the first four are numbers.
    std::string tokens[5];
    int count = 0;
    for (const char* p = parameters; *p != 0 && count < 5;) {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p != 0 && *p != ' ')
            ++p;
        if (p > start)
            tokens[count++] = std::string(start, size_t(std::min<ptrdiff_t>(p - start, 20)));
    }
    double numbers[4] = {0, 0, 0, 0};
    // from_chars leaves the number at 0 when the text does not parse, but it does accept "inf" and
    // "nan", which is why the radius is checked for being finite below.
    for (int i = 0; i < 4 && i < count; ++i) {
        const char* text = tokens[i].c_str();
        (void)std::from_chars(text, text + tokens[i].size(), numbers[i]);
    }
    const uint32_t colour = uint32_t(TruncateToByte(numbers[0])) | uint32_t(TruncateToByte(numbers[1])) << 8 |
                            uint32_t(TruncateToByte(numbers[2])) << 16;
    const float radius = std::isfinite(numbers[3]) ? float(numbers[3]) : 0.0f;
    m_LandscapePointLight = GetLandPresentation()->AddPointLight(m_Position, true, colour, radius);
    uint32_t key = 0;
    if (count == 5 && !ReadTextKey(tokens[4].c_str(), 4, &key))
        key = 0;
    m_Key = key;
    LandscapeState& land = GetLandscapeState();
    if (land.Live != nullptr)
        land.Live->AddKeyedDetail(this, key);
}

// Swaps a leading theme word of the resource name for the current theme: with Land.Theme "PIRATE",
// "ENGLANDTree" becomes "PIRATETree". The comparison is case-sensitive, and names starting with no
// listed theme stay as they are.
void LandDetail::ApplyTheme()
{
    static const char* const kThemes[] = {"ENGLAND", "PIRATE",   "HORROR",  "WAR",         "LUNAR",
                                          "ARABIAN", "BUILDING", "CAMELOT", "PREHISTORIC", "WILDWEST"};
    const char* resource = m_ResourceName.c_str();
    for (const char* theme : kThemes) {
        const size_t length = std::strlen(theme);
        if (std::strncmp(resource, theme, length) == 0) {
            const char* value = "";
            (void)ZNGetDataString("Land.Theme", &value);
            m_ResourceName = XString((std::string(value) + (resource + length)).c_str());
            return;
        }
    }
}

// Runs from HitByExplosion and again from the destructor, so the instance, emitter and light
// handles are reset once released and are not given back twice.
void LandDetail::RemoveFromWorld()
{
    m_Exclusion.Release();
    if (m_Instance != 0)
        GetLandPresentation()->ReleaseDetailInstance(m_Instance);
    m_Instance = 0;
    if (m_Emitter != 0)
        GetLandPresentation()->DeleteEmitter(m_Emitter, false);
    m_Emitter = 0;
    if (m_LandscapePointLight != kNoLandPointLight)
        GetLandPresentation()->RemovePointLight(m_LandscapePointLight);
    m_LandscapePointLight = kNoLandPointLight;
    LandscapeState& land = GetLandscapeState();
    if (m_InWorld && land.Live != nullptr)
        land.Live->RemoveKeyedDetail(this);
    m_InWorld = false;
}

bool LandDetail::HitByExplosion(const XVector3& damageEpicentre, float landDamageRadius)
{
    // The distance must be strictly less than the radius: at radius 5, a detail exactly 5 away (25
    // < 25) stays. The negated form also leaves the detail in place when the distance is NaN.
    if (!(m_Position.DistanceSquared(damageEpicentre) < landDamageRadius * landDamageRadius))
        return false;
    RemoveFromWorld();
    return true;
}

void LandDetail::PlaceStandIn()
{
    // 16 stands for no slot; valid slots are 0 to 15, read from the digits at index 12 of the
    // name. The loop stops once the value passes 16, so "123" ends at 123, long digit runs cannot
    // overflow, and both give -1.
    int32_t slot = 16;
    const char* name = m_Name.c_str();
    if (std::strlen(name) > 12 && std::isdigit(static_cast<unsigned char>(name[12]))) {
        slot = 0;
        for (const char* p = name + 12; std::isdigit(static_cast<unsigned char>(*p)) && slot <= 16; ++p)
            slot = slot * 10 + (*p - '0');
    }
    m_StatueSlot = slot > 15 ? -1 : slot;
    if (m_StatueSlot < 0)
        return;
    GameDataWriteHandle handle;
    GribDataContainer* grib = ZNGetGribDataForWrite(m_StatueSlot, &handle);
    // A slot already in use belongs to something else. Forgetting it here keeps the destructor
    // from deactivating and unspawning that other statue.
    if (grib == nullptr || grib->GetActive()) {
        handle.EndEdit();
        m_StatueSlot = -1;
        return;
    }
    // The facing is the z axis of the orientation, projected on the ground.
    const XMatrix3 axes = RotationFromOrientation(m_Orientation);
    const float yaw = YawFromDirection({axes.m[2][0], 0.0f, axes.m[2][2]});
    m_Orientation = {0.0f, yaw, 0.0f};
    grib->SetPosition(m_Position);
    grib->SetActive(true);
    grib->SetSfxBankName(XString("voclassi"));
    grib->SetOrientation(m_Orientation);
    grib->SetName(m_Name);
    handle.EndEdit();
    // Sent after the edit has ended, when the slot's data is complete.
    BroadcastLandIntMessage(gMsgGribManagerSpawnGrib, m_StatueSlot);
}

void LandDetail::SetVisible(bool visible)
{
    if (!(m_Flags & kEditorOnly))
        return;
    GetLandPresentation()->SetDetailVisible(m_Instance, visible);
    if (visible && m_StatueSlot >= 0) {
        BroadcastLandIntMessage(gMsgGribManagerUnspawnGrib, m_StatueSlot);
        GameDataWriteHandle handle;
        // The slot has to be inactive and this edit ended before PlaceStandIn runs, as it opens
        // its own edit and gives up on an active slot.
        if (GribDataContainer* grib = ZNGetGribDataForWrite(m_StatueSlot, &handle))
            grib->SetActive(false);
        handle.EndEdit();
        PlaceStandIn();
    }
}

void LandDetail::PlayAnimation(const char* clip)
{
    if (m_Instance != 0 && clip != nullptr)
        GetLandPresentation()->PlayDetailAnimation(m_Instance, clip);
}

// Takes over the given emitter: the previous one is deleted here, and the new one is deleted by
// RemoveFromWorld or the next call.
void LandDetail::SetEmitter(uint32_t emitter)
{
    if (m_Emitter != 0)
        GetLandPresentation()->DeleteEmitter(m_Emitter, GetLandscapeState().EditorEmptyLand);
    m_Emitter = emitter;
}

void LandDetail::SwitchPointLight(bool on)
{
    if (m_LandscapePointLight != kNoLandPointLight)
        GetLandPresentation()->SwitchPointLight(m_LandscapePointLight, on);
}

void LandDetail::SetPointLightColour(uint32_t colour)
{
    if (m_LandscapePointLight != kNoLandPointLight)
        GetLandPresentation()->SetPointLightColour(m_LandscapePointLight, colour);
}

// Each match up to the wanted one overwrites the last. With 2 wanted and three matches, the second
// one's position and orientation remain; with a single match, the first one's do. Wanting 0 only
// counts.
void LandDetail::MatchSearch(const char* name)
{
    if (name == nullptr || std::strcmp(m_Name.c_str(), name) != 0)
        return;
    ++gSearchMatches;
    if (gSearchMatches <= gSearchWanted) {
        (void)ZNSetDataVector("Detail.Position", m_Position);
        (void)ZNSetDataVector("Detail.Orientation", m_Orientation);
    }
}

void BeginDetailSearch(uint32_t wantedMatch)
{
    gSearchMatches = 0;
    gSearchWanted = wantedMatch;
}

uint32_t GetDetailSearchMatches()
{
    return gSearchMatches;
}
