/*
 * Reads and edits the match set-up's four team slots by index, although the record stores each
 * slot's fields as separately named members. Tables of member pointers turn a slot index into the
 * right member, and the public slot accessors check the index first. Slot access does not look at
 * m_NumberOfTeams, while searching, removing and choosing first Gribs work on that count capped at
 * four. Filling or clearing a slot leaves the count alone, so a filled slot is found by name only
 * once the count covers it.
 */
#include "code/brantle/data/setup/GameInitData.h"

#include "code/brantle/data/setup/StoredTeamData.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cstring>

ZN_IMPLEMENT_RECORD(GameInitData, XContainer, ZN_GAME_INIT_DATA_FIELDS)

namespace {

// The member of one team field in each slot, slot 0 first.
#define ZN_SLOT_MEMBERS(Name)                                                                                          \
    {                                                                                                                  \
        &GameInitData::m_T1_##Name, &GameInitData::m_T2_##Name, &GameInitData::m_T3_##Name, &GameInitData::m_T4_##Name \
    }

// Each table is indexed by slot, so kName[2] is &GameInitData::m_T3_Name. The subscript binds
// tighter than ->*, which is why this->*kName[slot] needs no parentheses. A team field added to
// the record needs a table here and a copy in MoveTeamDown, or it stays behind when its team
// changes slot.
constexpr XString GameInitData::*kName[] = ZN_SLOT_MEMBERS(Name);
constexpr XString GameInitData::*kPlayer[] = ZN_SLOT_MEMBERS(Player);
constexpr uint32_t GameInitData::*kNumOfGribs[] = ZN_SLOT_MEMBERS(NumOfGribs);
constexpr XString GameInitData::*kW1Name[] = ZN_SLOT_MEMBERS(W1_Name);
constexpr XString GameInitData::*kW2Name[] = ZN_SLOT_MEMBERS(W2_Name);
constexpr XString GameInitData::*kW3Name[] = ZN_SLOT_MEMBERS(W3_Name);
constexpr XString GameInitData::*kW4Name[] = ZN_SLOT_MEMBERS(W4_Name);
constexpr XString GameInitData::*kW5Name[] = ZN_SLOT_MEMBERS(W5_Name);
constexpr XString GameInitData::*kW6Name[] = ZN_SLOT_MEMBERS(W6_Name);
constexpr int32_t GameInitData::*kSkill[] = ZN_SLOT_MEMBERS(Skill);
constexpr int32_t GameInitData::*kGrave[] = ZN_SLOT_MEMBERS(Grave);
constexpr int32_t GameInitData::*kSWeapon[] = ZN_SLOT_MEMBERS(SWeapon);
constexpr XString GameInitData::*kFlag[] = ZN_SLOT_MEMBERS(Flag);
constexpr XString GameInitData::*kSpeech[] = ZN_SLOT_MEMBERS(Speech);
constexpr bool GameInitData::*kIsLocal[] = ZN_SLOT_MEMBERS(IsLocal);
constexpr uint32_t GameInitData::*kAlliedGroup[] = ZN_SLOT_MEMBERS(AlliedGroup);
constexpr int32_t GameInitData::*kFirstGrib[] = ZN_SLOT_MEMBERS(FirstGrib);
constexpr int32_t GameInitData::*kHandicap[] = ZN_SLOT_MEMBERS(Handicap);
constexpr XString GameInitData::*kHat[] = ZN_SLOT_MEMBERS(HatAttachment);
constexpr XString GameInitData::*kGloves[] = ZN_SLOT_MEMBERS(GlovesAttachment);
constexpr XString GameInitData::*kGlasses[] = ZN_SLOT_MEMBERS(GlassesAttachment);
constexpr XString GameInitData::*kTash[] = ZN_SLOT_MEMBERS(TashAttachment);
constexpr ZnRecordRef<StoreWeaponFactory> GameInitData::*kCustomWeapon[] = ZN_SLOT_MEMBERS(CustomWeapon);
constexpr bool GameInitData::*kInvertY[] = ZN_SLOT_MEMBERS(InvertY);
constexpr bool GameInitData::*kInvertX[] = ZN_SLOT_MEMBERS(InvertX);
constexpr bool GameInitData::*kInvertYFP[] = ZN_SLOT_MEMBERS(InvertYFP);

#undef ZN_SLOT_MEMBERS

// Indexed by Grib first and slot second: kGribNames[2][0] is m_T1_W3_Name.
XString GameInitData::*const* const kGribNames[] = {kW1Name, kW2Name, kW3Name, kW4Name, kW5Name, kW6Name};

// Getters return references to this text for a bad slot, so it must outlive the call; a local
// empty string would dangle.
const XString kNoText;

// The index is unsigned, so a caller's -1 arrives as a huge value and is refused by the one
// comparison. It tests that the slot exists, not that a team is using it.
bool InSlots(uint32_t slot)
{
    return slot < GameInitData::kTeamSlots;
}

} // namespace

