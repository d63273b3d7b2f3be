/*
 * Turns the live Grib and team records into one total per team slot, sorts the slots by total and
 * writes the order to named data values. Publish runs these steps in sequence. PlaceOfSlot reads
 * the written values back, so it answers for the last published order and not for the energy at
 * the moment of the call.
 */
#include "code/brantle/rules/PodiumStandings.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"

#include <cstdio>
#include <cstring>

namespace {

// Taking the array by reference keeps its size known, so sizeof gives 32 and not the size of a
// pointer.
void PodiumName(char (&name)[32], uint32_t place)
{
    std::snprintf(name, sizeof(name), "PodiumPosition.Team%u", unsigned(place));
}

} // namespace

int32_t PodiumStandings::CounterTotal(int32_t counter)
{
    // The limits are applied first, so -5 becomes 0 and then 1, and 150 becomes 100.
    counter = counter < 0 ? 0 : counter > 100 ? 100 : counter;
    return counter == 99 ? 100 : counter == 0 ? 1 : counter;
}

void PodiumStandings::TeamTotals(int32_t totals[kPlaces])
{
    // The "Destruction" game stands by its counters (CounterTotal).
    const char* subGame = nullptr;
    // When the sub-game value is missing, the teams are ranked by energy.
    const bool counters = ZefSucceeded(ZNGetDataString("GameOver.SubGameType", &subGame)) && subGame != nullptr &&
                          std::strcmp(subGame, "Destruction") == 0;
    TeamTotals(totals, counters, false, true);
}

// Only active Gribs contribute, so a team without one stays at 0, in the counter game too.
void PodiumStandings::TeamTotals(int32_t totals[kPlaces], bool counters, bool lessPendingDamage, bool surrenderedZero)
{
    for (uint32_t team = 0; team < kPlaces; ++team)
        totals[team] = 0;
    for (int32_t grib = 0; grib < kGribSlotCount; ++grib) {
        const GribDataContainer* data = ZNGetGribData(grib);
        if (data == nullptr || !data->GetActive())
            continue;
        const uint32_t team = data->GetTeamIndex();
        if (team >= kPlaces)
            continue; // a team index from a level file that names no slot
        if (counters) {
            char counterName[32];
            // The precision pads to two digits: team 1 reads "HUD.Counter.Team01".
            std::snprintf(counterName, sizeof(counterName), "HUD.Counter.Team%.2u", unsigned(team));
            int32_t counter = 0;
            (void)ZNGetDataInt(counterName, &counter); // absent: the team counts nothing
            // Assigned, not added: a team with three active Gribs and a counter of 40 totals 40,
            // not 120.
            totals[team] = CounterTotal(counter);
            continue;
        }
        // 16 Gribs of at most 65535 stay in range.
        const int32_t energy = int32_t(data->GetEnergy());
        const int32_t pending = lessPendingDamage ? data->GetDamagePending() : 0;
        // Energy 100 with 30 pending adds 70, and with 100 or more pending adds nothing. A
        // negative pending amount counts as 0, so it cannot raise the total.
        if (pending < energy)
            totals[team] += energy - (pending > 0 ? pending : 0);
    }
    if (!surrenderedZero)
        return;
    // Done after the sum, since Gribs of a surrendered team may still be active and have been
    // counted above.
    for (uint32_t team = 0; team < kPlaces; ++team) {
        const TeamDataContainer* data = ZNGetTeamData(int32_t(team));
        if (data != nullptr && data->GetSurrendered())
            totals[team] = 0;
    }
}

// Totals of 50, 80, 80 and 20 give the order 1, 2, 0, 3: slots 1 and 2 tie and keep their
// sequence. The totals themselves are not moved.
void PodiumStandings::OrderOfStanding(const int32_t totals[kPlaces], int32_t order[kPlaces])
{
    for (uint32_t place = 0; place < kPlaces; ++place)
        order[place] = int32_t(place);
    // A stable bubble sort: a later slot passes an earlier one only with a larger total.
    for (uint32_t pass = 0; pass + 1 < kPlaces; ++pass)
        for (uint32_t place = 0; place + 1 < kPlaces - pass; ++place)
            if (totals[order[place + 1]] > totals[order[place]]) {
                const int32_t swap = order[place];
                order[place] = order[place + 1];
                order[place + 1] = swap;
            }
}

void PodiumStandings::Publish()
{
    int32_t totals[kPlaces];
    int32_t order[kPlaces];
    TeamTotals(totals);
    OrderOfStanding(totals, order);
    PublishOrder(order);
}

// The place goes into the name and the team slot into the value, so an order starting with 2 sets
// "PodiumPosition.Team0" to 2.
void PodiumStandings::PublishOrder(const int32_t order[kPlaces])
{
    for (uint32_t place = 0; place < kPlaces; ++place) {
        char name[32];
        PodiumName(name, place);
        (void)ZNSetDataInt(name, order[place]); // absent: the podium pays nothing at that place
    }
}

int32_t PodiumStandings::PlaceOfSlot(uint32_t slot)
{
    for (uint32_t place = 0; place < kPlaces; ++place) {
        char name[32];
        PodiumName(name, place);
        int32_t named = -1;
        // A negative value is refused before the cast, which would otherwise turn it into a large
        // slot number.
        if (ZefSucceeded(ZNGetDataInt(name, &named)) && named >= 0 && uint32_t(named) == slot)
            return int32_t(place);
    }
    return kNoPlace;
}
