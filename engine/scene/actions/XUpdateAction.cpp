/*
 * Registers the update action with two rows, for XContainer and XCore, which both lead to the root
 * action's default handler.
 */
#include "engine/scene/actions/XUpdateAction.h"

#include "engine/scene/graph/XCore.h"

ZEF_IMPLEMENT_CLASS(XUpdateAction, XAction)
namespace {
const XActionMethodRow kUpdateActionUpdateRows[] = {
    {XContainer::sClassInfo.Guid, &XActionDefaultHandler, kActionModeExact, 0},
    {&XCore::kClassGuid, &XActionDefaultHandler, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace
ZEF_ACTION_METHODS(XUpdateAction, kUpdateActionUpdateRows)