// The reference is to the field itself, so after RemoveTeam it can show the name of the team that
// moved into the slot.
const XString& GameInitData::GetTeamName(uint32_t slot) const
{
    return InSlots(slot) ? this->*kName[slot] : kNoText;
}

const XString& GameInitData::GetTeamPlayer(uint32_t slot) const
{
    return InSlots(slot) ? this->*kPlayer[slot] : kNoText;
}

bool GameInitData::GetTeamIsLocal(uint32_t slot) const
{
    return InSlots(slot) && this->*kIsLocal[slot];
}

// A result of 0 can be a real group or a slot out of range; the caller cannot tell them apart.
uint32_t GameInitData::GetTeamAlliedGroup(uint32_t slot) const
{
    return InSlots(slot) ? this->*kAlliedGroup[slot] : 0;
}

void GameInitData::SetTeamAlliedGroup(uint32_t slot, uint32_t group)
{
    if (InSlots(slot))
        this->*kAlliedGroup[slot] = group;
}

int32_t GameInitData::GetTeamHandicap(uint32_t slot) const
{
    return InSlots(slot) ? this->*kHandicap[slot] : 0;
}

void GameInitData::SetTeamHandicap(uint32_t slot, int32_t handicap)
{
    if (InSlots(slot))
        this->*kHandicap[slot] = handicap;
}

uint32_t GameInitData::GetTeamNumOfGribs(uint32_t slot) const
{
    return InSlots(slot) ? this->*kNumOfGribs[slot] : 0;
}

void GameInitData::SetTeamNumOfGribs(uint32_t slot, uint32_t count)
{
    if (InSlots(slot))
        this->*kNumOfGribs[slot] = count;
}

void GameInitData::SetTeamInvertY(uint32_t slot, bool invert)
{
    if (InSlots(slot))
        this->*kInvertY[slot] = invert;
}

void GameInitData::SetTeamInvertX(uint32_t slot, bool invert)
{
    if (InSlots(slot))
        this->*kInvertX[slot] = invert;
}

void GameInitData::SetTeamInvertYFP(uint32_t slot, bool invert)
{
    if (InSlots(slot))
        this->*kInvertYFP[slot] = invert;
}

// The pointer leads into the record, so writing through it renames the Grib. Callers that have
// already checked both indices dereference it without a null test.
XString* GameInitData::GetTeamGribName(uint32_t slot, uint32_t grib)
{
    if (!InSlots(slot) || grib >= kGribsPerTeam)
        return nullptr;
    return &(this->*kGribNames[grib][slot]);
}

ZefResult GameInitData::FindTeamByName(const char* name, uint32_t* slot) const
{
    if (name == nullptr)
        return S_FALSE;
    // A stored count above the slots (a bad bank or peer) still looks only at the four slots.
    uint32_t inUse = m_NumberOfTeams < kTeamSlots ? m_NumberOfTeams : kTeamSlots;
    // With duplicate names the lowest slot wins here, whereas PutStoredTeam takes the highest: for
    // A, B, A this finds slot 0 and that one fills slot 2.
    for (uint32_t i = 0; i < inUse; ++i) {
        if (std::strcmp((this->*kName[i]).GetText(), name) == 0) {
            // The slot is optional, for callers that only ask whether the name is present, and is
            // left untouched when nothing matches.
            if (slot != nullptr)
                *slot = i;
            return S_OK;
        }
    }
    return S_FALSE;
}

