#include "engine/kernel/tasks/XServiceClass.h"

static constexpr ZefGuid kMetaGuid = ZefMakeGuid("{84272031-b83c-4c5b-a022-3dd90291cc3c}");
static const ZefClassInfo kMetaInfo = {"XServiceClass", sizeof(XServiceClass), &kMetaGuid, nullptr, 0};
ZefClass XServiceClass::sMeta(&kMetaInfo, &ZefClass::sMetaClass, nullptr, kZefKindType, nullptr);
