/*
 * Keeps the program's single hook table and its quit flag, both reached through plain functions.
 */
#include "code/brantle/flow/ZNFlowHooks.h"

namespace {
ZNFlowHooks s_Hooks;
bool s_Quitting = false;
} // namespace

ZNFlowHooks& ZNGetFlowHooks()
{
    return s_Hooks;
}

void ZNSetAppQuitting(bool quitting)
{
    s_Quitting = quitting;
}

bool ZNIsAppQuitting()
{
    return s_Quitting;
}
