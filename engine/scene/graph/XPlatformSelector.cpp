#include "engine/scene/graph/XPlatformSelector.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const char* const kPlatformNames[] = {"kPlatformNone",     "kPlatformPC",   "kPlatformPS2",
                                      "kPlatformPC_PS2",   "kPlatformXbox", "kPlatformPC_Xbox",
                                      "kPlatformPS2_Xbox", "kPlatformAll",  nullptr};
}

const XEnumInfo XPlatformSelector::kPlatformEnum = {"PlatformEnum", 0, kPlatformNames};

ZEF_IMPLEMENT_CLASS(XPlatformSelector, XInteriorNode, .Initialise = &XPlatformSelector::Schema)

ZefResult XPlatformSelector::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddEnumField(ZEF_FIELD_EX(XPlatformSelector, m_Platform, "Platform", XVT_Enum, 0, &kPlatformEnum, nullptr),
                      kPlatformAll);
    return cls->FinishSchema();
}
