/*
 * Works out which awards the stored figures have earned and passes the new ones to the front end
 * through named data values. Start-up adds two storages as children; IsEarned reads team totals
 * from one and single turns from the other. Present marks, unlocks, lists and pays for what is
 * newly earned. ShowAward later reads the same two lists by row, so an award's name and summary
 * must stay on the same row number. m_ShowIndex holds the place in that walk and returns to 0 when
 * it ends.
 */
#include "code/brantle/rules/AwardsPresentationService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/frontend/ZNFE_AwardLists.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/stats/TeamAwardsContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/rules/FormatAwardNumber.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/PersistStatsStorage.h"
#include "code/brantle/rules/ShotStatsStorage.h"
#include "code/brantle/rules/StatsCollectorService.h"
#include "code/brantle/rules/ZNAddShopCoins.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

ZEF_IMPLEMENT_CLASS(AwardsPresentationService, Service)

namespace {

AwardsPresentationService* gAwards = nullptr;

// The service listens for the first two messages and sends the last two when the walk ends.
MessageNameHandle sShowNext("Awards.ShowNext", MessageNameHandle::kStatic);
MessageNameHandle sShowFirst("Awards.ShowFirst", MessageNameHandle::kStatic);
MessageNameHandle sPreviousMenu("FE.PreviousMenu", MessageNameHandle::kStatic);
MessageNameHandle sSetupData("ZNMsg.SetupData", MessageNameHandle::kStatic);

// The command text outlives the broadcast.
constexpr const char kClearStats[] = "ClearStats";

using Stat = StatsCollectorService::StatsValueIndex;

// Returns a copy, so the text does not depend on the data value staying unchanged. A missing value
// and a null text both give an empty string.
std::string AwardsPresentationServiceDataText(const char* valueName)
{
    const char* text = nullptr;
    if (ZefFailed(ZNGetDataString(valueName, &text)) || text == nullptr)
        return {};
    return text;
}

// Opens the named value for editing and returns its record as the wanted type, or null when the
// value is missing or holds another class. The edit belongs to the caller's guard, so the record
// is to be used while that guard is alive.
template <class Record> Record* EditRecord(const char* valueName, DataResourceEdit* guard)
{
    ZefPtr<XDataResource> value;
    if (ZefFailed(ZNGetDataResource(valueName, &value)) || !value)
        return nullptr;
    XContainer* record = value->BeginEdit(guard);
    // The class test is what makes the static_cast below valid.
    if (record == nullptr || record->GetClass() == nullptr || !record->GetClass()->IsDerivedFrom(&Record::sClass))
        return nullptr;
    return static_cast<Record*>(record);
}

// Appends a row of one text-table cell to the list; the cell, or null.
ZNFE_StringTableColumns* AppendRow(ZNFE_ListBoxContents* list, const std::string& text)
{
    if (list == nullptr)
        return nullptr;
    ZefPtr<ZNFE_ListBoxRows> row(static_cast<ZNFE_ListBoxRows*>(ZNFE_ListBoxRows::sClass.CreateInstance()));
    ZefPtr<ZNFE_StringTableColumns> cell(
        static_cast<ZNFE_StringTableColumns*>(ZNFE_StringTableColumns::sClass.CreateInstance()));
    if (!row || !cell)
        return nullptr;
    // The cell is filled and put in its row before the row joins the list, so a failure on the way
    // leaves no half-built row in the list.
    cell->m_Text = text.c_str();
    if (ZefFailed(row->m_Columns.Append(cell.Get())) || ZefFailed(list->m_Rows.Append(row.Get())))
        return nullptr;
    // Returned without ownership: the row in the list keeps the cell, and the caller may still set
    // its other fields.
    return cell.Get();
}

// A null list, a row past the end, a row without cells and a cell of another class all give null,
// so callers need one test.
const ZNFE_StringColumns* FirstCell(ZNFE_ListBoxContents* list, uint32_t row)
{
    ZNFE_ListBoxRows* rows = list != nullptr && row < list->m_Rows.GetCount() ? list->m_Rows[row] : nullptr;
    ZNFE_Columns* cell = rows != nullptr && rows->m_Columns.GetCount() != 0 ? rows->m_Columns[0] : nullptr;
    if (cell == nullptr || cell->GetClass() == nullptr || !cell->GetClass()->IsDerivedFrom(&ZNFE_StringColumns::sClass))
        return nullptr;
    return static_cast<const ZNFE_StringColumns*>(cell);
}

} // namespace

