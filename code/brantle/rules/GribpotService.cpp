/*
 * Turns the modes on three reels into changes of shared game data: the mode's switch in the
 * "GribPot" record where it has one, and for some modes also Grib flags, tunables, a weapon record
 * or a broadcast. Initialisation registers for three messages and resets the record; the set-up
 * message then applies the reels, and turn starts and ends scale and restore one weapon. Because
 * weapon records are shared, the original values stay here until they are put back. The static
 * queries need no service, as they read the data, the mode table or a file-wide flag.
 */
#include "code/brantle/rules/GribpotService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/rules/GribpotModes.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cstdio>

ZEF_IMPLEMENT_CLASS(GribpotService, Service)

namespace {

// The instance constructed last; it is not owned here.
GribpotService* gGribpot = nullptr;
// Kept outside the class so that the static query has an answer even with no service.
bool gBlimpAvailable = true;

// These values index both the message names below and m_Interests, so the three must keep the same
// order.
enum GribpotServiceHandled
{
    kSetupModes,
    kGribpotTurnStarted,
    kGribpotTurnEnded,
    kGribpotHandledCount
};

MessageNameHandle sGribpotServiceHandled[kGribpotHandledCount] = {
    {"Gribpot.SetupModes", MessageNameHandle::kStatic},
    {"GameLogic.Turn.Started", MessageNameHandle::kStatic},
    {"GameLogic.Turn.Ended", MessageNameHandle::kStatic},
};

MessageNameHandle sTweaksUpdated("Tweaks.Updated", MessageNameHandle::kStatic);
MessageNameHandle sCameraDisable("Camera.Disable", MessageNameHandle::kStatic);
// The named camera the blimp mode takes away; the text outlives the broadcast.
constexpr const char kBlimpCamera[] = "Blimp";

// The slide tunables the slippy mode moves towards their slippy values.
const char* const kSlidePairs[][2] = {
    {"ZNGrib.SlideAngle_Default", "ZNGrib.SlideAngle_Slippy"},
    {"ZNGrib.StartSlideVel_Default", "ZNGrib.StartSlideVel_Slippy"},
    {"ZNGrib.StopSlideVel_Default", "ZNGrib.StopSlideVel_Slippy"},
    {"ZNGrib.SlideFriction_Default", "ZNGrib.SlideFriction_Slippy"},
};

// Draws for a super weapon stop here; the first held id is taken then. A working generator
// never gets close (the chance of missing 1000 times is below 1 in 10^12 even with one id held).
constexpr int kMostSuperWeaponDraws = 1000;
// The draw gives ids 0 to 29; the ones an inventory holds are 1 to 29.
constexpr uint32_t kSuperWeaponDrawRange = 30;
// Any of these held makes the allied group's teams draw.
constexpr uint32_t kLastSuperWeaponCandidate = 31;

// Sets the bit in each Grib record it can write and leaves the other flags alone. One write handle
// serves all slots and is closed once, after the loop.
void SetAllGribFlags(uint32_t bit)
{
    GameDataWriteHandle handle;
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot)
        if (GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle))
            grib->m_Flags |= bit;
    handle.EndEdit();
}

// The first Grib of team 0, then the next Grib of team 1, and so on, in slot order.
void SetOneGribPerTeamFlag(uint32_t bit)
{
    GameDataWriteHandle handle;
    int32_t team = 0;
    // The search for each team goes on from the slot after the last find. With teams 1, 0, 0, 1, 2
    // in slots 0 to 4, the bit goes to slots 1, 3 and 4.
    for (int32_t slot = 0; slot < kGribSlotCount && team < kTeamSlotCount; ++slot) {
        const GribDataContainer* read = ZNGetGribData(slot);
        if (read == nullptr || int32_t(read->m_TeamIndex) != team)
            continue;
        if (GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle))
            grib->m_Flags |= bit;
        ++team;
    }
    handle.EndEdit();
}

void SetRopingArtillery()
{
    GameDataWriteHandle handle;
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        if (GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle)) {
            grib->m_ArtilleryMode = true;
            grib->m_AllowJetpack = 0;
        }
    }
    handle.EndEdit();
}

