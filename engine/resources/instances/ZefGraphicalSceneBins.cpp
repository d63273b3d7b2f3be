/*
 * Keeps the address of the installed bin array, not a copy, so the array must stay in place until
 * null is installed. A missing array, a number past the end and a selector without children all
 * give null.
 */
#include "engine/resources/instances/ZefGraphicalSceneBins.h"

#include "engine/scene/graph/XBinSelector.h"

namespace {
XBinSelector* const* s_pBins = nullptr;
}

void ZefSetGraphicalSceneBins(XBinSelector* const* bins)
{
    s_pBins = bins;
}

XBinSelector* ZefGetGraphicalSceneBin(uint32_t bin)
{
    return s_pBins != nullptr && bin < kSceneBinCount ? s_pBins[bin] : nullptr;
}

XInteriorNode* ZefGetGraphicalBinNode(uint32_t bin)
{
    XBinSelector* selector = ZefGetGraphicalSceneBin(bin);
    if (selector == nullptr || selector->GetChildCount() == 0)
        return nullptr;
    return static_cast<XInteriorNode*>(selector->GetChild(0));
}