// Copies rather than swaps, so the source slot keeps its values until something overwrites them.
// Neither index is checked here; both must be below kTeamSlots, which the loop in RemoveTeam
// ensures.
void GameInitData::MoveTeamDown(uint32_t from, uint32_t to)
{
    this->*kName[to] = this->*kName[from];
    this->*kFlag[to] = this->*kFlag[from];
    this->*kGrave[to] = this->*kGrave[from];
    this->*kSkill[to] = this->*kSkill[from];
    this->*kSpeech[to] = this->*kSpeech[from];
    this->*kSWeapon[to] = this->*kSWeapon[from];
    this->*kHandicap[to] = this->*kHandicap[from];
    this->*kNumOfGribs[to] = this->*kNumOfGribs[from];
    for (uint32_t grib = 0; grib < kGribsPerTeam; ++grib)
        *GetTeamGribName(to, grib) = *GetTeamGribName(from, grib);
    this->*kAlliedGroup[to] = this->*kAlliedGroup[from];
    this->*kPlayer[to] = this->*kPlayer[from];
    this->*kIsLocal[to] = this->*kIsLocal[from];
    this->*kHat[to] = this->*kHat[from];
    this->*kGloves[to] = this->*kGloves[from];
    this->*kGlasses[to] = this->*kGlasses[from];
    this->*kTash[to] = this->*kTash[from];
    this->*kFirstGrib[to] = this->*kFirstGrib[from];
    // The weapon parts move; the receiving slot keeps its own stored-weapon record (and gets one
    // when it has none, so the moving team's weapon is not lost).
    StoreWeaponFactory* source = (this->*kCustomWeapon[from]).Get();
    // Handing over the reference instead would leave both slots on one record, and changing the
    // weapon of one would then change the other.
    StoreWeaponFactory* target = (this->*kCustomWeapon[to]).Get();
    if (target == nullptr && source != nullptr) {
        target = static_cast<StoreWeaponFactory*>(StoreWeaponFactory::sClass.CreateInstance());
        (this->*kCustomWeapon[to]).Set(target);
    }
    if (target != nullptr) {
        // With no source record the parts are set to null, so the arriving team does not inherit
        // the weapon of the team it replaces.
        target->SetWeapon(source != nullptr ? source->GetWeapon() : nullptr);
        target->SetCluster(source != nullptr ? source->GetCluster() : nullptr);
    }
}

// Removing slot 1 of three teams copies slot 2 to 1 and slot 3 to 2, and the count becomes 2.
ZefResult GameInitData::RemoveTeam(uint32_t slot, bool alliesAllowed)
{
    uint32_t inUse = m_NumberOfTeams < kTeamSlots ? m_NumberOfTeams : kTeamSlots;
    if (slot >= inUse)
        return E_INVALIDARG;
    // The copy must run upwards, each slot being read before it is overwritten. Running down from
    // the end would spread the last slot's team over the others. For slot 3 the loop does nothing
    // and only the resets below apply.
    for (uint32_t to = slot; to + 1 < kTeamSlots; ++to) {
        MoveTeamDown(to + 1, to);
        if (!alliesAllowed)
            this->*kAlliedGroup[to] = to;
    }
    m_T4_NumOfGribs = 0;
    // With -1 here, ChooseFirstGribs draws afresh for the next team in this slot instead of
    // continuing the old rotation.
    m_T4_FirstGrib = -1;
    // The check above guarantees inUse is at least 1, so this cannot wrap. A stored count of 7 is
    // treated as 4 and becomes 3.
    m_NumberOfTeams = inUse - 1;
    m_AllyToStart = -1;
    m_AllyTeam0 = -1;
    m_AllyTeam1 = -1;
    m_AllyTeam2 = -1;
    m_AllyTeam3 = -1;
    return S_OK;
}

ZefResult GameInitData::PutStoredTeam(const StoredTeamData& team, uint32_t alliedGroup, uint32_t numOfGribs,
                                      int32_t handicap)
{
    uint32_t inUse = m_NumberOfTeams < kTeamSlots ? m_NumberOfTeams : kTeamSlots;
    // The test comes before the decrement, so the unsigned index runs from inUse - 1 to 0 and a
    // count of 0 gives no pass.
    for (uint32_t i = inUse; i-- > 0;) {
        if (!((this->*kName[i]) == team.m_TeamName))
            continue;
        this->*kSkill[i] = team.m_Skill;
        this->*kGrave[i] = team.m_Grave;
        this->*kSWeapon[i] = team.m_SWeapon;
        this->*kFlag[i] = team.m_Flag;
        this->*kSpeech[i] = team.m_Speech;
        this->*kPlayer[i] = team.m_Player;
        this->*kHat[i] = team.m_Hat;
        this->*kGloves[i] = team.m_Gloves;
        this->*kGlasses[i] = team.m_Glasses;
        this->*kTash[i] = team.m_Tash;
        this->*kAlliedGroup[i] = alliedGroup;
        this->*kNumOfGribs[i] = numOfGribs;
        this->*kHandicap[i] = handicap;
        // Only the one matching slot is updated. Its Grib names, local flag, first Grib and custom
        // weapon keep their values.
        return S_OK;
    }
    return S_FALSE;
}