AwardsPresentationService::AwardsPresentationService()
{
    gAwards = this;
}

AwardsPresentationService::~AwardsPresentationService()
{
    if (gAwards == this)
        gAwards = nullptr;
}

AwardsPresentationService* AwardsPresentationService::Get()
{
    return gAwards;
}

ZefResult AwardsPresentationService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    // The base must be initialised before StartUp adds children and registers interests. The other
    // messages reach the base last, after this class has dealt with them.
    if (id == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // The storages are children and end with this service, so the plain pointers are dropped
        // before the base handles the clean-up.
        m_Persistent = nullptr;
        m_TurnRecords = nullptr;
        m_ShowNextInterest = nullptr;
        m_ShowFirstInterest = nullptr;
    } else if ((id & kMsgRegisteredBit) != 0 && ZefIsMessage(id, sShowNext)) {
        ShowNext();
    } else if ((id & kMsgRegisteredBit) != 0 && ZefIsMessage(id, sShowFirst) && m_ShowIndex == 0) {
        // Reached while the index is 0: once ShowNext has moved on, a repeated request does not
        // take the display back to the first award.
        ShowAward(0);
    }
    return Service::HandleMessage(message);
}

// Registers the two interests and creates the two storages. Each part may fail without stopping
// the others, and nothing is reported to the caller.
void AwardsPresentationService::StartUp()
{
    if (MessageRegistrationService* registry = MessageRegistrationService::Get()) {
        for (auto [handle, holder] :
             {std::pair{&sShowNext, &m_ShowNextInterest}, {&sShowFirst, &m_ShowFirstInterest}}) {
            const int16_t messageId = handle->GetId(true);
            // Here -1 means the name got no id; the other message is still tried.
            if (messageId == -1)
                continue;
            const uint16_t interest = uint16_t(messageId);
            (void)registry->RegisterInterest(this, &interest, holder); // no record free: that message goes unheard
        }
    }
    m_ShowIndex = 0;
    ZefPtr<PersistStatsStorage> persistent(
        static_cast<PersistStatsStorage*>(PersistStatsStorage::sClass.CreateInstance()));
    ZefPtr<ShotStatsStorage> turns(static_cast<ShotStatsStorage*>(ShotStatsStorage::sClass.CreateInstance()));
    // Without their data values the awards find no figures and none is earned.
    if (persistent) {
        (void)persistent->SetName("PersistStats");
        // The member is set once the storage has really become a child. Otherwise it stays null,
        // which the sums and TurnFeat treat as having no figures.
        if (ZNAddChildEntity(this, persistent.Get()) != kNoTask)
            m_Persistent = persistent.Get();
    }
    if (turns) {
        (void)turns->SetName("RoundShots");
        if (ZNAddChildEntity(this, turns.Get()) != kNoTask)
            m_TurnRecords = turns.Get();
    }
}

// Adds one figure over the saved teams played by people; a team whose lookup fails adds nothing.
// The sum is kept in 64 bits and capped, so two teams with 3,000,000,000 each give 4,294,967,295
// instead of wrapping to a small number.
uint32_t AwardsPresentationService::SavedTeamsSum(uint32_t stat) const
{
    uint64_t sum = 0;
    const uint32_t teams = GameLogicService::GetBarracksTeamCount();
    for (uint32_t i = 0; i < teams && m_Persistent != nullptr; ++i) {
        bool human = false;
        const StoredTeamData* team = GameLogicService::GetBarracksTeam(i, &human);
        uint32_t value = 0;
        if (team != nullptr && human && m_Persistent->GetTeamStatByName(&value, team->m_TeamName.c_str(), stat) == 0)
            sum += value;
    }
    return uint32_t(std::min<uint64_t>(sum, UINT32_MAX));
}

