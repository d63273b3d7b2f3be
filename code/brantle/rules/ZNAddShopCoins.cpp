#include "code/brantle/rules/ZNAddShopCoins.h"

#include "code/brantle/data/access/ZNDataValues.h"

#include <algorithm>

void ZNAddShopCoins(uint64_t coins)
{
    uint32_t balance = 0;
    (void)ZNGetDataBool("ZNFE.Shop.Balance", &balance); // absent: counted from 0
    const uint64_t sum = uint64_t(balance) + std::min<uint64_t>(coins, UINT32_MAX);
    (void)ZNSetDataInt("ZNFE.Shop.Balance", int32_t(uint32_t(std::min<uint64_t>(sum, UINT32_MAX)))); // absent: not kept
}