void ApplyDeathTouch()
{
    ZefPtr<XDataResource> resource;
    if (ZefFailed(ZNGetDataResource(ZnWeaponName(kWeaponProd), &resource)))
        return;
    DataResourceEdit edit;
    XContainer* record = resource->BeginEdit(&edit);
    // The resource was found by name alone, so its class is checked before the cast.
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&MeleeWeaponPropertiesContainer::sClass))
        return;
    auto* prod = static_cast<MeleeWeaponPropertiesContainer*>(record);
    prod->m_InstantKill = true;
    prod->m_GribCollisionFX = "ZNP_Wep_DimMak";
}

// The damage and crater fields of a weapon record that has them, else null.
bool FindDamageFields(XContainer* record, float** damage, float** radius)
{
    // The three weapon classes each declare these fields themselves, hence a branch for each. The
    // results point into the record and must be used before the caller's edit ends; on false they
    // are left untouched.
    const ZefClass* cls = record != nullptr ? record->GetClass() : nullptr;
    if (cls == nullptr)
        return false;
    if (cls->IsDerivedFrom(&PayloadWeaponPropertiesContainer::sClass)) {
        auto* weapon = static_cast<PayloadWeaponPropertiesContainer*>(record);
        *damage = &weapon->m_GribDamageMagnitude;
        *radius = &weapon->m_LandDamageRadius;
        return true;
    }
    if (cls->IsDerivedFrom(&GunWeaponPropertiesContainer::sClass)) {
        auto* weapon = static_cast<GunWeaponPropertiesContainer*>(record);
        *damage = &weapon->m_GribDamageMagnitude;
        *radius = &weapon->m_LandDamageRadius;
        return true;
    }
    if (cls->IsDerivedFrom(&MeleeWeaponPropertiesContainer::sClass)) {
        auto* weapon = static_cast<MeleeWeaponPropertiesContainer*>(record);
        *damage = &weapon->m_GribDamageMagnitude;
        *radius = &weapon->m_LandDamageRadius;
        return true;
    }
    return false;
}

const char* FilledTemplate(uint32_t index, const char* kind)
{
    const char* form = GetGribpotModeTemplate(index);
    if (form == nullptr)
        return "";
    // Index 19 with "GPotName" makes "FETXT.GPotName.Slippy". The longest name the table gives
    // with the two kinds used here has 28 characters, well within the buffer.
    char textName[64];
    std::snprintf(textName, sizeof(textName), form, kind);
    const char* text = "";
    (void)ZNGetDataString(textName, &text);
    return text;
}

} // namespace

GribpotService::GribpotService()
{
    gGribpot = this;
}

GribpotService::~GribpotService()
{
    // Destroying an older service must not clear the pointer to a newer one.
    if (gGribpot == this)
        gGribpot = nullptr;
}

GribpotService* GribpotService::Get()
{
    return gGribpot;
}

int32_t GribpotService::Update(uint32_t)
{
    return -1;
}

ZefResult GribpotService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // Clean-up can come in the middle of a turn; without this the weapon record would stay
        // scaled after the service is gone.
        RestoreSuperWeapon();
        gBlimpAvailable = true;
        for (MessageInterestHolder& interest : m_Interests)
            interest.Reset();
        m_GribPot.Reset();
    } else if ((id & kMsgRegisteredBit) != 0) {
        if (ZefIsMessage(id, sGribpotServiceHandled[kSetupModes])) {
            ApplyReels();
        } else if (ZefIsMessage(id, sGribpotServiceHandled[kGribpotTurnStarted])) {
            // Scaling reads the active Grib, so it belongs to the start of the turn. The gravity
            // is written again each turn, so a change made to the multiplier since then does not
            // last.
            ScaleSuperWeapon();
            ApplyPermanentGravity();
        } else if (ZefIsMessage(id, sGribpotServiceHandled[kGribpotTurnEnded])) {
            RestoreSuperWeapon();
        }
    }
    // Clean-up and the registered messages go on to the base class as well; initialise returned
    // earlier because it had already called it.
    return Service::HandleMessage(message);
}