// The best single team, for figures that must not be added together: best turns of 300 and 250
// give 300, which misses a limit of 500 that their sum of 550 would pass.
uint32_t AwardsPresentationService::SavedTeamsMax(uint32_t stat) const
{
    uint32_t best = 0;
    const uint32_t teams = GameLogicService::GetBarracksTeamCount();
    for (uint32_t i = 0; i < teams && m_Persistent != nullptr; ++i) {
        bool human = false;
        const StoredTeamData* team = GameLogicService::GetBarracksTeam(i, &human);
        uint32_t value = 0;
        if (team != nullptr && human && m_Persistent->GetTeamStatByName(&value, team->m_TeamName.c_str(), stat) == 0)
            best = std::max(best, value);
    }
    return best;
}

// Looks for one record that meets every condition by itself; kills from separate records are not
// added up. With a weaponCount of 0 the weapons pointer is not read and may be null.
bool AwardsPresentationService::TurnFeat(uint32_t kills, const uint32_t* weapons, uint32_t weaponCount) const
{
    XContainer* record = nullptr;
    const GameInitData* init = nullptr;
    // The set-up data tells which teams are local. Without it, or without the turn storage, no
    // feat can be shown and the answer is false.
    if (ZefSucceeded(ZNGetDataContainer("GM.GameInitData", &record)) && record != nullptr &&
        record->GetClass() != nullptr && record->GetClass()->IsDerivedFrom(&GameInitData::sClass))
        init = static_cast<const GameInitData*>(record);
    uint32_t records = 0;
    if (init == nullptr || m_TurnRecords == nullptr || m_TurnRecords->Count(&records) != 0)
        return false;
    for (uint32_t r = 0; r < records; ++r) {
        uint32_t grib = 0, killed = 0, weapon = 0;
        // A record with an unreadable field or too few kills is passed over, and the search goes
        // on with the next.
        if (m_TurnRecords->GetValue(r, StatsCollectorService::kShotGrib, &grib) != 0 ||
            m_TurnRecords->GetValue(r, StatsCollectorService::kShotEnemiesKilled, &killed) != 0 ||
            m_TurnRecords->GetValue(r, StatsCollectorService::kShotWeapon, &weapon) != 0 || killed < kills)
            continue;
        // The index comes from a stored record, so it is checked against the slot count before it
        // is used for a lookup.
        const GribDataContainer* data = grib < uint32_t(kGribSlotCount) ? ZNGetGribData(int32_t(grib)) : nullptr;
        const uint32_t team = data != nullptr ? data->GetTeamIndex() : 0;
        const TeamDataContainer* teamData = data != nullptr ? ZNGetTeamData(int32_t(team)) : nullptr;
        // Both tests are needed: a local team may still be played by the computer.
        if (teamData == nullptr || !init->GetTeamIsLocal(team) || teamData->GetIsAIControlled())
            continue;
        // With 3 kills and the shotgun asked for, a shotgun record of 4 kills passes and a record
        // of 4 kills by another weapon does not.
        if (weaponCount == 0 || std::find(weapons, weapons + weaponCount, weapon) != weapons + weaponCount)
            return true;
    }
    return false;
}

