/*
 * Registers the platform mask of a selector as an enum, defaulting to all platforms so that an
 * untouched selector keeps its subtree.
 */
#include "engine/scene/graph/XPlatformSelector.h"

#include "engine/runtime/described/XValueType.h"

namespace {
// The index is the bit mask itself: entry 5, kPlatformPC_Xbox, is 1 | 4. The entries must
// therefore stay in numeric order, with the null last.
const char* const kPlatformNames[] = {"kPlatformNone",     "kPlatformPC",   "kPlatformPS2",
                                      "kPlatformPC_PS2",   "kPlatformXbox", "kPlatformPC_Xbox",
                                      "kPlatformPS2_Xbox", "kPlatformAll",  nullptr};
}

const XEnumInfo XPlatformSelector::kPlatformEnum = {"PlatformEnum", 0, kPlatformNames};

ZEF_IMPLEMENT_CLASS(XPlatformSelector, XInteriorNode, .Schema = true)

ZefResult XPlatformSelector::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XPlatformSelector, m_Platform, "Platform", XVT_Enum, 0, &kPlatformEnum, nullptr),
             kPlatformAll);
    return cls->FinishSchema();
}