void GribpotService::StartUp()
{
    if (MessageRegistrationService* registry = MessageRegistrationService::Get()) {
        for (int i = 0; i < kGribpotHandledCount; ++i) {
            const int16_t messageId = sGribpotServiceHandled[i].GetId(true);
            // A name without an id is passed over, and its interest holder stays empty.
            if (messageId == -1)
                continue;
            const uint16_t interest = uint16_t(messageId);
            // the registry reports a refusal (no interests left) itself
            (void)registry->RegisterInterest(this, &interest, &m_Interests[i]);
        }
    }
    // Without the record the service stays registered, but the reels, the weapon scaling and the
    // gravity all do nothing.
    if (ZefFailed(ZNGetDataResource("GribPot", &m_GribPot)))
        return;
    {
        DataResourceEdit edit;
        XContainer* record = m_GribPot->BeginEdit(&edit);
        if (record == nullptr || !record->GetClass()->IsDerivedFrom(&GribPotContainer::sClass)) {
            ZefReportError("GribpotService: 'GribPot' holds no Gribpot record\n");
            m_GribPot.Reset();
            return;
        }
        auto* gribPot = static_cast<GribPotContainer*>(record);
        // The new object supplies the default of each field. The four scales are copied into it
        // first, so that copying it back resets the switches but keeps the tuning: a super scale
        // of 2 is still 2 afterwards.
        ZefPtr<GribPotContainer> fresh(static_cast<GribPotContainer*>(GribPotContainer::sClass.CreateInstance()));
        fresh->m_StickyModeScale = gribPot->m_StickyModeScale;
        fresh->m_SlippyModeScale = gribPot->m_SlippyModeScale;
        fresh->m_FallingScale = gribPot->m_FallingScale;
        fresh->m_SuperScale = gribPot->m_SuperScale;
        if (ZefFailed(XContainer::CopyFields(gribPot, fresh.Get())))
            ZefReportError("GribpotService: the Gribpot record could not be reset whole\n");
    }
    gBlimpAvailable = true;
    GameDataWriteHandle handle;
    // Forgets earlier draws; ScaleSuperWeapon passes over a team whose weapon is undefined.
    for (int32_t team = 0; team < kTeamSlotCount; ++team)
        if (TeamDataContainer* data = ZNGetTeamDataForWrite(team, &handle))
            data->m_GribpotSuperWeapon = kWeaponUndefined;
    handle.EndEdit();
}

// Reads without opening an edit and checks the class on each call. Null before the record is found
// at start-up and after clean-up.
GribPotContainer* GribpotService::GetRecord() const
{
    XContainer* record = m_GribPot ? m_GribPot->GetContainer() : nullptr;
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&GribPotContainer::sClass))
        return nullptr;
    return static_cast<GribPotContainer*>(record);
}

uint32_t GribpotService::GetReel(int reel)
{
    // Reels count from 0 here but from 1 in the front end's names, so reel 0 reads
    // "FE.Gribpot.Reel1".
    if (reel < 0 || reel > 2)
        return kGribpotNothing;
    uint32_t mode = GetAppData()->GribpotReels[reel];
    // The application data wins unless it says "Nothing"; only then is the front end asked, and a
    // failed read leaves "Nothing". The number is not checked here: -1 turns into 4294967295,
    // which ApplyReels refuses.
    if (mode == kGribpotNothing) {
        char name[32];
        std::snprintf(name, sizeof(name), "FE.Gribpot.Reel%d", reel + 1);
        int32_t frontEnd = 0;
        if (ZefSucceeded(ZNGetDataInt(name, &frontEnd)))
            mode = uint32_t(frontEnd);
    }
    return mode;
}

void GribpotService::ApplyReels()
{
    if (!m_GribPot)
        return;
    DataResourceEdit edit;
    XContainer* record = m_GribPot->BeginEdit(&edit);
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&GribPotContainer::sClass))
        return;
    (void)ZNSetDataFloat("Grib.VelocityScale", 1.0f);
    // The velocity scale has just gone back to 1, so no earlier setting lingers. Reels apply in
    // order and the later one wins where two write the same value: quick walk on the first and
    // jump only on the third leave a scale of 0.
    for (int reel = 0; reel < 3; ++reel) {
        const uint32_t mode = GetReel(reel);
        if (mode < kGribpotNothing || mode > kGribpotLastMode) {
            ZefReportErrorF("GribpotService: reel %d holds no mode (%u); it is left empty\n", reel + 1, mode);
            continue;
        }
        ApplyMode(static_cast<GribPotContainer*>(record), mode);
    }
}