// Both outputs are reset first, so an award without a figure leaves 0 and an empty name. The
// number may be filled in even when the result is false, so it is meaningful for display only
// after true.
bool AwardsPresentationService::IsEarned(uint32_t award, uint32_t* number, const char** weapon)
{
    *number = 0;
    *weapon = "";
    static constexpr uint32_t kShotgun[] = {kWeaponShotgun};
    static constexpr uint32_t kAnimals[] = {kWeaponSheep, kWeaponDaredidoRodaze, kWeaponSuperSheep};
    // Stores the figure and compares it inclusively: for a limit of 500, 499 fails and 500 passes.
    auto total = [&](uint32_t sum, uint32_t least) {
        *number = sum;
        return sum >= least;
    };
    switch (award) {
    case 0:
        // Awards 0, 5 and 10 share the damage total with falling limits. A total of 60,000 earns 5
        // and 10 but not 0, and one of 100,000 earns all three in the same pass.
        return total(SavedTeamsSum(Stat::kStatDamage), 100000);
    case 1:
        // A record of 4 kills satisfies award 6 as well, which asks for 3.
        return TurnFeat(4, nullptr, 0);
    case 2:
        return SavedTeamsMax(Stat::kStatBestTurn) >= 500;
    case 3:
        return TurnFeat(3, kShotgun, uint32_t(std::size(kShotgun)));
    case 4:
        return TurnFeat(3, kAnimals, uint32_t(std::size(kAnimals)));
    case 5:
        return total(SavedTeamsSum(Stat::kStatDamage), 50000);
    case 6:
        return TurnFeat(3, nullptr, 0);
    case 7:
        return total(SavedTeamsSum(Stat::kStatLandmines), 500);
    case 8:
        return total(SavedTeamsSum(Stat::kStatAnimalKills), 200);
    case 9: {
        // The two weapons are not added together; the larger total alone has to pass.
        const uint32_t bazooka = SavedTeamsSum(Stat::kStatBazookaDamage);
        const uint32_t grenade = SavedTeamsSum(Stat::kStatGrenadeDamage);
        // A tie names the bazooka; the amount is the same either way.
        *weapon = bazooka >= grenade ? "Bazooka" : "Grenade";
        *number = std::max(bazooka, grenade);
        // Unlike the other totals this limit is exclusive: 8,000 is not enough and 8,001 is.
        return *number > 8000;
    }
    case 10:
        return total(SavedTeamsSum(Stat::kStatDamage), 25000);
    case 11: {
        // Kills of friends count too, so 480 enemies and 20 friends reach 500. The sum is widened
        // because each part may already be at the 32-bit cap.
        const uint64_t kills =
            uint64_t(SavedTeamsSum(Stat::kStatEnemiesKilled)) + SavedTeamsSum(Stat::kStatFriendsKilled);
        return total(uint32_t(std::min<uint64_t>(kills, UINT32_MAX)), 500);
    }
    case 12:
        return total(SavedTeamsSum(Stat::kStatOilDrums), 500);
    case 13:
        return total(SavedTeamsSum(Stat::kStatJetpackFuel), 2000);
    case 14: {
        // The four crate kinds count together, again in 64 bits and capped before the comparison.
        uint64_t crates = 0;
        for (const uint32_t stat :
             {Stat::kStatWeaponCrates, Stat::kStatHealthCrates, Stat::kStatUtilityCrates, Stat::kStatMysteryCrates})
            crates += SavedTeamsSum(stat);
        return total(uint32_t(std::min<uint64_t>(crates, UINT32_MAX)), 500);
    }
    default:
        return false;
    }
}

std::string AwardsPresentationService::MakeSummary(uint32_t award, const char* format, uint32_t number,
                                                   const char* weapon)
{
    const std::string text = format != nullptr ? format : "";
    // Must match the cases of IsEarned that set a number. Awards 1, 2, 3, 4 and 6 leave it at 0,
    // so their text is returned untouched.
    static constexpr uint32_t kNumbered[] = {0, 5, 7, 8, 9, 10, 11, 12, 13, 14};
    if (std::find(std::begin(kNumbered), std::end(kNumbered), award) == std::end(kNumbered))
        return text;
    // The largest value, 4,294,967,295, takes 13 characters with separators, plus the terminator.
    char figure[24];
    FormatAwardNumber(figure, sizeof(figure), number);
    // Without a template the figure alone is still worth showing.
    if (text.empty())
        return figure;
    std::string summary = text;
    // Replaces the first "%u" as plain text: "Dealt %u damage" with 123456 becomes "Dealt 123,456
    // damage". Later ones stay.
    if (const size_t at = summary.find("%u"); at != std::string::npos)
        summary.replace(at, 2, figure);
    if (award != 9)
        return summary;
    // The weapon's name for one "%s"; "%%" is a percent sign; any other conversion leaves the
    // template as it stands rather than reaching printf.
    std::string result;
    bool named = false;
    // For award 9, "%u with the %s, 100%%" with 9500 and Bazooka has become "9,500 with the %s,
    // 100%%" by now and ends as "9,500 with the Bazooka, 100%".
    for (size_t i = 0; i < summary.size(); ++i) {
        if (summary[i] != '%') {
            result += summary[i];
        } else if (i + 1 < summary.size() && summary[i + 1] == '%') {
            result += '%';
            ++i;
        } else if (i + 1 < summary.size() && summary[i + 1] == 's' && !named) {
            result += weapon != nullptr ? weapon : "";
            named = true;
            ++i;
        } else {
            // A second "%s", a lone "%" at the end or another conversion abandons the partial
            // result. The text returned has the figure in it but no weapon name.
            return summary;
        }
    }
    return result;
}