void GameInitData::FillTeamSlot(uint32_t slot, const StoredTeamData& team, int32_t specialWeapon, uint32_t numOfGribs,
                                uint32_t alliedGroup, bool isLocal)
{
    if (!InSlots(slot))
        return;
    this->*kName[slot] = team.m_TeamName;
    this->*kFlag[slot] = team.m_Flag;
    this->*kGrave[slot] = team.m_Grave;
    this->*kSkill[slot] = team.m_Skill;
    this->*kSpeech[slot] = team.m_Speech;
    // This comes from the argument, not from team.m_SWeapon as in PutStoredTeam.
    this->*kSWeapon[slot] = specialWeapon;
    this->*kNumOfGribs[slot] = numOfGribs;
    this->*kPlayer[slot] = team.m_Player;
    this->*kHat[slot] = team.m_Hat;
    this->*kGloves[slot] = team.m_Gloves;
    this->*kGlasses[slot] = team.m_Glasses;
    this->*kTash[slot] = team.m_Tash;
    this->*kHandicap[slot] = 0;
    // All six names are written even if the stored team has fewer, so none of the slot's previous
    // names survive; a team with four leaves the last two empty.
    for (uint32_t grib = 0; grib < kGribsPerTeam; ++grib)
        *GetTeamGribName(slot, grib) = grib < team.m_Gribs.GetCount() ? team.m_Gribs[grib] : kNoText;
    this->*kAlliedGroup[slot] = alliedGroup;
    this->*kIsLocal[slot] = isLocal;
}

void GameInitData::ClearTeamSlot(uint32_t slot)
{
    if (!InSlots(slot))
        return;
    // Each table decays to a pointer to its first entry, so field[slot] picks that slot's member
    // from each text table in turn.
    for (XString GameInitData::*const* field : {kName, kFlag, kSpeech, kPlayer, kHat, kGloves, kGlasses, kTash})
        this->*field[slot] = kNoText;
    for (uint32_t grib = 0; grib < kGribsPerTeam; ++grib)
        *GetTeamGribName(slot, grib) = kNoText;
    this->*kGrave[slot] = 0;
    this->*kSkill[slot] = 0;
    this->*kSWeapon[slot] = 0;
    this->*kNumOfGribs[slot] = 0;
    this->*kAlliedGroup[slot] = 0;
    this->*kIsLocal[slot] = false;
}

void GameInitData::SetTeamIsLocal(uint32_t slot, bool isLocal)
{
    if (InSlots(slot))
        this->*kIsLocal[slot] = isLocal;
}

StoreWeaponFactory* GameInitData::GetTeamCustomWeapon(uint32_t slot) const
{
    return InSlots(slot) ? (this->*kCustomWeapon[slot]).Get() : nullptr;
}

void GameInitData::SetTeamCustomWeapon(uint32_t slot, StoreWeaponFactory* weapon)
{
    if (InSlots(slot))
        (this->*kCustomWeapon[slot]).Set(weapon);
}

void GameInitData::ChooseFirstGribs()
{
    uint32_t inUse = m_NumberOfTeams < kTeamSlots ? m_NumberOfTeams : kTeamSlots;
    if (inUse <= 1)
        return;
    for (uint32_t slot = 0; slot < inUse; ++slot) {
        // A count of 0 must be skipped, since the modulo below would divide by zero.
        uint32_t gribs = this->*kNumOfGribs[slot];
        if (gribs == 0)
            continue;
        int32_t& first = this->*kFirstGrib[slot];
        // The -1 case needs its own branch, because adding one to it would wrap to 0 and start
        // every team with its first Grib. Draws happen in slot order and only for teams without a
        // choice, so changing the loop order changes which team gets which number.
        uint32_t next = first == -1 ? ZefLogicRandom() : uint32_t(first) + 1;
        // With four Gribs, a last first Grib of 3 gives 4 % 4 = 0. The modulo also brings an index
        // back in range after the team shrank: 5 with four Gribs gives 6 % 4 = 2.
        first = int32_t(next % gribs);
    }
}