void GribpotService::ApplyMode(GribPotContainer* record, uint32_t mode)
{
    // Must come before the cases below, because ApplyPermanentGravity tests this switch through
    // the record and does nothing while it is off.
    if (bool* on = GetGribpotModeSwitch(record, mode))
        *on = true;
    switch (mode) {
    case kGribpotGribsOnlyDrown:
        SetAllGribFlags(kGribInvulnerable);
        break;
    case kGribpotSlippyMode:
        BlendSlippy(record->m_SlippyModeScale);
        break;
    case kGribpotPermanentGravity:
        ApplyPermanentGravity();
        break;
    case kGribpotDisableFlips:
        SetAllGribFlags(kGribNoFlips);
        break;
    case kGribpotRopingArtilleryGribs:
        SetRopingArtillery();
        break;
    case kGribpotPermanentQuickWalk:
        (void)ZNSetDataFloat("Grib.VelocityScale", 2.0f);
        break;
    case kGribpotDisableBlimp:
        // The computer players read the flag; the camera manager takes the blimp camera away by
        // one more disable, so neither the view key nor a camera switch reaches it.
        gBlimpAvailable = false;
        ZNBroadcastMessage<PointerMessage>(sCameraDisable, reinterpret_cast<uintptr_t>(kBlimpCamera));
        break;
    case kGribpotSpawnMineEveryTurn:
        (void)ZNSetDataInt("Land.Indestructable", 1);
        break;
    case kGribpotDeathTouch:
        ApplyDeathTouch();
        break;
    case kGribpotVampireMode:
        SetOneGribPerTeamFlag(kGribVampire);
        break;
    case kGribpotVitalGrib:
        SetOneGribPerTeamFlag(kGribVital);
        break;
    case kGribpotSecretSuperWeapons:
        DrawSuperWeapons();
        break;
    case kGribpotGribsJumpOnly:
        (void)ZNSetDataFloat("Grib.VelocityScale", 0.0f);
        break;
    // The remaining modes need no more than their switch, and "Nothing" has not even that.
    default:
        break;
    }
}

// Moves each tunable along a straight line: a scale of 0 keeps the default and 1 gives the slippy
// value. A default of 40 and a slippy value of 20 at scale 0.5 give 30, written over the default
// tunable itself.
void GribpotService::BlendSlippy(float scale)
{
    for (const auto& pair : kSlidePairs) {
        float normal = 0.0f, slippy = 0.0f;
        // A pair with either value missing is left as it is; the others still blend.
        if (ZefFailed(ZNGetDataFloat(pair[0], &normal)) || ZefFailed(ZNGetDataFloat(pair[1], &slippy)))
            continue;
        (void)ZNSetDataFloat(pair[0], normal + (slippy - normal) * scale);
    }
    // Sent once after the loop, so listeners that read the tunables again find them all moved.
    ZNBroadcastMessage<TaskMessage>(sTweaksUpdated);
}

void GribpotService::DrawSuperWeapons()
{
    GameDataWriteHandle handle;
    for (int32_t team = 0; team < kTeamSlotCount; ++team) {
        const TeamDataContainer* data = ZNGetTeamData(team);
        if (data == nullptr)
            continue;
        const WeaponInventory* held = ZNGetAllianceInventory(int32_t(data->m_AlliedGroup));
        if (held == nullptr)
            continue;
        // The lowest held id is both the test for holding any candidate and the fallback if no
        // draw hits.
        uint32_t first = 0;
        for (uint32_t id = 1; id <= kLastSuperWeaponCandidate && first == 0; ++id)
            if (held->GetAmount(id) != 0)
                first = id;
        if (first == 0)
            continue;
        uint32_t drawn = 0;
        for (int draw = 0; draw < kMostSuperWeaponDraws && drawn == 0; ++draw) {
            // Draws again until an id is held: with only 5 and 12 held, everything else is thrown
            // away. Each try advances the logic generator, so peers need the same teams and
            // inventories in the same order to stay in step.
            const uint32_t id = ZefLogicRandom() % kSuperWeaponDrawRange;
            if (held->GetAmount(id) != 0)
                drawn = id;
        }
        // Allied teams share the inventory but draw separately, so they can end up with different
        // weapons.
        if (TeamDataContainer* write = ZNGetTeamDataForWrite(team, &handle))
            write->m_GribpotSuperWeapon = WeaponNameEnum(drawn != 0 ? drawn : first);
    }
    handle.EndEdit();
}