// Goes through the awards in number order and presents those earned but not yet marked. The edit
// of "Awards" stays open for the whole pass, because the flags are read and written throughout it.
void AwardsPresentationService::Present()
{
    DataResourceEdit awardsEdit;
    TeamAwardsContainer* awards = EditRecord<TeamAwardsContainer>("Awards", &awardsEdit);
    if (awards == nullptr)
        return;
    // An empty flag array means nothing has been received yet, so it is created with every flag at
    // 0.
    if (awards->m_AwardsReceived.GetCount() == 0) {
        uint32_t* flags = awards->m_AwardsReceived.Edit(kAwards);
        if (flags == nullptr)
            return;
        std::fill(flags, flags + kAwards, 0u);
    }
    uint64_t coins = 0;
    for (uint32_t n = 0; n < kAwards; ++n) {
        uint32_t number = 0;
        const char* weapon = "";
        // A save with fewer flags than awards cannot mark the rest; they wait.
        if (n >= awards->m_AwardsReceived.GetCount() || awards->m_AwardsReceived[n] != 0 ||
            !IsEarned(n, &number, &weapon))
            continue;
        // Asking for the present count keeps the array's length and gives a writable pointer to
        // it.
        uint32_t* flags = awards->m_AwardsReceived.Edit(awards->m_AwardsReceived.GetCount());
        if (flags == nullptr)
            continue;
        // Marked before the texts, lists and coins are handled, so a missing data value later in
        // the pass cannot make the same award be presented and paid again.
        flags[n] = 1;

        char templateName[48];
        std::snprintf(templateName, sizeof(templateName), "Award.SummaryTemplate.%u", unsigned(n));
        const std::string summary =
            MakeSummary(n, AwardsPresentationServiceDataText(templateName).c_str(), number, weapon);
        char summaryName[48];
        std::snprintf(summaryName, sizeof(summaryName), "Award.Summary.%u", unsigned(n));
        (void)ZNSetDataString(summaryName, summary.c_str()); // absent: the list still shows it
        if (n == 0)
            (void)ZNSetDataString("ZNFE.Award.Summary", summary.c_str()); // absent: as above

        // Stays 0 when the award has no unlockable item: it is still listed, but pays nothing.
        uint32_t value = 0;
        {
            // The inner block ends the item's edit before the texts and lists are touched; the two
            // list edits below are kept as short.
            char lockName[48];
            std::snprintf(lockName, sizeof(lockName), "Lock.Award.%u", unsigned(n));
            DataResourceEdit lockEdit;
            if (ZNFE_UnlockableItem* item = EditRecord<ZNFE_UnlockableItem>(lockName, &lockEdit)) {
                item->m_State = kUS_Unlocked;
                value = item->m_Value;
            }
        }
        char nameKey[48];
        std::snprintf(nameKey, sizeof(nameKey), "Award.Name.%u", unsigned(n));
        const std::string awardName = AwardsPresentationServiceDataText(nameKey);
        (void)ZNSetDataString("ZNFE.Award.Name", awardName.c_str()); // absent: the list still shows it
        {
            // One row goes to the names list here and one to the summaries list below, in the same
            // pass, which keeps the row numbers paired.
            DataResourceEdit namesEdit;
            (void)AppendRow(EditRecord<ZNFE_ListBoxContents>("ZNFE.List.AwardNames", &namesEdit), awardName);
        }
        {
            DataResourceEdit summariesEdit;
            // The coin value travels in the summary cell's m_TextAnimSeed; ShowAward reads it back
            // from there to build the coins text.
            if (ZNFE_StringTableColumns* cell =
                    AppendRow(EditRecord<ZNFE_ListBoxContents>("ZNFE.List.AwardSummaries", &summariesEdit), summary))
                cell->m_TextAnimSeed = value;
        }
        // Gathered over the pass and paid in one call after the loop: items worth 100 and 250 give
        // one payment of 350.
        coins += value;
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Awards: earned " << awardName.c_str() << "\n";
        (void)ZNSetDataInt("GameOver.AwardWon", 1); // absent: the front end shows no award menu
    }
    if (coins != 0)
        ZNAddShopCoins(coins);
}

