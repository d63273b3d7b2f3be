#pragma once
// The accolades of a round: up to four lines praising or teasing a Grib for one of seven figures
// of the round (damage, kills, accuracy, crates, skip goes, time alive, friendly kills). A
// figure shared by two Gribs as the best gives no accolade. The categories are tried in an order
// drawn from the logic generator, so every machine of a network game shows the same lines.
#include "code/brantle/rules/StatsSummaryLogicEntity.h"

#include <cstdint>
#include <string>

class RoundStatsSummaryLogicEntity : public StatsSummaryLogicEntity
{
    ZEF_DECLARE_CLASS(RoundStatsSummaryLogicEntity, StatsSummaryLogicEntity, "{68b14294-9049-4673-8734-1823f4cfef31}")
public:
    static constexpr uint32_t kCategories = 7;
    static constexpr uint32_t kSlots = 4;

    struct Accolade
    {
        std::string AccoladeText;
        std::string GribName;
        int32_t TextStyle = 0;
    };

    uint32_t RowCount() const override { return kSlots; }
    // A Grib's figure in the category (accuracy in percent, 0 without shots); 0 outside.
    uint32_t AccoladeValue(int32_t grib, uint32_t category) const;
    // 0 with the Grib chosen for the reading of the category and its figure; 1 when none is,
    // also when the best figure is shared.
    int32_t EvaluateAccolade(bool positive, uint32_t category, uint32_t* value, int32_t* grib) const;
    // More than four results: two of each when both sides have two, else the smaller side keeps
    // its count and the other fills up to four.
    static void SplitAccolades(uint32_t* positives, uint32_t* negatives);
    // Fills the four slots; "ZND.StatResultFailed" gets the "FETXT.TutRecBody" text when no
    // accolade can be made, else "".
    ZefResult BuildAccolades() override;
    // Writes the four slots into rows 2-5 of "ZNFE.WinRoundList": the text in column 0, the
    // Grib's name in column 2 in its style.
    ZefResult FillRoundList() override;
    const Accolade& GetAccolade(uint32_t slot) const { return m_Accolades[slot < kSlots ? slot : 0]; }

private:
    Accolade m_Accolades[kSlots];
};
