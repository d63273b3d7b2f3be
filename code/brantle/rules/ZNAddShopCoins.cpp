#include "code/brantle/rules/ZNAddShopCoins.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>

void ZNAddShopCoins(uint64_t coins)
{
    uint32_t balance = 0;
    if (ZefFailed(ZNGetDataBool("ZNFE.Shop.Balance", &balance))) {
        // Absent: counted from 0. A signed count (a hostile save's, perhaps negative) is refused the same way.
        DataResourceKind kind = kDRK_Undefined;
        if (ZefSucceeded(ZNGetDataType("ZNFE.Shop.Balance", &kind)) && kind == kDRK_Int32)
            *ZefGetLog() << "ZNFE.Shop.Balance holds the signed count " << ZNDataWholeOr("ZNFE.Shop.Balance", 0)
                         << "; counted from 0\n";
    }
    const uint64_t sum = uint64_t(balance) + std::min<uint64_t>(coins, UINT32_MAX);
    (void)ZNSetDataInt("ZNFE.Shop.Balance", int32_t(uint32_t(std::min<uint64_t>(sum, UINT32_MAX)))); // absent: not kept
}