void AwardsPresentationService::ShowNext()
{
    // Advances before showing, because row 0 belongs to the "Awards.ShowFirst" message. With two
    // awards the first call shows row 1, and the second asks for row 2, which is past the end and
    // closes the walk.
    ++m_ShowIndex;
    ShowAward(m_ShowIndex);
}

void AwardsPresentationService::ShowAward(int32_t row)
{
    // Held while the row is read, since the name cell belongs to this list.
    DataResourceEdit namesEdit;
    ZNFE_ListBoxContents* names = EditRecord<ZNFE_ListBoxContents>("ZNFE.List.AwardNames", &namesEdit);
    // The sign is tested before the cast, which would turn -1 into a huge row number. A missing
    // names list takes the same way out as a row past the end.
    if (row >= 0 && names != nullptr && uint32_t(row) < names->m_Rows.GetCount()) {
        const ZNFE_StringColumns* nameCell = FirstCell(names, uint32_t(row));
        (void)ZNSetDataString("ZNFE.Award.Name", nameCell != nullptr ? nameCell->m_Text.c_str() : ""); // absent: none
        DataResourceEdit summariesEdit;
        const ZNFE_StringColumns* summary =
            FirstCell(EditRecord<ZNFE_ListBoxContents>("ZNFE.List.AwardSummaries", &summariesEdit), uint32_t(row));
        (void)ZNSetDataString("ZNFE.Award.Summary", summary != nullptr ? summary->m_Text.c_str() : ""); // as above
        // The value Present stored in the cell; 0 when the row has no summary.
        const int32_t coins = summary != nullptr ? int32_t(summary->m_TextAnimSeed) : 0;
        const std::string format = AwardsPresentationServiceDataText("FETXT.EasterEgg.Coins.Template");
        char text[256];
        // If the template cannot be formatted it is shown as it stands, passed as an argument and
        // not as the format, so any "%" in it is harmless.
        if (!GameLogicService::FormatWithInts(text, sizeof(text), format.c_str(), &coins, 1))
            std::snprintf(text, sizeof(text), "%s", format.c_str());
        (void)ZNSetDataString("ZNFE.Award.Coins", text); // absent: as above
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "Awards: shows award " << (row + 1) << " of " << names->m_Rows.GetCount() << ", "
            << (nameCell != nullptr ? nameCell->m_Text.c_str() : "") << "\n";
        return;
    }
    (void)namesEdit.EndEdit(); // released before the lists are emptied
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Awards: every award shown\n";
    ZNBroadcastMessage<TaskMessage>(sPreviousMenu);
    // The message carries the address of the command text as an integer, so the text must have
    // static storage.
    ZNBroadcastMessage<PointerMessage>(sSetupData, reinterpret_cast<uintptr_t>(kClearStats));
    // The walk is over: the lists are emptied here too, so they are with or without a front-end
    // set-up service to hear the request.
    (void)ZNFE_ClearAwardLists(); // a missing list is logged there
    // Back to 0, so that the next "Awards.ShowFirst" is heard again.
    m_ShowIndex = 0;
}
