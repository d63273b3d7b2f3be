#pragma once
// The teams' standing and the podium places it publishes: "PodiumPosition.Team<place>" holds the
// team slot that stands at that place (0 first), as the energy display writes them too, so the end
// of a game pays the podium coins by the same order whether or not a display runs. Teams stand by
// their total energy (the counters in the "Destruction" game), largest first; equal totals keep
// the lower slot first; a team that surrendered totals 0. Main thread only.
#include <cstdint>

class PodiumStandings
{
public:
    static constexpr uint32_t kPlaces = 4;
    // The place of a team that stands nowhere (a value that names no slot, a team of another
    // machine): the podium pays it nothing.
    static constexpr int32_t kNoPlace = 4;

    // A "Destruction" counter as a total: a share of 0 to 100 (a script's value outside is held to
    // that), 99 read as 100 and 0 as 1, so a team with nothing left still stands and shows.
    static int32_t CounterTotal(int32_t counter);
    // Each team slot's total from the live Grib and team records, as the podium stands them:
    // counters in the "Destruction" game, else whole energy; surrendered teams 0.
    static void TeamTotals(int32_t totals[kPlaces]);
    // The same with the choices the energy display makes itself: counters or energy, energy less
    // its pending damage (nothing once the damage reaches it), and whether surrendered teams total 0.
    static void TeamTotals(int32_t totals[kPlaces], bool counters, bool lessPendingDamage, bool surrenderedZero);
    // The team slots ordered by total, largest first, equal totals lower slot first.
    static void OrderOfStanding(const int32_t totals[kPlaces], int32_t order[kPlaces]);
    // Computes the standing now and writes the four podium values.
    static void Publish();
    // Writes the four podium values of an order of standing.
    static void PublishOrder(const int32_t order[kPlaces]);
    // The place whose podium value names the slot; kNoPlace when none does (the first place
    // naming it counts).
    static int32_t PlaceOfSlot(uint32_t slot);
};
