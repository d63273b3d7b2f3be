/*
 * Chooses the accolades of a round from the Grib figures of a PersistStatsStorage and writes them
 * into the round's result list. AccoladeValue reduces a category to one number per Grib,
 * EvaluateAccolade finds the single Grib that stands out in it, and BuildAccolades counts such
 * readings, shares the slots between praise and blame and stores the texts. FillRoundList copies
 * the stored texts to the list, so it has to run after BuildAccolades.
 */
#include "code/brantle/rules/RoundStatsSummaryLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/rules/PersistStatsStorage.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cstdio>
#include <utility>

ZEF_IMPLEMENT_CLASS(RoundStatsSummaryLogicEntity, StatsSummaryLogicEntity)

namespace {

// Skip goes and friendly kills praise the fewest.
bool PositivePicksHighest(uint32_t category)
{
    // The negative reading of a category takes the opposite end, so for these two it picks the
    // largest value.
    return category != 4 && category != 6;
}

std::string RoundStatsSummaryLogicEntityDataText(const char* name)
{
    const char* text = nullptr;
    // A std::string cannot be built from a null pointer, so a missing text becomes an empty one.
    if (ZefFailed(ZNGetDataString(name, &text)) || text == nullptr)
        return {};
    return text;
}

} // namespace

// An unknown category or absent storage gives 0 for every Grib, which EvaluateAccolade then sees
// as a tie.
uint32_t RoundStatsSummaryLogicEntity::AccoladeValue(int32_t grib, uint32_t category) const
{
    if (m_Stats == nullptr)
        return 0;
    auto stat = [&](uint32_t index) {
        uint32_t value = 0;
        (void)m_Stats->GetGribStat(&value, grib, index); // a missing row reads 0
        return value;
    };
    switch (category) {
    case 0:
        return stat(0);
    case 1:
        return stat(1);
    case 2: {
        const uint32_t shots = stat(6);
        // A whole percentage, rounded down: 3 of 8 gives 37. The product is formed in 64 bits
        // because a count above about 42 million times 100 would overflow 32, and zero shots must
        // not reach the division.
        return shots == 0 ? 0 : uint32_t(uint64_t(stat(7)) * 100u / shots);
    }
    case 3:
        return stat(10) + stat(11) + stat(12) + stat(13);
    case 4:
        return stat(18);
    case 5:
        return stat(19);
    case 6:
        return stat(2);
    default:
        return 0;
    }
}

// Returns 0 with the Grib and its value only when one Grib alone holds the extreme. On a tie or
// without a candidate it returns 1 and leaves both outputs untouched.
int32_t RoundStatsSummaryLogicEntity::EvaluateAccolade(bool positive, uint32_t category, uint32_t* value,
                                                       int32_t* grib) const
{
    if (category >= kCategories || value == nullptr || grib == nullptr)
        return 1;
    // Category 0 praises the highest and blames the lowest; category 4 praises the lowest and
    // blames the highest.
    const bool highest = PositivePicksHighest(category) == positive;
    // Starting the highest search at 0 means that a value of 0 is never chosen, as it merely
    // equals the start. The lowest search starts at the largest 32-bit number, so there a lone 0
    // does win.
    uint32_t best = highest ? 0u : 4294967295u;
    int32_t chosen = -1;
    bool tie = false;
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        const GribDataContainer* data = ZNGetGribData(slot);
        if (data == nullptr || !data->GetPlayedInGame())
            continue;
        const uint32_t v = AccoladeValue(slot, category);
        // Values 0, 5, 5 end as a tie, while 5, 5, 7 does not: the 7 becomes the new best and
        // clears the flag.
        if (v == best) {
            tie = true;
        } else if (highest ? v > best : v < best) {
            best = v;
            chosen = slot;
            tie = false;
        }
    }
    if (chosen < 0 || tie)
        return 1;
    *value = best;
    *grib = chosen;
    return 0;
}

// Cuts the counts when together they exceed the slots. One positive and six negatives keep the
// positive and leave kSlots - 1 negatives. The caller caps both counts at kSlots, so the
// subtractions cannot go below zero.
void RoundStatsSummaryLogicEntity::SplitAccolades(uint32_t* positives, uint32_t* negatives)
{
    if (*positives + *negatives <= kSlots)
        return;
    if (*positives >= 2 && *negatives >= 2) {
        *positives = *negatives = 2;
    } else if (*positives < 2) {
        *negatives = kSlots - *positives;
    } else {
        *positives = kSlots - *negatives;
    }
}

