/*
 * Turns a search result code into its log text and hands out the one path state that its users
 * share, which holds the header's defaults until someone writes to it.
 */
#include "code/brantle/ai/PathSearchGlobals.h"

namespace {
// Indexed by PathResultCode, so the order must match the enum: code 10 gives
// "FAILED_TO_CONNECT_UP".
const char* const kPathResultTexts[] = {
    "START_NODE_INVALID",
    "START_NODE_WATER",
    "START_NODE_TOO_STEEP",
    "START_NODE_TOO_UNEVEN",
    "START_NODE_MOVEABLE_BLOCKAGE",
    "GOAL_NODE_INVALID",
    "GOAL_NODE_WATER",
    "GOAL_NODE_TOO_STEEP",
    "GOAL_NODE_TOO_UNEVEN",
    "GOAL_NODE_MOVEABLE_BLOCKAGE",
    "FAILED_TO_CONNECT_UP",
    "START_AND_GOAL_ARE_SAME",
    "PARTIAL_PATH_DIDNT_GET_CLOSE_ENOUGH",
};
PathSearchGlobals gPathSearchGlobals;
} // namespace

const char* PathResultCodeText(int32_t code)
{
    constexpr int32_t count = int32_t(sizeof(kPathResultTexts) / sizeof(kPathResultTexts[0]));
    return code >= 0 && code < count ? kPathResultTexts[code] : nullptr;
}

PathSearchGlobals& GetPathSearchGlobals()
{
    return gPathSearchGlobals;
}
