#pragma once
// Where instances find the scene bins they hang in. The graphical resource manager owns the
// bins and installs them here while it lives; instances sit below it and only read them.
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"

class XBinSelector;
class XInteriorNode;

// bins: kSceneBinCount selectors, or null to withdraw them.
void ZefSetGraphicalSceneBins(XBinSelector* const* bins);
// The scene bin, or null without a manager or for a number past the last bin.
XBinSelector* ZefGetGraphicalSceneBin(uint32_t bin);
// The bin node (the single child of the scene bin) that instance roots hang under, or null.
XInteriorNode* ZefGetGraphicalBinNode(uint32_t bin);