// Works in two passes: the first counts the usable readings, the second fills the slots from them
// in shuffled category order.
ZefResult RoundStatsSummaryLogicEntity::BuildAccolades()
{
    uint32_t order[kCategories] = {0, 1, 2, 3, 4, 5, 6};
    // Six, not seven: the last category is only ever swapped away from its place.
    for (uint32_t i = 0; i < kCategories; ++i)
        std::swap(order[i], order[ZefLogicRandom() % 6]);
    // Clears the results of an earlier build, since fewer slots may be filled this time.
    for (Accolade& accolade : m_Accolades)
        accolade = Accolade();

    uint32_t positives = 0, negatives = 0, value = 0;
    int32_t grib = -1;
    for (uint32_t category = 0; category < kCategories; ++category) {
        if (positives < kSlots && EvaluateAccolade(true, category, &value, &grib) == 0)
            ++positives;
        if (negatives < kSlots && EvaluateAccolade(false, category, &value, &grib) == 0)
            ++negatives;
    }
    if (positives + negatives == 0) {
        (void)ZNSetDataString("ZND.StatResultFailed",
                              RoundStatsSummaryLogicEntityDataText("FETXT.TutRecBody").c_str()); // absent: not shown
        return S_OK;
    }
    (void)ZNSetDataString("ZND.StatResultFailed", "");
    // Has to follow the counting and precede the filling, which uses both numbers as what is left
    // to hand out.
    SplitAccolades(&positives, &negatives);

    const GameInitData* init = nullptr;
    XContainer* record = nullptr;
    if (ZefSucceeded(ZNGetDataContainer("GM.GameInitData", &record)) && record != nullptr &&
        record->GetClass()->IsDerivedFrom(&GameInitData::sClass))
        init = static_cast<const GameInitData*>(record);

    uint32_t slot = 0;
    // Each pass over the order fills at least one slot or uses up a reading that found nothing,
    // so the walk ends; the bound only guards against a reading that never does.
    for (uint32_t step = 0; step < kCategories * 2 * kSlots && slot < kSlots && positives + negatives > 0; ++step) {
        const uint32_t category = order[step % kCategories];
        // Praise is handed out first and blame after it. The positive count is no larger than the
        // number of categories with a positive reading, so one lap of the order uses it up without
        // repeating a category.
        const bool positive = positives > 0;
        if (EvaluateAccolade(positive, category, &value, &grib) != 0)
            continue;
        char name[40];
        std::snprintf(name, sizeof(name), positive ? "Stat.Accolade.Pve.%u" : "Stat.Accolade.Nve.%u",
                      unsigned(category));
        // The figure follows the unit of its category: 125 in category 5 shows as " (2m 5s)" and
        // 37 in category 2 as " (37 %)". Categories 3 and 4 show text alone.
        char figure[48] = "";
        if (category == 5)
            std::snprintf(figure, sizeof(figure), " (%um %us)", unsigned(value / 60), unsigned(value % 60));
        else if (category == 2)
            std::snprintf(figure, sizeof(figure), " (%u %%)", unsigned(value));
        else if (category != 3 && category != 4)
            std::snprintf(figure, sizeof(figure), " (%u)", unsigned(value));
        Accolade& accolade = m_Accolades[slot];
        accolade.AccoladeText = RoundStatsSummaryLogicEntityDataText(name) + figure;
        const GribDataContainer* data = ZNGetGribData(grib);
        if (data == nullptr) {
            accolade.GribName = "Unknown Soldier";
            accolade.TextStyle = 2;
        } else {
            accolade.GribName = data->GetName().c_str();
            const uint32_t team = data->GetTeamIndex();
            // The style is 15 plus the allied group, so group 2 gives 17. Without the game's setup
            // record, or with a team index beyond its slots, it is 15.
            accolade.TextStyle =
                15 + int32_t(init != nullptr && team < GameInitData::kTeamSlots ? init->GetTeamAlliedGroup(team) : 0);
        }
        if (++slot == kSlots)
            break;
        if (positives > 0)
            --positives;
        else
            --negatives;
    }
    return S_OK;
}

// The accolades start at row 2 of the list, leaving rows 0 and 1 alone. The text goes to column 0
// and the name to column 2; a cell that cannot be had is skipped.
ZefResult RoundStatsSummaryLogicEntity::FillRoundList()
{
    for (uint32_t slot = 0; slot < RowCount(); ++slot) {
        const Accolade& accolade = m_Accolades[slot];
        {
            // This edit ends with its block, before the next one opens on the same list.
            DataResourceEdit edit;
            if (ZNFE_StringColumns* cell = ZNSummaryListCell("ZNFE.WinRoundList", slot + 2, 0, &edit))
                cell->m_Text = accolade.AccoladeText.c_str();
        }
        DataResourceEdit edit;
        if (ZNFE_StringColumns* cell = ZNSummaryListCell("ZNFE.WinRoundList", slot + 2, 2, &edit)) {
            cell->m_Text = accolade.GribName.c_str();
            SetTextStyle(cell, accolade.TextStyle);
        }
    }
    return S_OK;
}
