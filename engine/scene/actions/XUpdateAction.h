#pragma once
// XUpdateAction: brings transform matrices up to date and does nothing else. Applied to a
// transform, the root action's strong transform row recomputes a changed matrix; nothing
// below is visited.
#include "engine/scene/actions/XAction.h"

class XUpdateAction : public XAction
{
    ZEF_DECLARE_CLASS(XUpdateAction, XAction, "{4fa3d4d6-e7c0-4b40-bfcb-f2022c511b18}")
};