void GribpotService::ScaleSuperWeapon()
{
    // A turn start without an end puts the last turn's record back first.
    RestoreSuperWeapon();
    const GribPotContainer* gribPot = GetRecord();
    if (gribPot == nullptr || !gribPot->m_SecretSuperWeapons)
        return;
    // Stays -1 when the read fails, and the range check then ends the call.
    int32_t active = -1;
    (void)ZNGetDataInt("ActiveGribIndex", &active);
    if (active < 0 || active >= kGribSlotCount)
        return;
    const GribDataContainer* grib = ZNGetGribData(active);
    const TeamDataContainer* team = grib != nullptr ? ZNGetTeamData(int32_t(grib->m_TeamIndex)) : nullptr;
    if (team == nullptr)
        return;
    const uint32_t weapon = team->m_GribpotSuperWeapon;
    if (weapon == kWeaponUndefined || ZnWeaponName(weapon) == nullptr)
        return;
    ZefPtr<XDataResource> resource;
    if (ZefFailed(ZNGetDataResource(ZnWeaponName(weapon), &resource)))
        return;
    DataResourceEdit edit;
    float* damage = nullptr;
    float* radius = nullptr;
    // A weapon record of another class has no such fields; nothing has been saved or changed at
    // this point.
    if (!FindDamageFields(resource->BeginEdit(&edit), &damage, &radius))
        return;
    // Saved before scaling and later written back as they were, which avoids rounding and works
    // even for a scale of 0. Damage 50 and radius 20 at scale 1.5 become 75 and 30, then return to
    // 50 and 20.
    m_SavedDamage = *damage;
    m_SavedRadius = *radius;
    *damage *= gribPot->m_SuperScale;
    *radius *= gribPot->m_SuperScale;
    // Set last, since a non-null m_SuperWeapon tells RestoreSuperWeapon that the saved values are
    // valid.
    m_SuperWeapon = resource;
}

void GribpotService::RestoreSuperWeapon()
{
    if (!m_SuperWeapon)
        return;
    // The member is cleared before the work, so one save is put back at most once and a second
    // call does nothing. The local reference keeps the resource alive until the edit, declared
    // after it, has gone.
    ZefPtr<XDataResource> resource = m_SuperWeapon;
    m_SuperWeapon.Reset();
    DataResourceEdit edit;
    float* damage = nullptr;
    float* radius = nullptr;
    if (!FindDamageFields(resource->BeginEdit(&edit), &damage, &radius))
        return;
    *damage = m_SavedDamage;
    *radius = m_SavedRadius;
}

void GribpotService::ApplyPermanentGravity()
{
    const GribPotContainer* gribPot = GetRecord();
    if (gribPot == nullptr || !gribPot->m_PermanentGravity)
        return;
    // Without the tunable the multiplier becomes 1.
    float gravity = 1.0f;
    if (ZefFailed(ZNGetDataFloat("Low.Gravity.OnValue", &gravity)))
        gravity = 1.0f;
    (void)ZNSetDataFloat("Low.Gravity.Multiplier", gravity);
}

const char* GribpotService::GetModeName(uint32_t mode)
{
    return GetGribpotModeKey(mode);
}

// Accepts index 0, the empty reel, for which GetModeName gives null.
const char* GribpotService::GetModeDisplayName(uint32_t index)
{
    return FilledTemplate(index, "GPotName");
}

const char* GribpotService::GetModeHelpText(uint32_t index)
{
    return FilledTemplate(index, "GPotHelp");
}

// Fetches the record by name and not through the service. The scale is written only when the
// result is true, and a null pointer may be passed to ask just whether the mode is on.
bool GribpotService::GetSuperWeaponScale(float* scale)
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GribPot", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GribPotContainer::sClass))
        return false;
    const auto* gribPot = static_cast<const GribPotContainer*>(record);
    if (!gribPot->m_SecretSuperWeapons)
        return false;
    if (scale != nullptr)
        *scale = gribPot->m_SuperScale;
    return true;
}

// False from the moment the blimp mode is applied until clean-up or the next completed start-up.
bool GribpotService::IsBlimpAvailable()
{
    return gBlimpAvailable;
}
