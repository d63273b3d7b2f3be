#pragma once
// The player's coin balance ("ZNFE.Shop.Balance") is an unsigned count that the end of a
// mission and the awards both pay into; it saturates rather than wrapping to nothing.
#include <cstdint>

void ZNAddShopCoins(uint64_t coins);
